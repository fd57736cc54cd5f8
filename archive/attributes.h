#pragma once
// The attribute pass: the external attributes of the central records, set on
// the files and folders that the extract pass wrote, and on nothing else.
#include <cstdint>

// Starts a pass with no entry written.
void StartWrittenSet();
// Records that the pass wrote the entry with this directory index.
void MarkWritten(std::uint16_t index);
// Gives every file and folder the pass wrote the external attributes of its
// central record, and forgets the set.
void ApplyAttributes();
