// An SFX that installs: its command line, the fresh private folder of "##",
// the removal of that folder, the exit codes, and whole runs through the
// stub's main procedure (/S, installer mode) on the headless window layer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/exit_codes.h"
#include "decode/crc.h"
#include "decode/self_image.h"
#include "platform/platform.h"
#include "runtime/messages.h"
#include "runtime/process.h"
#include "startup/command_line.h"
#include "startup/fresh_folder.h"
#include "startup/options_block.h"
#include "support/dialog_fixture.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

namespace {

// Maps null to "(none)" so null and text compare with EXPECT_EQ and print readably in failures.
std::string Text(const char* text) { return text ? text : "(none)"; }

// lstat does not follow a link, so a symbolic link to a folder is not a folder here.
bool IsFolder(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// With lstat a link counts as present even when its target is gone.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// ------------------------------------------------------------ command line --

TEST(CommandLine, ProgramNameEndsAsTheCRuntimeTakesIt) {
    // ArgumentsOf skips the program name and the blanks and tabs after it. A quoted name ends at
    // its closing quote even with no blank following; an unclosed quote makes the whole line the
    // name, leaving "".
    const struct {
        const char* line;
        const char* arguments;
    } cases[] = {
        {"setup.exe /S", "/S"},
        {"\"C:\\My Files\\setup.exe\" /S /X", "/S /X"},
        {"\"C:\\My Files\\setup.exe\"/S", "/S"},  // the closing quote ends the name
        {"setup.exe", ""},
        {"\"C:\\unterminated /S", ""},
        {"setup.exe \t  /D=C:\\x", "/D=C:\\x"},
        {"\"\" /S", "/S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        // The parser takes a writable char buffer, which &line[0] provides.
        EXPECT_STREQ(ArgumentsOf(&line[0]), c.arguments);
    }
}

// ParseArguments sets the globals Unattended and CommandLine and clears what an earlier call set:
// after "/X", the "/?" case expects ExtractOnly false again. ResetCommandLine leaves no parsed
// state for later tests.
TEST(CommandLine, SwitchesFolderAndArguments) {
    const struct {
        const char* arguments;
        bool silent, extractOnly, usage;
        const char* folder;     // null: none given
        const char* passed;     // after "--"; null: none
        const char* unknown;    // null: a valid line
    } cases[] = {
        {"", false, false, false, nullptr, nullptr, nullptr},
        {"/S", true, false, false, nullptr, nullptr, nullptr},
        {"/s /x", true, true, false, nullptr, nullptr, nullptr},
        {"/X", false, true, false, nullptr, nullptr, nullptr},
        {"/?", false, false, true, nullptr, nullptr, nullptr},
        // The folder takes the rest of the line: blanks need no quotes.
        {"/S /D=C:\\Program Files\\Demo", true, false, false, "C:\\Program Files\\Demo", nullptr, nullptr},
        {"/S /d=\"C:\\Program Files\\Demo\"", true, false, false, "C:\\Program Files\\Demo", nullptr, nullptr},
        {"/D=C:\\x   ", false, false, false, "C:\\x", nullptr, nullptr},
        // ... up to " -- ", behind which come the arguments.
        {"/S /D=C:\\a b -- /quiet /norestart", true, false, false, "C:\\a b", "/quiet /norestart", nullptr},
        {"/D=C:\\a--b -x", false, false, false, "C:\\a--b -x", nullptr, nullptr},
        {"/D=C:\\a -- ", false, false, false, "C:\\a", "", nullptr},
        {"/S -- /q \"a b\"", true, false, false, nullptr, "/q \"a b\"", nullptr},
        {"-- /S", false, false, false, nullptr, "/S", nullptr},
        // /D= without a folder is no valid switch, nor is one longer than the field.
        {"/S /D=", true, false, false, nullptr, nullptr, "/D="},
        {"/D=\"\"", false, false, false, nullptr, nullptr, "/D="},
        {"/D=   -- x", false, false, false, nullptr, "x", "/D="},
        // Anything else: the first unknown word; a /S behind it still counts.
        {"/Q /S", true, false, false, nullptr, nullptr, "/Q"},
        {"/S /SS", true, false, false, nullptr, nullptr, "/SS"},
        {"setup", false, false, false, nullptr, nullptr, "setup"},
        {"-S", false, false, false, nullptr, nullptr, "-S"},
        {"/S --quiet", true, false, false, nullptr, nullptr, "--quiet"},
    };
    // The separator needs blanks on both sides: in "/D=C:\a--b -x" the dashes stay in the folder.
    // Arguments behind " -- " may be empty but are then "", not null, and a /D= of blanks only is
    // refused while the arguments behind it are still taken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string text = c.arguments;
        ParseArguments(&text[0]);
        EXPECT_EQ(Unattended, c.silent);
        EXPECT_EQ(CommandLine.ExtractOnly, c.extractOnly);
        EXPECT_EQ(CommandLine.UsageAsked, c.usage);
        EXPECT_EQ(Text(CommandLine.Folder), Text(c.folder));
        EXPECT_EQ(Text(CommandLine.Arguments), Text(c.passed));
        EXPECT_EQ(Text(CommandLine.UnknownSwitch), Text(c.unknown));
    }
    ResetCommandLine();
}

// The folder is taken only within 255 UTF-16 units: 255 letters pass, 256 fail, and 128 emoji fail
// at 256 units though 255 Cyrillic letters pass.
TEST(CommandLine, FolderIsLimitedAsTheFolderFieldCountsCharacters) {
    const struct {
        std::string folder;
        bool taken;
    } cases[] = {
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {[] { std::string s; for (int i = 0; i < 255; ++i) s += "ж"; return s; }(), true},  // 510 bytes, 255 units
        {[] { std::string s; for (int i = 0; i < 128; ++i) s += "😀"; return s; }(), false},  // two units each
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.size());
        std::string text = "/D=" + c.folder;
        ParseArguments(&text[0]);
        EXPECT_EQ(CommandLine.Folder != nullptr, c.taken);
    }
    ResetCommandLine();
}

// -------------------------------------------------------------- exit codes --

TEST(ExitCodes, InstallersEndWithWindowsInstallerCodes) {
    // Each run result gives a plain code and an installer-mode code; only ExitInvalidCommandLine
    // gives 1639 in both. The installer codes are the Windows Installer ones for cancel (1602),
    // failure (1603), unreadable package (1620) and invalid command line (1639).
    const struct {
        unsigned run;
        unsigned plain, installer;
    } cases[] = {
        {ExitCompleted, 0, 0},      {ExitCancelled, 1, 1602},          {ExitFailed, 2, 1603},
        {ExitUnreadable, 3, 1620},  {ExitInvalidCommandLine, 1639, 1639},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        EXPECT_EQ(ExitCodeOf(c.run, false), c.plain);
        EXPECT_EQ(ExitCodeOf(c.run, true), c.installer);
    }
}

// ------------------------------------------------------------ fresh folder --

class FreshFolderTest : public DialogTest {
protected:
    // Points TMP at a scratch folder, so fresh folders land where the tests can list them; the old
    // value, or its absence, is kept for TearDown.
    void SetUp() override {
        DialogTest::SetUp();
        const char* saved = std::getenv("TMP");
        savedTmp_ = saved ? saved : "";
        hadTmp_ = saved != nullptr;
        temp_ = scratch_ / "temp";
        mkdir(temp_.c_str(), 0755);
        setenv("TMP", temp_.c_str(), 1);
    }
    // Restores TMP exactly, unsetting it if it had been unset, and clears every override these
    // tests set before the base fixture's own TearDown.
    void TearDown() override {
        if (hadTmp_) setenv("TMP", savedTmp_.c_str(), 1);
        else unsetenv("TMP");
        SetSystemTempFolderForTesting(nullptr);
        SetCommandLineForTesting(nullptr);
        SetModuleFileNameForTesting(nullptr);
        DialogTest::TearDown();
    }
    // An SFX whose default folder is "##" (and flags as given).
    void UseFreshFolder(std::uint8_t flags = 0x0A, const std::string& command = "") {
        // "##" as the default folder asks for a fresh folder; after UseArchive, StubOptions names
        // the folder made.
        const std::vector<std::uint8_t> block = OptionsBlockBytes(flags, "", "##", command);
        UseArchive({StoredEntry("setup.cmd", "echo")}, &block);
    }
    // The folder TMP points to during each test.
    std::string temp_;

private:
    std::string savedTmp_;
    bool hadTmp_ = false;
};

// The name is temp_, "/", "sfx" and 16 letters from a to p, 19 characters after the slash. Another
// load draws a new name and makes a second folder.
TEST_F(FreshFolderTest, IsANewFolderWithAnUnpredictableNameInTheTemporaryFolder) {
    UseFreshFolder();
    const std::string first = StubOptions.defaultFolder;
    EXPECT_TRUE(StubOptions.hasDefaultFolder);
    ASSERT_EQ(first.size(), temp_.size() + 1 + 19);
    EXPECT_EQ(first.substr(0, temp_.size() + 4), temp_ + "/sfx");
    for (char c : first.substr(temp_.size() + 4)) EXPECT_TRUE(c >= 'a' && c <= 'p') << first;
    EXPECT_TRUE(IsFolder(first));
    // Each run makes its own.
    UseFreshFolder();
    EXPECT_NE(std::string(StubOptions.defaultFolder), first);
    EXPECT_TRUE(IsFolder(StubOptions.defaultFolder));
}

// Queued random bytes are taken 16 per name: zeros give sfxaaaaaaaaaaaaaaaa, which exists, so ones
// are drawn next and give sfxbbbbbbbbbbbbbbbb. With four draws all hitting taken names, no folder
// is made and defaultFolder keeps only the temporary folder and its slash.
TEST_F(FreshFolderTest, NeverTakesOverAnExistingFolder) {
    // The first name drawn is taken already (by a folder with a file, as an
    // attacker would plant it): the next one is drawn.
    const std::vector<BYTE> zeros(16, 0), ones(16, 1);
    mkdir((temp_ + "/sfxaaaaaaaaaaaaaaaa").c_str(), 0755);
    WriteWholeFile(temp_ + "/sfxaaaaaaaaaaaaaaaa/setup.cmd", "planted");
    QueueRandomBytesForTesting(zeros.data(), zeros.size());
    QueueRandomBytesForTesting(ones.data(), ones.size());
    UseFreshFolder();
    EXPECT_EQ(std::string(StubOptions.defaultFolder), temp_ + "/sfxbbbbbbbbbbbbbbbb");
    EXPECT_TRUE(IsFolder(StubOptions.defaultFolder));

    // Four names taken: no folder, and the default folder names the temporary one.
    for (int i = 0; i < 4; ++i) QueueRandomBytesForTesting(zeros.data(), zeros.size());
    UseFreshFolder();
    EXPECT_FALSE(StubOptions.hasDefaultFolder);
    EXPECT_EQ(std::string(StubOptions.defaultFolder), temp_ + "/");
}

// A system temporary folder set for testing is used instead of TMP.
TEST_F(FreshFolderTest, TheSystemsOwnTemporaryFolderIsPreferredWhereTheSystemHasOne) {
    const std::string system = scratch_ / "SystemTemp";
    mkdir(system.c_str(), 0700);
    SetSystemTempFolderForTesting(system.c_str());
    UseFreshFolder();
    EXPECT_EQ(std::string(StubOptions.defaultFolder).substr(0, system.size() + 4), system + "/sfx");
}

// Anything but exactly "##" is kept as written; the listing confirms nothing was made in the
// temporary folder.
TEST_F(FreshFolderTest, OnlyTheMarkerAloneMeansAFreshFolder) {
    for (const char* folder : {"##x", "#", "x##", "##\\"}) {
        SCOPED_TRACE(folder);
        const std::vector<std::uint8_t> block = OptionsBlockBytes(0x0A, "", folder);
        UseArchive({StoredEntry("a.txt", "a")}, &block);
        EXPECT_STREQ(StubOptions.defaultFolder, folder);
    }
    struct stat info;
    EXPECT_EQ(stat(temp_.c_str(), &info), 0);
    EXPECT_EQ(system(("test -z \"$(ls -A '" + temp_ + "')\"").c_str()), 0) << "nothing made in the temporary folder";
}

// The tree a setup leaves in the fresh folder, and what stays outside it.
class Removal : public FreshFolderTest {
protected:
    // Builds nested folders, a read-only file, and two symbolic links reaching outside the fresh
    // folder, one to a folder and one to a file.
    void MakeTree(const std::string& folder) {
        WriteWholeFile(folder + "/setup.cmd", "setup");
        mkdir((folder + "/Docs").c_str(), 0755);
        mkdir((folder + "/Docs/Deep").c_str(), 0755);
        WriteWholeFile(folder + "/Docs/Deep/data.bin", "data");
        WriteWholeFile(folder + "/readonly.txt", "ro");
        chmod((folder + "/readonly.txt").c_str(), 0444);
        // Links to what lies outside: a folder and a file.
        outside_ = scratch_ / "outside";
        mkdir(outside_.c_str(), 0755);
        WriteWholeFile(outside_ + "/keep.txt", "keep");
        ASSERT_EQ(symlink(outside_.c_str(), (folder + "/Docs/junction").c_str()), 0);
        ASSERT_EQ(symlink((outside_ + "/keep.txt").c_str(), (folder + "/link.txt").c_str()), 0);
    }
    std::string outside_;
};

// With flags 0x4A, the installer mode of these tests, the whole tree goes, read-only file
// included; links are removed as links, so the outside folder and keep.txt remain.
TEST_F(Removal, AfterAnInstallerTheFolderGoesLinksAsLinksTargetsUntouched) {
    UseFreshFolder(0x4A);
    const std::string folder = StubOptions.defaultFolder;
    MakeTree(folder);
    RemoveFreshFolder();
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(IsFolder(outside_));
    EXPECT_EQ(ReadWholeFile(outside_ + "/keep.txt"), BytesOf("keep"));
}

// The open handle keeps data.bin and with it Docs and Docs/Deep; every other entry, links
// included, is removed.
TEST_F(Removal, AFileInUseStaysWithItsFoldersTheRestGoes) {
    UseFreshFolder(0x4A);
    const std::string folder = StubOptions.defaultFolder;
    MakeTree(folder);
    const HANDLE inUse = CreateFileA((folder + "/Docs/Deep/data.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    RemoveFreshFolder();
    EXPECT_TRUE(Exists(folder + "/Docs/Deep/data.bin"));
    EXPECT_FALSE(Exists(folder + "/setup.cmd"));
    EXPECT_FALSE(Exists(folder + "/readonly.txt"));
    EXPECT_FALSE(Exists(folder + "/Docs/junction"));
    EXPECT_FALSE(Exists(folder + "/link.txt"));
    EXPECT_EQ(ReadWholeFile(outside_ + "/keep.txt"), BytesOf("keep"));
    CloseHandle(inUse);
}

// Flags 0x0A, or 0x4A with /X, remove the folder only when empty; 0x4A without /X removes it
// filled. ParseArguments runs after UseFreshFolder so /X is in place when RemoveFreshFolder
// decides.
TEST_F(Removal, OutsideInstallerModeAndWithXOnlyAnEmptyFolderGoes) {
    const struct {
        std::uint8_t flags;
        const char* arguments;
        bool filled;
        bool removed;
    } cases[] = {
        {0x0A, "", false, true},  {0x0A, "", true, false},   {0x4A, "/X", true, false},
        {0x4A, "/X", false, true}, {0x4A, "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flags) << " " << c.arguments << " filled " << c.filled);
        UseFreshFolder(c.flags);
        std::string arguments = c.arguments;
        ParseArguments(&arguments[0]);
        const std::string folder = StubOptions.defaultFolder;
        if (c.filled) WriteWholeFile(folder + "/a.txt", "a");
        RemoveFreshFolder();
        EXPECT_EQ(Exists(folder), !c.removed);
    }
    ResetCommandLine();
}

// --------------------------------------------------------------- whole runs --

// StubMain over the SFX with the given command line, as Windows would start it.
class Run : public FreshFolderTest {
protected:
    // Gives the module path and a command line beginning with that path in quotes, so ArgumentsOf
    // finds the arguments after it.
    unsigned Start(const std::string& arguments) {
        SetModuleFileNameForTesting(sfx_.c_str());
        SetCommandLineForTesting(("\"" + sfx_ + "\" " + arguments).c_str());
        // StubMain makes its own CRC table and releases it; the fixture's is static.
        CrcTable = nullptr;
        const unsigned code = StubMain();
        // Restores the fixture's table so helpers called after the run can compute CRCs again.
        UseCrcTable();
        return code;
    }
    void Make(std::uint8_t flags, const std::string& folder, const std::string& command,
              const std::vector<ZipEntry>& entries) {
        // Writes setup.exe in the scratch folder from the zip of the entries and an options block
        // with these flags, default folder and command.
        const std::vector<std::uint8_t> block = OptionsBlockBytes(flags, "", folder, command);
        sfx_ = scratch_ / "setup.exe";
        WriteWholeFile(sfx_, MakeSelfImage(BuildZip(entries), &block));
    }
    std::vector<ZipEntry> Setup() const {
        // A program and a file one folder down, so extraction into subfolders can be checked.
        return {StoredEntry("setup.cmd", "echo setup"), StoredEntry("Docs/readme.txt", "read me")};
    }
    std::string sfx_;
};

// Under /S no box or dialog appears. The command "##setup.cmd|/q" starts setup.cmd from the
// extraction folder with "/q", and arguments behind " -- " are appended after it. The program's
// answer, 3010, becomes the exit code; /X extracts and starts nothing, ending 0; bad lines end
// 1639 before anything is extracted.
TEST_F(Run, UnattendedRunsShowNothingAndEndWithTheDocumentedCode) {
    const std::string target = scratch_ / "target dir";
    const struct {
        const char* what;
        std::string arguments;
        unsigned code;
        bool extracted, started;
        std::string parameters;
    } cases[] = {
        {"folder given", "/S /D=" + target, 3010, true, true, "/q"},
        {"quoted folder", "/s /d=\"" + target + "\"", 3010, true, true, "/q"},
        {"extract only", "/S /X /D=" + target, 0, true, false, ""},
        {"arguments", "/S /D=" + target + " -- /norestart \"a b\"", 3010, true, true, "/q /norestart \"a b\""},
        {"unknown switch", "/S /Q /D=" + target, 1639, false, false, ""},
        {"no folder", "/S /D=", 1639, false, false, ""},
        {"usage under /S", "/S /?", 1639, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        RunCommand("rm -rf '" + target + "'");
        Make(0x0A, "", "##setup.cmd|/q", Setup());
        headless::WhenProgramRuns([](const headless::ShellExecuteRecord&) -> DWORD { return 3010; });
        EXPECT_EQ(Start(c.arguments), c.code);
        EXPECT_TRUE(headless::MessageBoxes().empty());
        EXPECT_TRUE(headless::DialogsOpened().empty());
        EXPECT_EQ(Exists(target + "/Docs/readme.txt"), c.extracted);
        ASSERT_EQ(headless::ShellCalls().size(), c.started ? 1u : 0u);
        if (!c.started) continue;
        const headless::ShellExecuteRecord& call = headless::ShellCalls()[0];
        // The started file's path is built with backslashes, and the folder ends in one.
        EXPECT_EQ(call.file, target + "\\setup.cmd");
        EXPECT_EQ(call.parameters, c.parameters);
        EXPECT_EQ(call.directory, target + "\\") << "the setup starts in the folder it came in";
        // SEE_MASK_NOCLOSEPROCESS is what returns a process handle to wait on; it must then be
        // closed, and no window of the SFX is open during the wait.
        EXPECT_TRUE(call.waited && call.handleClosed);
        EXPECT_EQ(call.mask & SEE_MASK_NOCLOSEPROCESS, SEE_MASK_NOCLOSEPROCESS);
        EXPECT_EQ(call.windowsOpenWhileWaiting, 0);
    }
}

// ShellExecute answers of 32 or below are failures, so 2 fails to start the program and 42 counts
// as started.
TEST_F(Run, UnattendedFailuresEndWithWindowsInstallerCodes) {
    const std::string target = scratch_ / "t";
    // A damaged archive: the central directory's offset points nowhere.
    std::vector<std::uint8_t> damaged = BuildZip(Setup());
    damaged[damaged.size() - 6] ^= 0x55;
    const struct {
        const char* what;
        int shellAnswer;
        bool damage, encrypted;
        unsigned code;
    } cases[] = {
        {"the program does not start", 2, false, false, 1603},
        {"damaged archive", 42, true, false, 1620},
        {"encrypted entry, no password to ask for", 42, false, true, 1603},
    };
    // Each case rebuilds the SFX and removes the target. Under /S an encrypted entry has no
    // password dialog to ask, so the run fails with 1603; a damaged archive ends 1620 before the
    // target is even made.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        RunCommand("rm -rf '" + target + "'");
        headless::AnswerShellExecute(c.shellAnswer);
        std::vector<ZipEntry> entries = Setup();
        if (c.encrypted) entries.push_back(EncryptedEntry("secret.txt", "s", "pw"));
        const std::vector<std::uint8_t> block = OptionsBlockBytes(0x0A, "", "", "##setup.cmd");
        sfx_ = scratch_ / "setup.exe";
        WriteWholeFile(sfx_, MakeSelfImage(c.damage ? damaged : BuildZip(entries), &block));
        EXPECT_EQ(Start("/S /D=" + target), c.code);
        EXPECT_TRUE(headless::MessageBoxes().empty());
        EXPECT_TRUE(headless::DialogsOpened().empty());
        if (c.damage) EXPECT_FALSE(Exists(target));
    }
}

// Without /S the main dialog opens and the script clicks Extract. The call's directory,
// backslashes turned to slashes and keeping its trailing one, is the fresh folder; the setup's own
// code 1 becomes the exit code, and the folder goes with the setup.log left in it.
TEST_F(Run, AnInstallerWaitsInItsFreshFolderAndRemovesItAfterwards) {
    Make(0x4A, "##", "##setup.cmd", Setup());
    std::string folder;
    headless::WhenProgramRuns([&](const headless::ShellExecuteRecord& call) -> DWORD {
        folder = call.directory;
        for (char& ch : folder)
            if (ch == '\\') ch = '/';
        // The setup finds its files, and leaves one of its own.
        EXPECT_TRUE(Exists(folder + "Docs/readme.txt"));
        WriteWholeFile(folder + "setup.log", "log");
        return 1;
    });
    headless::WhenDialogOpens("MAINDIALOG", [](HWND d) { headless::Click(d, ExtractButtonId); });
    EXPECT_EQ(Start(""), 1u) << "the setup's own code";
    ASSERT_EQ(headless::ShellCalls().size(), 1u);
    EXPECT_EQ(headless::ShellCalls()[0].windowsOpenWhileWaiting, 0) << "no window of ours while the setup runs";
    ASSERT_EQ(folder.substr(0, temp_.size() + 4), temp_ + "/sfx");
    EXPECT_FALSE(Exists(folder)) << "removed with everything in it";
}

// Cancelling ends 1602, a setup that fails to start 1603; either way the temporary folder is empty
// afterwards.
TEST_F(Run, AnInstallerCancelledOrFailedEndsWithTheInstallerCodeAndLeavesNothing) {
    const struct {
        const char* what;
        bool cancel;
        int shellAnswer;
        unsigned code;
    } cases[] = {{"cancelled", true, 42, 1602}, {"the setup does not start", false, 2, 1603}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        headless::AnswerShellExecute(c.shellAnswer);
        Make(0x4A, "##", "##setup.cmd", Setup());
        headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) { headless::Click(d, c.cancel ? CancelButtonId : ExtractButtonId); });
        EXPECT_EQ(Start(""), c.code);
        EXPECT_EQ(system(("test -z \"$(ls -A '" + temp_ + "')\"").c_str()), 0) << "the fresh folder is gone";
    }
}

// Without installer mode the command starts in the SFX's current folder, no process handle is
// asked for, nothing waits, and the run ends 0.
TEST_F(Run, OutsideInstallerModeTheCommandStartsAsBeforeAndIsNotWaitedFor) {
    Make(0x0A, "", "##setup.cmd", Setup());
    headless::WhenDialogOpens("MAINDIALOG", [](HWND d) { headless::Click(d, ExtractButtonId); });
    EXPECT_EQ(Start(""), 0u);
    ASSERT_EQ(headless::ShellCalls().size(), 1u);
    EXPECT_EQ(headless::ShellCalls()[0].directory, "") << "the SFX's own current folder, as before";
    EXPECT_FALSE(headless::ShellCalls()[0].waited);
    EXPECT_EQ(headless::ShellCalls()[0].mask & SEE_MASK_NOCLOSEPROCESS, 0u);
}

// Without /S, /D= fills the folder field and /X extracts there without starting anything. An
// unknown switch shows one box naming it and ends 1639; /? alone shows the usage and ends 0
// without the main dialog, while "/S /?" ends 1639 with no box.
TEST_F(Run, SwitchesWithTheDialog) {
    Make(0x0A, "", "##setup.cmd", Setup());
    // /D= fills the field; /X starts nothing.
    const std::string target = scratch_ / "given folder";
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        EXPECT_EQ(headless::ItemText(d, FolderFieldId), target);
        headless::Click(d, ExtractButtonId);
    });
    EXPECT_EQ(Start("/X /D=" + target), 0u);
    EXPECT_TRUE(Exists(target + "/setup.cmd"));
    EXPECT_TRUE(headless::ShellCalls().empty());

