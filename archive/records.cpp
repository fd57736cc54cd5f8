// The ZIP records as read, and the primitives of the front-to-back walk.
#include "archive/records.h"

#include "archive/directory.h"
#include "decode/extract_state.h"

void ParseLocalEntryHeader(const std::uint8_t* bytes, LocalEntryHeader& header) {
    header.signature = ReadLe32(bytes + 0);
    header.versionNeeded = ReadLe16(bytes + 4);
    header.flags = ReadLe16(bytes + 6);
    header.method = ReadLe16(bytes + 8);
    header.modTime = ReadLe16(bytes + 10);
    header.modDate = ReadLe16(bytes + 12);
    header.crc32 = ReadLe32(bytes + 14);
    header.compressedSize = ReadLe32(bytes + 18);
    header.uncompressedSize = ReadLe32(bytes + 22);
    header.nameLength = ReadLe16(bytes + 26);
    header.extraLength = ReadLe16(bytes + 28);
}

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
