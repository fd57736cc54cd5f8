#pragma once
// The archive as its central directory describes it. Every walk goes through
// the central records in their order and reads each entry's local header
// where its record says: it must stand inside the archive with a name that
// decodes to the same text and with the same method and flags, and its data
// must end in front of the directory. The entries may stand in any order and
// with bytes between them that no record claims, but no two may share a
// byte. Sizes and CRC-32 of entries written in
// streamed form come from the central record.
#include <cstdint>

#include "runtime/string.h"

struct EntrySpan {
    std::uint32_t start, end;
};

struct WalkRecord {
    // Set by a successful VerifyArchive: the passes walk only a verified archive.
    bool ArchiveVerified;
    // Entries of the archive, as its end record counts them; the file offsets
    // of the first central record and of the end record; what the stored
    // local offsets are counted from (the ZIP's own start, or the file's).
    std::uint16_t DirectoryCount;
    std::uint32_t DirectoryStart;
    std::uint32_t DirectoryEnd;
    std::uint32_t OffsetBase;
    // The entries' uncompressed sizes, four bytes each, for the progress
    // shown during extraction.
    String EntrySizes;
    // While the archive is verified (null otherwise): the file bytes each
    // entry takes, from its local header to the end of its data or
    // descriptor, by directory index, so that entries sharing bytes are found.
    EntrySpan* EntrySpans;

    // Of the entry the last NextEntry read: its name, decoded from the
    // central record (name_decoding.h), and whether it decoded (otherwise
    // WalkName is a readable form); its index in the directory, the file
    // position of its first data byte, and the external attributes of its
    // central record.
    String WalkName;
    bool WalkNameDecoded;
    std::uint16_t WalkIndex;
    std::uint32_t WalkDataStart;
    std::uint32_t WalkAttributes;

    std::uint32_t NextCentral;  // the next central record
    // The local-header signature the walk compares with; set at the start of
    // every walk so that the image holds no complete copy of the signature
    // bytes (an SFX would otherwise find its own code as an entry).
    std::uint32_t LocalHeaderSignature;
};
extern WalkRecord Walk;

// Forgets the archive: nothing verified, no walk under way.
void ResetWalk();

// The uncompressed size of the entry at this place in the directory, as the
// last verification read it; 0 for a place the directory does not have.
std::uint32_t EntrySize(int index);

// WalkLayout: the archive is whole as far as can be told, but laid out in a
// way the stub does not read (Zip64 sizes, several parts, shared bytes).
enum WalkStep { WalkEntry, WalkEnd, WalkDamaged, WalkLayout };

// Starts a walk at the first entry. VerifyArchive must have found the
// directory.
void StartWalk();
// Reads the next entry: its central record and its local header, checked
// against each other. WalkEntry: ExtractState.CurrentHeader and the walk's
// values describe it, and the SelfImage stands at its data. WalkEnd:
// every entry has been read and the records fill the directory exactly.
WalkStep NextEntry();

// Finds the end record and walks the whole archive once. False: the archive
// is damaged or in a form the stub cannot read; the user has been told which,
// and at which entry.
bool VerifyArchive();
