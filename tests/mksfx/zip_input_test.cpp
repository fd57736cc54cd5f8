// Taking ZIP archives made by real tools: the output holds the same files,
// and the stub can walk every entry, also those written in streamed form.
#include <gtest/gtest.h>

#include "support.h"

using namespace mksfx_test;

namespace {

// One archiver invocation the FromTool tests are run with.
struct Maker {
    const char* label;
    // Run inside the source folder; writes the archive to "$OUT".
    const char* command;
    const char* password;  // "" when not encrypted
    // True where local headers are expected without their sizes; the first test then checks that
    // zipinfo reports this.
    bool streamed;         // the maker leaves sizes and CRC to data descriptors
};

// The streamed makers write to a pipe or, like jar and bsdtar here, leave sizes to data
// descriptors; the encrypted makers use the traditional cipher, which 7z is told to use with
// -mem=ZipCrypto.
const Maker Makers[] = {
    {"InfoZip", "zip -qr \"$OUT\" .", "", false},
    {"InfoZipEncrypted", "zip -qr -P secret \"$OUT\" .", "secret", false},
    {"InfoZipIntoPipeEncrypted", "zip -qr -P secret - . > \"$OUT\"", "secret", true},
    {"SevenZip", "7z a -tzip \"$OUT\" . > /dev/null", "", false},
    {"SevenZipEncrypted", "7z a -tzip -psecret -mem=ZipCrypto \"$OUT\" . > /dev/null", "secret", false},
    {"Python", "python3 \"$TESTS/make_zip.py\" tree \"$OUT\" .", "", false},
    {"PythonIntoPipe", "python3 \"$TESTS/make_zip.py\" tree-pipe \"$OUT\" .", "", true},
    {"Jar", "jar cf \"$OUT\" .", "", true},
    // By name: given ".", bsdtar writes "./" in front of every name.
    {"Bsdtar", "bsdtar --format zip -cf \"$OUT\" *", "", true},
};

// Lets gtest print a parameter by its label instead of its bytes.
void PrintTo(const Maker& maker, std::ostream* out) { *out << maker.label; }

// Four files, one with a space in its name and one of zero bytes, and one empty folder: the counts
// the walking test expects.
void MakeSource(const std::string& root) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i) + "\n";
    ASSERT_EQ(Shell("mkdir -p " + Quoted(root + "/docs/deep") + " " + Quoted(root + "/empty")).exitCode, 0);
    WriteText(root + "/setup.exe", "a program\n");
    WriteText(root + "/docs/read me.txt", text);
    WriteText(root + "/docs/deep/data.bin", std::string(5000, '\x5A') + "end");
    WriteText(root + "/zero.txt", "");
}

