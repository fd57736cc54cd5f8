#pragma once
// The front-to-back walk's primitives over the SelfImage. The records
// themselves are laid out in zip_records.h.
#include <cstdint>

#include "archive/zip_records.h"

// The position the last SeekArchive produced, or -1 after a failed seek.
extern std::int32_t ArchivePosition;
// The local-header signature the walk compares with; set at the start of every
// walk so that the image holds no complete copy of the signature bytes.
extern std::uint32_t LocalHeaderSignature;

enum SeekMethod : std::uint16_t { SeekFromStart = 0, SeekFromCurrent = 1 };

void SeekArchive(std::int32_t distance, SeekMethod method);

// Reads the LocalEntryHeader at the current position into ExtractState. True:
// the position is behind the header. False: no local entry here, and the
// position is back where the record began. Data descriptors are accounted for
// by the walk, which knows each entry's length from the central directory.
bool ReadLocalEntry();

// Reads `count` bytes of the SelfImage at its current position into `buffer`;
// returns how many were read (0 on failure).
std::uint32_t ReadSelfImage(void* buffer, std::uint32_t count);
// Moves the position by `distance` bytes without reading them.
void SkipSelfImage(std::int32_t distance);
std::uint32_t SelfImagePosition();
// For a SelfImage opened anew: drops what was read ahead; the position is 0.
void ForgetSelfImageReads();
// SeekArchive, ReadSelfImage and SkipSelfImage (archive/self_image_reads.cpp)
// are the only way to the SelfImage's bytes: they read ahead, and the
// platform's file position does not follow theirs.
