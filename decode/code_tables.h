#pragma once
// CodeTables: lookup tables that decode the prefix codes of a Deflate stream,
// built from a list of code lengths by BuildCodeTable into fixed storage.
#include <cstdint>

/*
   A table is indexed by the stream's next bits, first bit lowest. Its root
   resolves a fixed number of bits (11 for the literal/length code, 8 for the
   distance code, 7 for the code-length code); a code longer than that is
   reached through a link to a sub-table behind the root, which resolves the
   code's remaining bits. Sub-tables never link further.

   CodeTableEntry, 32 bits:

      31            16 15 14 13 12 11    8 7  5 4      0
      +---------------+--+--+--+--+-------+----+--------+
      |     value     | S| L| E| 0| code  |  0 |  drop  |
      +---------------+--+--+--+--+-------+----+--------+

      drop   bits to drop for the entry in one shift: the code's length (in a
             sub-table, what is left of it) plus its extra bits; in a link, the
             root's index bits
      code   the code's length alone, where its extra bits begin; in a link, the
             sub-table's index bits
      S      special: end of block, a link or an invalid code (never a literal)
      L      with S: a link; value is the sub-table's first entry
      E      with S: end of block
      value  a literal, with bit 31 set as well (every symbol of the
             code-length code is one); the base length or distance; a link's
             sub-table start. In an invalid entry 0, or 1 in the entries of a
             code without any codes.
*/
using CodeTableEntry = std::uint32_t;

constexpr CodeTableEntry EntryLiteral = 0x80000000u;
constexpr CodeTableEntry EntrySpecial = 0x8000;
constexpr CodeTableEntry EntryLink = 0x4000;
constexpr CodeTableEntry EntryEndOfBlock = 0x2000;
constexpr CodeTableEntry InvalidEntry = EntrySpecial;
constexpr CodeTableEntry NoCodesEntry = EntrySpecial | 0x10000;

// Deflate never needs more than 288 lengths (literal/length code), and no code
// is longer than 15 bits.
constexpr unsigned MaxCodeLengths = 288;
constexpr unsigned MaxCodeLength = 15;

// Root widths, and room for the sub-tables: each holds at least one code
// longer than the root, and at most 2^(15 - root bits) entries.
constexpr unsigned LitLenTableBits = 11;
constexpr unsigned DistanceTableBits = 8;
constexpr unsigned CodeLengthTableBits = 7;
extern CodeTableEntry LitLenTable[(1u << LitLenTableBits) + 288 * (1u << (15 - LitLenTableBits))];
extern CodeTableEntry DistanceTable[(1u << DistanceTableBits) + 32 * (1u << (15 - DistanceTableBits))];
extern CodeTableEntry CodeLengthTable[1u << CodeLengthTableBits];

// What a code's symbols decode to: symbols below `simpleBound` are literals
// (256 is end of block); symbol v at or above it has base[v - simpleBound]
// and extra[v - simpleBound] extra bits while v - simpleBound < listSize, and
// is an invalid code otherwise.
struct CodeKind {
    CodeTableEntry* table;
    const std::uint16_t* base;
    const std::uint8_t* extra;
    std::uint16_t simpleBound;
    std::uint8_t listSize;
    std::uint8_t tableBits;
};
extern const CodeKind LitLenCode;
extern const CodeKind DistanceCode;
extern const CodeKind CodeLengthCode;

// Results of BuildCodeTable.
constexpr int CodeComplete = 0;        // includes "no codes at all" and a single one-bit code
constexpr int CodeIncomplete = 1;      // built; the unused codes are invalid entries
constexpr int CodeOversubscribed = 2;  // nothing written

// Builds the table of `kind` for `count` code lengths (each 0..15, count at
// most 288). With all lengths 0 every root entry is NoCodesEntry, and the
// result is 0.
int BuildCodeTable(const std::uint8_t* lengths, unsigned count, const CodeKind& kind);
