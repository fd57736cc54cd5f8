// The main dialog: the target folder, the overwrite switch, Extract, the file
// list and the folder browser.
#include "archive/driver.h"
#include "archive/paths.h"
#include "archive/selection.h"
#include "runtime/messages.h"
#include "runtime/process.h"
#include "runtime/wide_text.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

namespace {

const char BrowseInstruction[] = "Choose the folder to extract to.";

// Every control that starts work; disabled while a pass runs.
const int MainCommandIds[] = {ExtractButtonId, FileListButtonId, BrowseButtonId, OverwriteCheckBoxId};
constexpr int MainCommandCount = sizeof MainCommandIds / sizeof MainCommandIds[0];

// The folder browser's request. The fields not set below stay zero, as the
// browser expects; they are zero from process start, with no code to clear them.
BROWSEINFOW BrowseRequest;

void RunPass(HWND dialog, int listId, bool listMode) {
    RunGuardedPass(dialog, listId, listMode, MainCommandIds, MainCommandCount);
}

void ShowFolder(HWND dialog) { SetItemText(dialog, FolderFieldId, ExtractPass.ExtractFolder); }

// The field holds at most 255 characters (its limit), so nothing is cut here,
// and their UTF-8 fits ExtractFolder.
void ReadFolderField(HWND dialog) {
    WCHAR folder[ExtractFolderLimit];
    const UINT length = GetDlgItemTextW(dialog, FolderFieldId, folder, ExtractFolderLimit);
    folder[length] = 0;
    TextFromWide(folder, ExtractPass.ExtractFolder, ExtractFolderSize);
}

void HideItem(HWND dialog, int id) { ShowWindow(GetDlgItem(dialog, id), SW_HIDE); }

// The folder the dialog proposes: the default folder (or the one given with
// /D=), or the current folder when there is none or it is too long to hold.
void TakeProposedFolder() {
    ExtractPass.ExtractFolder[0] = '\0';
    if (!StubOptions.hasDefaultFolder || !TakeFolder(StubOptions.defaultFolder)) TakeCurrentFolder();
}

void Initialise(HWND dialog) {
    SetClassLongA(dialog, GCL_HICON,
                  static_cast<LONG>(reinterpret_cast<LONG_PTR>(LoadIconA(InstanceHandle, "MOLVIX"))));
    // An installer asks for no folder: its field (which still holds the
    // folder), the label and Browse are hidden, and Extract has the focus.
    const bool installer = StubOptions.installerMode;
    SetFocus(GetDlgItem(dialog, installer ? ExtractButtonId : FolderFieldId));
    if (!StubOptions.allowFileList) {
        HideItem(dialog, FileListButtonId);
        HideItem(dialog, FileListHintId);
    }
    if (installer) {
        HideItem(dialog, FolderFieldId);
        HideItem(dialog, FolderLabelId);
        HideItem(dialog, BrowseButtonId);
    }

    TakeProposedFolder();
    SendDlgItemMessageW(dialog, FolderFieldId, EM_LIMITTEXT, MaxExtractFolderText, 0);
    ShowFolder(dialog);
    SendDlgItemMessageW(dialog, FolderFieldId, EM_SETSEL, 0, 0x7FFF);  // typing replaces the proposal

    // 502 names no control, so with it nothing is checked.
    SendDlgItemMessageW(dialog, StubOptions.overwriteCheckId, BM_SETCHECK, BST_CHECKED, 0);
    ExtractPass.OverwriteExisting = StubOptions.overwriteCheckId != NoOverwriteCheckId;
    if (StubOptions.hideOverwriteSwitch) DestroyWindow(GetDlgItem(dialog, OverwriteCheckBoxId));

    SetWindowTextW(dialog, WideText(BrowserCaption));
    SetItemText(dialog, DescriptionFieldId, StubOptions.description);
    CentreOnScreen(dialog);

    ReadFolderField(dialog);
    StripTrailingBackslash(ExtractPass.ExtractFolder);
    RunPass(dialog, MainListId, true);
    // A second walk into a list that nothing reads, as the file list would show it.
    if (!StubOptions.allowFileList) RunPass(dialog, SecondListId, true);
}

// The folder in the field becomes the ExtractFolder, less one trailing
// backslash; an empty field means the current folder, which the field then
// shows. False when that folder cannot be taken.
bool TakeFolderField(HWND dialog) {
    ReadFolderField(dialog);
    StripTrailingBackslash(ExtractPass.ExtractFolder);
    if (ExtractPass.ExtractFolder[0] != '\0') return true;
    if (!TakeCurrentFolder()) return false;
    ShowFolder(dialog);
    return true;
}

void Extract(HWND dialog) {
    SelectAll(GetDlgItem(dialog, MainListId));
    if (!TakeFolderField(dialog)) return;
    RunPass(dialog, MainListId, false);
    // Start-up runs the command once the dialog is gone.
    if (ExtractPass.ExtractSucceeded) {
        EndDialog(dialog, 1);
    } else if (ExtractPass.CancelRequested) {
        EndDialog(dialog, 2);
    }
}

// The file list extracts into the folder the user sees in the field.
void OpenFileList(HWND dialog) {
    if (!TakeFolderField(dialog)) return;
    if (RunModalDialog("FILELIST", dialog, FileListDialogProc) == 1) EndDialog(dialog, 3);
}

void ToggleOverwrite(HWND dialog) {
    const bool on = !StubOptions.overwriteDefault;
    SendDlgItemMessageW(dialog, OverwriteCheckBoxId, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    ExtractPass.OverwriteExisting = on;
    StubOptions.overwriteDefault = on;
}

// Once the browser is open, it selects the folder it was given (if any).
int CALLBACK BrowserOpened(HWND browser, UINT message, LPARAM, LPARAM folder) {
    // An empty text selects nothing, and the browser opens as it would without.
    if (message == BFFM_INITIALIZED) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, folder);
    return 0;
}

void Browse(HWND dialog) {
    ReadFolderField(dialog);
    // The browser's buffer starts with the folder, so a failed conversion leaves that.
    for (unsigned i = 0; i < ExtractFolderSize; ++i) browseBuffer[i] = ExtractPass.ExtractFolder[i];
    // It opens at the folder in the field, or at the nearest one above it
    // that exists (a folder not made yet, a typing error further down): each
    // step drops the last component and keeps the separator before it.
    char start[ExtractFolderSize];
    unsigned n = TextLength(ExtractPass.ExtractFolder);
    for (unsigned i = 0; i <= n; ++i) start[i] = ExtractPass.ExtractFolder[i];
    while (n > 0 && !FolderExists(start)) {
        --n;
        while (n > 0 && start[n - 1] != '\\' && start[n - 1] != '/') --n;
        start[n] = '\0';
    }
    const HMODULE shell = LoadLibraryA("SHELL32.DLL");
    const WideText title(BrowseInstruction);
    const WideText startWide(start);
    BROWSEINFOW& request = BrowseRequest;
    request.hwndOwner = dialog;
    request.lpszTitle = title;
    request.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    request.lpfn = BrowserOpened;
    request.lParam = startWide.AsParam();
    const LPITEMIDLIST chosen = SHBrowseForFolderW(&request);
    if (chosen != nullptr) {
        WCHAR path[MAX_PATH];
        if (SHGetPathFromIDListW(chosen, path)) TextFromWide(path, browseBuffer, TextBufferSize);
        ILFree(chosen);  // from shell32, which is loaded anyway
        // A drive root keeps its trailing backslash here; Extract strips it.
        if (TakeFolder(browseBuffer)) ShowFolder(dialog);
    }
    FreeLibrary(shell);
}

}  // namespace

void ExtractUnattended() {
    TakeProposedFolder();
    StripTrailingBackslash(ExtractPass.ExtractFolder);
    ExtractPass.OverwriteExisting = StubOptions.overwriteDefault;
    // No dialog: the SelectionList lives in memory, and nothing is shown.
    ExtractEntries(nullptr, MainListId, true);
    SelectAll(nullptr);
    ExtractEntries(nullptr, MainListId, false);
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        Initialise(dialog);
        return FALSE;  // the focus is already on the folder field
    }
    if (message != WM_COMMAND || IgnoredDuringPass(wParam)) return FALSE;
    switch (LOWORD(wParam)) {
        case ExtractButtonId:
            Extract(dialog);
            break;
        case CancelButtonId:
            EndDialog(dialog, 2);
            break;
        case FileListButtonId:
            OpenFileList(dialog);
            break;
        case OverwriteCheckBoxId:
            ToggleOverwrite(dialog);
            break;
        case BrowseButtonId:
            Browse(dialog);
            break;
        default:
            break;
    }
    return FALSE;
}
