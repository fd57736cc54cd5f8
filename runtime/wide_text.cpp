// Conversions between the stub's UTF-8 texts and the platform's UTF-16.
#include "runtime/wide_text.h"

#include <cstring>

#include "runtime/heap.h"

namespace {

// The ordinary path limit of the platform's calls: MAX_PATH, less the 12
// units that folder creation keeps for an 8.3 name.
constexpr unsigned OrdinaryPathLimit = MAX_PATH - 12;
// The longest path of the extended form, its terminator and 8 spare units.
constexpr unsigned ExtendedPathUnits = 32768 + 8;

}  // namespace

WideText::WideText(const char* text) {
    // No byte gives more than one unit, and the terminator is counted.
    const unsigned size = static_cast<unsigned>(std::strlen(text)) + 1;
    wide_ = static_cast<WCHAR*>(block_ = GetMem(size * sizeof(WCHAR)));
    length_ = static_cast<unsigned>(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide_, static_cast<int>(size))) - 1;
}

WideText::~WideText() { FreeMem(block_); }

WidePath::WidePath(const char* path) : WideText(path) {
    // Paths already in the extended form are left as they are.
    if (length_ < OrdinaryPathLimit || (wide_[0] == '\\' && wide_[1] == '\\' && wide_[2] == '?')) return;
    // The prefix turns off the platform's own clean-up of the path, so the
    // path is made full first: relative parts, "." and ".." resolved. It is
    // put 6 units in, where the longer prefix ends.
    WCHAR* const full = static_cast<WCHAR*>(GetMem(ExtendedPathUnits * sizeof(WCHAR)));
    full[6] = 0;  // what a failed call leaves: a path that names nothing
    GetFullPathNameW(wide_, ExtendedPathUnits - 6, full + 6, nullptr);
    FreeMem(block_);
    block_ = full;
    // \\?\ goes before a drive path; \\server\share becomes \\?\UNC\server\share.
    const bool server = full[6] == '\\';
    wide_ = server ? full : full + 2;
    wide_[0] = wide_[1] = wide_[3] = '\\';
    wide_[2] = '?';
    if (server) {
        full[4] = 'U';
        full[5] = 'N';
        full[6] = 'C';
    }
}

void TextFromWide(const WCHAR* wide, char* buffer, int size) {
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, buffer, size, nullptr, nullptr);
}

int Utf8FromCodePage(UINT codePage, bool strict, const char* bytes, int count, char* out) {
    HeapBlock block(static_cast<unsigned>(count) * sizeof(WCHAR) + sizeof(WCHAR));
    WCHAR* const wide = reinterpret_cast<WCHAR*>(block.bytes());
    // An empty text is valid, though the platform refuses to convert it; an
    // invalid one is converted again, leniently, for its readable form.
    bool valid = true;
    int units;
    while ((units = MultiByteToWideChar(codePage, strict ? MB_ERR_INVALID_CHARS : 0, bytes, count, wide, count)) == 0 &&
           strict && count != 0)
        strict = valid = false;
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, units, out, 3 * count, nullptr, nullptr);
    out[length] = '\0';
    return valid ? length : ~length;
}
