// The Deflate decoder on small hand-made streams, one row per behaviour or
// fault: block types, copies around the window, the extremes of the dynamic
// header, invalid symbols, unusable codes and input that runs out.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "support/decode_harness.h"
#include "support/zip_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- writers --

void PutFixedSymbol(BitWriter& w, unsigned symbol) {
    // Fixed literal/length codes by range: 0-143 take 8 bits from 0x30, 144-255 take 9 bits from
    // 0x190, 256-279 take 7 bits from 0, and 280-287 take 8 bits from 0xC0; for example 'A' (65)
    // is written as 0x71 in 8 bits.
    if (symbol < 144) w.PutCode(0x30 + symbol, 8);
    else if (symbol < 256) w.PutCode(0x190 + symbol - 144, 9);
    else if (symbol < 280) w.PutCode(symbol - 256, 7);
    else w.PutCode(0xC0 + symbol - 280, 8);
}

// Base lengths of length symbols 257 to 285, indexed by symbol minus 257; the next table gives how
// many extra bits each one takes.
const unsigned LengthBases[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned LengthExtras[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Base distances of distance symbols 0 to 29, with their extra-bit counts in the following table.
const unsigned DistBases[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned DistExtras[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A length/distance pair with the fixed codes.
void PutFixedCopy(BitWriter& w, unsigned length, unsigned distance) {
    // The search starts at the top and keeps index 28 (symbol 285) only for a length of exactly
    // 258; otherwise it falls to the largest base not above the length. Length 4 gives index 1
    // (symbol 258, no extra bits), and length 257 gives index 27 (base 227, extra value 30 in 5
    // bits).
    unsigned s = 28;
    while (LengthBases[s] > length || (s == 28 && length != 258)) --s;
    PutFixedSymbol(w, 257 + s);
    w.Put(length - LengthBases[s], LengthExtras[s]);
    // Same search for the distance: 100 stops at index 13 (base 97) and writes 3 in 5 extra bits,
    // while 32768 stops at index 29 and writes 8191 in 13 bits.
    unsigned d = 29;
    while (DistBases[d] > distance) --d;
    // A fixed distance code is just the symbol number in 5 bits.
    w.PutCode(d, 5);
    w.Put(distance - DistBases[d], DistExtras[d]);
}

void PutFixedText(BitWriter& w, const std::string& text) {
    // Going through unsigned char makes bytes above 127 literal symbols 128-255 rather than
    // negative values.
    for (unsigned char c : text) PutFixedSymbol(w, c);
}

// The 3-bit block header is BFINAL followed by the 2-bit BTYPE: 0 stored, 1 fixed, 2 dynamic, 3
// reserved.
void PutHeader(BitWriter& w, bool last, unsigned type) {
    w.Put(last ? 1 : 0, 1);
    w.Put(type, 2);
}

// With nlen below zero, NLEN is the 16-bit one's complement of LEN (LEN 2 gives 0xFFFD); any other
// value is written as given so that mismatching headers can be built.
void PutStored(BitWriter& w, bool last, const Bytes& data, int nlen = -1) {
    PutHeader(w, last, 0);
    w.AlignToByte();
    w.Put(static_cast<std::uint32_t>(data.size()), 16);
    w.Put(nlen < 0 ? static_cast<std::uint32_t>(~data.size() & 0xFFFF) : static_cast<std::uint32_t>(nlen), 16);
    for (std::uint8_t b : data) w.PutByte(b);
}

// A prefix code given by its lengths, for writing symbols.
struct Code {
    std::vector<unsigned> lengths;
    std::vector<std::uint32_t> codes;
    // The canonical codes are derived from the lengths once, so Put only looks up a symbol; at()
    // makes a symbol outside the lengths fail the test instead of writing garbage.
    explicit Code(std::vector<unsigned> l) : lengths(std::move(l)), codes(CanonicalCodes(lengths)) {}
    void Put(BitWriter& w, unsigned symbol) const { w.PutCode(codes.at(symbol), lengths.at(symbol)); }
};

// A dynamic header whose code-length code is `clLengths` (19 lengths, by
// symbol); the caller then writes the code-length symbols itself.
void PutCodeLengthCode(BitWriter& w, bool last, unsigned hlit, unsigned hdist, const std::vector<unsigned>& clLengths) {
    // The order in which a dynamic header sends the 3-bit code-length code lengths.
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    PutHeader(w, last, 2);
    // HLIT and HDIST are sent minus 257 and minus 1, and HCLEN is fixed at 15, so all 19
    // code-length lengths follow.
    w.Put(hlit - 257, 5);
    w.Put(hdist - 1, 5);
    w.Put(19 - 4, 4);
    for (unsigned symbol : order) w.Put(clLengths[symbol], 3);
}

std::vector<unsigned> LitLengths(unsigned count, std::vector<std::pair<unsigned, unsigned>> set) {
    // Every symbol starts at length 0 and only the listed (symbol, length) pairs get codes, so the
    // vector's size sets how many lengths the header sends.
    std::vector<unsigned> lengths(count, 0);
    for (auto [symbol, len] : set) lengths[symbol] = len;
    return lengths;
}

// Literal/length lengths of a complete code over all 288 symbols (224 of 8
// bits, 64 of 9), so that 286 and 287 have codes.
std::vector<unsigned> FullLiteralLengths() {
    // Kraft sum 224/256 + 64/512 = 1, so the code is complete with no unused bit patterns.
    std::vector<unsigned> lengths(288, 8);
    for (unsigned s = 0; s < 64; ++s) lengths[s] = 9;
    return lengths;
}

// Applies literals and copies as RFC 1951 defines them, for expected output.
struct Reference {
    Bytes out;
    void Text(const std::string& t) { out.insert(out.end(), t.begin(), t.end()); }
    void Copy(unsigned length, unsigned distance) {
        // One byte at a time, so a copy whose distance is shorter than its length repeats the
        // bytes it has just produced; "x" followed by Copy(258, 1) gives 259 x's.
        for (unsigned i = 0; i < length; ++i) {
            const std::size_t from = out.size() >= distance ? out.size() - distance : SIZE_MAX;
            // A source before the first output byte yields 0, which is what the "copies zeros"
            // case expects from the decoder.
            out.push_back(from == SIZE_MAX ? 0 : out[from]);
        }
    }
};

Bytes Pattern(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    for (auto& b : out) {
        // Linear congruential step; each byte comes from bits 16-23, so a given seed always gives
        // the same data.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return out;
}

// ------------------------------------------------------------------ cases --

struct StreamCase {
    const char* name;
    std::function<void(BitWriter&, Reference&)> build;
    // NotStopped also means the expected output is all of the Reference's bytes.
    DecodeFault fault;  // what stops the stream; NotStopped: it decodes whole
};

const StreamCase Cases[] = {
    {"final empty fixed block", [](BitWriter& w, Reference&) { PutHeader(w, true, 1); PutFixedSymbol(w, 256); },
     NotStopped},
    {"no compressed data at all", [](BitWriter&, Reference&) {}, StopInputEnded},
    {"block type 3 marked last stops the entry, keeping what came before",
     [](BitWriter& w, Reference& r) {
         // A non-final fixed block comes first so "AB" is already output when the reserved type 3
         // header arrives.
         PutHeader(w, false, 1); PutFixedText(w, "AB"); PutFixedSymbol(w, 256); r.Text("AB");
         PutHeader(w, true, 3);
     }, StopInvalidBlockType},
    {"block type 3 not last: no block after it is read",
     [](BitWriter& w, Reference&) {
         // The valid final block after the type 3 header must not be decoded, so the expected
         // output stays empty.
         PutHeader(w, false, 3); PutHeader(w, true, 1); PutFixedText(w, "C"); PutFixedSymbol(w, 256);
     }, StopInvalidBlockType},
    {"two fixed blocks: the second reuses the tables",
     [](BitWriter& w, Reference& r) {
         PutHeader(w, false, 1); PutFixedText(w, "ab"); PutFixedCopy(w, 4, 2); PutFixedSymbol(w, 256);
         PutHeader(w, true, 1); PutFixedText(w, "c"); PutFixedCopy(w, 5, 3); PutFixedSymbol(w, 256);
         // The second copy reaches back into the first block's output: "ab", then "abab", then
         // "c", then "cabca" from distance 3, making "abababccabca".
         r.Text("ab"); r.Copy(4, 2); r.Text("c"); r.Copy(5, 3);
     }, NotStopped},
    {"distance 1, length 258",
     [](BitWriter& w, Reference& r) {
         // Length 258 is symbol 285 with no extra bits, and distance 1 repeats the single 'x'.
         PutHeader(w, true, 1); PutFixedText(w, "x"); PutFixedCopy(w, 258, 1); PutFixedSymbol(w, 256);
         r.Text("x"); r.Copy(258, 1);
     }, NotStopped},
    {"distance reaching before the first byte copies zeros",
     [](BitWriter& w, Reference& r) {
         PutHeader(w, true, 1); PutFixedText(w, "a"); PutFixedCopy(w, 3, 100); PutFixedSymbol(w, 256);
         r.Text("a"); r.Copy(3, 100);
     }, NotStopped},
    {"stored block starting mid-byte",
     [](BitWriter& w, Reference& r) {
         PutHeader(w, false, 1); PutFixedText(w, "A"); PutFixedSymbol(w, 256);
         // The fixed block leaves the writer mid-byte, so the stored header is followed by padding
         // up to the byte boundary.
         PutStored(w, true, {'x', 'y', 'z'}); r.Text("Axyz");
     }, NotStopped},
    {"stored block of LEN 0",
     [](BitWriter& w, Reference& r) {
         PutHeader(w, false, 1); PutFixedText(w, "A"); PutFixedSymbol(w, 256); PutStored(w, true, {});
         r.Text("A");
     }, NotStopped},
    {"stored block of LEN 65535 across a window flush",
     [](BitWriter& w, Reference& r) {
         const Bytes data = Pattern(65535, 7);
         PutStored(w, true, data); r.out = data;
     }, NotStopped},
    {"stored block whose NLEN does not complement LEN copies nothing",
     [](BitWriter& w, Reference&) { PutStored(w, true, {'q', 'r'}, 0x1234); }, StopStoredLengthMismatch},
    {"stored block whose NLEN equals LEN copies nothing",
     [](BitWriter& w, Reference& r) {
         PutStored(w, false, {'o', 'k'}); r.Text("ok");
         // NLEN 2 with LEN 2 is not the complement; the "ok" from the first stored block still
         // counts as output.
         PutStored(w, true, {'q', 'r'}, 2);
     }, StopStoredLengthMismatch},
    {"copies across the window's end and from its upper part",
     [](BitWriter& w, Reference& r) {
         const Bytes data = Pattern(32760, 3);
         PutStored(w, false, data); r.out = data;
         PutHeader(w, true, 1);
         PutFixedCopy(w, 20, 100); r.Copy(20, 100);  // destination crosses the end: flush mid-copy
         PutFixedCopy(w, 30, 50); r.Copy(30, 50);    // source wholly in the upper part
         PutFixedCopy(w, 40, 60); r.Copy(40, 60);    // source runs into the window's start
         // 32768 is the largest distance: symbol 29, base 24577, extra value 8191.
         PutFixedCopy(w, 258, 32768); r.Copy(258, 32768);
         PutFixedSymbol(w, 256);
     }, NotStopped},
    {"HLIT 288 and HDIST 32 are accepted",
     [](BitWriter& w, Reference& r) {
         const Code lit(FullLiteralLengths()), dist(std::vector<unsigned>(32, 5));
         PutDynamicHeader(w, true, lit.lengths, dist.lengths);
         lit.Put(w, 'h'); lit.Put(w, 'i'); lit.Put(w, 257 + 1); dist.Put(w, 1);  // length 4, distance 2
         lit.Put(w, 256);
         r.Text("hi"); r.Copy(4, 2);
     }, NotStopped},
    {"literal/length symbol 286 is an invalid code",
     [](BitWriter& w, Reference& r) {
         const Code lit(FullLiteralLengths()), dist(std::vector<unsigned>(32, 5));
         PutDynamicHeader(w, true, lit.lengths, dist.lengths);
         // Symbol 286 has a code in the full literal/length code but no meaning, so decoding stops
         // after "ok" and the 'x' is never produced.
         lit.Put(w, 'o'); lit.Put(w, 'k'); lit.Put(w, 286); lit.Put(w, 'x'); lit.Put(w, 256);
         r.Text("ok");
     }, StopInvalidLiteralCode},
    {"literal/length symbol 287 is an invalid code",
     [](BitWriter& w, Reference& r) {
         // The fixed code gives 287 an 8-bit code even though 287 is not a valid symbol.
         PutHeader(w, true, 1); PutFixedText(w, "ok"); PutFixedSymbol(w, 287); PutFixedText(w, "x");
         PutFixedSymbol(w, 256); r.Text("ok");
     }, StopInvalidLiteralCode},
    {"distance symbol 30 is an invalid code",
     [](BitWriter& w, Reference& r) {
         const Code lit(FullLiteralLengths()), dist(std::vector<unsigned>(32, 5));
         PutDynamicHeader(w, true, lit.lengths, dist.lengths);
         lit.Put(w, 'o'); lit.Put(w, 257); dist.Put(w, 30); lit.Put(w, 256);
         r.Text("o");
     }, StopInvalidDistanceCode},
    {"distance symbol 31 is an invalid code",
     [](BitWriter& w, Reference& r) {
         // Symbol 257 means length 3 with no extra bits; distance symbol 31 is then written
         // directly as its 5-bit fixed code.
         PutHeader(w, true, 1); PutFixedText(w, "o"); PutFixedSymbol(w, 257); w.PutCode(31, 5);
         PutFixedSymbol(w, 256); r.Text("o");
     }, StopInvalidDistanceCode},
    {"a single one-bit distance code decodes",
     [](BitWriter& w, Reference& r) {
         // 'z' at 1 bit and 256 and 258 at 2 bits give the complete sum 1/2 + 1/4 + 1/4; the
         // distance code has one 1-bit code for symbol 0, distance 1.
         const Code lit(LitLengths(259, {{'z', 1}, {256, 2}, {258, 2}})), dist({1});
         PutDynamicHeader(w, true, lit.lengths, dist.lengths);
         lit.Put(w, 'z'); lit.Put(w, 258); dist.Put(w, 0); lit.Put(w, 256);
         // Symbol 258 is length 4.
         r.Text("z"); r.Copy(4, 1);
     }, NotStopped},
    {"the unused code of a single one-bit distance code is invalid",
     [](BitWriter& w, Reference& r) {
         const Code lit(LitLengths(259, {{'z', 1}, {256, 2}, {258, 2}}));
         PutDynamicHeader(w, true, lit.lengths, {1});
         // With bit 0 used by distance symbol 0, the bit 1 is the unused half of the code.
         lit.Put(w, 'z'); lit.Put(w, 258); w.PutCode(1, 1); lit.Put(w, 256);
         r.Text("z");
     }, StopInvalidDistanceCode},
    {"an incomplete distance code is used as built",
     [](BitWriter& w, Reference& r) {
         // Distance lengths 1 and 2 sum to 3/4: symbol 0 (distance 1) gets 1 bit and symbol 1
         // (distance 2) gets 2 bits.
         const Code lit(LitLengths(259, {{'z', 1}, {256, 2}, {258, 2}})), dist({1, 2});
         PutDynamicHeader(w, true, lit.lengths, dist.lengths);
         lit.Put(w, 'z'); lit.Put(w, 258); dist.Put(w, 1); lit.Put(w, 258); dist.Put(w, 0); lit.Put(w, 256);
         r.Text("z"); r.Copy(4, 2); r.Copy(4, 1);
     }, NotStopped},
    {"a distance code without codes serves a block without copies",
     [](BitWriter& w, Reference& r) {
         const Code lit(LitLengths(257, {{'z', 1}, {256, 1}}));
         PutDynamicHeader(w, true, lit.lengths, {0});
         lit.Put(w, 'z'); lit.Put(w, 'z'); lit.Put(w, 256); r.Text("zz");
     }, NotStopped},
    {"a length symbol with a distance code without codes",
     [](BitWriter& w, Reference& r) {
         const Code lit(LitLengths(259, {{'z', 1}, {256, 2}, {258, 2}}));
         PutDynamicHeader(w, true, lit.lengths, {0});
         // These 8 zero bits sit where a distance code would be read.
         lit.Put(w, 'z'); lit.Put(w, 258); w.Put(0, 8); lit.Put(w, 256); r.Text("z");
     }, StopNoDistanceCode},
    {"an incomplete literal/length code",
     [](BitWriter& w, Reference&) {
         // 1/2 + 1/4 leaves a quarter of the literal/length codes unused; the 16 zero bits keep
         // the stop from being a shortage of input.
         PutDynamicHeader(w, true, LitLengths(257, {{'z', 1}, {256, 2}}), {1});
         w.Put(0, 16);
     }, StopBadLiteralCode},
    {"an oversubscribed literal/length code",
     [](BitWriter& w, Reference&) {
         // Three 1-bit codes sum to 3/2.
         PutDynamicHeader(w, true, LitLengths(257, {{'y', 1}, {'z', 1}, {256, 1}}), {1});
         w.Put(0, 16);
     }, StopBadLiteralCode},
    {"an oversubscribed distance code",
     [](BitWriter& w, Reference&) {
         PutDynamicHeader(w, true, LitLengths(257, {{'z', 1}, {256, 1}}), {1, 1, 1});
         w.Put(0, 16);
     }, StopBadDistanceCode},
    {"a literal/length code without codes",
     [](BitWriter& w, Reference&) { PutDynamicHeader(w, true, LitLengths(257, {}), {1}); w.Put(0, 16); }, StopBadLiteralCode},
    {"an incomplete code-length code",
     [](BitWriter& w, Reference&) {
         // Two 2-bit codes cover only half of the code-length code.
         std::vector<unsigned> cl(19, 0); cl[0] = 2; cl[8] = 2;
         PutCodeLengthCode(w, true, 257, 1, cl); w.Put(0, 32);
     }, StopBadCodeLengthCode},
    {"an oversubscribed code-length code",
     [](BitWriter& w, Reference&) {
         std::vector<unsigned> cl(19, 0); cl[0] = 1; cl[8] = 1; cl[9] = 1;
         PutCodeLengthCode(w, true, 257, 1, cl); w.Put(0, 32);
     }, StopBadCodeLengthCode},
    {"a code-length code without codes",
     [](BitWriter& w, Reference&) { PutCodeLengthCode(w, true, 257, 1, std::vector<unsigned>(19, 0)); w.Put(0, 32); },
     StopBadCodeLengthCode},
    {"an invalid code-length symbol",
     [](BitWriter& w, Reference&) {
         std::vector<unsigned> cl(19, 0); cl[8] = 1;  // a single one-bit code: '1' is unused
         // Symbol 8 owns the 1-bit code 0, so the all-ones bits read the unused code 1 at once.
         PutCodeLengthCode(w, true, 257, 1, cl); w.Put(0xFFFFFFFF, 32);
     }, StopInvalidCodeLength},
    {"a repeat past HLIT + HDIST",
     [](BitWriter& w, Reference&) {
         std::vector<unsigned> cl(19, 0); cl[8] = 1; cl[18] = 1;
         const Code c(cl);
         PutCodeLengthCode(w, true, 257, 1, cl);
         // Symbol 18 repeats zero 11 plus its 7-bit extra value times, so 127 gives 138 zeros.
         c.Put(w, 18); w.Put(127, 7);  // 138 zeros
         // After 276 zeros the total passes the 258 lengths that HLIT 257 and HDIST 1 allow.
         c.Put(w, 18); w.Put(127, 7);  // 276 > 258
         w.Put(0, 32);
     }, StopRepeatPastLengths},
    {"a repeat code at the very start repeats the length 0",
     [](BitWriter& w, Reference& r) {
         // Four 2-bit codes (symbols 0, 8, 9, 16) form a complete code-length code.
         std::vector<unsigned> cl(19, 0); cl[0] = 2; cl[8] = 2; cl[9] = 2; cl[16] = 2;
         const Code c(cl);
         PutCodeLengthCode(w, true, 260, 1, cl);
         // Symbol 16 with extra value 0 repeats 3 times; with no earlier length it repeats 0.
         c.Put(w, 16); w.Put(0, 2);                      // symbols 0..2: length 0
         std::vector<unsigned> lit(260, 0);
         // Symbols 3-259 hold 255 codes of 8 bits and 2 of 9, which sum to 255/256 + 2/512 = 1.
         for (unsigned s = 3; s < 260; ++s) lit[s] = (s == 254 || s == 255) ? 9 : 8;
         for (unsigned s = 3; s < 260; ++s) c.Put(w, lit[s]);
         c.Put(w, 8);                                    // the one distance code
         const Code litCode(lit);
         litCode.Put(w, 'a'); litCode.Put(w, 'b'); litCode.Put(w, 256);
         r.Text("ab");
     }, NotStopped},
    {"input ends inside a fixed block",
     [](BitWriter& w, Reference& r) { PutHeader(w, true, 1); PutFixedText(w, "AB"); r.Text("AB"); }, StopInputEnded},
    {"input ends inside a stored block",
     [](BitWriter& w, Reference& r) {
         // LEN promises 100 bytes, but only 10 follow.
         PutHeader(w, true, 0); w.AlignToByte(); w.Put(100, 16); w.Put(~100u & 0xFFFF, 16);
         for (char c : std::string("0123456789")) w.PutByte(static_cast<std::uint8_t>(c));
         r.Text("0123456789");
     }, StopInputEnded},
    {"input ends inside a dynamic header",
     [](BitWriter& w, Reference&) { PutHeader(w, true, 2); w.Put(0, 14); }, StopInputEnded},
    {"input ends after a block that is not the last",
     [](BitWriter& w, Reference& r) {
         PutHeader(w, false, 1); PutFixedText(w, "AB"); PutFixedSymbol(w, 256); r.Text("AB");
     }, StopInputEnded},
};

// zlib's verdict on a raw Deflate stream: true when it decodes to its final block.
bool ZlibTakes(const Bytes& data) {
    z_stream z = {};
    // Window bits of -15 select a raw Deflate stream with no zlib header or trailer.
    if (inflateInit2(&z, -15) != Z_OK) return false;
    Bytes in(data), out(1 << 17);
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    int status = Z_OK;
    // The 128 KiB output buffer is reused on every pass, so only the status matters; the loop ends
    // at stream end, on an error, or when input runs out without progress.
    while (status == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class DeflateStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DeflateStreams, DecodeAsExpected) {
    const StreamCase& c = GetParam();
    BitWriter w;
    Reference expected;
    c.build(w, expected);
    DecodeSetup setup;
    // The bytes that follow the entry look like a next header, so reading beyond the stream would
    // reach them; the check on consumed relies on this.
    setup.after = BytesOf("PK\x03\x04 the next entry");
    const DecodedEntry got = DecodeEntryData(w.Bytes(), setup);
    EXPECT_EQ(got.bytes, expected.out);
    EXPECT_EQ(got.crc, Crc32Of(expected.out));
    EXPECT_EQ(got.fault, c.fault) << "the fault that stopped the stream";
    // An entry is incomplete exactly when some fault stopped it.
    EXPECT_EQ(got.incomplete, c.fault != NotStopped);
    EXPECT_LE(got.consumed, static_cast<std::int64_t>(w.Bytes().size())) << "read into the next entry";
    // Data the decoder calls damaged, zlib refuses as well.
    if (c.fault != NotStopped && c.fault != StopInputEnded) EXPECT_FALSE(ZlibTakes(w.Bytes()));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeflateStreams, ::testing::ValuesIn(Cases), [](const auto& info) {
    std::string name;
    // Characters other than letters and digits become underscores, since gtest accepts only those
    // in parameter names.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// One-bits past the data must not decode for ever: with the fixed codes they
// read as literal 255 without end, and a stored block's LEN as 65535. None of
// these entries holds a whole symbol, so nothing may be output.
TEST(DeflateInput, ExhaustedDataNeverGrowsOutputFromOneBits) {
    // Read first bit lowest: 0x03 is a final fixed block, 0x01 a final stored block with no LEN,
    // 0xFB a final fixed block followed by five one-bits, and 0x02 a non-final fixed block.
    for (const Bytes& data : {Bytes{0x03}, Bytes{0x01}, Bytes{0xFB}, Bytes{0x02}}) {
        const DecodedEntry got = DecodeEntryData(data);
        EXPECT_TRUE(got.incomplete);
        EXPECT_EQ(got.fault, StopInputEnded);
        EXPECT_TRUE(got.bytes.empty());
    }
}

}  // namespace
