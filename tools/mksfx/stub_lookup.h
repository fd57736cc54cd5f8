#pragma once
// Where the stub comes from: the file --stub names or, without it, the first
// of the places where an unpacked or installed mksfx keeps its stub.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mksfx {

// Names a stub kept outside mksfx's own folders.
constexpr const char StubVariable[] = "KOVARIN_SFX_STUB";

class InputFile;

// Where the image at the start of `file` ends as its headers say
// (startup/image_end.h); 0 when its first bytes are no image's headers.
std::uint32_t ImageEndOf(InputFile& file);

// The stub's bytes: a Windows program whose headers describe the whole file
// (the shipped stub's 32768 bytes, or another length). Without `given`:
// sfx.exe beside mksfx, then the install's data folder, then
// $KOVARIN_SFX_STUB. When none is there, the InputError lists every place
// looked at.
std::vector<std::uint8_t> ReadStub(const std::optional<std::string>& given, const char* argv0);

// One line for --version: the stub that would be used, its size and CRC-32,
// or where it was looked for.
std::string DescribeStub(const std::optional<std::string>& given, const char* argv0);

}  // namespace mksfx
