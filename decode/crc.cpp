#include "decode/crc.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#define CRC_BY_MULTIPLY_BUILT 1
#endif

#include <cstring>

std::uint32_t* CrcTable = nullptr;
bool CrcByCarrylessMultiply = false;

namespace {

// Without carry-less multiplication CrcUpdate runs four bytes per step with
// three tables derived from CrcTable ("slicing by four"): the lookups of a
// step do not wait on each other, where the byte-wise loop waits on every
// lookup. Kept out of the image in uninitialised storage and filled by
// BuildCrcTable.
constexpr int SliceTables = 3;
std::uint32_t CrcSlices[SliceTables][256];

// A little-endian word; one load, also where the stub is built for size.
inline __attribute__((always_inline)) std::uint32_t LoadLe32(const std::uint8_t* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word;
}

#ifdef CRC_BY_MULTIPLY_BUILT
#define CRC_BY_MULTIPLY __attribute__((target("pclmul,sse2")))

// lane * x^k1 (its low half) + lane * x^k2 (its high half) + next: the lane
// carried forward over 128 bits (k1, k2 = 128 + 32, 128 - 32) or over four
// lanes (k1, k2 = 4 * 128 + 32, 4 * 128 - 32), bit reflected.
CRC_BY_MULTIPLY inline __attribute__((always_inline)) __m128i Fold(__m128i lane, __m128i by, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, by, 0x00), _mm_clmulepi64_si128(lane, by, 0x11)),
                         next);
}

CRC_BY_MULTIPLY inline __attribute__((always_inline)) __m128i Load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The register after `length` bytes (a multiple of 16, at least 64), by
// carry-less multiplication: four 128-bit lanes are folded forward over the
// buffer, 64 bytes a step, then into one lane, which is reduced to the 32-bit
// register. The constants are powers of x modulo the polynomial, bit
// reflected as the register is: the fold factors above, x^64 for the last 64
// bits, and the polynomial with its Barrett quotient floor(x^64 / P).
CRC_BY_MULTIPLY std::uint32_t CrcFolded(const std::uint8_t* buffer, std::int32_t length, std::uint32_t crc) {
    const __m128i fourLanes = _mm_set_epi32(0x1, 0xc6e41596, 0x1, 0x54442bd4);
    const __m128i oneLane = _mm_set_epi32(0x0, 0xccaa009e, 0x1, 0x751997d0);
    const __m128i lastBits = _mm_set_epi32(0, 0, 0x1, 0x63cd6124);
    const __m128i barrett = _mm_set_epi32(0x1, 0xf7011641, 0x1, 0xdb710641);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i x0 = _mm_xor_si128(Load(buffer), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(buffer + 16), x2 = Load(buffer + 32), x3 = Load(buffer + 48);
    for (buffer += 64, length -= 64; length >= 64; buffer += 64, length -= 64) {
        x0 = Fold(x0, fourLanes, Load(buffer));
        x1 = Fold(x1, fourLanes, Load(buffer + 16));
        x2 = Fold(x2, fourLanes, Load(buffer + 32));
        x3 = Fold(x3, fourLanes, Load(buffer + 48));
    }
    x0 = Fold(Fold(Fold(x0, oneLane, x1), oneLane, x2), oneLane, x3);
    for (; length >= 16; buffer += 16, length -= 16) x0 = Fold(x0, oneLane, Load(buffer));
    // 128 bits to 64, 64 to 32, then the Barrett reduction.
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(x0, oneLane, 0x10), _mm_srli_si128(x0, 8));
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, low32), lastBits, 0x00), _mm_srli_si128(x0, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x0, t), 4)));
}
#endif

}  // namespace

void BuildCrcTable() {
#ifdef CRC_BY_MULTIPLY_BUILT
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    CrcByCarrylessMultiply = (c & bit_PCLMUL) && (d & bit_SSE2);
#endif
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        CrcTable[i] = value;
    }
    // CrcSlices[k][i] is the register after i and then k + 1 zero bytes.
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = CrcTable[i];
        for (int k = 0; k < SliceTables; ++k) {
            value = CrcTable[value & 0xFF] ^ (value >> 8);
            CrcSlices[k][i] = value;
        }
    }
}

void CrcUpdate(const std::uint8_t* buffer, std::int32_t length, std::uint32_t& crc) {
    std::uint32_t c = crc;
    std::int32_t i = 0;
#ifdef CRC_BY_MULTIPLY_BUILT
    if (CrcByCarrylessMultiply && length >= 64) {
        i = length & ~15;
        c = CrcFolded(buffer, i, c);
    }
#endif
    for (; i + 4 <= length; i += 4) {
        const std::uint32_t a = LoadLe32(buffer + i) ^ c;
        c = CrcSlices[2][a & 0xFF] ^ CrcSlices[1][(a >> 8) & 0xFF] ^ CrcSlices[0][(a >> 16) & 0xFF] ^ CrcTable[a >> 24];
    }
    for (; i < length; ++i) c = CrcTable[(c ^ buffer[i]) & 0xFF] ^ (c >> 8);
    crc = c;
}
