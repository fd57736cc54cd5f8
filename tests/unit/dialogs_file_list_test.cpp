// The file list dialog on the headless window layer, opened from the main
// dialog as a user opens it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/driver.h"
#include "platform/platform.h"
#include "support/dialog_fixture.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

using headless::Click;

namespace {

const std::vector<ZipEntry> ThreeFiles = {StoredEntry("b.txt", "bravo"), StoredEntry("A.txt", "alpha"),
                                          StoredEntry("c/C.txt", "charlie")};

// Reads every row of the MainListId list in the file list dialog, in display order, with each
// row's selection mark.
std::vector<headless::Row> Rows301(HWND d) { return headless::Rows(d, MainListId); }

// Opens the file list from the main dialog; `inList` runs in it. Returns the main dialog's result.
class FileListDialog : public DialogTest {
protected:
    // The Click on the file list button opens FILELIST modally and returns only once it has
    // closed. The main dialog is then cancelled only if it still exists and is still the open
    // MAINDIALOG. Callers pass false when the list's Extract succeeds, because that success ends
    // the main dialog as well.
    INT_PTR RunFileList(headless::DialogAction inList, bool cancelMainAfter = true) {
        // Both handlers must be registered before RunMainDialog, which is what opens MAINDIALOG.
        // The capture is by value, so cancelMainAfter is copied into the handler.
        headless::WhenDialogOpens("MAINDIALOG", [=](HWND d) {
            ASSERT_TRUE(Click(d, FileListButtonId));
            if (cancelMainAfter && IsWindow(d) && headless::FindDialog("MAINDIALOG") == d) Click(d, CancelButtonId);
        });
        headless::WhenDialogOpens("FILELIST", std::move(inList));
        return RunMainDialog();
    }
};

// Expects A.txt, b.txt, c/C.txt from the archive order b, A, c: the list sorts by name.
TEST_F(FileListDialog, OpensWithEveryEntrySelectedInNameOrder) {
    UseArchive(ThreeFiles);
    // Set only on the handler's last line, so a value of 2 proves the handler ran to the end and
    // no ASSERT left it early.
    INT_PTR listResult = 0;
    RunFileList([&](HWND f) {
        const std::vector<headless::Row> rows = Rows301(f);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].name, "A.txt");
        EXPECT_EQ(rows[1].name, "b.txt");
        EXPECT_EQ(rows[2].name, "c/C.txt");
        for (const headless::Row& row : rows) EXPECT_TRUE(row.selected) << row.name;
        EXPECT_TRUE(headless::IsItemVisible(f, MainListId));
        // When the file list is allowed, the second list stays hidden and is never filled.
        EXPECT_FALSE(headless::IsItemVisible(f, SecondListId));
        EXPECT_TRUE(headless::Rows(f, SecondListId).empty());
        EXPECT_EQ(headless::TextOf(f), "File List");
        // The main dialog takes no input while the list is open.
        EXPECT_FALSE(Click(headless::FindDialog("MAINDIALOG"), ExtractButtonId));
        Click(f, CancelButtonId);
        listResult = 2;
    });
    EXPECT_EQ(listResult, 2);
    // Exactly these two dialogs, in this order: the click that the main dialog refused opened
    // nothing.
    EXPECT_EQ(headless::DialogsOpened(), (std::vector<std::string>{"MAINDIALOG", "FILELIST"}));
}

TEST_F(FileListDialog, OnlyTheSelectedEntriesAreWrittenAndBothDialogsClose) {
    // The options block's launch command "##b.txt" is expected to produce the single shell call
    // checked at the end.
    const std::vector<std::uint8_t> block = OptionsBlockBytes(0x0A, "", "", "##b.txt");
    UseArchive(ThreeFiles, &block);
    const INT_PTR mainResult = RunFileList(
        [&](HWND f) {
            // Row 0 is A.txt because of the name order, so the toggle deselects it and leaves
            // b.txt and c/C.txt selected.
            ASSERT_TRUE(headless::ToggleRow(f, MainListId, 0));  // A.txt
            Click(f, ExtractButtonId);
        },
        false);
    // Extract from the file list ends the main dialog with 3, unlike the main dialog's own
    // Extract, which gives 1.
    EXPECT_EQ(mainResult, 3);
    EXPECT_FALSE(FileExists(InWork("A.txt")));
    EXPECT_EQ(ReadWholeFile(InWork("b.txt")), BytesOf("bravo"));
    EXPECT_EQ(ReadWholeFile(InWork("c/C.txt")), BytesOf("charlie"));
    ASSERT_EQ(headless::ShellCalls().size(), 1u);
    // The launch target is the work folder joined to b.txt with a backslash.
    EXPECT_EQ(headless::ShellCalls()[0].file, Work() + "\\b.txt");
}

