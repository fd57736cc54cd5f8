/*
 * Reads an input ZIP into a ZipSource and checks it as the stub would read it, then copies its
 * entries into the output. ReadZip finds the archive's span and end record and rejects Zip64,
 * split and damaged archives. It then works out the shift that bytes in front of the archive add
 * to every offset and walks the central records, checking each against its local header. Every
 * problem is collected and thrown in one InputError, and archiveLength adds up the bytes the
 * output's records will take. CopyEntries must then run on the same InputFile, since it reads each
 * entry's data at the dataOffset ReadZip stored, and it checks unencrypted data with DataCheck as
 * it streams it to the writer.
 */
#include "zip_input.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "entry_rules.h"
#include "errors.h"
#include "text.h"
#include "zip_span.h"

namespace mksfx {

namespace {

// Size of each read in CopyEntries and of DataCheck's inflate output buffer.
constexpr std::size_t ChunkSize = 256 * 1024;

// The end record's fields, plus where it lies and how many bytes follow its comment.
struct EndRecord {
    std::uint64_t position = 0;
    std::uint16_t disk = 0, centralDisk = 0, entriesHere = 0, entries = 0;
    std::uint32_t centralLength = 0, centralOffset = 0;
    std::string comment;
    std::uint64_t bytesBehind = 0;  // between the comment's end and the ZIP's end
};

// The stub looks for the end record in the last 22 + 65535 bytes, and 7
// more: the padding a signing tool puts in front of its certificate table.
constexpr std::uint64_t EndSearchSize = EndRecordSize + 0xFFFF + 7;
// A record whose comment ends within this many bytes of the ZIP's end counts as the stub's own
// match.
constexpr std::uint64_t MostPadding = 7;

// As the stub finds it: from the back of the ZIP, not in front of its
// start, the last record whose comment ends at most 7 bytes short of the
// ZIP's end. Failing that, the last one whose comment fits, as unzip finds
// it behind appended bytes.
EndRecord FindEndRecord(InputFile& in, const ZipSpan& span) {
    // A span with end at or before start gives length 0 instead of wrapping around.
    const std::uint64_t length = span.end > span.start ? span.end - span.start : 0;
    const std::uint64_t tail = std::min<std::uint64_t>(length, EndSearchSize);
    const std::vector<std::uint8_t> bytes = in.ReadAt(span.end - tail, static_cast<std::size_t>(tail));
    std::int64_t found = -1, fits = -1;
    // Scans backward from the last position where a whole fixed record still fits, so the rearmost
    // signature is met first.
    for (std::int64_t at = static_cast<std::int64_t>(tail) - EndRecordSize; at >= 0; --at) {
        if (ReadLe32(&bytes[at]) != EndRecordSignature) continue;
        const std::uint64_t reach = at + EndRecordSize + ReadLe16(&bytes[at + 20]);
        // A comment that runs past the bytes read cannot belong to a real record, so the signature
        // is skipped.
        if (reach > tail) continue;
        // The first record found from the back whose comment ends within the padding wins at once.
        if (tail - reach <= MostPadding) {
            found = at;
            break;
        }
        // Otherwise remember only the rearmost record whose comment fits, as the fallback.
        if (fits < 0) fits = at;
    }
    if (found < 0) found = fits;
    if (found < 0) throw InputError(in.Name() + " is not a ZIP archive (no end of central directory record)");
    const std::uint8_t* p = &bytes[found];
    EndRecord end;
    // Turns the offset inside the tail buffer into an absolute file position.
    end.position = span.end - tail + found;
    end.disk = ReadLe16(p + 4);
    end.centralDisk = ReadLe16(p + 6);
    end.entriesHere = ReadLe16(p + 8);
    end.entries = ReadLe16(p + 10);
    end.centralLength = ReadLe32(p + 12);
    end.centralOffset = ReadLe32(p + 16);
    end.comment.assign(reinterpret_cast<const char*>(p + EndRecordSize), ReadLe16(p + 20));
    // Example: tail 100, record at 70, empty comment gives 100 - 70 - 22 = 8 bytes behind. That
    // exceeds MostPadding, so ReadZip warns.
    end.bytesBehind = tail - found - EndRecordSize - end.comment.size();
    return end;
}

std::string MethodName(std::uint16_t method) {
    switch (method) {
        case 1: return "Shrink";
        case 6: return "Implode";
        case 9: return "Deflate64";
        case 12: return "bzip2";
        case 14: return "LZMA";
        case 93: return "Zstandard";
        case 95: return "XZ";
        case 98: return "PPMd";
        default: return "method " + std::to_string(method);
    }
}

// The reason the stub could not extract an entry with these central fields,
// or empty.
std::string CentralProblem(std::uint16_t flags, std::uint16_t method, std::uint32_t compressedSize,
                           std::uint32_t size, std::uint32_t localOffset, const std::vector<std::uint8_t>& extra,
                           const DecodedName& name) {
    // The first rule that matches gives the reason, so an entry with several problems reports only
    // the earliest of these.
    if (compressedSize == Zip64Marker32 || size == Zip64Marker32 || localOffset == Zip64Marker32 || HasExtraBlock(extra, ExtraZip64))
        return "it uses Zip64 records or sizes, which the stub cannot read";
    if ((flags & (FlagStrongEncryption | FlagMaskedHeaders)) != 0 || HasExtraBlock(extra, ExtraStrongEncryption))
        return "it uses strong encryption; the stub decrypts only the traditional ZIP encryption";
    if (method == MethodAes || HasExtraBlock(extra, ExtraAes))
        return "it uses AES encryption; the stub decrypts only the traditional ZIP encryption";
    if (method != MethodStored && method != MethodDeflated)
        return "it is compressed with " + MethodName(method) + " (method " + std::to_string(method) +
               "); the stub extracts only stored (0) and deflated (8) entries";
    // A name that could not be decoded is reported before the rules about the decoded text are
    // checked.
    if (!name.problem.empty()) return name.problem;
    std::string problem = EntryNameProblem(name.text);
    if (!problem.empty()) return problem;
    // Some writers deflate a folder entry's empty content into two bytes.
    if (IsFolderName(name.text) && size != 0) return "its name ends in a separator, yet it holds data";
    // Traditional encryption puts a 12-byte header in front of the data, so anything shorter
    // cannot be decrypted.
    if ((flags & FlagEncrypted) != 0 && compressedSize < 12)
        return "it is encrypted but shorter than the 12-byte encryption header";
    // Only unencrypted stored entries are held to equal sizes, because encrypted data is 12 bytes
    // longer.
    if ((flags & FlagEncrypted) == 0 && method == MethodStored && compressedSize != size)
        return "it is stored, yet its packed and unpacked sizes differ";
    return {};
}

// Where each central record begins. The records must fill the directory
// exactly, as many as the end record counts: a count that has wrapped past
// 65535 would otherwise hide every entry behind the first few.
std::vector<std::size_t> CentralRecords(const InputFile& in, const std::vector<std::uint8_t>& central,
                                        std::uint16_t counted) {
    // Walks the directory record by record. Any gap, foreign bytes or overrun throws instead of
    // being skipped.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < central.size();) {
        if (at + CentralHeaderSize > central.size() || ReadLe32(&central[at]) != CentralHeaderSignature)
            throw InputError(in.Name() + " is damaged: its central directory holds something other than a central "
                             "record after " + std::to_string(starts.size()) + " records");
        const std::uint8_t* p = &central[at];
        // Each record's length is its fixed header plus the name, extra and comment lengths stored
        // at offsets 28, 30 and 32.
        const std::size_t length = CentralHeaderSize + ReadLe16(p + 28) + ReadLe16(p + 30) + ReadLe16(p + 32);
        if (at + length > central.size())
            throw InputError(in.Name() + " is damaged: central record " + std::to_string(starts.size() + 1) +
                             " runs past the central directory");
        starts.push_back(at);
        at += length;
    }
    // More than 65535 records means the 16-bit count wrapped. For example, 65537 records with a
    // count of 1 get this message, not the generic mismatch.
    if (starts.size() > 0xFFFF)
        throw InputError("cannot pack " + in.Name() + ": its central directory holds " + std::to_string(starts.size()) +
                         " entries, but its end record counts " + std::to_string(counted) +
                         " (the count wrapped past 65535; so many entries need Zip64 records, which the stub "
                         "cannot read)");
    if (starts.size() != counted)
        throw InputError(in.Name() + " is damaged: its end record counts " + std::to_string(counted) +
                         (counted == 1 ? " entry" : " entries") + ", but its central directory holds " +
                         std::to_string(starts.size()));
    return starts;
}

}  // namespace

