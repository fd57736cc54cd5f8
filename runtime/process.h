#pragma once
// Process start: what the runtime records before the program's main
// procedure runs, and that procedure itself.
#include "platform/platform.h"

// The program's own module, recorded by the runtime at start (null in the
// native builds, whose window layer needs none); used to load the dialog
// templates and the icon.
extern HINSTANCE InstanceHandle;

// The program's main procedure (startup/), which the process entry runs.
// Returns the exit code.
unsigned int StubMain();
