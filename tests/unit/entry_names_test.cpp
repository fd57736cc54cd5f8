// The packer and the stub refuse the same entry names, for the same reason,
// and agree on what an accepted name writes: each name goes into a small
// archive that the stub extracts and mksfx reads for packing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "archive/entry_names.h"
#include "platform/posix/headless.h"
#include "support/extraction.h"
#include "support/fixtures.h"
#include "support/zip_builder.h"
#include "tools/mksfx/errors.h"
#include "tools/mksfx/zip_input.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Info-ZIP's Unicode Path field giving `utf8`, made for the stored bytes `forStored`.
std::vector<std::uint8_t> UnicodePath(const std::string& forStored, const std::string& utf8) {
    std::vector<std::uint8_t> block;
    Put16(block, 0x7075);
    Put16(block, static_cast<unsigned>(5 + utf8.size()));
    block.push_back(1);
    const std::uint32_t crc = Crc32Of(BytesOf(forStored));
    Put16(block, crc & 0xFFFF);
    Put16(block, crc >> 16);
    block.insert(block.end(), utf8.begin(), utf8.end());
    return block;
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> left, const std::vector<std::uint8_t>& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

struct NameCase {
    std::string stored;
    NameFault fault;       // as the rule gives it for the decoded name
    std::string writes;    // accepted: the file both write ("" for none); refused: a part of mksfx's reason
    std::uint16_t flags = 0x0800;
    std::vector<std::uint8_t> extra = {};
    std::string decoded = "";  // the name the rule sees, when not the stored bytes
};

std::vector<NameCase> Cases() {
    const std::string superscript1 = "\u00B9", superscript2 = "\u00B2", superscript3 = "\u00B3";
    const std::string boxes = Repeated("\U0001F4E6", 60);  // 240 bytes, 120 UTF-16 units
    return {
        {"plain.txt", NameFault::None, "plain.txt"},
        {"dir/sub/file", NameFault::None, "dir/sub/file"},
        {"dir/", NameFault::None, ""},
        {"a//b.txt", NameFault::None, "a/b.txt"},
        // bsdtar's names for ".": the folder itself, and each entry below it.
        {"./", NameFault::None, ""},
        {"./bsdtar-style.txt", NameFault::None, "bsdtar-style.txt"},
        {"a/./b.txt", NameFault::None, "a/b.txt"},
        {"CONSOLE.txt", NameFault::None, "CONSOLE.txt"},
        {"COM.txt", NameFault::None, "COM.txt"},
        {"LPT10", NameFault::None, "LPT10"},
        {"CONIN.txt", NameFault::None, "CONIN.txt"},
        {"COM" + superscript1 + "0", NameFault::None, "COM" + superscript1 + "0"},
        {"my con.txt", NameFault::None, "my con.txt"},
        {std::string(255, 'n'), NameFault::None, std::string(255, 'n')},
        // Characters of two UTF-16 units each count twice: 255 units.
        {boxes + "/" + boxes + "/" + std::string(13, 'x'), NameFault::None, boxes + "/" + boxes + "/" + std::string(13, 'x')},

        {"NUL.txt", NameFault::DeviceName, "\"NUL.txt\" is a device name"},
        {"CON", NameFault::DeviceName, "\"CON\" is a device name"},
        {"con", NameFault::DeviceName, "device name"},
        {"COM1.log", NameFault::DeviceName, "device name"},
        {"lpt9", NameFault::DeviceName, "device name"},
        {"dir/aux.tar.gz", NameFault::DeviceName, "\"aux.tar.gz\" is a device name"},
        {"PRN .txt", NameFault::DeviceName, "device name"},
        {"CONIN$", NameFault::DeviceName, "device name"},
        {"conout$.txt", NameFault::DeviceName, "device name"},
        {"Clock$", NameFault::DeviceName, "device name"},
        {"COM" + superscript1, NameFault::DeviceName, "device name"},
        {"LPT" + superscript2 + ".txt", NameFault::DeviceName, "device name"},
        {"dir/lpt" + superscript3 + " .log", NameFault::DeviceName, "device name"},
        {"x.", NameFault::TrailingDot, "\"x.\" ends in a dot"},
        {"dir./x", NameFault::TrailingDot, "\"dir.\" ends in a dot"},
        {"trailing ", NameFault::TrailingBlank, "ends in a blank"},
        {"..", NameFault::ParentFolder, "\"..\" component"},
        {"a/../b", NameFault::ParentFolder, "\"..\" component"},
        {"a\\..\\b", NameFault::ParentFolder, "\"..\" component"},
        {".", NameFault::NoFileName, "its last component is \".\""},
        {"q/.", NameFault::NoFileName, "its last component is \".\""},
        {"a<b", NameFault::Character, "the name holds \"<\""},
        {"a>b", NameFault::Character, "the name holds \">\""},
        {"a\"b", NameFault::Character, "the name holds \"\"\""},
        {"a|b", NameFault::Character, "the name holds \"|\""},
        {"wild*", NameFault::Character, "the name holds \"*\""},
        {"what?", NameFault::Character, "the name holds \"?\""},
        {"tab\there", NameFault::Character, "control character"},
        {"C:x", NameFault::Character, "colon"},
        {"notes:stream.txt", NameFault::Character, "colon"},
        {"/rooted", NameFault::Absolute, "begins with a separator"},
        {"\\rooted", NameFault::Absolute, "begins with a separator"},
        {std::string(256, 'n'), NameFault::TooLong, "256 characters long; at most 255"},
        {Repeated("\u00E9", 128) + std::string(128, 'n'), NameFault::TooLong, "256 characters long"},
        {boxes + "/" + boxes + "/" + std::string(14, 'x'), NameFault::TooLong, "256 characters long"},

        // The name as decoded, wherever it comes from.
        {"caf\x82.txt", NameFault::None, "caf\u00E9.txt", 0},
        {"CON\x82", NameFault::None, "CON\u00E9", 0},
        {"_.txt", NameFault::DeviceName, "device name", 0, UnicodePath("_.txt", "CON.txt"), "CON.txt"},
        {"ok.txt", NameFault::None, "ok.txt", 0, UnicodePath("other.txt", "CON.txt")},
        // Only the first Unicode Path field counts, as unzip reads it.
        {"a.txt", NameFault::None, "a.txt", 0, UnicodePath("x.txt", "x.txt") + UnicodePath("a.txt", "NUL")},
        {std::string("setup.exe\0.txt", 14), NameFault::Character, "zero byte", 0},
    };
}

// The files below `root`, by relative path.
std::set<std::string> FilesBelow(const std::string& root) {
    std::set<std::string> files;
    for (const auto& [path, facts] : Tree(root))
        if (!facts.folder) files.insert(path);
    return files;
}

}  // namespace