// Nothing is returned unless every entry passes. All problems are gathered first and then thrown
// together.
ZipSource ReadZip(InputFile& in) {
    const ZipSpan span = FindZipSpan(in);
    const EndRecord end = FindEndRecord(in, span);
    // A Zip64 locator sits right in front of the end record, so its signature is looked for there.
    if (end.position >= Zip64LocatorSize &&
        ReadLe32(in.ReadAt(end.position - Zip64LocatorSize, 4).data()) == Zip64LocatorSignature)
        throw InputError(in.Name() + " uses Zip64 end records, which the stub cannot read");
    if (end.entries == Zip64Marker16 || end.centralLength == Zip64Marker32 || end.centralOffset == Zip64Marker32)
        throw InputError(in.Name() + " uses Zip64 end records, which the stub cannot read");
    // Readers find the end record from the back: one inside the comment
    // would be taken for the real one.
    if (end.comment.find("PK\x05\x06") != std::string::npos)
        throw InputError("cannot pack " + in.Name() + ": its archive comment holds the signature of an end record, "
                         "which readers would take for the real one");
    // Nonzero disk numbers or unequal counts mean the archive is one part of a split set.
    if (end.disk != 0 || end.centralDisk != 0 || end.entriesHere != end.entries)
        throw InputError(in.Name() + " is one part of a split archive; join the parts into one ZIP first");
    // The offset is widened to 64 bits so the sum cannot wrap around.
    if (static_cast<std::uint64_t>(end.centralOffset) + end.centralLength > end.position)
        throw InputError(in.Name() + " is damaged: its central directory lies past its end record");
    if (end.centralLength > end.position - span.start)
        throw InputError(in.Name() + " is damaged: its central directory would begin in front of its archive, "
                         "inside the program's image");
    // Bytes in front of the archive (an SFX stub, say) shift every offset.
    const std::uint64_t shift = end.position - end.centralLength - end.centralOffset;
    // Example: end record at 1000, central length 200, central offset 300 gives a shift of 500 and
    // a central start of 800. The start always equals end.position minus centralLength.
    const std::uint64_t centralStart = end.centralOffset + shift;

    ZipSource source;
    source.comment = end.comment;
    // Up to 7 trailing bytes are treated as signing padding and pass without a warning.
    if (end.bytesBehind > MostPadding)
        source.warnings.push_back(in.Name() + " holds " + std::to_string(end.bytesBehind) +
                                  " bytes behind its end record, which are left out");
    std::vector<std::string> problems;
    std::vector<std::string> names;  // as laid out, one per record that names anything
    std::vector<std::string> utf8Lookalikes;
    const std::vector<std::uint8_t> central = in.ReadAt(centralStart, end.centralLength);
    // CentralRecords has already checked that the records fill the directory exactly, so every p
    // below lies inside central.
    for (const std::size_t at : CentralRecords(in, central, end.entries)) {
        const std::uint8_t* p = &central[at];
        LocalEntryHeader fields;
        // Starting two bytes in, the central record's fields from version-needed onward line up
        // with the local header's layout. The signature parsed this way is not used.
        ParseLocalEntryHeader(p + 2, fields);
        const std::size_t nameLength = fields.nameLength, extraLength = fields.extraLength;
        const std::size_t commentLength = ReadLe16(p + CentralCommentLength);
        ZipSourceEntry item;
        ArchiveEntry& entry = item.entry;
        entry.versionMadeBy = ReadLe16(p + CentralVersionMadeBy);
        entry.versionNeeded = fields.versionNeeded;
        const std::uint16_t centralFlags = fields.flags;
        entry.method = fields.method;
        entry.crc = fields.crc32;
        entry.compressedSize = fields.compressedSize;
        entry.uncompressedSize = fields.uncompressedSize;
        entry.internalAttributes = ReadLe16(p + CentralInternalAttributes);
        entry.externalAttributes = ReadLe32(p + CentralExternalAttributes);
        const std::uint32_t localOffset = ReadLe32(p + CentralLocalOffset);
        const char* text = reinterpret_cast<const char*>(p + CentralHeaderSize);
        const std::string storedName(text, nameLength);
        entry.centralExtra.assign(p + CentralHeaderSize + nameLength,
                                  p + CentralHeaderSize + nameLength + extraLength);
        // How the name is decoded depends on the central flags and extra field, and
        // name.fromCodePage says which path was taken.
        const DecodedName name = DecodeEntryName(storedName, centralFlags, entry.centralExtra);
        entry.name = name.text;
        entry.comment =
            DecodeEntryComment(std::string(text + nameLength + extraLength, commentLength), centralFlags,
                               entry.centralExtra);
        // bsdtar's "./" (the folder itself) names nothing to write.
        const std::string laidOut = LaidOutName(entry.name);
        // Names go into collision checking even when their entry later fails a check.
        if (!laidOut.empty()) names.push_back(laidOut);
        // Remembers names that were read through the code page but are also valid UTF-8, for the
        // warning below.
        if (name.fromCodePage && IsUtf8(storedName)) utf8Lookalikes.push_back(storedName);

        const std::string label = "entry \"" + Shown(entry.name) + "\": ";
        std::string problem = CentralProblem(centralFlags, entry.method, entry.compressedSize,
                                             entry.uncompressedSize, localOffset, entry.centralExtra, name);
        if (!problem.empty()) {
            problems.push_back(label + problem);
            // continue rather than throw, so every entry's problem ends up in the one message.
            continue;
        }

        const std::uint64_t localStart = localOffset + shift;
        // A local header that would lie outside the archive is replaced by zeros, whose signature
        // check then fails.
        const std::vector<std::uint8_t> localBytes = localStart >= span.start && localStart + LocalHeaderSize <= centralStart
                                                         ? in.ReadAt(localStart, LocalHeaderSize)
                                                         : std::vector<std::uint8_t>(LocalHeaderSize, 0);
        LocalEntryHeader local;
        ParseLocalEntryHeader(localBytes.data(), local);
        if (local.signature != LocalEntrySignature) {
            problems.push_back(label + "its local header is missing or damaged");
            continue;
        }
        const std::uint16_t localFlags = local.flags, localMethod = local.method;
        const std::size_t localNameLength = local.nameLength, localExtraLength = local.extraLength;
        // The data begins after the local header's own name and extra field, which may differ in
        // length from the central ones.
        item.dataOffset = localStart + LocalHeaderSize + localNameLength + localExtraLength;
        if (item.dataOffset > centralStart) {
            problems.push_back(label + "its local header runs into the central directory (the archive is damaged)");
            continue;
        }
        const std::vector<std::uint8_t> localName = in.ReadAt(localStart + LocalHeaderSize, localNameLength);
        entry.localExtra = in.ReadAt(localStart + LocalHeaderSize + localNameLength, localExtraLength);
        if (HasExtraBlock(entry.localExtra, ExtraZip64)) {
            problems.push_back(label + "it uses Zip64 records or sizes, which the stub cannot read");
            continue;
        }
        if (HasExtraBlock(entry.localExtra, ExtraAes)) {
            problems.push_back(label + "it uses AES encryption; the stub decrypts only the traditional ZIP encryption");
            continue;
        }
        // XOR leaves the encryption bit set only when the two records disagree.
        if ((localFlags ^ centralFlags) & FlagEncrypted) {
            problems.push_back(label + "its local and central records disagree on whether it is encrypted");
            continue;
        }
        if (localMethod != entry.method) {
            problems.push_back(label + "its local header gives method " + std::to_string(localMethod) +
                               ", its central record method " + std::to_string(entry.method));
            continue;
        }
        // Raw local and central names may differ, for example in encoding; that is accepted if the
        // local one decodes to the same text.
        const std::string storedLocalName(localName.begin(), localName.end());
        if (storedLocalName != storedName) {
            const DecodedName other = DecodeEntryName(storedLocalName, localFlags, entry.localExtra);
            if (other.text != entry.name) {
                problems.push_back(label + "its local header names it \"" + Shown(other.text) + "\"");
                continue;
            }
        }
        // Checked against the central start, so one entry's data can never overlap the directory.
        if (item.dataOffset + entry.compressedSize > centralStart) {
            problems.push_back(label + "its data runs into the central directory (the archive is damaged)");
            continue;
        }
        // The stub takes the flags and the time from the local header: the
        // password check byte is the high byte of the time when flag bit 3 is
        // set, of the CRC-32 otherwise. An encrypted entry keeps the bit the
        // writer encrypted it with, and with it a descriptor behind its data
        // as other tools expect; any other entry drops both.
        entry.flags = localFlags;
        // The stub reads the local header, so the output keeps its time and date, which may also
        // feed the password check byte.
        entry.dosTime = local.modTime;
        entry.dosDate = local.modDate;
        const bool encrypted = (localFlags & FlagEncrypted) != 0;
        // Only an unencrypted entry drops the descriptor bit, because the sizes and CRC are
        // written out directly.
        if ((localFlags & FlagDataDescriptor) != 0 && !encrypted) entry.flags &= ~FlagDataDescriptor;
        entry.writeDescriptor = (entry.flags & FlagDataDescriptor) != 0;
        // A name that lays out to nothing (such as "./") is checked but not carried into the
        // output.
        if (laidOut.empty()) continue;
        // The name (and comment) go out in UTF-8, whatever form they came in,
        // and without "." components.
        entry.name = laidOut;
        // Must follow the rename to laidOut, so that bit 11 and the Unicode Path field describe
        // the final name.
        MarkUtf8Texts(entry);
        // Adds this entry's local header, data, optional descriptor and central record, with each
        // name counted twice.
        source.archiveLength += LocalHeaderSize + entry.name.size() + entry.localExtra.size() +
                                entry.compressedSize + (entry.writeDescriptor ? DataDescriptorSize : 0) +
                                CentralHeaderSize + entry.name.size() + entry.centralExtra.size() +
                                entry.comment.size();
        source.entries.push_back(std::move(item));
    }
    // NameCollisions reports names by their index in names, which only holds entries with a
    // nonempty laid-out name.
    for (const auto& [index, reason] : NameCollisions(names))
        problems.push_back("entry \"" + Shown(names[index]) + "\": " + reason);
    if (!problems.empty()) {
        std::string message = "cannot pack " + in.Name() + ": the stub could not extract " +
                              (problems.size() == 1 ? "this entry:" : "these entries:");
        for (const std::string& problem : problems) message += "\n  " + problem;
        throw InputError(message);
    }
    // Reached only when no problem was found, so the archive held nothing but entries that name
    // nothing.
    if (source.entries.empty())
        throw InputError("cannot pack " + in.Name() + ": it holds no entries");
    if (!utf8Lookalikes.empty()) {
        // Info-ZIP's zip on Linux writes UTF-8 names without saying so; the
        // stub, like the packer, can only take them as DOS names.
        const std::string& first = utf8Lookalikes.front();
        const bool one = utf8Lookalikes.size() == 1;
        source.warnings.push_back(
            std::to_string(utf8Lookalikes.size()) + (one ? " entry name has" : " entry names have") +
            " no UTF-8 flag and " + (one ? "is" : "are") + " taken in code page 437, as DOS and Windows zippers "
            "write names, though " + (one ? "it reads" : "they read") + " as UTF-8 (\"" + Shown(Cp437ToUtf8(first)) +
            "\" would be \"" + Shown(first) + "\"); if the names are UTF-8, make the ZIP with a tool that flags "
            "them, such as 7z or Python's zipfile");
    }
    // The end record and the archive comment close the total.
    source.archiveLength += EndRecordSize + source.comment.size();
    return source;
}

