#pragma once
// Windows program images for the tests: one laid out as the stub's, of any
// length, and any image grown by its last section, as the build pads the stub.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pe_image {

constexpr std::uint32_t PeHeader = 0x80;  // where the linker puts it, behind the DOS program
constexpr std::uint32_t OptionalHeader = PeHeader + 24;

inline std::uint32_t Get(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes.at(at + i);
    return value;
}

inline void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::size_t SectionTable(const std::vector<std::uint8_t>& image) {
    const std::uint32_t pe = Get(image, 0x3C, 4);
    return pe + 24 + Get(image, pe + 20, 2);
}

inline std::size_t SectionCount(const std::vector<std::uint8_t>& image) {
    return Get(image, Get(image, 0x3C, 4) + 6, 2);
}

// Offset of field `field` (16: SizeOfRawData, 20: PointerToRawData ...) of
// section `index` in the section table.
inline std::size_t SectionField(const std::vector<std::uint8_t>& image, std::size_t index, std::size_t field) {
    return SectionTable(image) + 40 * index + field;
}

// The stub's layout: a 512-byte block of headers, then .text (one block),
// .bss (nothing in the file) and .rsrc, which reaches to `length` bytes.
inline std::vector<std::uint8_t> StubLike(std::uint32_t length) {
    std::vector<std::uint8_t> image(length, 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put(image, 0x3C, PeHeader, 4);
    Put(image, PeHeader, 0x4550, 4);       // "PE\0\0"
    Put(image, PeHeader + 4, 0x14C, 2);    // i386
    Put(image, PeHeader + 6, 3, 2);        // sections
    Put(image, PeHeader + 20, 224, 2);     // size of the optional header
    Put(image, PeHeader + 22, 0x102, 2);   // executable, 32-bit
    Put(image, OptionalHeader, 0x10B, 2);  // PE32
    Put(image, OptionalHeader + 32, 0x1000, 4);
    Put(image, OptionalHeader + 36, 0x200, 4);
    Put(image, OptionalHeader + 60, 0x200, 4);  // size of the headers
    Put(image, OptionalHeader + 68, 2, 2);      // GUI
    Put(image, OptionalHeader + 92, 16, 4);     // data directories
    const struct {
        const char* name;
        std::uint32_t virtualSize, rawSize, rawStart, characteristics;
    } sections[] = {{".text", 0x200, 0x200, 0x200, 0x60000020},
                    {".bss", 0x1000, 0, 0, 0xC0000080},
                    {".rsrc", length - 0x400, length - 0x400, 0x400, 0x40000040}};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t c = 0; sections[i].name[c] != '\0'; ++c)
            image[SectionField(image, i, 0) + c] = static_cast<std::uint8_t>(sections[i].name[c]);
        Put(image, SectionField(image, i, 8), sections[i].virtualSize, 4);
        Put(image, SectionField(image, i, 12), 0x1000 * (i + 1), 4);
        Put(image, SectionField(image, i, 16), sections[i].rawSize, 4);
        Put(image, SectionField(image, i, 20), sections[i].rawStart, 4);
        Put(image, SectionField(image, i, 36), sections[i].characteristics, 4);
    }
    Put(image, OptionalHeader + 56, 0x3000 + ((length - 0x400 + 0xFFF) & ~0xFFFu), 4);  // size of the image
    return image;
}

// Grows the image by `by` zero bytes that belong to the section whose data
// ends last, in the file and in memory, as the build pads the stub. The
// image must be exactly as long as its headers describe.
inline void GrowLastSection(std::vector<std::uint8_t>& image, std::uint32_t by) {
    std::size_t last = 0;
    for (std::size_t i = 1; i < SectionCount(image); ++i)
        if (Get(image, SectionField(image, i, 16), 4) + Get(image, SectionField(image, i, 20), 4) >
            Get(image, SectionField(image, last, 16), 4) + Get(image, SectionField(image, last, 20), 4))
            last = i;
    const std::uint32_t rawSize = Get(image, SectionField(image, last, 16), 4) + by;
    Put(image, SectionField(image, last, 16), rawSize, 4);
    if (Get(image, SectionField(image, last, 8), 4) < rawSize) Put(image, SectionField(image, last, 8), rawSize, 4);
    const std::uint32_t pe = Get(image, 0x3C, 4);
    const std::uint32_t alignment = Get(image, pe + 24 + 32, 4);
    const std::uint32_t end = Get(image, SectionField(image, last, 12), 4) + Get(image, SectionField(image, last, 8), 4);
    const std::uint32_t sizeOfImage = (end + alignment - 1) / alignment * alignment;
    if (Get(image, pe + 24 + 56, 4) < sizeOfImage) Put(image, pe + 24 + 56, sizeOfImage, 4);
    image.resize(image.size() + by, 0);
}

}  // namespace pe_image
