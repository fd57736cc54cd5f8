#pragma once
// Progress of an extract pass: the share of the bytes to write that has been
// written, shown in the dialog as a bar and a percentage a few times a
// second. Each showing also handles every window message that is waiting, so
// that the window answers during a long entry and Cancel reaches the dialog.
#include <cstdint>

#include "platform/platform.h"

// Controls of MAINDIALOG and FILELIST: the bar's frame, the bar (its width is
// the share written, none before the first pass) and the percentage.
constexpr int ProgressFrameId = 56;
constexpr int ProgressBarId = 57;
constexpr int ProgressPercentId = 58;

// Set when the user asks to stop the running extract pass (Cancel, Escape or
// the close box); cleared when a pass begins.
extern bool CancelRequested;

// Begins the progress of an extract pass over the selected rows of the
// dialog's list `listId`: the bytes to write are the sizes that the list pass
// recorded for their entries. The pass's first progress point shows it.
void BeginPassProgress(HWND dialog, int listId);
// After the pass: nothing more is shown or handled until the next one.
void EndPassProgress();

// `count` more bytes of the current entry are written. False once the user
// has asked to stop: the caller ends the entry unfinished.
bool ReportOutput(std::uint32_t count);
// An entry of `size` bytes is done with (written, kept, failed or refused);
// it counts whole, whatever it wrote.
void EntryDone(std::uint32_t size);
// Shows the progress and handles the waiting messages, when that is due
// (every ShowInterval milliseconds, and once on reaching 100%).
void ShowPassProgress();
