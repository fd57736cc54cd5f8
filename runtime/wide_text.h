#pragma once
// Texts are UTF-8 everywhere in the stub, in String and in the fixed char
// buffers; the platform's calls take UTF-16. These helpers convert at the
// platform edge, for one call:
//
//     CreateFileW(WidePath(target), ...);
//     MessageBoxW(nullptr, WideText(message), WideText(caption), type);
#include "platform/platform.h"
#include "runtime/string.h"

// A UTF-8 text as UTF-16, for as long as the object lives (normally the one
// call it is written in).
class WideText {
public:
    explicit WideText(const char* text);
    explicit WideText(const String& text) : WideText(text.c_str()) {}
    ~WideText();
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    operator WCHAR*() const { return wide_; }
    LPARAM AsParam() const { return reinterpret_cast<LPARAM>(wide_); }
    // UTF-16 units before the terminator.
    unsigned length() const { return length_; }

protected:
    WCHAR* wide_;
    void* block_;  // where wide_ lies, from the heap
    unsigned length_;
};

// A file path as UTF-16. One that may pass the platform's ordinary limit is
// given in the extended-length form (\\?\ and the full path, \\?\UNC\ for a
// \\server\share path), which takes paths up to 32767 units.
class WidePath : public WideText {
public:
    explicit WidePath(const char* path);
    explicit WidePath(const String& path) : WidePath(path.c_str()) {}
};

// Puts a UTF-16 text into a buffer of `size` bytes as UTF-8. The callers'
// buffers hold three bytes for each unit the platform gives them.
void TextFromWide(const WCHAR* wide, char* buffer, int size);
// `count` bytes of text in the code page as UTF-8 in `out`, which has room
// for 3 * count + 1 bytes (UTF-8 takes at most three bytes for each UTF-16
// unit, and no byte gives more than one unit). `out` may be `bytes` itself.
// Returns the UTF-8 length and terminates the text. With `strict`, bytes that
// are not valid in the code page make the result negative: the bitwise
// complement of the length of a readable form, with U+FFFD for each of them.
int Utf8FromCodePage(UINT codePage, bool strict, const char* bytes, int count, char* out);
