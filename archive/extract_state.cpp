#include "archive/extract_state.h"

LocalEntryHeader CurrentHeader;
std::uint16_t EntryDosTime;
std::uint16_t EntryDosDate;
std::int32_t RemainingInput;
std::uint32_t RunningCrc;
HANDLE OutputHandle;  // set when an entry's file is created
CipherKeyState CipherKeys;
bool EntryIncomplete;
std::uint32_t RemainingOutput;
bool OutputRefused;
DWORD OutputError;
