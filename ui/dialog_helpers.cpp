// The window operations that every dialog uses.
#include <cstring>

#include "archive/driver.h"
#include "archive/paths.h"
#include "runtime/messages.h"
#include "runtime/process.h"
#include "runtime/string.h"
#include "runtime/wide_text.h"
#include "ui/dialogs.h"
#include "ui/progress.h"
#include "ui/resource_ids.h"

INT_PTR RunModalDialog(LPCSTR templateName, HWND owner, DLGPROC dialogProc) {
    return DialogBoxParamW(InstanceHandle, WideText(templateName), owner, dialogProc, 0);
}

void CentreOnScreen(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    // The whole primary screen, not its work area; signed division, so a
    // window larger than the screen gets a negative position.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

namespace {

void EnableCommands(HWND dialog, const int* commandIds, int commandCount, BOOL enable) {
    for (int i = 0; i < commandCount; ++i) EnableWindow(GetDlgItem(dialog, commandIds[i]), enable);
}

}  // namespace

void RunGuardedPass(HWND dialog, int listId, bool listMode, const int* commandIds, int commandCount) {
    // Disabling the focused button takes the focus away; it comes back after the pass.
    const HWND focus = GetFocus();
    EnableCommands(dialog, commandIds, commandCount, FALSE);
    if (!listMode) {
        // Enter, Space and Escape all reach Cancel while the pass runs.
        SetFocus(GetDlgItem(dialog, CancelButtonId));
        BeginPassProgress(dialog, listId);
    }
    ExtractEntries(dialog, listId, listMode);
    EndPassProgress();
    EnableCommands(dialog, commandIds, commandCount, TRUE);
    if (focus != nullptr && IsWindow(focus)) SetFocus(focus);
}

void SetItemText(HWND dialog, int id, const char* text) { SetDlgItemTextW(dialog, id, WideText(text)); }

bool IgnoredDuringPass(WPARAM wParam) {
    // Commands that arrive while a pass runs (let through by the driver, or
    // sent while the password prompt is up) would start a second pass; only
    // Cancel (the button, Escape, the close box) acts, and asks the pass to stop.
    if (!ExtractPass.Running) return false;
    if (LOWORD(wParam) == IDCANCEL) ExtractPass.CancelRequested = true;
    return true;
}

bool TakeFolder(const char* text) {
    // The limit counts the field's characters; the buffer holds any such text.
    if (WideText(text).length() > MaxExtractFolderText) {
        ShowMessage("Folder path too long ", text, MB_ICONEXCLAMATION);
        return false;
    }
    for (unsigned i = 0; (ExtractPass.ExtractFolder[i] = text[i]) != '\0'; ++i) {
    }
    return true;
}

bool TakeCurrentFolder() {
    // Read into the larger browse buffer, so that a folder too long for
    // ExtractFolder can be named in the refusal.
    WCHAR folder[MAX_PATH + 1];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, folder);
    if (length > MAX_PATH) {
        ShowMessage("Folder path too long ", "", MB_ICONEXCLAMATION);
        return false;
    }
    if (length == 0) folder[0] = 0;
    TextFromWide(folder, browseBuffer, TextBufferSize);
    return TakeFolder(browseBuffer);
}
