/*
 * Checks that the Windows file calls of the platform layer behave on Linux the way Windows
 * behaves: wildcard listings, file pointer moves, share modes and read-only attributes, renames
 * that replace or refuse, a folder write-protected for a scope, DOS times converted through local
 * time, and the temp and current folder queries. Each test works in its own ScratchFolder and
 * makes its files with WriteWholeFile or shell commands. It then drives the calls with backslash
 * paths built from the folder's Linux path and checks failures through GetLastError.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/zip_builder.h"

namespace {

// Collects every name that FindFirstFileA and FindNextFileA report for a pattern into a set, so
// listings compare without depending on the order the layer returns them in. A pattern that fails
// or matches nothing gives an empty set and leaves no handle to close. The do-while is needed
// because the first name already sits in data once FindFirstFileA succeeds.
std::set<std::string> Listing(const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.insert(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

}  // namespace

TEST(FindFirstFile, PatternsMatchAsOnWindows) {
    ScratchFolder scratch;
    for (const char* name : {"readme", "Setup.EXE", "data.bin", "data.txt"}) WriteWholeFile(scratch / name, std::string("x"));
    const std::string dir = scratch.path();
    using Names = std::set<std::string>;
    // The *.* pattern also matches names with no dot, such as readme, and brings the . and ..
    // entries, as on Windows.
    EXPECT_EQ(Listing(dir + "\\*.*"), (Names{".", "..", "readme", "Setup.EXE", "data.bin", "data.txt"}));
    // A forward slash works as a separator too, and only the names that match are returned.
    EXPECT_EQ(Listing(dir + "/data.*"), (Names{"data.bin", "data.txt"}));
    EXPECT_EQ(Listing(dir + "\\Setup.EXE"), (Names{"Setup.EXE"}));
    // Matching ignores case, and ? stands for exactly one character, so setup.ex? finds Setup.EXE.
    EXPECT_EQ(Listing(dir + "\\setup.ex?"), (Names{"Setup.EXE"}));
    EXPECT_EQ(Listing(dir + "\\d?ta.b*"), (Names{"data.bin"}));
    EXPECT_TRUE(Listing(dir + "\\readme\\").empty()) << "a trailing separator names no file";
    EXPECT_TRUE(Listing(dir + "\\missing\\*.*").empty());
    // An empty pattern matches nothing and gives no handle.
    EXPECT_TRUE(Listing("").empty());
}

TEST(SetFilePointer, MovesWithoutAHighPartAndReportsFailure) {
    ScratchFolder scratch;
    WriteWholeFile(scratch / "f", std::string("0123456789"));
    HANDLE file = CreateFileA((scratch.path() + "\\f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The file holds ten bytes. The moves go from 0 to 4 and then from 4 to 4+3 = 7; with no high
    // part, the new low position is the return value.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 7u);
    char bytes[8] = {};
    DWORD read = 0;
    // Eight bytes are asked for at position 7 of a ten-byte file. Only bytes 7 to 9 exist, so the
    // call still succeeds and the position ends at 10.
    EXPECT_TRUE(ReadFile(file, bytes, 8, &read, nullptr));
    EXPECT_EQ(read, 3u) << "a read at the end reports the count it got";
    // From 10, a move of -20 would reach -10, before the start, so the call returns
    // INVALID_SET_FILE_POINTER and sets an error.
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 10u) << "a failed move leaves the position";
    CloseHandle(file);
}

// A file the process has just made is shared by its own rules too: the
// second handle finds the first, whose identity was not asked for at creation.
TEST(CreateFile, AFileJustMadeRefusesWhatItsShareModeRefuses) {
    ScratchFolder scratch;
    const std::string path = scratch.path() + "\\new.txt";
    // This writer shares only writing, so any later opener that wants to read must be refused
    // while it stays open, even though this same process has just made the file.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // The opener asks to read. Offering to share read and write itself does not help, because the
    // first handle grants no read access to others.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    HANDLE second = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE) << "a writer that shares writing is welcome";
    CloseHandle(second);
    CloseHandle(writer);
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "once closed, the file may be read";
    CloseHandle(reader);
}

TEST(CreateFile, ReadOnlyFilesAndShareModesRefuseWriters) {
    ScratchFolder scratch;
    const std::string path = scratch.path() + "\\locked.txt";
    WriteWholeFile(scratch / "locked.txt", std::string("x"));
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The open reader shares only reading, so CREATE_ALWAYS for writing is refused with a sharing
    // violation rather than truncating the file.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    HANDLE second = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE) << "other readers are welcome";
    CloseHandle(second);
    CloseHandle(reader);

    // Once no handle is open, any refusal must come from the read-only attribute instead, which
    // gives ERROR_ACCESS_DENIED, not a sharing violation.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Setting a value with bits outside the Windows attribute set must still succeed. Reading it
    // back shows only the archive bit, so the read-only flag is cleared as well.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), 0x81A40020u)) << "bits of other systems are ignored";
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    // A file path with a trailing backslash is refused for creation, even with no sharing asked
    // for.
    EXPECT_EQ(CreateFileA((path + "\\").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

// What the output of an entry expects of a rename: a file takes another's
// place only when asked to, never a folder's, a read-only file's or one in
// use; the file moved keeps its own attributes.
TEST(MoveFileEx, ReplacesOnlyWhatWindowsReplaces) {
    // Each case gets its own ScratchFolder holding new.txt with the text new. It moves that file
    // onto old.txt, or onto a path under a missing folder, with the given flags.
    const struct {
        const char* what;
        const char* setup;  // shell commands in the folder, which holds new.txt
        DWORD flags;
        bool holdTargetOpen;  // another handle has old.txt open
        DWORD error;          // 0: moved
    } cases[] = {
        {"no target", "true", 0, false, 0},
        {"a file, not to be replaced", "echo old >old.txt", 0, false, ERROR_ALREADY_EXISTS},
        {"a file", "echo old >old.txt", MOVEFILE_REPLACE_EXISTING, false, 0},
        {"a folder", "mkdir old.txt", MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED},
        {"a read-only file", "echo old >old.txt && chmod 444 old.txt", MOVEFILE_REPLACE_EXISTING, false,
         ERROR_ACCESS_DENIED},
        {"a file in use", "echo old >old.txt", MOVEFILE_REPLACE_EXISTING, true, ERROR_ACCESS_DENIED},
        {"no folder", "true", MOVEFILE_REPLACE_EXISTING, false, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        WriteWholeFile(scratch / "new.txt", std::string("new"));
        // The setup runs through the shell inside the folder, using Linux names and chmod. The
        // command true is a no-op for cases that need no target.
        ASSERT_EQ(RunCommand("cd '" + scratch.path() + "' && " + c.setup), 0);
        const std::string from = scratch.path() + "\\new.txt";
        // Only the case named no folder aims at a path under a subfolder that does not exist,
        // which must fail with ERROR_PATH_NOT_FOUND.
        const std::string to = scratch.path() + (std::string(c.what) == "no folder" ? "\\missing\\old.txt" : "\\old.txt");
        // The holding handle shares reading and writing but not deletion, which is why the
        // replacing move must be refused while it is open.
        HANDLE user = c.holdTargetOpen ? CreateFileA(to.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                     OPEN_EXISTING, 0, nullptr)
                                       : INVALID_HANDLE_VALUE;
        const BOOL moved = MoveFileExA(from.c_str(), to.c_str(), c.flags);
        // The handle is closed right after the move, so no handle outlives the case.
        if (user != INVALID_HANDLE_VALUE) CloseHandle(user);
        // Success must match the expectation exactly: any non-zero error in the table means the
        // move has to fail.
        EXPECT_EQ(moved != 0, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(ReadWholeFile(scratch / "new.txt"), BytesOf("new")) << "the file stays where it was";
        } else {
            EXPECT_EQ(ReadWholeFile(scratch / "old.txt"), BytesOf("new"));
            // After a successful move the source name must be gone, which GetFileAttributesA
            // reports as INVALID_FILE_ATTRIBUTES.
            EXPECT_EQ(GetFileAttributesA(from.c_str()), INVALID_FILE_ATTRIBUTES);
        }
    }
}

TEST(MoveFileEx, AFileOpenWithoutDeleteSharingStaysWhereItIs) {
    ScratchFolder scratch;
    const std::string from = scratch.path() + "\\open.txt", to = scratch.path() + "\\moved.txt";
    // The writer shares only reading, not deletion, so a rename and a delete of the open file must
    // both be refused with ERROR_SHARING_VIOLATION.
    HANDLE writer = CreateFileA(from.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA(from.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(writer);
    // With the handle closed, the move succeeds without MOVEFILE_REPLACE_EXISTING, because
    // moved.txt was never made.
    EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), 0));
}

TEST(WriteProtectedFolder, RefusesWhatWouldChangeTheFolderAndOpensWhatIsThere) {
    ScratchFolder scratch;
    WriteWholeFile(scratch / "there.txt", std::string("x"));
    const std::string there = scratch.path() + "\\there.txt";
    {
        // The protection lasts only for this block. The deletion after the block shows that the
        // folder can be changed again once protect is destroyed.
        WriteProtectedFolder protect(scratch.path());
        // Each refused call runs while the array is built, in the order listed, so the
        // GetLastError check below sees the error of the rename, the last call.
        const struct {
            const char* what;
            BOOL done;
        } refused[] = {
            {"new file", CreateFileA((scratch.path() + "\\new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                     nullptr) != INVALID_HANDLE_VALUE},
            {"new folder", CreateDirectoryA((scratch.path() + "\\sub").c_str(), nullptr)},
            {"delete", DeleteFileA(there.c_str())},
            {"rename", MoveFileExA(there.c_str(), (scratch.path() + "\\renamed.txt").c_str(), 0)},
        };
        for (const auto& r : refused) {
            EXPECT_FALSE(r.done) << r.what;
        }
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        // CREATE_NEW on a name that already exists must report ERROR_FILE_EXISTS, not the access
        // denial that a new name in this folder gets.
        HANDLE existing = CreateFileA(there.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        EXPECT_EQ(existing, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS)) << "what stands there is named first";
        // Opening an existing file for reading does not change the folder, so it is allowed under
        // the protection.
        existing = CreateFileA(there.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(existing, INVALID_HANDLE_VALUE);
        CloseHandle(existing);
    }
    EXPECT_TRUE(DeleteFileA(there.c_str())) << "given back";
}

TEST(FileTimes, DosTimeTakenAsLocalTimeLandsOnTheFile) {
    // The expected seconds below hold only in this zone, so the test stops at once rather than
    // compare against another zone's offsets.
    ASSERT_STREQ(std::getenv("TZ"), "Europe/Berlin") << "run through ctest, which sets the zone";
    ScratchFolder scratch;
    const std::string path = scratch.path() + "\\t.txt";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 2024-07-15 13:45:30 in summer (UTC+2) and 2024-01-15 13:45:30 in winter (UTC+1).
    const struct {
        // A DOS date packs the years since 1980 from bit 9, the month from bit 5 and the day in
        // the low five bits. A DOS time packs the hours from bit 11, the minutes from bit 5 and
        // the seconds halved in the low five bits, so 15 there means 30 seconds. The field utc
        // holds the expected st_mtime.
        WORD date, time;
        long long utc;
    } cases[] = {{static_cast<WORD>((44 << 9) | (7 << 5) | 15), static_cast<WORD>((13 << 11) | (45 << 5) | 15), 1721043930},
                 {static_cast<WORD>((44 << 9) | (1 << 5) | 15), static_cast<WORD>((13 << 11) | (45 << 5) | 15), 1705322730}};
    for (const auto& c : cases) {
        FILETIME local, utc;
        // The DOS value is first read as a local FILETIME and only then shifted to UTC by the
        // zone's offset for that date. So the two cases, with the same wall clock, get offsets one
        // hour apart.
        ASSERT_TRUE(DosDateTimeToFileTime(c.date, c.time, &local));
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        // All three times are set, but only the modification time is read back through stat.
        ASSERT_TRUE(SetFileTime(file, &utc, &utc, &utc));
        struct stat info;
        ASSERT_EQ(stat((scratch / "t.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, c.utc);
    }
    FILETIME unused;
    EXPECT_FALSE(DosDateTimeToFileTime(0, 0, &unused)) << "month 0 is no date";
    CloseHandle(file);
}

TEST(TempAndCurrentFolder, EndWithSeparatorAndReportNeededSize) {
    ScratchFolder scratch;
    // Pointing TMP at the scratch folder makes the expected answer known. It is unset again below.
    setenv("TMP", scratch.path().c_str(), 1);
    char buffer[261];
    // On success, the length counts the trailing / the call adds but not the terminator, so a
    // 20-character folder gives 21.
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer), scratch.path() + "/");
    EXPECT_EQ(length, scratch.path().size() + 1);
    char tiny[4];
    // A four-byte buffer cannot hold the path, so the call returns the size needed including the
    // terminator, one more than the success length: 22 for that same folder.
    EXPECT_EQ(GetTempPathA(sizeof tiny, tiny), scratch.path().size() + 2) << "too small: the size needed";
    unsetenv("TMP");
    // Only a non-zero length is checked, since the test does not fix the process's current folder.
    EXPECT_GT(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
}
