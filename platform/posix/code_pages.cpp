// Text conversions for the Linux platform layer, as Windows makes them with
// a Western set-up: CP_ACP is Windows-1252, CP_OEMCP is 437, and CP_UTF8
// follows the rules of Windows Vista and later (an invalid byte becomes
// U+FFFD, or fails the call with MB_ERR_INVALID_CHARS).
#include <cstring>
#include <string>

#include "platform/posix/posix_internal.h"

namespace {

// The characters of bytes 0x80 to 0xFF; 0x00 to 0x7F are ASCII in both.
const char16_t OemCharacters[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The five bytes that Windows-1252 leaves undefined map to the C1 controls
// of the same value, as Windows maps them.
const char16_t AnsiCharacters[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

constexpr char16_t Replacement = 0xFFFD;

const char16_t* TableOf(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case 1252: return AnsiCharacters;
        case CP_OEMCP:
        case 437: return OemCharacters;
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
    if (lead >= 0xC2 && lead <= 0xDF) need = 1, minimum = 0x80, value = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) need = 2, minimum = 0x800, value = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) need = 3, minimum = 0x10000, value = lead & 0x07;
    else return false;
    if (left < need + 1) return false;
    for (std::size_t i = 1; i <= need; ++i) {
        if ((at[i] & 0xC0) != 0x80) return false;
        value = (value << 6) | (at[i] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    length = need + 1;
    return true;
}

void AppendUtf16(std::u16string& out, char32_t value) {
    if (value < 0x10000) {
        out += static_cast<char16_t>(value);
    } else {
        value -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (value >> 10));
        out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    }
}

void AppendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// Hands a converted text to the caller as the Windows calls do: its length
// when the buffer is 0, the count written when it fits, else 0 and
// ERROR_INSUFFICIENT_BUFFER.
template <class Text, class Unit>
int HandOut(const Text& text, Unit* buffer, int size) {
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
    if (text == nullptr || length == 0 || length < -1 || wideLength < 0 || (table == nullptr && !IsUtf8(codePage))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t count = length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::u16string out;
    for (std::size_t at = 0; at < count;) {
        if (table != nullptr) {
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
        if (value >= 0xD800 && value <= 0xDBFF && at + 1 < count && wide[at + 1] >= 0xDC00 && wide[at + 1] <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (wide[at + 1] - 0xDC00);
            ++at;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            if (IsUtf8(codePage) && (flags & WC_ERR_INVALID_CHARS)) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            value = Replacement;
        }
        if (table == nullptr) {
            AppendUtf8(out, value);
            continue;
        }
        if (value < 0x80) {
            out += static_cast<char>(value);
            continue;
        }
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
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], length, nullptr, nullptr);
    text.pop_back();  // the terminator
    return text;
}

std::u16string Utf16FromText(UINT codePage, const std::string& text) {
    std::u16string wide;
    if (text.empty()) return wide;
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string TextFromUtf16(UINT codePage, const std::u16string& wide) {
    std::string text;
    if (wide.empty()) return text;
    const int length =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length, nullptr, nullptr);
    return text;
}
