// For build scripts: --config FILE holds the same settings as the options
// (the command line wins), --info --json gives what --info shows as JSON,
// and --strict turns every warning into an error with exit code 2.
#include <gtest/gtest.h>

#include <sstream>

#include "support.h"

using namespace mksfx_test;

namespace {

// Fixture shared by the suites below: each test gets a fresh scratch tree with project/src holding
// setup.cmd and docs/guide.txt, empty project/art and elsewhere folders, and a choice of stub.
class Scriptable : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT stops SetUp on a failed mkdir, so no test body runs against a half-built tree.
        ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / "project/src/docs") + " " + Quoted(scratch / "project/art") + " " +
                        Quoted(scratch / "elsewhere")).exitCode, 0);
        WriteText(scratch / "project/src/setup.cmd", "@echo off\n");
        WriteText(scratch / "project/src/docs/guide.txt", std::string(2000, 'g'));
        // Sets both inputs' modification time to a fixed value, so their timestamps do not depend
        // on when the test runs.
        ASSERT_EQ(Shell("touch -d @1700000000 " + Quoted(scratch / "project/src/setup.cmd") + " " +
                        Quoted(scratch / "project/src/docs/guide.txt")).exitCode, 0);
        // ResourceStub() is preferred when it returns a path; otherwise StandInStub() is used and
        // branded stays false, which skips every check guarded by branded.
        stub = ResourceStub().empty() ? StandInStub() : ResourceStub();
        branded = !ResourceStub().empty();
        if (branded) {
            // Made only for branded runs: the arguments ask make_ico.py for a 16-pixel bitmap and
            // a 32-pixel PNG, which the JSON test later expects as [(16, 'bitmap'), (32, 'png')].
            ASSERT_EQ(Shell("python3 " + Quoted(std::string(SFX_SOURCE_DIR) + "/tests/mksfx/make_ico.py") + " " +
                            Quoted(scratch / "project/art/app.ico") + " 16:bmp:32 32:png:32").exitCode, 0);
        }
    }
    // Runs mksfx in `folder` (a shell command line's arguments).
    Outcome RunIn(const std::string& folder, const std::string& arguments) {
        // The cd comes first, so relative paths in arguments, including a --config path, resolve
        // against folder; arguments are pasted unquoted, so callers quote their own values.
        return Shell("cd " + Quoted(folder) + " && " + Quoted(MKSFX_PATH) + " " + arguments);
    }
    // What `python3 -c SCRIPT` prints for the JSON of --info --json FILE.
    std::string FromJson(const std::string& file, const std::string& script) {
        // A failed --info is recorded but the method goes on, so the Python error for the empty
        // JSON is reported as well.
        const Outcome info = RunMksfx("--info " + Quoted(file) + " --json");
        EXPECT_EQ(info.exitCode, 0) << info.err;
        // The JSON reaches Python through a file rather than the command line, so its size and
        // quoting never matter; the script sees it as d, loaded as UTF-8.
        WriteText(scratch / "info.json", info.out);
        const Outcome read = Shell("python3 -c " + Quoted("import json, sys\nd = json.load(open(sys.argv[1], encoding='utf-8'))\n" + script) +
                                   " " + Quoted(scratch / "info.json"));
        // Prints the Python error and the raw JSON together, so a script mistake can be told from
        // malformed output.
        EXPECT_EQ(read.exitCode, 0) << read.err << info.out;
        // Returns Python's stdout unchanged, including the newline each print adds, which the
        // expected strings carry.
        return read.out;
    }

    Scratch scratch;
    std::string stub;
    bool branded = false;
};

// ------------------------------------------------------------------ config --

