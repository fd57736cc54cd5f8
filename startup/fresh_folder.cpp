// The fresh private folder of "##": made at start-up, removed at the end.
#include "startup/fresh_folder.h"

#include <cstdint>

#include "archive/driver.h"
#include "runtime/wide_text.h"
#include "startup/command_line.h"
#include "ui/dialogs.h"

FreshFolderRecord FreshFolder;

namespace {

// "sfx" and 16 letters, each of 4 random bits.
constexpr unsigned FreshNameLength = 3 + 16;
// Names tried before giving up: another one is tried only when the last one
// already existed, which chance alone makes unheard of.
constexpr int FreshNameAttempts = 4;
// The prefix of the extended form.
constexpr unsigned PrefixLength = 4;

using TempPathProc = DWORD(WINAPI*)(DWORD, LPWSTR);
using RandomProc = BOOLEAN(WINAPI*)(PVOID, ULONG);

// A function of a DLL of System32 (the stub loads from nowhere else).
void* SystemFunction(const char* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(LoadLibraryA(library), name));
}

}  // namespace

bool MakeFreshFolder() {
    // The extended form (\\?\ and the full path the platform gives for its
    // temporary folder), so that the removal reaches every path the setup may
    // make; a temporary folder on a server share has none, and gives no folder.
    WCHAR* const path = FreshFolder.Path;
    path[0] = path[1] = path[3] = '\\';
    path[2] = '?';
    WCHAR* const folder = path + PrefixLength;
    // GetTempPath2W (Windows 11, and 10 since 2022) gives the folder only
    // SYSTEM may use when the SFX runs as SYSTEM, where GetTempPathW gives
    // the shared Windows\Temp.
    auto tempPath = reinterpret_cast<TempPathProc>(SystemFunction("kernel32.dll", "GetTempPath2W"));
    if (tempPath == nullptr) tempPath = GetTempPathW;
    DWORD length = tempPath(MAX_PATH + 1, folder);
    if (length > MAX_PATH) length = 0;
    WCHAR* const name = folder + length;
    *name = 0;
    bool made = false;
    // Within the ordinary limit of the platform's calls, so that the folder
    // can be a program's current folder.
    if (length != 0 && length + FreshNameLength <= MAX_PATH - 12) {
        const auto random = reinterpret_cast<RandomProc>(SystemFunction("advapi32.dll", "SystemFunction036"));
        for (int attempt = 0; random != nullptr && attempt < FreshNameAttempts; ++attempt) {
            std::uint8_t bits[16];
            if (!random(bits, sizeof bits)) break;
            name[0] = 's';
            name[1] = 'f';
            name[2] = 'x';
            for (unsigned i = 0; i < 16; ++i) name[3 + i] = static_cast<WCHAR>('a' + (bits[i] & 15));
            name[FreshNameLength] = 0;
            // Never an existing folder: CreateDirectoryW makes a new one or fails.
            made = CreateDirectoryW(path, nullptr) != FALSE;
            if (made || GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        if (!made) *name = 0;
    }
    FreshFolder.Length = made ? PrefixLength + length + FreshNameLength : 0;
    TextFromWide(folder, StubOptions.defaultFolder, TextBufferSize);
    return made;
}

namespace {

// Each level takes a find record on the stack; deeper folders stay.
constexpr int MaxRemovalDepth = 128;
// Tries of the removal, and the pause before each after the first.
constexpr int RemovalAttempts = 9;
constexpr DWORD RemovalPause = 250;  // milliseconds

// Removes what the first `length` units of FreshFolder.Path name, found
// with `attributes`.
void RemovePath(unsigned length, DWORD attributes, int depth) {
    WCHAR* const path = FreshFolder.Path;
    path[length] = 0;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link is removed as itself, never entered: what it points to may lie
    // anywhere.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        // Read-only files (and folders) cannot be removed as they are.
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        if (folder && depth < MaxRemovalDepth) {
            path[length] = '\\';
            path[length + 1] = '*';
            path[length + 2] = 0;
            WIN32_FIND_DATAW found;
            const HANDLE find = FindFirstFileW(path, &found);
            if (find != INVALID_HANDLE_VALUE) {
                do {
                    const WCHAR* name = found.cFileName;
                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                    unsigned n = length + 1;
                    while (*name != 0 && n < FreshPathUnits - 3) path[n++] = *name++;
                    if (*name == 0) RemovePath(n, found.dwFileAttributes, depth + 1);
                } while (FindNextFileW(find, &found));
                FindClose(find);
            }
            path[length] = 0;
        }
    }
    if (folder) RemoveDirectoryW(path);
    else DeleteFileW(path);
}

}  // namespace

void RemoveFreshFolder() {
    const unsigned length = FreshFolder.Length;
    if (length == 0) return;
    WCHAR* const path = FreshFolder.Path;
    path[length] = 0;
    if (!StubOptions.installerMode || CommandLine.ExtractOnly) {
        RemoveDirectoryW(path);
        return;
    }
    // A program that has just ended may hold its files a moment longer (Wine
    // closes its handles after its end is signalled; a virus scanner may
    // look at a file): what stays is tried again, a few times.
    for (int attempt = 0; attempt < RemovalAttempts; ++attempt) {
        // The folder's own attributes (a link's are its own): should anything
        // have put a link in its place, the link goes, not its target.
        const DWORD attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) return;
        Sleep(attempt * RemovalPause);  // none before the first try
        RemovePath(length, attributes, 0);
    }
}
