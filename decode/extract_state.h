#pragma once
// ExtractState: the process-wide record of the entry being extracted. The
// walk fills the header, the driver sets the rest for each entry, and the
// decoders advance it.
#include <cstdint>

#include "decode/zip_records.h"
#include "platform/platform.h"

struct CipherKeyState {
    std::uint32_t key0;
    std::uint32_t key1;
    std::uint32_t key2;
};

struct ExtractStateRecord {
    LocalEntryHeader CurrentHeader;
    std::uint16_t EntryDosTime;
    std::uint16_t EntryDosDate;
    // Compressed bytes of the entry not yet delivered (excluding the 12-byte
    // encryption header of an encrypted entry).
    std::int32_t RemainingInput;
    std::uint32_t RunningCrc;
    HANDLE OutputHandle;
    CipherKeyState CipherKeys;
    // Set by a decoder when the entry's output is known to be incomplete: the
    // compressed data ended before the final block, the data was unusable, or
    // the output could not all be written. The driver then fails the entry
    // even if the CRC happens to match.
    bool EntryIncomplete;
    // Bytes the entry may still write: its declared size. Output beyond it is
    // not written and stops the entry (damaged data, or a bomb).
    std::uint32_t RemainingOutput;
    // Set when a write of the entry's output was refused (a full disk, a
    // failed device); OutputError holds the platform's reason. The entry
    // stops there.
    bool OutputRefused;
    DWORD OutputError;
};
extern ExtractStateRecord ExtractState;

// No entry: every field zero, no output file.
void ResetExtractState();

// The progress hook of the pass that runs the decoders: `count` more bytes of
// the current entry are written. False once the user has asked to stop; the
// decoder then ends the entry unfinished. Supplied by the dialogs (ui/).
bool ReportOutput(std::uint32_t count);
