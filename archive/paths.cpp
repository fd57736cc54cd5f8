// Text and path helpers for target paths below the ExtractFolder.
#include "archive/paths.h"

#include "archive/entry_names.h"
#include "platform/platform.h"
#include "runtime/wide_text.h"

std::uint16_t TextLength(const char* text) {
    std::uint16_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

char* ToBackslashes(char* text) {
    // Converts the whole text, however long: a cut-off conversion would leave
    // "/" in a path that callers then take as rewritten.
    for (char* p = text; *p != '\0'; ++p)
        if (*p == '/') *p = '\\';
    return text;
}

bool PathExists(char* text) {
    // The name is asked for directly: a search, even for a plain name, makes
    // Wine read the whole folder, which made each file cost time in
    // proportion to the files already in its folder. Windows takes "/" and
    // "\" alike, so a folder's text is tested as it stands.
    const std::uint16_t n = TextLength(text);
    if (n >= 1 && text[n - 1] == '\\') return FolderExists(text);
    return GetFileAttributesW(WidePath(ToBackslashes(text))) != INVALID_FILE_ATTRIBUTES;
}

String TextFromBuffer(const char* buffer, std::uint16_t count) {
    String text(buffer, count);
    const String::size_type zero = text.find('\0');
    if (zero != String::npos) text.resize(zero);
    return text;
}

String ParentPath(const String& path) {
    const String::size_type length = path.size();
    if (length == 3 && path.find(':') != String::npos) return path;
    String::size_type k = 0;  // 1-based position of the last separator or colon
    for (String::size_type i = 0; i < length; ++i)
        if (IsSeparator(path[i]) || path[i] == ':') k = i + 1;
    if (k == 0) return String();
    if (path[k - 1] == ':') return path.substr(0, k);
    if (k == 3 && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, k - 1);
}

void CreateFolderChain(const String& path) {
    String folder(path);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // A drive designator or an empty text ends the chain: roots are never made.
    if (folder.size() < 3) return;
    if (PathExists(folder)) return;
    // A text whose parent is no shorter ("CC:" of "CC:\x", " C:" of " C:\x",
    // "a:" of "a:b") cannot be a folder: the chain ends without making
    // anything, and the caller's check of the folder fails.
    const String parent = ParentPath(folder);
    if (parent.size() >= folder.size()) return;
    CreateFolderChain(parent);
    CreateDirectoryW(WidePath(folder), nullptr);
}

char* AddTrailingBackslash(char* text) {
    const std::uint16_t n = TextLength(text);
    if (n == 0 || text[n - 1] != '\\') {
        text[n] = '\\';
        text[n + 1] = '\0';
    }
    return text;
}

char* StripTrailingBackslash(char* text) {
    const std::uint16_t n = TextLength(text);
    if (n >= 1 && text[n - 1] == '\\') text[n - 1] = '\0';
    return text;
}

bool FolderExists(const char* path) {
    // The extended-length form takes only backslashes; the caller's text
    // keeps its own.
    String folder(path);
    const DWORD attributes = GetFileAttributesW(WidePath(ToBackslashes(&folder[0])));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

String FolderText(char* folderBuffer) {
    AddTrailingBackslash(folderBuffer);
    const std::uint16_t n = TextLength(folderBuffer);
    StripTrailingBackslash(folderBuffer);
    return TextFromBuffer(folderBuffer, n);
}
