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
#include "startup/launch.h"
#include "ui/dialogs.h"

namespace {

void ShowStartupFailure(const char* message, const WCHAR* moduleName) {
    char name[3 * MAX_PATH + 1];
    TextFromWide(moduleName, name, sizeof name);
    ShowStartupMessage(message, name);
}

}  // namespace

INT_PTR RunMainDialog() {
    const INT_PTR result = RunModalDialog("MAINDIALOG", nullptr, MainDialogProc);
    if (ExtractPass.ExtractSucceeded) RunLaunchCommand();
    return result;
}

unsigned int StubMain() {
    // The name goes from the platform to the platform in UTF-16, so a folder
    // in any script holds the SFX.
    WCHAR moduleName[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(InstanceHandle, moduleName, MAX_PATH);
    moduleName[length <= MAX_PATH ? length : MAX_PATH] = 0;

    // Read sharing lets other programs read the SFX while it runs, but none
    // can change the archive under the extraction.
    const HANDLE selfImage = CreateFileW(moduleName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (selfImage == INVALID_HANDLE_VALUE) {
        ShowStartupFailure("Cannot open file ", moduleName);
        return ExitUnreadable;
    }

    StartRun(selfImage);
    // A damaged or unreadable archive is reported before anything is shown or
    // written, and the run ends there.
    RunExitCode = ExitUnreadable;
    if (VerifyArchive()) {
        // Closing the dialog without a pass counts as cancelled.
        RunExitCode = ExitCancelled;
        RunMainDialog();
    }

    if (!CloseHandle(SelfImage.Handle)) ShowStartupFailure("Cannot close file ", moduleName);
    SelfImage.Handle = INVALID_HANDLE_VALUE;
    FreeMem(CrcTable);
    CrcTable = nullptr;
    return RunExitCode;
}
