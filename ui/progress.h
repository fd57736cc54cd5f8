#pragma once
// Progress of an extract pass: the share of the bytes to write that has been
// written, shown in the dialog as a bar and a percentage a few times a
// second, with the entry being written. Each showing also handles every
// window message that is waiting, so that the window answers during a long
// entry and Cancel reaches the dialog.
#include <cstdint>

#include "platform/platform.h"

struct ProgressRecord {
    // Null outside an extract pass that a dialog runs: the driver alone (the
    // native tools) then counts and shows nothing.
    HWND Dialog;
    std::uint64_t BytesToWrite;
    std::uint64_t FinishedBytes;  // the entries done with, each counted whole
    std::uint64_t BytesDone;      // those, and what the current entry has written
    DWORD LastShown;              // of the bar and percentage
    unsigned ShownPercent;
    DWORD NameShownAt;            // of the entry's name
    // The entry's name given since, not shown yet (a name that passed the
    // rules: at most 255 characters of three bytes).
    char HeldName[3 * 255 + 1];
};
extern ProgressRecord Progress;

// No pass shows progress.
void ResetProgress();

// Begins the progress of an extract pass over the selected rows of the
// dialog's list `listId`: the bytes to write are the sizes that the list pass
// recorded for their entries. The pass's first progress point shows it.
void BeginPassProgress(HWND dialog, int listId);
// After the pass: nothing more is shown or handled until the next one.
void EndPassProgress();
// Shows the progress and handles the waiting messages, when that is due
// (every ShowInterval milliseconds, and once on reaching 100%).
void ShowPassProgress();
