// The ZIP records as read, and the primitives of the front-to-back walk.
#include "archive/records.h"

#include "archive/extract_state.h"
#include "platform/platform.h"
#include "startup/startup.h"

std::int32_t ArchivePosition;  // set by every SeekArchive
std::uint32_t LocalHeaderSignature;

bool ReadLocalEntry() {
    std::uint8_t bytes[LocalHeaderSize] = {};  // a short read leaves no old signature behind
    const std::uint32_t read = ReadSelfImage(bytes, LocalHeaderSize);
    ParseLocalEntryHeader(bytes, CurrentHeader);
    // Only a whole header counts: the fields of a cut record were never read.
    if (read == LocalHeaderSize &&
        (CurrentHeader.signature == LocalHeaderSignature || CurrentHeader.signature == ZeroedLocalSignature)) {
        RemainingInput = static_cast<std::int32_t>(CurrentHeader.compressedSize);
        EntryDosTime = CurrentHeader.modTime;
        EntryDosDate = CurrentHeader.modDate;
        return true;
    }
    SkipSelfImage(-static_cast<std::int32_t>(read));
    RemainingInput = 0;
    return false;
}