TEST(EntryNames, ThePackerAndTheStubRefuseTheSameNamesAndWriteTheSameFiles) {
    UseCrcTable();
    for (const NameCase& c : Cases()) {
        const std::string& name = c.decoded.empty() ? c.stored : c.decoded;
        SCOPED_TRACE(name);
        EXPECT_EQ(CheckEntryName(name.data(), static_cast<unsigned>(name.size())).fault, c.fault);
        const bool refused = c.fault != NameFault::None;

        const bool folder = !c.stored.empty() && c.stored.back() == '/';
        ZipEntry entry = StoredEntry(c.stored, folder ? "" : "named");
        entry.flags = c.flags;
        entry.extra = c.extra;
        const std::vector<std::uint8_t> zip = BuildZip({entry, StoredEntry("fine.txt", "fine")});
        std::set<std::string> expected = {"fine.txt"};
        if (!refused && !c.writes.empty()) expected.insert(c.writes);

        // The stub: an invalid name is refused with its message, the rest is
        // extracted, and an accepted name writes the file.
        ScratchFolder scratch;
        headless::Reset();
        {
            SfxSession sfx(scratch, zip);
            EXPECT_EQ(sfx.ExtractAll(scratch / "out"), !refused);
        }
        bool stubRefused = false;
        for (const std::string& box : Boxes()) stubRefused |= box.find("|Invalid filename ") != std::string::npos;
        EXPECT_EQ(stubRefused, refused) << "the stub";
        EXPECT_EQ(FilesBelow(scratch / "out"), expected) << "the stub";

        // mksfx: a refusal names the entry and says why; an accepted name is
        // laid out as the stub writes it.
        WriteWholeFile(scratch / "in.zip", zip);
        mksfx::InputFile in(scratch / "in.zip");
        try {
            const mksfx::ZipSource source = mksfx::ReadZip(in);
            EXPECT_FALSE(refused) << "mksfx packs it";
            std::set<std::string> packed;
            for (const mksfx::ZipSourceEntry& item : source.entries)
                if (item.entry.name.back() != '/') packed.insert(item.entry.name);
            EXPECT_EQ(packed, expected) << "mksfx";
        } catch (const mksfx::InputError& error) {
            const std::string message = error.what();
            EXPECT_TRUE(refused) << message;
            EXPECT_NE(message.find(c.writes), std::string::npos) << message;
            EXPECT_EQ(message.find("fine.txt"), std::string::npos) << message;
        }
    }
}
