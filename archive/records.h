#pragma once
// The front-to-back walk's primitives over the ZIP records
// (decode/zip_records.h) at the SelfImage's position (decode/self_image.h).
#include <cstdint>

#include "decode/self_image.h"
#include "decode/zip_records.h"

// Reads the LocalEntryHeader at the current position into ExtractState. True:
// the position is behind the header. False: no local entry here, and the
// position is back where the record began. Data descriptors are accounted for
// by the walk, which knows each entry's length from the central directory.
// The signature compared with is the walk's (Walk.LocalHeaderSignature).
bool ReadLocalEntry();
