// Input feed, output window and the stored copy.
#include "decode/feed.h"

#include "decode/crc.h"
#include "decode/decode.h"
#include "decode/extract_state.h"
#include "decode/self_image.h"
#include "runtime/heap.h"

FeedRecord Feed;

namespace {

bool EntryIsEncrypted() { return (ExtractState.CurrentHeader.flags & FlagEncrypted) != 0; }

std::uint32_t ChunkSize() {
    return ExtractState.RemainingInput < static_cast<std::int32_t>(InputBufferSize) ? static_cast<std::uint32_t>(ExtractState.RemainingInput)
                                                                         : InputBufferSize;
}

void DecryptBuffer(std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) bytes[i] = DecryptByte(bytes[i]);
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

int NextInputByte() {
    if (ExtractState.RemainingInput <= 0) return -1;
    if (Feed.InputPos >= Feed.InputCount) {
        // Everything read so far has been delivered, so the chunk asked for is
        // exactly what is left of the entry, up to one buffer.
        Feed.InputCount = ReadSelfImage(Feed.InputBuffer, ChunkSize());
        if (EntryIsEncrypted()) DecryptBuffer(Feed.InputBuffer, Feed.InputCount);
        Feed.InputPos = 0;
    }
    int result;
    if (Feed.InputCount == 0) {
        // The SelfImage ended early or the read failed: the data ends here.
        ExtractState.RemainingInput = 0;
        Feed.InputPos = 0;
        result = -1;
    } else {
        result = Feed.InputBuffer[Feed.InputPos++];
    }
    --ExtractState.RemainingInput;
    return result;
}

void FlushWindow() {
    WriteOutput(Feed.OutputWindow, Feed.WindowPos);
    Feed.WindowPos = 0;
}

void CopyStoredEntry() {
    if (ExtractState.RemainingInput <= 0) return;
    HeapBlock buffer(ChunkSize());
    while (ExtractState.RemainingInput > 0) {
        const std::uint32_t read = ReadSelfImage(buffer.bytes(), ChunkSize());
        if (read == 0) {
            // The SelfImage ended inside the entry; repeating the read would
            // never end.
            ExtractState.EntryIncomplete = true;
            return;
        }
        ExtractState.RemainingInput -= static_cast<std::int32_t>(read);
        if (EntryIsEncrypted()) DecryptBuffer(buffer.bytes(), read);
        if (!WriteOutput(buffer.bytes(), read)) return;
    }
}