TEST_F(Scriptable, ConfigFileEqualsTheSameOptions) {
    // The settings of options below in config syntax: the quoted value keeps its outer spaces, and
    // input and output take the place of the positional src and -o. no-overwrite = no has no flag
    // counterpart; the test relies on it meaning the same as leaving the switch out.
    std::string config =
        "# Demo Tools setup\n"
        "description = \"  Demo Tools 2.1: tools and guide  \"\n"
        "folder = ##\n"
        "run = ##setup.cmd|/quiet\n"
        "no-file-list\n"
        "hide-overwrite-switch = yes\n"
        "no-overwrite = no\n"
        "level = 6\n"
        "stub = " + stub + "\n"
        "input = src\n"
        "output = out/setup.exe\n";
    // Single quotes keep the spaces and the | away from the shell.
    std::string options = "--description '  Demo Tools 2.1: tools and guide  ' --folder '##' --run '##setup.cmd|/quiet' "
                          "--no-file-list --hide-overwrite-switch --level 6 --stub " + Quoted(stub);
    if (branded) {
        // version-info repeats once per key, as --version-info does on the command line.
        config += "icon = art/app.ico\ntitle = Демо Setup\nversion-info = FileVersion=2.1.0.7\n"
                  "version-info = ProductName=Demo Tools\nadmin = true\n";
        options += " --icon art/app.ico --title 'Демо Setup' --version-info FileVersion=2.1.0.7 "
                   "--version-info 'ProductName=Demo Tools' --admin";
    }
    // With a byte order mark and Windows line ends, as an editor may save it.
    std::string crlf = "\xEF\xBB\xBF";
    // Each \n becomes \r\n behind the UTF-8 byte order mark, so the parser must drop both the mark
    // and the carriage returns, or the first key and every value would carry stray bytes.
    for (char c : config) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteText(scratch / "project/setup.cfg", crlf);
    ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / "project/out") + " " + Quoted(scratch / "project/flags")).exitCode, 0);

    // Run from another folder: the paths are the file's.
    const Outcome fromConfig = RunIn(scratch / "elsewhere", "--config ../project/setup.cfg");
    // The file names src and out/setup.exe relative to itself while mksfx runs from elsewhere, so
    // success shows these paths resolve against the file's folder.
    ASSERT_EQ(fromConfig.exitCode, 0) << fromConfig.err;
    const Outcome fromFlags = RunIn(scratch / "project", options + " -o flags/setup.exe src");
    ASSERT_EQ(fromFlags.exitCode, 0) << fromFlags.err;
    // Messages on stderr must match as well as the bytes.
    EXPECT_EQ(fromConfig.err, fromFlags.err);
    const auto a = ReadBytes(scratch / "project/out/setup.exe"), b = ReadBytes(scratch / "project/flags/setup.exe");
    // Byte-equal outputs under different names show the file and the flags gave the same settings.
    EXPECT_TRUE(a == b) << "the outputs differ (" << a.size() << " and " << b.size() << " bytes)";

    // The searched strings include --info's column padding, so they must match its layout exactly.
    const Outcome info = RunMksfx("--info " + Quoted(scratch / "project/out/setup.exe"));
    EXPECT_NE(info.out.find("description:          \"  Demo Tools 2.1: tools and guide  \""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("file list:            not offered"), std::string::npos) << info.out;
    if (branded) {
        EXPECT_NE(info.out.find("execution level:      requireAdministrator"), std::string::npos) << info.out;
    }
}

