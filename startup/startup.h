#pragma once
// Process-wide state of the start-up and the program's main procedure.
#include "platform/platform.h"

// A TextBuffer holds one zero-terminated text of at most 260 characters, in
// UTF-8: at most three bytes for each of the platform's UTF-16 units.
constexpr unsigned TextBufferSize = 3 * MAX_PATH + 1;

extern HINSTANCE InstanceHandle;
extern HANDLE SelfImageHandle;
extern char* browseBuffer;  // TextBuffer: working buffer of the folder browser
// The caption of start-up failures, the damaged archive among them.
extern const char StartupCaption[];

// Allocates the TextBuffers (browseBuffer and the three StubOptions texts) and
// registers their release at process exit.
void AllocateTextBuffers();

// The main procedure: opens the SelfImage, builds the CRC table, reads the
// OptionsBlock, runs the main dialog and closes down. Returns the exit code
// (startup/exit_codes.h).
unsigned int StubMain();
