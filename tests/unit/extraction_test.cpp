// Whole extractions over archives made by real tools and over small
// hand-made archives for the faults, each checked against what a user sees:
// the files written, their times and attributes, and every message box.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include <string>
#include <vector>

#include "ui/resource_ids.h"
#include "archive/driver.h"
#include "archive/exit_codes.h"
#include "archive/records.h"
#include "archive/selection.h"
#include "platform/posix/headless.h"
#include "support/decode_harness.h"
#include "support/extraction.h"
#include "support/fixtures.h"
#include "support/zip_builder.h"
#include "ui/dialogs.h"

namespace {

const char Browser[] = "Kovarin Browser";
const unsigned Stop = 0x10, Exclamation = 0x30, Information = 0x40;
const std::string Success = Box(Browser, Information, "All files have been successfully extracted.");
const std::string Failure = Box(Browser, Stop, "Couldn't extract the selected files.");
// The failure report with the first entry that failed and why.
std::string FailureAt(const std::string& entry, const std::string& reason) {
    return Box(Browser, Stop, "Couldn't extract the selected files.\n" + entry + ": " + reason);
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The archive `zip` in the scratch folder, extracted by the stub into "out",
// gives the tree unzip writes into "ref", with only the success message.
void ExpectSameTreeAsUnzip(const ScratchFolder& scratch, const std::string& zip) {
    ASSERT_EQ(RunCommand("unzip -q " + Quote(scratch / zip) + " -d " + Quote(scratch / "ref")), 0);
    headless::Reset();
    SfxSession sfx(scratch, ReadWholeFile(scratch / zip));
    EXPECT_TRUE(sfx.ExtractAll(scratch / "out"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Success});
    EXPECT_EQ(CompareTrees(scratch / "ref", scratch / "out"), "");
}

// Text, binary, empty, nested and empty folders, a blank in a name, a file of
// more than two windows, and optionally a read-only file; fixed even-second times.
void MakeCorpus(const std::string& dir, bool withReadOnly) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
    std::vector<std::uint8_t> binary(100000);
    std::uint32_t x = 12345;
    for (auto& b : binary) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    std::vector<std::uint8_t> large(70001);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>((i * 7) % 251 + (i / 4096));
    RunCommand("mkdir -p " + Quote(dir + "/docs/deep/deeper") + " " + Quote(dir + "/empty"));
    WriteWholeFile(dir + "/readme.txt", text);
    WriteWholeFile(dir + "/docs/with blank.txt", std::string("blank in the name\n"));
    WriteWholeFile(dir + "/docs/deep/deeper/random.bin", binary);
    WriteWholeFile(dir + "/large.bin", large);
    WriteWholeFile(dir + "/empty.txt", std::string());
    if (withReadOnly) WriteWholeFile(dir + "/locked.txt", std::string("do not change\n"));
    RunCommand("find " + Quote(dir) + " -exec touch -d '2023-05-17 14:22:36' {} +");
    if (withReadOnly) RunCommand("chmod 444 " + Quote(dir + "/locked.txt"));
}

class Extraction : public testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        ExtractPass.CurrentPassword.clear();
        UseCrcTable();
    }
    std::string Out() const { return scratch_ / "out"; }
    ScratchFolder scratch_;
};

}  // namespace

TEST_F(Extraction, ArchivesOfRealToolsExtractAsUnzipDoes) {
    const struct {
        const char* tool;
        bool readOnlyKept;  // the tool records the read-only bit for other systems
        std::string command;
    } tools[] = {
        {"Info-ZIP deflate", true, "zip -q -r -9 ../a.zip ."},
        {"Info-ZIP stored", true, "zip -q -r -0 ../a.zip ."},
        {"7-Zip", true, "7z a -tzip -mx=9 -bd -bb0 ../a.zip . >/dev/null"},
        {"Python zipfile", false,
         "python3 -c \"import zipfile,os\nz=zipfile.ZipFile('../a.zip','w',zipfile.ZIP_DEFLATED)\n"
         "for r,ds,fs in os.walk('.'):\n for n in ds+fs: z.write(os.path.join(r,n))\nz.close()\""},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        ScratchFolder scratch;
        MakeCorpus(scratch / "src", t.readOnlyKept);
        ASSERT_EQ(RunCommand("cd " + Quote(scratch / "src") + " && " + t.command), 0);
        ExpectSameTreeAsUnzip(scratch, "a.zip");
    }
}

