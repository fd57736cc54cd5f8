#pragma once
// Shared between the files of the Linux platform layer.
#include <sys/stat.h>

#include <string>

#include "platform/posix/windows.h"

// A Windows path text as a POSIX path: every "\" becomes "/".
std::string ToPosixPath(const char* path);
// The POSIX descriptor behind a file handle, or -1.
int FileDescriptorOf(HANDLE handle);
// Sets the thread's last error from an errno value.
void SetLastErrorFromErrno(int error);
// True when a handle of this process holds the file `info` describes open
// without FILE_SHARE_DELETE, so that it may not be removed or replaced.
bool OpenWithoutDeleteSharing(const struct stat& info);
// True, with ERROR_ACCESS_DENIED as the last error, when the POSIX path lies
// below the write-protected folder (simulated_disk.h); with `onlyIfNew`, only
// when nothing stands there yet.
bool RefusedAsWriteProtected(const std::string& path, bool onlyIfNew);

// UTF-16 and the 8-bit code pages of the layer (code_pages.cpp).
std::string Utf8FromUtf16(LPCWSTR wide);
std::u16string Utf16FromText(UINT codePage, const std::string& text);
std::string TextFromUtf16(UINT codePage, const std::u16string& wide);
// A wide file name as the UTF-8 name the 8-bit calls take: without the
// extended-length prefix.
std::string FileNameFromWide(LPCWSTR wide);
// Copies a UTF-8 text as UTF-16 into a caller's buffer of `length` units, as
// the Windows calls do: the text's length on success, the size needed
// (terminator included) when it does not fit.
DWORD CopyOutWide(const std::string& text, LPWSTR buffer, DWORD length);

// Closes the handle of a program ShellExecuteExW started (shell.cpp); false
// for any other handle.
bool CloseProcessHandle(HANDLE handle);
