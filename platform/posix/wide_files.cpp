// The wide file calls of the Linux platform layer: UTF-16 names become the
// UTF-8 names that the 8-bit calls take, and UTF-8 results become UTF-16.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/posix_internal.h"

std::string FileNameFromWide(LPCWSTR wide) {
    std::string name = Utf8FromUtf16(wide);
    // \\?\ asks Windows to take the path as it stands; here every path is.
    if (name.compare(0, 4, "\\\\?\\") == 0) name.erase(0, 4);
    return name;
}

// The length counts UTF-16 units, not bytes: 'é' is two UTF-8 bytes but one unit. A buffer that is
// too small gets nothing written and the needed size back. For example, "abc" with length 3
// returns 4; with length 4 it is copied and 3 is returned.
DWORD CopyOutWide(const std::string& text, LPWSTR buffer, DWORD length) {
    const std::u16string wide = Utf16FromText(CP_UTF8, text);
    if (wide.size() + 1 > length) return static_cast<DWORD>(wide.size() + 1);
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(wide.size());
}

// A null name is passed on as null, so the 8-bit call decides how it fails.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    if (fileName == nullptr) return CreateFileA(nullptr, desiredAccess, shareMode, security, creationDisposition,
                                                flagsAndAttributes, templateFile);
    return CreateFileA(FileNameFromWide(fileName).c_str(), desiredAccess, shareMode, security, creationDisposition,
                       flagsAndAttributes, templateFile);
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
    return SetFileAttributesA(FileNameFromWide(fileName).c_str(), attributes);
}

DWORD GetFileAttributesW(LPCWSTR fileName) { return GetFileAttributesA(FileNameFromWide(fileName).c_str()); }

BOOL DeleteFileW(LPCWSTR fileName) { return DeleteFileA(FileNameFromWide(fileName).c_str()); }

BOOL MoveFileExW(LPCWSTR existingName, LPCWSTR newName, DWORD flags) {
    return MoveFileExA(FileNameFromWide(existingName).c_str(), FileNameFromWide(newName).c_str(), flags);
}

namespace {

// The wide record is zeroed first, so every field not copied here reads as zero. A name too long
// for MAX_PATH units leaves cFileName empty.
void WidenFindData(const WIN32_FIND_DATAA& narrow, WIN32_FIND_DATAW& wide) {
    std::memset(&wide, 0, sizeof wide);
    wide.dwFileAttributes = narrow.dwFileAttributes;
    wide.ftCreationTime = narrow.ftCreationTime;
    wide.ftLastAccessTime = narrow.ftLastAccessTime;
    wide.ftLastWriteTime = narrow.ftLastWriteTime;
    wide.nFileSizeHigh = narrow.nFileSizeHigh;
    wide.nFileSizeLow = narrow.nFileSizeLow;
    CopyOutWide(narrow.cFileName, wide.cFileName, MAX_PATH);
}

}  // namespace

// The wide record is filled only on success; on failure it is left as it was.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW findData) {
    WIN32_FIND_DATAA narrow;
    const HANDLE find = FindFirstFileA(pattern ? FileNameFromWide(pattern).c_str() : nullptr, &narrow);
    if (find != INVALID_HANDLE_VALUE) WidenFindData(narrow, *findData);
    return find;
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
    WIN32_FIND_DATAA narrow;
    if (!FindNextFileA(find, &narrow)) return FALSE;
    WidenFindData(narrow, *findData);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security) {
    return CreateDirectoryA(FileNameFromWide(pathName).c_str(), security);
}

BOOL RemoveDirectoryW(LPCWSTR pathName) { return RemoveDirectoryA(FileNameFromWide(pathName).c_str()); }

BOOL SetCurrentDirectoryW(LPCWSTR pathName) { return SetCurrentDirectoryA(FileNameFromWide(pathName).c_str()); }

// Works through a 4096-byte 8-bit buffer. A failure, or a path that does not fit there, gives 0
// rather than a needed size; otherwise the result is CopyOutWide's, in UTF-16 units.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    char path[4096];
    const DWORD length = GetCurrentDirectoryA(sizeof path, path);
    return length == 0 || length >= sizeof path ? 0 : CopyOutWide(path, buffer, bufferLength);
}

// Same path through a 4096-byte buffer as GetCurrentDirectoryW: 0 on failure or overflow,
// otherwise CopyOutWide's result.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    char path[4096];
    const DWORD length = GetTempPathA(sizeof path, path);
    return length == 0 || length >= sizeof path ? 0 : CopyOutWide(path, buffer, bufferLength);
}

// The name is measured in UTF-16 units and must exist. When both pointers are the same buffer, the
// text is already in place and no copy is made.
DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength) {
    // No short names here: an existing path is its own short form.
    std::u16string text;
    for (const WCHAR* at = longPath; *at != 0; ++at) text += *at;
    if (GetFileAttributesA(FileNameFromWide(longPath).c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (text.size() + 1 > bufferLength) return static_cast<DWORD>(text.size() + 1);
    if (shortPath != longPath) std::memcpy(shortPath, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(text.size());
}

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
    if (filePart != nullptr) *filePart = nullptr;
    const std::string name = ToPosixPath(FileNameFromWide(fileName).c_str());
    if (name.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string full = name;
    if (name[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr) {
            SetLastErrorFromErrno(errno);
            return 0;
        }
        full = std::string(here) + "/" + name;
    }
    // "." and ".." are resolved on the text, as Windows resolves them.
    std::vector<std::string> parts;
    // Each pass takes the text up to the next '/'. start may reach the size, which yields one
    // empty part and ends the loop.
    std::string::size_type start = 1;
    while (start <= full.size()) {
        std::string::size_type end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        const std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    if (result.empty()) result = "/";
    // A trailing separator stays: it names the folder itself.
    if (result != "/" && full.back() == '/') result += '/';
    return CopyOutWide(result, buffer, bufferLength);
}

// The wide copy is cut at size-1 units and terminated, so the return stays below size. For
// example, with size 5, a 9-unit name copies 4 units and returns 4.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    char name[4096];
    GetModuleFileNameA(module, name, sizeof name);
    if (size == 0) return 0;
    // As on Windows: a name that does not fit is cut and still terminated.
    const std::u16string wide = Utf16FromText(CP_UTF8, name);
    const DWORD copied = static_cast<DWORD>(wide.size() < size ? wide.size() : size - 1);
    std::memcpy(fileName, wide.data(), copied * sizeof(WCHAR));
    fileName[copied] = 0;
    return copied;
}
