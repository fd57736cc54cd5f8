// The program's main procedure: start-up, the main dialog, and close-down.
#include "startup/startup.h"

#include "archive/directory.h"
#include "decode/crc.h"
#include "runtime/fatal.h"
#include "runtime/heap.h"
#include "runtime/string.h"
#include "runtime/wide_text.h"
#include "startup/exit_codes.h"
#include "startup/options.h"
#include "ui/dialogs.h"


const char StartupCaption[] = "Kovarin Self-Extracting       ";

namespace {

void ShowStartupFailure(const char* message, const WCHAR* moduleName) {
    char text[32 + 3 * MAX_PATH + 1];
    unsigned length = 0;
    while ((text[length] = message[length]) != '\0') ++length;
    TextFromWide(moduleName, text + length, static_cast<int>(sizeof text - length));
    MessageBoxW(nullptr, WideText(text), WideText(StartupCaption), MB_OK | MB_ICONHAND);
}

}  // namespace

unsigned int StubMain() {
    AllocateTextBuffers();

    // The name goes from the platform to the platform in UTF-16, so a folder
    // in any script holds the SFX.
    WCHAR moduleName[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(InstanceHandle, moduleName, MAX_PATH);
    moduleName[length <= MAX_PATH ? length : MAX_PATH] = 0;

    // Read sharing lets other programs read the SFX while it runs, but none
    // can change the archive under the extraction.
    SelfImageHandle = CreateFileW(moduleName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (SelfImageHandle == INVALID_HANDLE_VALUE) {
        ShowStartupFailure("Cannot open file ", moduleName);
        return ExitUnreadable;
    }

    CrcTable = static_cast<std::uint32_t*>(GetMem(CrcTableAllocation));
    BuildCrcTable();

    ReadOptions();
    // A damaged or unreadable archive is reported before anything is shown or
    // written, and the run ends there.
    RunExitCode = ExitUnreadable;
    if (VerifyArchive()) {
        // Closing the dialog without a pass counts as cancelled.
        RunExitCode = ExitCancelled;
        RunModalDialog("MAINDIALOG", nullptr, MainDialogProc);
    }

    if (!CloseHandle(SelfImageHandle)) ShowStartupFailure("Cannot close file ", moduleName);
    SelfImageHandle = INVALID_HANDLE_VALUE;
    FreeMem(CrcTable);
    CrcTable = nullptr;
    return RunExitCode;
}
