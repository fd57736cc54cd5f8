/*
 * Checks CrcUpdate and its shared CrcTable against the published CRC-32 table, the standard check
 * value and zlib's crc32. Each test calls UseCrcTable first, then runs a register that starts at
 * 0xFFFFFFFF through one or more CrcUpdate calls and inverts it at the end. Feeding a buffer in
 * pieces must give the same register as feeding it whole. The last test flips the global
 * CrcByCarrylessMultiply switch to test both long-buffer paths, then restores the value it found.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "decode/crc.h"
#include "support/fixtures.h"

TEST(Crc32, TableMatchesThePublishedZipTable) {
    // Called at the start of every test here, before CrcTable is read or CrcUpdate is run.
    UseCrcTable();
    EXPECT_EQ(CrcTable[0], 0u);
    // Entry 1 of the reflected table is the reversed polynomial run through eight shift steps.
    EXPECT_EQ(CrcTable[1], 0x77073096u);
    EXPECT_EQ(CrcTable[255], 0x2D02EF8Du);
}

TEST(Crc32, CheckValueAndEmptyInput) {
    UseCrcTable();
    const char* check = "123456789";
    std::uint32_t crc = 0xFFFFFFFFu;
    CrcUpdate(reinterpret_cast<const std::uint8_t*>(check), 9, crc);
    // 0xCBF43926 is the standard CRC-32 check value for the ASCII digits "123456789".
    EXPECT_EQ(crc ^ 0xFFFFFFFFu, 0xCBF43926u);

    std::uint32_t empty = 0xFFFFFFFFu;
    CrcUpdate(reinterpret_cast<const std::uint8_t*>(check), 0, empty);
    // A negative length must leave the register as untouched as a zero one, so the inverted result
    // stays 0.
    CrcUpdate(reinterpret_cast<const std::uint8_t*>(check), -5, empty);
    EXPECT_EQ(empty ^ 0xFFFFFFFFu, 0u);
}

TEST(Crc32, PiecesGiveTheSameRegisterAsTheWhole) {
    UseCrcTable();
    const char* text = "The quick brown fox jumps over the lazy dog";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    const int n = static_cast<int>(std::strlen(text));
    std::uint32_t whole = 0xFFFFFFFFu, pieces = 0xFFFFFFFFu;
    CrcUpdate(bytes, n, whole);
    CrcUpdate(bytes, 10, pieces);
    // Splitting at byte 10 proves the register carries all the state between calls.
    CrcUpdate(bytes + 10, n - 10, pieces);
    EXPECT_EQ(whole, pieces);
    // 0x414FA339 is the well-known CRC-32 of this sentence.
    EXPECT_EQ(whole ^ 0xFFFFFFFFu, 0x414FA339u);
}

TEST(Crc32, AgreesWithZlibForEveryLengthAndAlignment) {
    UseCrcTable();
    std::uint8_t bytes[80];
    for (int i = 0; i < 80; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // Offsets 0–7 give every alignment modulo 8, and each is checked at every length from 0 to 70.
    for (int offset = 0; offset < 8; ++offset)
        for (int length = 0; length <= 70; ++length) {
            std::uint32_t ours = 0xFFFFFFFFu;
            CrcUpdate(bytes + offset, length, ours);
            EXPECT_EQ(ours ^ 0xFFFFFFFFu, crc32(0L, bytes + offset, static_cast<uInt>(length)))
                << "offset " << offset << ", length " << length;
        }
}

// Long buffers take the carry-less multiplication where the processor has it
// and the tables otherwise: both must give zlib's CRC at every length around
// the 16- and 64-byte steps, at any alignment, and over a whole window.
TEST(Crc32, LongBuffersAgreeWithZlibByEitherMethod) {
    UseCrcTable();
    // Saves the detected choice, so it can be restored after the loop forces each path in turn.
    const bool hasMultiply = CrcByCarrylessMultiply;
    std::vector<std::uint8_t> bytes(70000);
    std::uint32_t s = 12345;
    for (auto& b : bytes) {
        // A 32-bit xorshift step gives repeatable bytes without a pattern that would repeat within
        // the 16- and 64-byte blocks.
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        b = static_cast<std::uint8_t>(s);
    }
    for (bool multiply : {false, true}) {
        if (multiply && !hasMultiply) continue;  // this processor has no PCLMULQDQ
        CrcByCarrylessMultiply = multiply;
        for (int offset = 0; offset < 4; ++offset)
            for (int length : {63, 64, 65, 79, 80, 81, 127, 128, 129, 143, 200, 1000, 4096, 32768, 32771, 65536}) {
                std::uint32_t ours = 0xFFFFFFFFu;
                CrcUpdate(bytes.data() + offset, length, ours);
                EXPECT_EQ(ours ^ 0xFFFFFFFFu, crc32(0L, bytes.data() + offset, static_cast<uInt>(length)))
                    << (multiply ? "carry-less" : "tables") << ", offset " << offset << ", length " << length;
            }
    }
    // Restores the detected value so later tests run with the processor's own choice.
    CrcByCarrylessMultiply = hasMultiply;
}