// The file's input does-not-exist would fail, so a successful run shows the positional src
// replaced it, while output = out.exe is still taken from the file.
TEST_F(Scriptable, TheCommandLineWinsOverTheConfigFile) {
    WriteText(scratch / "project/setup.cfg",
              "description = From the file\nno-file-list\nlevel = 0\ninput = does-not-exist\noutput = out.exe\n"
              "stub = " + stub + "\n" +
              (branded ? "admin\ntitle = File title\nversion-info = ProductName=File\nversion-info = CompanyName=Kovarin\n" : ""));
    // The =no forms switch off switches the file turned on.
    const Outcome made = RunIn(scratch / "project",
                               "--config setup.cfg --description 'From the line' --no-file-list=no --level 9 " +
                                   std::string(branded ? "--admin=no --version-info ProductName=Line " : "") + "src");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Outcome info = RunMksfx("--info " + Quoted(scratch / "project/out.exe"));
    EXPECT_NE(info.out.find("description:          \"From the line\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("file list:            offered"), std::string::npos) << info.out;
    // level = 0 in the file would store entries, so finding deflated shows --level 9 won.
    EXPECT_NE(info.out.find("deflated"), std::string::npos) << "--level 9 over level = 0\n" << info.out;
    if (branded) {
        EXPECT_NE(info.out.find("execution level:      asInvoker"), std::string::npos) << info.out;
        // Values the line does not touch are kept, and version-info merges per key: ProductName
        // from the line replaces the file's, CompanyName stays from the file.
        EXPECT_NE(info.out.find("title:                \"File title\""), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("    ProductName:        \"Line\""), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("    CompanyName:        \"Kovarin\""), std::string::npos) << info.out;
    }
}

// One config line that must be refused, with a fragment of the message it should produce.
struct BadConfig {
    const char* label;
    std::string text;      // line 2 of the file
    std::string expected;  // part of the message
};

// gtest prints parameters through PrintTo, so a failure names the case by its label.
void PrintTo(const BadConfig& c, std::ostream* out) { *out << c.label; }

// Each text is written behind a comment line, so every message must say setup.cfg:2, which checks
// that comment lines are counted.
const BadConfig BadConfigs[] = {
    {"UnknownKey", "colour = blue", "setup.cfg:2: unknown option --colour"},
    {"NotASetting", "info = old.exe", "setup.cfg:2: info is not a setting a configuration file holds"},
    {"SwitchNeitherYesNorNo", "admin = maybe", "setup.cfg:2: --admin takes yes or no, not \"maybe\""},
    {"ValueMissing", "description", "setup.cfg:2: --description needs a value"},
    {"NoKey", "= value", "setup.cfg:2: expected \"key = value\" or a switch alone"},
    {"WrittenAsAnOption", "--title = x", "setup.cfg:2: expected \"key = value\""},
    {"BadVersionKey", "version-info = Author=me", "setup.cfg:2: --version-info takes KEY=VALUE"},
};

class ScriptableConfig : public Scriptable, public ::testing::WithParamInterface<BadConfig> {};

TEST_P(ScriptableConfig, RefusesALineWithItsNumber) {
    WriteText(scratch / "project/setup.cfg", "# first\n" + GetParam().text + "\n");
    const Outcome made = RunIn(scratch / "project", "--config setup.cfg --stub " + Quoted(stub) + " -o out.exe src");
    // Exit code 2 and no output file: a bad line stops the run before anything is written.
    EXPECT_EQ(made.exitCode, 2);
    EXPECT_NE(made.err.find(GetParam().expected), std::string::npos) << made.err;
    EXPECT_FALSE(Exists(scratch / "project/out.exe"));
}

// The lambda names each instance by its label, so a case shows as …/UnknownKey.
INSTANTIATE_TEST_SUITE_P(Table, ScriptableConfig, ::testing::ValuesIn(BadConfigs),
                         [](const ::testing::TestParamInfo<BadConfig>& info) { return std::string(info.param.label); });

TEST_F(Scriptable, ConfigFileMissingOrGivenTwice) {
    Outcome made = RunIn(scratch / "project", "--config none.cfg -o out.exe src");
    EXPECT_EQ(made.exitCode, 2);
    // The missing file is named as given on the command line, not as an absolute path.
    EXPECT_NE(made.err.find("the configuration file none.cfg is not there"), std::string::npos) << made.err;
    WriteText(scratch / "project/a.cfg", "level = 1\n");
    // --config FILE and --config=FILE count as the same option, and a second one is refused even
    // when it names the same file.
    made = RunIn(scratch / "project", "--config a.cfg --config=a.cfg -o out.exe src");
    EXPECT_EQ(made.exitCode, 2);
    EXPECT_NE(made.err.find("--config is given twice"), std::string::npos) << made.err;
}

// -------------------------------------------------------------------- json --

TEST_F(Scriptable, InfoAsJsonParsesAndHoldsWhatTextShows) {
    // Texts that JSON must escape, and names beyond ASCII.
    WriteText(scratch / "project/src/it's #1.txt", "quote\n");
    // A name beyond ASCII must come back from json.load as the same text.
    WriteText(scratch / "project/src/Ünïcode 日本.txt", "unicode\n");
    // The description holds a double quote and a backslash, both of which JSON must escape; the
    // shell's single quotes pass them to mksfx unchanged.
    std::string options = "--description 'Line \"one\" \\ two' --folder '##' --run '##setup.cmd|/S' --stub " + Quoted(stub);
    if (branded) options += " --icon art/app.ico --title 'Демо Setup' --version-info FileVersion=2.1 --admin";
    const Outcome made = RunIn(scratch / "project", options + " -o out.exe src");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string sfx = scratch / "project/out.exe";

    EXPECT_EQ(FromJson(sfx, "print(d['options']['description']); print(d['options']['folder']); print(d['options']['run'])"),
              "Line \"one\" \\ two\n##\n##setup.cmd|/S\n");
    // Python's repr prints the name holding an apostrophe in double quotes.
    EXPECT_EQ(FromJson(sfx, "print(sorted(e['name'] for e in d['archive']['entries']))"),
              "['docs/guide.txt', \"it's #1.txt\", 'setup.cmd', 'Ünïcode 日本.txt']\n");
    // unpackedSize is 2000 (guide) + 10 (setup.cmd) + 6 + 8 (the two new files) = 2024; size must
    // equal the file's length, signature is null for an unsigned file, and warnings is empty.
    EXPECT_EQ(FromJson(sfx, "print(d['archive']['entryCount'], d['archive']['unpackedSize'], d['size'], d['signature'], "
                            "d['options']['present'], d['warnings'])"),
              "4 2024 " + std::to_string(ReadBytes(sfx).size()) + " None True []\n");
    // The archive begins exactly 256 bytes past the stub's image size.
    EXPECT_EQ(FromJson(sfx, "print(d['archive']['offset'] == d['stub']['imageSize'] + 256)"), "True\n");
    if (branded) {
        // Caption and FileDescription are both expected to equal the title, and FileVersion 2.1 to
        // come back as 2.1.0.0.
        EXPECT_EQ(FromJson(sfx, "s = d['stub']; print(s['title'], s['caption'], s['executionLevel'], "
                                "[(i['width'], i['format']) for i in s['icon']], s['version']['fileVersion'], "
                                "s['version']['texts']['FileDescription'])"),
                  "Демо Setup Демо Setup requireAdministrator [(16, 'bitmap'), (32, 'png')] 2.1.0.0 Демо Setup\n");
    } else {
        // Without branding no title is set, so it is null, while the caption is the stub's own
        // text.
        EXPECT_EQ(FromJson(sfx, "print(d['stub']['title'], d['stub']['caption'])"), "None Kovarin Browser\n");
    }
    const Outcome alone = RunMksfx("--json -o " + Quoted(scratch / "x.exe") + " " + Quoted(scratch / "project/src"));
    // --json without --info is refused with exit code 2.
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("--json goes with --info"), std::string::npos) << alone.err;
}

// ------------------------------------------------------------------ strict --

struct WarningCase {
    const char* label;
    std::string options;   // with {src} for the folder packed
    std::string warning;   // part of it
};

void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.label; }

