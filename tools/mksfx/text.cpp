/*
 * Checks, converts and upper-cases UTF-8 text for the tool. SequenceLength measures one
 * well-formed UTF-8 sequence at an index, and IsUtf8, Shown and UpperCase all walk their text by
 * its results. UpperCase passes each measured sequence to DecodeAt, maps the code point through
 * Upper and its sorted UpperRuns table, and appends the result with AppendUtf8. FromCodePage keeps
 * bytes below 0x80 and looks up the rest in a 128-entry table for the code page's upper half.
 */
#include "text.h"

#include <algorithm>
#include <iterator>

#include "platform/code_pages.h"
#include "text_tables.h"

namespace mksfx {

namespace {

// Length of the well-formed sequence at `at`, or 0.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
    // The cast to unsigned char keeps the range comparisons below correct whether plain char is
    // signed or not.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length;
    // Each lead byte narrows the second byte's range, so overlong forms, surrogates and points
    // past U+10FFFF fail here. For example, E0 80 80 fails because 0x80 is below 0xA0.
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 could only start overlong forms. They, F5 to FF and stray continuation bytes 80 to
    // BF all reach the final else and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;       // overlong
        if (lead == 0xED) high = 0x9F;      // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;       // overlong
        if (lead == 0xF4) high = 0x8F;      // past U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off at the end of the text gives 0 before any byte past the end is read.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    // The third and fourth bytes only need the 10xxxxxx form, because the second byte's range has
    // already excluded the bad code points.
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return length;
}

char32_t DecodeAt(const std::string& text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    if (length == 1) return byte(at);
    // The mask 0x7F >> length keeps the lead byte's payload: 0x1F for 2 bytes, 0x0F for 3, 0x07
    // for 4. For C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = U+00E9.
    char32_t point = byte(at) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (byte(at + i) & 0x3F);
    return point;
}

std::string FromCodePage(const std::string& bytes, const char16_t (&high)[128]) {
    std::string out;
    // For example, byte 0x9A becomes the code point high[0x1A].
    for (unsigned char c : bytes) AppendUtf8(out, c < 0x80 ? c : high[c - 0x80]);
    return out;
}

char32_t Upper(char32_t point) {
    if (point < 0x80) return point >= 'a' && point <= 'z' ? point - 0x20 : point;
    // upper_bound finds the first run that starts after point, so the run before it is the last
    // one that starts at or before point. This needs UpperRuns sorted by first.
    const auto run = std::upper_bound(std::begin(UpperRuns), std::end(UpperRuns), point,
                                      [](char32_t p, const UpperRun& r) { return p < r.first; });
    if (run == std::begin(UpperRuns)) return point;
    const UpperRun& candidate = *std::prev(run);
    // The point must lie inside the run and a whole number of steps from its first point. With
    // step 2, first + 1 is returned unchanged.
    if (point > candidate.last || (point - candidate.first) % candidate.step != 0) return point;
    // delta may be negative, so the addition is done in signed 32-bit arithmetic.
    return static_cast<char32_t>(static_cast<std::int32_t>(point) + candidate.delta);
}

}  // namespace

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(const std::string& text) {
    // Empty text counts as well-formed. Any byte where no sequence starts ends the check with
    // false.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string Cp437ToUtf8(const std::string& bytes) { return FromCodePage(bytes, Cp437High); }
std::string Cp1252ToUtf8(const std::string& bytes) { return FromCodePage(bytes, Cp1252High); }

std::string Shown(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const std::size_t length = SequenceLength(text, at);
        // Bytes that start no sequence, C0 controls and DEL are escaped one byte at a time, after
        // which the scan picks up again at the next byte. A lone 0xFF becomes \xFF.
        if (length == 0 || c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += hex[c >> 4];
            shown += hex[c & 0x0F];
            ++at;
        } else {
            shown.append(text, at, length);
            at += length;
        }
    }
    return shown;
}

std::string UpperCase(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = SequenceLength(utf8, at);
        // A malformed byte is copied as it is, and the scan goes on at the next byte.
        if (length == 0) {  // not expected; kept as it is
            out += utf8[at++];
            continue;
        }
        AppendUtf8(out, Upper(DecodeAt(utf8, at, length)));
        at += length;
    }
    return out;
}

}  // namespace mksfx
