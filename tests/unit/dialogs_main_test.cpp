// The main dialog on the headless window layer: what the user sees when it
// opens, the overwrite switch, Extract, Browse, and that no second pass can
// start while one runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/driver.h"
#include "archive/selection.h"
#include "platform/platform.h"
#include "startup/options.h"
#include "support/dialog_fixture.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

using headless::Click;
using headless::ItemText;

namespace {

// The archive stores b.txt before A.txt.
const std::vector<ZipEntry> TwoFiles = {StoredEntry("b.txt", "bravo"), StoredEntry("A.txt", "alpha")};

// A dialog without the overwrite box reads as unchecked here: the FlagCase rows with no box expect
// false.
bool IsChecked(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The dialog has no list control: its SelectionList lives in memory.
int Rows(HWND dialog) { return Count(GetDlgItem(dialog, MainListId)); }
// Like Rows, this passes the handle GetDlgItem returns, which is null in this dialog (checked when
// it opens), and still counts.
int SelectedRows(HWND dialog) { return CountSelected(GetDlgItem(dialog, MainListId)); }

class MainDialog : public DialogTest {};

TEST_F(MainDialog, OpensWithoutOptionsBlockOnTheCurrentFolderWithOverwriteOn) {
    UseArchive(TwoFiles);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        EXPECT_EQ(headless::TextOf(d), "Kovarin Browser");
        EXPECT_EQ(GetFocus(), GetDlgItem(d, FolderFieldId));
        EXPECT_EQ(ItemText(d, FolderFieldId), Work());
        // The whole proposed folder starts selected, so the first typed text replaces it.
        EXPECT_EQ(headless::Selection(GetDlgItem(d, FolderFieldId)),
                  std::make_pair(0, static_cast<int>(Work().size())));
        EXPECT_TRUE(IsChecked(d, OverwriteCheckBoxId));
        // The extraction switch follows the box's mark from the moment the dialog opens.
        EXPECT_TRUE(ExtractPass.OverwriteExisting);
        EXPECT_TRUE(headless::IsItemVisible(d, FileListButtonId));
        EXPECT_TRUE(headless::IsItemVisible(d, FileListHintId));
        EXPECT_EQ(ItemText(d, DescriptionFieldId), "");
        EXPECT_EQ(GetDlgItem(d, MainListId), nullptr);
        EXPECT_EQ(Rows(d), 2);
        // No row is selected before an Extract; after a failed one the failed entries stay marked.
        EXPECT_EQ(SelectedRows(d), 0);
        EXPECT_NE(headless::DialogClassIcon(), nullptr);
        EXPECT_EQ(headless::DialogClassIcon(), LoadIconA(nullptr, "MOLVIX"));
        Click(d, CancelButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 2);
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST_F(MainDialog, OpensCentredOnTheWholeScreen) {
    UseArchive(TwoFiles);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        const RECT r = headless::WindowRect(d);
        // The size comes from dialog units converted to pixels, 318 by 118.
        EXPECT_EQ(r.right - r.left, headless::PixelsX(318));
        EXPECT_EQ(r.bottom - r.top, headless::PixelsY(118));
        // Integer division, as in CentreOnScreen's cases.
        EXPECT_EQ(r.left, (headless::ScreenWidth() - (r.right - r.left)) / 2);
        // The whole screen, not the work area that the template's centring used.
        EXPECT_EQ(r.top, (headless::ScreenHeight() - (r.bottom - r.top)) / 2);
        EXPECT_EQ(headless::ZOrderChanges(), 0);
        Click(d, CancelButtonId);
    });
    RunMainDialog();
}

struct FlagCase {
    std::uint8_t flags;
    bool fileListShown;
    bool boxPresent;
    bool boxChecked;
    bool overwrite;
};

class MainDialogFlags : public DialogTest, public ::testing::WithParamInterface<FlagCase> {};

// Each run reads its flags byte from the options block, together with a fixed description.
TEST_P(MainDialogFlags, OptionsShapeTheDialog) {
    const FlagCase c = GetParam();
    const std::vector<std::uint8_t> block = OptionsBlockBytes(c.flags, "Tools for the road");
    UseArchive(TwoFiles, &block);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        EXPECT_EQ(headless::IsItemVisible(d, FileListButtonId), c.fileListShown);
        EXPECT_EQ(headless::IsItemVisible(d, FileListHintId), c.fileListShown);
        EXPECT_EQ(GetDlgItem(d, OverwriteCheckBoxId) != nullptr, c.boxPresent);
        EXPECT_EQ(IsChecked(d, OverwriteCheckBoxId), c.boxChecked);
        EXPECT_EQ(ExtractPass.OverwriteExisting, c.overwrite);
        EXPECT_EQ(ItemText(d, DescriptionFieldId), "Tools for the road");
        EXPECT_EQ(headless::TextOf(d), "Kovarin Browser");
        EXPECT_EQ(Rows(d), 2);
        Click(d, CancelButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 2);
}

// Each row pairs a flags byte with the dialog it should produce. 0x0E and 0x06 both remove the box
// yet differ in overwrite, so the switch is set without a box to show it.
INSTANTIATE_TEST_SUITE_P(Flags, MainDialogFlags,
                         ::testing::Values(FlagCase{0x0A, true, true, true, true},
                                           FlagCase{0x02, true, true, false, false},
                                           FlagCase{0x1A, true, true, false, false},
                                           FlagCase{0x01, false, true, false, false},
                                           FlagCase{0x0E, true, false, false, true},
                                           FlagCase{0x06, true, false, false, false}));

TEST_F(MainDialog, EmptyArchiveIsReportedByEachWalkTheDialogMakes) {
    // Without the file list the dialog walks the archive a second time, into
    // the list that the file list would show.
    const std::vector<std::uint8_t> noFileList = OptionsBlockBytes(0x01);
    // A null pointer means an archive with no options block at all.
    for (const std::vector<std::uint8_t>* options : {static_cast<const std::vector<std::uint8_t>*>(nullptr), &noFileList}) {
        SCOPED_TRACE(options == nullptr ? "file list offered" : "no file list");
        // BoxTexts keeps growing across both iterations, so only the boxes added by this run are
        // compared.
        const std::size_t before = BoxTexts().size();
        UseArchive({}, options);
        headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) { Click(d, CancelButtonId); });
        EXPECT_EQ(RunMainDialog(), 2);
        const std::vector<std::string> texts = BoxTexts();
        // One error box with the file list offered, two without it, because the second walk fails
        // too.
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end()),
                  std::vector<std::string>(options == nullptr ? 1 : 2, "Cannot read archive header"));
    }
}

