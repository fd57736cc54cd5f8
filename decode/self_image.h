#pragma once
// The SelfImage: the program's own file, which carries the archive behind the
// stub's image. It is opened once per run; every read of it goes through the
// one position kept here, shared in turn by the options reader, the walk, the
// decoders and the attribute pass.
//
// The walks read a few bytes at a time: a local header, its name, a central
// record, the data of a small entry, each after a move of the position. Under
// Wine every ReadFile and SetFilePointer is a system call, and on many small
// files those calls made up a fifth of the extraction. So the position is kept
// in memory and the file is read 16 KiB at a time, into one of two buffers, so
// that two streams read in turn (local entries and the central directory) keep
// their buffers. The platform's own file position does not follow this one:
// ReadSelfImage, SeekArchive and SkipSelfImage are the only way to the bytes.
#include <cstdint>

#include "platform/platform.h"

constexpr std::uint32_t ReadAheadSize = 16384;

struct ReadAheadBuffer {
    HANDLE source;        // the SelfImage handle it was read from
    std::uint32_t start;  // file offset of bytes[0]
    std::uint32_t count;  // bytes held
    std::uint8_t bytes[ReadAheadSize];
};

struct SelfImageRecord {
    HANDLE Handle;  // INVALID_HANDLE_VALUE (or null) while no SelfImage is open
    // File offset of the first local entry: behind the stub's image, and
    // behind the OptionsBlock when there is one. Set by the options reader.
    std::uint32_t ArchiveBase;
    // The Authenticode certificate table that a signing tool appends behind
    // the archive, as the image's headers name it (file offset and size; 0
    // and 0 for none). Set by the options reader.
    std::uint32_t CertificateTable;
    std::uint32_t CertificateTableSize;
    // The position the last SeekArchive produced, or -1 after a failed seek.
    std::int32_t ArchivePosition;
    std::uint32_t Position;  // where the next read starts
    int LastUsedBuffer;
    ReadAheadBuffer ReadAhead[2];
};
extern SelfImageRecord SelfImage;

// Forgets the SelfImage of an earlier run: no handle, nothing read ahead,
// the position at 0. Closes nothing.
void ResetSelfImage();

// Reads `count` bytes at the position into `buffer`; returns how many were
// read (0 on failure).
std::uint32_t ReadSelfImage(void* buffer, std::uint32_t count);

enum SeekMethod : std::uint16_t { SeekFromStart = 0, SeekFromCurrent = 1 };
// As SetFilePointer without its high part: nothing below 0 or from 2 GiB on;
// a failed move leaves the position where it was and ArchivePosition at -1.
void SeekArchive(std::int32_t distance, SeekMethod method);
// Moves the position by `distance` bytes without reading them.
void SkipSelfImage(std::int32_t distance);
std::uint32_t SelfImagePosition();
