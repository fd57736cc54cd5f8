#include "zip_format.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "errors.h"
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
    std::tm utc{};
#ifdef _WIN32
    const bool ok = gmtime_s(&utc, &when) == 0;
#else
    const bool ok = gmtime_r(&when, &utc) != nullptr;
#endif
    if (!ok || utc.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;
        return;
    }
    if (utc.tm_year > 207) {  // the last DOS date: 2107-12-31 23:59:58
        dosTime = (23 << 11) | (59 << 5) | 29;
        dosDate = (127 << 9) | (12 << 5) | 31;
        return;
    }
    dosTime = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
    dosDate = static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
}

std::vector<std::uint8_t> ExtendedTimestampBlock(std::time_t modified) {
    std::vector<std::uint8_t> block;
    if (modified < 0 || modified > 0x7FFFFFFF) return block;
    PutLe16(block, ExtraExtendedTimestamp);
    PutLe16(block, 5);
    block.push_back(1);  // the modification time follows
    PutLe32(block, static_cast<std::uint32_t>(modified));
    return block;
}

std::optional<std::time_t> SourceDateEpoch() {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr || *value == '\0') return std::nullopt;
    const std::string text = value;
    if (text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("SOURCE_DATE_EPOCH is \"" + Shown(text) + "\", not a number of seconds since 1970");
    return static_cast<std::time_t>(std::stoll(text));
}

namespace {

// The times of the extended timestamp field in `extra` no later than
// `latest`. A local field may hold three times, as its flags say; a central
// one at most the modification time, whatever its flags say.
void ClampExtendedTimestamp(std::vector<std::uint8_t>& extra, bool local, std::time_t latest) {
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::size_t length = ReadLe16(&extra[at + 2]);
        if (at + 4 + length > extra.size()) return;
        if (ReadLe16(&extra[at]) == ExtraExtendedTimestamp && length >= 1) {
            const unsigned flags = extra[at + 4];
            std::size_t time = at + 5;
            for (unsigned bit = 0; bit < (local ? 3u : 1u); ++bit) {
                if ((flags & (1u << bit)) == 0) continue;
                if (time + 4 > at + 4 + length) break;
                const std::int64_t value = static_cast<std::int32_t>(ReadLe32(&extra[time]));
                if (value > latest) {
                    const auto clamped = static_cast<std::uint32_t>(latest);
                    for (int i = 0; i < 4; ++i) extra[time + i] = static_cast<std::uint8_t>(clamped >> (8 * i));
                }
                time += 4;
            }
        }
        at += 4 + length;
    }
}

// The modification time of the extended timestamp field in `extra`.
std::optional<std::int64_t> ExtendedModificationTime(const std::vector<std::uint8_t>& extra) {
    unsigned size = 0;
    const std::uint8_t* block = FindExtraBlock(extra.data(), static_cast<unsigned>(extra.size()), ExtraExtendedTimestamp, size);
    if (block == nullptr || size < 5 || (block[0] & 1) == 0) return std::nullopt;
    return static_cast<std::int32_t>(ReadLe32(block + 1));
}

}  // namespace

void ClampEntryTimes(ArchiveEntry& entry, std::time_t latest) {
    std::uint16_t time = 0, date = 0;
    ToDosDateTime(latest, time, date);
    // The password check byte of such an entry is its time's high byte.
    const bool timeChecksPassword = (entry.flags & FlagEncrypted) != 0 && (entry.flags & FlagDataDescriptor) != 0;
    // The DOS fields name no zone: the extended timestamp, when there is
    // one, says whether the entry is later; otherwise they are read as UTC.
    const std::optional<std::int64_t> modified = ExtendedModificationTime(entry.localExtra);
    const bool later = modified ? *modified > latest
                                : (std::uint32_t{entry.dosDate} << 16 | entry.dosTime) > (std::uint32_t{date} << 16 | time);
    if (!timeChecksPassword && later) {
        entry.dosDate = date;
        entry.dosTime = time;
    }
    if (latest >= 0 && latest <= 0x7FFFFFFF) {
        ClampExtendedTimestamp(entry.localExtra, true, latest);
        ClampExtendedTimestamp(entry.centralExtra, false, latest);
    }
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
