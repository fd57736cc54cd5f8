#pragma once
// The InputFeed and the OutputWindow: the byte-level machinery between the
// SelfImage, the Deflate decoder and the entry's output file. Both live in
// fixed storage (uninitialised data, no room in the image) and serve one
// entry at a time.
#include <cstdint>

constexpr unsigned WindowSize = 32768;  // the format's largest distance
// The stored copy reads and writes in chunks of this size: fewer calls.
constexpr unsigned StoredChunkSize = 262144;
// The Deflate decoder reads the entry's data in chunks of this size, behind
// the fewer than a word's bytes it has not taken yet.
constexpr unsigned InputChunkSize = StoredChunkSize;
// The decoder writes its output in pieces of this size: fewer calls to the
// system, and the window's move after each costs a ninth of a piece.
constexpr unsigned FlushSize = 262144;
// Behind the data in the InputBuffer and behind the output in the window:
// room for a word read or written past the end.
constexpr unsigned BufferSlack = 64;
// At most what one symbol writes past the flush point: a copy of 258 bytes
// and the words its last stores may reach beyond it.
constexpr unsigned WindowOverrun = 258 + BufferSlack;

struct FeedRecord {
    // InputFeed: the entry's compressed bytes, read from the SelfImage and,
    // for an encrypted entry, decrypted as read. The decoder takes them from
    // InputPos up to InputCount.
    std::uint32_t InputPos;
    std::uint32_t InputCount;
};
extern FeedRecord Feed;
// The stored copy's chunks, or the Deflate decoder's input.
extern std::uint8_t InputBuffer[StoredChunkSize + BufferSlack];
// OutputWindow: the last WindowSize bytes of output, then the output since
// the last flush. The decoder writes from OutputWindow + WindowSize on; at
// the flush point OutputWindow + WindowSize + FlushSize it flushes FlushSize
// bytes and moves everything behind them down by FlushSize.
extern std::uint8_t OutputWindow[WindowSize + FlushSize + WindowOverrun];

// Moves the bytes from InputPos on to the front of the InputBuffer and reads
// up to InputChunkSize more of the entry's data behind them. Never reads past
// the entry's data: RemainingInput counts the bytes not yet read. Returns the
// number of bytes read (0: the data has ended).
std::uint32_t ReadMoreInput();

// Writes `count` bytes of output from OutputWindow + WindowSize to
// OutputHandle and runs them through RunningCrc. Output past RemainingOutput
// is not written; it, a refused write and a pass the user has stopped mark
// the entry incomplete, and the decoder stops.
void FlushWindow(std::uint32_t count);
