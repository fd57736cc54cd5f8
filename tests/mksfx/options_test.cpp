// The options block: what each option writes, read back through --info with
// the stub's rules, and the limits of its texts.
#include <gtest/gtest.h>

#include "support.h"

using namespace mksfx_test;

namespace {

// A small archive to put behind the stub.
std::string SmallZip(const Scratch& scratch) {
    // The scratch folder gets one file, setup.exe, zipped by Info-ZIP's zip; --run texts that name
    // ##setup.exe find it as an entry.
    WriteText(scratch / "setup.exe", "not really a program\n");
    const std::string zip = scratch / "in.zip";
    // EXPECT rather than ASSERT because gtest's fatal assertions return void and cannot be used in
    // a function returning a value; a failed zip lets the caller fail later.
    EXPECT_EQ(Shell("cd " + Quoted(scratch.path()) + " && zip -q in.zip setup.exe").exitCode, 0);
    return zip;
}

// One row per option set: the flags byte expected at offset 32259, and the texts --info should
// print for the file list and the overwrite switch.
struct FlagCase {
    const char* options;
    int flags;  // the byte written; -1: no block at all
    const char* fileList;
    const char* overwrite;
};

// Every block the tool writes says that its texts are UTF-8 (0x20).
const FlagCase FlagCases[] = {
    {"", -1, "offered", "shown, starts on"},
    {"--description 'Demo'", 0x2A, "offered", "shown, starts on"},
    {"--no-file-list", 0x28, "not offered", "shown, starts on"},
    {"--no-overwrite", 0x22, "offered", "shown, starts off"},
    {"--hide-overwrite-switch", 0x2E, "offered", "hidden, starts on"},
    {"--no-overwrite --hide-overwrite-switch", 0x26, "offered", "hidden, starts off"},
    {"--no-file-list --no-overwrite --hide-overwrite-switch", 0x24, "not offered", "hidden, starts off"},
};

// Lets gtest print a case as its options in brackets in failure messages.
void PrintTo(const FlagCase& c, std::ostream* out) { *out << "[" << c.options << "]"; }

class OptionFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(OptionFlags, WriteTheFlagsByteAndReadBackAsTheStubWould) {
    const FlagCase& c = GetParam();
    Scratch scratch;
    const std::string zip = SmallZip(scratch), sfx = scratch / "out.exe";
    // The options come first, so an empty string leaves just the stub, output and input arguments.
    const Outcome made = RunMksfx(std::string(c.options) + " --stub " + Quoted(StandInStub()) + " -o " +
                                  Quoted(sfx) + " " + Quoted(zip));
    ASSERT_EQ(made.exitCode, 0) << made.err;

    const std::vector<std::uint8_t> bytes = ReadBytes(sfx);
    // When written, the block starts right after the stub at 32256 with the bytes '@', 'K', 'V';
    // the byte after them is the flags byte.
    const bool block = bytes[32256] == '@' && bytes[32257] == 'K' && bytes[32258] == 'V';
    // Only the row with no options, flags -1, writes no block.
    ASSERT_EQ(block, c.flags >= 0);
    if (block) {
        // Traced from the rows: 0x20 is always set, 0x02 means file list offered, 0x08 overwrite
        // starts on, 0x04 switch hidden; --no-overwrite drops 0x08 from 0x2A, giving 0x22.
        EXPECT_EQ(bytes[32259], c.flags);
    }
    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
    ASSERT_EQ(entries.size(), 1u);
    // The 256-byte block sits between stub and archive, moving the first local header from 32256
    // to 32512.
    EXPECT_EQ(entries[0].offset, block ? 32512u : 32256u);

