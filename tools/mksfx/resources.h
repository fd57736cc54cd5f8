#pragma once
// The resources of a Windows program: read from its resource section into a
// flat list, and written back as a new resource section that replaces the
// old one whole. The stub keeps its resources in its last section, which
// also holds the padding up to its image's length, so a section of any size
// can take the old one's place: the image ends where its headers then say,
// and the OptionsBlock and the archive follow there.
#include <cstdint>
#include <string>
#include <vector>

namespace mksfx {

// A resource type or name: a number, or a text (UTF-16 in the file).
struct ResourceId {
    std::u16string text;  // empty for a number
    std::uint16_t number = 0;

    static ResourceId Number(std::uint16_t number);
    static ResourceId Text(const std::u16string& text);
    bool IsText() const { return !text.empty(); }
    bool operator==(const ResourceId& other) const { return text == other.text && number == other.number; }
    bool operator!=(const ResourceId& other) const { return !(*this == other); }
    // The order of a resource directory: texts first, by their units; then numbers.
    bool operator<(const ResourceId& other) const;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    std::vector<std::uint8_t> data;
};

// The standard types that mksfx writes or reads.
constexpr std::uint16_t ResourceIcon = 3;
constexpr std::uint16_t ResourceString = 6;
constexpr std::uint16_t ResourceGroupIcon = 14;
constexpr std::uint16_t ResourceVersion = 16;
constexpr std::uint16_t ResourceManifest = 24;
// US English, the language of the stub's own resources.
constexpr std::uint16_t LanguageUsEnglish = 0x0409;

// Every resource of the image (a whole program, as its headers describe it),
// in directory order; empty for an image without resources. Throws an
// InputError that begins with `what` when the headers or the resource
// directory are damaged.
std::vector<Resource> ReadResources(const std::vector<std::uint8_t>& image, const std::string& what);

// Replaces the image's resource section by one that holds `resources`. That
// section must be the last of the image, in the file and in memory, and hold
// nothing else. The image keeps its length when the new section fits in the
// old one's bytes; otherwise it grows by whole steps of its file alignment.
// Fixes the section's sizes, the size of the image and of its initialised
// data, the resource entry of the data directory, and the checksum when the
// headers carry one. Throws an InputError that begins with `what`.
void ReplaceResources(std::vector<std::uint8_t>& image, const std::vector<Resource>& resources,
                      const std::string& what);

// The PE checksum of an image: its 16-bit words summed with carries folded
// back, the checksum field taken as zero, plus the image's length.
std::uint32_t ImageChecksum(const std::vector<std::uint8_t>& image, std::size_t checksumField);

}  // namespace mksfx
