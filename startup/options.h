#pragma once
// The OptionsBlock reader.
#include "startup/options_block.h"

// Sets the SelfImage's ArchiveBase and the StubOptions from the SelfImage.
// The three TextBuffers of StubOptions must be allocated. Reports nothing.
void ReadOptions();
