// The code table builder: its results, and that every code of a built table
// resolves to its own symbol in exactly its length, through a sub-table where
// it is longer than the root, while the codes a set leaves unused are invalid.
#include <gtest/gtest.h>

#include <vector>

#include "decode/code_tables.h"
#include "decode/inflate.h"
#include "support/decode_harness.h"

namespace {

enum class Kind { LiteralLength, Distance, CodeLength };

const CodeKind& KindOf(Kind kind) {
    return kind == Kind::LiteralLength ? LitLenCode : kind == Kind::Distance ? DistanceCode : CodeLengthCode;
}

struct TableCase {
    const char* name;
    std::vector<unsigned> lengths;
    Kind kind;
    int result;
};

std::vector<unsigned> Repeat(std::vector<std::pair<unsigned, unsigned>> runs) {
    std::vector<unsigned> out;
    for (auto [count, len] : runs) out.insert(out.end(), count, len);
    return out;
}

// Literal/length lengths with symbol 256 (end of block) at 7 bits among codes
// of 2 to 12 bits, a complete code built by hand.
std::vector<unsigned> EndOfBlockAtSevenBits() {
    std::vector<unsigned> lengths(257, 0);
    // Kraft sum: 3/4 + 1/8 + 1/16 + 1/32 + 1/64 + 1/128 (eob) + 1/256 + 1/512 + 1/1024 + 1/2048 + 2/4096 = 1
    const unsigned assigned[][2] = {{'a', 2}, {'b', 2}, {'m', 2}, {'c', 3}, {'d', 4}, {'e', 5}, {'f', 6}, {256, 7},
                                    {'g', 8}, {'h', 9}, {'i', 10}, {'j', 11}, {'k', 12}, {'l', 12}};
    for (auto& a : assigned) lengths[a[0]] = a[1];
    return lengths;
}

// Distance codes of 9 to 15 bits whose sub-tables each hold one or two
// codes and must widen to fill: 1..8 bits once each, then 9..14 once, 15 twice.
std::vector<unsigned> LongDistanceCodes() {
    return Repeat({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11},
                   {1, 12}, {1, 13}, {1, 14}, {2, 15}});
}

const TableCase Cases[] = {
    {"all lengths zero: no codes", std::vector<unsigned>(30, 0), Kind::Distance, CodeComplete},
    {"single one-bit code", Repeat({{1, 1}, {29, 0}}), Kind::Distance, CodeComplete},
    {"three one-bit codes: oversubscribed", Repeat({{3, 1}}), Kind::Distance, CodeOversubscribed},
    {"one code of 1 bit and one of 2: incomplete", Repeat({{1, 1}, {1, 2}}), Kind::Distance, CodeIncomplete},
    {"fixed distance code: 30 of 5 bits", Repeat({{30, 5}}), Kind::Distance, CodeIncomplete},
    {"fixed distance code with symbols 30 and 31", Repeat({{32, 5}}), Kind::Distance, CodeComplete},
    {"fixed literal/length code", Repeat({{144, 8}, {112, 9}, {24, 7}, {8, 8}}), Kind::LiteralLength, CodeComplete},
    {"end of block at 7 bits among codes of 2 to 12 bits", EndOfBlockAtSevenBits(), Kind::LiteralLength,
     CodeComplete},
    {"codes of 9 to 15 bits behind an 8-bit root", LongDistanceCodes(), Kind::Distance, CodeComplete},
    {"codes of 12 to 15 bits behind an 11-bit root",
     Repeat({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12},
             {1, 13}, {1, 14}, {2, 15}, {271, 0}}),
     Kind::LiteralLength, CodeComplete},
    {"an incomplete code of 15-bit codes behind the root", Repeat({{1, 2}, {1, 9}, {5, 15}}), Kind::Distance,
     CodeIncomplete},
    {"all 288 literal/length codes in use, HLIT 288", Repeat({{224, 8}, {64, 9}}), Kind::LiteralLength,
     CodeComplete},
    {"all 32 distance codes, HDIST 32", Repeat({{32, 5}}), Kind::Distance, CodeComplete},
    {"code-length code over 19 symbols", Repeat({{2, 2}, {2, 3}, {2, 4}, {4, 5}, {9, 0}}), Kind::CodeLength,
     CodeComplete},
    {"code-length code of 7-bit codes", Repeat({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 7}}),
     Kind::CodeLength, CodeComplete},
};

// Decodes the stream bits `bits` through a table as the decoder does: the
// entry and the bits of its code (without the extra bits).
CodeTableEntry Resolve(const CodeKind& kind, std::uint32_t bits, unsigned& consumed) {
    CodeTableEntry entry = kind.table[bits & ((1u << kind.tableBits) - 1)];
    consumed = 0;
    if ((entry & EntrySpecial) && (entry & EntryLink)) {
        consumed = entry & 31;
        bits >>= entry & 31;
        entry = kind.table[(entry >> 16) + (bits & ((1u << ((entry >> 8) & 15)) - 1))];
        EXPECT_FALSE(entry & EntryLink) << "a link in a sub-table";
    }
    consumed += (entry >> 8) & 15;
    return entry;
}

