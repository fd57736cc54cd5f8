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

// One loop with the keys in locals. Each byte waits on the one before it
// through the keys, so the loop runs as fast as that chain of steps: what
// does not depend on the byte before is worked out beside it (the cipher
// byte with key0, key1 times the multiplier), and the keystream takes the low
// 16 bits of key2 implicitly, as bits 8-15 of a product depend on no others.
void DecryptBytes(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count) {
    const std::uint32_t* const table = CrcTable;
    std::uint32_t key0 = ExtractState.CipherKeys.key0;
    std::uint32_t key1 = ExtractState.CipherKeys.key1;
    std::uint32_t key2 = ExtractState.CipherKeys.key2;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t cipher = from[i];
        const std::uint32_t t = key2 | 2;
        const std::uint32_t keystream = (t * (t ^ 1)) >> 8;
        to[i] = static_cast<std::uint8_t>(cipher ^ keystream);
        key0 = table[((key0 ^ cipher) ^ keystream) & 0xFF] ^ (key0 >> 8);
        // Kept apart: folded back into (key1 + byte) * multiplier, the
        // addition would wait for key0 and the multiplication after it.
        std::uint32_t key1Times = key1 * 134775813u + 1;
        std::uint32_t key2Low = key2 & 0xFF;
        asm("" : "+r"(key1Times), "+r"(key2Low));
        key1 = key1Times + (key0 & 0xFF) * 134775813u;
        key2 = table[key2Low ^ (key1 >> 24)] ^ (key2 >> 8);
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
