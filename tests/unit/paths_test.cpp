/*
 * Tests the path helpers used during extraction: taking the parent folder, adding or stripping one
 * trailing backslash, cutting text at a zero byte, and testing or creating folders on disk. The
 * helpers take Windows-style texts with drive letters and backslashes, while PathExists and
 * CreateFolderChain also accept '/' and are checked against real folders made in a ScratchFolder.
 * PathExists rewrites the caller's buffer and FolderText shortens it in place, so cases copy each
 * text into a fresh buffer before calling.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "archive/paths.h"
#include "support/fixtures.h"

namespace {

// Builds the std::string from data and size, so a comparison sees the String's exact length.
std::string Std(const String& s) { return std::string(s.data(), s.size()); }

// True only when the path exists and is a directory.
bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

TEST(ParentPath, GivesTheFolderPartOfEachKindOfPath) {
    // A trailing backslash is dropped except at a drive root ("C:\" stays), a name with no folder
    // part gives "", and "a:b" is its own parent, the case CreateFolderChain stops on.
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"C:\\out\\name", "C:\\out"}, {"C:\\out\\", "C:\\out"}, {"C:\\name", "C:\\"}, {"C:\\", "C:\\"},
        {"C:name", "C:"},             {"out/name", "out"},     {"ab\\c", "ab"},     {"a:b", "a:b"},
        {"\\name", ""},               {"name", ""},            {"", ""},            {"/tmp/x/y", "/tmp/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(Std(ParentPath(String(c.path))), c.parent) << c.path;
}

TEST(TrailingBackslash, AddAndStripChangeOnlyOneCharacter) {
    const struct {
        const char* text;
        const char* added;
        const char* stripped;
    } cases[] = {
        {"C:\\", "C:\\", "C:"}, {"C:", "C:\\", "C:"}, {"", "\\", ""}, {"C:\\out", "C:\\out\\", "C:\\out"},
        {"a\\\\", "a\\\\", "a\\"},
    };
    for (const auto& c : cases) {
        // 16 bytes hold the longest case plus one added backslash and the terminator.
        char buffer[16];
        std::strcpy(buffer, c.text);
        EXPECT_STREQ(AddTrailingBackslash(buffer), c.added) << c.text;
        std::strcpy(buffer, c.text);
        EXPECT_STREQ(StripTrailingBackslash(buffer), c.stripped) << c.text;
    }
}

TEST(TextFromBuffer, CutsBeforeTheFirstZeroByte) {
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    // A length of 0 gives "", and a length that ends before any zero byte cuts the text at that
    // length.
    EXPECT_EQ(Std(TextFromBuffer(bytes, 5)), "ab");
    EXPECT_EQ(Std(TextFromBuffer(bytes, 0)), "");
    EXPECT_EQ(Std(TextFromBuffer("abcdef", 3)), "abc");
}

TEST(FolderText, DropsOneTrailingBackslashFromTheBufferToo) {
    for (const char* folder : {"C:\\out", "C:\\out\\"}) {
        char buffer[PathBufferSize];
        std::strcpy(buffer, folder);
        EXPECT_EQ(Std(FolderText(buffer)), "C:\\out");
        EXPECT_STREQ(buffer, "C:\\out");
    }
    // Once the root's backslash is stripped, "C:" remains, so a drive root comes back without its
    // backslash.
    char root[PathBufferSize] = "C:\\";
    EXPECT_EQ(Std(FolderText(root)), "C:");

    // A folder of the full 255 characters still gains and loses its backslash in place.
    char full[PathBufferSize];
    // MaxPathText characters plus the terminator fill the buffer, and the returned text keeps
    // every one of them.
    std::memset(full, 'x', MaxPathText);
    full[MaxPathText] = '\0';
    EXPECT_EQ(FolderText(full).size(), MaxPathText);
}

TEST(PathExists, FilesAndFoldersWithAndWithoutTrailingBackslash) {
    ScratchFolder scratch;
    RunCommand("mkdir -p '" + scratch.path() + "/sub/empty' && touch '" + scratch.path() + "/sub/file.txt'");
    const std::string base = scratch.path();
    const struct {
        std::string text;
        bool exists;
    } cases[] = {
        {base + "\\sub\\file.txt", true},  {base + "\\sub\\file.txt\\", false}, {base + "\\sub", true},
        {base + "\\sub\\", true},          {base + "\\sub\\empty\\", true},     {base + "\\missing", false},
        {base + "\\missing\\", false},     {base + "/sub/file.txt/", false},    {"", false},
        // Wildcards name no file: a pattern that would match sub/file.txt does not exist.
        {base + "\\sub\\FILE.T?T", false}, {base + "\\sub\\f*.t?t", false},   {base + "\\s*\\", false},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(PathExists(&text[0]), c.exists) << c.text;
    }
}

TEST(PathExists, RewritesSlashesInTheCallersTextUnlessItEndsInABackslash) {
    char text[] = "C:\\out/sub/name";
    // The '/' to '\' rewrite stays in the caller's buffer, while a text ending in a backslash
    // keeps its slashes as written.
    PathExists(text);
    EXPECT_STREQ(text, "C:\\out\\sub\\name");
    char folder[] = "C:/out/sub\\";
    PathExists(folder);
    EXPECT_STREQ(folder, "C:/out/sub\\");

    // Long texts are rewritten whole, and long folder texts are tested in full.
    std::string longText(300, 'a');
    longText[10] = '/';
    longText[290] = '/';
    PathExists(&longText[0]);
    EXPECT_EQ(longText.find('/'), std::string::npos);
    ScratchFolder scratch;
    std::string deep = scratch.path();
    while (deep.size() < 260) deep += "/abcdefghij";
    RunCommand("mkdir -p '" + deep + "'");
    std::string deepFolder = deep + "\\";
    EXPECT_TRUE(PathExists(&deepFolder[0]));
}

TEST(CreateFolderChain, CreatesMissingFoldersOutermostFirst) {
    ScratchFolder scratch;
    // A trailing backslash, '/' separators and a chain that already exists all end with the folder
    // present.
    CreateFolderChain(String((scratch.path() + "\\a\\b\\c\\").c_str()));
    EXPECT_TRUE(IsFolder(scratch / "a/b/c"));
    CreateFolderChain(String((scratch.path() + "/x/y").c_str()));
    EXPECT_TRUE(IsFolder(scratch / "x/y"));
    CreateFolderChain(String((scratch.path() + "\\a\\b").c_str()));  // already there: nothing to do
    EXPECT_TRUE(IsFolder(scratch / "a/b"));
}

TEST(CreateFolderChain, StopsAtAFileStandingInTheWayAndAtShortTexts) {
    ScratchFolder scratch;
    WriteWholeFile(scratch / "blocker", std::string("x"));
    // The file "blocker" cannot become a folder, so nothing is made under it; drive-only and empty
    // texts must simply return.
    CreateFolderChain(String((scratch.path() + "\\blocker\\inner").c_str()));
    EXPECT_FALSE(IsFolder(scratch / "blocker/inner"));
    CreateFolderChain(String("C:"));
    CreateFolderChain(String(""));
    CreateFolderChain(String("C:\\"));
}

// Folder texts that cannot be folders ("CC:\out\x", a blank before the
// drive, a colon inside the path) reach a text whose parent is the text
// itself: the chain ends there, instead of recursing without end, and makes
// nothing of them (here, where a colon is allowed in names, it could).
TEST(CreateFolderChain, MakesNothingOfATextThatCannotBeAFolder) {
    ScratchFolder scratch;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // With relative texts, anything made would land in the scratch folder, which ls -A must then
    // find empty.
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);  // the texts are relative paths here
    for (const char* text : {"CC:\\out\\x", " C:\\lead", "C:\\out\\a:b\\c", "a:b", "CC:"}) {
        SCOPED_TRACE(text);
        CreateFolderChain(String(text));
    }
    EXPECT_EQ(RunCommand("test -z \"$(ls -A)\""), 0) << "made in the folder the texts are relative to";
    ASSERT_EQ(chdir(saved), 0);
}

TEST(FolderExists, OnlyForFolders) {
    ScratchFolder scratch;
    WriteWholeFile(scratch / "file.txt", std::string("x"));
    EXPECT_TRUE(FolderExists(scratch.path().c_str()));
    // A trailing backslash still names the folder, while a file, a missing name and the empty text
    // do not.
    EXPECT_TRUE(FolderExists((scratch.path() + "\\").c_str()));
    EXPECT_FALSE(FolderExists((scratch / "file.txt").c_str()));
    EXPECT_FALSE(FolderExists((scratch / "missing").c_str()));
    EXPECT_FALSE(FolderExists(""));
}
