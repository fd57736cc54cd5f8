#pragma once
// The ZIP records as the packaging tool writes and checks them. Their
// layouts, signatures, flag bits and readers are the stub's own
// (decode/zip_records.h); the writers are here.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "decode/zip_records.h"

namespace mksfx {

// Version 2.0 (Deflate, traditional encryption); host 0 (MS-DOS): the
// external attributes then hold DOS bits only, which the stub hands to the
// platform as they are.
constexpr std::uint16_t VersionDeflate = 20;

constexpr std::uint32_t DosReadOnly = 0x01;
constexpr std::uint32_t DosFolder = 0x10;
constexpr std::uint32_t DosArchive = 0x20;

// The stub keeps file positions in 32-bit signed values.
constexpr std::uint64_t MaxSelfImageSize = 0x7FFFFFFFu;
// The end record's 16-bit count; 0xFFFF there means "see the Zip64 record",
// so an output without Zip64 records holds one entry fewer.
constexpr std::size_t MaxEntries = Zip64Marker16 - 1;

inline void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

// One entry as it goes into the output: the fields of its local and central
// records. Sizes and CRC are the real ones, never left to a data descriptor.
struct ArchiveEntry {
    std::string name;  // UTF-8, as is the comment
    std::uint16_t versionMadeBy = VersionDeflate;
    std::uint16_t versionNeeded = VersionDeflate;
    std::uint16_t flags = 0;
    std::uint16_t method = MethodStored;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::vector<std::uint8_t> localExtra;
    std::vector<std::uint8_t> centralExtra;
    std::string comment;
    // A descriptor is written behind the data only for an encrypted entry
    // whose password check byte was made from the time (flag bit 3).
    bool writeDescriptor = false;
    std::uint32_t localOffset = 0;  // file offset of the local header, set when written
};

// Marks the entry's name (and comment), which are UTF-8, as the output
// holds them: flag bit 11 when either is not plain ASCII, and for a name that
// is not, a fresh Unicode Path field in both extra fields in place of any
// older one.
void MarkUtf8Texts(ArchiveEntry& entry);

// Local time of `when` as DOS time and date words; times before 1980 become
// 1980-01-01 00:00, the earliest a DOS date can hold.
void ToDosDateTime(std::time_t when, std::uint16_t& dosTime, std::uint16_t& dosDate);
// "YYYY-MM-DD HH:MM:SS" of DOS time and date words.
std::string FormatDosDateTime(std::uint16_t dosTime, std::uint16_t dosDate);

// Whether the extra field holds a block of this id, as FindExtraBlock
// finds it.
bool HasExtraBlock(const std::vector<std::uint8_t>& extra, std::uint16_t id);
// The extra field without the blocks of this id (a malformed tail is kept).
std::vector<std::uint8_t> WithoutExtraBlock(const std::vector<std::uint8_t>& extra, std::uint16_t id);

}  // namespace mksfx
