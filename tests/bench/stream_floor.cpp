// stream_floor: a plain Win32 extractor to measure the self-extractor's
// decoding against under Wine. It streams every entry of a ZIP archive into
// FOLDER in 32 KiB pieces, never holding more than that of the archive:
//
//   stream_floor.exe ARCHIVE.zip FOLDER
//
//   stored entries    read and written as they are, without a CRC: the least
//                     any extractor does (the floor);
//   deflated entries  through zlib's inflate (32 KiB reads, a WriteFile per
//                     32 KiB of output, zlib's crc32 checked at the end): what
//                     a plain program built on zlib does.
//
// Entries are taken from the central directory (no comment, no Zip64, names
// without folders). Prints "stream MILLISECONDS" for the loop over the entries.
#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD Piece = 32768;

std::uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "stream_floor: %s (error %lu)\n", what.c_str(), GetLastError());
    std::exit(1);
}

void Seek(HANDLE file, std::uint32_t offset) {
    if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        Die("cannot seek in the archive");
}

void ReadAt(HANDLE file, std::uint32_t offset, void* buffer, DWORD count) {
    DWORD read = 0;
    Seek(file, offset);
    if (!ReadFile(file, buffer, count, &read, nullptr) || read != count) Die("cannot read the archive");
}

struct Entry {
    std::string name;
    std::uint16_t method;
    std::uint32_t crc, compressedSize, localHeader;
};

std::vector<Entry> Entries(HANDLE archive) {
    const DWORD size = GetFileSize(archive, nullptr);
    unsigned char end[22];
    ReadAt(archive, size - 22, end, 22);
    if (Le32(end) != 0x06054B50u) Die("no end record (an archive comment?)");
    std::vector<unsigned char> directory(Le32(end + 12));
    ReadAt(archive, Le32(end + 16), directory.data(), static_cast<DWORD>(directory.size()));
    std::vector<Entry> entries;
    const unsigned char* record = directory.data();
    for (std::uint32_t n = Le16(end + 10); n > 0; --n) {
        if (Le32(record) != 0x02014B50u) Die("bad central record");
        Entry entry;
        entry.name.assign(reinterpret_cast<const char*>(record + 46), Le16(record + 28));
        entry.method = static_cast<std::uint16_t>(Le16(record + 10));
        entry.crc = Le32(record + 16);
        entry.compressedSize = Le32(record + 20);
        entry.localHeader = Le32(record + 42);
        entries.push_back(entry);
        record += 46 + Le16(record + 28) + Le16(record + 30) + Le16(record + 32);
    }
    return entries;
}

void Write(HANDLE file, const void* bytes, DWORD count) {
    DWORD written = 0;
    if (!WriteFile(file, bytes, count, &written, nullptr) || written != count) Die("cannot write");
}

void Stream(HANDLE archive, const Entry& entry, HANDLE out) {
    unsigned char local[30];
    ReadAt(archive, entry.localHeader, local, 30);
    Seek(archive, entry.localHeader + 30 + Le16(local + 26) + Le16(local + 28));
    static unsigned char in[Piece], plain[Piece];
    std::uint32_t left = entry.compressedSize;
    if (entry.method == 0) {
        while (left > 0) {
            const DWORD n = left < Piece ? left : Piece;
            DWORD read = 0;
            if (!ReadFile(archive, in, n, &read, nullptr) || read != n) Die("cannot read " + entry.name);
            Write(out, in, n);
            left -= n;
        }
        return;
    }
    if (entry.method != 8) Die(entry.name + " is neither stored nor deflated");
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Die("zlib does not start");
    uLong crc = crc32(0, Z_NULL, 0);
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.avail_in == 0 && left > 0) {
            const DWORD n = left < Piece ? left : Piece;
            DWORD read = 0;
            if (!ReadFile(archive, in, n, &read, nullptr) || read != n) Die("cannot read " + entry.name);
            z.next_in = in;
            z.avail_in = n;
            left -= n;
        }
        z.next_out = plain;
        z.avail_out = Piece;
        status = inflate(&z, Z_NO_FLUSH);
        const DWORD produced = Piece - z.avail_out;
        Write(out, plain, produced);
        crc = crc32(crc, plain, produced);
        if (status == Z_BUF_ERROR && left == 0) break;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || crc != entry.crc) Die(entry.name + " does not inflate to its CRC-32");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: stream_floor ARCHIVE.zip FOLDER\n");
        return 2;
    }
    HANDLE archive = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (archive == INVALID_HANDLE_VALUE) Die(std::string("cannot open ") + argv[1]);
    const std::vector<Entry> entries = Entries(archive);

    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    CreateDirectoryA(argv[2], nullptr);
    for (const Entry& entry : entries) {
        const std::string target = std::string(argv[2]) + "\\" + entry.name;
        HANDLE out = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
        if (out == INVALID_HANDLE_VALUE) Die("cannot create " + target);
        Stream(archive, entry, out);
        CloseHandle(out);
    }
    QueryPerformanceCounter(&stop);
    CloseHandle(archive);
    std::printf("stream %.0f\n", 1000.0 * static_cast<double>(stop.QuadPart - start.QuadPart) /
                                     static_cast<double>(frequency.QuadPart));
    return 0;
}
