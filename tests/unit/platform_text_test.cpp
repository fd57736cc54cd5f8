// The Linux platform layer's texts: the code pages a Western Windows has
// (ANSI 1252, OEM 437, UTF-8 with its strict mode), the wide file calls that
// map UTF-16 to UTF-8 file names, and windows that give their texts in both
// forms.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "support/fixtures.h"

namespace {

// Converts bytes to UTF-16 through MultiByteToWideChar with the given flags. One unit per input
// byte, plus one, is always enough, since no code page here gives more units than bytes; a
// four-byte UTF-8 character gives two. A result of zero or less leaves an empty string, and result
// lets the caller tell a failure from its output.
std::u16string Wide(UINT codePage, const std::string& bytes, DWORD flags = 0, int* result = nullptr) {
    std::u16string wide(bytes.size() + 1, u'\0');
    const int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), &wide[0],
                                      static_cast<int>(wide.size()));
    if (result != nullptr) *result = n;
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return wide;
}

// Converts UTF-16 back with default flags and no default character. Four bytes per unit, plus one,
// always fits: a Basic Plane unit takes at most three bytes of UTF-8, and a surrogate pair takes
// four bytes for its two units.
std::string Narrow(UINT codePage, const std::u16string& wide) {
    std::string text(wide.size() * 4 + 1, '\0');
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0],
                                      static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

// Converts UTF-8 to UTF-16 without strict mode, so bad bytes become U+FFFD instead of failing.
std::u16string U16(const std::string& utf8) { return Wide(CP_UTF8, utf8); }

}  // namespace

TEST(CodePages, BytesBecomeTheCharactersWindowsGivesThem) {
    const struct {
        const char* what;
        UINT codePage;
        std::string bytes;
        std::u16string wide;
    } cases[] = {
        {"OEM 437: e acute, box drawing, beta, NBSP", CP_OEMCP, "caf\x82 \xC9\xCD \xE1\xFF", u"caf\u00E9 \u2554\u2550 \u00DF\u00A0"},
        {"437 by number", 437, "\x80\x9C", u"\u00C7\u00A3"},
        {"ANSI 1252: euro, quotes, e acute", CP_ACP, "\x80 \x93x\x94 caf\xE9", u"\u20AC \u201Cx\u201D caf\u00E9"},
        {"1252 leaves 0x81 as its C1 control", 1252, "\x81\x8D", u"\u0081\u008D"},
        {"UTF-8 up to four bytes", CP_UTF8, "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x93\xA6", u"\u00E9\u65E5\U0001F4E6"},
        {"ASCII is itself in every page", CP_OEMCP, "setup.exe", u"setup.exe"},
    };
    // Each case must convert both ways, so the mapping has to be exact in both directions for
    // these characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Wide(c.codePage, c.bytes), c.wide);
        EXPECT_EQ(Narrow(c.codePage, c.wide), c.bytes) << "and back";
    }
}

TEST(CodePages, InvalidUtf8FailsStrictlyAndIsReplacedOtherwise) {
    const struct {
        const char* what;
        std::string bytes;
        std::u16string replaced;
    } cases[] = {
        {"a lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"a cut sequence", "a\xE6\x97", u"a\uFFFD\uFFFD"},
        {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a Latin-1 byte", "caf\xE9.txt", u"caf\uFFFD.txt"},
    };
    // Strict mode must reject the whole text with a zero result. Without it, each bad byte becomes
    // its own U+FFFD: the three-byte encoded surrogate gives three and the cut tail gives two,
    // while the good characters around them pass through.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int result = -1;
        Wide(CP_UTF8, c.bytes, MB_ERR_INVALID_CHARS, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
        EXPECT_EQ(Wide(CP_UTF8, c.bytes), c.replaced);
    }
}

TEST(CodePages, SizesAndTerminatorsAsTheWindowsCallsCountThem) {
    // With -1, the length includes the terminator. The five bytes hold three characters, so the
    // result is four units.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9t\xC3\xA9", -1, nullptr, 0), 4) << "the terminator counts";
    // Going back, two two-byte characters, one ASCII letter and the terminator make 2+1+2+1 = 6
    // bytes.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9t\u00E9", -1, nullptr, 0, nullptr, nullptr), 6);
    WCHAR small[2];
    // The text abc with its terminator needs four units, so a buffer of two fails outright.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, small, 2), 0) << "an empty text is refused";
    EXPECT_EQ(Narrow(CP_UTF8, u"a\xD800z"), "a\xEF\xBF\xBDz") << "a lone surrogate becomes U+FFFD";
    BOOL usedDefault = FALSE;
    char ansi[8] = {};
    // A length of 2 leaves out the terminator, so ansi keeps its trailing zeros and reads as a C
    // string afterwards. usedDefault reports that some character had to become ?.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u042E\u00E9", 2, ansi, sizeof ansi, nullptr, &usedDefault), 2);
    EXPECT_EQ(std::string(ansi), "?\xE9") << "Cyrillic has no place in 1252";
    EXPECT_TRUE(usedDefault);
}

TEST(WideFileCalls, UseUtf8NamesOnTheLinuxSide) {
    ScratchFolder scratch;
    // The folder name is Cyrillic and its separator is a backslash, so the call must turn the name
    // into UTF-8 and the separator into /.
    const std::u16string folder = U16(scratch.path()) + u"\\\u042E\u0440\u0438\u0439";
    ASSERT_TRUE(CreateDirectoryW(reinterpret_cast<LPCWSTR>(folder.c_str()), nullptr));
    const std::u16string file = folder + u"\\\u65E5\u672C \U0001F4E6.txt";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    struct stat info;
    EXPECT_EQ(stat((scratch.path() + "/Юрий/日本 📦.txt").c_str(), &info), 0) << "the name on disk is UTF-8";

    WIN32_FIND_DATAW found;
    const std::u16string pattern = folder + u"\\*.txt";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(found.cFileName), u"\u65E5\u672C \U0001F4E6.txt") << "names come back as UTF-16";
    FindClose(search);

    // Setting read-only on a name that needs conversion, then reading it back, checks that the
    // attribute calls map paths the same way.
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_READONLY);
    const std::u16string extended = u"\\\\?\\" + file;
    EXPECT_EQ(GetFileAttributesW(extended.c_str()), FILE_ATTRIBUTE_READONLY) << "the extended form names the same file";
}

