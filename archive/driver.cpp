// The extraction driver: list and extract passes over the local entries.
#include "archive/driver.h"

#include "archive/attributes.h"
#include "archive/directory.h"
#include "archive/entry_names.h"
#include "archive/exit_codes.h"
#include "archive/name_decoding.h"
#include "archive/output_file.h"
#include "archive/paths.h"
#include "archive/records.h"
#include "archive/selection.h"
#include "decode/decode.h"
#include "decode/extract_state.h"
#include "runtime/heap.h"
#include "runtime/messages.h"
#include "runtime/wide_text.h"

ExtractPassRecord ExtractPass;

void ResetExtractPass() {
    ExtractPass.ExtractFolder[0] = '\0';
    ExtractPass.OverwriteExisting = true;
    ExtractPass.CurrentPassword.clear();
    ExtractPass.ExtractSucceeded = false;
    ExtractPass.CancelRequested = false;
    ExtractPass.Running = false;
    ExtractPass.FirstFailure.clear();
    ExtractPass.FailedEntries = 0;
    ExtractPass.FilesKept = false;
    ExtractPass.WrittenEntries.clear();
}

namespace {

constexpr int PasswordPrompts = 3;

void NoteFailure(const String& name, const char* reason) {
    if (ExtractPass.FailedEntries++ != 0) return;
    ExtractPass.FirstFailure = name;
    ExtractPass.FirstFailure += ": ";
    ExtractPass.FirstFailure += reason;
}

// Marks a pass as running for as long as it is in scope.
class PassInProgress {
public:
    PassInProgress() { ExtractPass.Running = true; }
    ~PassInProgress() { ExtractPass.Running = false; }
    PassInProgress(const PassInProgress&) = delete;
    PassInProgress& operator=(const PassInProgress&) = delete;
};


// The message for a path that the platform refused: one it cannot take is
// reported as too long, not as a fault of the archive or of the disk. (Out
// of line: two callers, and the image counts every byte.)
__attribute__((noinline)) const char* RefusalText(const char* text) {
    return GetLastError() == ERROR_FILENAME_EXCED_RANGE ? "Path too long " : text;
}

// A box about the entry `entry`, which failed for `reason`: `text` and
// `name`, and with `platformRefused` a line that says why the platform
// refused the file (OutputError). OK goes on with the next entry, Cancel
// ends the pass as the Cancel button does.
void EntryFailure(const char* text, const String& name, const String& entry, const char* reason,
                  bool platformRefused = false) {
    NoteFailure(entry, reason);
    String message(text);
    message += name;
    if (platformRefused) {
        message += '\n';
        message += FailureReason(ExtractState.OutputError);
    }
    if (ShowMessage(message.c_str(), "", MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) ExtractPass.CancelRequested = true;
}

enum PasswordOutcome { PasswordFits, PasswordWrong, PasswordNotGiven };

// The password stage of an encrypted entry: the remembered password first,
// then at most three prompts, each naming the entry.
PasswordOutcome FindEntryPassword(const String& name) {
    HeapBlock header(2 * EncryptionHeaderSize);
    std::uint8_t* bytes = header.bytes();
    const std::uint32_t read = ReadSelfImage(bytes, EncryptionHeaderSize);
    for (std::uint32_t i = read; i < EncryptionHeaderSize; ++i) bytes[i] = 0;
    for (int i = 0; i < EncryptionHeaderSize; ++i) bytes[EncryptionHeaderSize + i] = bytes[i];

    const std::uint32_t timeAndDate = TimeAndDate(ExtractState.CurrentHeader);
    const LocalEntryHeader& entry = ExtractState.CurrentHeader;
    String& password = ExtractPass.CurrentPassword;
    if (!password.empty() &&
        CheckEncryptionHeader(bytes, EncryptionHeaderSize, entry.flags, timeAndDate, entry.crc32, password))
        return PasswordFits;
    for (int prompt = 0; prompt < PasswordPrompts && !ExtractPass.CancelRequested; ++prompt) {
        if (!AskPassword(name, prompt > 0, password)) return PasswordNotGiven;
        if (CheckEncryptionHeader(bytes, EncryptionHeaderSize, entry.flags, timeAndDate, entry.crc32, password))
            return PasswordFits;
    }
    return PasswordWrong;
}

enum class EntryOutcome { Next, EndWalk };

// The folder `folder` of the entry `name` could not be made. Without the
// target folder every entry would fail alike: one message naming it ends the
// pass. Otherwise something inside the target (a file of this archive or one
// that was there) stands in the way of this entry alone. (The ExtractFolder
// has lost its trailing backslash to FolderText by now.)
EntryOutcome FolderRefused(const String& name, const String& folder) {
    const char* text = RefusalText("Error in directory ");
    const char* shown = ToBackslashes(ExtractPass.ExtractFolder);
    const bool noTarget = !FolderExists(shown);
    if (noTarget) {
        ShowMessage(text, shown, MB_ICONEXCLAMATION);
        return EntryOutcome::EndWalk;
    }
    EntryFailure(text, folder, name, "cannot create the file");
    return EntryOutcome::Next;
}

// Writes a folder entry: the folder with its missing parents, and no file.
EntryOutcome ExtractFolderEntry(HWND list, const String& name, String& target) {
    ToBackslashes(&target[0]);
    // A folder that was there before keeps its own attributes.
    if (!PathExists(target)) {
        CreateFolderChain(target);
        if (!PathExists(target)) {
            target.pop_back();
            return FolderRefused(name, target);
        }
        MarkWritten(target);
    }
    DeselectCurrent(list);
    return EntryOutcome::Next;
}

// Steps of one selected entry in an extract pass, from the target path to the
// CRC verdict. The SelfImage stands at the entry's data.
EntryOutcome ExtractSelectedEntry(HWND dialog, HWND list, const String& name) {
    String target = FolderText(ExtractPass.ExtractFolder);
    target += '\\';
    target += name;
    if (name.back() == '/' || name.back() == '\\') return ExtractFolderEntry(list, name, target);

    OutputFile output;
    switch (output.Create(target, ExtractPass.OverwriteExisting)) {
        case OutputFileOutcome::Created: break;
        case OutputFileOutcome::Kept:
            ExtractPass.FilesKept = true;
            DeselectCurrent(list);
            return EntryOutcome::Next;
        case OutputFileOutcome::NoFolder: return FolderRefused(name, ParentPath(target));
        case OutputFileOutcome::Refused:
            EntryFailure("Cannot open file ", target, name, "cannot create the file", true);
            return EntryOutcome::Next;
    }

    ShowEntryProgress(dialog, name);
    ExtractState.RunningCrc = 0xFFFFFFFFu;
    ExtractState.RemainingInput = static_cast<std::int32_t>(ExtractState.CurrentHeader.compressedSize);
    if (ExtractState.CurrentHeader.flags & FlagEncrypted) ExtractState.RemainingInput -= EncryptionHeaderSize;
    ExtractState.RemainingOutput = ExtractState.CurrentHeader.uncompressedSize;
    ExtractState.EntryIncomplete = false;
    ExtractState.OutputRefused = false;
    ShowEntryProgress(dialog, name);

    if (ExtractState.CurrentHeader.method == MethodStored) CopyStoredEntry();
    else DecodeDeflateEntry();

    // Whatever stops the entry short of a verified file removes what it
    // wrote, the temporary file or the new one: the user's file stays.
    // Stopped by the user: the pass ends.
    if (ExtractPass.CancelRequested && ExtractState.EntryIncomplete) return EntryOutcome::EndWalk;
    if (ExtractState.OutputRefused) {
        EntryFailure("Cannot write file ", target, name, "cannot write", true);
    } else if (ExtractState.EntryIncomplete || ExtractState.RemainingOutput != 0) {
        NoteFailure(name, "damaged data");
    } else if ((ExtractState.RunningCrc ^ 0xFFFFFFFFu) != ExtractState.CurrentHeader.crc32) {
        // A wrong password passes the one-byte check once in 256 times.
        NoteFailure(name, ExtractState.CurrentHeader.flags & FlagEncrypted ? "CRC error (wrong password?)" : "CRC error");
    } else if (!output.Commit(target)) {
        EntryFailure("Cannot write file ", target, name, "cannot write", true);
    } else {
        MarkWritten(target);
        DeselectCurrent(list);
    }
    return EntryOutcome::Next;
}

}  // namespace

void ExtractEntries(HWND dialog, int listId, bool listMode) {
    // One pass at a time: the walk owns the SelfImage's position and ExtractState.
    if (ExtractPass.Running) return;
    PassInProgress running;

    ExtractPass.ExtractSucceeded = false;
    bool entryVerdict = false;
    ExtractPass.FailedEntries = 0;
    ExtractPass.FilesKept = false;
    // Nothing is listed or written from an archive that is not whole.
    if (!Walk.ArchiveVerified && !VerifyArchive()) {
        RunExitCode = ExitUnreadable;
        return;
    }

    const HWND list = GetDlgItem(dialog, listId);
    ResetCurrentRow();
    if (listMode) Clear(list);
    StartWrittenSet();
    RowsByEntry rows(list);

    StartWalk();
    WalkStep step;
    while ((step = NextEntry()) == WalkEntry) {
        const LocalEntryHeader header = ExtractState.CurrentHeader;
        // A name that does not decode (an empty one too) is listed in a
        // readable form and refused below.
        const String& name = Walk.WalkName;

        EntryOutcome outcome = EntryOutcome::Next;
        if (listMode) {
            AddName(list, name, Walk.WalkIndex);
        } else if (rows.IsEntrySelected(Walk.WalkIndex)) {
            // Everything that can refuse the entry is checked before a password
            // is asked or a file is touched. Each failure names the entry and
            // lets the user go on with the next one or stop.
            entryVerdict = true;
            if (!Walk.WalkNameDecoded || !IsSafeEntryName(name)) {
                EntryFailure("Invalid filename ", name, name, "invalid name");
            } else if ((header.method != MethodStored && header.method != MethodDeflated) ||
                       (header.flags & FlagStrongEncryption)) {
                EntryFailure("Unknown compression type ", name, name, "unknown method");
            } else {
                const PasswordOutcome password = (header.flags & FlagEncrypted) ? FindEntryPassword(name) : PasswordFits;
                if (password == PasswordFits) outcome = ExtractSelectedEntry(dialog, list, name);
                // The prompt left without a password skips the entry.
                else if (password == PasswordNotGiven) NoteFailure(name, "no password");
                else if (!ExtractPass.CancelRequested)
                    EntryFailure("Wrong password, not extracted: ", name, name, "wrong password");
            }
            EntryDone(header.uncompressedSize);
            if (ExtractPass.CancelRequested && outcome == EntryOutcome::Next) outcome = EntryOutcome::EndWalk;
        }
        if (outcome == EntryOutcome::EndWalk) break;
    }
    ShowLastEntry(dialog);
    if (step == WalkDamaged || step == WalkLayout) {
        // The file changed since it was verified: nothing it says can be trusted.
        Walk.ArchiveVerified = false;
        VerifyArchive();
        return;
    }

    if (!listMode) ApplyAttributes();

    if (listMode) {
        if (Count(list) == 0) {
            ShowMessage("Cannot read archive header", "", MB_ICONEXCLAMATION);
            RunExitCode = ExitUnreadable;
        }
    } else if (ExtractPass.CancelRequested) {
        ShowMessage("Extraction cancelled.", "", MB_ICONEXCLAMATION);
        RunExitCode = ExitCancelled;
    } else if (entryVerdict) {
        if (CountSelected(list) == 0) {
            ShowMessage("All files have been successfully extracted.",
                        ExtractPass.FilesKept ? "\nExisting files were not overwritten." : "", MB_ICONINFORMATION);
            ExtractPass.ExtractSucceeded = true;
            RunExitCode = ExitCompleted;
        } else {
            String text("Couldn't extract the selected files.");
            if (ExtractPass.FailedEntries != 0) {
                char count[40];
                wsprintfA(count, "\nFailed entries: %u. First:\n", ExtractPass.FailedEntries);
                text += count;
                text += ExtractPass.FirstFailure;
            }
            ShowMessage(text.c_str(), "", MB_ICONHAND);
            RunExitCode = ExitFailed;
        }
    }
}
