#pragma once
// Starting the LaunchCommand after a successful extraction.
#include "runtime/string.h"

enum LaunchTextKind { LaunchProgram = 1, LaunchParameters = 2 };

// Starts the LaunchCommand, if there is one, with the arguments given after
// "--" added to its parameters. In installer mode and under /S it starts in
// the ExtractFolder and is waited for: the run's exit code becomes its own.
// A program that cannot be started is named in a message, and the run's exit
// code says it failed.
void RunLaunchCommand();
String BuildLaunchText(LaunchTextKind kind);
