// The end record, and the walk over local entries and central records in step.
#include "archive/directory.h"

#include "archive/name_decoding.h"
#include "archive/records.h"
#include "decode/extract_state.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "runtime/messages.h"

WalkRecord Walk;

namespace {

// The end record stands in the last 22 bytes plus at most a 65535-byte
// comment; a certificate table behind it starts on an 8-byte boundary.
constexpr unsigned EndSearchSize = EndRecordSize + 0xFFFF + 7;

const char DamagedText[] = "The archive is damaged or incomplete. Nothing has been extracted.";
// Zip64 sizes, a ZIP split into parts, entries that share bytes.
const char LayoutText[] = "The archive is not in a layout this program reads. Nothing has been extracted.";

bool ReadAt(std::uint32_t position, void* buffer, std::uint32_t count) {
    if (position > 0x7FFFFFFFu) return false;
    SeekArchive(static_cast<std::int32_t>(position), SeekFromStart);
    return SelfImage.ArchivePosition != -1 && ReadSelfImage(buffer, count) == count;
}

// The end of the ZIP: the file's end, or the start of an Authenticode
// certificate table that a signing tool appended behind the archive.
std::uint32_t ArchiveEnd() {
    const DWORD size = GetFileSize(SelfImage.Handle, nullptr);
    const std::uint32_t table = SelfImage.CertificateTable;
    if (table >= SelfImage.ArchiveBase && table < size && SelfImage.CertificateTableSize == size - table) return table;
    return size;
}

// Reads the end record. WalkEntry when the directory is found; otherwise why not.
WalkStep FindDirectory() {
    const std::uint32_t end = ArchiveEnd();
    if (end < SelfImage.ArchiveBase + EndRecordSize) return WalkDamaged;
    const std::uint32_t searched = end - SelfImage.ArchiveBase < EndSearchSize ? end - SelfImage.ArchiveBase : EndSearchSize;
    HeapBlock tail(searched);
    std::uint8_t* bytes = tail.bytes();
    if (!ReadAt(end - searched, bytes, searched)) return WalkDamaged;

    // The last end record whose comment reaches to the end (allowing the
    // padding in front of a certificate table); failing that, the last one
    // whose comment ends in front of the end: bytes were appended behind the
    // archive, which unzip and 7-Zip accept as well.
    for (std::uint32_t slack = 7;; slack = searched) {
        for (std::uint32_t at = searched - EndRecordSize + 1; at-- > 0;) {
            if (ReadLe32(bytes + at) != EndRecordSignature) continue;
            const std::uint32_t behind = searched - at - EndRecordSize;
            const std::uint16_t commentLength = ReadLe16(bytes + at + 20);
            if (commentLength > behind || behind - commentLength > slack) continue;
            const std::uint8_t* record = bytes + at;
            Walk.DirectoryEnd = end - searched + at;
            const std::uint16_t count = ReadLe16(record + 10);
            const std::uint32_t size = ReadLe32(record + 12);
            const std::uint32_t offset = ReadLe32(record + 16);
            // Zip64 records, or a ZIP split into parts.
            if (count == 0xFFFF || size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu ||
                (at >= Zip64LocatorSize && ReadLe32(record - Zip64LocatorSize) == Zip64LocatorSignature) ||
                ReadLe16(record + 4) != 0 || ReadLe16(record + 6) != 0 || ReadLe16(record + 8) != count)
                return WalkLayout;
            // The directory right in front of the end record.
            if (size > Walk.DirectoryEnd - SelfImage.ArchiveBase) return WalkDamaged;
            Walk.DirectoryCount = count;
            Walk.DirectoryStart = Walk.DirectoryEnd - size;
            // Offsets count from the ZIP's own start, or from the file's start
            // when the packer adjusted them. (Counted from anywhere else, they
            // would also let a ZIP stored in an entry of a cut archive pass for
            // the archive.)
            if (Walk.DirectoryStart - offset == SelfImage.ArchiveBase) Walk.OffsetBase = SelfImage.ArchiveBase;
            else if (Walk.DirectoryStart == offset) Walk.OffsetBase = 0;
            else return WalkDamaged;
            return WalkEntry;
        }
        if (slack == searched) return WalkDamaged;
    }
}

bool IsNextRecord(const std::uint8_t* bytes, std::uint32_t at) {
    const std::uint32_t signature = ReadLe32(bytes);
    return at == Walk.DirectoryStart || signature == Walk.LocalHeaderSignature || signature == ZeroedLocalSignature;
}

// Length of a data descriptor behind an entry's data that matches its central
// record: 12 or 16 bytes (without or with its signature), 20 or 24 with
// 64-bit sizes; 0 when none stands there (the next entry, the directory, or
// bytes that no record claims follow).
std::uint32_t DescriptorLength(std::uint32_t at, const LocalEntryHeader& central) {
    std::uint8_t bytes[28] = {};
    SeekArchive(static_cast<std::int32_t>(at), SeekFromStart);
    ReadSelfImage(bytes, sizeof bytes);
    const std::uint32_t skip = ReadLe32(bytes) == DataDescriptorSignature ? 4 : 0;
    const std::uint8_t* p = bytes + skip;
    if (ReadLe32(p) != central.crc32 || ReadLe32(p + 4) != central.compressedSize) return 0;
    // An empty entry's sizes read the same in both forms: the record that
    // follows tells them apart.
    const bool wide = ReadLe32(p + 12) == central.uncompressedSize && ReadLe32(p + 8) == 0 && ReadLe32(p + 16) == 0;
    if (wide && IsNextRecord(p + 20, at + skip + 20)) return skip + 20;
    if (ReadLe32(p + 8) == central.uncompressedSize) return skip + 12;
    return wide ? skip + 20 : 0;
}

// True when no two entries share a byte: sorted by their starts, each ends
// before the next begins. (Shell's sort with odd gaps that halve down to 1: a
// few bytes of code, and quick enough for 65535 entries in any order.)
bool SpansApart(EntrySpan* spans, unsigned count) {
    EntrySpan* const last = spans + count;
    for (unsigned gap = count; gap > 1;) {
        gap = gap / 2 | 1;
        for (EntrySpan* p = spans + gap; p < last; ++p) {
            for (EntrySpan* q = p; q >= spans + gap && q[-static_cast<int>(gap)].start > q->start; q -= gap) {
                const EntrySpan swapped = *q;
                *q = q[-static_cast<int>(gap)];
                q[-static_cast<int>(gap)] = swapped;
            }
        }
    }
    for (EntrySpan* p = spans + 1; p < last; ++p)
        if (p[-1].end > p->start) return false;
    return true;
}

void ReportBadArchive(WalkStep step) {
    String text(step == WalkLayout ? LayoutText : DamagedText);
    // The entry where the walk went wrong; none when the end record is at fault.
    if (!Walk.WalkName.empty()) {
        text += "\nEntry: ";
        text += Walk.WalkName.c_str();
    }
    ShowStartupMessage(text.c_str(), "");
}

// A local field agrees with the directory's; a streamed entry may leave it zero.
bool Agrees(std::uint32_t local, std::uint32_t central, bool streamed) {
    return local == central || (streamed && local == 0);
}

}  // namespace

