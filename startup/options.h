#pragma once
// The OptionsBlock reader.
#include "startup/options_block.h"

// Sets the SelfImage's ArchiveBase (where the image ends as its headers say,
// OptionsBlockSize further on when an OptionsBlock is there) and the
// StubOptions from the SelfImage. The three TextBuffers of StubOptions must be
// allocated. Reports nothing.
void ReadOptions();
