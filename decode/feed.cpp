// Input feed, output window and the stored copy.
#include "decode/feed.h"

#include "archive/extract_state.h"
#include "archive/progress.h"
#include "archive/records.h"
#include "decode/crc.h"
#include "decode/decode.h"
#include "runtime/heap.h"
#include "startup/startup.h"

std::uint8_t* InputBuffer = nullptr;
std::uint16_t InputPos = 0;
std::uint32_t InputCount = 0;
std::uint8_t* OutputWindow = nullptr;
std::uint16_t WindowPos = 0;

namespace {

bool EntryIsEncrypted() { return (CurrentHeader.flags & FlagEncrypted) != 0; }

std::uint32_t ChunkSize() {
    return RemainingInput < static_cast<std::int32_t>(InputBufferSize) ? static_cast<std::uint32_t>(RemainingInput)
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
    if (count > RemainingOutput) {
        count = RemainingOutput;
        whole = false;
    }
    DWORD written = 0;
    if (!OutputRefused && count > 0 && (!WriteFile(OutputHandle, bytes, count, &written, nullptr) || written != count)) {
        OutputRefused = true;
        OutputError = GetLastError();
    }
    RemainingOutput -= written;
    CrcUpdate(bytes, static_cast<std::int32_t>(written), RunningCrc);
    // The user may stop the pass here: the entry then ends unfinished.
    if (!whole || OutputRefused || !ReportOutput(written)) EntryIncomplete = true;
    return !EntryIncomplete;
}

}  // namespace

int NextInputByte() {
    if (RemainingInput <= 0) return -1;
    if (InputPos >= InputCount) {
        // Everything read so far has been delivered, so the chunk asked for is
        // exactly what is left of the entry, up to one buffer.
        InputCount = ReadSelfImage(InputBuffer, ChunkSize());
        if (EntryIsEncrypted()) DecryptBuffer(InputBuffer, InputCount);
        InputPos = 0;
    }
    int result;
    if (InputCount == 0) {
        // The SelfImage ended early or the read failed: the data ends here.
        RemainingInput = 0;
        InputPos = 0;
        result = -1;
    } else {
        result = InputBuffer[InputPos++];
    }
    --RemainingInput;
    return result;
}

void FlushWindow() {
    WriteOutput(OutputWindow, WindowPos);
    WindowPos = 0;
}

void CopyStoredEntry() {
    if (RemainingInput <= 0) return;
    HeapBlock buffer(ChunkSize());
    while (RemainingInput > 0) {
        const std::uint32_t read = ReadSelfImage(buffer.bytes(), ChunkSize());
        if (read == 0) {
            // The SelfImage ended inside the entry; repeating the read would
            // never end.
            EntryIncomplete = true;
            return;
        }
        RemainingInput -= static_cast<std::int32_t>(read);
        if (EntryIsEncrypted()) DecryptBuffer(buffer.bytes(), read);
        if (!WriteOutput(buffer.bytes(), read)) return;
    }
}
