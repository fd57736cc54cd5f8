#pragma once
// Entry names as their writers meant them. The stored name bytes, the
// general-purpose flags and the extra field of a record give the name as the
// stub's text (UTF-8).
#include <cstdint>

#include "runtime/string.h"

// General-purpose flag bit 11: the name (and comment) are UTF-8.
constexpr std::uint16_t FlagUtf8Name = 0x0800;
// Info-ZIP's Unicode Path extra field: version 1, the CRC-32 of the stored
// name, then the name in UTF-8.
constexpr std::uint16_t UnicodePathExtraId = 0x7075;

// Decodes a name: with bit 11 the stored bytes are UTF-8; otherwise a Unicode
// Path field whose CRC-32 matches the stored bytes gives the UTF-8 name;
// otherwise the bytes are in the system's OEM code page, as DOS and Windows
// zippers write them.
// `decoded` is false when the name does not decode: bytes declared UTF-8 that
// are not are never guessed, and the text is then a readable form for the
// refusal, with U+FFFD for each invalid byte. A zero byte would end the name
// for every platform call, so a name that holds one does not decode either;
// its text ends before it.
// Needs the CrcTable.
String DecodeEntryName(const char* stored, int storedLength, std::uint16_t flags, const char* extra, int extraLength,
                       bool& decoded);

// Reads an entry name and the extra field behind it at the SelfImage's
// position, which is left behind the extra field, and decodes the name. A
// name cut short by the end of the file does not decode.
String ReadEntryName(std::uint16_t nameLength, std::uint16_t extraLength, std::uint16_t flags, bool& decoded);
