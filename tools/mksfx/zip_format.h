#pragma once
// The ZIP records as the packaging tool writes and checks them. Their
// layouts, signatures, flag bits and readers are the stub's own
// (decode/zip_records.h); the writers are here.
#include <cstdint>
#include <ctime>
#include <optional>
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

// `when` read as UTC into DOS time and date words, whatever the packer's
// time zone, so that one tree gives one output on every machine (the stub
// takes the words as the user's local time, as it takes every DOS time).
// Times before 1980 become 1980-01-01 00:00, the earliest a DOS date can
// hold; times past 2107 the last.
void ToDosDateTime(std::time_t when, std::uint16_t& dosTime, std::uint16_t& dosDate);

// Info-ZIP's extended timestamp field, which carries the modification time
// as Unix time (UTC) for the tools that read it.
constexpr std::uint16_t ExtraExtendedTimestamp = 0x5455;
// The field with the modification time alone (the same in the local and the
// central extra field); empty for a time it cannot hold (before 1970 or
// from 2038 on).
std::vector<std::uint8_t> ExtendedTimestampBlock(std::time_t modified);

// SOURCE_DATE_EPOCH, when it is set: every time later than it becomes it.
// Throws a UsageError for a value that is not a number of seconds.
std::optional<std::time_t> SourceDateEpoch();
// An entry's times no later than `latest`: its DOS time and date (unless
// its password check byte is made from them), and the times of its extended
// timestamp fields.
void ClampEntryTimes(ArchiveEntry& entry, std::time_t latest);
// "YYYY-MM-DD HH:MM:SS" of DOS time and date words.
std::string FormatDosDateTime(std::uint16_t dosTime, std::uint16_t dosDate);

// Whether the extra field holds a block of this id, as FindExtraBlock
// finds it.
bool HasExtraBlock(const std::vector<std::uint8_t>& extra, std::uint16_t id);
// The extra field without the blocks of this id (a malformed tail is kept).
std::vector<std::uint8_t> WithoutExtraBlock(const std::vector<std::uint8_t>& extra, std::uint16_t id);

}  // namespace mksfx