TEST_F(MainDialog, OverwriteBoxTogglesItsMarkAndTheSwitchTogether) {
    const std::vector<std::uint8_t> block = OptionsBlockBytes(0x02);  // starts off
    UseArchive(TwoFiles, &block);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        ASSERT_FALSE(IsChecked(d, OverwriteCheckBoxId));
        // Each click toggles the mark and the switch together: off to on here, then back to off.
        ASSERT_TRUE(Click(d, OverwriteCheckBoxId));
        EXPECT_TRUE(IsChecked(d, OverwriteCheckBoxId));
        EXPECT_TRUE(ExtractPass.OverwriteExisting);
        ASSERT_TRUE(Click(d, OverwriteCheckBoxId));
        EXPECT_FALSE(IsChecked(d, OverwriteCheckBoxId));
        EXPECT_FALSE(ExtractPass.OverwriteExisting);
        Click(d, CancelButtonId);
    });
    RunMainDialog();
}

TEST_F(MainDialog, OverwriteOffKeepsAnExistingFile) {
    UseArchive(TwoFiles);
    WriteWholeFile(InWork("A.txt"), "mine");
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        // The box starts checked, so this click turns overwriting off before Extract.
        Click(d, OverwriteCheckBoxId);
        Click(d, ExtractButtonId);
    });
    // Extract from the main dialog ends it with 1 on success.
    EXPECT_EQ(RunMainDialog(), 1);
    // The existing A.txt keeps its own content, while the absent b.txt is still written.
    EXPECT_EQ(ReadWholeFile(InWork("A.txt")), BytesOf("mine"));
    EXPECT_EQ(ReadWholeFile(InWork("b.txt")), BytesOf("bravo"));
}

TEST_F(MainDialog, DefaultFolderShowsWithItsBackslashAndIsStoredWithout) {
    // The folder in the options block ends in a backslash.
    const std::string folder = scratch_ / "target\\";
    const std::vector<std::uint8_t> block = OptionsBlockBytes(0x0A, "", folder);
    UseArchive(TwoFiles, &block);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        EXPECT_EQ(ItemText(d, FolderFieldId), folder);
        // The field shows the folder as given, but ExtractFolder holds it without the trailing
        // backslash.
        EXPECT_EQ(std::string(ExtractPass.ExtractFolder), scratch_ / "target");
        Click(d, CancelButtonId);
    });
    RunMainDialog();
}