TEST_F(Extraction, EntriesWithDataDescriptorsBehindTheirDataAreWritten) {
    ZipEntry first = DeflatedEntry("a.txt", std::string(5000, 'a'));
    first.flags = FlagDataDescriptor;
    first.descriptorBehind = true;
    ZipEntry second = StoredEntry("b/b.txt", "bee");
    second.descriptorBehind = true;
    SfxSession sfx(scratch_, BuildZip({first, second}));
    EXPECT_TRUE(sfx.ExtractAll(Out()));
    EXPECT_EQ(ReadWholeFile(Out() + "/a.txt"), BytesOf(std::string(5000, 'a')));
    EXPECT_EQ(ReadWholeFile(Out() + "/b/b.txt"), BytesOf("bee"));
}

TEST_F(Extraction, StreamedArchivesOfRealToolsExtractAsUnzipDoes) {
    const struct {
        const char* tool;
        std::string command;
    } tools[] = {
        {"bsdtar", "bsdtar -a -cf ../s.zip ."},
        {"jar", "jar cfM ../s.zip ."},
        {"Python into a pipe",
         "python3 -c \"import zipfile,os,sys\nz=zipfile.ZipFile(sys.stdout.buffer,'w',zipfile.ZIP_DEFLATED)\n"
         "for r,ds,fs in os.walk('.'):\n for n in sorted(fs): z.write(os.path.join(r,n))\nz.close()\" > ../s.zip"},
        {"Python stored into a pipe",
         "python3 -c \"import zipfile,os,sys\nz=zipfile.ZipFile(sys.stdout.buffer,'w',zipfile.ZIP_STORED)\n"
         "for r,ds,fs in os.walk('.'):\n for n in sorted(fs): z.write(os.path.join(r,n))\nz.close()\" > ../s.zip"},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        ScratchFolder scratch;
        RunCommand("mkdir -p " + Quote(scratch / "src/sub"));
        WriteWholeFile(scratch / "src/hello.txt", std::string("hello hello hello\n"));
        WriteWholeFile(scratch / "src/sub/x.txt", std::string(5000, 'x'));
        // A stored ZIP inside: a streamed entry that is itself an archive must
        // come out whole, not be walked into.
        ASSERT_EQ(RunCommand("cd " + Quote(scratch / "src") + " && zip -q -0 inner.zip hello.txt sub/x.txt"), 0);
        // DOS times have two-second steps, while unzip reads exact times from
        // an extra field: an even second keeps the comparison fair.
        ASSERT_EQ(RunCommand("cd " + Quote(scratch / "src") + " && touch -d '2025-01-01 12:00:00' hello.txt inner.zip sub "
                             "sub/x.txt"),
                  0);
        ASSERT_EQ(RunCommand("cd " + Quote(scratch / "src") + " && " + t.command), 0);
        ExpectSameTreeAsUnzip(scratch, "s.zip");
    }
}

// Layouts that real tools write and unzip reads: a directory in another order
// than the entries, bytes appended behind the archive, and the Zip64 marker in
// the local headers of entries written before their sizes were known (their
// directory holds the sizes).
TEST_F(Extraction, ArchivesOfRealToolsInOtherLayoutsExtractAsUnzipDoes) {
    const char* python = "python3 -c \"import zipfile,os\nz=zipfile.ZipFile('../s.zip','w',zipfile.ZIP_DEFLATED)\n";
    const struct {
        const char* tool;
        std::string command;
    } tools[] = {
        {"Python zipfile, directory in reverse order",
         python + std::string("for n in ['a.txt','sub/x.txt','sub/y.txt']: z.write(n)\nz.filelist.reverse()\nz.close()\"")},
        {"zip, then bytes appended", "zip -q -r ../s.zip . && head -c 5000 sub/x.txt >>../s.zip"},
        {"7-Zip from a pipe", "7z a -tzip -bd -bb0 -si'sub/x.txt' ../s.zip <sub/x.txt >/dev/null"},
        {"zip from a pipe, then more files", "zip -q ../s.zip - <sub/y.txt && zip -q -r ../s.zip ."},
        {"Python zipfile, Zip64 sizes in the local headers",
         python + std::string("for n in ['a.txt','sub/x.txt']:\n with z.open(n,'w',force_zip64=True) as f: "
                              "f.write(open(n,'rb').read())\nz.close()\"")},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        ScratchFolder scratch;
        RunCommand("mkdir -p " + Quote(scratch / "src/sub"));
        WriteWholeFile(scratch / "src/a.txt", std::string("alpha\n"));
        WriteWholeFile(scratch / "src/sub/x.txt", std::string(7000, 'x'));
        WriteWholeFile(scratch / "src/sub/y.txt", std::string("why\n"));
        ASSERT_EQ(RunCommand("cd " + Quote(scratch / "src") + " && touch -d '2025-01-01 12:00:00' a.txt sub sub/*"), 0);
        ASSERT_EQ(RunCommand("cd " + Quote(scratch / "src") + " && " + t.command), 0);
        ExpectSameTreeAsUnzip(scratch, "s.zip");
    }
}

