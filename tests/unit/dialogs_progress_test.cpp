// The dialogs during an extract pass, as the user meets them: the bar and the
// percentage say how much of the selected entries' bytes is written, also
// inside one large entry; Cancel, Escape and the close box stop the pass
// within the entry, remove its unfinished file and launch nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "archive/driver.h"
#include "ui/progress.h"
#include "platform/platform.h"
#include "archive/exit_codes.h"
#include "startup/options_block.h"
#include "support/dialog_fixture.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

using headless::Click;
using headless::ItemText;

namespace {

// Bytes that Deflate cannot shrink much, so a large entry stays large in the archive.
std::string Noise(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 23);
    return bytes;
}

int Width(HWND window) {
    const RECT r = headless::WindowRect(window);
    return r.right - r.left;
}

// What the dialog shows at one moment of the pass.
struct Shown {
    std::string percent;
    int barWidth;
};

class Progress : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Every progress point is then due to be shown: the test sees each one.
        SetTickCountStepForTesting(1000);
    }
    // Records the dialog's progress whenever the pass looks for messages.
    void Watch(const char* templateName) {
        headless::WhenMessagesArePeeked([this, templateName] {
            HWND d = headless::FindDialog(templateName);
            const std::string percent = ItemText(d, ProgressPercentId);
            if (shown_.empty() || shown_.back().percent != percent)
                shown_.push_back(Shown{percent, Width(GetDlgItem(d, ProgressBarId))});
        });
    }
    // The bar's width at 100%: its frame less 3 pixels on either side.
    static int FullWidth(HWND d) { return Width(GetDlgItem(d, ProgressFrameId)) - 6; }
    std::vector<std::string> Percents() const {
        std::vector<std::string> percents;
        for (const Shown& s : shown_) percents.push_back(s.percent);
        return percents;
    }
    std::vector<Shown> shown_;
};

TEST_F(Progress, BarAndPercentageFollowTheBytesWrittenUpTo100BeforeTheReport) {
    // 96 KiB stored, one chunk of the stored copy, then 832 KiB deflated,
    // written 256 KiB at a time and the last 64 KiB at its end: of 928 KiB,
    // 96 are 10%, 352 37%, 608 65%, 864 93%.
    UseArchive({StoredEntry("1-stored.bin", Noise(96 * 1024, 1)), DeflatedEntry("2-deflated.bin", Noise(832 * 1024, 2))});
    Watch("MAINDIALOG");
    Shown atReport{};
    headless::WhenMessageBoxShows([&](const headless::MessageBoxRecord&) {
        HWND d = headless::FindDialog("MAINDIALOG");
        atReport = Shown{ItemText(d, ProgressPercentId), Width(GetDlgItem(d, ProgressBarId))};
    });
    int fullWidth = 0;
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        // Before the first pass the bar is empty and no figure is shown.
        EXPECT_EQ(Width(GetDlgItem(d, ProgressBarId)), 0);
        EXPECT_EQ(ItemText(d, ProgressPercentId), "");
        EXPECT_TRUE(headless::IsItemVisible(d, ProgressFrameId));
        fullWidth = FullWidth(d);
        Click(d, ExtractButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 1);
    EXPECT_EQ(Percents(), (std::vector<std::string>{"0%", "10%", "37%", "65%", "93%", "100%"}));
    for (const Shown& s : shown_)
        EXPECT_EQ(s.barWidth, fullWidth * std::stoi(s.percent) / 100) << "at " << s.percent;
    EXPECT_EQ(atReport.percent, "100%");
    EXPECT_EQ(atReport.barWidth, fullWidth);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"All files have been successfully extracted."}));
}

// While the pass runs the entry field is refreshed at most every 100 ms; when
// the pass ends it names the last entry, not one it passed on the way.
TEST_F(Progress, TheEntryFieldNamesTheLastEntryWhenThePassEnds) {
    // The clock a second on from its start, so that the first name shows, then
    // a millisecond per look at it: the names that follow come too fast to show.
    GetTickCount();
    SetTickCountStepForTesting(1);
    std::vector<ZipEntry> entries;
    for (int i = 1; i <= 9; ++i) entries.push_back(StoredEntry("file-" + std::to_string(i) + ".txt", "x"));
    UseArchive(entries);
    std::vector<std::string> shown;  // the field whenever it was looked at, and at the report
    headless::WhenMessagesArePeeked([&] { shown.push_back(ItemText(headless::FindDialog("MAINDIALOG"), ProgressFieldId)); });
    std::string atReport;
    headless::WhenMessageBoxShows([&](const headless::MessageBoxRecord&) {
        atReport = ItemText(headless::FindDialog("MAINDIALOG"), ProgressFieldId);
    });
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) { Click(d, ExtractButtonId); });
    EXPECT_EQ(RunMainDialog(), 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "file-1.txt");
    EXPECT_NE(shown.back(), "file-9.txt") << "the last name was held back while the pass ran";
    EXPECT_EQ(atReport, "file-9.txt");
}

