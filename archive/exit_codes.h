#pragma once
// How a run ended, as its exit code tells whoever started the SFX (a script,
// an installer, a deployment tool).

constexpr unsigned ExitCompleted = 0;   // every selected entry extracted, and the command (if any) started
constexpr unsigned ExitCancelled = 1;   // the user ended the run without a complete extraction
constexpr unsigned ExitFailed = 2;      // an entry was not extracted, or the command could not be started
constexpr unsigned ExitUnreadable = 3;  // start-up failed, or the archive is damaged or cannot be read
// 203 and 204 are the fatal run-time errors, which end the process at once.

// The code the run ends with, as the last pass left it: an extract pass sets
// it from its outcome, a list pass that cannot read the archive sets
// ExitUnreadable, a launch that fails sets ExitFailed. Until then
// ExitCancelled: closing the dialog without extracting is a cancel.
extern unsigned RunExitCode;  // reset by the start of a run