// Zip64 end records (and the sizes they stand for) are refused as a layout
// this program does not read, not as damage; nothing is written.
TEST_F(Extraction, Zip64RecordsAreRefusedAsALayoutAndNothingIsWritten) {
    const struct {
        const char* tool;
        std::string command;
    } tools[] = {
        {"zip -fz", "zip -q -r -fz ../s.zip ."},
        {"zip from a pipe", "zip -q ../s.zip - <sub/x.txt"},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        ScratchFolder scratch;
        RunCommand("mkdir -p " + Quote(scratch / "src/sub"));
        WriteWholeFile(scratch / "src/sub/x.txt", std::string(5000, 'x'));
        ASSERT_EQ(RunCommand("cd " + Quote(scratch / "src") + " && " + t.command), 0);
        headless::Reset();
        SfxSession sfx(scratch, ReadWholeFile(scratch / "s.zip"));
        EXPECT_FALSE(sfx.ExtractAll(scratch / "out"));
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes()[0], Box("Kovarin Self-Extracting       ", Stop,
                                  "The archive is not in a layout this program reads. Nothing has been extracted."));
        EXPECT_TRUE(Tree(scratch / "out").empty());
    }
}

TEST_F(Extraction, OutputBeyondTheDeclaredSizeStopsTheEntry) {
    const std::string zeros(4 << 20, '\0');
    ZipEntry bomb = DeflatedEntry("bomb.bin", zeros);
    bomb.uncompressedSize = 10;
    ZipEntry shortOne = DeflatedEntry("short.txt", "short");
    shortOne.uncompressedSize = 6;
    for (const ZipEntry& e : {bomb, shortOne}) {
        SCOPED_TRACE(e.name);
        headless::Reset();
        SfxSession sfx(scratch_, BuildZip({e}));
        EXPECT_FALSE(sfx.ExtractAll(Out()));
        EXPECT_EQ(Boxes(), std::vector<std::string>{FailureAt(e.name, "damaged data")});
        EXPECT_LE(ReadWholeFile(Out() + "/" + e.name).size(), 10u);
    }
}

TEST_F(Extraction, FullDiskEndsThePassWithOneMessageNamingTheFile) {
    ZipEntry first = StoredEntry("full.bin", std::string(100, 'f'));
    SfxSession sfx(scratch_, BuildZip({first, StoredEntry("later.txt", "later")}));
    sfx.List();
    sfx.SelectAll();
    {
        // Room for part of the first file: the write that does not fit is refused.
        SimulatedFullDisk disk(40);
        EXPECT_FALSE(sfx.Extract(Out(), true));
    }
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           Box(Browser, Stop, "Cannot write file " + Backslashed(Out()) + "\\full.bin\nThe disk is full."),
                           FailureAt("full.bin", "cannot write")}));
    EXPECT_FALSE(Tree(Out()).count("later.txt")) << "no entry is tried after a full disk";
}

