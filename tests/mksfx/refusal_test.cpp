// What the stub could not extract is refused with a message that names the
// entry and the reason, and nothing is left behind: no output, no temporary
// file, an existing output untouched.
#include <gtest/gtest.h>

#include "support.h"

using namespace mksfx_test;

namespace {

struct Refusal {
    const char* label;
    // Run in a scratch folder holding "big.txt"; writes the input to in.zip.
    std::string makeInput;
    std::string options;
    std::vector<std::string> expected;  // parts of the message
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.label; }

const std::string MakeZip = "python3 \"$TESTS/make_zip.py\" ";

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

std::vector<Refusal> Refusals() {
    return {
        {"Bzip2Method", "zip -q -Z bzip2 in.zip big.txt", "",
         {"entry \"big.txt\"", "bzip2 (method 12)", "only stored (0) and deflated (8)"}},
        {"Zip64ExtraField", MakeZip + "zip64 in.zip", "", {"entry \"big.txt\"", "Zip64"}},
        {"Zip64EndRecords", "zip -q -fz in.zip big.txt", "", {"Zip64"}},
        {"AesEncryption", "7z a -tzip -psecret -mem=AES256 in.zip big.txt >/dev/null", "",
         {"entry \"big.txt\"", "AES encryption"}},
        {"StrongEncryption", MakeZip + "strong in.zip", "", {"entry \"secret.txt\"", "strong encryption"}},
        {"NameTooLong", MakeZip + "name in.zip " + std::string(256, 'n'), "",
         {"entry \"" + std::string(256, 'n') + "\"", "256 characters long; at most 255"}},
        // Characters, not bytes: 128 two-byte letters and 128 ASCII ones.
        {"NameTooLongInCharacters", MakeZip + "name in.zip " + Repeated("\u00e9", 128) + std::string(128, 'n'), "",
         {"256 characters long; at most 255"}},
        {"ParentComponent", MakeZip + "name in.zip 'docs/../../evil.txt'", "",
         {"entry \"docs/../../evil.txt\"", "\"..\" component"}},
        {"BackslashParentComponent", MakeZip + "name in.zip 'docs\\..\\..\\evil.txt'", "",
         {"\"..\" component"}},
        {"LeadingSlash", MakeZip + "name in.zip /etc/evil.txt", "",
         {"entry \"/etc/evil.txt\"", "begins with a separator"}},
        {"LeadingBackslash", MakeZip + "name in.zip '\\evil.txt'", "",
         {"entry \"\\evil.txt\"", "begins with a separator"}},
        {"DriveDesignator", MakeZip + "name in.zip C:/evil.txt", "", {"entry \"C:/evil.txt\"", "colon"}},
        {"Wildcard", MakeZip + "name in.zip 'docs/*.txt'", "", {"entry \"docs/*.txt\"", "\"*\", which Windows file names cannot hold"}},
        {"PipeInName", MakeZip + "name in.zip 'a|b.txt'", "", {"entry \"a|b.txt\"", "\"|\", which Windows"}},
        {"FolderEntryWithData", MakeZip + "name in.zip 'docs/'", "", {"entry \"docs/\"", "ends in a separator, yet it holds data"}},
        {"ColonInName", MakeZip + "name in.zip 'notes:stream.txt'", "", {"notes:stream.txt", "colon"}},
        {"EmptyName", MakeZip + "name in.zip ''", "", {"entry \"\"", "the name is empty"}},
        {"BeyondTwoGiB", MakeZip + "beyond-2gib in.zip", "", {"in.zip", "past 2 GiB"}},
        {"DamagedData", MakeZip + "damaged in.zip", "", {"entry \"damaged.txt\"", "does not match its CRC-32"}},
        {"NotAZip", "cp big.txt in.zip", "", {"in.zip", "is not a ZIP archive"}},
        // Names Windows would map to a device, to another name or to nothing.
        {"DeviceNames", MakeZip + "names in.zip NUL.txt con Com1.log docs/LPT9 'aux .txt' fine.txt", "",
         {"entry \"NUL.txt\": \"NUL.txt\" is a device name on Windows", "entry \"con\": \"con\" is a device name",
          "entry \"Com1.log\"", "entry \"docs/LPT9\": \"LPT9\" is a device name", "entry \"aux .txt\""}},
        // The console's own names, the clock, and the ports Windows also finds
        // under a superscript digit.
        {"MoreDeviceNames", MakeZip + "names in.zip 'CONIN$' 'conout$.log' 'Clock$' 'COM\u00b9.txt' 'lpt\u00b3' fine.txt", "",
         {"entry \"CONIN$\": \"CONIN$\" is a device name", "entry \"conout$.log\"", "entry \"Clock$\"",
          "entry \"COM\u00b9.txt\"", "entry \"lpt\u00b3\": \"lpt\u00b3\" is a device name"}},
        {"TrailingDotOrBlank", MakeZip + "names in.zip x. 'docs./a.txt' 'y '", "",
         {"entry \"x.\": \"x.\" ends in a dot", "entry \"docs./a.txt\": \"docs.\" ends in a dot",
          "entry \"y \": \"y \" ends in a blank"}},
        // "." stays where it is in a path, but a file of that name is none.
        {"DotAsAFileName", MakeZip + "names in.zip docs/. . fine.txt", "",
         {"entry \"docs/.\": its last component is \".\"", "entry \".\": its last component"}},
        {"ReservedCharacters", MakeZip + "names in.zip 'a<b' 'a>b' 'say\"hi\"'", "",
         {"entry \"a<b\": the name holds \"<\"", "entry \"a>b\": the name holds \">\"",
          "entry \"say\"hi\"\": the name holds \"\"\""}},
        {"ControlCharacter", MakeZip + "stored-name in.zip 61016209 0", "",
         {"entry \"a\\x01b\\x09\": the name holds a control character"}},
        {"ZeroByte", MakeZip + "stored-name in.zip 73657475702e657865002e747874 0", "",
         {"entry \"setup.exe\\x00.txt\": the name holds a zero byte"}},
        {"InvalidUtf8UnderBit11", MakeZip + "stored-name in.zip 636166e92e747874 0x800", "",
         {"entry \"caf\\xE9.txt\": the name is not valid UTF-8"}},
        {"InvalidUtf8InUnicodePathField",
         MakeZip + "unicode-path in.zip 636166652e747874 \"$(printf 'caf\\351.txt')\" good", "",
         {"entry \"cafe.txt\": its Unicode Path extra field (0x7075) holds a name that is not valid UTF-8"}},
        // Names Windows takes for one file: one content would be lost.
        {"CaseDuplicates", MakeZip + "names in.zip Readme.txt other.txt README.TXT", "",
         {"entry \"README.TXT\": Windows takes it for the same file as entry \"Readme.txt\""}},
        {"CaseDuplicatesBeyondAscii", MakeZip + "names in.zip Caf\u00e9.txt CAF\u00c9.txt", "",
         {"entry \"CAF\u00c9.txt\": Windows takes it for the same file as entry \"Caf\u00e9.txt\""}},
        {"SameNameTwice", MakeZip + "names in.zip a.txt a.txt 2>/dev/null", "",
         {"entry \"a.txt\": the archive holds an earlier entry of the same name"}},
        {"SeparatorsDiffer", MakeZip + "names in.zip docs/a.txt 'docs\\a.txt'", "",
         {"entry \"docs\\a.txt\": Windows takes it for the same file as entry \"docs/a.txt\""}},
        {"FileWhereAFolderMustBe", MakeZip + "names in.zip docs Docs/a.txt NOTES/ notes", "",
         {"entry \"docs\": it names a file where entry \"Docs/a.txt\" needs a folder",
          "entry \"notes\": it names a file where entry \"NOTES/\" is a folder"}},
        // The directory's structure.
        {"WrappedEntryCount", MakeZip + "wrapped in.zip 65537", "",
         {"holds 65537 entries, but its end record counts 1", "wrapped past 65535"}},
        {"EntryCountShortOfTheDirectory", MakeZip + "miscounted in.zip", "",
         {"is damaged: its end record counts 1 entry, but its central directory holds 2"}},
        {"CommentHoldsAnEndRecordSignature", MakeZip + "comment-signature in.zip", "",
         {"its archive comment holds the signature of an end record"}},
        {"LocalHeaderNamesAnotherFile", MakeZip + "local-name in.zip", "",
         {"entry \"readme.txt\": its local header names it \"setup.exe\""}},
        {"LocalHeaderGivesAnotherMethod", MakeZip + "local-method in.zip", "",
         {"entry \"readme.txt\": its local header gives method 8, its central record method 0"}},
        {"DescriptionTooLong", "zip -q in.zip big.txt", "--description " + std::string(256, 'd'),
         {"--description is 256 bytes long", "at most 255"}},
        {"FolderTooLong", "zip -q in.zip big.txt", "--folder " + std::string(256, 'f'),
         {"--folder is 256 bytes long", "at most 255"}},
        {"TextsBeyondTheBlock", "zip -q in.zip big.txt",
         "--description " + std::string(100, 'd') + " --folder " + std::string(100, 'f') + " --run " + std::string(50, 'r'),
         {"250 bytes together", "at most 249"}},
        // A stub is a program whose headers describe every byte of it.
        {"StubThatIsNoProgram", "zip -q in.zip big.txt; head -c 1000 big.txt > small-stub.exe",
         "--stub small-stub.exe", {"small-stub.exe is not a Windows program"}},
        {"StubCutShort", "zip -q in.zip big.txt; head -c 32000 \"$STUB\" > cut-stub.exe", "--stub cut-stub.exe",
         {"cut-stub.exe is 32000 bytes long, but its headers describe an image of 32256 bytes"}},
        {"StubWithAnArchiveBehindIt", "zip -q in.zip big.txt; cat \"$STUB\" in.zip > sfx-stub.exe",
         "--stub sfx-stub.exe", {"but its headers describe an image of 32256 bytes", "its image and nothing more"}},
        {"StubMissing", "zip -q in.zip big.txt", "--stub no-such-stub.exe", {"no-such-stub.exe", "is not there"}},
    };
}

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithItsReasonAndNothingLeftBehind) {
    const Refusal& refusal = GetParam();
    Scratch scratch;
    WriteText(scratch / "big.txt", std::string(3000, 'b'));
    const Outcome made = Shell("cd " + Quoted(scratch.path()) + " && TESTS=" + Quoted(SFX_SOURCE_DIR "/tests/mksfx") +
                             " && STUB=" + Quoted(StandInStub()) + " && " + refusal.makeInput);
    ASSERT_EQ(made.exitCode, 0) << refusal.makeInput << "\n" << made.err;
    ASSERT_EQ(Shell("mkdir " + Quoted(scratch / "out")).exitCode, 0);

    for (const bool earlierOutput : {false, true}) {
        if (earlierOutput) WriteText(scratch / "out/setup.exe", "an older build");
        const std::string stub = refusal.options.find("--stub") == std::string::npos
                                     ? " --stub " + Quoted(StandInStub())
                                     : "";
        const Outcome outcome = Shell("cd " + Quoted(scratch.path()) + " && " + Quoted(MKSFX_PATH) + " " +
                                    refusal.options + stub + " -o out/setup.exe in.zip");
        EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
        for (const std::string& part : refusal.expected) EXPECT_NE(outcome.err.find(part), std::string::npos) << part << "\n" << outcome.err;
        EXPECT_EQ(outcome.err.rfind("mksfx: ", 0), 0u) << outcome.err;
        if (earlierOutput) {
            EXPECT_EQ(FolderNames(scratch / "out"), std::vector<std::string>{"setup.exe"});
            const std::vector<std::uint8_t> kept = ReadBytes(scratch / "out/setup.exe");
            EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older build");
        } else {
            EXPECT_TRUE(FolderNames(scratch / "out").empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Refused, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

TEST(RefusedFolder, NamesEveryFileTheStubCouldNotWrite) {
    Scratch scratch;
    ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / "src/sub")).exitCode, 0);
    WriteText(scratch / "src/fine.txt", "fine\n");
    WriteText(scratch / "src/sub/a:b.txt", "colon\n");
    WriteText(scratch / "src/what?.txt", "a wildcard\n");
    WriteText(scratch / "src/" + std::string(200, 'x'), "");
    WriteText(scratch / "src/sub/" + std::string(252, 'y'), "long\n");
    const Outcome outcome = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(scratch / "out.exe") + " " +
                                     Quoted(scratch / "src"));
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("\"sub/a:b.txt\": the name holds a colon"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("\"sub/" + std::string(252, 'y') + "\": the name is 256 characters long"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("\"what?.txt\": the name holds \"?\""), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("fine.txt"), std::string::npos);
    EXPECT_EQ(FolderNames(scratch.path()), std::vector<std::string>{"src"});
}

// 0xFFFFFFFF as a size says "see the Zip64 record": every reader would take
// the archive for a Zip64 one, which the stub refuses.
TEST(RefusedFolder, AFileOfExactly4294967295Bytes) {
    Scratch scratch;
    ASSERT_EQ(Shell("mkdir " + Quoted(scratch / "src") + " && truncate -s 4294967295 " +
                    Quoted(scratch / "src/marker.bin")).exitCode, 0);
    const Outcome outcome = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(scratch / "out.exe") + " " +
                                     Quoted(scratch / "src"));
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("\"marker.bin\": it is 4294967295 bytes long, which would need Zip64 sizes"),
              std::string::npos) << outcome.err;
    EXPECT_FALSE(Exists(scratch / "out.exe"));
}