class FromTool : public ::testing::TestWithParam<Maker> {
protected:
    void SetUp() override {
        MakeSource(source);
        const Maker& maker = GetParam();
        // OUT and TESTS are set in the shell before eval runs the quoted command, so its $OUT and
        // $TESTS expand to these paths.
        const std::string command = std::string("cd ") + Quoted(source) + " && OUT=" + Quoted(zip) +
                                    " TESTS=" + Quoted(SFX_SOURCE_DIR "/tests/mksfx") + " && eval " +
                                    Quoted(maker.command);
        const Outcome archived = Shell(command);
        ASSERT_EQ(archived.exitCode, 0) << maker.command << "\n" << archived.err;
        // Unzipping the input gives the reference tree that the other tests compare against.
        ASSERT_EQ(Shell("unzip -qq " + PasswordFor("-P") + Quoted(zip) + " -d " + Quoted(scratch / "unzipped")).exitCode, 0);
        // --description makes mksfx write an options block, which puts the first entry 256 bytes
        // behind the stub.
        const Outcome made = RunMksfx("--description 'From a tool' --stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " +
                        Quoted(zip));
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    std::string PasswordFor(const char* option) const {
        const std::string password = GetParam().password;
        // The quoted password follows the option directly, as in -P'secret' and a space; an option
        // that ends in a space, like "--password ", keeps them apart.
        return password.empty() ? "" : std::string(option) + Quoted(password) + " ";
    }
    // Declared before the paths so it is made first, since members are initialized in declaration
    // order.
    Scratch scratch;
    const std::string source = scratch / "source";
    const std::string zip = scratch / "input.zip";
    const std::string sfx = scratch / "out.exe";
};

TEST_P(FromTool, TheStubWalksEveryFileEntryFrontToBack) {
    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries, GetParam().password));
    // 32256 bytes of stub plus the 256-byte options block gives 32512.
    EXPECT_EQ(entries.front().offset, 32512u);
    std::size_t files = 0, emptyFolders = 0;
    for (const WalkedEntry& entry : entries) {
        // Only an encrypted entry keeps flag bit 3: its password check byte depends on it.
        if (entry.flags & 0x0008) {
            EXPECT_TRUE(entry.flags & 0x0001) << entry.name;
        }
        const std::string& name = entry.name;
        // Folder names end in "/"; names holding MANIFEST are left out so a manifest an archiver
        // adds does not count.
        files += name.back() != '/' && name.find("MANIFEST") == std::string::npos;
        // The empty folder must appear once, under a name ending in "empty/".
        emptyFolders += name.size() >= 6 && name.compare(name.size() - 6, 6, "empty/") == 0;
    }
    EXPECT_EQ(files, 4u);
    EXPECT_EQ(emptyFolders, 1u);
    if (GetParam().streamed) {
        // The input really has entries whose local headers lack their sizes.
        const Outcome listed = Shell("zipinfo -v " + Quoted(zip));
        // zipinfo reports flag bit 3 of an entry as an extended local header.
        EXPECT_NE(listed.out.find("extended local header:                          yes"), std::string::npos);
    }
}

TEST_P(FromTool, IsAValidZipForUnzipAnd7zWithTheSameFiles) {
    const Outcome tested = Shell("unzip -t " + PasswordFor("-P") + Quoted(sfx));
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    // Both testers must pass without any warning, not only exit with 0.
    EXPECT_EQ(tested.out.find("warning"), std::string::npos) << tested.out;
    EXPECT_EQ(tested.err, "");
    const Outcome seven = Shell("7z t " + PasswordFor("-p") + Quoted(sfx));
    EXPECT_EQ(seven.exitCode, 0) << seven.out << seven.err;
    EXPECT_EQ(seven.out.find("WARNING"), std::string::npos) << seven.out;

    ASSERT_EQ(Shell("unzip -qq " + PasswordFor("-P") + Quoted(sfx) + " -d " + Quoted(scratch / "from-sfx")).exitCode, 0);
    // Extracting the SFX with unzip must give the same tree, folders included, as unzipping the
    // input.
    EXPECT_EQ(Tree(scratch / "from-sfx", true), Tree(scratch / "unzipped", true));
}

TEST_P(FromTool, ExtractsWithSfxExtractLikeUnzip) {
    const std::string tool = SfxExtractTool();
    if (tool.empty()) GTEST_SKIP() << "sfx-extract is not built yet";
    const Outcome extracted =
        Shell(Quoted(tool) + " " + PasswordFor("--password ") + Quoted(sfx) + " " + Quoted(scratch / "extracted"));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
    EXPECT_EQ(Tree(scratch / "extracted", true), Tree(scratch / "unzipped", true));
}

// Test names come from each label.
INSTANTIATE_TEST_SUITE_P(Table, FromTool, ::testing::ValuesIn(Makers),
                         [](const ::testing::TestParamInfo<Maker>& info) { return std::string(info.param.label); });

// Archives whose entries the stub, walking local headers and central
// records in step, would take for damaged as they stand: the output lays the
// entries out afresh, one behind the other in the central directory's order.
struct Layout {
    const char* label;
    // Passed to make_zip.py as its first argument, before the output path.
    const char* kind;  // of make_zip.py
    std::vector<std::string> names;  // in the central directory's order
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.label; }

