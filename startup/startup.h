#pragma once
// The start of a run and the program's main procedure (StubMain, declared
// with the process entry in runtime/process.h).
#include "platform/platform.h"

// Allocates the TextBuffers (browseBuffer and the three StubOptions texts) and
// registers their release at process exit.
void AllocateTextBuffers();

// The start of a run: every process-wide record as at process start (no
// archive verified, no pass, no selection, no progress, the exit code of a
// run closed without extracting), the TextBuffers and the CRC table made when
// they are not there yet, and `selfImage` (INVALID_HANDLE_VALUE for none)
// taken as the SelfImage, with its OptionsBlock read. The stub calls it once;
// the tools, fuzzers and test fixtures once for each SFX they open.
void StartRun(HANDLE selfImage);

// Runs the main dialog and, once it is gone, the LaunchCommand when an
// extraction succeeded: nothing of ours stays on screen over the program it
// starts. Returns the dialog's result (0 under /S, which shows no dialog).
INT_PTR RunMainDialog();