namespace {

// Follows an unencrypted entry's data through its CRC-32 (inflating it when
// deflated) to prove that the sizes and CRC-32 written into the local header
// are the data's own.
class DataCheck {
public:
    // Negative window bits tell zlib to expect raw Deflate data with no zlib header, which is how
    // ZIP stores it.
    DataCheck(const std::string& archive, const ArchiveEntry& entry) : archive_(archive), entry_(entry), out_(ChunkSize) {
        if (entry.method == MethodDeflated && inflateInit2(&stream_, -MAX_WBITS) != Z_OK)
            throw OutputError("zlib could not start checking \"" + Shown(entry.name) + "\"");
    }
    ~DataCheck() {
        if (entry_.method == MethodDeflated) inflateEnd(&stream_);
    }
    // A stored entry's bytes are its content and only need counting. A deflated entry's bytes go
    // through inflate.
    void Feed(const std::uint8_t* bytes, std::size_t count) {
        if (entry_.method == MethodStored) {
            Count(bytes, count);
            return;
        }
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = static_cast<uInt>(count);
        // Each pass reuses out_ from the start and counts only what inflate produced.
        while (stream_.avail_in > 0 && !ended_) {
            stream_.next_out = out_.data();
            stream_.avail_out = static_cast<uInt>(out_.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) Damaged("its Deflate data is invalid");
            Count(out_.data(), out_.size() - stream_.avail_out);
            ended_ = result == Z_STREAM_END;
        }
        // Input left over after the stream has ended means the packed size is longer than the
        // Deflate data.
        if (ended_ && stream_.avail_in > 0) Damaged("its Deflate data ends before its packed size");
    }
    void Finish() {
        // Drain what inflate holds back once all input is in.
        while (entry_.method == MethodDeflated && !ended_) {
            stream_.next_out = out_.data();
            stream_.avail_out = static_cast<uInt>(out_.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            // Z_BUF_ERROR here means inflate wants more input that will never come, so the data is
            // cut short.
            if (result == Z_BUF_ERROR || (result != Z_OK && result != Z_STREAM_END))
                Damaged("its Deflate data is cut short");
            Count(out_.data(), out_.size() - stream_.avail_out);
            ended_ = result == Z_STREAM_END;
        }
        // Both checks run only after the whole stream is in, because the size and CRC cover the
        // full content.
        if (size_ != entry_.uncompressedSize)
            Damaged("it unpacks to " + std::to_string(size_) + " bytes, not the " +
                    std::to_string(entry_.uncompressedSize) + " its central record gives");
        if (crc_ != entry_.crc) Damaged("its data does not match its CRC-32");
    }

private:
    void Count(const std::uint8_t* bytes, std::size_t count) {
        crc_ = crc32(crc_, bytes, static_cast<uInt>(count));
        size_ += count;
    }
    // Every failure becomes an InputError naming the archive and the entry.
    [[noreturn]] void Damaged(const std::string& reason) const {
        throw InputError("cannot pack " + archive_ + ": entry \"" + Shown(entry_.name) + "\": " + reason +
                         " (the archive is damaged)");
    }

    const std::string& archive_;
    const ArchiveEntry& entry_;
    z_stream stream_{};
    std::vector<std::uint8_t> out_;
    // The CRC starts from zlib's initial value, so Count can chain calls chunk by chunk.
    std::uint32_t crc_ = crc32(0, nullptr, 0);
    std::uint64_t size_ = 0;
    bool ended_ = false;
};

}  // namespace

// Entries are written in ReadZip's order, and each copy lands in entries after FinishEntry.
void CopyEntries(InputFile& in, ZipSource& source, SfxWriter& writer, std::vector<ArchiveEntry>& entries) {
    std::vector<std::uint8_t> buffer(ChunkSize);
    for (ZipSourceEntry& item : source.entries) {
        ArchiveEntry& entry = item.entry;
        const bool encrypted = (entry.flags & FlagEncrypted) != 0;
        std::unique_ptr<DataCheck> check;
        // Encrypted data cannot be checked without the password, so it is copied unverified.
        if (!encrypted) check = std::make_unique<DataCheck>(in.Name(), entry);
        writer.BeginEntry(entry);
        std::uint64_t offset = item.dataOffset;
        for (std::uint64_t left = entry.compressedSize; left > 0;) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            in.ReadAt(offset, buffer.data(), count);
            // Each chunk is checked before it is written, so damage is thrown before the bad chunk
            // reaches the writer.
            if (check) check->Feed(buffer.data(), count);
            writer.WriteData(buffer.data(), count);
            offset += count;
            left -= count;
        }
        // Finish throws on a size or CRC mismatch before FinishEntry completes the entry.
        if (check) check->Finish();
        writer.FinishEntry(entry);
        entries.push_back(entry);
    }
}

}  // namespace mksfx
