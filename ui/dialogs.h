#pragma once
// The three dialogs and the window operations they share.
#include <cstdint>

#include "platform/platform.h"

// The target folder: at most 255 characters (UTF-16 units, as the folder
// field counts them), in UTF-8 at most three bytes each. Two spare bytes let
// a text of full length gain a trailing backslash without overrunning it.
constexpr unsigned ExtractFolderLimit = 256;  // the length given to the window calls
constexpr unsigned MaxExtractFolderText = ExtractFolderLimit - 1;
constexpr unsigned ExtractFolderSize = 3 * MaxExtractFolderText + 3;
extern char ExtractFolder[ExtractFolderSize];
extern bool OverwriteExisting;

struct PasswordEntryRecord {
    char text[80];
    std::uint32_t count;
};
extern PasswordEntryRecord PasswordEntry;

// What the password prompt tells the user, set by the driver before each
// prompt: the entry it is for, and whether the password typed last was wrong.
struct PasswordPromptRecord {
    const char* entryName;
    bool afterWrongPassword;
};
extern PasswordPromptRecord PasswordPrompt;

INT_PTR RunModalDialog(LPCSTR templateName, HWND owner, DLGPROC dialogProc);
void CentreOnScreen(HWND window);

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FileListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ------------------------------------------- shared by the dialog procedures --
// The caption of the dialog and of every message during listing and extraction.
extern const char BrowserCaption[];
// A message box with no owner window, that caption and a UTF-8 text.
void ShowMessageBox(const char* text, UINT type);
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

// A message box with no owner and an OK button: a fixed text that ends in a
// blank, followed directly by the name of the file or folder concerned.
void ShowNamedMessage(const char* caption, const char* text, const char* name, UINT icon);

// Puts a folder text into ExtractFolder. One longer than the buffer holds is
// refused with a message and leaves ExtractFolder as it was: a cut path would
// name another folder.
bool TakeFolder(const char* text);
// The current folder into ExtractFolder, refused as TakeFolder refuses.
bool TakeCurrentFolder();
