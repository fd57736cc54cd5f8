/*
 * Turns a folder into ZIP entries in two steps. ListFolder walks the folder in sorted order into
 * FolderItems and collects every name the stub could not write: bad UTF-8, backslashes, names
 * EntryNameProblem rejects, and Windows collisions. It then throws once, naming all of them.
 * PackFiles writes each item through SfxWriter, trying Deflate first and, when that saves nothing,
 * restarting the entry and copying the file stored. Deflate uses libdeflate on the whole file for
 * levels above 9 where it is linked in and the file is small enough, and zlib streaming otherwise;
 * one ChunkSize buffer is shared by every file of a PackFiles call.
 */
#include "folder_input.h"

#include <sys/stat.h>
#include <zlib.h>
#ifdef MKSFX_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "entry_rules.h"
#include "errors.h"
#include "input_file.h"
#include "text.h"

namespace mksfx {

namespace fs = std::filesystem;

namespace {

// Block size for streamed reads and deflate output, and the step for the CRC over a whole-file
// buffer, so each crc32 length fits zlib's uInt.
constexpr std::size_t ChunkSize = 256 * 1024;

// The name of one file or folder as it goes into entry names: UTF-8, which
// is what Linux names are by convention and what Windows' own names become.
std::string NameOf(const fs::path& path, std::string& problem) {
    std::string name;
    try {
        name = path.filename().u8string();
    } catch (const std::exception&) {
        // "?" leaves a name to show in the message; the problem set here makes ListInto report the
        // item instead of listing it.
        problem = "its name is not valid Unicode";  // a lone UTF-16 surrogate
        return "?";
    }
    if (!IsUtf8(name)) problem = "its name is not valid UTF-8";
    // Taken as a folder separator by the stub, it would make "notes\" an
    // empty folder and "a\b.txt" a file in a folder "a".
    else if (name.find('\\') != std::string::npos) problem = "its name holds a backslash, which the stub takes for a folder separator";
    return name;
}

// Appends the items below `folder` to the listing, each name prefixed with `prefix` (empty at the
// top, else the path so far ending in "/"), and recurses into real subfolders; bad names go to
// badNames, and things not packed go to listing.skipped.
void ListInto(const fs::path& folder, const std::string& prefix, FolderListing& listing,
              std::vector<std::string>& badNames) {
    std::error_code error;
    std::vector<fs::directory_entry> children;
    // The loop stops at the first iteration error, which the next line turns into an InputError
    // rather than a partial listing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        children.push_back(*it);
    if (error) throw InputError("cannot read the folder " + folder.string() + ": " + error.message());
    // Directory iteration order is unspecified; sorting by full path makes the listing, and so the
    // archive, the same on each run.
    std::sort(children.begin(), children.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });

