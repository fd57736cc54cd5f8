/*
 * Tests the archive walk over a self-extracting image and the buffered reads beneath it. Each
 * ArchiveWalk test builds a ZIP, with the zip tool or with BuildZip, wraps it through
 * MakeSelfImage, opens it as the self image and reads the options. WalkAll then runs
 * VerifyArchive, StartWalk and NextEntry in that order and records each entry from the shared Walk
 * and ExtractState globals. The SelfImageReads tests check ReadSelfImage, SkipSelfImage and
 * SeekArchive against a model of the file position, and check that an image opened anew starts
 * from its own bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "decode/extract_state.h"
#include "archive/records.h"
#include "platform/platform.h"
#include "startup/options.h"
#include "startup/startup.h"
#include "support/fixtures.h"
#include "support/zip_builder.h"

namespace {

// One walked entry: its name, the offset of its local header in the image, and the input bytes the
// entry still has to give.
struct WalkedEntry {
    std::string name;
    std::int32_t start;
    std::int32_t remainingInput;
};

// The walk as the extraction driver runs it: the archive verified, then each
// entry read in step with its central record.
std::vector<WalkedEntry> WalkAll() {
    std::vector<WalkedEntry> entries;
    if (!VerifyArchive()) return entries;
    StartWalk();
    while (NextEntry() == WalkEntry) {
        // The walk reports only where an entry's data starts. The header offset is found by
        // subtracting the 30-byte fixed local header and the name and extra field that follow it.
        const std::int32_t start = static_cast<std::int32_t>(Walk.WalkDataStart) - 30 - ExtractState.CurrentHeader.nameLength -
                                   ExtractState.CurrentHeader.extraLength;
        entries.push_back({std::string(Walk.WalkName.data(), Walk.WalkName.size()), start, ExtractState.RemainingInput});
    }
    return entries;
}

std::uint32_t CurrentPosition() { return SelfImagePosition(); }

class ArchiveWalk : public testing::Test {
protected:
    // The options are read only after the image is open, and self_ keeps the image open until the
    // fixture ends.
    void Open(const std::vector<std::uint8_t>& archive) {
        path_ = scratch_ / "walk.exe";
        WriteWholeFile(path_, MakeSelfImage(archive));
        self_ = std::make_unique<OpenedSelfImage>(path_);
        ReadOptions();
    }
    // Declared first, so it is destroyed last: the opened image, declared after it, closes before
    // the folder goes away.
    ScratchFolder scratch_;
    std::string path_;
    std::unique_ptr<OpenedSelfImage> self_;
};

}  // namespace

TEST_F(ArchiveWalk, ListsEveryEntryOfAnInfoZipArchiveAndStopsAtTheCentralDirectory) {
    WriteWholeFile(scratch_ / "a.txt", std::string("alpha\n"));
    RunCommand("mkdir -p '" + scratch_.path() + "/sub' && printf 'beta beta beta beta\\n' > '" + scratch_.path() +
               "/sub/b.txt'");
    // -X leaves out extra attributes, and -r adds sub/ as an entry of its own before its file,
    // which is why three entries come back.
    ASSERT_EQ(RunCommand("cd '" + scratch_.path() + "' && zip -q -X -r in.zip a.txt sub"), 0);
    Open(ReadWholeFile(scratch_ / "in.zip"));

    const std::vector<WalkedEntry> entries = WalkAll();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[0].start, 32256);
    EXPECT_EQ(entries[1].name, "sub/");
    EXPECT_EQ(entries[2].name, "sub/b.txt");
}

TEST_F(ArchiveWalk, DataDescriptorsBetweenEntriesAreSkipped) {
    ZipEntry first = StoredEntry("first.txt", "one");
    first.flags = FlagDataDescriptor;
    first.descriptorBehind = true;
    ZipEntry second = StoredEntry("second.txt", "two");
    second.descriptorBehind = true;
    const std::vector<std::uint8_t> archive = BuildZip({first, second, StoredEntry("third.txt", "three")});
    Open(archive);

    const std::vector<WalkedEntry> entries = WalkAll();
    ASSERT_EQ(entries.size(), 3u);
    // The first entry's 30-byte header, nine-byte name, three data bytes and 16-byte descriptor
    // all lie before the second header.
    const std::int32_t secondStart = 32256 + 30 + 9 + 3 + 16;
    EXPECT_EQ(entries[1].name, "second.txt");
    EXPECT_EQ(entries[1].start, secondStart) << "the entry starts behind the descriptor";
    // The second entry adds a ten-byte name and three data bytes, and is also followed by a
    // 16-byte descriptor.
    EXPECT_EQ(entries[2].start, secondStart + 30 + 10 + 3 + 16);
}

TEST_F(ArchiveWalk, ExtraFieldIsSteppedOverAndZeroedSignatureAccepted) {
    ZipEntry withExtra = StoredEntry("x.txt", "payload");
    // Nine bytes of extra field, which the walk only steps over.
    withExtra.extra = {0x55, 0x54, 0x05, 0x00, 0x03, 1, 2, 3, 4};
    ZipEntry zeroed = StoredEntry("zeroed.txt", "z");
    zeroed.signature = ZeroedLocalSignature;
    Open(BuildZip({withExtra, zeroed}));

    const std::vector<WalkedEntry> entries = WalkAll();
    ASSERT_EQ(entries.size(), 2u);
    // remainingInput is the stored data length, seven for payload, with the extra field not
    // counted.
    EXPECT_EQ(entries[0].remainingInput, 7);
    EXPECT_EQ(entries[1].name, "zeroed.txt");
    // The zeroed entry starts after x.txt's header, its five-byte name, nine-byte extra field and
    // seven data bytes.
    EXPECT_EQ(entries[1].start, 32256 + 30 + 5 + 9 + 7);
}

TEST_F(ArchiveWalk, SizesOnlyInADescriptorComeFromTheCentralRecord) {
    // The data begins with the letters PK, and the walk must still go past all 28 bytes.
    ZipEntry streamed = StoredEntry("streamed.txt", "PK data that is not a header");
    streamed.flags = FlagDataDescriptor;
    streamed.sizesOnlyInDescriptor = true;
    Open(BuildZip({streamed, StoredEntry("later.txt", "reached")}));

    const std::vector<WalkedEntry> entries = WalkAll();
    ASSERT_EQ(entries.size(), 2u);
    // The local header carries no sizes, so the 28 bytes have to come from the central record.
    EXPECT_EQ(entries[0].remainingInput, 28);
    EXPECT_EQ(entries[1].name, "later.txt");
    // The later entry follows a twelve-byte name, 28 data bytes and a 16-byte descriptor.
    EXPECT_EQ(entries[1].start, 32256 + 30 + 12 + 28 + 16);
}

TEST_F(ArchiveWalk, FailedSeekMarksThePositionInvalid) {
    Open(BuildZip({StoredEntry("a.txt", "a")}));
    // A seek before the start cannot succeed, so ArchivePosition holds -1 instead of a position.
    SeekArchive(-5, SeekFromStart);
    EXPECT_EQ(SelfImage.ArchivePosition, -1);
    // A seek from the start recovers from that, and a move from the current position adds to it:
    // 100 + 28 = 128.
    SeekArchive(100, SeekFromStart);
    EXPECT_EQ(SelfImage.ArchivePosition, 100);
    SeekArchive(28, SeekFromCurrent);
    EXPECT_EQ(SelfImage.ArchivePosition, 128);
}

// Reads through the read-ahead return the file's bytes whatever the order of
// reads and moves: small and large reads, buffer edges, moves back into what
// was read ahead, two positions read in turn, and the end of the file.
TEST(SelfImageReads, GiveTheFilesBytesWhateverTheOrderOfReadsAndMoves) {
    ScratchFolder scratch;
    std::vector<std::uint8_t> file(100000);
    std::uint32_t x = 7;
    // A linear congruential generator fills the file with fixed pseudo-random bytes, so any
    // misplaced byte shows and a failure repeats on every run.
    for (auto& b : file) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    WriteWholeFile(scratch / "self.exe", file);
    OpenedSelfImage self(scratch / "self.exe");
    SeekArchive(0, SeekFromStart);

    std::uint32_t model = 0;  // where the file position should be
    std::uint32_t other = 90000;  // a second stream, as the central directory is
    auto readAndCompare = [&](std::uint32_t count) {
        // Bytes the read leaves unfilled keep 0xEE, and only the bytes actually read are compared.
        std::vector<std::uint8_t> got(count, 0xEE);
        const std::uint32_t read = ReadSelfImage(got.data(), count);
        // The model clips at the end of the file: at 99990 a 64-byte read must return 10, and at
        // or past 100000 it returns 0.
        const std::uint32_t expected = model >= file.size() ? 0 : std::min<std::uint32_t>(count, file.size() - model);
        ASSERT_EQ(read, expected) << "at " << model << ", " << count << " bytes";
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + read, file.begin() + model)) << "at " << model;
        model += read;
        ASSERT_EQ(SelfImagePosition(), model);
    };
    std::uint32_t r = 1;
    // A second generator picks the steps, so the same 3000-step sequence runs every time.
    auto next = [&r](std::uint32_t bound) { return (r = r * 1664525u + 1013904223u) % bound; };
    for (int step = 0; step < 3000; ++step) {
        switch (next(6)) {
            case 0: readAndCompare(1 + next(64)); break;                   // a header or a name
            case 1: readAndCompare(1 + next(40000)); break;                // data, at times past a buffer
            case 2: {                                                      // back or on, by a little
                const std::int32_t by = static_cast<std::int32_t>(next(200)) - 100;
                // A move that would go before byte 0 is skipped, leaving both the model and the
                // file where they are.
                if (static_cast<std::int64_t>(model) + by < 0) break;
                SkipSelfImage(by);
                model += static_cast<std::uint32_t>(by);
                break;
            }
            case 3:                                                        // the other stream's turn
                // The current position is saved into other and the saved one is sought, so reads
                // alternate between two places in the file.
                std::swap(model, other);
                SeekArchive(static_cast<std::int32_t>(model), SeekFromStart);
                break;
            case 4: {
                // The target can be up to 49 bytes past the end, and reads there must return
                // nothing.
                model = next(static_cast<std::uint32_t>(file.size()) + 50);  // anywhere, past the end too
                SeekArchive(static_cast<std::int32_t>(model), SeekFromStart);
                ASSERT_EQ(SelfImage.ArchivePosition, static_cast<std::int32_t>(model));
                break;
            }
            default: readAndCompare(16384 - next(3)); break;             // about one buffer
        }
        // An ASSERT inside the lambda returns only from the lambda, so the loop has to stop here
        // after a fatal failure.
        if (HasFatalFailure()) return;
    }
}

TEST(SelfImageReads, ASelfImageOpenedAnewIsReadFromItsStart) {
    ScratchFolder scratch;
    WriteWholeFile(scratch / "one.exe", std::string("first file's bytes"));
    WriteWholeFile(scratch / "two.exe", std::string("second file"));
    // Seven bytes leave room for six read characters and a terminator that is never overwritten.
    char text[7] = {};
    {
        OpenedSelfImage self(scratch / "one.exe");
        SeekArchive(0, SeekFromStart);
        ASSERT_EQ(ReadSelfImage(text, 6), 6u);
        EXPECT_STREQ(text, "first ");
    }
    // This file is opened after the first one is closed. Reading the same first six bytes must
    // give its own text, not bytes read ahead from the first file.
    OpenedSelfImage self(scratch / "two.exe");
    SeekArchive(0, SeekFromStart);
    ASSERT_EQ(ReadSelfImage(text, 6), 6u);
    EXPECT_STREQ(text, "second");
}
