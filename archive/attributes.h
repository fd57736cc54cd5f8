#pragma once
// The attribute pass: the external attributes of the central records, set on
// the files and folders that the extract pass wrote, by the very paths it
// wrote them under, and on nothing else.
#include "runtime/string.h"

// Starts a pass with nothing written.
void StartWrittenSet();
// Records that the pass wrote the file or made the folder `target` (its
// path, as created) for the walk's current entry, with the external
// attributes of that entry's central record.
void MarkWritten(const String& target);
// Gives every file and folder the pass wrote the attributes recorded for it,
// and forgets them.
void ApplyAttributes();
