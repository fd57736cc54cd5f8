// Packing a folder: what the stub and every other ZIP tool find in the output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <random>

#include "support.h"

using namespace mksfx_test;

namespace {

// A tree with nested and empty folders, a read-only file, names with blanks,
// text that deflates and random bytes that do not. Every file's time is
// 2020-01-02 13:04:06 local time.
void MakeTree(const std::string& root) {
    // The text repeats one short line pattern 2000 times, so deflate shrinks it to well under a
    // quarter of its size, which DeflatesWhatShrinksAndStoresTheRest relies on.
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of a text that deflates well\n";
    // A fixed seed makes the noise the same on every run, so the archives packed from this tree
    // are too; the byte-for-byte comparison in FolderLevels depends on it.
    std::mt19937 generator(7);
    std::string noise(20000, '\0');
    // Each char takes the low byte of a 32-bit draw; such bytes do not compress, so the packer is
    // expected to keep noise.bin stored.
    for (char& c : noise) c = static_cast<char>(generator());
    // mkdir -p also creates sub and outer as parents; empty and outer/inner empty get no files, so
    // they can only appear in the archive as folder entries of their own.
    ASSERT_EQ(Shell("mkdir -p " + Quoted(root + "/sub/deep") + " " + Quoted(root + "/with blank") + " " +
                  Quoted(root + "/empty") + " " + Quoted(root + "/outer/inner empty")).exitCode, 0);
    WriteText(root + "/top.txt", "top\n");
    WriteText(root + "/sub/deep/nested.txt", text);
    WriteText(root + "/sub/noise.bin", noise);
    WriteText(root + "/with blank/file with blank.txt", "blank\n");
    WriteText(root + "/read only.txt", "do not change\n");
    // A zero-length file checks that an empty entry is stored rather than deflated.
    WriteText(root + "/zero.txt", "");
    // 2020-01-02 13:04:06 UTC; the tests run in Europe/Berlin, an hour ahead.
    ASSERT_EQ(Shell("find " + Quoted(root) + " -type f -exec touch -d @1577970246 {} +").exitCode, 0);
    // Mode 0444 clears every write bit, which the archive must show as the DOS read-only attribute
    // 0x01 on top of 0x20.
    ASSERT_EQ(chmod((root + "/read only.txt").c_str(), 0444), 0);
}

// Linear search by exact entry name; returns nullptr when no entry matches.
const WalkedEntry* Find(const std::vector<WalkedEntry>& entries, const std::string& name) {
    for (const WalkedEntry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

// Builds the tree and packs it once with default options before each test, so every test reads the
// same out.exe.
class FolderPacking : public ::testing::Test {
protected:
    void SetUp() override {
        MakeTree(source);
        // No option that writes an options block is given, so the entries follow the stub
        // directly.
        made = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(source));
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    // Declared before source and sfx because members are initialized in declaration order and both
    // paths are built from scratch.
    Scratch scratch;
    const std::string source = scratch / "source folder";
    const std::string sfx = scratch / "out.exe";
    Outcome made;
};

TEST_F(FolderPacking, WritesOneEntryPerFileThatTheStubWalksFrontToBack) {
    std::vector<WalkedEntry> entries;
    // The walk follows the local headers from front to back as the stub does, so a gap or a header
    // without sizes makes it fail here.
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
    std::vector<std::string> names;
    for (const WalkedEntry& entry : entries) names.push_back(entry.name);
    // Empty folders have entries of their own; the others come about through their files.
    EXPECT_EQ(names, (std::vector<std::string>{"empty/", "outer/inner empty/", "read only.txt", "sub/deep/nested.txt",
                                               "sub/noise.bin", "top.txt", "with blank/file with blank.txt",
                                               "zero.txt"}));
    // With no options block the first local header sits right at 32256, where the stub ends; an
    // options block would push it to 32512.
    EXPECT_EQ(entries.front().offset, 32256u);
    // Mask 0x0009 is ZIP flag bit 0 (encrypted) and bit 3 (sizes in a data descriptor); the stub
    // needs the sizes in each local header to step to the next one.
    for (const WalkedEntry& entry : entries) EXPECT_FALSE(entry.flags & 0x0009) << entry.name;
}

TEST_F(FolderPacking, DeflatesWhatShrinksAndStoresTheRest) {
    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
    // Method 8 is deflate and 0 is stored: the text must shrink below a quarter of its size, while
    // the random bytes and the empty file stay stored.
    EXPECT_EQ(Find(entries, "sub/deep/nested.txt")->method, 8);
    EXPECT_LT(Find(entries, "sub/deep/nested.txt")->packedSize, Find(entries, "sub/deep/nested.txt")->size / 4);
    EXPECT_EQ(Find(entries, "sub/noise.bin")->method, 0);
    EXPECT_EQ(Find(entries, "zero.txt")->method, 0);

    const std::string stored = scratch / "stored.exe";
    // Level 0 turns compression off; the same 8 entries, six files and two folders, must then all
    // be stored.
    ASSERT_EQ(RunMksfx("--level 0 --stub " + Quoted(StandInStub()) + " -o " + Quoted(stored) + " " + Quoted(source)).exitCode, 0);
    ASSERT_TRUE(WalkLikeTheStub(stored, entries));
    EXPECT_EQ(entries.size(), 8u);
    for (const WalkedEntry& entry : entries) EXPECT_EQ(entry.method, 0) << entry.name;
}

// Times go into the DOS fields as UTC, whatever the packer's zone, and as
// Unix time into the extended timestamp field.
TEST_F(FolderPacking, KeepsFileTimesAndTheReadOnlyAttribute) {
    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
    // Worked: the date is (2020-1980)<<9 | month 1<<5 | day 2, the time is hour 13<<11 | minute
    // 4<<5 | 6 seconds halved to 3, that is 2020-01-02 13:04:06, the same moment as Unix time
    // 1577970246.
    const std::uint16_t dosDate = (40 << 9) | (1 << 5) | 2, dosTime = (13 << 11) | (4 << 5) | 3;
    for (const WalkedEntry& entry : entries) {
        // DOS attributes only, as the stub hands them to the platform whole.
        if (entry.name.back() == '/') {
            // Folders carry only the directory attribute 0x10 and no data; their times are not
            // checked.
            EXPECT_EQ(entry.externalAttributes, 0x10u) << entry.name;
            EXPECT_EQ(entry.size, 0u);
            continue;
        }
        EXPECT_EQ(entry.dosDate, dosDate) << entry.name;
        EXPECT_EQ(entry.dosTime, dosTime) << entry.name;
        EXPECT_EQ(entry.modifiedUnixTime, 1577970246) << entry.name;
        // 0x20 is the DOS archive bit every file gets; the 0444 file adds read-only 0x01.
        EXPECT_EQ(entry.externalAttributes, entry.name == "read only.txt" ? 0x21u : 0x20u) << entry.name;
    }
}

TEST_F(FolderPacking, IsAValidZipForUnzipAnd7z) {
    // Not only the exit codes count: any warning text from unzip or 7-Zip fails the test as well.
    const Outcome tested = Shell("unzip -t " + Quoted(sfx));
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    EXPECT_EQ(tested.err, "");
    EXPECT_EQ(tested.out.find("warning"), std::string::npos) << tested.out;
    const Outcome seven = Shell("7z t " + Quoted(sfx));
    EXPECT_EQ(seven.exitCode, 0) << seven.out << seven.err;
    EXPECT_EQ(seven.out.find("WARNING"), std::string::npos) << seven.out;

    ASSERT_EQ(Shell("unzip -q " + Quoted(sfx) + " -d " + Quoted(scratch / "unzipped")).exitCode, 0);
    // Extracting with unzip must give the same tree as the source, empty folders and the read-only
    // file included.
    EXPECT_EQ(Tree(scratch / "unzipped", true), Tree(source, true));
}

TEST_F(FolderPacking, ExtractsWithSfxExtractLikeTheSource) {
    const std::string tool = SfxExtractTool();
    // The extractor is optional; an empty path from SfxExtractTool means it is not available, and
    // the test is then skipped rather than failed.
    if (tool.empty()) GTEST_SKIP() << "sfx-extract is not built yet";
    const Outcome extracted = Shell(Quoted(tool) + " " + Quoted(sfx) + " " + Quoted(scratch / "extracted"));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
    EXPECT_EQ(Tree(scratch / "extracted", true), Tree(source, true));
}

// Every level, zlib's (1-9) and libdeflate's (10-12), gives an archive that
// unzip and 7-Zip take and sfx-extract extracts like the source, and the same
// bytes when the same folder is packed again. The default is libdeflate's
// level 11, which packs the text smaller than zlib's level 9.
TEST(FolderLevels, EachLevelIsAValidArchiveAndTheSameBytesAgain) {
    Scratch scratch;
    const std::string source = scratch / "source";
    MakeTree(source);
    const std::string tool = SfxExtractTool();
    std::map<std::string, std::uint32_t> textPacked;
    // Each level packs the tree twice with identical options; the two outputs must match byte for
    // byte, so nothing in the output may change from one run to the next.
    for (const std::string level : {"1", "6", "9", "10", "11", "12", "default"}) {
        SCOPED_TRACE("level " + level);
        // The default case passes no --level at all, so it checks what the packer picks on its
        // own.
        const std::string options = (level == "default" ? "" : "--level " + level + " ") + "--stub " + Quoted(StandInStub());
        // again.exe is overwritten on every pass; it only serves the comparison with this level's
        // output.
        const std::string sfx = scratch / ("level-" + level + ".exe"), again = scratch / "again.exe";
        ASSERT_EQ(RunMksfx(options + " -o " + Quoted(sfx) + " " + Quoted(source)).exitCode, 0);
        ASSERT_EQ(RunMksfx(options + " -o " + Quoted(again) + " " + Quoted(source)).exitCode, 0);
        EXPECT_EQ(ReadBytes(sfx), ReadBytes(again)) << "the same folder packed twice";
        EXPECT_EQ(Shell("unzip -tq " + Quoted(sfx)).exitCode, 0);
        EXPECT_EQ(Shell("7z t " + Quoted(sfx)).exitCode, 0);
        if (!tool.empty()) {
            const std::string out = scratch / ("extracted-" + level);
            ASSERT_EQ(Shell(Quoted(tool) + " " + Quoted(sfx) + " " + Quoted(out)).exitCode, 0);
            EXPECT_EQ(Tree(out, true), Tree(source, true));
        }
        std::vector<WalkedEntry> entries;
        ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
        EXPECT_EQ(Find(entries, "sub/deep/nested.txt")->method, 8);
        EXPECT_EQ(Find(entries, "sub/noise.bin")->method, 0) << "random bytes stay stored";
        // The deflated size of the text is kept per level so the levels can be compared after the
        // loop.
        textPacked[level] = Find(entries, "sub/deep/nested.txt")->packedSize;
    }
    // The default must equal level 11 exactly, and level 11 must pack the text smaller than zlib's
    // level 9.
    EXPECT_EQ(textPacked["default"], textPacked["11"]);
    EXPECT_LT(textPacked["11"], textPacked["9"]);
}

// An older file at the output path is replaced, and afterwards out/ holds only setup.exe, so no
// temporary file is left beside it.
TEST(FolderOutput, ReplacesAnExistingFileOnlyWhenDone) {
    Scratch scratch;
    const std::string source = scratch / "src", sfx = scratch / "out/setup.exe";
    ASSERT_EQ(Shell("mkdir -p " + Quoted(source) + " " + Quoted(scratch / "out")).exitCode, 0);
    WriteText(source + "/a.txt", "a\n");
    WriteText(sfx, "an older build");
    ASSERT_EQ(RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(source)).exitCode, 0);
    std::vector<WalkedEntry> entries;
    EXPECT_TRUE(WalkLikeTheStub(sfx, entries));
    EXPECT_EQ(FolderNames(scratch / "out"), std::vector<std::string>{"setup.exe"});
}

// The output path lies inside the folder being packed; the older setup.exe there must not be
// packed, so the archive holds just a.txt.
TEST(FolderOutput, LeavesAnEarlierOutputInsideTheFolderOut) {
    Scratch scratch;
    const std::string source = scratch / "src", sfx = source + "/setup.exe";
    ASSERT_EQ(Shell("mkdir -p " + Quoted(source)).exitCode, 0);
    WriteText(source + "/a.txt", "a\n");
    WriteText(sfx, "an older build");
    ASSERT_EQ(RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(source)).exitCode, 0);
    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "a.txt");
}

}  // namespace
