#pragma once
// Where the ZIP of an input lies. A self-extractor (a file that begins with a
// Windows program's headers) is read as the stub reads itself: its archive
// starts behind the program's image and options block, and ends where the
// certificate table of a signed file begins. That table must hold the
// signature and nothing else: bytes hidden behind the signature leave it
// valid, so a file that has any is refused.
#include <cstdint>

#include "input_file.h"

namespace mksfx {

struct ZipSpan {
    std::uint64_t start = 0;  // the stub's archive base; 0 for a plain ZIP
    std::uint64_t end = 0;    // the certificate table of a signed file, else the file's end
    // As the security directory gives it; the size is 0 in a file not signed.
    std::uint32_t certificateTable = 0;
    std::uint32_t certificateTableSize = 0;
};

// Throws an InputError that names the file when its headers put a
// certificate table anywhere but at the file's end behind the archive, or
// when the table holds anything beside one Authenticode signature and the
// zero padding up to the next 8-byte boundary.
ZipSpan FindZipSpan(InputFile& in);

}  // namespace mksfx
