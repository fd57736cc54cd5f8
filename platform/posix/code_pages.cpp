// Text conversions for the Linux platform layer, as Windows makes them with
// a Western set-up: CP_ACP is Windows-1252, CP_OEMCP is 437, and CP_UTF8
// follows the rules of Windows Vista and later (an invalid byte becomes
// U+FFFD, or fails the call with MB_ERR_INVALID_CHARS).
#include <cstring>
#include <string>

#include "platform/code_pages.h"
#include "platform/posix/posix_internal.h"

namespace {

// Stands in for any input that cannot be converted: an invalid UTF-8 sequence or an unpaired
// surrogate.
constexpr char16_t Replacement = 0xFFFD;

// Each table gives the UTF-16 unit for bytes 0x80 to 0xFF, indexed by byte minus 0x80; any other
// page gets null, which the converters accept only for UTF-8.
const char16_t* TableOf(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case 1252: return Cp1252High;
        case CP_OEMCP:
        case 437: return Cp437High;
        default: return nullptr;
    }
}

bool IsUtf8(UINT codePage) { return codePage == CP_UTF8; }

// Decodes the UTF-8 sequence at `at`; false for an invalid one, which then
// counts as one byte. Overlong forms, surrogates and values past U+10FFFF
// are invalid, as on Windows.
bool DecodeUtf8(const unsigned char* at, std::size_t left, char32_t& value, std::size_t& length) {
    const unsigned char lead = at[0];
    length = 1;
    if (lead < 0x80) {
        value = lead;
        return true;
    }
    std::size_t need;
    char32_t minimum;
    // Leads 0xC0, 0xC1, 0xF5 and up, and any continuation byte, start nothing. For C3 A9 the lead
    // gives need 1 and value 3, and the loop makes (3 << 6) | 0x29 = U+00E9.
    if (lead >= 0xC2 && lead <= 0xDF) need = 1, minimum = 0x80, value = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) need = 2, minimum = 0x800, value = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) need = 3, minimum = 0x10000, value = lead & 0x07;
    else return false;
    // A sequence cut off by the end of the input fails here; as it counts as one byte, its
    // remaining bytes then fail one by one as leads.
    if (left < need + 1) return false;
    for (std::size_t i = 1; i <= need; ++i) {
        if ((at[i] & 0xC0) != 0x80) return false;
        value = (value << 6) | (at[i] & 0x3F);
    }
    // E0 80 80 decodes to 0, below the minimum 0x800, so it is overlong; ED A0 80 gives 0xD800, a
    // surrogate.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    length = need + 1;
    return true;
}

void AppendUtf16(std::u16string& out, char32_t value) {
    if (value < 0x10000) {
        out += static_cast<char16_t>(value);
    } else {
        // U+1F600 less 0x10000 is 0xF600, whose high ten bits 0x3D and low ten bits 0x200 give the
        // pair D83D DE00.
        value -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (value >> 10));
        out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    }
}

// Hands a converted text to the caller as the Windows calls do: its length
// when the buffer is 0, the count written when it fits, else 0 and
// ERROR_INSUFFICIENT_BUFFER.
template <class Text, class Unit>
int HandOut(const Text& text, Unit* buffer, int size) {
    // A size of 0 asks only for the length, in units of Unit, and leaves the buffer untouched; an
    // exact fit is accepted.
    if (size == 0) return static_cast<int>(text.size());
    if (static_cast<int>(text.size()) > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.data(), text.size() * sizeof(Unit));
    return static_cast<int>(text.size());
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength) {
    const char16_t* table = TableOf(codePage);
    // A length of -1 means a terminated text; 0 or below -1, a negative buffer size or an unknown
    // page is refused.
    if (text == nullptr || length == 0 || length < -1 || wideLength < 0 || (table == nullptr && !IsUtf8(codePage))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted too, so the result and its count include a 0 unit.
    const std::size_t count = length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::u16string out;
    for (std::size_t at = 0; at < count;) {
        if (table != nullptr) {
            // A single-byte page maps every byte to one unit and has no invalid input, so
            // MB_ERR_INVALID_CHARS matters only for UTF-8.
            out += bytes[at] < 0x80 ? static_cast<char16_t>(bytes[at]) : table[bytes[at] - 0x80];
            ++at;
            continue;
        }
        char32_t value;
        std::size_t used;
        if (!DecodeUtf8(bytes + at, count - at, value, used)) {
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            // Without the flag the bad byte becomes U+FFFD and, as `used` is 1, the scan goes on
            // at the next byte.
            value = Replacement;
        }
        AppendUtf16(out, value);
        at += used;
    }
    return HandOut(out, wide, wideLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text, int length,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
    const char16_t* table = TableOf(codePage);
    // For UTF-8 a default character or its flag is refused.
    if (wide == nullptr || wideLength == 0 || wideLength < -1 || length < 0 ||
        (table == nullptr && !IsUtf8(codePage)) ||
        (IsUtf8(codePage) && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t count = static_cast<std::size_t>(wideLength);
    if (wideLength == -1) {
        count = 0;
        while (wide[count] != 0) ++count;
        ++count;
    }
    if (usedDefaultChar != nullptr) *usedDefaultChar = FALSE;
    std::string out;
    for (std::size_t at = 0; at < count; ++at) {
        char32_t value = wide[at];
        // A high surrogate followed by a low one joins into one value, D83D DE00 giving 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600, and both units are consumed.
        if (value >= 0xD800 && value <= 0xDBFF && at + 1 < count && wide[at + 1] >= 0xDC00 && wide[at + 1] <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (wide[at + 1] - 0xDC00);
            ++at;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            // Any other surrogate stands alone; only UTF-8 with WC_ERR_INVALID_CHARS fails on it,
            // otherwise it becomes U+FFFD.
            if (IsUtf8(codePage) && (flags & WC_ERR_INVALID_CHARS)) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            value = Replacement;
        }
        // The checks above leave UTF-8 as the only page without a table.
        if (table == nullptr) {
            AppendUtf8(out, value);
            continue;
        }
        if (value < 0x80) {
            out += static_cast<char>(value);
            continue;
        }
        // The entries are searched in order, so the first one holding the value gives its byte; a
        // value found nowhere takes the default character's first byte or '?' and sets the flag.
        int byte = -1;
        for (int i = 0; i < 128 && byte < 0; ++i)
            if (table[i] == value) byte = 0x80 + i;
        if (byte < 0) {
            byte = static_cast<unsigned char>(defaultChar != nullptr ? *defaultChar : '?');
            if (usedDefaultChar != nullptr) *usedDefaultChar = TRUE;
        }
        out += static_cast<char>(byte);
    }
    return HandOut(out, text, length);
}

std::string Utf8FromUtf16(LPCWSTR wide) {
    std::string text;
    if (wide == nullptr || wide[0] == 0) return text;
    // The first call asks for the size; with -1 it counts the terminator, which the second call
    // writes and pop_back then drops.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], length, nullptr, nullptr);
    text.pop_back();  // the terminator
    return text;
}

std::u16string Utf16FromText(UINT codePage, const std::string& text) {
    std::u16string wide;
    // An empty text must return here, as the converter refuses a length of 0.
    if (text.empty()) return wide;
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string TextFromUtf16(UINT codePage, const std::u16string& wide) {
    std::string text;
    // As above, an empty text returns before the converter, which refuses a length of 0; with the
    // length given, no terminator is counted or written.
    if (wide.empty()) return text;
    const int length =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length, nullptr, nullptr);
    return text;
}