    const Outcome info = RunMksfx("--info " + Quoted(sfx));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // With no block at all, --info reports the file list offered and the switch shown and on.
    EXPECT_NE(info.out.find(std::string("file list:            ") + c.fileList + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(std::string("overwrite switch:     ") + c.overwrite + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(block ? "from offset 32512" : "from offset 32256"), std::string::npos) << info.out;
}

INSTANTIATE_TEST_SUITE_P(Table, OptionFlags, ::testing::ValuesIn(FlagCases));

// Flags bytes another packager might write: --info applies the stub's rules
// (bit 0 and bits 5-7 ignored; overwrite on only for bits 3-4 exactly 01).
struct ForeignFlags {
    int flags;
    const char* fileList;
    const char* overwrite;
};

// Packs with --description so that a block exists, then changes only its flags byte for each case
// and reads it back with --info.
TEST(OptionsInfo, DecodesAnyFlagsByteWithTheStubsRules) {
    Scratch scratch;
    const std::string zip = SmallZip(scratch), sfx = scratch / "out.exe";
    ASSERT_EQ(RunMksfx("--description x --stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(zip)).exitCode, 0);
    std::vector<std::uint8_t> bytes = ReadBytes(sfx);
    // Traced: 0x1A has bits 3 and 4 both set, so overwrite starts off; 0xEB sets the ignored bits
    // 0, 5, 6 and 7 plus bit 1 and bit 3 alone, so offered and on; 0x0C is bits 2 and 3, hidden
    // and on, with no file list.
    for (const ForeignFlags& c : {ForeignFlags{0x00, "not offered", "shown, starts off"},
                                  ForeignFlags{0x01, "not offered", "shown, starts off"},
                                  ForeignFlags{0x1A, "offered", "shown, starts off"},
                                  ForeignFlags{0x10, "not offered", "shown, starts off"},
                                  ForeignFlags{0xEB, "offered", "shown, starts on"},
                                  ForeignFlags{0x0C, "not offered", "hidden, starts on"}}) {
        // The same byte vector is patched on each pass, so every case replaces the previous flags
        // and nothing else in the file changes.
        bytes[32259] = static_cast<std::uint8_t>(c.flags);
        WriteBytes(sfx, bytes);
        const Outcome info = RunMksfx("--info " + Quoted(sfx));
        ASSERT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find(std::string("file list:            ") + c.fileList + "\n"), std::string::npos)
            << "flags " << c.flags << "\n" << info.out;
        EXPECT_NE(info.out.find(std::string("overwrite switch:     ") + c.overwrite + "\n"), std::string::npos)
            << "flags " << c.flags << "\n" << info.out;
    }
}

TEST(OptionsTexts, AreWrittenInOrderAndShownBack) {
    Scratch scratch;
    const std::string zip = SmallZip(scratch), sfx = scratch / "out.exe";
    const std::string description = "Demo 1.0 - installs the demo";
    const std::string folder = "##";
    // A '|' splits --run into the program and its parameters, as the program: and parameters:
    // lines of --info show.
    const std::string command = "##setup.exe|/S /D=##";
    const Outcome made = RunMksfx("--description " + Quoted(description) + " --folder " + Quoted(folder) + " --run " +
                                  Quoted(command) + " --stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " +
                                  Quoted(zip));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // ASCII texts and a program named with '##' produce no warning at all.
    EXPECT_EQ(made.err, "");

    const std::vector<std::uint8_t> bytes = ReadBytes(sfx);
    // Three one-byte lengths follow the flags byte, in the order description, folder, run.
    EXPECT_EQ(bytes[32260], description.size());
    EXPECT_EQ(bytes[32261], folder.size());
    EXPECT_EQ(bytes[32262], command.size());
    // The texts follow from 32263 back to back, with no separators or terminators, so only the
    // lengths divide them.
    EXPECT_EQ(std::string(bytes.begin() + 32263, bytes.begin() + 32263 + description.size() + folder.size() + command.size()),
              description + folder + command);

    const Outcome info = RunMksfx("--info " + Quoted(sfx));
    ASSERT_EQ(info.exitCode, 0);
    // --info explains the '##' folder, splits the run text at '|' and lists setup.exe among the
    // entries.
    for (const std::string& line : {"description:          \"" + description + "\"",
                                   std::string("default folder:       \"##\" (a fresh folder in the temporary folder)"),
                                   "run after extraction: \"" + command + "\"",
                                   std::string("program:            \"##setup.exe\""),
                                   std::string("parameters:         \"/S /D=##\""),
                                   std::string("setup.exe")})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
}

TEST(OptionsTexts, FillTheBlockExactlyButNotBeyond) {
    Scratch scratch;
    const std::string zip = SmallZip(scratch), sfx = scratch / "out.exe";
    // 7 + 249 = 256: the whole block.
    const std::string full = "--description " + std::string(200, 'd') + " --folder " + std::string(40, 'f') +
                             " --run " + std::string(9, 'r');
    // Texts of 200, 40 and 9 bytes are accepted even though they fill the block to its last byte.
    const Outcome made = RunMksfx(full + " --stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(zip));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::vector<WalkedEntry> entries;
    // The walk succeeding shows the texts end before the archive begins.
    EXPECT_TRUE(WalkLikeTheStub(sfx, entries));
    const Outcome info = RunMksfx("--info " + Quoted(sfx));
    // The last byte of the run text comes back intact, and --info finds nothing to warn about.
    EXPECT_NE(info.out.find("\"" + std::string(9, 'r') + "\""), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("warning"), std::string::npos) << info.out;
}

TEST(OptionsTexts, AreWrittenInUtf8AndFlaggedSo) {
    Scratch scratch;
    const std::string zip = SmallZip(scratch), sfx = scratch / "out.exe";
    // An en dash, accented letters and Japanese make all three texts non-ASCII, which triggers the
    // single combined warning.
    const std::string description = "Café – démo", folder = "C:\\Programme\\Café", command = "##setup.exe|/lang=日本語";
    const Outcome made = RunMksfx("--description " + Quoted(description) + " --folder " + Quoted(folder) + " --run " +
                                  Quoted(command) + " --stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " +
                                  Quoted(zip));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.err.find("warning: the texts of --description, --folder and --run hold characters outside ASCII; "
                            "they are written in UTF-8, which stubs older than this release show wrongly"),
              std::string::npos)
        << made.err;

    const std::vector<std::uint8_t> bytes = ReadBytes(sfx);
    // Bit 0x20 marks the texts as UTF-8.
    EXPECT_EQ(bytes[32259] & 0x20, 0x20);
    // The lengths read back from the block count bytes, not characters, so the multibyte texts
    // must come out verbatim.
    EXPECT_EQ(std::string(bytes.begin() + 32263, bytes.begin() + 32263 + bytes[32260] + bytes[32261] + bytes[32262]),
              description + folder + command);
    const Outcome info = RunMksfx("--info " + Quoted(sfx));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    for (const std::string& line : {std::string("texts:                UTF-8 (flag 0x20)"),
                                   "description:          \"" + description + "\"",
                                   "default folder:       \"" + folder + "\"", std::string("parameters:         \"/lang=日本語\"")})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
}

TEST(OptionsTexts, OfAnOlderPackerAreShownInTheAnsiCodePage) {
    // The block as packers before flag 0x20 wrote it: 8-bit texts, Windows-1252 on Western systems.
    Scratch scratch;
    const std::string zip = SmallZip(scratch), sfx = scratch / "out.exe";
    // Packs an ASCII description first; its fourth byte, the '_', is the one patched below.
    ASSERT_EQ(RunMksfx("--description Caf_ --stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(zip))
                  .exitCode, 0);
    std::vector<std::uint8_t> bytes = ReadBytes(sfx);
    // Clearing 0x20 makes the block look like one written before the UTF-8 flag existed.
    bytes[32259] &= static_cast<std::uint8_t>(~0x20);
    bytes[32263 + 3] = 0xE9;  // "é" in Windows-1252
    WriteBytes(sfx, bytes);
    const Outcome info = RunMksfx("--info " + Quoted(sfx));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("texts:                ANSI code page (flag 0x20 clear), shown here as Windows-1252"),
              std::string::npos)
        << info.out;
    // --info decodes byte 0xE9 as Windows-1252 and prints it as é.
    EXPECT_NE(info.out.find("description:          \"Café\""), std::string::npos) << info.out;
}

TEST(OptionsTexts, ThatAreNotUtf8AreRefused) {
    Scratch scratch;
    const std::string zip = SmallZip(scratch), sfx = scratch / "out.exe";
    // "Café" in Latin-1, as a shell in such a locale would pass it.
    const Outcome made = RunMksfx("--description \"$(printf 'Caf\\351')\" --stub " + Quoted(StandInStub()) + " -o " +
                                  Quoted(sfx) + " " + Quoted(zip));
    // Exit code 2 and no output file: the text is refused before anything is written, and the
    // message shows the bad byte escaped as \xE9.
    EXPECT_EQ(made.exitCode, 2);
    EXPECT_NE(made.err.find("--description is not valid UTF-8 text: \"Caf\\xE9\""), std::string::npos) << made.err;
    EXPECT_FALSE(Exists(sfx));
}

// One --run text and the part of the warning it must produce.
struct LaunchCase {
    const char* run;
    const char* warning;  // a part of the warning; "" for none
};

// Lets gtest print a case as its --run text in failure messages.
void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.run; }

// The archive holds setup.exe and tools/unpack.exe.
const LaunchCase LaunchCases[] = {
    {"##setup.exe|/quiet", ""},
    {"##SETUP.EXE", ""},
    {"##tools\\unpack.exe", ""},
    {"##install.exe", "--run starts \"##install.exe\", but the archive has no entry \"install.exe\""},
    // Without "##" the shell looks in the folder the self-extractor was started from.
    {"setup.exe", "--run starts \"setup.exe\" from the folder the self-extractor is started in, not the extracted "
                  "entry \"setup.exe\"; write \"##setup.exe\" to start that one"},
    {"Setup.exe|/quiet", "--run starts \"Setup.exe\" from the folder the self-extractor is started in"},
    {"setup.exe|/log=##setup.log", "not the extracted entry \"setup.exe\""},
    {"tools\\unpack.exe", "not the extracted entry \"tools/unpack.exe\""},
    {"notepad.exe|##readme.txt", ""},
    {"C:\\Windows\\notepad.exe", ""},
};

class LaunchWarning : public ::testing::TestWithParam<LaunchCase> {};

// The warning depends on whether the program before any '|' would be the extracted entry: '##'
// names one, matched without regard to case and with '\' read as '/', while a bare name matching
// an entry is flagged; other names and full paths are left alone.
TEST_P(LaunchWarning, PointsOutAProgramThatWouldNotBeTheExtractedOne) {
    const LaunchCase& c = GetParam();
    Scratch scratch;
    // The source folder holds setup.exe and tools/unpack.exe, the entries the cases refer to.
    ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / "src/tools")).exitCode, 0);
    WriteText(scratch / "src/setup.exe", "a program\n");
    WriteText(scratch / "src/tools/unpack.exe", "another\n");
    const Outcome made = RunMksfx("--run " + Quoted(c.run) + " --stub " + Quoted(StandInStub()) + " -o " +
                                  Quoted(scratch / "out.exe") + " " + Quoted(scratch / "src"));
    // A warning never stops the archive from being written: the exit code is 0 in every case.
    EXPECT_EQ(made.exitCode, 0) << made.err;
    if (*c.warning == '\0') {
        EXPECT_EQ(made.err, "");
    } else {
        // Each warning opens stderr, with the tool's prefix followed by the quoted --run text.
        EXPECT_EQ(made.err.rfind("mksfx: warning: --run starts \"", 0), 0u) << made.err;
        EXPECT_NE(made.err.find(c.warning), std::string::npos) << made.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchWarning, ::testing::ValuesIn(LaunchCases));

// Installer mode: flag 0x40, shown by --info with the command line the SFX
// takes; warnings for a setup that would not be one.
TEST(Installer, SetsItsFlagWarnsAboutWhatItNeedsAndIsShown) {
    const struct {
        const char* options;
        bool installer;
        std::vector<std::string> warnings;  // parts, in order; none: no warning at all
    } cases[] = {
        {"--installer --folder '##' --run '##setup.exe'", true, {}},
        {"--installer --folder '##'", true, {"--installer without --run: the self-extractor extracts and starts nothing"}},
        {"--installer --run '##setup.exe'", true, {"--installer without --folder \"##\": the files go into the current folder"}},
        {"--installer --folder 'C:\\Apps' --run '##setup.exe'", true, {"the files go into \"C:\\Apps\", not a fresh private folder"}},
        {"--folder '##x'", false, {"--folder \"##x\" is taken as written"}},
        {"--installer --folder '##tmp' --run '##setup.exe'", true,
         {"--installer without --folder \"##\"", "--folder \"##tmp\" is taken as written"}},
        {"--folder '##' --run '##setup.exe'", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        Scratch scratch;
        ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / "src")).exitCode, 0);
        WriteText(scratch / "src/setup.exe", "a program\n");
        const std::string sfx = scratch / "out.exe";
        const Outcome made = RunMksfx(std::string(c.options) + " --stub " + Quoted(StandInStub()) + " -o " +
                                      Quoted(sfx) + " " + Quoted(scratch / "src"));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // Each expected part is searched for from where the previous one was found, so the parts
        // must appear in the listed order.
        std::size_t at = 0;
        for (const std::string& warning : c.warnings) {
            at = made.err.find(warning, at);
            EXPECT_NE(at, std::string::npos) << warning << "\n" << made.err;
        }
        // Cases without expected parts must leave stderr empty, not just free of the listed texts.
        if (c.warnings.empty()) {
            EXPECT_EQ(made.err, "");
        }
        // Flag 0x40 marks installer mode; it is set exactly when --installer is given, whatever
        // the warnings.
        EXPECT_EQ((ReadBytes(sfx)[32259] & 0x40) != 0, c.installer);
        const Outcome info = RunMksfx("--info " + Quoted(sfx));
        EXPECT_EQ(info.out.find("installer mode:       yes (flag 0x40)") != std::string::npos, c.installer) << info.out;
        // The command line the self-extractor accepts is printed in every case, installer or not.
        EXPECT_NE(info.out.find("Command line: [/S] [/X] [/D=folder] [-- arguments] or /?"), std::string::npos);
    }
}

}  // namespace

