#include "zip_format.h"

#include <zlib.h>

#include <cstdio>

#include "text.h"

namespace mksfx {

void MarkUtf8Texts(ArchiveEntry& entry) {
    entry.flags &= ~FlagUtf8Name;
    if (!IsAscii(entry.name) || !IsAscii(entry.comment)) entry.flags |= FlagUtf8Name;
    entry.localExtra = WithoutExtraBlock(entry.localExtra, ExtraUnicodePath);
    entry.centralExtra =
        WithoutExtraBlock(WithoutExtraBlock(entry.centralExtra, ExtraUnicodePath), ExtraUnicodeComment);
    if (IsAscii(entry.name)) return;
    // Bit 11 alone is not enough for Info-ZIP's unzip 6.0: it takes the
    // names of MS-DOS-host entries as OEM text even under bit 11, but it
    // honours this field, which here repeats the name.
    std::vector<std::uint8_t> block;
    PutLe16(block, ExtraUnicodePath);
    PutLe16(block, static_cast<std::uint32_t>(5 + entry.name.size()));
    block.push_back(1);  // version
    PutLe32(block, crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(entry.name.data()),
                         static_cast<uInt>(entry.name.size())));
    block.insert(block.end(), entry.name.begin(), entry.name.end());
    entry.localExtra.insert(entry.localExtra.end(), block.begin(), block.end());
    entry.centralExtra.insert(entry.centralExtra.end(), block.begin(), block.end());
}

void ToDosDateTime(std::time_t when, std::uint16_t& dosTime, std::uint16_t& dosDate) {
    std::tm local{};
#ifdef _WIN32
    const bool ok = localtime_s(&local, &when) == 0;
#else
    const bool ok = localtime_r(&when, &local) != nullptr;
#endif
    if (!ok || local.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;
        return;
    }
    if (local.tm_year > 207) {  // the last DOS date: 2107-12-31 23:59:58
        dosTime = (23 << 11) | (59 << 5) | 29;
        dosDate = (127 << 9) | (12 << 5) | 31;
        return;
    }
    dosTime = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    dosDate = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

std::string FormatDosDateTime(std::uint16_t dosTime, std::uint16_t dosDate) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (dosDate >> 9),
                  (dosDate >> 5) & 0x0Fu, dosDate & 0x1Fu, dosTime >> 11, (dosTime >> 5) & 0x3Fu,
                  (dosTime & 0x1Fu) * 2);
    return text;
}

bool HasExtraBlock(const std::vector<std::uint8_t>& extra, std::uint16_t id) {
    unsigned size;
    return FindExtraBlock(extra.data(), static_cast<unsigned>(extra.size()), id, size) != nullptr;
}

std::vector<std::uint8_t> WithoutExtraBlock(const std::vector<std::uint8_t>& extra, std::uint16_t id) {
    std::vector<std::uint8_t> kept;
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::size_t length = ReadLe16(&extra[at + 2]);
        if (at + 4 + length > extra.size()) break;
        if (ReadLe16(&extra[at]) != id) kept.insert(kept.end(), extra.begin() + at, extra.begin() + at + 4 + length);
        at += 4 + length;
    }
    kept.insert(kept.end(), extra.begin() + at, extra.end());
    return kept;
}

}  // namespace mksfx
