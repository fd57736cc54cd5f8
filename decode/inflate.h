#pragma once
// The Deflate decoder's constant lists and per-entry state (RFC 1951), shared
// with the code table builder and the tests.
#include <cstdint>

// Symbols 257..285 of the literal/length code: base length and extra bits.
// 286 and 287 do not occur in valid data: they decode as invalid codes.
extern const std::uint16_t LengthBase[29];
extern const std::uint8_t LengthExtra[29];
// Distance symbols 0..29; 30 and 31 have no entry and decode as invalid codes.
extern const std::uint16_t DistanceBase[30];
extern const std::uint8_t DistanceExtra[30];
extern const std::uint8_t CodeLengthOrder[19];

// Why the decoding of the current entry stopped before its final block;
// NotStopped while it goes on. The decoders tell their callers nothing: the
// driver judges an entry by EntryIncomplete and its CRC. Tests read the reason.
enum DecodeFault : std::uint8_t {
    NotStopped,
    StopInputEnded,           // the data ran out, or bits past its end were used
    StopOutputEnded,          // a refused write, output beyond the declared size, or Cancel
    StopInvalidLiteralCode,   // an unused literal/length code, or symbol 286 or 287
    StopInvalidDistanceCode,  // an unused distance code, or symbol 30 or 31
    StopNoDistanceCode,       // a length symbol where the distance code has no codes
    StopBadCodeLengthCode,    // the code-length code is incomplete, oversubscribed or empty
    StopInvalidCodeLength,    // an unused code of the code-length code
    StopRepeatPastLengths,    // a repeat beyond the HLIT + HDIST lengths
    StopBadLiteralCode,       // the literal/length code is incomplete, oversubscribed or empty
    StopBadDistanceCode,      // the distance code is oversubscribed
    StopInvalidBlockType,     // block type 3, which RFC 1951 reserves
    StopStoredLengthMismatch, // a stored block whose NLEN is not the complement of its LEN
};
// Set afresh when an entry's decoding begins.
extern DecodeFault DecodingStopped;
