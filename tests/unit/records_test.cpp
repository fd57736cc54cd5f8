#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "archive/extract_state.h"
#include "archive/records.h"
#include "platform/platform.h"
#include "startup/options.h"
#include "startup/startup.h"
#include "support/fixtures.h"
#include "support/zip_builder.h"

namespace {

struct WalkedEntry {
    std::string name;
    std::int32_t start;
    std::int32_t remainingInput;
};

// The walk as the extraction driver runs it: the archive verified, then each
// entry read in step with its central record.
std::vector<WalkedEntry> Walk() {
    std::vector<WalkedEntry> entries;
    if (!VerifyArchive()) return entries;
    StartWalk();
    while (NextEntry() == WalkEntry) {
        const std::int32_t start = static_cast<std::int32_t>(WalkDataStart) - 30 - CurrentHeader.nameLength -
                                   CurrentHeader.extraLength;
        entries.push_back({std::string(WalkName.data(), WalkName.size()), start, RemainingInput});
    }
    return entries;
}

std::uint32_t CurrentPosition() { return SetFilePointer(SelfImageHandle, 0, nullptr, FILE_CURRENT); }

class ArchiveWalk : public testing::Test {
protected:
    void Open(const std::vector<std::uint8_t>& archive) {
        path_ = scratch_ / "walk.exe";
        WriteWholeFile(path_, MakeSelfImage(archive));
        self_ = std::make_unique<OpenedSelfImage>(path_);
        ReadOptions();
    }
    ScratchFolder scratch_;
    std::string path_;
    std::unique_ptr<OpenedSelfImage> self_;
};

}  // namespace

TEST_F(ArchiveWalk, ListsEveryEntryOfAnInfoZipArchiveAndStopsAtTheCentralDirectory) {
    WriteWholeFile(scratch_ / "a.txt", std::string("alpha\n"));
    RunCommand("mkdir -p '" + scratch_.path() + "/sub' && printf 'beta beta beta beta\\n' > '" + scratch_.path() +
               "/sub/b.txt'");
    ASSERT_EQ(RunCommand("cd '" + scratch_.path() + "' && zip -q -X -r in.zip a.txt sub"), 0);
    Open(ReadWholeFile(scratch_ / "in.zip"));

    const std::vector<WalkedEntry> entries = Walk();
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

    const std::vector<WalkedEntry> entries = Walk();
    ASSERT_EQ(entries.size(), 3u);
    const std::int32_t secondStart = 32256 + 30 + 9 + 3 + 16;
    EXPECT_EQ(entries[1].name, "second.txt");
    EXPECT_EQ(entries[1].start, secondStart) << "the entry starts behind the descriptor";
    EXPECT_EQ(entries[2].start, secondStart + 30 + 10 + 3 + 16);
}

TEST_F(ArchiveWalk, ExtraFieldIsSteppedOverAndZeroedSignatureAccepted) {
    ZipEntry withExtra = StoredEntry("x.txt", "payload");
    withExtra.extra = {0x55, 0x54, 0x05, 0x00, 0x03, 1, 2, 3, 4};
    ZipEntry zeroed = StoredEntry("zeroed.txt", "z");
    zeroed.signature = ZeroedLocalSignature;
    Open(BuildZip({withExtra, zeroed}));

    const std::vector<WalkedEntry> entries = Walk();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].remainingInput, 7);
    EXPECT_EQ(entries[1].name, "zeroed.txt");
    EXPECT_EQ(entries[1].start, 32256 + 30 + 5 + 9 + 7);
}

TEST_F(ArchiveWalk, SizesOnlyInADescriptorComeFromTheCentralRecord) {
    ZipEntry streamed = StoredEntry("streamed.txt", "PK data that is not a header");
    streamed.flags = FlagDataDescriptor;
    streamed.sizesOnlyInDescriptor = true;
    Open(BuildZip({streamed, StoredEntry("later.txt", "reached")}));

    const std::vector<WalkedEntry> entries = Walk();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].remainingInput, 28);
    EXPECT_EQ(entries[1].name, "later.txt");
    EXPECT_EQ(entries[1].start, 32256 + 30 + 12 + 28 + 16);
}

TEST_F(ArchiveWalk, FailedSeekMarksThePositionInvalid) {
    Open(BuildZip({StoredEntry("a.txt", "a")}));
    SeekArchive(-5, SeekFromStart);
    EXPECT_EQ(ArchivePosition, -1);
    SeekArchive(100, SeekFromStart);
    EXPECT_EQ(ArchivePosition, 100);
    SeekArchive(28, SeekFromCurrent);
    EXPECT_EQ(ArchivePosition, 128);
}