    // An unknown switch is named, and nothing runs; /? shows the usage.
    headless::Reset();
    EXPECT_EQ(Start("/Q"), 1639u);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Unknown switch /Q");
    headless::Reset();
    EXPECT_EQ(Start("/?"), 0u);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, CommandLineUsage);
    EXPECT_TRUE(headless::DialogsOpened().empty());
}

// Installer mode makes the fresh folder before any dialog: when TMP cannot hold one, a single box
// names the folder, the run ends 1620 and no dialog opens. Under /S with /D= the run ends 0.
TEST_F(Run, AFreshFolderThatCannotBeMadeEndsTheRunAtStartUp) {
    const std::string longTemp = "/" + std::string(254, 't');  // cannot be made, nor hold a fresh folder
    setenv("TMP", longTemp.c_str(), 1);
    Make(0x4A, "##", "##setup.cmd", Setup());
    EXPECT_EQ(Start(""), 1620u);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Error in directory " + longTemp + "/");
    EXPECT_TRUE(headless::DialogsOpened().empty());
    // With /D= the fresh folder is not needed.
    headless::Reset();
    EXPECT_EQ(Start("/S /D=" + scratch_ / "elsewhere"), 0u);
}

// ---------------------------------------------------------- the dialog --

TEST_F(FreshFolderTest, InstallerDialogAsksForNoFolder) {
    // In installer mode the folder field, its label and Browse are hidden, focus starts on
    // Extract, and RunMainDialog extracts into the fresh folder named in StubOptions.
    UseFreshFolder(0x4A);
    const std::string folder = StubOptions.defaultFolder;
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        for (int id : {FolderFieldId, FolderLabelId, BrowseButtonId})
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, id))) << id;
        for (int id : {ExtractButtonId, CancelButtonId, OverwriteCheckBoxId, FileListButtonId})
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, id))) << id;
        EXPECT_EQ(GetFocus(), GetDlgItem(d, ExtractButtonId)) << "typing goes nowhere hidden";
        headless::Click(d, ExtractButtonId);
    });
    RunMainDialog();
    EXPECT_TRUE(Exists(folder + "/setup.cmd"));
}

}  // namespace
