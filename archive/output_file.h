#pragma once
// The output file of an entry, created in one call where it can be.
#include "runtime/string.h"

enum class OutputFileOutcome {
    Created,   // ExtractState.OutputHandle is open
    Kept,      // the file exists and overwriting is off: nothing was opened
    NoFolder,  // a folder of the path is missing and could not be made
    Refused,   // the file could not be created
};

// Creates the file `target` (its "/" become "\") into OutputHandle: an
// existing file is replaced when `overwrite` is set and kept otherwise;
// missing folders of the path are made first.
OutputFileOutcome CreateOutputFile(String& target, bool overwrite);