TEST(RefusedFolder, NamesFilesWindowsWouldMapElsewhere) {
    Scratch scratch;
    const std::string src = scratch / "src";
    ASSERT_EQ(Shell("mkdir -p " + Quoted(src + "/Docs") + " " + Quoted(src + "/back\\slash")).exitCode, 0);
    for (const char* name : {"fine.txt", "notes\\", "a\\b.txt", "back\\slash/inside.txt", "Read.me", "READ.ME",
                             "x.", "NUL", "docs", "Docs/in.txt"})
        WriteText(src + "/" + name, "content\n");
    ASSERT_EQ(Shell("printf x > " + Quoted(src) + "/\"$(printf 'caf\\351.txt')\"").exitCode, 0);
    const Outcome outcome = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(scratch / "out.exe") + " " +
                                     Quoted(src));
    EXPECT_EQ(outcome.exitCode, 2);
    for (const char* expected :
         {"\"notes\\\": its name holds a backslash, which the stub takes for a folder separator",
          "\"a\\b.txt\": its name holds a backslash", "\"back\\slash\": its name holds a backslash",
          "\"caf\\xE9.txt\": its name is not valid UTF-8",
          "\"Read.me\": Windows takes it for the same file as entry \"READ.ME\"",
          "\"x.\": \"x.\" ends in a dot", "\"NUL\": \"NUL\" is a device name",
          "\"docs\": it names a file where entry \"Docs/in.txt\" needs a folder"})
        EXPECT_NE(outcome.err.find(expected), std::string::npos) << expected << "\n" << outcome.err;
    EXPECT_EQ(outcome.err.find("inside.txt"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("fine.txt"), std::string::npos) << outcome.err;
    EXPECT_FALSE(Exists(scratch / "out.exe"));
}

