#include "support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "startup/image_end.h"
#include "tests/pe_image.h"

namespace mksfx_test {

namespace {

// Little-endian reads with no bounds check: callers make sure 2 (or 4) bytes exist from at
// onwards.
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(Le16(b, at)) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The traditional ZIP cipher, only as far as the password check byte.
struct Cipher {
    // The cipher's standard starting keys; Update then mixes in each password byte before any data
    // is decrypted.
    std::uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
    // One bitwise step of the reflected CRC-32 with polynomial 0xEDB88320, the same result as a
    // table lookup on the low byte.
    static std::uint32_t CrcByte(std::uint8_t byte, std::uint32_t crc) {
        std::uint32_t c = (crc ^ byte) & 0xFF;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        return c ^ (crc >> 8);
    }
    // Each plain byte advances the three keys in turn: keys[1] takes the low byte of the new
    // keys[0], keys[2] the top byte of the new keys[1].
    void Update(std::uint8_t plain) {
        keys[0] = CrcByte(plain, keys[0]);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
        keys[2] = CrcByte(static_cast<std::uint8_t>(keys[1] >> 24), keys[2]);
    }
    // The key stream byte comes from keys[2] alone; updating with the plain byte makes every
    // following byte depend on all earlier ones.
    std::uint8_t Decrypt(std::uint8_t cipher) {
        const std::uint32_t t = (keys[2] & 0xFFFF) | 2;
        const std::uint8_t plain = cipher ^ static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
        Update(plain);
        return plain;
    }
};

// Returns an empty string when the entry's data fits its header, otherwise a short description.
// Stored data (method 0) is taken as is, Deflate (method 8) is inflated, any other method is
// reported by its number; size and CRC-32 are then compared with the header.
std::string ProblemWithData(const std::vector<std::uint8_t>& bytes, std::size_t at, const WalkedEntry& entry) {
    std::string plain;
    if (entry.method == 0) {
        plain.assign(bytes.begin() + at, bytes.begin() + at + entry.packedSize);
    } else if (entry.method == 8) {
        z_stream stream{};
        // Negative window bits select raw Deflate with no zlib header, as ZIP stores it.
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = const_cast<Bytef*>(bytes.data() + at);
        stream.avail_in = entry.packedSize;
        std::vector<std::uint8_t> out(64 * 1024);
        int result = Z_OK;
        // Inflates into 64 KiB chunks while zlib reports Z_OK; Z_STREAM_END, an error or
        // Z_BUF_ERROR ends the loop.
        while (result == Z_OK) {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            result = inflate(&stream, Z_NO_FLUSH);
            plain.append(out.begin(), out.begin() + (out.size() - stream.avail_out));
        }
        // Both are needed: a cut stream never reaches Z_STREAM_END, and a packed size larger than
        // the stream leaves input unread.
        const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
        inflateEnd(&stream);
        if (!whole) return "its Deflate data does not end exactly at its packed size";
    } else {
        return "method " + std::to_string(entry.method);
    }
    if (plain.size() != entry.size) return "the header's size differs from the data's";
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size()));
    if (crc != entry.crc) return "the header's CRC-32 differs from the data's";
    return {};
}

}  // namespace

// Uses TMPDIR when it is set and not empty, else /tmp; mkdtemp replaces the XXXXXX in place. When
// it fails path_ stays empty and the destructor removes nothing.
Scratch::Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/mksfx-test-XXXXXX";
    const char* made = mkdtemp(&pattern[0]);
    path_ = made ? made : "";
}

Scratch::~Scratch() {
    // Write permission is restored first so rm -rf can also remove read-only files and folders a
    // test left behind.
    if (!path_.empty()) std::system(("chmod -R u+w " + Quoted(path_) + "; rm -rf " + Quoted(path_)).c_str());
}

// Single quotes for sh: each ' becomes '\'' (close, escaped quote, reopen), so it's turns into
// 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Output goes to two files in a Scratch of its own, read back before that folder is removed on
// return.
Outcome Shell(const std::string& commandLine) {
    Scratch logs;
    const std::string out = logs / "out", err = logs / "err";
    Outcome outcome;
    // The parentheses make the redirections cover the whole command line, && chains included;
    // stdin from /dev/null keeps a command from waiting for input.
    const int status = std::system(("( " + commandLine + " ) </dev/null >" + Quoted(out) + " 2>" + Quoted(err)).c_str());
    // A command that did not exit normally, for example one killed by a signal, reports -1.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadAll(out);
    outcome.err = ReadAll(err);
    return outcome;
}

