// The ZIP records' fixed parts and extra fields, as both programs read them.
#include "decode/zip_records.h"

// Nothing is checked here, not even the signature: the caller must hold 30 readable bytes and
// judge the fields itself.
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

const std::uint8_t* FindExtraBlock(const std::uint8_t* extra, unsigned extraLength, std::uint16_t id,
                                   unsigned& size) {
    // Blocks of id, data size and data.
    for (unsigned at = 0; at + 4 <= extraLength;) {
        const std::uint16_t blockId = ReadLe16(extra + at);
        size = ReadLe16(extra + at + 2);
        at += 4;
        // `at` is at most extraLength here, so the subtraction cannot wrap; with extraLength 10
        // and a first block claiming 8 bytes, 8 exceeds the 6 left and the search ends with null.
        if (size > extraLength - at) break;
        if (blockId == id) return extra + at;
        at += size;
    }
    return nullptr;
}

const char* UnicodeExtraText(std::uint32_t storedCrc, const std::uint8_t* extra, unsigned extraLength,
                             std::uint16_t id, unsigned& length) {
    unsigned size;
    const std::uint8_t* block = FindExtraBlock(extra, extraLength, id, size);
    // The block needs a version byte and a 4-byte CRC before its text, so at least 5 bytes; the
    // text that follows is not terminated and may be empty.
    if (block == nullptr || size < 5 || block[0] != 1 || ReadLe32(block + 1) != storedCrc)
        return nullptr;
    length = size - 5;
    return reinterpret_cast<const char*>(block + 5);
}