TEST_F(MainDialog, ExtractWritesEveryEntryIntoTheFieldsFolderAndEnds) {
    UseArchive(TwoFiles);
    const std::string target = scratch_ / "out";
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        // The whole proposal was selected, so the typed text replaces it instead of being
        // appended.
        ASSERT_TRUE(headless::Type(d, FolderFieldId, target));  // replaces the selected proposal
        EXPECT_EQ(ItemText(d, FolderFieldId), target);
        Click(d, ExtractButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 1);
    EXPECT_EQ(ReadWholeFile(target + "/A.txt"), BytesOf("alpha"));
    EXPECT_EQ(ReadWholeFile(target + "/b.txt"), BytesOf("bravo"));
    // A full success shows exactly one box.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"All files have been successfully extracted."}));
}

TEST_F(MainDialog, ExtractWithAnEmptiedFieldUsesAndShowsTheCurrentFolder) {
    UseArchive(TwoFiles);
    std::string shown;
    // Reads the field while the success box is up: by then the emptied field has been refilled
    // with the current folder.
    headless::WhenMessageBoxShows([&](const headless::MessageBoxRecord&) {
        shown = ItemText(headless::FindDialog("MAINDIALOG"), FolderFieldId);
    });
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        headless::Type(d, FolderFieldId, "");
        ASSERT_EQ(ItemText(d, FolderFieldId), "");
        Click(d, ExtractButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 1);
    EXPECT_EQ(shown, Work());
    EXPECT_TRUE(FileExists(InWork("A.txt")));
}

// An archive without entries lets an Extract leave ExtractFolder as the dialog stored it.
TEST_F(MainDialog, FieldEndingInTwoBackslashesLosesOnlyOne) {
    UseArchive({});
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        // Ends in two backslashes; ExtractFolder loses only the last of them.
        headless::Type(d, FolderFieldId, "C:\\out\\\\");
        Click(d, ExtractButtonId);
        EXPECT_EQ(std::string(ExtractPass.ExtractFolder), "C:\\out\\");
        // Only ExtractFolder is trimmed; the field keeps what was typed.
        EXPECT_EQ(ItemText(d, FolderFieldId), "C:\\out\\\\");
        Click(d, CancelButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 2);
}

TEST_F(MainDialog, FailedExtractStaysOpenAndTheNextExtractRetriesEveryEntry) {
    ZipEntry broken = StoredEntry("broken.txt", "data");
    broken.crc32 ^= 1;
    UseArchive({StoredEntry("good.txt", "fine"), broken});
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        Click(d, ExtractButtonId);
        // After the failure only broken.txt stays selected.
        EXPECT_EQ(SelectedRows(d), 1);
        // The buttons are back for the next try, and so is the focus.
        EXPECT_TRUE(headless::IsItemEnabled(d, ExtractButtonId));
        EXPECT_TRUE(headless::IsItemEnabled(d, CancelButtonId));
        EXPECT_TRUE(headless::IsItemEnabled(d, BrowseButtonId));
        EXPECT_TRUE(headless::IsItemEnabled(d, FileListButtonId));
        EXPECT_TRUE(headless::IsItemEnabled(d, OverwriteCheckBoxId));
        // The focus is put back on Extract after the pass.
        EXPECT_EQ(GetFocus(), GetDlgItem(d, ExtractButtonId));
        // Deleting good.txt shows that the next Extract writes it again, although only broken.txt
        // was still selected.
        std::remove(InWork("good.txt").c_str());
        Click(d, ExtractButtonId);
        EXPECT_TRUE(FileExists(InWork("good.txt")));
        Click(d, CancelButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 2);
    // The retry fails the same way and shows an identical box.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Couldn't extract the selected files.\nFailed entries: 1. First:\nbroken.txt: CRC error",
                                                    "Couldn't extract the selected files.\nFailed entries: 1. First:\nbroken.txt: CRC error"}));
}

TEST_F(MainDialog, SuccessfulExtractStartsTheLaunchCommand) {
    // The launch command "##A.txt|-q" must produce exactly the shell call checked below.
    const std::vector<std::uint8_t> block = OptionsBlockBytes(0x0A, "", "", "##A.txt|-q");
    UseArchive(TwoFiles, &block);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) { Click(d, ExtractButtonId); });
    EXPECT_EQ(RunMainDialog(), 1);
    ASSERT_EQ(headless::ShellCalls().size(), 1u);
    EXPECT_EQ(headless::ShellCalls()[0].verb, "open");
    EXPECT_EQ(headless::ShellCalls()[0].file, Work() + "\\A.txt");
    // The text after the '|' is passed as the parameters, and the file is the work folder joined
    // to A.txt with a backslash.
    EXPECT_EQ(headless::ShellCalls()[0].parameters, "-q");
}

