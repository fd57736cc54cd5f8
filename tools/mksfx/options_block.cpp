/*
 * Builds the fixed-size options block the stub reads behind its image, and reads such a block back
 * into a StubView for --info. Building checks that each text is UTF-8 and fits its length byte,
 * then that all three fit together, and lays out magic, flags, three length bytes and the texts
 * back to back. Reading mirrors that layout with the stub's rules: zero for missing bytes, texts
 * cut at the first zero byte, and the ANSI code page when the UTF-8 flag is clear.
 */
#include "options_block.h"

#include <cstring>

#include "errors.h"
#include "text.h"

namespace mksfx {

namespace {

constexpr char Magic[OptionsMagicLength] = {'@', 'K', 'V'};
constexpr std::size_t MaxTextLength = 255;  // one length byte each

void CheckText(const char* option, const std::string& text) {
    if (!IsUtf8(text))
        throw InputError(std::string(option) + " is not valid UTF-8 text: \"" + Shown(text) +
                         "\" (the options block holds its texts in UTF-8)");
    if (text.size() > MaxTextLength)
        throw InputError(std::string(option) + " is " + std::to_string(text.size()) +
                         " bytes long; the options block holds at most " + std::to_string(MaxTextLength));
}

}  // namespace

// The settings are negatives and the bits positives, so default settings give the UTF-8, file-list
// and overwrite bits and nothing else.
std::uint8_t FlagsFor(const BlockSettings& settings) {
    std::uint8_t flags = BlockTextsUtf8;
    if (!settings.noFileList) flags |= OptionAllowFileList;
    if (settings.hideOverwriteSwitch) flags |= OptionHideOverwriteSwitch;
    if (!settings.noOverwrite) flags |= OptionOverwriteOn;
    if (settings.installer) flags |= OptionInstallerMode;
    return flags;
}

OptionsBytes BuildOptionsBlock(const BlockSettings& settings) {
    CheckText("--description", settings.description);
    CheckText("--folder", settings.defaultFolder);
    CheckText("--run", settings.launchCommand);
    // Texts of 200, 40 and 20 bytes each pass CheckText, but their sum of 260 cannot fit the
    // 256-byte block and is rejected.
    const std::size_t total = OptionsTextsOffset + settings.description.size() +
                              settings.defaultFolder.size() + settings.launchCommand.size();
    if (total > OptionsBlockSize)
        throw InputError("the texts of --description, --folder and --run are " +
                         std::to_string(total - OptionsTextsOffset) +
                         " bytes together; the options block holds at most " +
                         std::to_string(OptionsBlockSize - OptionsTextsOffset));

    // Value-initialised, so every byte after the last text stays zero.
    OptionsBytes block{};
    std::memcpy(block.data(), Magic, sizeof Magic);
    block[OptionsFlagsOffset] = FlagsFor(settings);
    // The casts cannot wrap, since CheckText has held each length to 255.
    block[OptionsDescriptionLengthOffset] = static_cast<std::uint8_t>(settings.description.size());
    block[OptionsFolderLengthOffset] = static_cast<std::uint8_t>(settings.defaultFolder.size());
    block[OptionsCommandLengthOffset] = static_cast<std::uint8_t>(settings.launchCommand.size());
    std::size_t at = OptionsTextsOffset;
    // No separators: a reader finds each text's start by adding the lengths before it.
    for (const std::string* text : {&settings.description, &settings.defaultFolder, &settings.launchCommand}) {
        std::memcpy(block.data() + at, text->data(), text->size());
        at += text->size();
    }
    return block;
}

StubView ReadStubView(std::uint32_t imageEnd, const std::vector<std::uint8_t>& behindImage) {
    StubView view;
    view.archiveBase = imageEnd;
    // No magic means no block: the archive starts right at the image's end and the flags keep
    // their defaults.
    if (behindImage.size() < OptionsMagicLength || std::memcmp(behindImage.data(), Magic, sizeof Magic) != 0)
        return view;
    auto byteAt = [&](std::size_t at) -> std::uint8_t { return at < behindImage.size() ? behindImage[at] : 0; };
    view.blockPresent = true;
    view.archiveBase = imageEnd + OptionsBlockSize;
    view.flags = byteAt(OptionsFlagsOffset);
    view.allowFileList = FlagsAllowFileList(view.flags);
    view.hideOverwriteSwitch = FlagsHideOverwriteSwitch(view.flags);
    view.overwriteDefault = FlagsOverwriteDefault(view.flags);
    view.textsUtf8 = (view.flags & BlockTextsUtf8) != 0;
    view.installer = FlagsInstallerMode(view.flags);
    std::size_t at = OptionsTextsOffset;
    for (auto [lengthOffset, text] : {std::pair{OptionsDescriptionLengthOffset, &view.description},
                                      std::pair{OptionsFolderLengthOffset, &view.defaultFolder},
                                      std::pair{OptionsCommandLengthOffset, &view.launchCommand}}) {
        // Each length can be up to 255, so the texts may reach past OptionsBlockSize; at keeps
        // counting and textsOverrun reports that.
        const std::size_t length = byteAt(lengthOffset);
        for (std::size_t i = 0; i < length; ++i) text->push_back(static_cast<char>(byteAt(at + i)));
        // The stub's text buffers end at the first zero byte.
        text->resize(std::strlen(text->c_str()));
        if (!view.textsUtf8) *text = Cp1252ToUtf8(*text);
        at += length;
    }
    view.textsOverrun = at > OptionsBlockSize;
    return view;
}

}  // namespace mksfx
