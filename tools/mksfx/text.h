#pragma once
// Texts inside the tool are UTF-8. These turn the 8-bit code pages that ZIP
// names and older options blocks use into UTF-8 (by the tables the POSIX
// platform layer converts with), check UTF-8 from outside, and compare names
// as Windows does, without regard to letter case.
#include <cstddef>
#include <string>

namespace mksfx {

bool IsAscii(const std::string& text);
// Well-formed UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const std::string& text);

std::string Cp437ToUtf8(const std::string& bytes);
std::string Cp1252ToUtf8(const std::string& bytes);

// Text for messages: UTF-8 as it is; control characters and bytes that
// are not UTF-8 as \xNN.
std::string Shown(const std::string& text);

// Each letter replaced by its capital where Windows file names treat the
// two as one letter; everything else unchanged. `utf8` must be well-formed.
std::string UpperCase(const std::string& utf8);

}  // namespace mksfx
