#pragma once
// Packing a folder: every file below it becomes one entry, deflated where
// that makes it smaller and stored otherwise.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sfx_writer.h"
#include "zip_format.h"

namespace mksfx {

struct FolderItem {
    std::string name;          // relative, "/" separators; a folder's ends in "/"
    std::filesystem::path path;
    bool isFolder = false;     // an empty folder, kept as a folder entry
};

struct FolderListing {
    std::vector<FolderItem> items;
    std::vector<std::string> skipped;  // warnings: what is not packed and why
};

// Lists the files and empty folders below `folder` in a fixed order (each
// folder's names sorted, files and subfolders mixed); throws InputError
// naming every file whose name the stub could not write.
FolderListing ListFolder(const std::filesystem::path& folder);

// Deflate levels: 0 stores everything; 1 to 9 deflate with zlib; 10 to 12,
// where libdeflate is linked in, with libdeflate's slower and stronger
// encoder (a file over LargestWholeFile bytes with zlib's level 9 instead,
// as libdeflate takes a file whole). Either way the same input gives the
// same bytes.
#ifdef MKSFX_LIBDEFLATE
constexpr int MaxLevel = 12;
constexpr int DefaultLevel = 11;  // as small as 12, and faster (README: against zip -9 and 7-Zip)
#else
constexpr int MaxLevel = 9;
constexpr int DefaultLevel = 9;
#endif
constexpr std::uint64_t LargestWholeFile = 256u << 20;

// Writes one entry per item, at `level` (0 to MaxLevel). Each entry has its
// file's modification time, no later than `latest` when that is given, in its
// DOS fields (as UTC) and its extended timestamp field.
void PackFiles(const FolderListing& listing, int level, SfxWriter& writer, std::vector<ArchiveEntry>& entries,
               std::optional<std::time_t> latest = std::nullopt);

}  // namespace mksfx