    // Folders that hold files come about through them; an empty one needs
    // an entry of its own.
    if (children.empty() && !prefix.empty()) {
        // The top folder (empty prefix) gets no entry even when empty; ListFolder refuses it as
        // empty instead.
        const std::string problem = EntryNameProblem(prefix);
        if (!problem.empty()) badNames.push_back("\"" + Shown(prefix) + "\": " + problem);
        listing.items.push_back({prefix, folder, true});
    }
    for (const fs::directory_entry& child : children) {
        std::string nameProblem;
        const std::string name = prefix + NameOf(child.path(), nameProblem);
        // symlink_status sees the link itself and status sees its target: a real folder is
        // recursed into, a link to a folder is only warned about, and a link to a regular file is
        // packed with the target's contents.
        const fs::file_status link = child.symlink_status(error);
        const fs::file_status target = child.status(error);
        // Only items that would become entries have their names checked; a skipped item's bad name
        // is not reported, and a bad-named folder is not entered.
        const bool packed = fs::is_directory(link) || fs::is_regular_file(target);
        if (packed && !nameProblem.empty()) {
            // Nothing below a folder of such a name could be written either.
            badNames.push_back("\"" + Shown(name) + "\": " + nameProblem);
            continue;
        }
        if (fs::is_directory(link)) {
            // The subfolder's name plus "/" becomes the prefix, so "docs" holding "a.txt" yields
            // the entry "docs/a.txt".
            ListInto(child.path(), name + "/", listing, badNames);
        } else if (fs::is_regular_file(target)) {
            const std::string problem = EntryNameProblem(name);
            if (!problem.empty()) badNames.push_back("\"" + Shown(name) + "\": " + problem);
            listing.items.push_back({name, child.path(), false});
        } else if (fs::is_directory(target)) {
            listing.skipped.push_back("\"" + Shown(name) + "\" is a link to a folder and is not followed");
        } else {
            listing.skipped.push_back("\"" + Shown(name) + "\" is neither a file nor a folder and is left out");
        }
    }
}

// What PackFiles needs of a file: the size for the Zip64 check and the choice of encoder, the
// modification time for both timestamps, and read-only for the DOS attributes.
struct FileFacts {
    std::uint64_t size = 0;
    std::time_t modified = 0;
    bool readOnly = false;
};

FileFacts FactsOf(const fs::path& path) {
    FileFacts facts;
#ifdef _WIN32
    struct _stat64 info;
    if (_wstat64(path.c_str(), &info) != 0)
#else
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
#endif
        throw InputError("cannot read " + path.string() + ": " + std::strerror(errno));
    facts.size = static_cast<std::uint64_t>(info.st_size);
    facts.modified = info.st_mtime;
    std::error_code error;
    const fs::perms perms = fs::status(path, error).permissions();
    // Read-only means the owner may not write; when the permissions cannot be read, the file
    // counts as writable.
    facts.readOnly = !error && (perms & fs::perms::owner_write) == fs::perms::none;
    return facts;
}

// Copies the file as it is; returns its CRC-32 and length.
void StoreFile(InputFile& in, SfxWriter& writer, ArchiveEntry& entry, std::vector<unsigned char>& buffer) {
    std::uint32_t crc = crc32(0, nullptr, 0);
    std::uint64_t total = 0;
    // A Deflate that gave no saving has already read the file; rewinding makes the stored copy
    // start at byte 0.
    in.Rewind();
    for (std::size_t got; (got = in.ReadSome(buffer.data(), buffer.size())) > 0;) {
        crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
        writer.WriteData(buffer.data(), got);
        total += got;
    }
    // Stored data is as long as the file, so both sizes are the byte count read.
    entry.method = MethodStored;
    entry.crc = crc;
    entry.uncompressedSize = static_cast<std::uint32_t>(total);
    entry.compressedSize = static_cast<std::uint32_t>(total);
}

// Deflates the file into the output; false when that made it no smaller.
bool DeflateFile(InputFile& in, int level, SfxWriter& writer, ArchiveEntry& entry,
                 std::vector<unsigned char>& buffer) {
    z_stream stream{};
    // Raw Deflate: no zlib header or trailer inside a ZIP entry.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw OutputError("zlib could not start compressing " + in.Name());
    std::vector<unsigned char> packed(ChunkSize);
    std::uint32_t crc = crc32(0, nullptr, 0);
    std::uint64_t total = 0, compressed = 0;
    int result = Z_OK;
    try {
        bool atEnd = false;
        while (result != Z_STREAM_END) {
            // Input is refilled only when zlib has taken all of the last chunk. A read of 0 bytes
            // marks the end, after which every call asks for Z_FINISH until zlib reports
            // Z_STREAM_END, however many output chunks the tail takes.
            if (stream.avail_in == 0 && !atEnd) {
                const std::size_t got = in.ReadSome(buffer.data(), buffer.size());
                atEnd = got == 0;
                crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
                total += got;
                stream.next_in = buffer.data();
                stream.avail_in = static_cast<uInt>(got);
            }
            stream.next_out = packed.data();
            stream.avail_out = static_cast<uInt>(packed.size());
            result = deflate(&stream, atEnd ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR) throw OutputError("zlib failed while compressing " + in.Name());
            const std::size_t produced = packed.size() - stream.avail_out;
            compressed += produced;
            // Output is written as soon as zlib produces it, before it is known whether deflating
            // pays; on false the caller restarts the entry's data.
            writer.WriteData(packed.data(), produced);
        }
    } catch (...) {
        // Frees zlib's state when reading or writing throws, then passes the exception on.
        deflateEnd(&stream);
        throw;
    }
    deflateEnd(&stream);
    // Example: a 1000-byte file that deflates to 1012 bytes gives false and leaves the entry's
    // fields for StoreFile to set.
    if (compressed >= total) return false;
    entry.method = MethodDeflated;
    entry.crc = crc;
    entry.uncompressedSize = static_cast<std::uint32_t>(total);
    entry.compressedSize = static_cast<std::uint32_t>(compressed);
    return true;
}

#ifdef MKSFX_LIBDEFLATE
// Deflates the whole file with libdeflate; false when that made it no smaller.
bool DeflateWholeFile(InputFile& in, std::uint64_t size, int level, SfxWriter& writer, ArchiveEntry& entry) {
    // The buffer holds one byte more than the expected size so that growth is seen: with size 100,
    // a read filling 101 bytes gives total 101 > 100, and nothing is written.
    std::vector<unsigned char> plain(size + 1);
    std::size_t total = 0;
    for (std::size_t got; total < plain.size() && (got = in.ReadSome(plain.data() + total, plain.size() - total)) > 0;)
        total += got;
    // A file that grew while it was read is stored as it then is.
    if (total > size) return false;
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    if (!compressor) throw OutputError("libdeflate could not start compressing " + in.Name());
    // The output is sized by libdeflate's bound for this input; a result of 0, or one no smaller
    // than the input, sends the file to StoreFile.
    std::vector<unsigned char> packed(libdeflate_deflate_compress_bound(compressor.get(), total));
    const std::size_t compressed =
        libdeflate_deflate_compress(compressor.get(), plain.data(), total, packed.data(), packed.size());
    if (compressed == 0 || compressed >= total) return false;
    writer.WriteData(packed.data(), compressed);
    // The CRC is taken after compressing and only when the deflated bytes are kept, in ChunkSize
    // steps because crc32 takes its length as uInt.
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t at = 0; at < total; at += ChunkSize)
        crc = crc32(crc, plain.data() + at, static_cast<uInt>(std::min(ChunkSize, total - at)));
    entry.method = MethodDeflated;
    entry.crc = static_cast<std::uint32_t>(crc);
    entry.uncompressedSize = static_cast<std::uint32_t>(total);
    entry.compressedSize = static_cast<std::uint32_t>(compressed);
    return true;
}
#endif

