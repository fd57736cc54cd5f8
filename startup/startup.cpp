// The program's main procedure: start-up, the main dialog, and close-down.
#include "startup/startup.h"

#include "archive/directory.h"
#include "archive/driver.h"
#include "archive/exit_codes.h"
#include "decode/crc.h"
#include "decode/self_image.h"
#include "runtime/heap.h"
#include "runtime/messages.h"
#include "runtime/process.h"
#include "runtime/wide_text.h"
#include "startup/command_line.h"
#include "startup/fresh_folder.h"
#include "startup/launch.h"
#include "ui/dialogs.h"

INT_PTR RunMainDialog() {
    INT_PTR result = 0;
    if (Unattended) ExtractUnattended();
    else result = RunModalDialog("MAINDIALOG", nullptr, MainDialogProc);
    if (ExtractPass.ExtractSucceeded && !CommandLine.ExtractOnly) RunLaunchCommand();
    return result;
}

namespace {

void ShowStartupFailure(const char* message, const WCHAR* moduleName) {
    char name[3 * MAX_PATH + 1];
    TextFromWide(moduleName, name, sizeof name);
    ShowStartupMessage(message, name);
}

// What start-up checks before anything is shown or written; false (with the
// run's exit code set and the reason shown) when the run ends there.
bool StartupChecked(const WCHAR* moduleName) {
    char name[3 * MAX_PATH + 1];
    const char* text = "Unknown switch ";
    const char* shown = CommandLine.UnknownSwitch;
    RunExitCode = ExitInvalidCommandLine;
    if (shown == nullptr && CommandLine.UsageAsked) {
        // The usage cannot be shown under /S: that is no valid request.
        if (!Unattended) RunExitCode = ExitCompleted;
        ShowMessage("", CommandLineUsage, MB_ICONINFORMATION);
        return false;
    }
    if (shown == nullptr) {
        RunExitCode = ExitUnreadable;
        if (SelfImage.Handle == INVALID_HANDLE_VALUE) {
            TextFromWide(moduleName, name, sizeof name);
            text = "Cannot open file ";
            shown = name;
        } else {
            // A damaged or unreadable archive is reported by VerifyArchive.
            if (!VerifyArchive()) return false;
            char* const folder = StubOptions.defaultFolder;
            if (CommandLine.Folder != nullptr) {
                // It stands for the default folder; it fits the TextBuffer.
                for (unsigned i = 0; (folder[i] = CommandLine.Folder[i]) != '\0'; ++i) {
                }
                StubOptions.hasDefaultFolder = true;
            }
            if (!FreshFolder.Wanted || StubOptions.hasDefaultFolder) return true;
            // "##" without its fresh folder: the files would go where others
            // may have put theirs first. The default folder names the
            // temporary folder.
            text = "Error in directory ";
            shown = folder;
        }
    }
    ShowStartupMessage(text, shown);
    return false;
}

}  // namespace

unsigned int StubMain() {
    // The name goes from the platform to the platform in UTF-16, so a folder
    // in any script holds the SFX.
    WCHAR moduleName[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(InstanceHandle, moduleName, MAX_PATH);
    moduleName[length <= MAX_PATH ? length : MAX_PATH] = 0;

    // Read sharing lets other programs read the SFX while it runs, but none
    // can change the archive under the extraction.
    StartRun(CreateFileW(moduleName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
    ReadCommandLine();
    if (StartupChecked(moduleName)) {
        // Closing the dialog without a pass counts as cancelled.
        RunExitCode = ExitCancelled;
        RunMainDialog();
    }
    RemoveFreshFolder();

    if (SelfImage.Handle != INVALID_HANDLE_VALUE && !CloseHandle(SelfImage.Handle))
        ShowStartupFailure("Cannot close file ", moduleName);
    SelfImage.Handle = INVALID_HANDLE_VALUE;
    FreeMem(CrcTable);
    CrcTable = nullptr;
    if (RunExitCodeIsProgram) return RunExitCode;
    return ExitCodeOf(RunExitCode, StubOptions.installerMode || Unattended);
}