// In the file list only the chosen entries count: with the third one left
// out, the first (one chunk of the stored copy) is three quarters of the work.
// Entries kept because their files exist count as done.
TEST_F(Progress, FileListCountsOnlyTheChosenEntriesAndKeptFilesAsDone) {
    UseArchive({StoredEntry("a.bin", Noise(96 * 1024, 3)), StoredEntry("b.bin", Noise(32 * 1024, 4)),
                StoredEntry("c.bin", Noise(512 * 1024, 5))});
    WriteWholeFile(InWork("b.bin"), std::string("the user's own"));
    Watch("FILELIST");
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        Click(d, OverwriteCheckBoxId);  // keep existing files
        Click(d, FileListButtonId);
    });
    headless::WhenDialogOpens("FILELIST", [&](HWND f) {
        ASSERT_TRUE(headless::ToggleRow(f, MainListId, 2));
        Click(f, ExtractButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 3);
    EXPECT_EQ(Percents(), (std::vector<std::string>{"0%", "75%", "100%"}));
    EXPECT_FALSE(FileExists(InWork("c.bin")));
    EXPECT_EQ(ReadWholeFile(InWork("b.bin")), BytesOf("the user's own"));
}

// The user's three ways to stop, each pressed while a large entry is being
// written: the pass stops at once, that entry's file is gone, the entries
// before it stay whole, nothing later is written, one message says so, the
// packager's command is not started, and the dialog ends as cancelled.
struct WayToStop {
    const char* name;
    bool (*press)(HWND dialog);
};

void PrintTo(const WayToStop& way, std::ostream* out) { *out << way.name; }

class Stop : public Progress, public ::testing::WithParamInterface<WayToStop> {};

TEST_P(Stop, StopsThePassInsideTheEntryAndRemovesItsFile) {
    const std::vector<std::uint8_t> block = OptionsBlockBytes(0x0A, "", "", "##3-last.txt");
    UseArchive({StoredEntry("1-first.txt", "first"), DeflatedEntry("2-big.bin", Noise(2 * 1024 * 1024, 6)),
                StoredEntry("3-last.txt", "last")},
               &block);
    int pointsAfterPress = -1;
    headless::WhenMessagesArePeeked([&] {
        if (pointsAfterPress >= 0) {
            ++pointsAfterPress;
            return;
        }
        HWND d = headless::FindDialog("MAINDIALOG");
        if (std::atoi(ItemText(d, ProgressPercentId).c_str()) >= 10) {  // a tenth into the large entry
            EXPECT_TRUE(GetParam().press(d));
            pointsAfterPress = 0;
        }
    });
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) { Click(d, ExtractButtonId); });
    EXPECT_EQ(RunMainDialog(), 2);
    EXPECT_GE(pointsAfterPress, 0);
    EXPECT_LE(pointsAfterPress, 2) << "the decoder stops at its next output, not at the entry's end";
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Extraction cancelled.");
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "Kovarin Browser");
    EXPECT_EQ(headless::MessageBoxes()[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(ReadWholeFile(InWork("1-first.txt")), BytesOf("first"));
    EXPECT_FALSE(FileExists(InWork("2-big.bin"))) << "the unfinished file is removed";
    EXPECT_FALSE(FileExists(InWork("3-last.txt")));
    EXPECT_TRUE(headless::ShellCalls().empty());
    EXPECT_EQ(RunExitCode, ExitCancelled);
}

INSTANTIATE_TEST_SUITE_P(Ways, Stop,
                         ::testing::Values(WayToStop{"CancelButton", [](HWND d) { return Click(d, CancelButtonId); }},
                                           WayToStop{"Escape", headless::PressEscape},
                                           WayToStop{"CloseBox", headless::PressCloseBox}),
                         [](const ::testing::TestParamInfo<WayToStop>& info) { return std::string(info.param.name); });

// Cancel inside an entry whose file was there before (overwriting on): the
// entry went to a temporary file, which goes; the user's file stays as it was.
TEST_F(Progress, StopInsideAnEntryKeepsTheUsersFileAndLeavesNothingBeside) {
    UseArchive({StoredEntry("1-first.txt", "first"), DeflatedEntry("2-big.bin", Noise(2 * 1024 * 1024, 6))});
    WriteWholeFile(InWork("2-big.bin"), std::string("the user's"));
    headless::WhenMessagesArePeeked([&] {
        HWND d = headless::FindDialog("MAINDIALOG");
        if (std::atoi(ItemText(d, ProgressPercentId).c_str()) >= 10) Click(d, CancelButtonId);
    });
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) { Click(d, ExtractButtonId); });
    EXPECT_EQ(RunMainDialog(), 2);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Extraction cancelled.");
    EXPECT_EQ(ReadWholeFile(InWork("2-big.bin")), BytesOf("the user's"));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(InWork(""))) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"1-first.txt", "2-big.bin"})) << "no temporary file is left";
}

