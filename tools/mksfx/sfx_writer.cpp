/*
 * Writes a self-extractor as one stream: the stub's image, an optional options block, and then a
 * ZIP archive whose offsets count from the start of the whole file. Calls must come in order: the
 * constructor, then BeginEntry, WriteData (with RestartData to start an entry's data over), and
 * FinishEntry for each entry, then Finish once. Every write that extends the file goes through
 * CheckRoom, so it is refused before the file passes MaxSelfImageSize. FinishEntry seeks back to
 * rewrite each local header once the entry's CRC and sizes are known.
 */
#include "sfx_writer.h"

#include "errors.h"

namespace mksfx {

// Fields follow the ZIP local header's order; the name and extra field come after the fixed 30
// bytes.
std::vector<std::uint8_t> LocalHeaderBytes(const ArchiveEntry& entry) {
    std::vector<std::uint8_t> bytes;
    PutLe32(bytes, LocalEntrySignature);
    PutLe16(bytes, entry.versionNeeded);
    PutLe16(bytes, entry.flags);
    PutLe16(bytes, entry.method);
    PutLe16(bytes, entry.dosTime);
    PutLe16(bytes, entry.dosDate);
    PutLe32(bytes, entry.crc);
    PutLe32(bytes, entry.compressedSize);
    PutLe32(bytes, entry.uncompressedSize);
    PutLe16(bytes, static_cast<std::uint32_t>(entry.name.size()));
    PutLe16(bytes, static_cast<std::uint32_t>(entry.localExtra.size()));
    bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
    bytes.insert(bytes.end(), entry.localExtra.begin(), entry.localExtra.end());
    return bytes;
}

namespace {

// Like the local header, with the made-by version, comment length, disk number, attributes and the
// local header's offset added.
std::vector<std::uint8_t> CentralHeaderBytes(const ArchiveEntry& entry) {
    std::vector<std::uint8_t> bytes;
    PutLe32(bytes, CentralHeaderSignature);
    PutLe16(bytes, entry.versionMadeBy);
    PutLe16(bytes, entry.versionNeeded);
    PutLe16(bytes, entry.flags);
    PutLe16(bytes, entry.method);
    PutLe16(bytes, entry.dosTime);
    PutLe16(bytes, entry.dosDate);
    PutLe32(bytes, entry.crc);
    PutLe32(bytes, entry.compressedSize);
    PutLe32(bytes, entry.uncompressedSize);
    PutLe16(bytes, static_cast<std::uint32_t>(entry.name.size()));
    PutLe16(bytes, static_cast<std::uint32_t>(entry.centralExtra.size()));
    PutLe16(bytes, static_cast<std::uint32_t>(entry.comment.size()));
    PutLe16(bytes, 0);  // disk number
    PutLe16(bytes, entry.internalAttributes);
    PutLe32(bytes, entry.externalAttributes);
    PutLe32(bytes, entry.localOffset);
    bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
    bytes.insert(bytes.end(), entry.centralExtra.begin(), entry.centralExtra.end());
    bytes.insert(bytes.end(), entry.comment.begin(), entry.comment.end());
    return bytes;
}

}  // namespace

SfxWriter::SfxWriter(OutputFile& out, const std::vector<std::uint8_t>& stubImage, const OptionsBytes* block)
    : out_(out) {
    // The stub goes first, so the archive's offsets include the stub and the block.
    Put(stubImage);
    if (block != nullptr) Put(std::vector<std::uint8_t>(block->begin(), block->end()));
}

void SfxWriter::CheckRoom(std::uint64_t count) const {
    // Position and count are summed in 64 bits, and the check runs before any byte is written.
    if (out_.Position() + count > MaxSelfImageSize)
        throw InputError("the self-extractor would grow past 2 GiB (" + std::to_string(MaxSelfImageSize) +
                         " bytes), the most the stub can read");
}

void SfxWriter::Put(const std::vector<std::uint8_t>& bytes) {
    CheckRoom(bytes.size());
    out_.Write(bytes.data(), bytes.size());
}

void SfxWriter::BeginEntry(ArchiveEntry& entry) {
    // Since CheckRoom bounds the position by MaxSelfImageSize, the 32-bit offset field holds it.
    entry.localOffset = static_cast<std::uint32_t>(out_.Position());
    // The header written here is provisional; FinishEntry rewrites it in place once the CRC and
    // sizes are known.
    Put(LocalHeaderBytes(entry));
    dataStart_ = out_.Position();
}

void SfxWriter::WriteData(const void* bytes, std::size_t count) {
    CheckRoom(count);
    out_.Write(bytes, count);
}

// Seeks back so the new data overwrites the old; the entry argument is not used.
void SfxWriter::RestartData(const ArchiveEntry&) { out_.Seek(dataStart_); }

void SfxWriter::FinishEntry(const ArchiveEntry& entry) {
    const std::uint64_t dataEnd = out_.Position();
    out_.Seek(entry.localOffset);
    // Overwrites exactly as many bytes as BeginEntry wrote, so the name and local extra must keep
    // their lengths between the two calls, or the rewrite would spill into the data.
    out_.Write(LocalHeaderBytes(entry).data(), LocalHeaderSize + entry.name.size() + entry.localExtra.size());
    // Returns to the data's end, so that the descriptor and the next entry follow it.
    out_.Seek(dataEnd);
    if (entry.writeDescriptor) {
        std::vector<std::uint8_t> descriptor;
        PutLe32(descriptor, DataDescriptorSignature);
        PutLe32(descriptor, entry.crc);
        PutLe32(descriptor, entry.compressedSize);
        PutLe32(descriptor, entry.uncompressedSize);
        Put(descriptor);
    }
}

void SfxWriter::Finish(const std::vector<ArchiveEntry>& entries, const std::string& archiveComment) {
    if (entries.size() > MaxEntries)
        throw InputError(std::to_string(entries.size()) + " entries are more than the " +
                         std::to_string(MaxEntries) + " a ZIP without Zip64 records can list");
    // The central directory begins right after the last entry, and its offset and length go into
    // the end record.
    const std::uint64_t centralStart = out_.Position();
    for (const ArchiveEntry& entry : entries) Put(CentralHeaderBytes(entry));
    const std::uint64_t centralLength = out_.Position() - centralStart;

    std::vector<std::uint8_t> end;
    PutLe32(end, EndRecordSignature);
    PutLe16(end, 0);  // this disk
    PutLe16(end, 0);  // disk where the central directory starts
    PutLe16(end, static_cast<std::uint32_t>(entries.size()));
    // Entries on this disk and entries in total are the same count, since the archive lies on one
    // disk.
    PutLe16(end, static_cast<std::uint32_t>(entries.size()));
    PutLe32(end, static_cast<std::uint32_t>(centralLength));
    PutLe32(end, static_cast<std::uint32_t>(centralStart));
    PutLe16(end, static_cast<std::uint32_t>(archiveComment.size()));
    end.insert(end.end(), archiveComment.begin(), archiveComment.end());
    Put(end);
    // Runs only after the end record is written, with the final position as its argument.
    out_.Commit(out_.Position());
}

}  // namespace mksfx
