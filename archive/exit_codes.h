#pragma once
// How a run ended, as its exit code tells whoever started the SFX (a script,
// an installer, a deployment tool).

constexpr unsigned ExitCompleted = 0;   // every selected entry extracted, and the command (if any) started
constexpr unsigned ExitCancelled = 1;   // the user ended the run without a complete extraction
constexpr unsigned ExitFailed = 2;      // an entry was not extracted, or the command could not be started
constexpr unsigned ExitUnreadable = 3;  // start-up failed, or the archive is damaged or cannot be read
constexpr unsigned ExitInvalidCommandLine = 4;  // an unknown switch, /D= without a folder: ends as 1639
// 203 and 204 are the fatal run-time errors, which end the process at once.

// The code the run ends with, as the last pass left it: an extract pass sets
// it from its outcome, a list pass that cannot read the archive sets
// ExitUnreadable, a launch that fails sets ExitFailed. Until then
// ExitCancelled: closing the dialog without extracting is a cancel. Once a
// program was waited for, its own exit code (RunExitCodeIsProgram).
extern unsigned RunExitCode;  // reset by the start of a run
extern bool RunExitCodeIsProgram;

// The exit code of a run that ended with `runCode` (one of the codes above).
// An installer (installer mode, or a run with /S) ends with the codes of
// Windows Installer, which deployment tools already read: 1602 cancelled by
// the user, 1603 failed, 1620 the package cannot be read, 1639 an invalid
// command line. Other runs keep the codes above, which callers rely on; an
// invalid command line, which they never gave, ends as 1639 there too.
inline unsigned ExitCodeOf(unsigned runCode, bool installerCodes) {
    static const unsigned short InstallerCodes[] = {0, 1602, 1603, 1620, 1639};
    return installerCodes || runCode == ExitInvalidCommandLine ? InstallerCodes[runCode] : runCode;
}