// Each row brings a case mksfx only warns about; {linked} and {zip} are replaced by the whole
// input.
const WarningCase WarningCases[] = {
    {"LaunchOfAMissingEntry", "--run '##install.exe' {src}", "--run starts \"##install.exe\", but the archive has no entry"},
    {"TextBeyondAscii", "--description 'Démo' {src}", "characters outside ASCII"},
    {"LinkToAFolder", "{linked}", "is a link to a folder and is not followed"},
    {"BytesBehindAZip", "{zip}", "bytes behind its end record, which are left out"},
};

class ScriptableStrict : public Scriptable, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(ScriptableStrict, MakesEveryWarningAnError) {
    // linked is a copy of src plus a symbolic link to a folder; in.zip is src zipped, with 40 '0'
    // characters appended behind its end record. Both are built for every row, though each row
    // uses at most one.
    ASSERT_EQ(Shell("cp -r " + Quoted(scratch / "project/src") + " " + Quoted(scratch / "linked") + " && ln -s " +
                    Quoted(scratch / "project/src/docs") + " " + Quoted(scratch / "linked/docs-link")).exitCode, 0);
    ASSERT_EQ(Shell("cd " + Quoted(scratch / "project/src") + " && zip -q -r ../../in.zip . && printf '%040d' 0 >> ../../in.zip").exitCode, 0);
    std::string options = GetParam().options;
    // Replaces only the first occurrence of each mark; every row holds at most one.
    for (const auto& [mark, path] : {std::make_pair(std::string("{src}"), scratch / "project/src"),
                                     std::make_pair(std::string("{linked}"), scratch / "linked"),
                                     std::make_pair(std::string("{zip}"), scratch / "in.zip")})
        if (const std::size_t at = options.find(mark); at != std::string::npos) options.replace(at, mark.size(), Quoted(path));
    const std::string head = "--stub " + Quoted(StandInStub()) + " -o ";

