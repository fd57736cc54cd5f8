/*
 * Reads the resource tree of a PE32 or PE32+ image into a flat list of Resource values, and
 * replaces the image's resource section with one built from such a list. ReadHeaders turns the DOS
 * header, PE header, optional header and section table into a Headers value, checking each offset
 * against the file, and FileOffset maps image addresses to file offsets through the sections' raw
 * bytes. DirectoryReader walks the type, name and language levels recursively and copies out each
 * data entry's bytes. ReplaceResources checks that the resource section comes last and holds
 * nothing else, groups the resources in sorted maps, has BuildSection lay out the new bytes, and
 * then patches the headers and the checksum.
 */
#include "resources.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "errors.h"
#include "runtime/little_endian.h"
#include "zip_format.h"

namespace mksfx {

ResourceId ResourceId::Number(std::uint16_t number) {
    ResourceId id;
    id.number = number;
    return id;
}

ResourceId ResourceId::Text(const std::u16string& text) {
    ResourceId id;
    id.text = text;
    return id;
}

bool ResourceId::operator<(const ResourceId& other) const {
    // Texts sort before numbers: when exactly one side is a text, this side is smaller only if it
    // is the text, so Text(u"A") < Number(1) holds and Number(1) < Text(u"A") does not.
    if (IsText() != other.IsText()) return IsText();
    // Texts compare unit by unit as char16_t values, so the order is case-sensitive; numbers
    // compare by value.
    return IsText() ? text < other.text : number < other.number;
}

namespace {

// ------------------------------------------------------------ the headers --

constexpr std::uint32_t ResourceDirectoryIndex = 2;
// Entry 4 of the data directory holds a file offset rather than an image address, so the overlap
// check in ReplaceResources skips it.
constexpr std::uint32_t SecurityDirectoryIndex = 4;
constexpr std::uint32_t SectionHeaderSize = 40;
// The section-characteristics flag for initialised data; only such a section's size counts towards
// the optional header's initialised-data total.
constexpr std::uint32_t InitialisedData = 0x40;

struct Section {
    // The header offset also tells sections apart in ReplaceResources, and it is where the
    // rewritten sizes are stored.
    std::size_t header = 0;  // where its header lies in the image
    std::uint32_t virtualSize = 0, address = 0, rawSize = 0, rawStart = 0, characteristics = 0;
    // Takes the larger of the two sizes: for address 0x5000, virtualSize 0x180 and rawSize 0x200,
    // it gives 0x5200.
    std::uint32_t MemoryEnd() const { return address + std::max(virtualSize, rawSize); }
};

// The headers of a PE32 or PE32+ image, as far as resources concern them.
struct Headers {
    std::size_t optional = 0;     // the optional header
    std::size_t directories = 0;  // the data directory
    // Clamped in ReadHeaders so that no entry read through DirectoryEntry lies past the optional
    // header.
    std::uint32_t directoryCount = 0;
    std::uint32_t sectionAlignment = 0, fileAlignment = 0;
    std::vector<Section> sections;