TEST_F(FileListDialog, NothingSelectedExtractsNothingAndStaysOpen) {
    UseArchive(ThreeFiles);
    RunFileList([&](HWND f) {
        // Every row starts selected, so one toggle per row clears all three.
        for (int row = 0; row < 3; ++row) headless::ToggleRow(f, MainListId, row);
        Click(f, ExtractButtonId);
        // With nothing selected, Extract neither closes the list nor shows a box, as the checks
        // after the run confirm.
        EXPECT_EQ(headless::FindDialog("FILELIST"), f);
        Click(f, CancelButtonId);
    });
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_FALSE(FileExists(InWork("b.txt")));
}

TEST_F(FileListDialog, AfterAFailureOnlyTheEntriesNotWrittenStaySelected) {
    ZipEntry broken = StoredEntry("broken.txt", "data");
    // Flipping the lowest bit makes the stored CRC disagree with the data, so only this entry
    // fails.
    broken.crc32 ^= 1;
    UseArchive({StoredEntry("a.txt", "a"), broken, StoredEntry("z.txt", "z")});
    RunFileList([&](HWND f) {
        Click(f, ExtractButtonId);
        const std::vector<headless::Row> rows = Rows301(f);
        ASSERT_EQ(rows.size(), 3u);
        // Entries that were written are deselected; only the failed middle row keeps its mark,
        // ready for a retry.
        EXPECT_FALSE(rows[0].selected);
        EXPECT_TRUE(rows[1].selected);
        EXPECT_FALSE(rows[2].selected);
        EXPECT_TRUE(headless::IsItemEnabled(f, ExtractButtonId));
        EXPECT_TRUE(headless::IsItemEnabled(f, CancelButtonId));
        Click(f, CancelButtonId);
    });
    // The box gives the count of failed entries and the first one's name and reason.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Couldn't extract the selected files.\nFailed entries: 1. First:\nbroken.txt: CRC error"}));
}

TEST_F(FileListDialog, CancelAndReopenSelectsEveryRowAgain) {
    UseArchive(ThreeFiles);
    // Clicks the file list button twice: each click opens FILELIST once and returns after it
    // closes.
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        Click(d, FileListButtonId);
        Click(d, FileListButtonId);
        Click(d, CancelButtonId);
    });
    // Two handlers are registered for FILELIST. The test relies on the first opening taking this
    // one and the reopening taking the next.
    headless::WhenDialogOpens("FILELIST", [&](HWND f) {
        headless::ToggleRow(f, MainListId, 1);
        Click(f, CancelButtonId);
    });
    std::vector<headless::Row> reopened;
    headless::WhenDialogOpens("FILELIST", [&](HWND f) {
        reopened = Rows301(f);
        Click(f, CancelButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 2);
    ASSERT_EQ(reopened.size(), 3u);
    // Row 1 was deselected before the first Cancel, yet every row is selected again after the
    // reopen.
    for (const headless::Row& row : reopened) EXPECT_TRUE(row.selected) << row.name;
}

// Escape and the close box arrive as Cancel.
TEST_F(FileListDialog, EscapeAndCloseBoxCancel) {
    UseArchive(ThreeFiles);
    // Runs the whole scenario once for each key press.
    for (bool (*press)(HWND) : {headless::PressEscape, headless::PressCloseBox}) {
        // Clears what the previous run recorded, so the count of two dialogs below holds for each
        // run.
        headless::Reset();
        bool pressed = false;
        // Keeps the default cancelMainAfter, so after the press closes the list the main dialog is
        // cancelled.
        RunFileList([&](HWND f) { pressed = press(f); });
        EXPECT_TRUE(pressed);
        EXPECT_EQ(headless::DialogsOpened().size(), 2u);
    }
}

// What the user sees in the field is where the chosen files go, typed or not
// confirmed by Extract or Browse.
TEST_F(FileListDialog, ExtractsIntoTheFolderTypedIntoTheMainDialog) {
    UseArchive(ThreeFiles);
    const std::string elsewhere = scratch_ / "elsewhere";
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        // Typed only, with a trailing backslash, and confirmed by neither Extract nor Browse
        // before the list opens.
        headless::Type(d, FolderFieldId, elsewhere + "\\");
        Click(d, FileListButtonId);
    });
    headless::WhenDialogOpens("FILELIST", [&](HWND f) { Click(f, ExtractButtonId); });
    EXPECT_EQ(RunMainDialog(), 3);
    EXPECT_EQ(ReadWholeFile(elsewhere + "/A.txt"), BytesOf("alpha"));
    EXPECT_FALSE(FileExists(InWork("A.txt")));
    // The trailing backslash typed at the start is gone from ExtractFolder.
    EXPECT_EQ(std::string(ExtractPass.ExtractFolder), elsewhere) << "taken as Extract takes it, less its trailing backslash";
}