namespace {

TEST(Info, WarnsWhereTheStubWouldLoseItsWay) {
    // A streamed ZIP simply appended to the stub: the local headers lack the
    // sizes the stub steps by.
    Scratch scratch;
    Shell("mkdir -p " + Quoted(scratch / "src"));
    WriteText(scratch / "src/a.txt", std::string(1000, 'a'));
    WriteText(scratch / "src/b.txt", std::string(1000, 'b'));
    // make_zip.py's tree-pipe mode writes a.txt and b.txt as a streamed archive; cat puts it
    // behind the stub unchanged.
    ASSERT_EQ(Shell("python3 " + Quoted(SFX_SOURCE_DIR "/tests/mksfx/make_zip.py") + " tree-pipe " +
                    Quoted(scratch / "pipe.zip") + " " + Quoted(scratch / "src") + " && cat " + Quoted(StandInStub()) +
                    " " + Quoted(scratch / "pipe.zip") + " > " + Quoted(scratch / "naive.exe")).exitCode, 0);
    const Outcome naive = RunMksfx("--info " + Quoted(scratch / "naive.exe"));
    // --info walks the appended archive like the stub and warns at the first entry whose local
    // header lacks its sizes.
    EXPECT_NE(naive.out.find("warning: \"a.txt\" keeps its sizes only in a data descriptor"), std::string::npos)
        << naive.out;

    // Packed by the tool, the same archive walks through.
    ASSERT_EQ(RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(scratch / "packed.exe") + " " +
                       Quoted(scratch / "pipe.zip")).exitCode, 0);
    // Packed by the tool, the same ZIP gets its sizes into the local headers, so --info walks it
    // without a warning and counts both 1000-byte files.
    const Outcome packed = RunMksfx("--info " + Quoted(scratch / "packed.exe"));
    EXPECT_EQ(packed.out.find("warning"), std::string::npos) << packed.out;
    EXPECT_NE(packed.out.find("2 entries, 2000 bytes unpacked"), std::string::npos) << packed.out;
}

}  // namespace