// In the file list, Cancel during the pass stops it and closes the list; the
// main dialog stays, and the run ends as cancelled.
TEST_F(Progress, CancelInTheFileListStopsThePassAndClosesTheList) {
    UseArchive({DeflatedEntry("big.bin", Noise(1024 * 1024, 7)), StoredEntry("small.txt", "small")});
    headless::WhenMessagesArePeeked([&] {
        HWND f = headless::FindDialog("FILELIST");
        if (f != nullptr && std::atoi(ItemText(f, ProgressPercentId).c_str()) >= 20) Click(f, CancelButtonId);
    });
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        Click(d, FileListButtonId);
        EXPECT_EQ(headless::FindDialog("FILELIST"), nullptr);
        EXPECT_TRUE(headless::IsItemEnabled(d, ExtractButtonId)) << "back in the main dialog";
        Click(d, CancelButtonId);
    });
    headless::WhenDialogOpens("FILELIST", [&](HWND f) { Click(f, ExtractButtonId); });
    // A file list that had extracted would have ended the main dialog with 3.
    EXPECT_EQ(RunMainDialog(), 2);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Extraction cancelled."}));
    EXPECT_FALSE(FileExists(InWork("big.bin")));
    EXPECT_FALSE(FileExists(InWork("small.txt")));
    EXPECT_EQ(RunExitCode, ExitCancelled);
}

// Cancel pressed in the main dialog while the password prompt is up: the
// prompt still wants its answer, and then the pass stops without writing.
TEST_F(Progress, CancelWhileThePasswordPromptIsUpStopsThePassAfterIt) {
    UseArchive({EncryptedEntry("secret.txt", "hidden", "pw"), StoredEntry("z.txt", "z")});
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) { Click(d, ExtractButtonId); });
    headless::WhenDialogOpens("PASSWD", [&](HWND p) {
        EXPECT_TRUE(Click(headless::FindDialog("MAINDIALOG"), CancelButtonId));
        headless::Type(p, PasswordFieldId, "pw");
        Click(p, IDOK);
    });
    EXPECT_EQ(RunMainDialog(), 2);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Extraction cancelled."}));
    EXPECT_FALSE(FileExists(InWork("secret.txt")));
    EXPECT_FALSE(FileExists(InWork("z.txt")));
}

// -------------------------------------------------------------- exit codes --
// How each way of ending a run sets the exit code: 0 only after a complete
// extraction, 1 cancelled, 2 failed, 3 an archive that cannot be read.
struct RunCase {
    const char* name;
    std::vector<ZipEntry> entries;
    std::function<void(HWND)> user;
    unsigned exitCode;
};

void PrintTo(const RunCase& run, std::ostream* out) { *out << run.name; }

class ExitCode : public DialogTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ExitCode, TellsHowTheRunEnded) {
    UseArchive(GetParam().entries);
    headless::WhenDialogOpens("MAINDIALOG", GetParam().user);
    headless::WhenDialogOpens("PASSWD", [](HWND p) { Click(p, IDOK); }, true);
    RunMainDialog();
    EXPECT_EQ(RunExitCode, GetParam().exitCode);
}

ZipEntry Damaged() {
    ZipEntry entry = StoredEntry("damaged.txt", "data");
    entry.crc32 ^= 1;
    return entry;
}

// Cancel after a failed extraction; after a complete one the dialog has ended.
void ExtractThenCancel(HWND d) {
    Click(d, ExtractButtonId);
    Click(d, CancelButtonId);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExitCode,
    ::testing::Values(
        RunCase{"Extracted", {StoredEntry("a.txt", "a")}, ExtractThenCancel, ExitCompleted},
        RunCase{"CancelledBeforeExtracting", {StoredEntry("a.txt", "a")}, [](HWND d) { Click(d, CancelButtonId); },
                ExitCancelled},
        RunCase{"ClosedBeforeExtracting", {StoredEntry("a.txt", "a")},
                [](HWND d) { headless::PressCloseBox(d); }, ExitCancelled},
        RunCase{"EntryFailedThenCancelled", {StoredEntry("a.txt", "a"), Damaged()}, ExtractThenCancel, ExitFailed},
        RunCase{"PasswordNotFoundThenCancelled", {EncryptedEntry("s.txt", "s", "pw")}, ExtractThenCancel, ExitFailed},
        RunCase{"EmptyArchive", {}, [](HWND d) { Click(d, CancelButtonId); }, ExitUnreadable},
        RunCase{"EmptyNameRefused", {StoredEntry("", "x")}, ExtractThenCancel, ExitFailed}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
