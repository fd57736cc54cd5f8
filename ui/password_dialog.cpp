// The password prompt: one line of text for the entry it names.
#include "archive/driver.h"
#include "archive/paths.h"
#include "runtime/messages.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

namespace {

// What the prompt shows, and what the user typed: the text in the ANSI code
// page, as traditional encryption works on the password's bytes.
struct PasswordPromptRecord {
    const char* entryName;  // UTF-8
    bool afterWrongPassword;
    char text[80];
    UINT count;
};
PasswordPromptRecord PasswordEntry;

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        CentreOnScreen(dialog);
        // Which file needs the password, and whether the last one was wrong.
        SetItemText(dialog, PasswordEntryNameId, PasswordEntry.entryName);
        if (PasswordEntry.afterWrongPassword) SetItemText(dialog, WrongPasswordNoteId, "Wrong password, try again.");
        // Typing stops where the password would be cut.
        SendDlgItemMessageW(dialog, PasswordFieldId, EM_LIMITTEXT, sizeof PasswordEntry.text - 1, 0);
        SetFocus(GetDlgItem(dialog, PasswordFieldId));
        return FALSE;
    }
    // OK gives the password; Cancel (the button, Escape, the close box) none,
    // whatever was typed.
    const WORD command = LOWORD(wParam);
    if (message == WM_COMMAND && (command == IDOK || command == IDCANCEL)) {
        if (command == IDOK)
            PasswordEntry.count = GetDlgItemTextA(dialog, PasswordFieldId, PasswordEntry.text, sizeof PasswordEntry.text);
        EndDialog(dialog, command);
    }
    return FALSE;
}

}  // namespace

bool AskPassword(const String& entryName, bool afterWrongPassword, String& password) {
    // No one to ask under /S: the entry fails.
    if (Unattended) return false;
    PasswordEntry.entryName = entryName.c_str();
    PasswordEntry.afterWrongPassword = afterWrongPassword;
    PasswordEntry.count = 0;
    const bool given = RunModalDialog("PASSWD", nullptr, PasswordDialogProc) == IDOK;
    UINT count = PasswordEntry.count;
    if (count >= sizeof PasswordEntry.text) count = sizeof PasswordEntry.text - 1;
    password = TextFromBuffer(PasswordEntry.text, static_cast<std::uint16_t>(count));
    return given;
}
