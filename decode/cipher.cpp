// Traditional PKWARE decryption (the ZIP application note's stream cipher)
// and the password check on an entry's 12-byte encryption header.
#include "decode/crc.h"
#include "decode/decode.h"
#include "decode/extract_state.h"

void UpdateKeys(std::uint8_t plain) {
    ExtractState.CipherKeys.key0 = CrcByte(plain, ExtractState.CipherKeys.key0);
    ExtractState.CipherKeys.key1 = (ExtractState.CipherKeys.key1 + (ExtractState.CipherKeys.key0 & 0xFF)) * 134775813u + 1;
    ExtractState.CipherKeys.key2 = CrcByte(static_cast<std::uint8_t>(ExtractState.CipherKeys.key1 >> 24), ExtractState.CipherKeys.key2);
}

void InitKeys(const String& password) {
    ExtractState.CipherKeys.key0 = 0x12345678u;
    ExtractState.CipherKeys.key1 = 0x23456789u;
    ExtractState.CipherKeys.key2 = 0x34567890u;
    // The character count is an 8-bit counter: at most 255 characters count.
    const std::size_t count = password.size() < 255 ? password.size() : 255;
    for (std::size_t i = 0; i < count; ++i) UpdateKeys(static_cast<std::uint8_t>(password[i]));
}

std::uint8_t KeystreamByte() {
    const std::uint16_t t = static_cast<std::uint16_t>((ExtractState.CipherKeys.key2 & 0xFFFF) | 2);
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(t) * (t ^ 1u)) >> 8);
}

// One loop with the keys in locals: the bytes of a chunk wait on each other
// through the keys anyway, so nothing else may stand in the way.
void DecryptBytes(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count) {
    const std::uint32_t* const table = CrcTable;
    std::uint32_t key0 = ExtractState.CipherKeys.key0;
    std::uint32_t key1 = ExtractState.CipherKeys.key1;
    std::uint32_t key2 = ExtractState.CipherKeys.key2;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t t = (key2 & 0xFFFF) | 2;
        const std::uint8_t plain = static_cast<std::uint8_t>(from[i] ^ ((t * (t ^ 1)) >> 8));
        to[i] = plain;
        key0 = table[(key0 ^ plain) & 0xFF] ^ (key0 >> 8);
        key1 = (key1 + (key0 & 0xFF)) * 134775813u + 1;
        key2 = table[(key2 ^ (key1 >> 24)) & 0xFF] ^ (key2 >> 8);
    }
    ExtractState.CipherKeys.key0 = key0;
    ExtractState.CipherKeys.key1 = key1;
    ExtractState.CipherKeys.key2 = key2;
}

std::uint8_t DecryptByte(std::uint8_t cipher) {
    DecryptBytes(&cipher, &cipher, 1);
    return cipher;
}

bool CheckEncryptionHeader(std::uint8_t* header, int length, std::uint16_t flags, std::uint32_t timeAndDate,
                           std::uint32_t crc32, const String& password) {
    if (password.empty()) return false;
    InitKeys(password);
    // The cipher copy in the second half stays untouched, so the check can be
    // repeated with another password on the same buffer.
    DecryptBytes(header, header + length, static_cast<std::uint32_t>(length));
    const std::uint8_t check = header[length - 1];
    // Streamed entries (sizes and CRC in a data descriptor) check against the
    // high byte of the modification time; the others against the CRC's.
    const std::uint8_t expected = (flags & FlagDataDescriptor) ? static_cast<std::uint8_t>(timeAndDate >> 8)
                                                               : static_cast<std::uint8_t>(crc32 >> 24);
    return check == expected;
}
