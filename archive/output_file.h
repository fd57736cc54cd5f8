#pragma once
// The output file of an entry. The user's file is replaced only by a whole,
// verified one: where a file stands, the entry is written to a temporary
// file beside it, which takes the file's place once its size and CRC-32 are
// right; where none stands, it is written in place and removed again unless
// it is verified. Either way it is opened without write sharing.
#include "platform/platform.h"
#include "runtime/string.h"

enum class OutputFileOutcome {
    Created,   // ExtractState.OutputHandle is open
    Kept,      // the file exists and overwriting is off: nothing was opened
    NoFolder,  // a folder of the path is missing and could not be made
    Refused,   // no file could be made (a folder in its place among the reasons)
};

class OutputFile {
public:
    OutputFile() = default;
    // Closes and removes the file unless Commit succeeded: Cancel, a failure
    // or a full disk leaves the user's file as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the file for `target` (its "/" become "\"; the text must outlive
    // this object) into OutputHandle: the target itself when nothing stands
    // there (missing folders of the path are made first), a temporary file
    // in its folder when a file stands there and `overwrite` is set.
    // Refused: OutputError says why.
    OutputFileOutcome Create(String& target, bool overwrite);
    // The entry is verified: the file gets the entry's time, is closed and,
    // if temporary, takes the target's place, whose attributes go with it.
    // False, with OutputError set, when any of that fails.
    bool Commit(const String& target);

private:
    bool TryCreate(const String& path);
    const String* made_ = nullptr;  // the file made, once there is one: the target or temporary_
    String temporary_;
    DWORD replaced_ = INVALID_FILE_ATTRIBUTES;  // the attributes of the file it is to replace
    bool committed_ = false;
};

// Why the platform refused a file operation with `error`, in words (the
// text may live in a buffer that the next call overwrites).
const char* FailureReason(DWORD error);
