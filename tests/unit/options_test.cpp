/*
 * Checks how ReadOptions picks up the options block that may follow the stub image in a
 * self-extracting file. Each case writes a file through ReadOptionsOf, opens it as OpenedSelfImage
 * and calls ReadOptions, then inspects the shared globals SelfImage.ArchiveBase and StubOptions,
 * so every read replaces what the one before left there. Block builds the layout the reader
 * expects: the magic '@KV', a flags byte, three one-byte text lengths, the texts back to back, and
 * zero padding to 256 bytes. With a block, the archive starts 256 bytes past the image end;
 * without one, it starts at the image end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "decode/self_image.h"
#include "startup/options.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"
#include "support/fixtures.h"
#include "tests/pe_image.h"

namespace {

std::vector<std::uint8_t> Block(std::uint8_t flags, const std::string& description, const std::string& folder,
                                const std::string& command) {
    // Each length is a single byte, so "Grown" gives a length of 5, and its text starts at offset
    // 7 right after the three length bytes.
    std::vector<std::uint8_t> block = {'@', 'K', 'V', flags, static_cast<std::uint8_t>(description.size()),
                                       static_cast<std::uint8_t>(folder.size()),
                                       static_cast<std::uint8_t>(command.size())};
    for (const std::string* text : {&description, &folder, &command})
        for (char c : *text) block.push_back(static_cast<std::uint8_t>(c));
    // The padding makes the block exactly 256 bytes, which is why the expected archive bases step
    // from 32256 to 32512 when a block is present.
    block.resize(256, 0);
    return block;
}

// Writes an SFX with the given bytes behind the image and reads its options.
// Without `image`, one whose bytes are no image's headers: the stub takes it
// for the shipped stub's 32256 bytes.
void ReadOptionsOf(const ScratchFolder& scratch, const std::vector<std::uint8_t>& behindImage,
                   std::vector<std::uint8_t> image = std::vector<std::uint8_t>(StubImageSize, 0x4D)) {
    // Every call in a test reuses this one path, so each case overwrites the file written by the
    // case before.
    const std::string path = scratch / "test.exe";
    for (std::uint8_t byte : behindImage) image.push_back(byte);
    WriteWholeFile(path, image);
    // The image stays open only while ReadOptions runs; the tests read the results afterwards from
    // the globals.
    OpenedSelfImage self(path);
    ReadOptions();
}

// The start of a zip local header: after the image, these bytes do not match the magic, so they
// stand for "no options block".
const std::vector<std::uint8_t> LocalHeaderStart = {'P', 'K', 3, 4, 20, 0, 0, 0};

}  // namespace

TEST(OptionsBlock, WithoutBlockTheDefaultsStandAndTheArchiveFollowsTheImage) {
    ScratchFolder scratch;
    ReadOptionsOf(scratch, LocalHeaderStart);
    EXPECT_EQ(SelfImage.ArchiveBase, 32256u);
    EXPECT_TRUE(StubOptions.allowFileList);
    EXPECT_FALSE(StubOptions.hideOverwriteSwitch);
    // 501 goes with overwriteDefault true and 502 with false, as the flags cases check.
    EXPECT_EQ(StubOptions.overwriteCheckId, 501);
    EXPECT_TRUE(StubOptions.overwriteDefault);
    EXPECT_FALSE(StubOptions.hasDescription || StubOptions.hasDefaultFolder || StubOptions.hasLaunchCommand);
    EXPECT_STREQ(StubOptions.description, "");
    EXPECT_STREQ(StubOptions.defaultFolder, "");
    EXPECT_STREQ(StubOptions.launchCommand, "");
}

// The OptionsBlock and the archive follow the image where its own headers say
// it ends: a stub grown by a 512-byte step moves them along.
TEST(OptionsBlock, TheArchiveFollowsTheImageWhereItsHeadersSayItEnds) {
    const struct {
        const char* what;
        std::uint32_t grownBy;
        bool block;
        std::uint32_t archiveBase;
    } cases[] = {
        {"the shipped length", 0, false, 32256},
        {"the shipped length, with a block", 0, true, 32512},
        {"grown by 512 bytes", 512, false, 32768},
        {"grown by 512 bytes, with a block", 512, true, 33024},
    };
    ScratchFolder scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // GrowLastSection enlarges the last section so the image end stated by the headers moves,
        // e.g. 32256 + 512 = 32768, and a block behind it adds 256 more to give 33024.
        std::vector<std::uint8_t> image = pe_image::StubLike(32256);
        pe_image::GrowLastSection(image, c.grownBy);
        ReadOptionsOf(scratch, c.block ? Block(0x0A, "Grown", "", "") : LocalHeaderStart, image);
        EXPECT_EQ(SelfImage.ArchiveBase, c.archiveBase);
        EXPECT_STREQ(StubOptions.description, c.block ? "Grown" : "");
    }

    // Headers that describe more than the file holds: nothing is there to read.
    std::vector<std::uint8_t> image = pe_image::StubLike(32256);
    // Sets a field of the third section header to 40000, so the headers put the image end at 1024
    // + 40000, past the file's end; no magic can be read there, yet the archive base still follows
    // the headers.
    pe_image::Put(image, pe_image::SectionField(image, 2, 16), 40000, 4);
    ReadOptionsOf(scratch, Block(0x0A, "Unseen", "", ""), image);
    EXPECT_EQ(SelfImage.ArchiveBase, 1024u + 40000u);
    EXPECT_FALSE(StubOptions.hasDescription);
}

TEST(OptionsBlock, FlagsByteDecodesAsTheStubDialogsExpect) {
    struct Case {
        std::uint8_t flags;
        bool allowFileList, hideSwitch, overwrite;
    };
    // The cases show the decoding: 0x02 sets allowFileList and 0x04 sets hideOverwriteSwitch;
    // overwriteDefault needs 0x08 with 0x10 clear (0x1A gives false, 0xE9 gives true), and the
    // remaining bits change none of these switches.
    const Case cases[] = {
        {0x00, false, false, false}, {0x0A, true, false, true},  {0x02, true, false, false},
        {0x1A, true, false, false},  {0x01, false, false, false}, {0x12, true, false, false},
        {0x0C, false, true, true},   {0x06, true, true, false},   {0xE9, false, false, true},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << int(c.flags));
        ReadOptionsOf(scratch, Block(c.flags, "", "", ""));
        // Whatever the flags, the block moves the archive 256 bytes past 32256.
        EXPECT_EQ(SelfImage.ArchiveBase, 32512u);
        EXPECT_EQ(StubOptions.allowFileList, c.allowFileList);
        EXPECT_EQ(StubOptions.hideOverwriteSwitch, c.hideSwitch);
        EXPECT_EQ(StubOptions.overwriteDefault, c.overwrite);
        EXPECT_EQ(StubOptions.overwriteCheckId, c.overwrite ? 501 : 502);
    }
}

TEST(OptionsBlock, TextsAreReadInOrderAndTerminated) {
    ScratchFolder scratch;
    ReadOptionsOf(scratch, Block(0x0A, "Demo package", "C:\\Program Files\\Demo", "##setup.exe|-q"));
    EXPECT_TRUE(StubOptions.hasDescription);
    EXPECT_STREQ(StubOptions.description, "Demo package");
    EXPECT_TRUE(StubOptions.hasDefaultFolder);
    EXPECT_STREQ(StubOptions.defaultFolder, "C:\\Program Files\\Demo");
    EXPECT_TRUE(StubOptions.hasLaunchCommand);
    EXPECT_STREQ(StubOptions.launchCommand, "##setup.exe|-q");

    // A later block without texts leaves none of the earlier ones behind.
    ReadOptionsOf(scratch, Block(0x0A, "", "", ""));
    EXPECT_STREQ(StubOptions.description, "");
    EXPECT_STREQ(StubOptions.defaultFolder, "");
    EXPECT_STREQ(StubOptions.launchCommand, "");
}

TEST(OptionsBlock, FolderMarkerAloneMeansAFreshFolderInTheTemporaryFolder) {
    ScratchFolder scratch;
    // TMP points the temporary folder into the scratch folder, so the test can predict where the
    // fresh folder is made.
    setenv("TMP", scratch.path().c_str(), 1);
    ReadOptionsOf(scratch, Block(0x0A, "", "##", ""));
    const std::string folder = StubOptions.defaultFolder;
    // The fresh folder is the TMP path plus "/sfx" and 16 more characters, 20 in all, and it must
    // exist on disk.
    EXPECT_EQ(folder.substr(0, scratch.path().size() + 4), scratch.path() + "/sfx");
    EXPECT_EQ(folder.size(), scratch.path().size() + 20);
    EXPECT_EQ(RunCommand("test -d '" + folder + "'"), 0);
    unsetenv("TMP");

    // Only the exact text "##" is the marker; a longer text, a single '#' or "##" not at the start
    // are kept literally.
    for (const char* folder : {"##x", "#", "x##"}) {
        ReadOptionsOf(scratch, Block(0x0A, "", folder, ""));
        EXPECT_STREQ(StubOptions.defaultFolder, folder);
    }
}

TEST(OptionsBlock, MagicIsComparedByteForByte) {
    ScratchFolder scratch;
    // A lowercase magic, a zero in place of 'V', and a file that ends after two bytes all count as
    // no block: the defaults stay and the archive starts at the image end.
    for (const std::vector<std::uint8_t>& magic :
         {std::vector<std::uint8_t>{'@', 'k', 'v', 0x0A}, std::vector<std::uint8_t>{'@', 'K', 0, 0x0A},
          std::vector<std::uint8_t>{'@', 'K'}}) {
        ReadOptionsOf(scratch, magic);
        EXPECT_EQ(SelfImage.ArchiveBase, 32256u);
        EXPECT_TRUE(StubOptions.allowFileList);
    }
}

TEST(OptionsBlock, ImageEndingInsideTheBlockReadsMissingBytesAsZero) {
    ScratchFolder scratch;
    // The description claims 200 bytes but the file ends after 5 of them.
    ReadOptionsOf(scratch, {'@', 'K', 'V', 0x0A, 200, 3, 0, 'H', 'e', 'l', 'l', 'o'});
    // The base still moves by a full 256 bytes although only 12 bytes follow the image; the 3-byte
    // folder text reads as zeros, so it comes out empty.
    EXPECT_EQ(SelfImage.ArchiveBase, 32512u);
    EXPECT_TRUE(StubOptions.hasDescription);
    EXPECT_STREQ(StubOptions.description, "Hello");
    EXPECT_STREQ(StubOptions.defaultFolder, "");
    EXPECT_TRUE(StubOptions.overwriteDefault);
}

TEST(OptionsBlock, TextsAreUtf8WithBit5AndInTheAnsiCodePageWithout) {
    ScratchFolder scratch;
    const struct {
        const char* what;
        std::uint8_t flags;
        std::string description, folder, command;
    } cases[] = {
        {"bit 5: UTF-8, as our packer writes", 0x2A, "Café – Über 日本", "C:\\Programme\\Café", "##Установка.exe|/q"},
        {"no bit 5: Windows-1252, as older packers wrote", 0x0A, "Caf\xE9 \x96 \xDC" "ber", "C:\\Programme\\Caf\xE9",
         "##\x80.exe"},
    };
    // Without bit 5 (0x20), each byte is converted from Windows-1252 to UTF-8, e.g. 0xE9 to é,
    // 0x96 to – and 0x80 to €; with bit 5, the bytes pass through unchanged.
    const std::string expected[][3] = {
        {"Café – Über 日本", "C:\\Programme\\Café", "##Установка.exe|/q"},
        {"Café – Über", "C:\\Programme\\Café", "##€.exe"},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].what);
        ReadOptionsOf(scratch, Block(cases[i].flags, cases[i].description, cases[i].folder, cases[i].command));
        EXPECT_EQ(std::string(StubOptions.description), expected[i][0]);
        EXPECT_EQ(std::string(StubOptions.defaultFolder), expected[i][1]);
        EXPECT_EQ(std::string(StubOptions.launchCommand), expected[i][2]);
        EXPECT_TRUE(StubOptions.allowFileList && StubOptions.overwriteDefault) << "bit 5 changes no switch";
    }
}

TEST(OptionsBlock, AnAnsiTextOfFullLengthFitsItsBufferInUtf8) {
    ScratchFolder scratch;
    // The longest text a length byte can give, all euro signs: three bytes each
    // in UTF-8 (the reader goes on behind the block, as it always has).
    std::vector<std::uint8_t> block = {'@', 'K', 'V', 0x0A, 0, 0, 255};
    // The 7 header bytes plus 255 bytes of 0x80 make 262 bytes with no padding, and the 255 euro
    // signs become 765 UTF-8 bytes in launchCommand.
    block.resize(7 + 255, 0x80);
    ReadOptionsOf(scratch, block);
    std::string euros;
    for (int i = 0; i < 255; ++i) euros += "€";
    EXPECT_EQ(std::string(StubOptions.launchCommand), euros);
}

TEST(OptionsBlock, FolderMarkerGivesATemporaryFolderOutsideTheAnsiCodePage) {
    ScratchFolder scratch;
    // A TMP path in Cyrillic, which Windows-1252 cannot hold: the folder must still be made, and
    // reported, under that exact path.
    const std::string profile = scratch / "Юрий";
    RunCommand("mkdir '" + profile + "'");
    setenv("TMP", profile.c_str(), 1);
    ReadOptionsOf(scratch, Block(0x0A, "", "##", ""));
    EXPECT_EQ(std::string(StubOptions.defaultFolder).substr(0, profile.size() + 4), profile + "/sfx");
    EXPECT_EQ(RunCommand("test -d '" + std::string(StubOptions.defaultFolder) + "'"), 0);
    EXPECT_TRUE(StubOptions.hasDefaultFolder);
    unsetenv("TMP");
}
