// Fuzz target: arbitrary bytes behind the stub's image, run through a list
// pass and an extract pass into a scratch folder. Nothing may crash, hang, or
// be written or changed anywhere but below that folder: not a file beside
// it, not the folder that holds it, not the folder's own attributes.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "archive/driver.h"
#include "archive/records.h"
#include "archive/selection.h"
#include "decode/crc.h"
#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "runtime/heap.h"
#include "startup/options.h"
#include "startup/startup.h"
#include "runtime/process.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

namespace {

std::string Root;        // holds only the SFX file, the output folder and a file of the user's
std::string TempDir;     // TMP, where the fresh folders of "##" go
std::string OutputDir;
std::string SelfImagePath;
std::string BesidePath;  // the user's file beside the output folder
const char BesideText[] = "the user's own, beside the folder";

void Fail(const char* what, const char* name) {
    std::fprintf(stderr, "archive_fuzzer: %s: %s\n", what, name);
    std::abort();
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    chmod(path, 0777);  // read-only files were made so by the attribute pass
    return remove(path);
}

void RemoveTree(const char* path) { nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void CheckRootHoldsOnlyOurFiles() {
    DIR* dir = opendir(Root.c_str());
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "out" && name != "sfx.exe" && name != "beside.txt")
            Fail("written outside the folder", entry->d_name);
    }
    closedir(dir);
}

// What the attribute pass could change of a path: its mode bits and the
// attributes the platform layer keeps for it.
struct PathState {
    mode_t mode;
    DWORD attributes;
    bool operator==(const PathState& other) const { return mode == other.mode && attributes == other.attributes; }
};

PathState StateOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return {info.st_mode, GetFileAttributesA(path.c_str())};
}

// The paths outside the output folder, and the folder itself, as they stand.
std::vector<PathState> Surroundings() {
    return {StateOf(Root), StateOf(SelfImagePath), StateOf(BesidePath), StateOf(OutputDir)};
}

void CheckBesideFileUnchanged() {
    char text[sizeof BesideText] = {};
    FILE* file = std::fopen(BesidePath.c_str(), "rb");
    const std::size_t read = file != nullptr ? std::fread(text, 1, sizeof text, file) : 0;
    if (file != nullptr) std::fclose(file);
    if (read != sizeof BesideText - 1 || std::memcmp(text, BesideText, read) != 0)
        Fail("a file beside the folder changed", BesidePath.c_str());
}

unsigned Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (static_cast<std::uint32_t>(Le16(p + 2)) << 16); }

// An entry's name as unzip and 7-Zip read it from its central record: UTF-8
// with flag bit 11; otherwise the first Info-ZIP Unicode Path field (0x7075),
// when it is of version 1 and its CRC-32 is the stored name's; otherwise the
// stored bytes in code page 437.
std::string CentralName(const std::uint8_t* record, const std::uint8_t* end) {
    const unsigned nameLength = Le16(record + 28), extraLength = Le16(record + 30);
    const std::string stored(reinterpret_cast<const char*>(record + 46), nameLength);
    if (Le16(record + 8) & 0x0800) return stored;
    const std::uint8_t* extra = record + 46 + nameLength;
    const std::uint8_t* extraEnd = extra + extraLength <= end ? extra + extraLength : end;
    for (const std::uint8_t* block = extra; block + 4 <= extraEnd;) {
        const unsigned size = Le16(block + 2);
        if (block + 4 + size > extraEnd) break;
        if (Le16(block) == 0x7075) {
            const std::uint32_t crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
            if (size >= 5 && block[4] == 1 && Le32(block + 5) == crc)
                return std::string(reinterpret_cast<const char*>(block + 9), size - 5);
            break;  // only the first counts
        }
        block += 4 + size;
    }
    // Code page 437, by the platform layer's table.
    std::vector<WCHAR> wide(stored.size() + 1);
    const int units = MultiByteToWideChar(437, 0, stored.data(), static_cast<int>(stored.size()), wide.data(),
                                          static_cast<int>(wide.size()));
    std::string utf8(3 * stored.size() + 1, '\0');
    utf8.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[0],
                                                             static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
}

