// The start of a run: the process-wide records set as at process start, and
// the four TextBuffers that live for the whole process.
#include "archive/directory.h"
#include "archive/driver.h"
#include "archive/exit_codes.h"
#include "archive/selection.h"
#include "decode/crc.h"
#include "decode/extract_state.h"
#include "decode/self_image.h"
#include "runtime/fatal.h"
#include "runtime/heap.h"
#include "runtime/messages.h"
#include "runtime/process.h"
#include "runtime/wide_text.h"
#include "startup/command_line.h"
#include "startup/options.h"
#include "startup/startup.h"
#include "ui/dialogs.h"
#include "ui/progress.h"
#include "ui/resource_ids.h"

// The globals below are set before they are read and start as zero: an
// initialised one would cost the image a data section of its own.
char* browseBuffer;
unsigned RunExitCode;
bool RunExitCodeIsProgram;
StubOptionsRecord StubOptions;

namespace {

// The packager's title in UTF-8: three bytes at most for each unit.
char TitleBuffer[3 * TitleMaxUnits + 1];

void ReleaseTextBuffers() {
    FreeMem(StubOptions.description);
    FreeMem(StubOptions.launchCommand);
    FreeMem(StubOptions.defaultFolder);
    FreeMem(browseBuffer);
    browseBuffer = StubOptions.description = StubOptions.launchCommand = StubOptions.defaultFolder = nullptr;
}

char* NewTextBuffer() {
    char* buffer = static_cast<char*>(GetMem(TextBufferSize));
    buffer[0] = '\0';
    return buffer;
}

}  // namespace

void AllocateTextBuffers() {
    browseBuffer = NewTextBuffer();
    StubOptions.defaultFolder = NewTextBuffer();
    StubOptions.launchCommand = NewTextBuffer();
    StubOptions.description = NewTextBuffer();
    AddExitHandler(ReleaseTextBuffers);
}

void StartRun(HANDLE selfImage) {
    ResetSelfImage();
    ResetWalk();
    ResetExtractState();
    ResetExtractPass();
    ResetSelection();
    ResetProgress();
    RunExitCode = ExitCancelled;
    RunExitCodeIsProgram = false;
    ResetCommandLine();
    // An image without the string (or with an empty one) keeps our caption.
    BrowserCaption = DefaultBrowserCaption;
    WCHAR title[TitleMaxUnits + 1];
    if (LoadStringW(InstanceHandle, TitleStringId, title, TitleMaxUnits + 1) > 0) {
        TextFromWide(title, TitleBuffer, sizeof TitleBuffer);
        BrowserCaption = TitleBuffer;
    }
    if (browseBuffer == nullptr) AllocateTextBuffers();
    if (CrcTable == nullptr) {
        CrcTable = static_cast<std::uint32_t*>(GetMem(CrcTableAllocation));
        BuildCrcTable();
    }
    SelfImage.Handle = selfImage;
    ReadOptions();
}
