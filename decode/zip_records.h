#pragma once
// The ZIP records as the stub reads them and mksfx reads and writes them:
// layouts, signatures and flag bits, and the little-endian readers with
// them. Plain data and procedures over bytes, free of platform calls, so
// that both programs build them as they are.
#include <cstdint>

#include "runtime/little_endian.h"

// Record lengths without their variable parts (name, extra field, comment).
constexpr unsigned LocalHeaderSize = 30;
constexpr unsigned CentralHeaderSize = 46;
constexpr unsigned EndRecordSize = 22;
constexpr unsigned DataDescriptorSize = 16;  // with its signature, 32-bit sizes
constexpr unsigned Zip64LocatorSize = 20;

// The stub compares local headers with its LocalHeaderSignature (records.h),
// made at run time, so that its image holds no copy of these four bytes.
constexpr std::uint32_t LocalEntrySignature = 0x04034B50u;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50u;
constexpr std::uint32_t EndRecordSignature = 0x06054B50u;
constexpr std::uint32_t Zip64EndSignature = 0x06064B50u;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50u;
constexpr std::uint32_t DataDescriptorSignature = 0x08074B50u;
// Some writers leave the first three bytes of a local header zero; such a
// record is taken as a local header with its fields as they stand.
constexpr std::uint32_t ZeroedLocalSignature = 0x50000000u;

// A 32-bit size or offset of this value, or a 16-bit count of 0xFFFF, says
// "see the Zip64 record": no ZIP without Zip64 records can hold it.
constexpr std::uint32_t Zip64Marker32 = 0xFFFFFFFFu;
constexpr std::uint16_t Zip64Marker16 = 0xFFFF;

// General-purpose flag bits.
constexpr std::uint16_t FlagEncrypted = 0x0001;
constexpr std::uint16_t FlagDataDescriptor = 0x0008;
constexpr std::uint16_t FlagStrongEncryption = 0x0040;
constexpr std::uint16_t FlagUtf8Name = 0x0800;       // the name (and comment) are UTF-8
constexpr std::uint16_t FlagMaskedHeaders = 0x2000;  // central directory encryption

constexpr std::uint16_t MethodStored = 0;
constexpr std::uint16_t MethodDeflated = 8;
constexpr std::uint16_t MethodAes = 99;

// The traditional encryption header in front of an encrypted entry's data.
constexpr int EncryptionHeaderSize = 12;

// Extra-field block ids.
constexpr std::uint16_t ExtraZip64 = 0x0001;
constexpr std::uint16_t ExtraStrongEncryption = 0x0017;
constexpr std::uint16_t ExtraAes = 0x9901;
// Info-ZIP's Unicode Path and Unicode Comment fields: version 1, the CRC-32
// of the stored name (comment), then the text in UTF-8.
constexpr std::uint16_t ExtraUnicodePath = 0x7075;
constexpr std::uint16_t ExtraUnicodeComment = 0x6375;

// Offsets of the central record's fields that its local-header layout
// (ParseLocalEntryHeader, from offset 2) does not give.
constexpr unsigned CentralVersionMadeBy = 4;
constexpr unsigned CentralCommentLength = 32;
constexpr unsigned CentralInternalAttributes = 36;
constexpr unsigned CentralExternalAttributes = 38;
constexpr unsigned CentralLocalOffset = 42;

// The fixed part of a local header. A central record holds the same fields
// at its offsets 6 to 31, so it is read with the same procedure from its
// offset 2; `signature` then holds half its signature and its version made by.
struct LocalEntryHeader {
    std::uint32_t signature;
    std::uint16_t versionNeeded;
    std::uint16_t flags;
    std::uint16_t method;
    std::uint16_t modTime;
    std::uint16_t modDate;
    std::uint32_t crc32;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::uint16_t nameLength;
    std::uint16_t extraLength;
};

// The 32 bits at offsets 10 to 13: time in the low half, date in the high half.
inline std::uint32_t TimeAndDate(const LocalEntryHeader& header) {
    return static_cast<std::uint32_t>(header.modTime) | (static_cast<std::uint32_t>(header.modDate) << 16);
}

// Reads the LocalHeaderSize bytes at `bytes`.
void ParseLocalEntryHeader(const std::uint8_t* bytes, LocalEntryHeader& header);

// The data of the first extra-field block with this id, and its length in
// `size`; null when there is none. A block that runs past the field ends it.
const std::uint8_t* FindExtraBlock(const std::uint8_t* extra, unsigned extraLength, std::uint16_t id,
                                   unsigned& size);

// The UTF-8 text of an Info-ZIP Unicode Path or Comment field (by `id`) that
// belongs to the stored text, with its length in `length`; null when there
// is none. Only the first block of the id counts, as unzip reads it; it
// belongs to the stored text when it is of version 1 and holds `storedCrc`,
// the CRC-32 of the stored bytes (by each program's own CRC routine). A field
// written for another text (renamed since, by a tool that knew nothing of
// the field) is passed over.
const char* UnicodeExtraText(std::uint32_t storedCrc, const std::uint8_t* extra, unsigned extraLength,
                             std::uint16_t id, unsigned& length);