    // Without --strict the warning is printed with its prefix, the exit code stays 0 and the
    // output is written.
    const Outcome lenient = RunMksfx(head + Quoted(scratch / "lenient.exe") + " " + options);
    EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
    EXPECT_NE(lenient.err.find("mksfx: warning: "), std::string::npos) << lenient.err;
    EXPECT_NE(lenient.err.find(GetParam().warning), std::string::npos) << lenient.err;
    EXPECT_TRUE(Exists(scratch / "lenient.exe"));

    WriteText(scratch / "strict.cfg", "strict = yes\n");
    // The --strict flag and strict = yes in a config file must act alike: exit code 2, the warning
    // kept, the --strict note added and no strict.exe left behind.
    for (const std::string& strict : {std::string("--strict "), "--config " + Quoted(scratch / "strict.cfg") + " "}) {
        const Outcome refused = RunMksfx(strict + head + Quoted(scratch / "strict.exe") + " " + options);
        EXPECT_EQ(refused.exitCode, 2) << strict;
        EXPECT_NE(refused.err.find(GetParam().warning), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("mksfx: --strict: the warning above is an error"), std::string::npos) << refused.err;
        EXPECT_FALSE(Exists(scratch / "strict.exe")) << strict;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptableStrict, ::testing::ValuesIn(WarningCases),
                         [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.label); });

TEST_F(Scriptable, StrictInfoFailsOnAWarningOnly) {
    const std::string sfx = scratch / "out.exe";
    ASSERT_EQ(RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + Quoted(scratch / "project/src")).exitCode, 0);
    // A plain output gives no warning, so --info --strict exits 0.
    const Outcome clean = RunMksfx("--info " + Quoted(sfx) + " --strict");
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    // A block whose texts run past its 256 bytes: the stub reads them anyway.
    std::vector<std::uint8_t> bytes = ReadBytes(sfx);
    // A 256-byte block of 'x' whose first seven bytes the test sets by hand.
    std::vector<std::uint8_t> block(256, 'x');
    block[0] = '@', block[1] = 'K', block[2] = 'V', block[3] = 0x2A, block[4] = 200, block[5] = 100, block[6] = 0;
    // Inserting at a fixed offset shifts every later byte by 256.
    bytes.insert(bytes.begin() + 32256, block.begin(), block.end());
    WriteBytes(scratch / "overrun.exe", bytes);
    const Outcome lenient = RunMksfx("--info " + Quoted(scratch / "overrun.exe"));
    // Without --strict the overrun is only a warning.
    EXPECT_EQ(lenient.exitCode, 0);
    const Outcome strict = RunMksfx("--info " + Quoted(scratch / "overrun.exe") + " --strict --json");
    EXPECT_EQ(strict.exitCode, 2);
    // With --json the warning appears as a JSON string on stdout, while the --strict note goes to
    // stderr.
    EXPECT_NE(strict.out.find("\"the texts run past the block's 256 bytes into the archive\""), std::string::npos) << strict.out;
    EXPECT_NE(strict.err.find("--strict:"), std::string::npos) << strict.err;
}

}  // namespace