const Layout Layouts[] = {
    {"PaddingBetweenEntries", "padded", {"a.txt", "b.txt"}},
    {"CentralOrderNotTheLocalOrder", "reordered", {"b.txt", "a.txt"}},
};

class LaidOutAfresh : public ::testing::TestWithParam<Layout> {};

// The walk must meet the entries in the central directory's order, and the files must come out as
// unzip takes them from the input.
TEST_P(LaidOutAfresh, SoTheStubWalksLocalAndCentralRecordsInStep) {
    Scratch scratch;
    const std::string zip = scratch / "in.zip", sfx = scratch / "out.exe";
    ASSERT_EQ(Shell("python3 " + Quoted(SFX_SOURCE_DIR "/tests/mksfx/make_zip.py") + " " + GetParam().kind + " " +
                    Quoted(zip)).exitCode, 0);
    const Outcome made = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(zip));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
    std::vector<std::string> names;
    for (const WalkedEntry& entry : entries) names.push_back(entry.name);
    EXPECT_EQ(names, GetParam().names);
    ASSERT_EQ(Shell("unzip -qq " + Quoted(zip) + " -d " + Quoted(scratch / "from-zip")).exitCode, 0);
    ASSERT_EQ(Shell("unzip -qq " + Quoted(sfx) + " -d " + Quoted(scratch / "from-sfx")).exitCode, 0);
    EXPECT_EQ(Tree(scratch / "from-sfx"), Tree(scratch / "from-zip"));
}

INSTANTIATE_TEST_SUITE_P(Table, LaidOutAfresh, ::testing::ValuesIn(Layouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.label); });

TEST(FromPipe, EncryptedStreamedEntriesKeepTheFlagTheirPasswordCheckDependsOn) {
    Scratch scratch;
    MakeSource(scratch / "source");
    const std::string zip = scratch / "in.zip", sfx = scratch / "out.exe";
    // The same command as the table's encrypted pipe maker.
    ASSERT_EQ(Shell("cd " + Quoted(scratch / "source") + " && zip -qr -P secret - . > " + Quoted(zip)).exitCode, 0);
    ASSERT_EQ(RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(zip)).exitCode, 0);
    std::vector<WalkedEntry> entries;
    // The check byte of each entry fits the flags the stub reads: the time's
    // high byte with bit 3, the CRC's without.
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries, "secret"));
    std::size_t streamed = 0;
    // Counts entries that are both encrypted and streamed and carry a descriptor; at least one
    // must.
    for (const WalkedEntry& entry : entries) streamed += (entry.flags & 0x0009) == 0x0009 && entry.descriptorBehind;
    EXPECT_GT(streamed, 0u);
    // A wrong password fails that check, so the check is not idle.
    EXPECT_FALSE(WalkLikeTheStub(sfx, entries, "wrong"));
}

TEST(FromSfx, AnExistingSelfExtractorCanBePackedAgainWithOtherOptions) {
    Scratch scratch;
    MakeSource(scratch / "source");
    // The first output carries an options block from --description; the second, made from it
    // without options, carries none.
    ASSERT_EQ(RunMksfx("--description one --stub " + Quoted(StandInStub()) + " -o " + Quoted(scratch / "first.exe") +
                       " " + Quoted(scratch / "source")).exitCode, 0);
    const Outcome again = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(scratch / "second.exe") + " " +
                                   Quoted(scratch / "first.exe"));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    std::vector<WalkedEntry> first, second;
    ASSERT_TRUE(WalkLikeTheStub(scratch / "first.exe", first));
    ASSERT_TRUE(WalkLikeTheStub(scratch / "second.exe", second));
    ASSERT_EQ(first.size(), second.size());
    // Without a block the archive starts right behind the 32256-byte stub.
    EXPECT_EQ(second.front().offset, 32256u);
    // The same CRC-32 at each position shows the same entries were carried over in order.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].crc, second[i].crc);
}

}  // namespace