    // Each data-directory entry takes 8 bytes, an address and then a size, so index 2 lies at
    // directories + 16.
    std::size_t DirectoryEntry(std::uint32_t index) const { return directories + 8 * index; }
};

// Neither reader checks bounds; the caller must already know that the 4 or 2 bytes at `at` lie
// inside the image.
std::uint32_t Get32(const std::vector<std::uint8_t>& image, std::size_t at) { return ReadLe32(&image[at]); }
std::uint16_t Get16(const std::vector<std::uint8_t>& image, std::size_t at) { return ReadLe16(&image[at]); }
void Put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    // Writes the lowest byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
    // Works in 64 bits so the sum cannot wrap before dividing; the alignment must not be zero.
    // AlignUp(0x1234, 0x200) = 0x1433 / 0x200 * 0x200 = 0x1400.
    return static_cast<std::uint32_t>((value + alignment - 1) / alignment * alignment);
}

Headers ReadHeaders(const std::vector<std::uint8_t>& image, const std::string& what) {
    // Declared to return Headers so that every check can read `return fail(...)`, although it
    // always throws.
    auto fail = [&](const std::string& problem) -> Headers {
        throw InputError(what + " is not a Windows program mksfx can brand: " + problem);
    };
    // 64 bytes is the DOS header, whose field at 0x3C gives the PE header's offset.
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') return fail("it has no DOS header");
    const std::uint32_t pe = Get32(image, 0x3C);
    // The PE header needs 24 bytes, the 4-byte signature and the 20-byte file header; because the
    // size is at least 64, the subtraction cannot wrap.
    if (pe > image.size() - 24 || Get32(image, pe) != 0x4550) return fail("it has no PE header");
    Headers headers;
    headers.optional = pe + 24;
    // The file header keeps the optional header's size at offset 20 and the section count at
    // offset 6.
    const std::uint16_t optionalSize = Get16(image, pe + 20);
    const std::size_t table = headers.optional + optionalSize;
    const std::uint16_t count = Get16(image, pe + 6);
    // At least 2 bytes are needed to read the magic, and the whole section table must lie inside
    // the file.
    if (optionalSize < 2 || table + SectionHeaderSize * count > image.size()) return fail("its headers are cut short");
    const std::uint16_t magic = Get16(image, headers.optional);
    // The magic 0x10B (PE32) puts the count of directories at offset 92, and 0x20B (PE32+) puts it
    // at 108; any other magic gives offset 0, which the next check rejects.
    const std::size_t countField = headers.optional + (magic == 0x10B ? 92 : magic == 0x20B ? 108 : 0);
    if (countField == headers.optional || countField + 4 > table) return fail("its optional header is not PE32 or PE32+");
    headers.directories = countField + 4;
    // A count larger than the optional header can hold is cut down: a PE32 optional header of 224
    // bytes has its directories at offset 96, so (224 - 96) / 8 = 16 entries at most.
    headers.directoryCount = std::min<std::uint32_t>(Get32(image, countField),
                                                     static_cast<std::uint32_t>((table - headers.directories) / 8));
    headers.sectionAlignment = Get32(image, headers.optional + 32);
    headers.fileAlignment = Get32(image, headers.optional + 36);
    // Both alignments later divide in AlignUp, so zero must be refused here.
    if (headers.fileAlignment == 0 || headers.sectionAlignment == 0) return fail("its alignments are zero");
    for (std::uint16_t i = 0; i < count; ++i) {
        Section section;
        section.header = table + SectionHeaderSize * i;
        section.virtualSize = Get32(image, section.header + 8);
        section.address = Get32(image, section.header + 12);
        section.rawSize = Get32(image, section.header + 16);
        section.rawStart = Get32(image, section.header + 20);
        // A section header keeps its virtual size at 8, address at 12, raw size at 16, raw start
        // at 20 and characteristics at 36.
        section.characteristics = Get32(image, section.header + 36);
        // Summed in 64 bits so that it cannot wrap; sections without raw bytes are not checked.
        // Because of this check, every offset FileOffset returns lies inside the file.
        if (section.rawSize != 0 && (static_cast<std::uint64_t>(section.rawStart) + section.rawSize > image.size()))
            return fail("a section reaches past the end of the file");
        headers.sections.push_back(section);
    }
    return headers;
}

// The file offset of `count` bytes at the address, or an InputError.
std::size_t FileOffset(const Headers& headers, std::uint32_t address, std::uint32_t count, const std::string& what) {
    for (const Section& section : headers.sections) {
        // Only a section's raw bytes count, so an address in its zero-filled tail beyond rawSize
        // lies in no section; the subtraction is written so that it cannot wrap.
        if (address < section.address || address - section.address >= section.rawSize) continue;
        // A range that starts in a section but runs past its raw end is not looked up in any later
        // section. Example: for address 0x3000, rawSize 0x200 and rawStart 0x1400, address 0x3010
        // with count 0x10 gives 0x1410.
        if (count > section.rawSize - (address - section.address)) break;
        return section.rawStart + (address - section.address);
    }
    // Room for "0x", eight hex digits and the terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", address);
    throw InputError(what + " has a damaged resource directory: " + std::to_string(count) + " bytes at address " +
                     hex + " lie in no section of the file");
}

// ---------------------------------------------------- reading the directory --

// A directory of the resource tree; entries lead to further directories or,
// at the third level, to data entries.
class DirectoryReader {
public:
    // Keeps references only, so image, headers and what must outlive the reader.
    DirectoryReader(const std::vector<std::uint8_t>& image, const Headers& headers, std::uint32_t rootAddress,
                    std::uint32_t size, const std::string& what)
        : image_(image), headers_(headers), root_(rootAddress), size_(size), what_(what) {}

