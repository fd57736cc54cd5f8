#pragma once
// Entry names as their writers meant them, as the stub's texts. The stored
// name bytes, the general-purpose flags and the extra field of a record give
// the name in UTF-8.
#include <cstdint>

#include "archive/entry_names.h"
#include "runtime/string.h"

// Decodes a name where LocateEntryName (entry_names.h) finds it: UTF-8 by
// flag bit 11 or a Unicode Path field, otherwise the bytes in the system's
// OEM code page.
// `decoded` is false when the name does not decode: bytes declared UTF-8 that
// are not are never guessed, and the text is then a readable form for the
// refusal, with U+FFFD for each invalid byte. A zero byte would end the name
// for every platform call, so a name that holds one does not decode either,
// and shows "?" for it; an empty name does not decode and shows as "".
// Needs the CrcTable.
String DecodeEntryName(const char* stored, int storedLength, std::uint16_t flags, const char* extra, int extraLength,
                       bool& decoded);

// Reads an entry name and the extra field behind it at the SelfImage's
// position, which is left behind the extra field, and decodes the name. A
// name cut short by the end of the file does not decode.
String ReadEntryName(std::uint16_t nameLength, std::uint16_t extraLength, std::uint16_t flags, bool& decoded);

// The name rule of entry_names.h for a decoded name: false when it is refused.
inline bool IsSafeEntryName(const String& name) {
    return CheckEntryName(name.data(), name.size()).fault == NameFault::None;
}
