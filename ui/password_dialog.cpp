// The password prompt: one line of text, OK the only way out.
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

PasswordEntryRecord PasswordEntry;
PasswordPromptRecord PasswordPrompt;

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        CentreOnScreen(dialog);
        // Which file needs the password, and whether the last one was wrong.
        if (PasswordPrompt.entryName != nullptr)
            SetDlgItemTextA(dialog, PasswordEntryNameId, PasswordPrompt.entryName);
        if (PasswordPrompt.afterWrongPassword)
            SetDlgItemTextA(dialog, WrongPasswordNoteId, "Wrong password, try again.");
        // Typing stops where the password would be cut.
        SendDlgItemMessageW(dialog, PasswordFieldId, EM_LIMITTEXT, sizeof PasswordEntry.text - 1, 0);
        SetFocus(GetDlgItem(dialog, PasswordFieldId));
        return FALSE;
    }
    // IDCANCEL (the Escape key) is ignored: the prompt cannot be cancelled.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // Read in the ANSI code page, as ever: traditional encryption works on
        // the password's bytes.
        const UINT count = GetDlgItemTextA(dialog, PasswordFieldId, PasswordEntry.text, sizeof PasswordEntry.text);
        PasswordEntry.count = count;
        PasswordEntry.text[count] = '\0';
        EndDialog(dialog, 1);
    }
    return FALSE;
}