    // Begins at the root (offset 0, level 0) with an empty path, appending resources in the
    // directory's own order.
    void Read(std::vector<Resource>& resources) { ReadDirectory(0, 0, Resource(), resources); }

private:
    [[noreturn]] void Damaged(const std::string& problem) const {
        throw InputError(what_ + " has a damaged resource directory: " + problem);
    }
    // The offset is relative to the directory's root; it must first lie within the directory's
    // declared size, and only then is it mapped through the sections. The test is written so that
    // it cannot wrap.
    std::size_t At(std::uint32_t offset, std::uint32_t count) const {
        if (offset > size_ || count > size_ - offset) Damaged("an entry points past the directory's end");
        return FileOffset(headers_, root_ + offset, count, what_);
    }

    ResourceId IdOf(std::uint32_t field) const {
        // With the high bit clear the field is a number, and only its low 16 bits are kept.
        if ((field & 0x80000000u) == 0) return ResourceId::Number(static_cast<std::uint16_t>(field));
        const std::uint32_t offset = field & 0x7FFFFFFFu;
        // With the high bit set, the low 31 bits give the offset from the root of a 16-bit length,
        // followed by that many UTF-16 units.
        const std::uint16_t length = Get16(image_, At(offset, 2));
        const std::size_t text = At(offset + 2, 2u * length);
        std::u16string units;
        for (std::uint16_t i = 0; i < length; ++i) units.push_back(static_cast<char16_t>(Get16(image_, text + 2 * i)));
        // An empty text would turn into a number, because ResourceId treats empty text as meaning
        // "number".
        if (units.empty()) Damaged("a resource has an empty name");
        return ResourceId::Text(units);
    }

    // Path is passed by value, so the type and name a recursive call sets never reach its caller's
    // later entries.
    void ReadDirectory(std::uint32_t offset, int level, Resource path, std::vector<Resource>& resources) {
        const std::size_t table = At(offset, 16);
        // The header keeps the count of named entries at 12 and of numbered entries at 14; both
        // kinds are read as one run of entries.
        const std::uint32_t count = std::uint32_t{Get16(image_, table + 12)} + Get16(image_, table + 14);
        const std::size_t entries = At(offset + 16, 8 * count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t name = Get32(image_, entries + 8 * i);
            const std::uint32_t target = Get32(image_, entries + 8 * i + 4);
            // In the target, the high bit marks a subdirectory and its low 31 bits give that
            // subdirectory's offset from the root; without the bit, the target is the offset of a
            // data entry.
            const bool directory = (target & 0x80000000u) != 0;
            // Type, name, language: a tree of exactly three levels, which
            // also keeps a directory that points at itself from looping.
            if (directory != (level < 2)) Damaged("its tree is not three levels deep");
            if (level == 0) path.type = IdOf(name);
            if (level == 1) path.name = IdOf(name);
            if (directory) {
                ReadDirectory(target & 0x7FFFFFFFu, level + 1, path, resources);
                continue;
            }
            // Language entries must carry numbers, since Resource keeps the language as a 16-bit
            // value.
            if ((name & 0x80000000u) != 0) Damaged("a language is named by a text");
            Resource resource = path;
            resource.language = static_cast<std::uint16_t>(name);
            // A data entry is 16 bytes: the data's image address, its length, its code page and a
            // reserved field.
            const std::size_t entry = At(target, 16);
            const std::uint32_t address = Get32(image_, entry), length = Get32(image_, entry + 4);
            resource.codePage = Get32(image_, entry + 8);
            // The data address is an image address, not an offset from the root, so it is mapped
            // directly rather than through At.
            const std::size_t data = FileOffset(headers_, address, length, what_);
            // The bytes are copied, so the list does not depend on the image once Read returns.
            resource.data.assign(image_.begin() + data, image_.begin() + data + length);
            resources.push_back(std::move(resource));
        }
    }