// Deflates the file at `level`; false when that made it no smaller.
bool Deflate(InputFile& in, std::uint64_t size, int level, SfxWriter& writer, ArchiveEntry& entry,
             std::vector<unsigned char>& buffer) {
#ifdef MKSFX_LIBDEFLATE
    // Example: level 11 with a 10 MiB file goes to libdeflate at 11; level 11 with a 300 MiB file
    // goes to zlib, as LargestWholeFile is 256 MiB.
    if (level > 9 && size <= LargestWholeFile) return DeflateWholeFile(in, size, level, writer, entry);
#else
    (void)size;
#endif
    // zlib knows levels only up to 9, so a higher level is capped there.
    return DeflateFile(in, level > 9 ? 9 : level, writer, entry, buffer);
}

}  // namespace

FolderListing ListFolder(const fs::path& folder) {
    FolderListing listing;
    std::vector<std::string> badNames;
    // Walking first and checking collisions over the whole listing lets name clashes be reported
    // together with each name's own problems.
    ListInto(folder, "", listing, badNames);
    std::vector<std::string> names;
    for (const FolderItem& item : listing.items) names.push_back(item.name);
    // The indexes returned refer to `names`, which lists the items in the same order as
    // listing.items.
    for (const auto& [index, reason] : NameCollisions(names))
        badNames.push_back("\"" + Shown(names[index]) + "\": " + reason);
    if (!badNames.empty()) {
        std::string message = "cannot pack " + folder.string() + ": the stub could not write these files:";
        for (const std::string& bad : badNames) message += "\n  " + bad;
        throw InputError(message);
    }
    // Checked after the name errors, so a folder whose only files have bad names reports those
    // names rather than being empty.
    if (listing.items.empty()) throw InputError("cannot pack " + folder.string() + ": it is empty");
    return listing;
}

void PackFiles(const FolderListing& listing, int level, SfxWriter& writer, std::vector<ArchiveEntry>& entries,
               std::optional<std::time_t> latest) {
    // One read buffer for every file, passed to both the zlib path and StoreFile.
    std::vector<unsigned char> buffer(ChunkSize);
    for (const FolderItem& item : listing.items) {
        const FileFacts facts = FactsOf(item.path);
        // 0xFFFFFFFF itself says "see the Zip64 record".
        if (facts.size >= Zip64Marker32)
            throw InputError("cannot pack \"" + Shown(item.name) + "\": it is " + std::to_string(facts.size) +
                             " bytes long, which would need Zip64 sizes");
        ArchiveEntry entry;
        entry.name = item.name;
        MarkUtf8Texts(entry);
        // Example: with latest 1000, a file modified at 2000 gets 1000 and one modified at 500
        // keeps 500; the same time goes into the DOS fields and the timestamp block in both extra
        // fields.
        const std::time_t modified = latest && *latest < facts.modified ? *latest : facts.modified;
        ToDosDateTime(modified, entry.dosTime, entry.dosDate);
        const std::vector<std::uint8_t> timestamp = ExtendedTimestampBlock(modified);
        entry.localExtra.insert(entry.localExtra.end(), timestamp.begin(), timestamp.end());
        entry.centralExtra.insert(entry.centralExtra.end(), timestamp.begin(), timestamp.end());
        // Folder entries carry the DOS folder attribute and files the archive attribute; either
        // may add read-only.
        entry.externalAttributes = (item.isFolder ? DosFolder : DosArchive) | (facts.readOnly ? DosReadOnly : 0);

        // BeginEntry comes before the data and FinishEntry after it, by which time the method, CRC
        // and sizes are filled in; folder entries have no data.
        writer.BeginEntry(entry);
        if (!item.isFolder) {
            InputFile in(item.path);
            // Level 0 and empty files skip Deflate; a false from Deflate discards what was written
            // through RestartData and copies the file stored from its start.
            if (level == 0 || facts.size == 0 || !Deflate(in, facts.size, level, writer, entry, buffer)) {
                writer.RestartData(entry);
                StoreFile(in, writer, entry, buffer);
            }
        }
        writer.FinishEntry(entry);
        entries.push_back(std::move(entry));
    }
}

}  // namespace mksfx