TEST_F(MainDialog, CancelledBrowseKeepsWhatTheFieldHeld) {
    UseArchive(TwoFiles);
    // Queues one cancelled answer for the next folder browser.
    headless::CancelBrowse();
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        headless::Type(d, FolderFieldId, "D:\\typed\\");
        ASSERT_TRUE(Click(d, BrowseButtonId));
        EXPECT_EQ(ItemText(d, FolderFieldId), "D:\\typed\\");
        // Browse reads the field into ExtractFolder as it stands, trailing backslash included.
        EXPECT_EQ(std::string(ExtractPass.ExtractFolder), "D:\\typed\\");  // read, not stripped
        Click(d, CancelButtonId);
    });
    RunMainDialog();
    ASSERT_EQ(headless::BrowseCalls().size(), 1u);
    const headless::BrowseRecord& request = headless::BrowseCalls()[0];
    EXPECT_EQ(request.title, "Choose the folder to extract to.");
    // The browser may return only file-system folders and does not go below the domain.
    EXPECT_EQ(request.flags, static_cast<UINT>(BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN));
    EXPECT_FALSE(request.hasRoot) << "the whole tree stays open to the user";
    EXPECT_FALSE(request.hasDisplayName);
    EXPECT_EQ(request.initialSelection, "") << "nothing of D:\\typed\\ exists here";
    // The browse loads no library, or frees each one it loads.
    EXPECT_EQ(headless::LoadedLibraries(), 0);
}

// The browser opens at the folder in the field or, when that does not exist
// (yet), at the nearest folder above it that does.
TEST_F(MainDialog, BrowseOpensAtTheFieldsFolderOrItsNearestExistingParent) {
    UseArchive(TwoFiles);
    RunCommand("mkdir -p '" + scratch_ / "have/sub" + "'");
    WriteWholeFile(scratch_ / "have/file.txt", std::string("a file, not a folder"));
    const std::string have = scratch_ / "have";
    // Traced cases: have/sub exists and opens as typed, in either slash style. have/new does not
    // exist, so the browser opens at have/, trailing separator included. have/file.txt/x reaches a
    // file, which is not a folder, so it also opens at have/. A relative path with nothing
    // existing above it, and an empty field, give no starting folder.
    const struct {
        std::string field;
        std::string opensAt;
    } cases[] = {
        {have + "/sub", have + "/sub"},
        {have + "\\sub\\", have + "\\sub\\"},
        {have + "/new", have + "/"},
        {have + "/new/deeper\\still", have + "/"},
        {have + "/file.txt/x", have + "/"},
        {"relative-nowhere/x", ""},
        {"", ""},
    };
    // Queues one cancelled answer per case, so no Browse changes the field.
    for (const auto& c : cases) headless::CancelBrowse();
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        for (const auto& c : cases) {
            // Sets the field directly; each Browse then reads whatever the field holds.
            SetDlgItemTextA(d, FolderFieldId, c.field.c_str());
            Click(d, BrowseButtonId);
        }
        Click(d, CancelButtonId);
    });
    RunMainDialog();
    ASSERT_EQ(headless::BrowseCalls().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each request carries a callback, which is how the starting folder reaches the browser.
        EXPECT_TRUE(headless::BrowseCalls()[i].hasCallback);
        EXPECT_EQ(headless::BrowseCalls()[i].initialSelection, cases[i].opensAt) << "field " << cases[i].field;
    }
}

TEST_F(MainDialog, BrowsedDriveRootKeepsItsBackslashUntilExtract) {
    UseArchive({});
    // The browser answers with a drive root, which ends in a backslash.
    headless::AnswerBrowse("C:\\");
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        Click(d, BrowseButtonId);
        EXPECT_EQ(ItemText(d, FolderFieldId), "C:\\");
        EXPECT_EQ(std::string(ExtractPass.ExtractFolder), "C:\\");
        EXPECT_EQ(headless::BrowseCalls().at(0).owner, d);
        Click(d, ExtractButtonId);
        // Extract strips the trailing backslash even from a drive root.
        EXPECT_EQ(std::string(ExtractPass.ExtractFolder), "C:");
        Click(d, CancelButtonId);
    });
    RunMainDialog();
    EXPECT_EQ(headless::LoadedLibraries(), 0);
    // The item list the browser returned has been freed.
    EXPECT_EQ(headless::UnfreedItemLists(), 0);
}

