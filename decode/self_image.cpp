// Reading the SelfImage through read-ahead buffers.
#include "decode/self_image.h"

#include <cstring>

SelfImageRecord SelfImage;

namespace {

// Reads at the kept position, which the platform's position need not be at.
std::uint32_t ReadAt(void* buffer, std::uint32_t count) {
    DWORD read = 0;
    if (SetFilePointer(SelfImage.Handle, static_cast<LONG>(SelfImage.Position), nullptr, FILE_BEGIN) ==
        INVALID_SET_FILE_POINTER)
        return 0;
    ReadFile(SelfImage.Handle, buffer, count, &read, nullptr);
    return read;
}

// Before the buffer the offset wraps round and fails the test too.
bool Holds(const ReadAheadBuffer& b) {
    return b.source == SelfImage.Handle && SelfImage.Position - b.start < b.count;
}

}  // namespace

void ResetSelfImage() {
    SelfImage.Handle = INVALID_HANDLE_VALUE;
    SelfImage.ArchiveBase = 0;
    SelfImage.CertificateTable = SelfImage.CertificateTableSize = 0;
    SelfImage.ArchivePosition = 0;
    SelfImage.Position = 0;
    SelfImage.LastUsedBuffer = 0;
    SelfImage.ReadAhead[0].count = 0;
    SelfImage.ReadAhead[1].count = 0;
}

std::uint32_t ReadSelfImage(void* buffer, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        // The buffer used last, else the other one, which is also the one to refill.
        int i = SelfImage.LastUsedBuffer;
        if (!Holds(SelfImage.ReadAhead[i])) i = 1 - i;
        ReadAheadBuffer& b = SelfImage.ReadAhead[i];
        if (!Holds(b)) {
            if (count - done >= ReadAheadSize) {
                // A buffer's worth or more goes straight to the caller.
                const std::uint32_t read = ReadAt(out + done, count - done);
                SelfImage.Position += read;
                return done + read;
            }
            b.source = SelfImage.Handle;
            b.start = SelfImage.Position;
            b.count = ReadAt(b.bytes, ReadAheadSize);
            if (b.count == 0) break;
        }
        SelfImage.LastUsedBuffer = i;
        std::uint32_t n = b.count - (SelfImage.Position - b.start);
        if (n > count - done) n = count - done;
        std::memcpy(out + done, b.bytes + (SelfImage.Position - b.start), n);
        done += n;
        SelfImage.Position += n;
    }
    return done;
}

void SeekArchive(std::int32_t distance, SeekMethod method) {
    const std::int64_t target = (method == SeekFromStart ? 0 : static_cast<std::int64_t>(SelfImage.Position)) + distance;
    if (target < 0 || target > 0x7FFFFFFF) {
        SelfImage.ArchivePosition = -1;
        return;
    }
    SelfImage.Position = static_cast<std::uint32_t>(target);
    SelfImage.ArchivePosition = static_cast<std::int32_t>(target);
}

void SkipSelfImage(std::int32_t distance) { SelfImage.Position += static_cast<std::uint32_t>(distance); }

std::uint32_t SelfImagePosition() { return SelfImage.Position; }