    const std::vector<std::uint8_t>& image_;
    const Headers& headers_;
    std::uint32_t root_, size_;
    const std::string& what_;
};

// ---------------------------------------------------- writing the directory --

// The resources grouped as the directory lists them.
using LanguageMap = std::map<std::uint16_t, const Resource*>;
using NameMap = std::map<ResourceId, LanguageMap>;
using TypeMap = std::map<ResourceId, NameMap>;

// Writes only bytes 12 to 15, relying on `out` being zero-filled for the rest; texts go in the low
// 16 bits and numbers in the high ones, so 1 text and 3 numbers give bytes 01 00 03 00.
void PutDirectoryHeader(std::vector<std::uint8_t>& out, std::size_t at, std::size_t texts, std::size_t numbers) {
    // Characteristics, time stamp (0: the same resources give the same
    // bytes), version 0.0, then the two counts.
    Put32(out, at + 12, static_cast<std::uint32_t>(texts | numbers << 16));
}

template <typename Map>
std::size_t TextCount(const Map& map) {
    // Text keys sort first in these maps, so they match the directory's rule of named entries
    // before numbered ones.
    return static_cast<std::size_t>(
        std::count_if(map.begin(), map.end(), [](const auto& item) { return item.first.IsText(); }));
}

// The section's bytes for the resources, laid out as linkers lay them out:
// the directory tables (breadth first), the data entries, the names, then
// the data, each piece at an 8-byte boundary.
std::vector<std::uint8_t> BuildSection(const TypeMap& types, std::uint32_t sectionAddress) {
    // Each table is a 16-byte header plus 8 bytes per entry. Example: 1 type with 2 names of 1
    // language each gives 24 + 32 + 24 + 24 = 104, and the 2 data entries put the texts at 104 +
    // 32 = 136.
    std::size_t directoriesSize = 16 + 8 * types.size();
    std::size_t dataEntries = 0;
    for (const auto& [type, names] : types) {
        directoriesSize += 16 + 8 * names.size();
        for (const auto& [name, languages] : names) {
            directoriesSize += 16 + 8 * languages.size();
            dataEntries += languages.size();
        }
    }
    // A text used both as a type and as a name is stored once and shares a single offset.
    std::map<std::u16string, std::uint32_t> textOffsets;
    std::size_t textsSize = 0;
    const std::size_t textsStart = directoriesSize + 16 * dataEntries;
    auto noteText = [&](const ResourceId& id) {
        // Only the first sighting records an offset; each string takes a 2-byte length and 2 bytes
        // per unit.
        if (id.IsText() && textOffsets.emplace(id.text, static_cast<std::uint32_t>(textsStart + textsSize)).second)
            textsSize += 2 + 2 * id.text.size();
    };
    for (const auto& [type, names] : types) {
        noteText(type);
        for (const auto& [name, languages] : names) noteText(name);
    }
    // The texts are packed without padding between them; only the start of the data is rounded up
    // to 8.
    std::size_t dataStart = AlignUp(textsStart + textsSize, 8);
    std::size_t total = dataStart;
    for (const auto& [type, names] : types)
        for (const auto& [name, languages] : names)
            for (const auto& [language, resource] : languages) total = AlignUp(total + resource->data.size(), 8);

    // Zero fill supplies the padding and every header field that is never written.
    std::vector<std::uint8_t> out(total, 0);
    // Iterates in text order, not in the order offsets were handed out, which does not matter
    // because each offset is already fixed.
    for (const auto& [text, offset] : textOffsets) {
        out[offset] = static_cast<std::uint8_t>(text.size());
        out[offset + 1] = static_cast<std::uint8_t>(text.size() >> 8);
        for (std::size_t i = 0; i < text.size(); ++i) {
            out[offset + 2 + 2 * i] = static_cast<std::uint8_t>(text[i]);
            out[offset + 3 + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        }
    }
    auto idField = [&](const ResourceId& id) {
        // Every text ID was recorded by noteText, so `at` finds it; a text field is the high bit
        // together with its string's offset.
        return id.IsText() ? 0x80000000u | textOffsets.at(id.text) : std::uint32_t{id.number};
    };

    // Root at 0; the type directories behind it; the name directories
    // behind those; the data entries behind all of them.
    std::size_t nextDirectory = 16 + 8 * types.size();
    // Data entries follow the last directory table, in the same order as the language directories
    // are written.
    std::size_t nextEntry = directoriesSize;
    std::size_t nextData = dataStart;
    PutDirectoryHeader(out, 0, TextCount(types), types.size() - TextCount(types));
    std::size_t rootEntry = 16;
    // The type directories' places are remembered and filled in only after the root, so that
    // tables appear breadth first.
    std::vector<std::pair<std::size_t, const NameMap*>> typeDirectories;
    for (const auto& [type, names] : types) {
        Put32(out, rootEntry, idField(type));
        // The high bit marks a subdirectory; offsets are relative to the section's start.
        Put32(out, rootEntry + 4, 0x80000000u | static_cast<std::uint32_t>(nextDirectory));
        typeDirectories.emplace_back(nextDirectory, &names);
        nextDirectory += 16 + 8 * names.size();
        rootEntry += 8;
    }
    std::vector<std::pair<std::size_t, const LanguageMap*>> nameDirectories;
    for (const auto& [at, names] : typeDirectories) {
        PutDirectoryHeader(out, at, TextCount(*names), names->size() - TextCount(*names));
        std::size_t entry = at + 16;
        for (const auto& [name, languages] : *names) {
            Put32(out, entry, idField(name));
            Put32(out, entry + 4, 0x80000000u | static_cast<std::uint32_t>(nextDirectory));
            nameDirectories.emplace_back(nextDirectory, &languages);
            nextDirectory += 16 + 8 * languages.size();
            entry += 8;
        }
    }
    for (const auto& [at, languages] : nameDirectories) {
        // Language directories list only numbers, so their named count is 0.
        PutDirectoryHeader(out, at, 0, languages->size());
        std::size_t entry = at + 16;
        for (const auto& [language, resource] : *languages) {
            Put32(out, entry, language);
            // With no high bit, this entry points at a data entry rather than at a directory.
            Put32(out, entry + 4, static_cast<std::uint32_t>(nextEntry));
            // A data entry needs an image address, so the section's address is added to the
            // offset.
            Put32(out, nextEntry, sectionAddress + static_cast<std::uint32_t>(nextData));
            Put32(out, nextEntry + 4, static_cast<std::uint32_t>(resource->data.size()));
            Put32(out, nextEntry + 8, resource->codePage);
            std::copy(resource->data.begin(), resource->data.end(), out.begin() + static_cast<std::ptrdiff_t>(nextData));
            nextData = AlignUp(nextData + resource->data.size(), 8);
            nextEntry += 16;
            entry += 8;
        }
    }
    return out;
}

}  // namespace

std::uint32_t ImageChecksum(const std::vector<std::uint8_t>& image, std::size_t checksumField) {
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < image.size(); at += 2) {
        // For an odd length, the last byte forms a word with a zero high byte.
        std::uint32_t word = image[at] | (at + 1 < image.size() ? image[at + 1] << 8 : 0);
        // The 4 bytes of the checksum field count as zero, so a stored checksum does not change
        // the result.
        if (at >= checksumField && at < checksumField + 4) word = 0;
        sum += word;
        // Folding after each word keeps the sum within 17 bits. Example: bytes 01 02 03, with the
        // field elsewhere, give 0x0201 + 0x0003 = 0x0204, and adding the length gives 0x0207.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + image.size());
}

std::vector<Resource> ReadResources(const std::vector<std::uint8_t>& image, const std::string& what) {
    const Headers headers = ReadHeaders(image, what);
    std::vector<Resource> resources;
    // An image whose directory has no resource entry yields an empty list rather than an error.
    if (headers.directoryCount <= ResourceDirectoryIndex) return resources;
    const std::uint32_t address = Get32(image, headers.DirectoryEntry(ResourceDirectoryIndex));
    const std::uint32_t size = Get32(image, headers.DirectoryEntry(ResourceDirectoryIndex) + 4);
    if (address == 0 || size == 0) return resources;
    DirectoryReader(image, headers, address, size, what).Read(resources);
    return resources;
}

void ReplaceResources(std::vector<std::uint8_t>& image, const std::vector<Resource>& resources,
                      const std::string& what) {
    const Headers headers = ReadHeaders(image, what);
    auto refuse = [&](const std::string& problem) {
        throw InputError(what + ": mksfx cannot give it new resources: " + problem);
    };
    if (headers.directoryCount <= ResourceDirectoryIndex) refuse("its headers have no entry for resources");
    const std::size_t directory = headers.DirectoryEntry(ResourceDirectoryIndex);
    const std::uint32_t address = Get32(image, directory);
    if (address == 0) refuse("it has no resource section");
    // Finds the section whose memory span, up to the larger of its two sizes, holds the resources'
    // address.
    const auto holder = std::find_if(headers.sections.begin(), headers.sections.end(), [&](const Section& s) {
        return address >= s.address && address < s.MemoryEnd();
    });
    if (holder == headers.sections.end()) refuse("its resources lie in no section");
    const Section section = *holder;
    for (const Section& other : headers.sections) {
        if (other.header == section.header) continue;
        // Every other section must start lower in memory and end in the file at or before this
        // section's raw start, so that nothing follows it in either.
        if (other.address >= section.address || other.rawStart + other.rawSize > section.rawStart)
            refuse("its resource section is not its last section, in memory and in the file");
    }
    if (address != section.address) refuse("its resources do not begin their section");
    // Everything else the headers point at must lie outside the section
    // that is replaced. (The certificate table is a file offset, not an
    // address, and a stub has none.)
    for (std::uint32_t i = 0; i < headers.directoryCount; ++i) {
        if (i == ResourceDirectoryIndex || i == SecurityDirectoryIndex) continue;
        const std::uint32_t at = Get32(image, headers.DirectoryEntry(i)), size = Get32(image, headers.DirectoryEntry(i) + 4);
        // Checks whether the entry's range [at, at + size) overlaps the section's span [address,
        // MemoryEnd).
        if (size != 0 && at < section.MemoryEnd() && at + size > section.address)
            refuse("its resource section holds more than resources (data directory entry " + std::to_string(i) + ")");
    }
    // The file must end exactly at the section's raw end, so cutting it back at rawStart and
    // appending the new bytes loses nothing.
    if (image.size() != static_cast<std::size_t>(section.rawStart) + section.rawSize)
        refuse("its file holds bytes behind its resource section");

    TypeMap types;
    for (const Resource& resource : resources) {
        // operator[] creates a null slot the first time, so a slot that is already set means a
        // duplicate; the stored pointers refer into `resources` and are used only during this
        // call.
        const Resource*& slot = types[resource.type][resource.name][resource.language];
        if (slot != nullptr) refuse("two resources of the same type, name and language");
        slot = &resource;
    }
    const std::vector<std::uint8_t> bytes = BuildSection(types, section.address);
    // Never less than the old raw size, so the image only grows: 0x1234 bytes at file alignment
    // 0x200 with an old rawSize of 0x1000 give max(0x1400, 0x1000) = 0x1400.
    const std::uint32_t rawSize = std::max(AlignUp(bytes.size(), headers.fileAlignment), section.rawSize);
    if (static_cast<std::uint64_t>(section.rawStart) + rawSize > MaxSelfImageSize) refuse("it would grow past 2 GiB");

    // Drops the old section's bytes; the headers before it are kept.
    image.resize(section.rawStart, 0);
    image.insert(image.end(), bytes.begin(), bytes.end());
    // Pads the new bytes with zeros up to the file-aligned raw size.
    image.resize(static_cast<std::size_t>(section.rawStart) + rawSize, 0);
    // The section's bytes in memory are its bytes in the file, padding included.
    Put32(image, section.header + 8, rawSize);
    Put32(image, section.header + 16, rawSize);
    // The size of the image lies at offset 56 of the optional header; because this section is last
    // in memory, its aligned end is the image's end.
    Put32(image, headers.optional + 56, AlignUp(std::uint64_t{section.address} + rawSize, headers.sectionAlignment));
    if ((section.characteristics & InitialisedData) != 0)
        Put32(image, headers.optional + 8, Get32(image, headers.optional + 8) - section.rawSize + rawSize);
    Put32(image, directory, section.address);
    // The directory's size covers the section's bytes without the padding behind them.
    Put32(image, directory + 4, static_cast<std::uint32_t>(bytes.size()));
    const std::size_t checksum = headers.optional + 64;
    // Recomputed last because it covers the whole image; a zero checksum is left at zero.
    if (Get32(image, checksum) != 0) Put32(image, checksum, ImageChecksum(image, checksum));
}

}  // namespace mksfx