TEST_F(MainDialog, BrowsedFolderTooLongForTheFieldIsRefusedNotCut) {
    UseArchive(TwoFiles);
    // 256 characters, one more than the field holds.
    const std::string longPath = "D:\\" + std::string(253, 'x');  // 256 characters
    headless::AnswerBrowse(longPath);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        headless::Type(d, FolderFieldId, "D:\\kept");
        Click(d, BrowseButtonId);
        // The refused answer leaves both the field and ExtractFolder as they were.
        EXPECT_EQ(ItemText(d, FolderFieldId), "D:\\kept");
        EXPECT_EQ(std::string(ExtractPass.ExtractFolder), "D:\\kept");
        Click(d, CancelButtonId);
    });
    RunMainDialog();
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Folder path too long " + longPath);
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "Kovarin Browser");
    // The refusal is a single exclamation box captioned with the dialog's title.
    EXPECT_EQ(headless::MessageBoxes()[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(MainDialog, BrowsedFolderOfFullLengthFits) {
    UseArchive(TwoFiles);
    // 255 characters, exactly the field's limit, are accepted with no box.
    const std::string fullPath = "D:\\" + std::string(252, 'x');  // 255 characters
    headless::AnswerBrowse(fullPath);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        Click(d, BrowseButtonId);
        EXPECT_EQ(ItemText(d, FolderFieldId), fullPath);
        Click(d, CancelButtonId);
    });
    RunMainDialog();
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

// The run itself ends at start-up then (installer_test.cpp): the dialog
// alone proposes the current folder, never a folder someone else could have made.
TEST_F(MainDialog, FreshFolderThatCannotBeMadeLeavesTheCurrentFolderProposed) {
    const char* saved = std::getenv("TMP");
    const std::string savedTmp = saved ? saved : "";
    // A TMP path of 255 characters after its leading slash.
    const std::string longTemp = "/" + std::string(254, 't');  // 256 characters with its separator
    setenv("TMP", longTemp.c_str(), 1);
    const std::vector<std::uint8_t> block = OptionsBlockBytes(0x0A, "", "##");
    UseArchive(TwoFiles, &block);
    // TMP is restored right after UseArchive, so the long value is seen only while the archive and
    // its options are taken in.
    if (saved) setenv("TMP", savedTmp.c_str(), 1); else unsetenv("TMP");
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        EXPECT_EQ(ItemText(d, FolderFieldId), Work());
        Click(d, CancelButtonId);
    });
    RunMainDialog();
    // Not even a box: the dialog opens on the current folder without a word.
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(MainDialog, FolderFieldTakesNoMoreThan255Characters) {
    UseArchive(TwoFiles);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        headless::Type(d, FolderFieldId, std::string(300, 'f'));
        // Typing stops at 255 characters and drops the rest.
        EXPECT_EQ(ItemText(d, FolderFieldId).size(), 255u);
        Click(d, CancelButtonId);
    });
    RunMainDialog();
}

TEST_F(MainDialog, TextsInUtf8ShowAndServeAsFolderAndCommand) {
    const std::string folder = scratch_ / "Юрий\\Программы";
    const std::vector<std::uint8_t> block =
        OptionsBlockBytes(0x2A, "Café – Über 日本", folder, "##Установка.exe|/q для всех");
    ZipEntry setup = StoredEntry("Установка.exe", "MZ");
    // Bit 11 of the ZIP general-purpose flags, which marks the entry's name as UTF-8.
    setup.flags = 0x0800;
    UseArchive({setup}, &block);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        EXPECT_EQ(ItemText(d, DescriptionFieldId), "Café – Über 日本");
        EXPECT_EQ(ItemText(d, FolderFieldId), folder);
        WCHAR wide[64] = {};
        GetDlgItemTextW(d, DescriptionFieldId, wide, 64);
        // The field stores UTF-16, while ItemText reads it back as UTF-8.
        EXPECT_EQ(std::u16string(wide), u"Caf\u00E9 \u2013 \u00DCber \u65E5\u672C") << "the field holds UTF-16";
        Click(d, ExtractButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 1);
    // The backslash inside the folder acts as a separator on disk.
    EXPECT_TRUE(FileExists(scratch_ / "Юрий/Программы/Установка.exe"));
    ASSERT_EQ(headless::ShellCalls().size(), 1u);
    // The shell call gets the folder exactly as given, joined to the file name with a backslash.
    EXPECT_EQ(headless::ShellCalls()[0].file, folder + "\\Установка.exe");
    EXPECT_EQ(headless::ShellCalls()[0].parameters, "/q для всех");
}