TEST_F(Extraction, OverwriteSwitchDecidesAboutExistingFiles) {
    SfxSession sfx(scratch_, BuildZip({StoredEntry("keep.txt", "from the archive"), DeflatedEntry("new.txt", "new")}));
    ASSERT_TRUE(sfx.ExtractAll(Out()));
    WriteWholeFile(Out() + "/keep.txt", std::string("changed by the user"));
    RunCommand("rm " + Quote(Out() + "/new.txt"));

    const std::size_t mark = headless::MessageBoxes().size();
    sfx.SelectAll();
    EXPECT_TRUE(sfx.Extract(Out(), false)) << "a kept file counts as done";
    EXPECT_EQ(ReadWholeFile(Out() + "/keep.txt"), BytesOf("changed by the user"));
    EXPECT_EQ(ReadWholeFile(Out() + "/new.txt"), BytesOf("new"));
    EXPECT_EQ(BoxesSince(mark), std::vector<std::string>{Success});

    sfx.SelectAll();
    EXPECT_TRUE(sfx.Extract(Out(), true));
    EXPECT_EQ(ReadWholeFile(Out() + "/keep.txt"), BytesOf("from the archive"));
}

TEST_F(Extraction, WhatAlreadyStandsAtTheTargetIsKeptReplacedOrReported) {
    // The output file is created first and the target looked at only when
    // that fails; each case must end as the overwrite rule says.
    const struct {
        const char* what;
        const char* setup;  // shell commands in the target folder
        bool overwrite;
        bool succeeds;
        const char* content;  // of sub/x.txt afterwards; nullptr: not a file
    } cases[] = {
        {"file, overwrite off", "mkdir sub && echo mine >sub/x.txt", false, true, "mine\n"},
        {"read-only file, overwrite off", "mkdir sub && echo mine >sub/x.txt && chmod 444 sub/x.txt", false, true,
         "mine\n"},
        {"file, overwrite on", "mkdir sub && echo mine >sub/x.txt", true, true, "packed"},
        {"folder in its place, overwrite off", "mkdir -p sub/x.txt", false, true, nullptr},
        {"folder in its place, overwrite on", "mkdir -p sub/x.txt", true, false, nullptr},
        {"file in the place of its folder", "echo mine >sub", true, false, nullptr},
        {"nothing, folders missing", "true", false, true, "packed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        ScratchFolder scratch;
        const std::string out = scratch / "out";
        RunCommand("mkdir -p " + Quote(out) + " && cd " + Quote(out) + " && " + c.setup);
        SfxSession sfx(scratch, BuildZip({StoredEntry("sub/x.txt", "packed")}));
        EXPECT_EQ(sfx.ExtractAll(out, c.overwrite), c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{Success});
        } else if (std::string(c.what) == "file in the place of its folder") {
            EXPECT_EQ(Boxes(), (std::vector<std::string>{
                                   Box(Browser, Exclamation, "Error in directory " + Backslashed(out) + "\\sub"),
                                   FailureAt("sub/x.txt", "cannot create the file")}));
        } else {
            EXPECT_EQ(Boxes(), (std::vector<std::string>{
                                   Box(Browser, Exclamation, "Cannot open file " + Backslashed(out) + "\\sub\\x.txt"),
                                   FailureAt("sub/x.txt", "cannot create the file")}));
        }
        if (c.content != nullptr) EXPECT_EQ(ReadWholeFile(out + "/sub/x.txt"), BytesOf(c.content));
    }
}

