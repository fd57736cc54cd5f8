/*
 * Defines the shared ExtractState record and resets it to hold no entry.
 */
#include "decode/extract_state.h"

ExtractStateRecord ExtractState;

void ResetExtractState() {
    ExtractState = ExtractStateRecord();
    // Zeroing leaves a null handle, so "no output file" is marked explicitly.
    ExtractState.OutputHandle = INVALID_HANDLE_VALUE;
}