TEST_F(MainDialog, FolderOutsideTheAnsiCodePageIsBrowsedTypedAndExtractedInto) {
    UseArchive(TwoFiles);
    const std::string browsed = scratch_ / "Юрий";
    headless::AnswerBrowse(browsed);
    // 255 characters, 510 bytes of UTF-8: the field's limit, and ExtractFolder holds them.
    std::string typed = "/";
    for (int i = 0; i < 254; ++i) typed += "ж";
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        Click(d, BrowseButtonId);
        EXPECT_EQ(ItemText(d, FolderFieldId), browsed);
        EXPECT_EQ(std::string(ExtractPass.ExtractFolder), browsed);
        // Selects the whole field so that the following Type replaces its text instead of adding
        // to it.
        SendDlgItemMessageW(d, FolderFieldId, EM_SETSEL, 0, -1);
        headless::Type(d, FolderFieldId, typed + "ж");
        EXPECT_EQ(ItemText(d, FolderFieldId), typed) << "typing stops at 255 characters";
        SendDlgItemMessageW(d, FolderFieldId, EM_SETSEL, 0, -1);
        headless::Type(d, FolderFieldId, browsed);
        Click(d, ExtractButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 1);
    EXPECT_TRUE(FileExists(browsed + "/A.txt"));
    EXPECT_EQ(headless::BrowseCalls().at(0).title, "Choose the folder to extract to.");
}

// ----------------------------------------------------------- one pass only --
TEST_F(MainDialog, WhileThePasswordPromptIsUpTheMainDialogStartsNothing) {
    UseArchive({StoredEntry("plain.txt", "open"), EncryptedEntry("secret.txt", "hidden", "pw")});
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) { Click(d, ExtractButtonId); });
    headless::WhenDialogOpens("PASSWD", [&](HWND p) {
        HWND main = headless::FindDialog("MAINDIALOG");
        // While the prompt is up, every control but Cancel is disabled and rejects clicks.
        for (int id : {ExtractButtonId, FileListButtonId, BrowseButtonId, OverwriteCheckBoxId}) {
            EXPECT_FALSE(headless::IsItemEnabled(main, id)) << "control " << id;
            EXPECT_FALSE(Click(main, id)) << "control " << id;
        }
        EXPECT_TRUE(headless::IsItemEnabled(main, CancelButtonId)) << "Cancel stays live during a pass";
        // Commands that reach the procedure all the same are ignored.
        for (int id : {FileListButtonId, BrowseButtonId, OverwriteCheckBoxId, ExtractButtonId})
            SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0);
        headless::Type(p, PasswordFieldId, "pw");
        Click(p, IDOK);
    });
    EXPECT_EQ(RunMainDialog(), 1);
    // Still true, so the checkbox command changed nothing.
    EXPECT_TRUE(ExtractPass.OverwriteExisting);
    EXPECT_TRUE(headless::BrowseCalls().empty());
    // No FILELIST appears, so the file list command was ignored too.
    EXPECT_EQ(headless::DialogsOpened(), (std::vector<std::string>{"MAINDIALOG", "PASSWD"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"All files have been successfully extracted."}));
    EXPECT_EQ(ReadWholeFile(InWork("secret.txt")), BytesOf("hidden"));
}

// A Cancel that waits in the queue when Extract starts is the user's click
// during the pass: the pass lets it through at its first progress point and stops.
TEST_F(MainDialog, CancelWaitingWhenThePassStartsStopsIt) {
    UseArchive(TwoFiles);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        // Posted, not sent: the Cancel waits in the queue while the Extract click starts the pass.
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        Click(d, ExtractButtonId);
    });
    // The pass is cancelled, and the dialog ends with Cancel's 2 rather than Extract's 1.
    EXPECT_EQ(RunMainDialog(), 2);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Extraction cancelled."}));
    // b.txt, the first entry in the archive, is never written.
    EXPECT_FALSE(FileExists(InWork("b.txt"))) << "the walk ends after the entry it was in";
}

}  // namespace