TEST(WideFileCalls, FullPathsResolveRelativePartsAndDots) {
    ScratchFolder scratch;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // Working from the scratch folder makes the relative cases resolve against a known folder. The
    // old folder is restored at the end.
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    WCHAR full[1024];
    const struct {
        std::u16string path;
        std::string expected;
    } cases[] = {
        {u"a\\b\\..\\c.txt", scratch.path() + "/a/c.txt"},
        {u"./x/./y", scratch.path() + "/x/y"},
        {U16(scratch.path()) + u"/q/../r\\", scratch.path() + "/r/"},
    };
    // Dot and dot-dot parts are removed and both separators are accepted, while a trailing
    // separator is kept, as the third case shows. n is the length without the terminator.
    for (const auto& c : cases) {
        const DWORD n = GetFullPathNameW(c.path.c_str(), 1024, full, nullptr);
        EXPECT_EQ(Narrow(CP_UTF8, std::u16string(full, n)), c.expected);
    }
    // For a, the full path is the folder, a / and a, so it has size+2 characters. A two-unit
    // buffer is too small, and the call returns that length plus one for the terminator.
    EXPECT_EQ(GetFullPathNameW(u"a", 2, full, nullptr), scratch.path().size() + 3) << "too small: the size needed";
    ASSERT_EQ(chdir(here), 0);
}

