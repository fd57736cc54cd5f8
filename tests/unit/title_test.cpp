// The packager's title (mksfx --title, a string of the image's string table)
// replaces "Kovarin Browser" as the caption of the main dialog and of its
// messages; without one, or with an empty one, the caption stays ours. The
// caption of start-up failures is never replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/dialog_fixture.h"
#include "support/extraction.h"
#include "ui/resource_ids.h"

namespace {

const std::vector<ZipEntry> TwoFiles = {StoredEntry("b.txt", "bravo"), StoredEntry("a.txt", "alpha")};

struct TitleCase {
    const char* label;
    bool hasString;
    std::string title;    // the string table's text
    std::string caption;  // what the dialog and its messages show
};

void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.label; }

const TitleCase TitleCases[] = {
    {"NoStringTable", false, "", "Kovarin Browser"},
    {"EmptyString", true, "", "Kovarin Browser"},
    {"Ascii", true, "Demo Tools 2.1 Setup", "Demo Tools 2.1 Setup"},
    {"Unicode", true, "Установка Демо \u65E5\u672C \U0001F4E6", "Установка Демо \u65E5\u672C \U0001F4E6"},
    // The longest title mksfx writes; a longer string is cut to the buffer.
    {"Longest", true, std::string(TitleMaxUnits, 'T'), std::string(TitleMaxUnits, 'T')},
    {"LongerIsCut", true, std::string(TitleMaxUnits + 20, 'L'), std::string(TitleMaxUnits, 'L')},
};

class Title : public DialogTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Title, CaptionsTheDialogAndItsMessages) {
    const TitleCase& c = GetParam();
    if (c.hasString) headless::SetStringResource(TitleStringId, c.title);
    UseArchive(TwoFiles);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        EXPECT_EQ(headless::TextOf(d), c.caption);
        headless::Click(d, ExtractButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 1);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "All files have been successfully extracted.");
    EXPECT_EQ(headless::MessageBoxes()[0].caption, c.caption);
}

INSTANTIATE_TEST_SUITE_P(Table, Title, ::testing::ValuesIn(TitleCases),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.label); });

class TitleAtStartup : public DialogTest {};

TEST_F(TitleAtStartup, LeavesTheCaptionOfADamagedArchive) {
    headless::SetStringResource(TitleStringId, "Demo Setup");
    std::vector<std::uint8_t> zip = BuildZip(TwoFiles);
    zip[zip.size() - 22 + 16] ^= 0x40;  // the end record's central directory offset
    SfxSession sfx(scratch_, zip);
    EXPECT_FALSE(sfx.ExtractAll(scratch_ / "out"));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "Kovarin Self-Extracting       ");
}

// A later run without the string (the next SFX a tool opens) has our caption again.
TEST_F(TitleAtStartup, IsReadAnewForEachRun) {
    headless::SetStringResource(TitleStringId, "First");
    UseArchive(TwoFiles);
    headless::Reset();
    UseArchive(TwoFiles);
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        EXPECT_EQ(headless::TextOf(d), "Kovarin Browser");
        headless::Click(d, CancelButtonId);
    });
    EXPECT_EQ(RunMainDialog(), 2);
}

}  // namespace