TEST_F(Extraction, DamagedEntryKeepsWhatWasDecodedWithItsTimeAndFailsThePass) {
    ZipEntry damaged = DeflatedEntry("damaged.txt", std::string(20000, 'z') + "tail");
    damaged.crc32 ^= 1;
    ZipEntry fine = StoredEntry("fine.txt", "fine");
    SfxSession sfx(scratch_, BuildZip({damaged, fine}));
    EXPECT_FALSE(sfx.ExtractAll(Out()));
    EXPECT_EQ(Boxes(), std::vector<std::string>{FailureAt("damaged.txt", "CRC error")});
    struct stat info;
    ASSERT_EQ(stat((Out() + "/damaged.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1735729200) << "2025-01-01 12:00 local time (Berlin)";
    EXPECT_EQ(ReadWholeFile(Out() + "/fine.txt"), BytesOf("fine"));
}

TEST_F(Extraction, UnknownMethodLeavesAnExistingFileUntouchedAndEndsTheCall) {
    WriteWholeFile(scratch_ / "1-first.txt", std::string("first\n"));
    WriteWholeFile(scratch_ / "2-bzip.txt", std::string(3000, 'b'));
    WriteWholeFile(scratch_ / "3-last.txt", std::string("last\n"));
    ASSERT_EQ(RunCommand("cd " + Quote(scratch_.path()) + " && zip -q a.zip 1-first.txt && zip -q -Z bzip2 a.zip "
                         "2-bzip.txt && zip -q a.zip 3-last.txt"),
              0);
    SfxSession sfx(scratch_, ReadWholeFile(scratch_ / "a.zip"));
    RunCommand("mkdir -p " + Quote(Out()));
    WriteWholeFile(Out() + "/2-bzip.txt", std::string("the user's own"));
    EXPECT_FALSE(sfx.ExtractAll(Out()));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(Browser, Stop, "Unknown compression type 2-bzip.txt")});
    EXPECT_EQ(ReadWholeFile(Out() + "/1-first.txt"), BytesOf("first\n"));
    EXPECT_EQ(ReadWholeFile(Out() + "/2-bzip.txt"), BytesOf("the user's own"));
    EXPECT_FALSE(Tree(Out()).count("3-last.txt"));
}

TEST_F(Extraction, AnEmptyNameIsRefusedByAReadableFormAndThePassGoesOn) {
    const struct {
        ZipEntry bad;
        std::string shown;
    } cases[] = {{StoredEntry("", "x"), "\"\""}, {StoredEntry(std::string("\0abc", 4), "y"), "?abc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        headless::Reset();
        ScratchFolder scratch;
        SfxSession sfx(scratch, BuildZip({StoredEntry("before.txt", "b"), c.bad, StoredEntry("after.txt", "a")}));
        EXPECT_FALSE(sfx.ExtractAll(scratch / "out"));
        EXPECT_EQ(Boxes(), (std::vector<std::string>{Box(Browser, Exclamation, "Invalid filename " + c.shown),
                                                     FailureAt(c.shown, "invalid name")}));
        EXPECT_EQ(Count(GetDlgItem(sfx.dialog(), MainListId)), 3) << "listed like any other";
        EXPECT_EQ(RunExitCode, ExitFailed);
        const auto tree = Tree(scratch / "out");
        EXPECT_EQ(tree.size(), 2u);
        EXPECT_EQ(tree.at("before.txt").content, "b");
        EXPECT_EQ(tree.at("after.txt").content, "a");
    }
}

TEST_F(Extraction, ArchiveWithoutEntriesAndPassWithoutSelection) {
    {
        SfxSession empty(scratch_, BuildZip({}));
        empty.List();
        EXPECT_EQ(Boxes(), std::vector<std::string>{Box(Browser, Exclamation, "Cannot read archive header")});
    }
    headless::Reset();
    SfxSession sfx(scratch_, BuildZip({StoredEntry("a.txt", "a")}));
    sfx.List();
    EXPECT_FALSE(sfx.Extract(Out(), true));
    EXPECT_TRUE(Boxes().empty()) << "no selected entry: nothing written, nothing said";
    EXPECT_TRUE(Tree(Out()).empty());
}

TEST_F(Extraction, PasswordIsAskedOnceAndRememberedForLaterEntries) {
    WriteWholeFile(scratch_ / "one.txt", std::string(3000, '1'));
    WriteWholeFile(scratch_ / "two.txt", std::string("two\n"));
    ASSERT_EQ(RunCommand("cd " + Quote(scratch_.path()) + " && zip -q -P s3cret e.zip one.txt two.txt"), 0);
    headless::WhenDialogOpens("PASSWD", [](HWND d) { headless::Type(d, 101, "s3cret"); headless::PressEnter(d); }, true);
    SfxSession sfx(scratch_, ReadWholeFile(scratch_ / "e.zip"));
    EXPECT_TRUE(sfx.ExtractAll(Out()));
    EXPECT_EQ(PasswordPrompts(), 1);
    EXPECT_EQ(ReadWholeFile(Out() + "/one.txt"), BytesOf(std::string(3000, '1')));
    EXPECT_EQ(ReadWholeFile(Out() + "/two.txt"), BytesOf("two\n"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Success});
}

TEST_F(Extraction, ThreeWrongPasswordsEndThePassAtThatEntryWithOneMessageNamingIt) {
    WriteWholeFile(scratch_ / "1-plain.txt", std::string("plain\n"));
    WriteWholeFile(scratch_ / "2-secret.txt", std::string("secret\n"));
    WriteWholeFile(scratch_ / "3-plain.txt", std::string("later\n"));
    // The encryption header is random, and a wrong password passes its check
    // byte one time in 256: the archive is made again until "wrong" does not.
    bool wrongRefused = false;
    for (int attempt = 0; attempt < 20 && !wrongRefused; ++attempt) {
        RunCommand("rm -f " + Quote(scratch_ / "e.zip"));
        ASSERT_EQ(RunCommand("cd " + Quote(scratch_.path()) + " && zip -q e.zip 1-plain.txt && zip -q -P right e.zip "
                             "2-secret.txt && zip -q e.zip 3-plain.txt"),
                  0);
        wrongRefused = true;
        for (const ArchiveEntryOutcome& entry : DecodeArchive(scratch_ / "e.zip", "wrong"))
            if ((entry.flags & FlagEncrypted) && entry.passwordFits) wrongRefused = false;
    }
    ASSERT_TRUE(wrongRefused);
    headless::WhenDialogOpens("PASSWD", [](HWND d) { headless::Type(d, 101, "wrong"); headless::PressEnter(d); }, true);
    SfxSession sfx(scratch_, ReadWholeFile(scratch_ / "e.zip"));
    EXPECT_FALSE(sfx.ExtractAll(Out()));
    EXPECT_EQ(PasswordPrompts(), 3);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(Browser, Exclamation, "Wrong password, not extracted: 2-secret.txt")});
    const auto tree = Tree(Out());
    EXPECT_TRUE(tree.count("1-plain.txt"));
    EXPECT_FALSE(tree.count("2-secret.txt"));
    EXPECT_FALSE(tree.count("3-plain.txt"));
}

