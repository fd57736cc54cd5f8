// The process's command line and the functions the stub looks up by name:
// GetTempPath2W and RtlGenRandom.
#include <strings.h>
#include <sys/random.h>

#include <deque>
#include <string>

#include "platform/posix/posix_internal.h"

namespace {

// The UTF-16 text GetCommandLineW hands out; it holds only the program name until a test sets it.
std::u16string& CommandLineText() {
    static std::u16string text = u"sfx.exe";
    return text;
}

std::string& SystemTempFolder() {
    static std::string folder;
    return folder;
}

std::deque<BYTE>& QueuedRandomBytes() {
    static std::deque<BYTE> bytes;
    return bytes;
}

// Reached only through GetProcAddress, which offers it only while a temp folder is set, so the
// folder is not empty here. A missing trailing '/' is added, so /tmp/x becomes /tmp/x/; a short
// buffer gets the needed size back.
DWORD WINAPI TempPath2(DWORD bufferLength, LPWSTR buffer) {
    std::string folder = SystemTempFolder();
    if (folder.back() != '/') folder += '/';
    return CopyOutWide(folder, buffer, bufferLength);
}

// Queued test bytes come first, in order. getrandom fills the rest, looping over short reads; a
// read of zero or an error returns FALSE with part of the buffer filled.
BOOLEAN WINAPI GenRandom(PVOID buffer, ULONG length) {
    BYTE* bytes = static_cast<BYTE*>(buffer);
    auto& queued = QueuedRandomBytes();
    for (; length > 0 && !queued.empty(); --length) {
        *bytes++ = queued.front();
        queued.pop_front();
    }
    while (length > 0) {
        const ssize_t got = getrandom(bytes, length, 0);
        if (got <= 0) return FALSE;
        bytes += got;
        length -= static_cast<ULONG>(got);
    }
    return TRUE;
}

}  // namespace

void SetCommandLineForTesting(const char* commandLine) {
    CommandLineText() = Utf16FromText(CP_UTF8, commandLine ? commandLine : "sfx.exe");
}

// The pointer stays valid until the command line is set again.
LPWSTR GetCommandLineW() { return &CommandLineText()[0]; }

void SetSystemTempFolderForTesting(const char* folder) { SystemTempFolder() = folder ? folder : ""; }

void QueueRandomBytesForTesting(const BYTE* bytes, std::size_t count) {
    QueuedRandomBytes().insert(QueuedRandomBytes().end(), bytes, bytes + count);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (module == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // GetTempPath2W is offered only while a temp folder is set; otherwise the lookup fails with
    // ERROR_PROC_NOT_FOUND.
    if (module == LoadLibraryA("kernel32.dll") && std::string(name) == "GetTempPath2W" && !SystemTempFolder().empty())
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&TempPath2));
    if (module == LoadLibraryA("advapi32.dll") && std::string(name) == "SystemFunction036")
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&GenRandom));
    SetLastError(127);  // ERROR_PROC_NOT_FOUND
    return nullptr;
}
