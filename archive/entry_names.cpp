// Where entry names are, and which of them may be written below the folder.
#include "archive/entry_names.h"

#include <cstring>

#include "decode/zip_records.h"

namespace {

// A mask of the characters from 0x20 to 0x3F in `chars`, bit (c - 0x20) for c.
constexpr std::uint32_t MaskOf(const char* chars) {
    std::uint32_t mask = 0;
    for (; *chars != '\0'; ++chars) mask |= 1u << (*chars - 0x20);
    return mask;
}

// Characters Windows refuses in names, besides control characters and "|";
// a colon would name a drive or a data stream.
constexpr std::uint32_t RefusedCharacters = MaskOf("\"*:<>?");

// The device names Windows knows, each ended by a zero byte; "#" stands for
// a digit or a superscript 1, 2 or 3 (U+00B9, U+00B2, U+00B3), which Windows
// also takes for COM and LPT ports. No base of more than 7 bytes is one of
// them: CONOUT$ is 7, COM with a superscript (two bytes in UTF-8) 5. (Byte
// aligned: the compiler would otherwise pad the image's read-only data to
// 32 bytes in front of it.)
alignas(1) const char Devices[] = "CON\0PRN\0AUX\0NUL\0COM#\0LPT#\0CONIN$\0CONOUT$\0CLOCK$";
constexpr unsigned LongestDevice = 7;

// The component's base (before its first dot, trailing blanks dropped) is a
// device name: Windows opens the device whatever the folder or extension.
// (Out of line: inlined, it crowds the registers of the name loop, and the
// stub's image counts every byte.)
__attribute__((noinline)) bool IsDeviceName(const char* component, unsigned length) {
    unsigned base = 0;
    while (base < length && component[base] != '.') ++base;
    while (base > 0 && component[base - 1] == ' ') --base;
    if (base > LongestDevice) return false;
    // The base in capitals, each digit and superscript as "#". In UTF-8 the
    // superscripts are 0xC2 0xB9, 0xC2 0xB2 and 0xC2 0xB3; 0xC2 starts only
    // characters up to U+00BF, so without it their second bytes stand for them.
    char key[LongestDevice];
    unsigned n = 0;
    for (unsigned i = 0; i < base; ++i) {
        unsigned char c = static_cast<unsigned char>(component[i]);
        if (c == 0xC2) continue;
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - ('a' - 'A'));
        if ((c >= '0' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3) c = '#';
        key[n++] = static_cast<char>(c);
    }
    for (const char* device = Devices; device < Devices + sizeof Devices;) {
        const std::size_t deviceLength = std::strlen(device);
        if (deviceLength == n && std::memcmp(device, key, n) == 0) return true;
        device += deviceLength + 1;
    }
    return false;
}

}  // namespace

unsigned Utf16Length(const char* text, unsigned length) {
    unsigned units = 0;
    for (unsigned i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        units += (c & 0xC0) != 0x80;  // one for each sequence
        units += c >= 0xF0;           // and one more for a four-byte one
    }
    return units;
}

NameCheck CheckEntryName(const char* name, unsigned length) {
    unsigned componentStart = 0;
    for (unsigned i = 0; i <= length; ++i) {
        const unsigned char c = i < length ? static_cast<unsigned char>(name[i]) : '/';
        if (c < 0x20 || c == '|' || (c < 0x40 && ((RefusedCharacters >> (c - 0x20)) & 1) != 0))
            return {NameFault::Character, i};
        if (!IsSeparator(static_cast<char>(c))) continue;
        // A separator first: no name at all, or a path from the root.
        if (i == 0) return {length == 0 ? NameFault::Empty : NameFault::Absolute, 0};
        const unsigned start = componentStart;
        const char* component = name + start;
        const unsigned componentLength = i - start;
        componentStart = i + 1;
        // Empty components, and the one behind a folder's trailing separator.
        if (componentLength == 0) continue;
        const char last = component[componentLength - 1];
        if (last == '.') {
            // "." stays where it is (bsdtar's "./name"), but names no file.
            if (componentLength == 1) {
                if (i == length) return {NameFault::NoFileName, start};
                continue;
            }
            return {componentLength == 2 && component[0] == '.' ? NameFault::ParentFolder : NameFault::TrailingDot,
                    start};
        }
        if (last == ' ') return {NameFault::TrailingBlank, start};
        if (IsDeviceName(component, componentLength)) return {NameFault::DeviceName, start};
    }
    return {Utf16Length(name, length) > MaxEntryNameUnits ? NameFault::TooLong : NameFault::None, 0};
}

bool LocateEntryName(const char*& text, unsigned& length, std::uint32_t storedCrc, std::uint16_t flags,
                     const std::uint8_t* extra, unsigned extraLength) {
    if ((flags & FlagUtf8Name) != 0) return true;
    const char* path = UnicodeExtraText(storedCrc, extra, extraLength, ExtraUnicodePath, length);
    if (path == nullptr) return false;
    text = path;
    return true;
}