std::uint32_t Reversed(std::uint32_t code, unsigned length) {
    std::uint32_t out = 0;
    for (unsigned i = 0; i < length; ++i) out |= ((code >> i) & 1) << (length - 1 - i);
    return out;
}

bool IsInvalid(CodeTableEntry entry) {
    return (entry & EntrySpecial) && !(entry & (EntryLink | EntryEndOfBlock)) && (entry >> 16) == 0;
}

class CodeTableBuilder : public ::testing::TestWithParam<TableCase> {};

TEST_P(CodeTableBuilder, ResultAndEveryCode) {
    const TableCase& c = GetParam();
    const CodeKind& kind = KindOf(c.kind);
    std::vector<std::uint8_t> lengths(c.lengths.begin(), c.lengths.end());
    const unsigned rootSize = 1u << kind.tableBits;
    for (unsigned i = 0; i < rootSize; ++i) kind.table[i] = 0x12345678u;

    const int result = BuildCodeTable(lengths.data(), static_cast<unsigned>(lengths.size()), kind);
    ASSERT_EQ(result, c.result);
    if (result == CodeOversubscribed) {
        for (unsigned i = 0; i < rootSize; ++i) ASSERT_EQ(kind.table[i], 0x12345678u) << "written although oversubscribed";
        return;
    }
    bool anyCode = false;
    for (unsigned len : c.lengths) anyCode |= len != 0;
    if (!anyCode) {
        for (unsigned i = 0; i < rootSize; ++i) ASSERT_EQ(kind.table[i], NoCodesEntry) << "slot " << i;
        return;
    }

    // Every code resolves to its symbol in exactly its length, whatever bits follow it.
    const std::vector<std::uint32_t> codes = CanonicalCodes(c.lengths);
    unsigned kraft = 0;  // in units of 2^-16
    for (std::size_t symbol = 0; symbol < c.lengths.size(); ++symbol) {
        const unsigned len = c.lengths[symbol];
        if (len == 0) continue;
        kraft += 1u << (16 - len);
        for (std::uint32_t follow : {0u, 0xFFFFFFFFu}) {
            const std::uint32_t bits = Reversed(codes[symbol], len) | (follow << len);
            unsigned consumed = 0;
            const CodeTableEntry entry = Resolve(kind, bits, consumed);
            SCOPED_TRACE(testing::Message() << "symbol " << symbol);
            EXPECT_EQ(consumed, len);
            if (symbol < kind.simpleBound) {
                if (symbol == 256) {
                    EXPECT_EQ(entry & (EntrySpecial | EntryEndOfBlock | EntryLink), EntrySpecial | EntryEndOfBlock);
                } else {
                    EXPECT_EQ(entry & ~0xFFFFu, EntryLiteral | static_cast<CodeTableEntry>(symbol) << 16);
                }
            } else if (symbol - kind.simpleBound < kind.listSize) {
                EXPECT_FALSE(entry & EntrySpecial);
                EXPECT_EQ(entry >> 16, kind.base[symbol - kind.simpleBound]);
                EXPECT_EQ((entry & 31) - ((entry >> 8) & 15), kind.extra[symbol - kind.simpleBound]) << "extra bits";
            } else {
                EXPECT_TRUE(IsInvalid(entry));
            }
        }
    }
    // The codes an incomplete set leaves unused are invalid entries.
    unsigned invalid = 0;
    for (std::uint32_t bits = 0; bits < 1u << 16; bits += 1) {
        unsigned consumed = 0;
        if (IsInvalid(Resolve(kind, bits, consumed))) ++invalid;
    }
    if (result == CodeIncomplete) {
        EXPECT_GT(invalid, 0u);
        EXPECT_LT(kraft, 1u << 16);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CodeTableBuilder, ::testing::ValuesIn(Cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(CodeTableBuilder, FixedDistanceSymbolsThirtyAndThirtyOneAreInvalid) {
    std::vector<std::uint8_t> lengths(32, 5);
    ASSERT_EQ(BuildCodeTable(lengths.data(), 32, DistanceCode), CodeComplete);
    // The 5-bit codes 11110 and 11111 (symbols 30, 31), first bit lowest, in
    // every root slot they reach.
    for (unsigned high = 0; high < 8; ++high) {
        EXPECT_TRUE(IsInvalid(DistanceTable[Reversed(30, 5) | high << 5]));
        EXPECT_TRUE(IsInvalid(DistanceTable[Reversed(31, 5) | high << 5]));
        EXPECT_EQ(DistanceTable[Reversed(29, 5) | high << 5] >> 16, 24577u);
    }
}

}  // namespace
