/*
 * Checks ImageEnd, which reads an executable's DOS and PE headers and returns where its section
 * data ends in the file, or 0 when the headers are damaged or reach past the bytes given. Each
 * case starts from pe_image::StubLike(32256), an image whose sections end at byte 32256, changes
 * one header field, and passes a chosen count of header bytes. EndOf holds that count to the
 * image's size, so ImageEnd never gets more bytes than exist. The last test reads the built stub,
 * whose end must equal its file size.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "startup/image_end.h"
#include "support/fixtures.h"
#include "tests/pe_image.h"

namespace {

using Image = std::vector<std::uint8_t>;
using pe_image::Put;
using pe_image::SectionField;

// The default count is ImageHeadersSize; a shorter image passes its own size instead.
std::uint32_t EndOf(const Image& image, std::uint32_t count = ImageHeadersSize) {
    return ImageEnd(image.data(), count < image.size() ? count : static_cast<std::uint32_t>(image.size()));
}

}  // namespace

// The end of the section data, read from the headers of the stub's layout,
// grown, reordered or damaged; damaged headers are refused (0), never read
// beyond the bytes given.
TEST(ImageEnd, IsWhereTheSectionDataEndsAsTheHeadersDescribeIt) {
    // Offsets are the PE ones: a section header's 20 is PointerToRawData and 16 SizeOfRawData;
    // PeHeader + 6 is NumberOfSections, + 20 SizeOfOptionalHeader. Section 0 moved to 40000 ends
    // at 40512, its 512 raw bytes on; section 2 sized 0x7FFFFBFF ends at 0x7FFFFFFF, so one byte
    // more passes 2 GiB.
    const struct {
        const char* what;
        std::function<void(Image&)> change;
        std::uint32_t count;  // bytes of headers given
        std::uint32_t end;
    } cases[] = {
        {"the stub's layout", [](Image&) {}, ImageHeadersSize, 32256},
        {"grown by one 512-byte step", [](Image& i) { pe_image::GrowLastSection(i, 512); }, ImageHeadersSize, 32768},
        {"the section table just fits the bytes given", [](Image&) {}, 0x178 + 3 * 40, 32256},
        {"the furthest section counts, not the last one listed",
         [](Image& i) { Put(i, SectionField(i, 0, 20), 40000, 4); }, ImageHeadersSize, 40512},
        {"a section without data in the file may point anywhere",
         [](Image& i) { Put(i, SectionField(i, 1, 20), 0xFFFFFFF0u, 4); }, ImageHeadersSize, 32256},
        {"a file header without sections", [](Image& i) { Put(i, pe_image::PeHeader + 6, 0, 2); }, ImageHeadersSize,
         0},
        {"no PE signature", [](Image& i) { i[pe_image::PeHeader + 1] = 'X'; }, ImageHeadersSize, 0},
        {"all zeros", [](Image& i) { std::fill(i.begin(), i.end(), 0); }, ImageHeadersSize, 0},
        {"the PE headers past the bytes given", [](Image& i) { Put(i, 0x3C, ImageHeadersSize - 23, 4); },
         ImageHeadersSize, 0},
        {"the PE headers 4 GiB away", [](Image& i) { Put(i, 0x3C, 0xFFFFFFF0u, 4); }, ImageHeadersSize, 0},
        {"the section table cut short", [](Image&) {}, 0x178 + 3 * 40 - 1, 0},
        {"only the DOS header", [](Image&) {}, 64, 0},
        {"less than a DOS header", [](Image&) {}, 63, 0},
        {"65535 sections", [](Image& i) { Put(i, pe_image::PeHeader + 6, 0xFFFF, 2); }, ImageHeadersSize, 0},
        {"an optional header of 65535 bytes", [](Image& i) { Put(i, pe_image::PeHeader + 20, 0xFFFF, 2); },
         ImageHeadersSize, 0},
        {"a section ending past 2 GiB", [](Image& i) { Put(i, SectionField(i, 2, 16), 0x7FFFFC00u, 4); },
         ImageHeadersSize, 0},
        {"a section ending at 2 GiB", [](Image& i) { Put(i, SectionField(i, 2, 16), 0x7FFFFBFFu, 4); },
         ImageHeadersSize, 0x7FFFFFFFu},
        {"a section whose end wraps round 4 GiB",
         [](Image& i) {
             // 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits; the expected 0 shows the wrap is
             // refused.
             Put(i, SectionField(i, 0, 20), 0xFFFFFF00u, 4);
             Put(i, SectionField(i, 0, 16), 0x200, 4);
         },
         ImageHeadersSize, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh image, so changes never pile up across cases.
        Image image = pe_image::StubLike(32256);
        c.change(image);
        EXPECT_EQ(EndOf(image, c.count), c.end);
    }
}

// The stub the build ships: its headers describe every one of its bytes, so
// the OptionsBlock and the archive follow where packers put them.
TEST(ImageEnd, TheShippedStubsHeadersDescribeTheWholeFile) {
    // Skipped when no Windows build exists; the shipped stub is 32768 bytes and its headers must
    // reach its last byte.
    const Image stub = ReadWholeFile(SFX_SOURCE_DIR "/build/win32/sfx.exe");
    if (stub.empty()) GTEST_SKIP() << "no Windows build in " SFX_SOURCE_DIR "/build/win32";
    EXPECT_EQ(stub.size(), 32768u);
    EXPECT_EQ(EndOf(stub), stub.size());
}
