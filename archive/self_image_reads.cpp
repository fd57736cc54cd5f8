// Reading the SelfImage through read-ahead buffers.
//
// The walks read a few bytes at a time: a local header, its name, a central
// record, the data of a small entry, each after a move of the position.
// Under Wine every ReadFile and SetFilePointer is a system call, and on many
// small files those calls made up a fifth of the extraction. Here the
// position is kept in memory and the file is read 16 KiB at a time, into one
// of two buffers, so that two streams read in turn (local entries and the
// central directory) keep their buffers.
//
// Every read and every move of the SelfImage's position must come through
// ReadSelfImage, SeekArchive and SkipSelfImage: the platform's own file
// position does not follow the position held here.
#include <cstring>

#include "archive/records.h"
#include "platform/platform.h"
#include "startup/startup.h"

namespace {

constexpr std::uint32_t ReadAheadSize = 16384;

struct ReadAheadBuffer {
    HANDLE source;        // the SelfImage handle it was read from
    std::uint32_t start;  // file offset of bytes[0]
    std::uint32_t count;  // bytes held
    std::uint8_t bytes[ReadAheadSize];
};

ReadAheadBuffer ReadAhead[2];
int LastUsedBuffer;
std::uint32_t Position;

// Reads at Position, which the platform's position need not be at.
std::uint32_t ReadAt(void* buffer, std::uint32_t count) {
    DWORD read = 0;
    if (SetFilePointer(SelfImageHandle, static_cast<LONG>(Position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return 0;
    ReadFile(SelfImageHandle, buffer, count, &read, nullptr);
    return read;
}

// Before the buffer the offset wraps round and fails the test too.
bool Holds(const ReadAheadBuffer& b) { return b.source == SelfImageHandle && Position - b.start < b.count; }

}  // namespace

std::uint32_t ReadSelfImage(void* buffer, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        // The buffer used last, else the other one, which is also the one to refill.
        int i = LastUsedBuffer;
        if (!Holds(ReadAhead[i])) i = 1 - i;
        ReadAheadBuffer& b = ReadAhead[i];
        if (!Holds(b)) {
            if (count - done >= ReadAheadSize) {
                // A buffer's worth or more goes straight to the caller.
                const std::uint32_t read = ReadAt(out + done, count - done);
                Position += read;
                return done + read;
            }
            b.source = SelfImageHandle;
            b.start = Position;
            b.count = ReadAt(b.bytes, ReadAheadSize);
            if (b.count == 0) break;
        }
        LastUsedBuffer = i;
        std::uint32_t n = b.count - (Position - b.start);
        if (n > count - done) n = count - done;
        std::memcpy(out + done, b.bytes + (Position - b.start), n);
        done += n;
        Position += n;
    }
    return done;
}

void SeekArchive(std::int32_t distance, SeekMethod method) {
    // As SetFilePointer without its high part: nothing below 0 or from 2 GiB
    // on; a failed move leaves the position where it was.
    const std::int64_t target = (method == SeekFromStart ? 0 : static_cast<std::int64_t>(Position)) + distance;
    if (target < 0 || target > 0x7FFFFFFF) {
        ArchivePosition = -1;
        return;
    }
    Position = static_cast<std::uint32_t>(target);
    ArchivePosition = static_cast<std::int32_t>(target);
}

void SkipSelfImage(std::int32_t distance) { Position += static_cast<std::uint32_t>(distance); }

std::uint32_t SelfImagePosition() { return Position; }

void ForgetSelfImageReads() {
    ReadAhead[0].count = 0;
    ReadAhead[1].count = 0;
    Position = 0;
}
