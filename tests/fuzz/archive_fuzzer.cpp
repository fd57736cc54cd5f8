// Fuzz target: arbitrary bytes behind the stub's image, run through a list
// pass and an extract pass into a scratch folder. Nothing may crash, hang, or
// be written anywhere but below that folder.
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

std::string Root;        // holds only the SFX file and the output folder
std::string OutputDir;
std::string SelfImagePath;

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
        if (name != "." && name != ".." && name != "out" && name != "sfx.exe") Fail("written outside the folder", entry->d_name);
    }
    closedir(dir);
}

unsigned Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (static_cast<std::uint32_t>(Le16(p + 2)) << 16); }

// What the archive's central directory, read here independently of the stub,
// says of each file: CRC-32 and size by path (separators as "/", "." parts dropped).
std::multimap<std::string, std::pair<std::uint32_t, std::uint32_t>> DeclaredFiles(const std::uint8_t* data,
                                                                                  std::size_t size) {
    std::multimap<std::string, std::pair<std::uint32_t, std::uint32_t>> files;
    if (size < 22) return files;
    std::size_t end = size - 22;
    while (end > 0 && Le32(data + end) != 0x06054B50u) --end;
    if (Le32(data + end) != 0x06054B50u) return files;
    const std::uint32_t directorySize = Le32(data + end + 12);
    if (directorySize > end) return files;
    for (std::size_t at = end - directorySize; at + 46 <= end && Le32(data + at) == 0x02014B50u;) {
        const unsigned nameLength = Le16(data + at + 28);
        if (at + 46 + nameLength > end) break;
        std::string path, part;
        for (unsigned i = 0; i <= nameLength; ++i) {
            const char c = i < nameLength ? static_cast<char>(data[at + 46 + i]) : '/';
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
    SelfImagePath = Root + "/sfx.exe";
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

    FILE* file = std::fopen(SelfImagePath.c_str(), "wb");
    static const std::uint8_t image[32256] = {};
    std::fwrite(image, 1, sizeof image, file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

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
    CheckFilesMatchTheArchive(OutputDir, "", DeclaredFiles(data, size));
    DestroyWindow(dialog);
    CloseHandle(SelfImage.Handle);
    SelfImage.Handle = INVALID_HANDLE_VALUE;
    CheckRootHoldsOnlyOurFiles();
    return 0;
}
