// Input feed, output window and the stored copy.
#include "decode/feed.h"

#include "decode/crc.h"
#include "decode/decode.h"
#include "decode/extract_state.h"
#include "decode/self_image.h"

FeedRecord Feed;
std::uint8_t InputBuffer[StoredChunkSize + BufferSlack];
std::uint8_t OutputWindow[WindowSize + FlushSize + WindowOverrun];

namespace {

// Reads up to `limit` bytes of what is left of the entry's data to `to`,
// decrypting them when the entry is encrypted. A read that delivers nothing
// (the SelfImage ended early, or the read failed) ends the data.
std::uint32_t ReadEntryData(std::uint8_t* to, std::uint32_t limit) {
    if (ExtractState.RemainingInput <= 0) return 0;
    std::uint32_t want = static_cast<std::uint32_t>(ExtractState.RemainingInput);
    if (want > limit) want = limit;
    const std::uint32_t read = ReadSelfImage(to, want);
    ExtractState.RemainingInput = read == 0 ? 0 : ExtractState.RemainingInput - static_cast<std::int32_t>(read);
    if (ExtractState.CurrentHeader.flags & FlagEncrypted) DecryptBytes(to, to, read);
    return read;
}

// Writes what the entry may still write of `count` bytes and runs it through
// RunningCrc. False once the entry has to stop: too much output, or a refused
// write (after which nothing more is written).
bool WriteOutput(const std::uint8_t* bytes, std::uint32_t count) {
    bool whole = true;
    if (count > ExtractState.RemainingOutput) {
        count = ExtractState.RemainingOutput;
        whole = false;
    }
    DWORD written = 0;
    if (!ExtractState.OutputRefused && count > 0 && (!WriteFile(ExtractState.OutputHandle, bytes, count, &written, nullptr) || written != count)) {
        ExtractState.OutputRefused = true;
        ExtractState.OutputError = GetLastError();
    }
    ExtractState.RemainingOutput -= written;
    CrcUpdate(bytes, static_cast<std::int32_t>(written), ExtractState.RunningCrc);
    // The user may stop the pass here: the entry then ends unfinished.
    if (!whole || ExtractState.OutputRefused || !ReportOutput(written)) ExtractState.EntryIncomplete = true;
    return !ExtractState.EntryIncomplete;
}

}  // namespace

std::uint32_t ReadMoreInput() {
    // The bytes not taken yet: fewer than the decoder's margin.
    std::uint32_t kept = 0;
    for (std::uint32_t i = Feed.InputPos; i < Feed.InputCount; ++i) InputBuffer[kept++] = InputBuffer[i];
    Feed.InputPos = 0;
    const std::uint32_t read = ReadEntryData(InputBuffer + kept, InputChunkSize);
    Feed.InputCount = kept + read;
    return read;
}

void FlushWindow(std::uint32_t count) { WriteOutput(OutputWindow + WindowSize, count); }

void CopyStoredEntry() {
    while (ExtractState.RemainingInput > 0) {
        const std::uint32_t read = ReadEntryData(InputBuffer, StoredChunkSize);
        if (read == 0) {
            // The SelfImage ended inside the entry; repeating the read would
            // never end.
            ExtractState.EntryIncomplete = true;
            return;
        }
        if (!WriteOutput(InputBuffer, read)) return;
    }
}
