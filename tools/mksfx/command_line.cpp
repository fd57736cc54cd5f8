/*
 * Builds an argv-style array of UTF-8 texts, ending in a null pointer. On Windows it takes them
 * from the UTF-16 command line. Elsewhere, or when that split yields nothing, it copies main's own
 * arguments.
 */
#include "command_line.h"

#ifdef _WIN32
// windows.h first: shellapi.h relies on its definitions.
#include <windows.h>
#include <shellapi.h>
#endif

namespace mksfx {

namespace {

#ifdef _WIN32
std::string ToUtf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // A length of 1 is the terminating zero alone, so an empty argument or a failed conversion (0)
    // gives an empty string.
    if (length <= 1) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], length, nullptr, nullptr);
    utf8.pop_back();  // the terminating zero
    return utf8;
}
#endif

}  // namespace

Utf8CommandLine::Utf8CommandLine(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) texts_.push_back(ToUtf8(wide[i]));
        LocalFree(wide);
    }
    SetConsoleOutputCP(CP_UTF8);
#endif
    if (texts_.empty()) texts_.assign(argv, argv + argc);
    // The pointers are taken only after texts_ is complete, since a later push_back could move the
    // strings they point into.
    for (std::string& text : texts_) pointers_.push_back(&text[0]);
    pointers_.push_back(nullptr);
}

}  // namespace mksfx
