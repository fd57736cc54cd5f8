// Deflate decoder (RFC 1951): bit reader, symbol loop, block routines and the
// entry driver. Input comes from the InputFeed, output goes to the
// OutputWindow; the entry is judged by its CRC and EntryIncomplete.
#include "decode/inflate.h"

#include <cstring>

#include "decode/code_tables.h"
#include "decode/decode.h"
#include "decode/extract_state.h"
#include "decode/feed.h"

const std::uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const std::uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const std::uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const std::uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const std::uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Set when the entry's decoding has to end, to the reason; the entry then
// counts as incomplete.
DecodeFault DecodingStopped;

namespace {

/* ------------------------------------------------------------------------
 * Bit reader
 *
 * A machine word of the stream's next bits, the next bit in bit 0. A refill
 * tops it up to at least WordBits - 8 valid bits: a word at a time while the
 * InputBuffer holds a word of data at `in`, otherwise through ReadMoreInput,
 * and past the end of the data with bytes of one-bits. Bits above `bits` are
 * either zero or the stream's true bits that follow (a word refill loads a
 * whole word but counts only the bytes that fit), so a refill may OR over them.
 *
 * The routines work on a local copy of the reader and store it back when they
 * end; none takes its copy by reference past an inline call, which would keep
 * it in memory instead of registers.
 * ------------------------------------------------------------------------ */

// The stub is built for size (-Os), which would leave these small steps of
// the symbol loop as calls: the loop is the one place where speed comes first.
#define DECODER_STEP inline __attribute__((always_inline))
#if defined(__clang__)
#define BUILT_FOR_SPEED
#else
#define BUILT_FOR_SPEED __attribute__((optimize("O2", "no-align-jumps", "no-align-loops", "no-align-labels")))
#endif

using BitWord = std::size_t;
constexpr unsigned WordBytes = sizeof(BitWord);
constexpr unsigned WordBits = WordBytes * 8;

struct BitReader {
    BitWord hold;
    unsigned bits;              // valid bits in `hold`
    const std::uint8_t* in;     // the next byte of the InputBuffer
};
// Like every value below, set afresh when an entry's decoding begins.
BitReader Bits;
// Below it a word refill reads only data. Not part of the routines' copies:
// it changes only when the InputBuffer is refilled, and a register is dear.
const std::uint8_t* InputFastEnd;
// One-bits from past the end of the data at the top of `hold`: once `bits`
// drops below this, a symbol used them and decoding stops. A well-formed
// stream looks ahead past its end but never consumes what it finds there.
unsigned PastEndBits;
// Where the next output byte goes, in the OutputWindow.
std::uint8_t* OutPos;

// Output up to here may be written before the window is flushed.
inline std::uint8_t* FlushPoint() { return OutputWindow + WindowSize + FlushSize; }

// The dynamic block's lengths: up to 288 literal/length and 32 distance lengths.
std::uint8_t LengthList[320];
// The tables hold the fixed codes until a dynamic block of the entry builds
// its own.
bool FixedCodesLoaded;

DECODER_STEP BitWord LoadWord(const std::uint8_t* p) {
    BitWord word;
    std::memcpy(&word, p, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = sizeof(word) == 8 ? __builtin_bswap64(word) : __builtin_bswap32(word);
#endif
    return word;
}

void SetFastLimit() {
    InputFastEnd = InputBuffer + (Feed.InputCount >= WordBytes ? Feed.InputCount - WordBytes + 1 : 0);
}

DECODER_STEP void RefillWord(BitReader& r) {
    r.hold |= LoadWord(r.in) << r.bits;
    r.in += (WordBits - 1 - r.bits) >> 3;
    r.bits |= WordBits - 8;
}

// The refill near the end of the InputBuffer, on the stored reader: the
// next chunk is read behind what is left, then bytes go in one at a time,
// and past the end of the data bytes of one-bits.
__attribute__((noinline)) void RefillSlowly() {
    BitReader r = Bits;
    if (ExtractState.RemainingInput > 0) {
        Feed.InputPos = static_cast<std::uint32_t>(r.in - InputBuffer);
        ReadMoreInput();
        r.in = InputBuffer;
        SetFastLimit();
    }
    const std::uint8_t* const end = InputBuffer + Feed.InputCount;
    while (r.bits < WordBits - 8) {
        BitWord next = 0xFF;
        if (r.in < end) {
            next = *r.in++;
        } else {
            PastEndBits += 8;
        }
        r.hold |= next << r.bits;
        r.bits += 8;
    }
    Bits = r;
}

DECODER_STEP void Refill(BitReader& r) {
    if (r.in < InputFastEnd) {
        RefillWord(r);
    } else {
        Bits = r;
        RefillSlowly();
        r = Bits;
    }
}

DECODER_STEP BitWord LowBits(BitWord word, unsigned n) { return word & ((BitWord(1) << n) - 1); }

DECODER_STEP void DropBits(BitReader& r, unsigned n) {
    r.hold >>= n;
    r.bits -= n;
}

// For the block headers: one copy of the refill serves them all.
__attribute__((noinline)) void RefillHeader(BitReader& r) { Refill(r); }

__attribute__((noinline)) unsigned ReadBits(BitReader& r, unsigned n) {
    RefillHeader(r);
    const unsigned value = static_cast<unsigned>(LowBits(r.hold, n));
    DropBits(r, n);
    return value;
}

// True, and decoding stops, once bits from past the end of the data were used.
DECODER_STEP bool UsedPastEnd(const BitReader& r) {
    if (r.bits >= PastEndBits) return false;
    DecodingStopped = StopInputEnded;
    return true;
}

// The value of an entry's extra bits, which follow its code in `hold`.
DECODER_STEP unsigned ExtraBits(BitWord hold, CodeTableEntry entry) {
    return static_cast<unsigned>(LowBits(hold, entry & 31) >> ((entry >> 8) & 15));
}

// Follows a link to its sub-table. Entry: enough bits for the whole code.
DECODER_STEP CodeTableEntry FollowLink(BitReader& r, const CodeTableEntry* table, CodeTableEntry entry) {
    DropBits(r, entry & 31);
    return table[(entry >> 16) + LowBits(r.hold, (entry >> 8) & 15)];
}

/* ------------------------------------------------------------------------
 * Output window
 * ------------------------------------------------------------------------ */

DECODER_STEP void CopyWord(std::uint8_t* to, const std::uint8_t* from) {
    const BitWord word = LoadWord(from);
    std::memcpy(to, &word, sizeof(word));
}

// Copies `count` bytes forward a word at a time, and up to a word less one
// past them. Right when `from` lies above `to`, or a word or more below it.
DECODER_STEP void CopyWords(std::uint8_t* to, const std::uint8_t* from, unsigned count) {
    std::uint8_t* const end = to + count;
    do {
        CopyWord(to, from);
        to += WordBytes;
        from += WordBytes;
    } while (to < end);
}

// A back-reference: `length` bytes from `distance` back. Distances are not
// checked against the output so far: the window starts cleared.
DECODER_STEP void CopyMatch(std::uint8_t* out, unsigned distance, unsigned length) {
    unsigned back = distance;
    if (distance < WordBytes) {
        // A pattern shorter than a word: bytes one at a time until it has
        // repeated to a word or more, then words from a whole number of
        // patterns back.
        while (back < WordBytes) back += distance;
        const unsigned head = back < length ? back : length;
        const std::uint8_t* const from = out - distance;
        for (unsigned i = 0; i < head; ++i) out[i] = from[i];
        out += head;
        length -= head;
    }
    // Most copies are short: four words whatever the length, so that their
    // lengths cost no branch, then the rest of a longer one.
    const std::uint8_t* from = out - back;
    for (unsigned i = 0; i < 4 * WordBytes; i += WordBytes) CopyWord(out + i, from + i);
    if (length > 4 * WordBytes) CopyWords(out + 4 * WordBytes, from + 4 * WordBytes, length - 4 * WordBytes);
}

// At the flush point: writes FlushSize bytes and moves the last window of
// output and what follows it down to the start. Returns the new position.
__attribute__((noinline)) std::uint8_t* Slide(std::uint8_t* out) {
    FlushWindow(FlushSize);
    // Output that cannot be written, or is more than the entry declared, ends
    // the entry at once: nothing decoded later could make it whole.
    if (ExtractState.EntryIncomplete) DecodingStopped = StopOutputEnded;
    std::memmove(OutputWindow, OutputWindow + FlushSize, static_cast<std::size_t>(out - OutputWindow) - FlushSize);
    return out - FlushSize;
}

/* ------------------------------------------------------------------------
 * Symbol loop
 * ------------------------------------------------------------------------ */

// Decodes literals and length/distance pairs up to the end-of-block code, or
// stops the decoding at an invalid code, a length without a distance code, or
// once the input has run out. The state is stored back either way: what was
// decoded before a failure is kept.
//
// After a refill the reader holds at least 24 bits: a literal/length code of
// the root (11 bits) with its extra bits (5), or the rest of a longer code
// behind the root with them; a distance code of the root (8) with its extra
// bits (13). A longer distance code refills once more behind the root.
//
// Compiled for speed even where the stub is built for size: with seven
// registers the size-first allocation keeps the entry and the bit buffer in
// memory, and the loop is the decoder's time.
BUILT_FOR_SPEED void DecodeSymbols() {
    BitReader r = Bits;
    std::uint8_t* out = OutPos;
    Refill(r);
    CodeTableEntry entry = LitLenTable[LowBits(r.hold, LitLenTableBits)];
    for (;;) {
        if (entry & EntryLink) entry = FollowLink(r, LitLenTable, entry);
        if (static_cast<std::int32_t>(entry) < 0) {
            DropBits(r, entry & 31);
            if (UsedPastEnd(r)) break;
            *out++ = static_cast<std::uint8_t>(entry >> 16);
            // A second literal of the root needs no refill while the bits
            // left cover the root: always with a 64-bit buffer, with a 32-bit
            // one after a literal of the root (13 bits left; not after one
            // through a sub-table).
            entry = LitLenTable[LowBits(r.hold, LitLenTableBits)];
            if ((WordBits >= 64 || r.bits >= LitLenTableBits) && static_cast<std::int32_t>(entry) < 0) {
                DropBits(r, entry & 31);
                if (UsedPastEnd(r)) break;
                *out++ = static_cast<std::uint8_t>(entry >> 16);
            }
            Refill(r);
            entry = LitLenTable[LowBits(r.hold, LitLenTableBits)];
        } else if (entry & EntrySpecial) {
            // End of block, or an invalid code. Bits past the data that the
            // end of block used are found by whatever reads on.
            DropBits(r, entry & 31);
            if (!(entry & EntryEndOfBlock)) DecodingStopped = StopInvalidLiteralCode;
            break;
        } else {
            const unsigned length = (entry >> 16) + ExtraBits(r.hold, entry);
            DropBits(r, entry & 31);
            Refill(r);
            entry = DistanceTable[LowBits(r.hold, DistanceTableBits)];
            if (entry & EntryLink) {
                DropBits(r, entry & 31);
                Refill(r);
                entry = DistanceTable[(entry >> 16) + LowBits(r.hold, (entry >> 8) & 15)];
            }
            // Invalid, or (value 1) the distance code has no codes at all.
            if (entry & EntrySpecial) {
                DecodingStopped = static_cast<DecodeFault>(StopInvalidDistanceCode + (entry >> 16));
                break;
            }
            const unsigned distance = (entry >> 16) + ExtraBits(r.hold, entry);
            DropBits(r, entry & 31);
            if (UsedPastEnd(r)) break;
            // The next symbol's entry is looked up before the copy.
            Refill(r);
            entry = LitLenTable[LowBits(r.hold, LitLenTableBits)];
            CopyMatch(out, distance, length);
            out += length;
        }
        if (out >= FlushPoint()) {
            out = Slide(out);
            if (DecodingStopped) break;
        }
    }
    Bits = r;
    OutPos = out;
}

/* ------------------------------------------------------------------------
 * Blocks
 * ------------------------------------------------------------------------ */

void DecodeStoredBlock() {
    BitReader r = Bits;
    std::uint8_t* out = OutPos;
    DropBits(r, r.bits & 7);
    unsigned length = ReadBits(r, 16);
    // NLEN guards LEN: a block whose two disagree is damaged.
    if ((length ^ ReadBits(r, 16)) != 0xFFFF) DecodingStopped = StopStoredLengthMismatch;
    while (length > 0 && !DecodingStopped) {
        const std::uint8_t* const end = InputBuffer + Feed.InputCount;
        if (r.bits >= 8) {
            // Whole bytes the bit buffer already holds come first; a stored
            // block never reaches past the data.
            if (r.bits < PastEndBits + 8) {
                DecodingStopped = StopInputEnded;
                break;
            }
            *out++ = static_cast<std::uint8_t>(r.hold);
            DropBits(r, 8);
            --length;
        } else if (r.in < end) {
            // Straight from the InputBuffer: what the bit buffer held beyond
            // its valid bits are these very bytes, now taken.
            r.hold = 0;
            unsigned piece = static_cast<unsigned>(end - r.in);
            if (piece > length) piece = length;
            if (piece > static_cast<unsigned>(FlushPoint() - out)) piece = static_cast<unsigned>(FlushPoint() - out);
            std::memcpy(out, r.in, piece);
            r.in += piece;
            out += piece;
            length -= piece;
        } else {
            Bits = r;
            RefillSlowly();
            r = Bits;
        }
        if (out >= FlushPoint()) out = Slide(out);
    }
    Bits = r;
    OutPos = out;
}

// Reads the block's code lengths into LengthList and builds the code-length
// code, or stops the decoding when they cannot be used (an unusable
// code-length code, an invalid code-length symbol, a repeat past the end of
// the list). Returns the number of literal/length lengths; the distance
// lengths follow them, up to `total`.
unsigned ReadCodeLengths(BitReader& r, unsigned& total) {
    const unsigned literalCount = 257 + ReadBits(r, 5);
    total = literalCount + 1 + ReadBits(r, 5);
    const unsigned lengthCodes = 4 + ReadBits(r, 4);
    for (unsigned j = 0; j < 19; ++j)
        LengthList[CodeLengthOrder[j]] = static_cast<std::uint8_t>(j < lengthCodes ? ReadBits(r, 3) : 0);
    if (BuildCodeTable(LengthList, 19, CodeLengthCode) != CodeComplete || CodeLengthTable[0] == NoCodesEntry)
        DecodingStopped = StopBadCodeLengthCode;

    unsigned i = 0;
    while (!DecodingStopped && i < total) {
        RefillHeader(r);
        const CodeTableEntry entry = CodeLengthTable[LowBits(r.hold, CodeLengthTableBits)];
        // A complete code of at most 7 bits lies wholly in the root table;
        // anything but a symbol entry is an unused code.
        if (entry & EntrySpecial) {
            DecodingStopped = StopInvalidCodeLength;
            break;
        }
        DropBits(r, entry & 31);
        const unsigned symbol = (entry >> 16) & 31;
        if (symbol < 16) {
            LengthList[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        unsigned repeat;
        std::uint8_t value = 0;
        if (symbol == 16) {
            // The length before, or 0 at the very start.
            repeat = 3 + ReadBits(r, 2);
            if (i > 0) value = LengthList[i - 1];
        } else if (symbol == 17) {
            repeat = 3 + ReadBits(r, 3);
        } else {
            repeat = 11 + ReadBits(r, 7);
        }
        if (repeat > total - i) {
            DecodingStopped = StopRepeatPastLengths;
            break;
        }
        while (repeat-- > 0) LengthList[i++] = value;
    }
    return literalCount;
}

// A block of the fixed codes, or of codes of its own.
void DecodeCodedBlock(bool fixed) {
    if (!fixed || !FixedCodesLoaded) {
        unsigned literalCount = 288, total = 320;
        if (fixed) {
            for (unsigned i = 0; i < total; ++i) LengthList[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : i < 288 ? 8 : 5;
        } else {
            BitReader r = Bits;
            literalCount = ReadCodeLengths(r, total);
            UsedPastEnd(r);
            Bits = r;
            if (DecodingStopped) return;
        }
        FixedCodesLoaded = false;
        // An incomplete distance code is used as built; its unused codes are
        // invalid. One without codes serves a block that has no length symbol.
        if (BuildCodeTable(LengthList, literalCount, LitLenCode) != CodeComplete || LitLenTable[0] == NoCodesEntry) {
            DecodingStopped = StopBadLiteralCode;
        } else if (BuildCodeTable(LengthList + literalCount, total - literalCount, DistanceCode) == CodeOversubscribed) {
            DecodingStopped = StopBadDistanceCode;
        }
        if (DecodingStopped) return;
        FixedCodesLoaded = fixed;
    }
    DecodeSymbols();
}

// Reads one block; returns its last-block flag.
int DecodeBlock() {
    BitReader r = Bits;
    const unsigned header = ReadBits(r, 3);
    UsedPastEnd(r);
    Bits = r;
    if (DecodingStopped) return 1;
    switch (header >> 1) {
        case 0: DecodeStoredBlock(); break;
        case 1: DecodeCodedBlock(true); break;
        case 2: DecodeCodedBlock(false); break;
        default: DecodingStopped = StopInvalidBlockType; break;
    }
    return header & 1;
}

}  // namespace

/* ------------------------------------------------------------------------
 * Entry driver
 * ------------------------------------------------------------------------ */

void DecodeDeflateEntry() {
    Feed.InputPos = 0;
    Feed.InputCount = 0;
    Bits.hold = 0;
    Bits.bits = 0;
    Bits.in = InputBuffer;
    InputFastEnd = InputBuffer;
    PastEndBits = 0;
    FixedCodesLoaded = false;
    DecodingStopped = NotStopped;
    // Cleared, so that a distance reaching back past the entry's first byte
    // copies zeros, never bytes of another entry.
    std::memset(OutputWindow, 0, WindowSize);
    OutPos = OutputWindow + WindowSize;

    while (!DecodingStopped && !DecodeBlock()) {
    }
    const std::uint32_t pending = static_cast<std::uint32_t>(OutPos - OutputWindow) - WindowSize;
    if (pending > 0 && !ExtractState.EntryIncomplete) FlushWindow(pending);

    // One-bits past the data that were consumed (not just looked ahead at)
    // mean the stream ended before its final block did; whatever fault they
    // made up after that, the data ran out first.
    if (Bits.bits < PastEndBits) DecodingStopped = StopInputEnded;
    if (DecodingStopped) ExtractState.EntryIncomplete = true;
}