void ResetWalk() {
    Walk.ArchiveVerified = false;
    Walk.DirectoryCount = 0;
    Walk.DirectoryStart = Walk.DirectoryEnd = Walk.OffsetBase = 0;
    Walk.EntrySizes.clear();
    Walk.WalkName.clear();
    Walk.WalkNameDecoded = false;
    Walk.WalkIndex = 0xFFFF;
    Walk.WalkDataStart = Walk.WalkAttributes = 0;
    Walk.NextCentral = 0;
    Walk.EntrySpans = nullptr;
}

void StartWalk() {
    Walk.NextCentral = Walk.DirectoryStart;
    Walk.WalkIndex = 0xFFFF;
    Walk.WalkName.clear();
    Walk.LocalHeaderSignature = 0x04034B51u;
    --Walk.LocalHeaderSignature;
}

WalkStep NextEntry() {
    const std::uint16_t index = static_cast<std::uint16_t>(Walk.WalkIndex + 1);
    if (index == Walk.DirectoryCount) return Walk.NextCentral == Walk.DirectoryEnd ? WalkEnd : WalkDamaged;

    // The central record and its name.
    std::uint8_t record[CentralHeaderSize];
    if (Walk.NextCentral > Walk.DirectoryEnd - CentralHeaderSize || !ReadAt(Walk.NextCentral, record, CentralHeaderSize) ||
        ReadLe32(record) != CentralHeaderSignature)
        return WalkDamaged;
    LocalEntryHeader central;
    ParseLocalEntryHeader(record + 2, central);  // the central fields from offset 6 match the local layout
    const std::uint32_t localOffset = ReadLe32(record + 42);
    Walk.WalkIndex = index;
    // The entry's one name is the central record's, as every lister shows it
    // (a record cut short is found damaged below).
    Walk.WalkName = ReadEntryName(central.nameLength, central.extraLength, central.flags, Walk.WalkNameDecoded);
    Walk.NextCentral += CentralHeaderSize + central.nameLength + central.extraLength + ReadLe16(record + 32);
    if (Walk.NextCentral > Walk.DirectoryEnd) return WalkDamaged;
    if (central.compressedSize == 0xFFFFFFFFu || central.uncompressedSize == 0xFFFFFFFFu ||
        localOffset == 0xFFFFFFFFu)
        return WalkLayout;

    // The local header: where the directory says, behind the archive's start
    // and in front of the directory (so that no sum below overflows).
    if (localOffset > Walk.DirectoryStart - Walk.OffsetBase) return WalkDamaged;
    const std::uint32_t start = localOffset + Walk.OffsetBase;
    if (start < SelfImage.ArchiveBase) return WalkDamaged;
    SeekArchive(static_cast<std::int32_t>(start), SeekFromStart);
    if (!ReadLocalEntry()) return WalkDamaged;
    LocalEntryHeader& local = ExtractState.CurrentHeader;
    // The local header must name the same entry, in whatever bytes and
    // fields it says it.
    bool localDecoded;
    const String localName = ReadEntryName(local.nameLength, local.extraLength, local.flags, localDecoded);
    constexpr std::uint16_t ComparedFlags = FlagEncrypted | FlagDataDescriptor | 0x0800;
    if (localName != Walk.WalkName || localDecoded != Walk.WalkNameDecoded || local.method != central.method ||
        ((local.flags ^ central.flags) & ComparedFlags) != 0)
        return WalkDamaged;
    const bool streamed = (local.flags & FlagDataDescriptor) != 0;
    // A header written before its sizes were known may hold the Zip64
    // marker in both (its extra field then holds them); the directory's
    // sizes, used from here on, must fit the data's bounds.
    const bool zip64 = local.compressedSize == 0xFFFFFFFFu && local.uncompressedSize == 0xFFFFFFFFu;
    if (!Agrees(local.crc32, central.crc32, streamed) ||
        (!zip64 && (!Agrees(local.compressedSize, central.compressedSize, streamed) ||
                    !Agrees(local.uncompressedSize, central.uncompressedSize, streamed))))
        return WalkDamaged;
    if (Walk.EntrySizes.size() >= 4u * Walk.DirectoryCount) {
        for (int i = 0; i < 4; ++i) Walk.EntrySizes[4u * index + i] = static_cast<char>(central.uncompressedSize >> (8 * i));
    }
    local.crc32 = central.crc32;
    local.compressedSize = central.compressedSize;
    local.uncompressedSize = central.uncompressedSize;
    ExtractState.RemainingInput = static_cast<std::int32_t>(central.compressedSize);

    // The data, and any descriptor behind it, must end in front of the
    // directory (which lies below 2 GiB, so no sum here overflows).
    const std::uint32_t dataStart = start + LocalHeaderSize + local.nameLength + local.extraLength;
    if (dataStart > Walk.DirectoryStart || central.compressedSize > Walk.DirectoryStart - dataStart) return WalkDamaged;
    const std::uint32_t dataEnd = dataStart + central.compressedSize;
    const std::uint32_t descriptor = DescriptorLength(dataEnd, central);
    if (descriptor > Walk.DirectoryStart - dataEnd) return WalkDamaged;
    if (Walk.EntrySpans != nullptr) Walk.EntrySpans[index] = {start, dataEnd + descriptor};
    Walk.WalkDataStart = dataStart;
    Walk.WalkAttributes = ReadLe32(record + 38);
    SeekArchive(static_cast<std::int32_t>(dataStart), SeekFromStart);
    return WalkEntry;
}

std::uint32_t EntrySize(int index) {
    if (index < 0 || 4u * static_cast<unsigned>(index) + 4 > Walk.EntrySizes.size()) return 0;
    return ReadLe32(reinterpret_cast<const std::uint8_t*>(Walk.EntrySizes.data()) + 4 * index);
}

bool VerifyArchive() {
    Walk.ArchiveVerified = false;
    Walk.WalkName.clear();
    WalkStep step = FindDirectory();
    if (step == WalkEntry) {
        Walk.EntrySizes.assign(4u * Walk.DirectoryCount, '\0');
        HeapBlock spans(8u * Walk.DirectoryCount + 8);
        Walk.EntrySpans = reinterpret_cast<EntrySpan*>(spans.bytes());
        StartWalk();
        do step = NextEntry();
        while (step == WalkEntry);
        if (step == WalkEnd && !SpansApart(Walk.EntrySpans, Walk.DirectoryCount)) {
            // Which entries share bytes is not told: any two of them may.
            Walk.WalkName.clear();
            step = WalkLayout;
        }
        Walk.EntrySpans = nullptr;
    }
    if (step != WalkEnd) {
        ReportBadArchive(step);
        return false;
    }
    Walk.ArchiveVerified = true;
    return true;
}
