#pragma once
// The ZIP format's records and fields as the stub reads them, free of platform
// calls: the decoders, the walk and the packaging tool share them. Fields are
// little-endian and read with explicit helpers, never through packed structs.
#include <cstdint>

constexpr unsigned LocalHeaderSize = 30;
constexpr unsigned CentralHeaderSize = 46;
constexpr unsigned DataDescriptorSize = 16;
constexpr std::uint32_t DataDescriptorSignature = 0x08074B50u;
// Some writers leave the first three bytes of a local header zero; such a
// record is taken as a local header with its fields as they stand.
constexpr std::uint32_t ZeroedLocalSignature = 0x50000000u;

constexpr std::uint16_t FlagEncrypted = 0x0001;
constexpr std::uint16_t FlagDataDescriptor = 0x0008;
constexpr std::uint16_t FlagStrongEncryption = 0x0040;

constexpr std::uint16_t MethodStored = 0;
constexpr std::uint16_t MethodDeflated = 8;

// The traditional encryption header in front of an encrypted entry's data.
constexpr int EncryptionHeaderSize = 12;

inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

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
