// Code table builder: canonical prefix codes (RFC 1951, 3.2.2) laid out as
// lookup tables indexed by the stream's next bits, first bit lowest.
#include "decode/code_tables.h"

#include "decode/inflate.h"

CodeTableEntry LitLenTable[(1u << LitLenTableBits) + 288 * (1u << (15 - LitLenTableBits))];
CodeTableEntry DistanceTable[(1u << DistanceTableBits) + 32 * (1u << (15 - DistanceTableBits))];
CodeTableEntry CodeLengthTable[1u << CodeLengthTableBits];

// Symbols 286 and 287 of the literal/length code and 30 and 31 of the
// distance code lie past the lists: invalid codes.
const CodeKind LitLenCode = {LitLenTable, LengthBase, LengthExtra, 257, 29, LitLenTableBits};
const CodeKind DistanceCode = {DistanceTable, DistanceBase, DistanceExtra, 0, 30, DistanceTableBits};
const CodeKind CodeLengthCode = {CodeLengthTable, nullptr, nullptr, 19, 0, CodeLengthTableBits};

namespace {

// Working storage of BuildCodeTable, kept out of its frame so that the frame
// stays small enough for short addresses: the count of codes of each length,
// where each length's symbols begin in Sorted, and the symbols in canonical
// order (by length, then by value).
unsigned LengthCount[MaxCodeLength + 1];
unsigned Offset[MaxCodeLength + 1];
std::uint16_t Sorted[MaxCodeLengths];

// The entry of `symbol` without its lengths.
CodeTableEntry SymbolEntry(unsigned symbol, const CodeKind& kind) {
    if (symbol < kind.simpleBound)
        return symbol == 256 ? EntrySpecial | EntryEndOfBlock : EntryLiteral | static_cast<CodeTableEntry>(symbol) << 16;
    symbol -= kind.simpleBound;
    if (symbol >= kind.listSize) return InvalidEntry;
    return static_cast<CodeTableEntry>(kind.base[symbol]) << 16 | kind.extra[symbol];
}

void Fill(CodeTableEntry* slots, unsigned count, CodeTableEntry entry) {
    for (unsigned i = 0; i < count; ++i) slots[i] = entry;
}

}  // namespace

int BuildCodeTable(const std::uint8_t* lengths, unsigned count, const CodeKind& kind) {
    CodeTableEntry* const table = kind.table;
    const unsigned rootBits = kind.tableBits;
    const unsigned rootSize = 1u << rootBits;

    for (unsigned& n : LengthCount) n = 0;
    for (unsigned i = 0; i < count; ++i) ++LengthCount[lengths[i]];

    // Kraft check; `spare` ends as the unused codes of 15 bits.
    int spare = 1;
    unsigned maxLen = 0;
    for (unsigned len = 1; len <= MaxCodeLength; ++len) {
        spare = 2 * spare - static_cast<int>(LengthCount[len]);
        if (spare < 0) return CodeOversubscribed;
        if (LengthCount[len] != 0) maxLen = len;
    }
    // The slots of unused codes stay invalid; a code without any codes says so.
    if (spare != 0) Fill(table, rootSize, maxLen == 0 ? NoCodesEntry : InvalidEntry);

    // The symbols in canonical order: by length, then by value.
    Offset[1] = 0;
    for (unsigned len = 1; len < MaxCodeLength; ++len) Offset[len + 1] = Offset[len] + LengthCount[len];
    unsigned placed = 0;
    for (unsigned symbol = 0; symbol < count; ++symbol) {
        if (lengths[symbol] == 0) continue;
        Sorted[Offset[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
        ++placed;
    }

    unsigned code = 0;  // the next code, bit-reversed: its first bit is bit 0
    unsigned tableEnd = rootSize;
    unsigned prefix = rootSize;  // the root slot of the current sub-table; none yet
    unsigned subStart = 0;
    for (unsigned n = 0; n < placed; ++n) {
        const unsigned symbol = Sorted[n];
        const unsigned len = lengths[symbol];
        // A code no longer than the root fills every root slot whose low bits
        // are the code; a longer one does the same in its sub-table.
        CodeTableEntry* slots = table;
        unsigned first = code, size = rootSize, drop = len;
        if (len > rootBits) {
            if ((code & (rootSize - 1)) != prefix) {
                prefix = code & (rootSize - 1);
                // Wide enough for the codes of this length still to come, or,
                // when they are too few, for as many longer ones as fill it.
                unsigned bits = len - rootBits;
                int left = (1 << bits) - static_cast<int>(LengthCount[len]);
                while (left > 0 && rootBits + bits < maxLen) {
                    ++bits;
                    left = 2 * left - static_cast<int>(LengthCount[rootBits + bits]);
                }
                subStart = tableEnd;
                tableEnd += 1u << bits;
                table[prefix] = subStart << 16 | EntrySpecial | EntryLink | bits << 8 | rootBits;
                if (spare != 0) Fill(table + subStart, 1u << bits, InvalidEntry);
            }
            slots = table + subStart;
            first = code >> rootBits;
            size = tableEnd - subStart;
            drop = len - rootBits;
        }
        const CodeTableEntry entry = SymbolEntry(symbol, kind) + drop * 0x101;
        for (unsigned i = first; i < size; i += 1u << drop) slots[i] = entry;
        --LengthCount[len];

        // The next code of this length, in reversed bit order.
        unsigned bit = 1u << (len - 1);
        while (code & bit) {
            code ^= bit;
            bit >>= 1;
        }
        code ^= bit;
    }
    return (spare != 0 && maxLen > 1) ? CodeIncomplete : CodeComplete;
}