// What the archive's central directory, read here independently of the stub,
// says of each file: CRC-32 and size by path (separators as "/", "." parts dropped).
std::multimap<std::string, std::pair<std::uint32_t, std::uint32_t>> DeclaredFiles(const std::uint8_t* data,
                                                                                  std::size_t size) {
    std::multimap<std::string, std::pair<std::uint32_t, std::uint32_t>> files;
    // The end record as the stub finds it: the last whose comment reaches to
    // the end (give or take 7 bytes), else the last whose comment fits.
    if (size < 22) return files;
    std::size_t end = SIZE_MAX;
    for (std::size_t slack : {std::size_t{7}, size}) {
        for (std::size_t at = size - 22 + 1; at-- > 0 && end == SIZE_MAX;) {
            const std::size_t behind = size - at - 22, comment = Le16(data + at + 20);
            if (Le32(data + at) == 0x06054B50u && comment <= behind && behind - comment <= slack) end = at;
        }
    }
    if (end == SIZE_MAX) return files;
    const std::uint32_t directorySize = Le32(data + end + 12);
    if (directorySize > end) return files;
    for (std::size_t at = end - directorySize; at + 46 <= end && Le32(data + at) == 0x02014B50u;) {
        const unsigned nameLength = Le16(data + at + 28);
        if (at + 46 + nameLength > end) break;
        const std::string name = CentralName(data + at, data + end);
        std::string path, part;
        for (std::size_t i = 0; i <= name.size(); ++i) {
            const char c = i < name.size() ? name[i] : '/';
            if (c != '/' && c != '\\') { part += c; continue; }
            if (!part.empty() && part != ".") path += (path.empty() ? "" : "/") + part;
            part.clear();
        }
        files.insert({path, {Le32(data + at + 16), Le32(data + at + 24)}});
        at += 46 + nameLength + Le16(data + at + 30) + Le16(data + at + 32);
    }
    return files;
}

// Every file the pass leaves is one the archive holds, whole: an entry that
// fails leaves nothing (no part of itself, no temporary file), whether the
// pass succeeds or not.
void CheckFilesMatchTheArchive(const std::string& folder, const std::string& relative,
                               const std::multimap<std::string, std::pair<std::uint32_t, std::uint32_t>>& declared) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name, key = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            CheckFilesMatchTheArchive(path, key, declared);
            continue;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) Fail("cannot read back", key.c_str());
        std::fclose(file);
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
        bool matched = false;
        for (auto it = declared.lower_bound(key); it != declared.end() && it->first == key; ++it)
            matched = matched || (it->second.first == crc && it->second.second == bytes.size());
        if (!matched) Fail("a file left does not match the archive", key.c_str());
    }
    closedir(dir);
}

// Made on the first input, so the plain replay main() needs no set-up call.
// libFuzzer ends a timed run without the exit handlers, so the folder is then
// left behind: a runner that cleans up after itself names the folder it goes in.
void Initialise() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* base = std::getenv("SFX_FUZZ_SCRATCH");
    if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0') base = "/tmp";
    std::string pattern = std::string(base) + "/sfx-archive-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) Fail("cannot make a scratch folder in", base);
    Root = pattern;
    std::atexit([] { RemoveTree(Root.c_str()); });
    OutputDir = Root + "/out";
    // An options block with the folder "##" makes a fresh folder in the
    // temporary folder: one of our own beside the scratch folder, emptied
    // before each input, so that a write into the scratch folder still shows.
    std::string temp = std::string(base) + "/sfx-archive-fuzz-temp-XXXXXX";
    if (mkdtemp(&temp[0]) == nullptr) Fail("cannot make a temporary folder in", base);
    TempDir = temp;
    std::atexit([] { RemoveTree(TempDir.c_str()); });
    setenv("TMP", TempDir.c_str(), 1);
    SelfImagePath = Root + "/sfx.exe";
    BesidePath = Root + "/beside.txt";
    FILE* beside = std::fopen(BesidePath.c_str(), "wb");
    std::fwrite(BesideText, 1, sizeof BesideText - 1, beside);
    std::fclose(beside);
    AllocateTextBuffers();
    CrcTable = static_cast<std::uint32_t*>(GetMem(CrcTableAllocation));
    BuildCrcTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Initialise();
    if (size > 1 << 20) return 0;
    RemoveTree(OutputDir.c_str());
    if (mkdir(OutputDir.c_str(), 0777) != 0) Fail("cannot make", OutputDir.c_str());
    RemoveTree(TempDir.c_str());
    if (mkdir(TempDir.c_str(), 0777) != 0) Fail("cannot make", TempDir.c_str());

    FILE* file = std::fopen(SelfImagePath.c_str(), "wb");
    static const std::uint8_t image[32256] = {};
    std::fwrite(image, 1, sizeof image, file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const std::vector<PathState> before = Surroundings();
    headless::Reset();
    headless::WhenDialogOpens("PASSWD", [](HWND d) { headless::Type(d, 101, "pw"); headless::PressEnter(d); }, true);
    StartRun(CreateFileA(SelfImagePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    std::strcpy(ExtractPass.ExtractFolder, OutputDir.c_str());
    ExtractPass.OverwriteExisting = true;
    const HWND dialog = CreateDialogParamA(InstanceHandle, "MAINDIALOG", nullptr, nullptr, 0);
    ExtractEntries(dialog, MainListId, true);
    SelectAll(GetDlgItem(dialog, MainListId));
    ExtractEntries(dialog, MainListId, false);
    CheckRootHoldsOnlyOurFiles();
    CheckBesideFileUnchanged();
    if (!(Surroundings() == before)) Fail("the attributes of the folder or of a path outside it changed", Root.c_str());
    CheckFilesMatchTheArchive(OutputDir, "", DeclaredFiles(data, size));
    DestroyWindow(dialog);
    CloseHandle(SelfImage.Handle);
    SelfImage.Handle = INVALID_HANDLE_VALUE;
    return 0;
}