// Arguments are pasted as they are, so callers quote each path themselves.
Outcome RunMksfx(const std::string& arguments) { return Shell(Quoted(MKSFX_PATH) + " " + arguments); }

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    const std::string all = ReadAll(path);
    return std::vector<std::uint8_t>(all.begin(), all.end());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool Exists(const std::string& path) {
    struct stat info;
    // lstat: a symbolic link counts even when its target is gone.
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list; sorting makes the order independent of
    // readdir.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::string& StandInStub() {
    // The folder lives until the program ends and the path is filled on the first call only, so
    // every later call returns the same file.
    static Scratch folder;
    static std::string path;
    if (!path.empty()) return path;
    path = folder / "stub.exe";
    WriteText(folder / "stub.c", "int main(void) { return 0; }\n");
    const Outcome built = Shell("i686-w64-mingw32-gcc -Os -s -o " + Quoted(folder / "program.exe") + " " +
                              Quoted(folder / "stub.c"));
    std::vector<std::uint8_t> image;
    // A failed build leaves image empty, which leads to the fallback below.
    if (built.exitCode == 0) image = ReadBytes(folder / "program.exe");
    // Padded as the build pads the stub: its last section takes the padding.
    if (!image.empty() && image.size() <= 32256) pe_image::GrowLastSection(image, 32256 - image.size());
    else image = pe_image::StubLike(32256);  // no cross compiler: the stub's layout, empty
    WriteBytes(path, image);
    return path;
}

const std::string& ResourceStub(bool relocationsLast) {
    static Scratch folder;
    // One cached path per variant, indexed by relocationsLast.
    static std::string paths[2];
    static bool made[2] = {false, false};
    std::string& path = paths[relocationsLast];
    if (made[relocationsLast]) return path;
    // Marked made before building, so a failed build is not retried and that variant's path stays
    // empty.
    made[relocationsLast] = true;
    const std::string root = SFX_SOURCE_DIR;
    const std::string name = relocationsLast ? "relocations-last" : "resources-last";
    WriteText(folder / "stub.c", "int main(void) { return 0; }\n");
    const Outcome built = Shell(
        "cd " + Quoted(folder.path()) + " && i686-w64-mingw32-windres -I " + Quoted(root + "/ui") + " " +
        Quoted(root + "/ui/resources.rc") + " -O coff -o ui.res && i686-w64-mingw32-windres -I " +
        Quoted(root + "/runtime") + " " + Quoted(root + "/runtime/manifest_win32.rc") +
        " -O coff -o manifest.res && i686-w64-mingw32-gcc -Os -s -mwindows " +
        (relocationsLast ? "" : "-Wl,--disable-dynamicbase,--disable-reloc-section ") +
        "stub.c ui.res manifest.res -o " + Quoted(name + "-linked.exe"));
    // The path is still empty here, which callers take as no cross compiler.
    if (built.exitCode != 0) return path;
    std::vector<std::uint8_t> image = ReadBytes(folder / (name + "-linked.exe"));
    if (!relocationsLast) {
        // The linker leaves the last section's raw size unaligned, short of the file's end.
        image.resize(ImageEnd(image.data(), static_cast<std::uint32_t>(std::min<std::size_t>(image.size(), ImageHeadersSize))));
        // Grown to 32256 bytes like StandInStub; the relocations-last variant is written as
        // linked, without this padding.
        pe_image::GrowLastSection(image, 32256 - static_cast<std::uint32_t>(image.size()));
    }
    path = folder / (name + ".exe");
    WriteBytes(path, image);
    return path;
}

std::string PythonWithPefile() {
    // Tries python3 on PATH first, then /usr/bin/python3.
    for (const std::string python : {"python3", "/usr/bin/python3"})
        if (Shell(python + " -c 'import pefile'").exitCode == 0) return python;
    return {};
}