TEST_F(FileListDialog, EmptyExtractFolderFallsBackToTheCurrentFolder) {
    UseArchive(ThreeFiles);
    RunFileList(
        [&](HWND f) {
            // Empties ExtractFolder directly while the list is open, just before its Extract.
            ExtractPass.ExtractFolder[0] = '\0';
            Click(f, ExtractButtonId);
        },
        false);
    EXPECT_TRUE(FileExists(InWork("b.txt")));
}

TEST_F(FileListDialog, OpenedAnywayWhenNotAllowedItShowsTheSecondList) {
    const std::vector<std::uint8_t> block = OptionsBlockBytes(0x00);
    UseArchive(ThreeFiles, &block);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        EXPECT_FALSE(Click(d, FileListButtonId));  // hidden
        // The hidden button rejects a click, but a WM_COMMAND sent straight to the procedure still
        // opens the list.
        SendMessageA(d, WM_COMMAND, FileListButtonId, 0);
        Click(d, CancelButtonId);
    });
    headless::WhenDialogOpens("FILELIST", [&](HWND f) {
        EXPECT_FALSE(headless::IsItemVisible(f, MainListId));
        EXPECT_TRUE(headless::IsItemVisible(f, SecondListId));
        EXPECT_EQ(headless::Rows(f, SecondListId).size(), 3u);
        // The extraction works on the hidden list, every row selected.
        EXPECT_EQ(SendDlgItemMessageA(f, MainListId, LB_GETSELCOUNT, 0, 0), 3);
        Click(f, CancelButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 2);
}

TEST_F(FileListDialog, WhileThePasswordPromptIsUpTheListStartsNothing) {
    UseArchive({EncryptedEntry("secret.txt", "hidden", "pw")});
    headless::WhenDialogOpens("PASSWD", [&](HWND p) {
        // The password prompt comes up during the list's own pass, so FILELIST is still open
        // behind it.
        HWND f = headless::FindDialog("FILELIST");
        EXPECT_FALSE(headless::IsItemEnabled(f, ExtractButtonId));
        EXPECT_TRUE(headless::IsItemEnabled(f, CancelButtonId)) << "Cancel stays live during a pass";
        // A command that reaches the procedure all the same is ignored.
        SendMessageA(f, WM_COMMAND, IDOK, 0);
        headless::Type(p, PasswordFieldId, "pw");
        Click(p, IDOK);
    });
    // Passes false because a successful Extract from the list ends the main dialog by itself.
    EXPECT_EQ(RunFileList([&](HWND f) { Click(f, ExtractButtonId); }, false), 3);
    EXPECT_EQ(headless::DialogsOpened(), (std::vector<std::string>{"MAINDIALOG", "FILELIST", "PASSWD"}));
    EXPECT_EQ(ReadWholeFile(InWork("secret.txt")), BytesOf("hidden"));
}

}  // namespace