// A file that stands where an entry's folder should be (one the archive wrote
// just before, or the user's) fails that entry alone, named, as unzip and 7z
// do; the entries after it are still written.
TEST_F(Extraction, AFileInTheWayOfAnEntrysFolderFailsThatEntryAndThePassGoesOn) {
    const struct {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* userFile;  // made in the target first; nullptr: none
        std::string folder;    // named in the message
        std::string failed;    // the entry named in the summary
    } cases[] = {
        {"file a, then a/b.txt", {StoredEntry("a", "file a"), StoredEntry("a/b.txt", "b"), StoredEntry("c.txt", "c")},
         nullptr, "a", "a/b.txt"},
        {"file a, then the folder entry a/sub/",
         {StoredEntry("a", "file a"), StoredEntry("a/sub/", ""), StoredEntry("c.txt", "c")}, nullptr, "a/sub", "a/sub/"},
        {"the user's file blocker, then blocker/inner/x.txt",
         {StoredEntry("blocker/inner/x.txt", "x"), StoredEntry("c.txt", "c")}, "blocker", "blocker/inner",
         "blocker/inner/x.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        ScratchFolder scratch;
        const std::string out = scratch / "out";
        RunCommand("mkdir -p " + Quote(out));
        if (c.userFile != nullptr) WriteWholeFile(out + "/" + c.userFile, std::string("the user's"));
        SfxSession sfx(scratch, BuildZip(c.entries));
        EXPECT_FALSE(sfx.ExtractAll(out));
        EXPECT_EQ(Boxes(), (std::vector<std::string>{
                               Box(Browser, Exclamation, "Error in directory " + Backslashed(out + "/" + c.folder)),
                               FailureAt(c.failed, "cannot create the file")}));
        EXPECT_EQ(ReadWholeFile(out + "/c.txt"), BytesOf("c")) << "the pass went on";
        if (c.userFile != nullptr) EXPECT_EQ(ReadWholeFile(out + "/" + c.userFile), BytesOf("the user's"));
        else EXPECT_EQ(ReadWholeFile(out + "/a"), BytesOf("file a"));
    }
}

TEST_F(Extraction, AWrongPasswordThatPassesTheCheckByteEndsAsACrcErrorThatSaysSo) {
    WriteWholeFile(scratch_ / "secret.txt", std::string("the secret, stored as it is\n"));
    ASSERT_EQ(RunCommand("cd " + Quote(scratch_.path()) + " && zip -q -0 -P right e.zip secret.txt"), 0);
    // One wrong password in 256 passes the check byte of the random header.
    std::string wrong;
    for (int i = 0; i < 4000 && wrong.empty(); ++i) {
        const std::string candidate = "wrong" + std::to_string(i);
        if (DecodeArchive(scratch_ / "e.zip", candidate).at(0).passwordFits) wrong = candidate;
    }
    ASSERT_FALSE(wrong.empty());
    headless::WhenDialogOpens("PASSWD", [&](HWND d) { headless::Type(d, 101, wrong); headless::PressEnter(d); });
    SfxSession sfx(scratch_, ReadWholeFile(scratch_ / "e.zip"));
    EXPECT_FALSE(sfx.ExtractAll(Out()));
    EXPECT_EQ(Boxes(), std::vector<std::string>{FailureAt("secret.txt", "CRC error (wrong password?)")});
}

// A file where the target folder, or a folder above it, should be: the pass
// ends at the first entry with one message naming the folder, instead of one
// "Cannot open file" per entry.
TEST_F(Extraction, FileInPlaceOfTheTargetFolderEndsThePassWithOneMessage) {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(StoredEntry("file" + std::to_string(i) + ".txt", "x"));
    entries.push_back(StoredEntry("sub/inner.txt", "y"));
    WriteWholeFile(scratch_ / "blocker", std::string("a file, not a folder"));
    for (const std::string target : {scratch_ / "blocker", scratch_ / "blocker/below/deeper"}) {
        SCOPED_TRACE(target);
        headless::Reset();
        SfxSession sfx(scratch_, BuildZip(entries));
        EXPECT_FALSE(sfx.ExtractAll(target));
        EXPECT_EQ(Boxes(), (std::vector<std::string>{Box(Browser, Exclamation, "Error in directory " + Backslashed(target)),
                                                     Failure}));
    }
    EXPECT_EQ(ReadWholeFile(scratch_ / "blocker"), BytesOf("a file, not a folder"));
}

TEST_F(Extraction, ReadOnlyFileOfAnEarlierPassCannotBeOverwritten) {
    ZipEntry locked = StoredEntry("locked.txt", "locked");
    locked.externalAttributes = 0x21;
    SfxSession sfx(scratch_, BuildZip({locked}));
    ASSERT_TRUE(sfx.ExtractAll(Out()));
    struct stat info;
    ASSERT_EQ(stat((Out() + "/locked.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u) << "attribute 0x21 makes the file read-only";

    const std::size_t mark = headless::MessageBoxes().size();
    sfx.SelectAll();
    EXPECT_FALSE(sfx.Extract(Out(), true));
    EXPECT_EQ(BoxesSince(mark),
              (std::vector<std::string>{Box(Browser, Exclamation, "Cannot open file " + Backslashed(Out()) + "\\locked.txt"),
                                        FailureAt("locked.txt", "cannot create the file")}));
}

TEST_F(Extraction, ReadOnlyHiddenAndSystemAreSetAndPlainFilesStayWritable) {
    const struct {
        const char* name;
        std::uint32_t stored;
        DWORD wanted;  // of read-only, hidden and system
    } cases[] = {
        {"plain-unix.txt", 0x81A40000u, 0},
        {"plain-dos.txt", 0x20, 0},
        {"read-only.txt", 0x21, FILE_ATTRIBUTE_READONLY},
        {"hidden.txt", 0x22, FILE_ATTRIBUTE_HIDDEN},
        {"system.txt", 0x24, FILE_ATTRIBUTE_SYSTEM},
        {"all-three.txt", 0x27, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    std::vector<ZipEntry> entries;
    for (const auto& c : cases) {
        entries.push_back(StoredEntry(c.name, "x"));
        entries.back().externalAttributes = c.stored;
    }
    SfxSession sfx(scratch_, BuildZip(entries));
    ASSERT_TRUE(sfx.ExtractAll(Out()));
    const DWORD mask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (const auto& c : cases) {
        const DWORD attributes = GetFileAttributesA((Out() + "/" + c.name).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << c.name;
        EXPECT_EQ(attributes & mask, c.wanted) << c.name;
    }
}

TEST_F(Extraction, AttributesGoOnlyToWhatThePassWrote) {
    ZipEntry entry = StoredEntry("sub/ro.txt", "x");
    entry.externalAttributes = 0x81240001u;  // read-only, with another system's permission bits above
    ZipEntry itself = StoredEntry("./", "");
    itself.externalAttributes = 0x17;  // read-only, hidden, system folder: the target folder itself
    ZipEntry kept = StoredEntry("kept.txt", "archive's");
    kept.externalAttributes = 0x21;
    RunCommand("mkdir -p " + Quote(Out() + "/sub"));
    WriteWholeFile(Out() + "/sub/ro.txt", std::string("user's own"));
    WriteWholeFile(Out() + "/kept.txt", std::string("user's kept"));
    SfxSession sfx(scratch_, BuildZip({entry, itself, kept}));
    std::strcpy(ExtractPass.ExtractFolder, Out().c_str());
    sfx.List();  // the dialog opens; the user has agreed to nothing yet
    struct stat info;
    ASSERT_EQ(stat((Out() + "/sub/ro.txt").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u) << "listing changes no file";

    sfx.SelectAll();
    ASSERT_TRUE(sfx.Extract(Out(), false));  // overwriting off: both files are kept
    ASSERT_EQ(stat((Out() + "/kept.txt").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u) << "a kept file keeps its attributes";
    ASSERT_EQ(stat(Out().c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u) << "the folder itself is never given attributes";

    sfx.SelectAll();
    ASSERT_TRUE(sfx.Extract(Out(), true));
    ASSERT_EQ(stat((Out() + "/sub/ro.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u) << "written, so read-only as stored";
}

TEST_F(Extraction, NamesLeadingOutsideTheFolderAreRefusedAndNothingEscapes) {
    const std::vector<std::string> refused = {"../escape.txt", "/rooted.txt", "\\rooted2.txt", "C:drive.txt",
                                              "a/../../up.txt", "stream.txt:hidden", "star*.txt",
                                              std::string(256, 'n')};
    std::vector<ZipEntry> entries;
    for (const std::string& name : refused) entries.push_back(StoredEntry(name, "evil"));
    entries.push_back(StoredEntry("a/../inside.txt", "a '..' that stays inside is still refused"));
    entries.push_back(StoredEntry("good/ok.txt", "ok"));
    SfxSession sfx(scratch_, BuildZip(entries));
    EXPECT_FALSE(sfx.ExtractAll(Out()));

    std::vector<std::string> expected;
    for (const std::string& name : refused) expected.push_back(Box(Browser, Exclamation, "Invalid filename " + name));
    expected.push_back(Box(Browser, Exclamation, "Invalid filename a/../inside.txt"));
    expected.push_back(FailureAt(refused[0], "invalid name"));
    // Refusals come in archive order, which the rows' sorted order does not change.
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(Tree(scratch_.path()).count("escape.txt"), 0u);
    EXPECT_EQ(ReadWholeFile(Out() + "/good/ok.txt"), BytesOf("ok"));
    EXPECT_EQ(CountSelected(GetDlgItem(sfx.dialog(), MainListId)), static_cast<int>(refused.size()) + 1);
}

TEST_F(Extraction, NamesEqualButForCaseEachExtractWhateverStandsBetweenThem) {
    // Sorted rows: a.txt, A.TXT, b.txt. Searching by name from the last row
    // found would take A.TXT to the row of a.txt, already done.
    ASSERT_EQ(RunCommand("cd " + Quote(scratch_.path()) +
                         " && echo lower >a.txt && echo between >b.txt && echo upper >A.TXT"
                         " && zip -q -X n.zip a.txt b.txt A.TXT"),
              0);
    SfxSession sfx(scratch_, ReadWholeFile(scratch_ / "n.zip"));
    EXPECT_TRUE(sfx.ExtractAll(Out()));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Success});
    EXPECT_EQ(ReadWholeFile(Out() + "/A.TXT"), BytesOf("upper\n"));
    EXPECT_EQ(ReadWholeFile(Out() + "/a.txt"), BytesOf("lower\n"));
}

TEST_F(Extraction, FolderEntriesMakeFoldersAndCountAsDone) {
    ZipEntry folder = StoredEntry("made/empty/", "");
    folder.externalAttributes = 0x10;
    SfxSession sfx(scratch_, BuildZip({folder, StoredEntry("made/file.txt", "f")}));
    EXPECT_TRUE(sfx.ExtractAll(Out()));
    EXPECT_TRUE(Tree(Out()).at("made/empty").folder);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Success});
}
