// The output file of an entry. The common case, a new file in a folder that
// exists, costs one call, and it is written in place: an existence test of
// the target first would make Wine look for the missing name twice, reading
// its whole folder each time, and a temporary file would cost a rename per
// file. Only when the creation fails are the target and its folder looked
// at, as the overwrite rule and the folder chain need them.
#include "archive/output_file.h"

#include <cstdint>

#include "decode/extract_state.h"
#include "archive/paths.h"
#include "runtime/wide_text.h"

namespace {

// A folder where the file should go: the reason given for it.
constexpr DWORD FolderInTheWay = ERROR_ALREADY_EXISTS;
// Names tried for a temporary file before giving up.
constexpr unsigned TemporaryNameTries = 16;

}  // namespace

bool OutputFile::TryCreate(const String& path) {
    // CREATE_NEW: never opens what stands there. Without write sharing, a
    // second writer of the same name fails instead of mixing its bytes in.
    ExtractState.OutputHandle =
        CreateFileW(WidePath(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ExtractState.OutputHandle == INVALID_HANDLE_VALUE) {
        ExtractState.OutputError = GetLastError();
        return false;
    }
    made_ = &path;
    return true;
}

OutputFileOutcome OutputFile::Create(String& target, bool overwrite) {
    ToBackslashes(&target[0]);
    if (TryCreate(target)) return OutputFileOutcome::Created;
    const DWORD attributes = GetFileAttributesW(WidePath(target));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        String parent = ParentPath(target);
        CreateFolderChain(parent);
        // A file where the folder should be is no folder: one message ends the
        // pass, rather than one failure for every entry in it.
        if (!FolderExists(parent.c_str())) return OutputFileOutcome::NoFolder;
        return TryCreate(target) ? OutputFileOutcome::Created : OutputFileOutcome::Refused;
    }
    // Only an existing file is kept; a folder in its place is a failure.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ExtractState.OutputError = FolderInTheWay;
        return OutputFileOutcome::Refused;
    }
    if (!overwrite) return OutputFileOutcome::Kept;
    replaced_ = attributes;
    // "~sfx", eight letters from the clock and ".tmp", in the target's folder
    // (so that the rename never crosses disks); a name taken, by another SFX
    // writing there too, is passed over.
    String::size_type folderEnd = target.size();
    while (target[folderEnd - 1] != '\\') --folderEnd;
    temporary_.append(target.c_str(), folderEnd);
    temporary_ += "~sfxaaaaaaaa.tmp";
    char* letters = &temporary_[folderEnd + 4];
    DWORD number = GetTickCount();
    for (unsigned tries = 0; tries < TemporaryNameTries; ++tries, ++number) {
        for (int i = 0; i < 8; ++i) letters[i] = static_cast<char>('a' + ((number >> 4 * i) & 15));
        if (TryCreate(temporary_)) return OutputFileOutcome::Created;
    }
    return OutputFileOutcome::Refused;
}

bool OutputFile::Commit(const String& target) {
    FILETIME local, utc;
    // A DOS date that names no day leaves the file with its current time.
    if (DosDateTimeToFileTime(ExtractState.EntryDosDate, ExtractState.EntryDosTime, &local) &&
        LocalFileTimeToFileTime(&local, &utc))
        SetFileTime(ExtractState.OutputHandle, &utc, &utc, &utc);
    committed_ = CloseHandle(ExtractState.OutputHandle) != 0;
    ExtractState.OutputHandle = INVALID_HANDLE_VALUE;
    ExtractState.OutputError = GetLastError();
    if (committed_ && made_ == &temporary_) {
        // A read-only file is not replaced: it loses the attribute first, and
        // gets its own back if the replacement fails. The new file has the
        // entry's attributes (the attribute pass), none of the old file's.
        const WidePath wideTarget(target);
        if (replaced_ & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(wideTarget, FILE_ATTRIBUTE_NORMAL);
        committed_ = MoveFileExW(WidePath(temporary_), wideTarget, MOVEFILE_REPLACE_EXISTING) != 0;
        if (!committed_) {
            // The temporary file was made in the same folder, so the folder
            // takes new files: a refusal means that the file is open elsewhere.
            ExtractState.OutputError = ERROR_SHARING_VIOLATION;
            SetFileAttributesW(wideTarget, replaced_);
        }
    }
    return committed_;
}

OutputFile::~OutputFile() {
    if (ExtractState.OutputHandle != INVALID_HANDLE_VALUE) {
        CloseHandle(ExtractState.OutputHandle);
        ExtractState.OutputHandle = INVALID_HANDLE_VALUE;
    }
    if (!committed_ && made_ != nullptr) DeleteFileW(WidePath(*made_));
}

const char* FailureReason(DWORD error) {
    // Each error with words, and the number of its words below.
    static const struct {
        std::uint8_t error;
        std::uint8_t words;
    } known[] = {
        {ERROR_ACCESS_DENIED, 0}, {ERROR_WRITE_PROTECT, 0},    {ERROR_SHARING_VIOLATION, 1},    {ERROR_DISK_FULL, 2},
        {ERROR_HANDLE_DISK_FULL, 2}, {ERROR_FILENAME_EXCED_RANGE, 3}, {FolderInTheWay, 4},
    };
    static const char reasons[] =
        "Access is denied.\0"
        "The file is in use by another program.\0"
        "The disk is full.\0"
        "The path is too long.\0"
        "A folder of that name is in the way.";
    static char number[24];
    for (const auto& k : known) {
        if (k.error != error) continue;
        const char* reason = reasons;
        for (int n = k.words; n > 0; --n) reason += TextLength(reason) + 1;
        return reason;
    }
    wsprintfA(number, "Error code %u.", static_cast<unsigned>(error));
    return number;
}
