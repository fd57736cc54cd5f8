// write_floor: the least a Windows program must do to write the files of a
// ZIP archive, as the floor for the self-extractor's times under Wine.
//
//   write_floor.exe STORED.zip FOLDER
//
// STORED.zip holds the files stored (zip -0), so nothing is decoded. The whole
// archive is read into memory first; then, timed, every file is written below
// FOLDER with CreateFileA, WriteFile, SetFileTime (its DOS time) and
// CloseHandle, each folder made with CreateDirectoryA when the loop first
// needs it. Prints "floor MILLISECONDS" for the timed loop alone.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }

struct Entry {
    std::string name;  // with backslashes
    const unsigned char* data;
    std::uint32_t size;
    WORD time, date;
};

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "write_floor: %s (error %lu)\n", what.c_str(), GetLastError());
    std::exit(1);
}

std::vector<unsigned char> ReadWhole(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) Die(std::string("cannot open ") + path);
    std::vector<unsigned char> bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
        Die(std::string("cannot read ") + path);
    CloseHandle(file);
    return bytes;
}

// The entries from the central directory; the archive has no comment.
std::vector<Entry> Entries(const std::vector<unsigned char>& zip) {
    if (zip.size() < 22) Die("not a ZIP archive");
    const unsigned char* end = zip.data() + zip.size() - 22;
    if (Le32(end) != 0x06054B50u) Die("no end record (an archive comment?)");
    const unsigned char* record = zip.data() + Le32(end + 16);
    std::vector<Entry> entries;
    for (std::uint32_t n = Le16(end + 10); n > 0; --n) {
        if (Le32(record) != 0x02014B50u) Die("bad central record");
        if (Le16(record + 10) != 0) Die("an entry is not stored: make the archive with zip -0");
        Entry entry;
        entry.name.assign(reinterpret_cast<const char*>(record + 46), Le16(record + 28));
        for (char& c : entry.name) c = c == '/' ? '\\' : c;
        entry.size = Le32(record + 20);
        entry.time = static_cast<WORD>(Le16(record + 12));
        entry.date = static_cast<WORD>(Le16(record + 14));
        const unsigned char* local = zip.data() + Le32(record + 42);
        entry.data = local + 30 + Le16(local + 26) + Le16(local + 28);
        entries.push_back(entry);
        record += 46 + Le16(record + 28) + Le16(record + 30) + Le16(record + 32);
    }
    return entries;
}

// Makes each folder of `path` below `base` that the loop has not made yet.
void MakeFolders(const std::string& base, const std::string& path, std::string& lastMade) {
    if (path == lastMade) return;
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA((base + path.substr(0, at)).c_str(), nullptr);
    CreateDirectoryA((base + path).c_str(), nullptr);
    lastMade = path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_floor STORED.zip FOLDER\n");
        return 2;
    }
    const std::vector<unsigned char> zip = ReadWhole(argv[1]);
    const std::vector<Entry> entries = Entries(zip);
    const std::string base = std::string(argv[2]) + "\\";

    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    CreateDirectoryA(argv[2], nullptr);
    std::string lastMade;
    for (const Entry& entry : entries) {
        const size_t slash = entry.name.rfind('\\');
        if (slash == entry.name.size() - 1) {
            MakeFolders(base, entry.name.substr(0, slash), lastMade);
            continue;
        }
        if (slash != std::string::npos) MakeFolders(base, entry.name.substr(0, slash), lastMade);
        const std::string target = base + entry.name;
        HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) Die("cannot create " + target);
        DWORD written = 0;
        if (!WriteFile(file, entry.data, entry.size, &written, nullptr) || written != entry.size)
            Die("cannot write " + target);
        FILETIME local, utc;
        DosDateTimeToFileTime(entry.date, entry.time, &local);
        LocalFileTimeToFileTime(&local, &utc);
        SetFileTime(file, &utc, &utc, &utc);
        CloseHandle(file);
    }
    QueryPerformanceCounter(&stop);
    std::printf("floor %.0f\n", 1000.0 * static_cast<double>(stop.QuadPart - start.QuadPart) /
                                    static_cast<double>(frequency.QuadPart));
    return 0;
}
