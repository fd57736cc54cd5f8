#pragma once
// The three dialogs, the options they show, and the window operations they share.
#include <cstdint>

#include "platform/platform.h"

// A TextBuffer holds one zero-terminated text of at most 260 characters, in
// UTF-8: at most three bytes for each of the platform's UTF-16 units.
constexpr unsigned TextBufferSize = 3 * MAX_PATH + 1;

// StubOptions: the settings the packager wrote into the OptionsBlock, or
// their defaults; read once at start-up (startup/options.cpp).
struct StubOptionsRecord {
    bool allowFileList;
    bool hideOverwriteSwitch;
    std::int32_t overwriteCheckId;
    bool overwriteDefault;
    bool hasDescription;
    char* description;        // TextBuffer
    bool hasDefaultFolder;
    char* defaultFolder;      // TextBuffer
    bool hasLaunchCommand;
    char* launchCommand;      // TextBuffer
    bool installerMode;
};
extern StubOptionsRecord StubOptions;
// TextBuffer: the folder browser's working buffer. The four TextBuffers are
// allocated at start-up and live for the whole process.
extern char* browseBuffer;

INT_PTR RunModalDialog(LPCSTR templateName, HWND owner, DLGPROC dialogProc);
void CentreOnScreen(HWND window);

// Each dialog ends with 1 when an extraction succeeded (the main dialog with
// 3 when its file list's did), 2 when the user left it.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FileListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The run without the dialog (/S): what Extract does, into the folder the
// dialog would propose, with the overwrite switch as it would start. Every
// entry is extracted; the outcome is ExtractSucceeded and RunExitCode.
void ExtractUnattended();

// ------------------------------------------- shared by the dialog procedures --
// Puts a UTF-8 text into a control of the dialog.
void SetItemText(HWND dialog, int id, const char* text);

// Runs one pass of the driver with the dialog's commands disabled, so that
// the messages the driver lets through cannot start a second pass; the
// controls named in `commandIds` are enabled again afterwards. Cancel stays
// live: during an extract pass it has the focus, shows the progress, and
// stops the pass (CancelRequested).
void RunGuardedPass(HWND dialog, int listId, bool listMode, const int* commandIds, int commandCount);
// True for a command that arrives while a pass runs: the dialog procedure
// ignores it. Cancel among them asks the pass to stop (CancelRequested).
bool IgnoredDuringPass(WPARAM wParam);

// Puts a folder text into the ExtractFolder. One longer than the buffer holds
// is refused with a message and leaves the ExtractFolder as it was: a cut path
// would name another folder.
bool TakeFolder(const char* text);
// The current folder into the ExtractFolder, refused as TakeFolder refuses.
bool TakeCurrentFolder();