TEST(WideFileCalls, AComponentTooLongForTheFileSystemIsReportedAsSuch) {
    ScratchFolder scratch;
    // 130 Cyrillic letters: 130 characters, but 260 bytes of UTF-8 on the Linux side.
    std::u16string name;
    // Each U+0436 is one UTF-16 unit but two bytes of UTF-8, so the name is too long only after
    // conversion.
    for (int i = 0; i < 130; ++i) name += u'\u0436';
    const std::u16string path = U16(scratch.path()) + u"\\" + name;
    // Creating a file, creating a folder and searching must all report this as
    // ERROR_FILENAME_EXCED_RANGE rather than as some other failure.
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_FALSE(CreateDirectoryW(path.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    WIN32_FIND_DATAW found;
    EXPECT_EQ(FindFirstFileW(path.c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(WideFileCalls, TempAndCurrentFolderComeInUtf16) {
    ScratchFolder scratch;
    // A Cyrillic folder name makes the UTF-16 and UTF-8 lengths differ, and the length checks
    // below depend on that.
    const std::string profile = scratch / "Юрий";
    ASSERT_EQ(mkdir(profile.c_str(), 0700), 0);
    setenv("TMP", profile.c_str(), 1);
    WCHAR buffer[MAX_PATH + 1];
    // As with the narrow call, the temp path ends with /, and the returned length leaves out the
    // terminator.
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    EXPECT_EQ(Narrow(CP_UTF8, std::u16string(buffer, length)), profile + "/");
    unsetenv("TMP");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(profile.c_str()), 0);
    const DWORD current = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
    EXPECT_EQ(Narrow(CP_UTF8, std::u16string(buffer, current)), profile);
    // The name Юрий is four units here but eight bytes in UTF-8, so a byte count would not match.
    EXPECT_EQ(current, U16(profile).size()) << "counted in UTF-16 units";
    ASSERT_EQ(chdir(here), 0);
}

namespace {

// Resets the headless window state both before and after each test, so dialogs, texts and recorded
// message boxes do not carry over from one test into the next.
class WindowTexts : public ::testing::Test {
protected:
    void SetUp() override { headless::Reset(); }
    void TearDown() override { headless::Reset(); }
};

}  // namespace

TEST_F(WindowTexts, AreKeptInUnicodeAndGivenInBothForms) {
    const HWND d = CreateDialogParamA(nullptr, "MAINDIALOG", nullptr, nullptr, 0);
    const HWND field = GetDlgItem(d, 101);
    // The text is 12 UTF-16 units: C, a colon, two backslashes, four Cyrillic letters and café.
    // headless::TextOf reads the stored form directly.
    ASSERT_TRUE(SetWindowTextW(field, u"C:\\\u042E\u0440\u0438\u0439\\caf\u00E9"));
    EXPECT_EQ(headless::TextOf(field), "C:\\Юрий\\café") << "the layer keeps UTF-8";
    WCHAR wide[64];
    EXPECT_EQ(GetWindowTextW(field, wide, 64), 12);
    EXPECT_EQ(std::u16string(wide), u"C:\\\u042E\u0440\u0438\u0439\\caf\u00E9");
    char ansi[64];
    // The 8-bit form goes through code page 1252. The Cyrillic letters have no place there and
    // become ?, while é becomes the single byte E9, so the count stays 12.
    EXPECT_EQ(GetWindowTextA(field, ansi, sizeof ansi), 12);
    EXPECT_EQ(std::string(ansi), "C:\\????\\caf\xE9") << "the 8-bit form is the ANSI code page";
    EXPECT_EQ(SendMessageW(field, WM_GETTEXTLENGTH, 0, 0), 12);
    // The 8-bit setter reads its input as 1252, so byte EF turns into ï in the stored text.
    ASSERT_TRUE(SetWindowTextA(field, "na\xEFve"));
    EXPECT_EQ(headless::TextOf(field), "naïve");
    // With room for four units, three characters and the terminator fit, and the call returns
    // three.
    EXPECT_EQ(GetWindowTextW(field, wide, 4), 3) << "cut to the buffer, in units";
    EXPECT_EQ(std::u16string(wide), u"na\u00EF");
}

TEST_F(WindowTexts, ListRowsReadAsUtf16AndUtf8) {
    const HWND d = CreateDialogParamA(nullptr, "FILELIST", nullptr, nullptr, 0);
    const HWND list = GetDlgItem(d, 301);
    // Rows are added through the wide message, and headless::Rows later reads them back as UTF-8.
    for (const char16_t* name : {u"\u65E5\u672C\u8A9E.txt", u"caf\u00E9/na\u00EFve.txt", u"\U0001F4E6.bin"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    const auto rows = headless::Rows(d, 301);
    ASSERT_EQ(rows.size(), 3u);
    // The first row is not the first name added, so the list keeps its rows in its own order, not
    // in the order they were added.
    EXPECT_EQ(rows[0].name, "café/naïve.txt");
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 2, 0), 6) << "a character past U+FFFF takes two units";
    WCHAR row[64];
    // LB_GETTEXT returns the length without the terminator: three Japanese characters and .txt
    // make seven units.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(row)), 7);
    EXPECT_EQ(std::u16string(row), u"\u65E5\u672C\u8A9E.txt");
    // The exact search from -1 starts at the first row. The query upper-cases only its ASCII
    // letters and still finds row 0.
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(u"CAF\u00E9/NA\u00EFVE.TXT")),
              0);
}

TEST_F(WindowTexts, TypingStopsAtTheFieldLimitInCharacters) {
    const HWND d = CreateDialogParamA(nullptr, "MAINDIALOG", nullptr, nullptr, 0);
    // The limit is set to five through EM_LIMITTEXT, and headless::Type then types the whole name.
    // The limit must count characters, so five characters are kept whatever their byte length.
    SendDlgItemMessageW(d, 101, EM_LIMITTEXT, 5, 0);
    ASSERT_TRUE(headless::Type(d, 101, "Юрий-Иванович"));
    EXPECT_EQ(headless::ItemText(d, 101), "Юрий-") << "five characters, ten bytes";
}

TEST_F(WindowTexts, MessageBoxesAreRecordedInUtf8FromEitherForm) {
    // The wide call's texts are turned into UTF-8, and the 8-bit call's text is read as 1252, so
    // E9 becomes é. The two boxes are recorded in call order.
    MessageBoxW(nullptr, u"Invalid filename \u65E5\u672C.txt", u"Kovarin Browser", MB_OK | MB_ICONEXCLAMATION);
    MessageBoxA(nullptr, "caf\xE9", "Error", MB_OK);
    ASSERT_EQ(headless::MessageBoxes().size(), 2u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Invalid filename 日本.txt");
    EXPECT_EQ(headless::MessageBoxes()[1].text, "café");
}
