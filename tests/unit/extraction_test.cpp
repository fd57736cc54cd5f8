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
#include "archive/output_file.h"
#include "archive/records.h"
#include "archive/selection.h"
#include "platform/posix/headless.h"
#include "support/decode_harness.h"
#include "support/dialog_fixture.h"
#include "support/extraction.h"
#include "support/fixtures.h"
#include "support/zip_builder.h"
#include "ui/dialogs.h"

namespace {

const char Browser[] = "Kovarin Browser";
const unsigned Stop = 0x10, Exclamation = 0x30, Information = 0x40;
// A box about one entry: OK goes on, Cancel stops the pass.
const unsigned OkOrStop = MB_OKCANCEL | MB_ICONEXCLAMATION;
const std::string Success = Box(Browser, Information, "All files have been successfully extracted.");
const std::string SuccessWithFilesKept =
    Box(Browser, Information, "All files have been successfully extracted.\nExisting files were not overwritten.");
const std::string Failure = Box(Browser, Stop, "Couldn't extract the selected files.");
const std::string Cancelled = Box(Browser, Exclamation, "Extraction cancelled.");
// The failure report with the number of entries that failed, the first and why.
std::string FailureAt(const std::string& entry, const std::string& reason, int failed = 1) {
    return Box(Browser, Stop, "Couldn't extract the selected files.\nFailed entries: " + std::to_string(failed) +
                                  ". First:\n" + entry + ": " + reason);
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
        EXPECT_FALSE(Tree(Out()).count(e.name)) << "nothing of it is left";
    }
}

