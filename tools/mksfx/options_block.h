#pragma once
// The OptionsBlock as the packager asks for it, written in the stub's layout
// and read back for --info with the stub's own flag rules.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "startup/options_block.h"

namespace mksfx {

struct BlockSettings {
    std::string description;
    std::string defaultFolder;   // "##": a fresh folder in the temporary folder
    std::string launchCommand;   // "program|parameters", "##" for the folder extracted into
    bool noFileList = false;
    bool noOverwrite = false;
    bool hideOverwriteSwitch = false;
    bool installer = false;  // installer mode (flag 0x40)
};

using OptionsBytes = std::array<std::uint8_t, OptionsBlockSize>;

// Flag bit 5, which older stubs ignore: the three texts are UTF-8. Without
// it the stub reads them in the ANSI code page, as older packers wrote them.
constexpr std::uint8_t BlockTextsUtf8 = 0x20;

std::uint8_t FlagsFor(const BlockSettings& settings);

// The texts go in as UTF-8, with flag bit 5 set. Throws InputError when a
// text is not UTF-8 or the texts do not fit the block.
OptionsBytes BuildOptionsBlock(const BlockSettings& settings);

// What the stub takes from the bytes behind its image: the defaults when no
// block is there (fewer than 3 bytes, or not "@KV").
struct StubView {
    bool blockPresent = false;
    std::uint32_t archiveBase = 0;  // the image's end, OptionsBlockSize further with a block
    std::uint8_t flags = 0;
    bool allowFileList = true;
    bool hideOverwriteSwitch = false;
    bool overwriteDefault = true;
    bool textsUtf8 = false;  // flag bit 5; otherwise the ANSI code page, shown as 1252
    bool installer = false;  // flag bit 6
    // The texts as the stub shows them, in UTF-8.
    std::string description;
    std::string defaultFolder;
    std::string launchCommand;
    // The texts run past the block's 256 bytes (the stub reads them anyway).
    bool textsOverrun = false;
};

// `behindImage`: the file's bytes from `imageEnd`, where the stub's image
// ends, on (as many as there are, up to 256 + 255 * 3 suffice). Missing bytes
// read as zero.
StubView ReadStubView(std::uint32_t imageEnd, const std::vector<std::uint8_t>& behindImage);

}  // namespace mksfx
