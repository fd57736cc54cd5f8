#pragma once
// Where a Windows program's image ends in its file, as its own headers say.
// The OptionsBlock or the archive follows there. Free of platform calls: the
// stub, the packaging tool and the tests share it.
#include <cstdint>

#include "decode/zip_records.h"

// The file's first bytes that hold the headers this reads: the DOS header,
// the PE headers and the section table (the stub's take 512).
constexpr std::uint32_t ImageHeadersSize = 1024;

// The end of the section data that the headers in `headers` (the first
// `count` bytes of a file) describe: the largest PointerToRawData +
// SizeOfRawData of the section table. 0 when the bytes are not the headers of
// an image, when the section table reaches past them, or when a section would
// end from 2 GiB on, past what the stub can read.
inline std::uint32_t ImageEnd(const std::uint8_t* headers, std::uint32_t count) {
    if (count < 64) return 0;
    // The DOS header's last field: where the PE headers start.
    const std::uint32_t pe = ReadLe32(headers + 0x3C);
    if (pe > count - 24 || ReadLe32(headers + pe) != 0x4550) return 0;  // "PE\0\0"
    std::uint32_t end = 0;
    // The section table follows the optional header.
    std::uint32_t at = pe + 24 + ReadLe16(headers + pe + 20);
    for (std::uint32_t left = ReadLe16(headers + pe + 6); left > 0; --left, at += 40) {
        if (at > count - 40) return 0;
        const std::uint32_t size = ReadLe32(headers + at + 16);
        const std::uint32_t start = ReadLe32(headers + at + 20);
        if (size == 0) continue;  // zero-initialised data: nothing in the file
        if (start + size < start) return 0;
        if (start + size > end) end = start + size;
    }
    return end <= 0x7FFFFFFFu ? end : 0;
}