std::map<std::string, std::string> Tree(const std::string& folder, bool withFolders) {
    std::map<std::string, std::string> tree;
    // A stack of relative prefixes, each ending in "/" and the root being "", walked depth first;
    // the map's ordering makes the result independent of that walk.
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string relative = pending.back();
        pending.pop_back();
        for (const std::string& name : FolderNames(folder + "/" + relative)) {
            const std::string child = relative + name;
            struct stat info;
            // stat follows symbolic links; names it cannot stat are left out.
            if (stat((folder + "/" + child).c_str(), &info) != 0) continue;
            if (S_ISDIR(info.st_mode)) {
                if (withFolders) tree[child + "/"] = "";
                pending.push_back(child + "/");
            } else {
                tree[child] = ReadAll(folder + "/" + child);
            }
        }
    }
    return tree;
}

::testing::AssertionResult WalkLikeTheStub(const std::string& sfx, std::vector<WalkedEntry>& entries,
                                           const std::string& password) {
    entries.clear();
    const std::vector<std::uint8_t> bytes = ReadBytes(sfx);
    auto fail = [&](const std::string& what) { return ::testing::AssertionFailure() << sfx << ": " << what; };
    // The image ends where its headers say, as the stub reads them.
    const std::size_t imageEnd =
        ImageEnd(bytes.data(), static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), ImageHeadersSize)));
    if (imageEnd == 0) return fail("no image headers");
    // 22 bytes is an end record without comment, the least an archive needs after the image.
    if (bytes.size() < imageEnd + 22) return fail("too short");
    // An options block begins with "@KV"; when present the first entry starts 256 bytes further
    // on.
    const bool block = bytes[imageEnd] == '@' && bytes[imageEnd + 1] == 'K' && bytes[imageEnd + 2] == 'V';
    std::size_t at = imageEnd + (block ? 256 : 0);

    // The walk goes on while a local header signature follows; anything else ends it, and the end
    // record must then place the central directory exactly there.
    while (at + 4 <= bytes.size() && Le32(bytes, at) == 0x04034B50u) {
        // 30 bytes is the fixed part of a local header; name and extra field follow it.
        if (at + 30 > bytes.size()) return fail("a local header is cut short");
        WalkedEntry entry;
        entry.offset = static_cast<std::uint32_t>(at);
        entry.flags = Le16(bytes, at + 6);
        entry.method = Le16(bytes, at + 8);
        entry.dosTime = Le16(bytes, at + 10);
        entry.dosDate = Le16(bytes, at + 12);
        entry.crc = Le32(bytes, at + 14);
        entry.packedSize = Le32(bytes, at + 18);
        entry.size = Le32(bytes, at + 22);
        const std::size_t nameLength = Le16(bytes, at + 26), extraLength = Le16(bytes, at + 28);
        const std::size_t data = at + 30 + nameLength + extraLength;
        if (data + entry.packedSize > bytes.size()) return fail("entry data runs past the end of the file");
        entry.name.assign(bytes.begin() + at + 30, bytes.begin() + at + 30 + nameLength);
        // Each extra block has a 2-byte id and a 2-byte size before its data. A 0x5455 block whose
        // flag byte has bit 0 set carries the modification time as the 4 bytes after that flag.
        for (std::size_t block = at + 30 + nameLength; block + 4 <= data; block += 4 + Le16(bytes, block + 2)) {
            entry.extraIds.push_back(Le16(bytes, block));
            if (Le16(bytes, block) == 0x5455 && Le16(bytes, block + 2) >= 5 && (bytes[block + 4] & 1) != 0)
                entry.modifiedUnixTime = static_cast<std::int32_t>(Le32(bytes, block + 5));
        }
        const std::string label = "entry \"" + entry.name + "\" at " + std::to_string(at) + ": ";
        // Bit 0 marks an encrypted entry. Unencrypted data is checked in full; encrypted data only
        // by its check byte, and not at all without a password.
        if ((entry.flags & 1) == 0) {
            const std::string problem = ProblemWithData(bytes, data, entry);
            if (!problem.empty()) return fail(label + problem);
        } else if (!password.empty()) {
            Cipher cipher;
            // The keys are primed with the password bytes; decrypting the 12-byte encryption
            // header leaves its last byte in check.
            for (char c : password) cipher.Update(static_cast<std::uint8_t>(c));
            std::uint8_t check = 0;
            for (int i = 0; i < 12; ++i) check = cipher.Decrypt(bytes[data + i]);
            // With bit 3 the check byte is the high byte of the DOS time, otherwise of the CRC-32:
            // a CRC of 0x1A2B3C4D expects 0x1A.
            const std::uint8_t expected = (entry.flags & 8) ? static_cast<std::uint8_t>(entry.dosTime >> 8)
                                                            : static_cast<std::uint8_t>(entry.crc >> 24);
            if (check != expected) return fail(label + "the password check byte does not fit the header");
        }
        at = data + entry.packedSize;
        // Only a descriptor with its signature counts: 16 bytes of signature, CRC-32, packed size
        // and size.
        if ((entry.flags & 8) != 0 && !(at + 16 <= bytes.size() && Le32(bytes, at) == 0x08074B50u))
            return fail(label + "flag bit 3 is set, yet no data descriptor follows");
        if (at + 16 <= bytes.size() && Le32(bytes, at) == 0x08074B50u) {
            // A descriptor is allowed only when bits 0 and 3 are both set (9 = 0x0009).
            if ((entry.flags & 9) != 9) return fail(label + "a data descriptor follows an entry that needs none");
            if (Le32(bytes, at + 4) != entry.crc || Le32(bytes, at + 8) != entry.packedSize ||
                Le32(bytes, at + 12) != entry.size)
                return fail(label + "its data descriptor differs from its header");
            entry.descriptorBehind = true;
            at += 16;
        }
        entries.push_back(entry);
    }

    // Searches backwards for the end record whose comment length makes it end exactly at the
    // file's end; the size check above keeps bytes.size() - 22 from wrapping.
    std::size_t end = bytes.size() - 22;
    while (end > 0 && !(Le32(bytes, end) == 0x06054B50u && end + 22 + Le16(bytes, end + 20) == bytes.size())) --end;
    if (end == 0) return fail("no end record");
    // Offsets 16 and 12 of the end record hold the central directory's offset and size; offset 10
    // holds its total entry count.
    const std::uint32_t centralOffset = Le32(bytes, end + 16), centralLength = Le32(bytes, end + 12);
    // The offset is a file offset, so it must already count the stub and any options block in
    // front of the archive.
    if (centralOffset != at)
        return fail("the walk ends at " + std::to_string(at) + ", the end record puts the central directory at " +
                    std::to_string(centralOffset));
    if (centralOffset + centralLength != end) return fail("the central directory does not reach the end record");
    if (Le16(bytes, end + 10) != entries.size()) return fail("the end record counts other entries than the walk");
    std::size_t record = centralOffset;
    // Central records are matched to the walked entries in order: 46 fixed bytes, then name, extra
    // field and comment, whose lengths sit at 28, 30 and 32.
    for (WalkedEntry& entry : entries) {
        if (Le32(bytes, record) != 0x02014B50u) return fail("a central record is missing");
        const std::size_t nameLength = Le16(bytes, record + 28);
        const std::string name(bytes.begin() + record + 46, bytes.begin() + record + 46 + nameLength);
        if (name != entry.name || Le32(bytes, record + 42) != entry.offset || Le32(bytes, record + 16) != entry.crc ||
            Le32(bytes, record + 20) != entry.packedSize || Le32(bytes, record + 24) != entry.size ||
            Le16(bytes, record + 8) != entry.flags || Le16(bytes, record + 10) != entry.method)
            return fail("the central record of \"" + entry.name + "\" differs from its local header");
        entry.externalAttributes = Le32(bytes, record + 38);
        record += 46 + nameLength + Le16(bytes, record + 30) + Le16(bytes, record + 32);
    }
    return ::testing::AssertionSuccess();
}

std::string SfxExtractTool() {
    // SFX_EXTRACT_PATH first, then dist/sfx-extract in the source folder; a candidate counts only
    // when it is executable.
    for (const std::string& candidate : {std::string(SFX_EXTRACT_PATH), std::string(SFX_SOURCE_DIR) + "/dist/sfx-extract"})
        if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

}  // namespace mksfx_test
