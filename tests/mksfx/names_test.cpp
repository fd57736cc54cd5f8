// Entry names as their writers meant them. A ZIP's names are decoded by
// flag bit 11 (UTF-8), else by an Info-ZIP Unicode Path field that still
// fits the stored name, else in code page 437; a folder's names are UTF-8.
// The output holds every name in UTF-8, flagged with bit 11 where it is not
// plain ASCII, so that unzip, the stub and every other reader agree.
#include <gtest/gtest.h>

#include <algorithm>

#include "support.h"

using namespace mksfx_test;

namespace {

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string utf8;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// The names of the files below `folder`, without jar's manifest.
std::vector<std::string> FileNames(const std::string& folder, bool fromLatin1 = false) {
    std::vector<std::string> names;
    for (const auto& [name, content] : Tree(folder))
        if (name.rfind("META-INF/", 0) != 0) names.push_back(fromLatin1 ? Latin1ToUtf8(name) : name);
    std::sort(names.begin(), names.end());
    return names;
}

enum class UnzipGives {
    Same,    // unzip extracts the input under these names
    Latin1,  // the same letters, in ISO 8859-1 (unzip's reading of DOS names on Linux)
    // Other names. Info-ZIP's unzip 6.0 takes the names of MS-DOS-host
    // entries as DOS text even under bit 11 (jar's), and unflagged names of
    // Unix-host entries as the bytes they are (Info-ZIP zip's own).
    Other,
};

struct NameSource {
    const char* label;
    // Run in a folder holding "café/naïve résumé.txt", "plain.txt" and
    // "日本語.txt"; writes the archive to "$OUT".
    std::string command;
    std::vector<std::string> expected;  // the file names the output holds
    UnzipGives unzip;
    bool localHeadersWalk;  // the input's local headers carry their sizes
    bool utf8Lookalike;     // unflagged names that read as UTF-8: warned about
};

void PrintTo(const NameSource& source, std::ostream* out) { *out << source.label; }

const std::string MakeZip = "python3 \"$TESTS/make_zip.py\" ";
const std::vector<std::string> TreeNames = {"café/naïve résumé.txt", "plain.txt", "日本語.txt"};

std::vector<NameSource> Sources() {
    return {
        {"SevenZip", "7z a -tzip \"$OUT\" . >/dev/null", TreeNames, UnzipGives::Same, true, false},
        {"Python", MakeZip + "tree \"$OUT\" .", TreeNames, UnzipGives::Same, true, false},
        {"Jar", "jar cf \"$OUT\" .", TreeNames, UnzipGives::Other, false, false},
        {"Bsdtar", "bsdtar --format zip -cf \"$OUT\" *", TreeNames, UnzipGives::Same, false, false},
        // Archiving "." names every entry "./..." and the folder itself "./":
        // the stub extracts them where they stand, and the output holds them
        // as unzip writes them, without the "./".
        {"BsdtarOfTheCurrentFolder", "bsdtar --format zip -cf \"$OUT\" .", TreeNames, UnzipGives::Same, false, false},
        // Info-ZIP's zip on Linux stores the bytes of the UTF-8 name and does
        // not flag them: by the rule they are a DOS name, "é" becomes "├⌐".
        {"InfoZipOnLinux", "cd café && zip -q \"$OUT\" 'naïve résumé.txt'", {"na├»ve r├⌐sum├⌐.txt"},
         UnzipGives::Other, true, true},
        // As Info-ZIP writes a name its code page cannot hold: "_" stored,
        // the real name in the Unicode Path field.
        {"UnicodePathField", MakeZip + "unicode-path \"$OUT\" 5f2e747874 '日本語.txt' good", {"日本語.txt"},
         UnzipGives::Same, true, false},
        // A field whose CRC-32 no longer fits the stored name was left behind
        // by a tool that renamed the entry: the stored name counts.
        {"StaleUnicodePathField", MakeZip + "unicode-path \"$OUT\" 636166822e747874 'other.txt' stale",
         {"café.txt"}, UnzipGives::Latin1, true, false},
        // DOS and Windows zippers: the OEM code page, no flag, no field.
        {"CodePage437", MakeZip + "stored-name \"$OUT\" 636166822e6e618b76652e747874 0", {"café.naïve.txt"},
         UnzipGives::Latin1, true, false},
    };
}

class NamesFrom : public ::testing::TestWithParam<NameSource> {
protected:
    void SetUp() override {
        const NameSource& source = GetParam();
        ASSERT_EQ(Shell("mkdir -p " + Quoted(tree + "/café")).exitCode, 0);
        WriteText(tree + "/café/naïve résumé.txt", "résumé\n");
        WriteText(tree + "/plain.txt", "plain\n");
        WriteText(tree + "/日本語.txt", "日本語\n");
        const Outcome archived = Shell("cd " + Quoted(tree) + " && OUT=" + Quoted(zip) + " TESTS=" +
                                       Quoted(SFX_SOURCE_DIR "/tests/mksfx") + " && eval " + Quoted(source.command));
        ASSERT_EQ(archived.exitCode, 0) << source.command << "\n" << archived.err;
        made = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(zip));
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    Scratch scratch;
    const std::string tree = scratch / "tree";
    const std::string zip = scratch / "in.zip";
    const std::string sfx = scratch / "out.exe";
    Outcome made;
};

TEST_P(NamesFrom, AreWrittenInUtf8WithBit11WhereTheyAreNotAscii) {
    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
    std::vector<std::string> files;
    for (const WalkedEntry& entry : entries) {
        EXPECT_EQ((entry.flags & 0x0800) != 0, !IsAscii(entry.name)) << entry.name;
        // One Unicode Path field repeats a name that is not ASCII, for
        // unzip's sake; an older one, stale or not, is gone.
        EXPECT_EQ(std::count(entry.extraIds.begin(), entry.extraIds.end(), 0x7075), IsAscii(entry.name) ? 0 : 1)
            << entry.name;
        if (entry.name.back() != '/' && entry.name.rfind("META-INF/", 0) != 0) files.push_back(entry.name);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, GetParam().expected);
}

TEST_P(NamesFrom, UnzipExtractsTheNamesTheStubIsGiven) {
    ASSERT_EQ(Shell("unzip -qq " + Quoted(sfx) + " -d " + Quoted(scratch / "from-sfx")).exitCode, 0);
    EXPECT_EQ(FileNames(scratch / "from-sfx"), GetParam().expected);

    // The input, as unzip reads it.
    Shell("unzip -qq " + Quoted(zip) + " -d " + Quoted(scratch / "from-zip"));
    const UnzipGives unzip = GetParam().unzip;
    const std::vector<std::string> original = FileNames(scratch / "from-zip", unzip == UnzipGives::Latin1);
    if (unzip == UnzipGives::Other) {
        EXPECT_NE(original, GetParam().expected);
    } else {
        EXPECT_EQ(original, GetParam().expected);
    }
}

TEST_P(NamesFrom, InfoShowsTheDecodedNames) {
    std::vector<std::string> sfxFiles = {sfx};
    // The input behind the stub as it stands, as another packer would leave it.
    if (GetParam().localHeadersWalk) {
        ASSERT_EQ(Shell("cat " + Quoted(StandInStub()) + " " + Quoted(zip) + " > " + Quoted(scratch / "appended.exe"))
                      .exitCode, 0);
        sfxFiles.push_back(scratch / "appended.exe");
    }
    for (const std::string& file : sfxFiles) {
        const Outcome info = RunMksfx("--info " + Quoted(file));
        ASSERT_EQ(info.exitCode, 0) << info.err;
        for (const std::string& name : GetParam().expected)
            EXPECT_NE(info.out.find("  " + name + "\n"), std::string::npos) << name << "\n" << info.out;
    }
}

TEST_P(NamesFrom, WarnThatOlderStubsShowThemWrongly) {
    EXPECT_NE(made.err.find("written in UTF-8, which stubs older than this release show wrongly"), std::string::npos)
        << made.err;
    const bool warned = made.err.find("no UTF-8 flag") != std::string::npos;
    EXPECT_EQ(warned, GetParam().utf8Lookalike) << made.err;
}

TEST_P(NamesFrom, ExtractWithSfxExtractUnderTheSameNames) {
    const std::string tool = SfxExtractTool();
    if (tool.empty()) GTEST_SKIP() << "sfx-extract is not built yet";
    const Outcome extracted = Shell(Quoted(tool) + " " + Quoted(sfx) + " " + Quoted(scratch / "extracted"));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
    EXPECT_EQ(FileNames(scratch / "extracted"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NamesFrom, ::testing::ValuesIn(Sources()),
                         [](const ::testing::TestParamInfo<NameSource>& info) { return std::string(info.param.label); });

TEST(NamesFromAFolder, AreWrittenAsTheFileSystemHoldsThem) {
    Scratch scratch;
    const std::string source = scratch / "src", sfx = scratch / "out.exe";
    ASSERT_EQ(Shell("mkdir -p " + Quoted(source + "/café") + " " + Quoted(source + "/Пустая папка")).exitCode, 0);
    WriteText(source + "/café/naïve résumé.txt", "résumé\n");
    WriteText(source + "/日本語.txt", "日本語\n");
    WriteText(source + "/plain.txt", "plain\n");
    const Outcome made = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(source));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.err.find("3 entry names hold characters outside ASCII"), std::string::npos) << made.err;

    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
    std::vector<std::string> names;
    for (const WalkedEntry& entry : entries) {
        EXPECT_EQ((entry.flags & 0x0800) != 0, !IsAscii(entry.name)) << entry.name;
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"café/naïve résumé.txt", "plain.txt", "Пустая папка/", "日本語.txt"}));
    ASSERT_EQ(Shell("unzip -qq " + Quoted(sfx) + " -d " + Quoted(scratch / "unzipped")).exitCode, 0);
    EXPECT_EQ(Tree(scratch / "unzipped", true), Tree(source, true));
}

}  // namespace