// A full disk: the box says so and offers to stop; what was written of the
// entry goes, and a file of the user's under that name stays as it was.
TEST_F(Extraction, FullDiskRemovesWhatWasWrittenAndTheBoxOffersToStop) {
    const struct {
        const char* what;
        bool usersFile;  // full.bin is there before, overwriting on
        int answer;      // to the first box
    } cases[] = {
        {"new file, OK goes on", false, IDOK},
        {"the user's file, Cancel stops", true, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        ScratchFolder scratch;
        const std::string out = scratch / "out";
        RunCommand("mkdir -p " + Quote(out));
        if (c.usersFile) WriteWholeFile(out + "/full.bin", std::string("the user's"));
        SfxSession sfx(scratch, BuildZip({StoredEntry("full.bin", std::string(100, 'f')), StoredEntry("later.txt", "later")}));
        sfx.List();
        sfx.SelectAll();
        headless::AnswerNextMessageBox(c.answer);
        {
            // Room for part of the first file: the write that does not fit is refused.
            SimulatedFullDisk disk(40);
            EXPECT_FALSE(sfx.Extract(out, true));
        }
        const std::string fullBox = "Cannot write file " + Backslashed(out) + "\\full.bin\nThe disk is full.";
        if (c.answer == IDOK) {
            // The next entry is tried, and finds the disk as full.
            EXPECT_EQ(Boxes(), (std::vector<std::string>{
                                   Box(Browser, OkOrStop, fullBox),
                                   Box(Browser, OkOrStop, "Cannot write file " + Backslashed(out) + "\\later.txt\nThe disk is full."),
                                   FailureAt("full.bin", "cannot write", 2)}));
            EXPECT_EQ(RunExitCode, ExitFailed);
        } else {
            EXPECT_EQ(Boxes(), (std::vector<std::string>{Box(Browser, OkOrStop, fullBox), Cancelled}));
            EXPECT_EQ(RunExitCode, ExitCancelled);
        }
        const auto tree = Tree(out);
        EXPECT_EQ(tree.size(), c.usersFile ? 1u : 0u) << "no part of an entry is left, no temporary file";
        if (c.usersFile) EXPECT_EQ(tree.at("full.bin").content, "the user's");
    }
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
    EXPECT_EQ(BoxesSince(mark), std::vector<std::string>{SuccessWithFilesKept}) << "the success says files were kept";

    sfx.SelectAll();
    EXPECT_TRUE(sfx.Extract(Out(), true));
    EXPECT_EQ(ReadWholeFile(Out() + "/keep.txt"), BytesOf("from the archive"));
    EXPECT_EQ(BoxesSince(mark).back(), Success) << "nothing was kept";
    EXPECT_EQ(Tree(Out()).size(), 2u) << "no temporary file is left";
}

TEST_F(Extraction, WhatAlreadyStandsAtTheTargetIsKeptReplacedOrReported) {
    // The output file is created first and the target looked at only when
    // that fails; each case must end as the overwrite rule says. Only an
    // existing file is kept: a folder in its place fails whatever the switch.
    const struct {
        const char* what;
        const char* setup;  // shell commands in the target folder
        bool overwrite;
        const char* outcome;  // "kept", "written", "folder": a folder is in the way, "no folder"
        const char* content;  // of sub/x.txt afterwards; nullptr: not a file
    } cases[] = {
        {"file, overwrite off", "mkdir sub && echo mine >sub/x.txt", false, "kept", "mine\n"},
        {"read-only file, overwrite off", "mkdir sub && echo mine >sub/x.txt && chmod 444 sub/x.txt", false, "kept",
         "mine\n"},
        {"file, overwrite on", "mkdir sub && echo mine >sub/x.txt", true, "written", "packed"},
        {"read-only file, overwrite on", "mkdir sub && echo mine >sub/x.txt && chmod 444 sub/x.txt", true, "written",
         "packed"},
        {"folder in its place, overwrite off", "mkdir -p sub/x.txt", false, "folder", nullptr},
        {"folder in its place, overwrite on", "mkdir -p sub/x.txt", true, "folder", nullptr},
        {"file in the place of its folder", "echo mine >sub", true, "no folder", nullptr},
        {"nothing, folders missing", "true", false, "written", "packed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        ScratchFolder scratch;
        const std::string out = scratch / "out";
        RunCommand("mkdir -p " + Quote(out) + " && cd " + Quote(out) + " && " + c.setup);
        const auto before = Tree(out);
        SfxSession sfx(scratch, BuildZip({StoredEntry("sub/x.txt", "packed")}));
        const std::string outcome = c.outcome;
        EXPECT_EQ(sfx.ExtractAll(out, c.overwrite), outcome == "kept" || outcome == "written");
        if (outcome == "kept") {
            EXPECT_EQ(Boxes(), std::vector<std::string>{SuccessWithFilesKept});
        } else if (outcome == "written") {
            EXPECT_EQ(Boxes(), std::vector<std::string>{Success});
            EXPECT_FALSE(Tree(out).at("sub/x.txt").readOnly) << "the entry's attributes, not the old file's";
        } else if (outcome == "no folder") {
            // A file of the user's where the entry's folder goes fails this entry alone.
            EXPECT_EQ(Boxes(), (std::vector<std::string>{
                                   Box(Browser, OkOrStop, "Error in directory " + Backslashed(out) + "\\sub"),
                                   FailureAt("sub/x.txt", "cannot create the file")}));
        } else {
            EXPECT_EQ(Boxes(), (std::vector<std::string>{
                                   Box(Browser, OkOrStop, "Cannot open file " + Backslashed(out) +
                                                              "\\sub\\x.txt\nA folder of that name is in the way."),
                                   FailureAt("sub/x.txt", "cannot create the file")}));
        }
        if (c.content != nullptr) EXPECT_EQ(ReadWholeFile(out + "/sub/x.txt"), BytesOf(c.content));
        if (outcome != "written") EXPECT_EQ(Tree(out).size(), before.size()) << "nothing added, nothing left behind";
    }
}

// An entry that fails its check leaves nothing that looks complete: what it
// wrote goes, and a file of the user's under its name (overwriting on) stays
// as it was, its bytes, time and attributes.
TEST_F(Extraction, AnEntryThatFailsLeavesNoFileAndTheUsersFileAsItWas) {
    const std::string content = std::string(20000, 'z') + "tail";
    ZipEntry crc = DeflatedEntry("x.txt", content);
    crc.crc32 ^= 1;
    ZipEntry longer = DeflatedEntry("x.txt", content);
    longer.uncompressedSize -= 1;  // output beyond the declared size
    ZipEntry shorter = StoredEntry("x.txt", content);
    shorter.uncompressedSize += 1;  // less output than declared
    const struct {
        const char* what;
        ZipEntry entry;
        const char* reason;
    } faults[] = {{"CRC", crc, "CRC error"}, {"too long", longer, "damaged data"}, {"too short", shorter, "damaged data"}};
    for (const auto& f : faults) {
        for (const bool usersFile : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (usersFile ? ", the user's file there" : ", nothing there"));
            headless::Reset();
            ScratchFolder scratch;
            const std::string out = scratch / "out";
            RunCommand("mkdir -p " + Quote(out));
            if (usersFile) {
                WriteWholeFile(out + "/x.txt", std::string("the user's"));
                RunCommand("touch -d '2020-02-02 10:00:00' " + Quote(out + "/x.txt") + " && chmod 444 " + Quote(out + "/x.txt"));
            }
            const auto before = Tree(out);
            SfxSession sfx(scratch, BuildZip({f.entry, StoredEntry("fine.txt", "fine")}));
            EXPECT_FALSE(sfx.ExtractAll(out));
            EXPECT_EQ(Boxes(), std::vector<std::string>{FailureAt("x.txt", f.reason)});
            auto after = Tree(out);
            EXPECT_EQ(after["fine.txt"].content, "fine") << "the next entry is written";
            after.erase("fine.txt");
            EXPECT_EQ(after.size(), before.size()) << "nothing of the entry, no temporary file";
            if (usersFile) {
                EXPECT_EQ(after["x.txt"].content, "the user's");
                EXPECT_EQ(after["x.txt"].modified, before.at("x.txt").modified);
                EXPECT_TRUE(after["x.txt"].readOnly);
            }
        }
    }
}

TEST_F(Extraction, UnknownMethodLeavesAnExistingFileUntouchedAndTheNextEntryIsWritten) {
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
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Box(Browser, OkOrStop, "Unknown compression type 2-bzip.txt"),
                                                 FailureAt("2-bzip.txt", "unknown method")}));
    EXPECT_EQ(ReadWholeFile(Out() + "/1-first.txt"), BytesOf("first\n"));
    EXPECT_EQ(ReadWholeFile(Out() + "/2-bzip.txt"), BytesOf("the user's own"));
    EXPECT_EQ(ReadWholeFile(Out() + "/3-last.txt"), BytesOf("last\n"));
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
        EXPECT_EQ(Boxes(), (std::vector<std::string>{Box(Browser, OkOrStop, "Invalid filename " + c.shown),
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

// Three wrong passwords: a box names the entry; OK goes on with the next
// entry, Cancel ends the pass.
TEST_F(Extraction, ThreeWrongPasswordsFailTheEntryWithABoxNamingIt) {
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
    const std::string box = Box(Browser, OkOrStop, "Wrong password, not extracted: 2-secret.txt");
    for (const int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        headless::Reset();
        ScratchFolder scratch;
        headless::WhenDialogOpens("PASSWD", [](HWND d) { headless::Type(d, 101, "wrong"); headless::PressEnter(d); }, true);
        headless::AnswerNextMessageBox(answer);
        SfxSession sfx(scratch, ReadWholeFile(scratch_ / "e.zip"));
        EXPECT_FALSE(sfx.ExtractAll(scratch / "out"));
        EXPECT_EQ(PasswordPrompts(), 3);
        const auto tree = Tree(scratch / "out");
        EXPECT_TRUE(tree.count("1-plain.txt"));
        EXPECT_FALSE(tree.count("2-secret.txt"));
        if (answer == IDOK) {
            EXPECT_EQ(Boxes(), (std::vector<std::string>{box, FailureAt("2-secret.txt", "wrong password")}));
            EXPECT_TRUE(tree.count("3-plain.txt"));
        } else {
            EXPECT_EQ(Boxes(), (std::vector<std::string>{box, Cancelled}));
            EXPECT_FALSE(tree.count("3-plain.txt"));
        }
    }
}

// The password prompt left without a password (its Cancel button, Escape or
// the close box) skips the entry as a failure that the report names; the
// entries after it are written.
TEST_F(Extraction, ThePasswordPromptLeftWithoutAPasswordSkipsTheEntry) {
    const struct {
        const char* way;
        bool (*leave)(HWND);
    } ways[] = {
        {"Cancel button", [](HWND d) { return headless::Click(d, IDCANCEL); }},
        {"Escape", [](HWND d) { return headless::PressEscape(d); }},
        {"close box", [](HWND d) { return headless::PressCloseBox(d); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        headless::Reset();
        ScratchFolder scratch;
        headless::WhenDialogOpens("PASSWD", [&](HWND d) { EXPECT_TRUE(w.leave(d)); });
        headless::WhenDialogOpens("PASSWD", [](HWND d) { headless::Type(d, 101, "right"); headless::PressEnter(d); });
        SfxSession sfx(scratch, BuildZip({EncryptedEntry("1-secret.txt", "one", "right"), StoredEntry("2-plain.txt", "two"),
                                          EncryptedEntry("3-secret.txt", "three", "right")}));
        EXPECT_FALSE(sfx.ExtractAll(scratch / "out"));
        EXPECT_EQ(PasswordPrompts(), 2) << "one prompt for each encrypted entry";
        EXPECT_EQ(Boxes(), std::vector<std::string>{FailureAt("1-secret.txt", "no password")});
        const auto tree = Tree(scratch / "out");
        EXPECT_FALSE(tree.count("1-secret.txt"));
        EXPECT_EQ(tree.at("2-plain.txt").content, "two");
        EXPECT_EQ(tree.at("3-secret.txt").content, "three");
        EXPECT_TRUE(headless::Failures().empty());
    }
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
                               Box(Browser, OkOrStop, "Error in directory " + Backslashed(out + "/" + c.folder)),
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

// With overwriting on, a file of an earlier pass or of the user's is
// replaced whatever its attributes; the new file carries the entry's
// attributes and time, none of the old file's.
TEST_F(Extraction, AReplacedFileCarriesTheEntrysAttributesAndTime) {
    const DWORD mask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const struct {
        const char* what;
        DWORD before;          // of the file that stands there
        std::uint32_t stored;  // the entry's external attributes
        DWORD after;
    } cases[] = {
        {"read-only by plain", FILE_ATTRIBUTE_READONLY, 0x20, 0},
        {"hidden system by plain", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0x20, 0},
        {"plain by read-only", 0, 0x21, FILE_ATTRIBUTE_READONLY},
        {"read-only hidden by read-only", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 0x21, FILE_ATTRIBUTE_READONLY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        ScratchFolder scratch;
        const std::string out = scratch / "out";
        RunCommand("mkdir -p " + Quote(out));
        WriteWholeFile(out + "/f.txt", std::string("old"));
        ASSERT_TRUE(SetFileAttributesA((out + "/f.txt").c_str(), c.before | FILE_ATTRIBUTE_ARCHIVE));
        ZipEntry entry = StoredEntry("f.txt", "new");
        entry.externalAttributes = c.stored;
        SfxSession sfx(scratch, BuildZip({entry}));
        EXPECT_TRUE(sfx.ExtractAll(out, true));
        EXPECT_EQ(Boxes(), std::vector<std::string>{Success});
        EXPECT_EQ(GetFileAttributesA((out + "/f.txt").c_str()) & mask, c.after);
        const auto tree = Tree(out);
        EXPECT_EQ(tree.size(), 1u) << "no temporary file is left";
        EXPECT_EQ(tree.at("f.txt").content, "new");
        EXPECT_EQ(tree.at("f.txt").modified, 1735729200) << "2025-01-01 12:00 local time (Berlin)";
    }
}

// Every box about a file says why the platform refused it and offers to
// stop: OK goes on with the next entry, Cancel ends the pass as Cancel does.
TEST_F(Extraction, RefusedFilesSayWhyAndCancelInTheBoxStopsThePass) {
    const std::vector<ZipEntry> entries = {StoredEntry("a.txt", "a"), StoredEntry("b.txt", "b"), StoredEntry("c.txt", "c")};
    for (const bool cancelAtSecond : {false, true}) {
        SCOPED_TRACE(cancelAtSecond ? "Cancel at the second box" : "OK to every box");
        headless::Reset();
        ScratchFolder scratch;
        const std::string out = scratch / "out";
        RunCommand("mkdir -p " + Quote(out));
        SfxSession sfx(scratch, BuildZip(entries));
        sfx.List();
        sfx.SelectAll();
        headless::AnswerNextMessageBox(IDOK);
        if (cancelAtSecond) headless::AnswerNextMessageBox(IDCANCEL);
        {
            WriteProtectedFolder noWriting(out);
            EXPECT_FALSE(sfx.Extract(out, true));
        }
        std::vector<std::string> expected;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            expected.push_back(
                Box(Browser, OkOrStop, "Cannot open file " + Backslashed(out) + "\\" + name + "\nAccess is denied."));
            if (cancelAtSecond && expected.size() == 2) break;
        }
        expected.push_back(cancelAtSecond ? Cancelled : FailureAt("a.txt", "cannot create the file", 3));
        EXPECT_EQ(Boxes(), expected);
        EXPECT_EQ(RunExitCode, cancelAtSecond ? ExitCancelled : ExitFailed);
        EXPECT_TRUE(Tree(out).empty());
        EXPECT_TRUE(headless::Failures().empty());
    }
}

// A file that another program holds open is not replaced: the box says it
// is in use, and the file stays as it was with nothing left beside it.
TEST_F(Extraction, AFileInUseByAnotherProgramIsNotReplaced) {
    RunCommand("mkdir -p " + Quote(Out()));
    WriteWholeFile(Out() + "/open.txt", std::string("the user's"));
    SfxSession sfx(scratch_, BuildZip({StoredEntry("open.txt", "packed"), StoredEntry("next.txt", "next")}));
    const HANDLE user = CreateFileA((Out() + "/open.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(user, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(sfx.ExtractAll(Out(), true));
    CloseHandle(user);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           Box(Browser, OkOrStop, "Cannot write file " + Backslashed(Out()) +
                                                      "\\open.txt\nThe file is in use by another program."),
                           FailureAt("open.txt", "cannot write")}));
    const auto tree = Tree(Out());
    EXPECT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree.at("open.txt").content, "the user's");
    EXPECT_EQ(tree.at("next.txt").content, "next");
}

// The reasons in words, one for each refusal the platform gives.
TEST(FailureReasons, EachErrorHasItsWords) {
    const struct {
        DWORD error;
        const char* words;
    } cases[] = {
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_WRITE_PROTECT, "Access is denied."},
        {ERROR_SHARING_VIOLATION, "The file is in use by another program."},
        {ERROR_DISK_FULL, "The disk is full."},
        {ERROR_HANDLE_DISK_FULL, "The disk is full."},
        {ERROR_FILENAME_EXCED_RANGE, "The path is too long."},
        {ERROR_ALREADY_EXISTS, "A folder of that name is in the way."},
        {1117, "Error code 1117."},
    };
    for (const auto& c : cases) EXPECT_STREQ(FailureReason(c.error), c.words) << c.error;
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
    for (const std::string& name : refused) expected.push_back(Box(Browser, OkOrStop, "Invalid filename " + name));
    expected.push_back(Box(Browser, OkOrStop, "Invalid filename a/../inside.txt"));
    expected.push_back(FailureAt(refused[0], "invalid name", static_cast<int>(refused.size()) + 1));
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
