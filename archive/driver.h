#pragma once
// The extraction driver: the one routine that walks the archive for the dialogs.
#include <cstdint>

#include "platform/platform.h"
#include "runtime/string.h"

// The target folder: at most 255 characters (UTF-16 units, as the folder
// field counts them), in UTF-8 at most three bytes each. Two spare bytes let
// a text of full length gain a trailing backslash without overrunning it.
constexpr unsigned ExtractFolderLimit = 256;  // the length given to the window calls
constexpr unsigned MaxExtractFolderText = ExtractFolderLimit - 1;
constexpr unsigned ExtractFolderSize = 3 * MaxExtractFolderText + 3;

// The pass: what the dialogs set before it (the folder, the overwrite
// switch), what it keeps for the whole run (the password), and its outcome.
struct ExtractPassRecord {
    char ExtractFolder[ExtractFolderSize];
    bool OverwriteExisting;
    // The password kept for the whole run and tried first on every encrypted entry.
    String CurrentPassword;
    bool ExtractSucceeded;
    // Set when the user asks to stop the running extract pass (Cancel, Escape
    // or the close box); cleared when a pass begins.
    bool CancelRequested;
    bool Running;
    // The first entry of the pass that failed and why, and how many failed,
    // for the final report; whether an existing file was kept (overwriting off).
    String FirstFailure;
    unsigned FailedEntries;
    bool FilesKept;
    // For each file and folder this pass wrote with attributes to set: the
    // 4 bytes of its external attributes, its path and a zero byte
    // (archive/attributes.cpp).
    String WrittenEntries;
};
extern ExtractPassRecord ExtractPass;

// No pass has run: no folder, overwriting on, no password, no outcome.
void ResetExtractPass();

// list mode: adds every entry name to the dialog's list `listId`; extract
// mode: writes the entries whose rows are selected below the ExtractFolder.
// Reports every outcome itself; sets ExtractSucceeded and RunExitCode.
void ExtractEntries(HWND dialog, int listId, bool listMode);

// ------------------------------------------------ supplied by the dialogs --
// What a pass asks of the windows that run it (ui/).

// Asks for the password of the entry `entryName` (UTF-8), saying so when the
// one typed last was wrong. False when the user gave none (Cancel, Escape or
// the close box): the entry is then skipped as a failure.
bool AskPassword(const String& entryName, bool afterWrongPassword, String& password);
// Shows that the pass is at the entry `name` and lets the waiting window
// messages through (often enough to answer the user, seldom enough to cost
// nothing on many small files).
void ShowEntryProgress(HWND dialog, const String& name);
// The pass is over: the progress shows the last entry it was given, which
// ShowEntryProgress may have held back.
void ShowLastEntry(HWND dialog);
// An entry of `size` bytes is done with (written, kept, failed or refused);
// it counts whole, whatever it wrote.
void EntryDone(std::uint32_t size);
