// The ZIP records as read, and the primitives of the front-to-back walk.
#include "archive/records.h"

#include "archive/directory.h"
#include "decode/extract_state.h"

bool ReadLocalEntry() {
    std::uint8_t bytes[LocalHeaderSize] = {};  // a short read leaves no old signature behind
    const std::uint32_t read = ReadSelfImage(bytes, LocalHeaderSize);
    LocalEntryHeader& header = ExtractState.CurrentHeader;
    ParseLocalEntryHeader(bytes, header);
    // Only a whole header counts: the fields of a cut record were never read.
    if (read == LocalHeaderSize &&
        (header.signature == Walk.LocalHeaderSignature || header.signature == ZeroedLocalSignature)) {
        ExtractState.RemainingInput = static_cast<std::int32_t>(header.compressedSize);
        ExtractState.EntryDosTime = header.modTime;
        ExtractState.EntryDosDate = header.modDate;
        return true;
    }
    SkipSelfImage(-static_cast<std::int32_t>(read));
    ExtractState.RemainingInput = 0;
    return false;
}
