// Target paths past the platform's ordinary 260 characters are written;
// only a path the platform cannot take is refused, and then as too long,
// not as a fault of the archive.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "archive/driver.h"
#include "archive/name_decoding.h"
#include "decode/zip_records.h"
#include "platform/posix/headless.h"
#include "runtime/wide_text.h"
#include "support/extraction.h"
#include "support/fixtures.h"
#include "support/zip_builder.h"

namespace {

// Caption and icon flags used to spell the expected box texts; the three numbers match Win32's
// stop, exclamation and information icons.
const char Browser[] = "Kovarin Browser";
const unsigned Stop = 0x10, Exclamation = 0x30, Information = 0x40;

class LongPaths : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        // The CRC table is set up before any archive in the test is built or read.
        UseCrcTable();
    }
    ScratchFolder scratch_;
};

std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// Sets flags to FlagUtf8Name alone, so the name bytes are read as UTF-8 and not through the OEM
// code page.
ZipEntry Utf8Entry(const std::string& name, const std::string& content) {
    ZipEntry entry = StoredEntry(name, content);
    entry.flags = FlagUtf8Name;
    return entry;
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

TEST_F(LongPaths, TargetsDeeperThan260CharactersAreWritten) {
    // A folder of about 200 characters and names of up to 250 below it (a
    // component holds at most 255 bytes on the Linux side).
    const std::string folder = scratch_ / Repeat("folder-", 25);
    // "sub/" repeated 40 times is 160 characters; with 80 "n" and ".txt" that makes 244
    // characters, spread over 41 short components.
    const std::string deepName = Repeat("sub/", 40) + Repeat("n", 80) + ".txt";
    // Each "ю" is 2 bytes in UTF-8, so this component is 244 bytes, just under the 255-byte limit.
    const std::string wideName = Repeat("ю", 120) + ".txt";
    ASSERT_GT(folder.size() + 1 + deepName.size(), 400u);
    SfxSession sfx(scratch_, BuildZip({Utf8Entry(deepName, "deep"), Utf8Entry(wideName, "wide"),
                                       Utf8Entry(Repeat("d/", 60), "")}));
    EXPECT_TRUE(sfx.ExtractAll(folder));
    EXPECT_EQ(BoxesSince(0), std::vector<std::string>{Box(Browser, Information, "All files have been successfully extracted.")});
    EXPECT_EQ(ReadWholeFile(folder + "/" + deepName), BytesOf("deep"));
    EXPECT_EQ(ReadWholeFile(folder + "/" + wideName), BytesOf("wide"));
    EXPECT_TRUE(Exists(folder + "/" + Repeat("d/", 60)));
}

TEST_F(LongPaths, APathTheFileSystemCannotTakeIsReportedAsTooLong) {
    // 130 Cyrillic letters: within 255 characters, but 260 bytes on the Linux side.
    const std::string component = Repeat("ж", 130);
    const std::string out = scratch_ / "out";
    SfxSession sfx(scratch_, BuildZip({Utf8Entry(component + ".txt", "file"), Utf8Entry("ok.txt", "ok"),
                                       Utf8Entry(component + "/inner.txt", "folder")}));
    // Two entries fail: the .txt file, and inner.txt, whose folder cannot be made. Each failure
    // draws an OK/Cancel box, the summary names the first, and ok.txt between them is still
    // written.
    EXPECT_FALSE(sfx.ExtractAll(out));
    EXPECT_EQ(BoxesSince(0), (std::vector<std::string>{
                                 Box(Browser, Exclamation | MB_OKCANCEL, "Cannot open file " +
                                     Backslashed(out + "/" + component + ".txt") + "\nThe path is too long."),
                                 Box(Browser, Exclamation | MB_OKCANCEL, "Path too long " + Backslashed(out + "/" + component)),
                                 Box(Browser, Stop, "Couldn't extract the selected files.\nFailed entries: 2. First:\n" +
                                                        component + ".txt: cannot create the file")}));
    EXPECT_EQ(ReadWholeFile(out + "/ok.txt"), BytesOf("ok"));
}

TEST(WidePath, LongPathsTakeTheExtendedFormAndShortOnesStayAsTheyAre) {
    const std::string shortPath = "C:\\out\\file.txt";
    EXPECT_EQ(std::u16string(WidePath(shortPath.c_str())), u"C:\\out\\file.txt");
    ScratchFolder scratch;
    const std::string longPath = scratch.path() + "/" + Repeat("x/../", 60) + "y";
    const std::u16string wide(WidePath(longPath.c_str()));
    const std::u16string expected = u"\\\\?\\" + std::u16string(WideText(scratch.path().c_str())) + u"/y";
    EXPECT_EQ(wide, expected) << "made full, with \".\" and \"..\" resolved, before the prefix";
    const std::u16string prefixed = u"\\\\?\\C:\\" + std::u16string(300, u'z');
    // The UTF-8 twin of `prefixed`: the 7 prefix characters, then 300 "z".
    std::string prefixedUtf8(300 + 7, 'z');
    prefixedUtf8.replace(0, 7, "\\\\?\\C:\\");
    EXPECT_EQ(std::u16string(WidePath(prefixedUtf8.c_str())), prefixed) << "a prefixed path is left alone";
}
