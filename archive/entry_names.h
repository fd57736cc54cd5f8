#pragma once
// Entry names: where a record keeps its name, and which names may be written
// below the target folder. One rule for the stub, which refuses what breaks
// it, and for mksfx, which refuses to pack it; plain procedures over bytes,
// free of platform calls.
#include <cstdint>

// "\" and "/" both separate components.
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The longest name, in characters as the platform counts them (UTF-16 units).
constexpr unsigned MaxEntryNameUnits = 255;

// The length of a UTF-8 text in UTF-16 units, as the platform counts the
// characters of a name.
unsigned Utf16Length(const char* text, unsigned length);

// Why a name is refused.
enum class NameFault : std::uint8_t {
    None,
    Empty,
    TooLong,        // more than MaxEntryNameUnits characters
    Absolute,       // a leading separator: a path from the root
    Character,      // a zero byte, a control character, a colon (a drive or a data
                    // stream), or one of * ? < > " | that Windows refuses
    ParentFolder,   // a ".." component, which leads outside the folder
    NoFileName,     // a file's last component is "."; it names a folder, not a file
    TrailingDot,    // a component ends in a dot, which Windows drops ("x." would write "x")
    TrailingBlank,  // a component ends in a blank, which Windows drops
    DeviceName,     // a component Windows opens as a device, whatever its folder
};

// A name's fault, and where it was found: the byte offset of the character
// or the component at fault (0 for the faults of the whole name).
struct NameCheck {
    NameFault fault;
    unsigned at;
};

// Checks a name as decoded (UTF-8). Components are separated by "/" or "\";
// a trailing separator marks a folder entry and ends no component; empty
// components count for nothing. A "." component stays where it is, so
// bsdtar's "./name" and "./" pass, but a file whose last component is "."
// names no file. Device names are CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, CLOCK$, and COM and LPT with a digit or a superscript
// 1, 2 or 3, in any letter case and with any extension (Windows looks at the
// part before the first dot, trailing blanks dropped).
NameCheck CheckEntryName(const char* name, unsigned length);

// Where an entry's name is, and in which encoding. `text` and `length` give
// the stored bytes and come back as the name's: with flag bit 11 the stored
// bytes in UTF-8; otherwise the UTF-8 of an Info-ZIP Unicode Path field that
// belongs to the stored bytes (UnicodeExtraText, by `storedCrc`, their
// CRC-32); otherwise the stored bytes in the OEM code page, as DOS and
// Windows zippers write them (437 in the West, and always for mksfx). True
// when the name's text is UTF-8.
bool LocateEntryName(const char*& text, unsigned& length, std::uint32_t storedCrc, std::uint16_t flags,
                     const std::uint8_t* extra, unsigned extraLength);