struct Misuse {
    const char* arguments;
    const char* expected;
};

TEST(Usage, BadCommandLinesExitWith2AndSayWhy) {
    Scratch scratch;
    WriteText(scratch / "in.zip", "");
    const std::vector<std::uint8_t> stub = ReadBytes(StandInStub());
    WriteBytes(scratch / "cut.exe", std::vector<std::uint8_t>(stub.begin(), stub.begin() + 1000));
    for (const Misuse& misuse : {Misuse{"", "no INPUT given"}, Misuse{"in.zip", "no output given"},
                                 Misuse{"--frobnicate -o x.exe in.zip", "unknown option --frobnicate"},
                                 Misuse{"-o x.exe in.zip other.zip", "more than one INPUT"},
                                 Misuse{"-o x.exe --level 9 in.zip", "--level applies only when packing a folder"},
                                 Misuse{"-o x.exe --level 13 .", "--level takes a number from 0 to 12"},
                                 Misuse{"-o x.exe --level 1x .", "--level takes a number from 0 to 12"},
                                 Misuse{"-o x.exe --description", "--description needs a value"},
                                 Misuse{"-o x.exe no-such-input", "neither a .zip file nor a folder"},
                                 Misuse{"--info in.zip", "in.zip is not a self-extractor"},
                                 Misuse{"--info cut.exe", "cut.exe is 1000 bytes long: too short for a self-extractor, "
                                                          "whose stub's headers describe 32256 bytes"}}) {
        const Outcome outcome = Shell("cd " + Quoted(scratch.path()) + " && " + Quoted(MKSFX_PATH) + " " + misuse.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << misuse.arguments;
        EXPECT_NE(outcome.err.find(misuse.expected), std::string::npos) << misuse.arguments << "\n" << outcome.err;
        EXPECT_FALSE(Exists(scratch / "x.exe"));
    }
}

TEST(Usage, HelpAndVersion) {
    const Outcome help = RunMksfx("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("mksfx [options] -o OUTPUT.exe INPUT"), std::string::npos);
    EXPECT_NE(help.out.find("--hide-overwrite-switch"), std::string::npos);
    const Outcome version = RunMksfx("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("mksfx ", 0), 0u) << version.out;
}

TEST(DefaultStub, IsTheSfxExeBesideTheTool) {
    Scratch scratch;
    ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / "bin") + " " + Quoted(scratch / "src") + " && cp " + Quoted(MKSFX_PATH) +
                  " " + Quoted(scratch / "bin/mksfx")).exitCode, 0);
    WriteText(scratch / "src/a.txt", "a\n");
    const std::string pack = "cd " + Quoted(scratch.path()) + " && bin/mksfx -o out.exe src";

    const Outcome without = Shell(pack);
    EXPECT_EQ(without.exitCode, 2);
    EXPECT_NE(without.err.find("bin/sfx.exe is not there"), std::string::npos) << without.err;
    EXPECT_NE(without.err.find("--stub"), std::string::npos) << without.err;

    ASSERT_EQ(Shell("cp " + Quoted(StandInStub()) + " " + Quoted(scratch / "bin/sfx.exe")).exitCode, 0);
    const Outcome with = Shell(pack);
    ASSERT_EQ(with.exitCode, 0) << with.err;
    const std::vector<std::uint8_t> stub = ReadBytes(StandInStub()), made = ReadBytes(scratch / "out.exe");
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), made.begin()));
}

}  // namespace
