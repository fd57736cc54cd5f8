// The OptionsBlock reader: where the archive begins, and the StubOptions.
#include "startup/options.h"

#include "archive/directory.h"
#include "decode/self_image.h"
#include "platform/platform.h"
#include "runtime/wide_text.h"
#include "startup/fresh_folder.h"
#include "startup/image_end.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

namespace {

// Reads `count` bytes; bytes the SelfImage does not have read as zero.
void ReadOptionBytes(void* buffer, std::uint32_t count) {
    std::uint8_t* bytes = static_cast<std::uint8_t*>(buffer);
    const std::uint32_t read = ReadSelfImage(bytes, count);
    for (std::uint32_t i = read; i < count; ++i) bytes[i] = 0;
}

// Reads a text of `length` bytes into a TextBuffer and terminates it there;
// one in the ANSI code page becomes UTF-8, which the TextBuffer holds (three
// bytes at most for each of the 255).
void ReadOptionText(char* buffer, std::uint8_t length, bool utf8) {
    if (length > 0) ReadOptionBytes(buffer, length);
    buffer[length] = '\0';
    if (!utf8) Utf8FromCodePage(CP_ACP, false, buffer, length, buffer);
}

}  // namespace

void ReadOptions() {
    StubOptions.overwriteDefault = true;
    StubOptions.hasLaunchCommand = false;
    StubOptions.hasDefaultFolder = false;
    StubOptions.hasDescription = false;
    StubOptions.allowFileList = true;
    StubOptions.hideOverwriteSwitch = false;
    StubOptions.installerMode = false;
    FreshFolder.Wanted = false;
    FreshFolder.Length = 0;
    StubOptions.overwriteCheckId = OverwriteCheckBoxId;
    StubOptions.description[0] = '\0';
    StubOptions.defaultFolder[0] = '\0';
    StubOptions.launchCommand[0] = '\0';
    // Where the archive begins is decided anew: it has to be verified anew.
    Walk.ArchiveVerified = false;

    // The image ends where its own headers say. Bytes that are not an
    // image's headers (never so for the stub that runs) stand for the
    // shipped stub.
    std::uint8_t headers[ImageHeadersSize];
    SeekArchive(0, SeekFromStart);
    const std::uint32_t count = ReadSelfImage(headers, ImageHeadersSize);
    const std::uint32_t imageEnd = ImageEnd(headers, count);
    SelfImage.ArchiveBase = imageEnd != 0 ? imageEnd : StubImageSize;
    // The same headers name the certificate table of a signed SFX: the PE32
    // optional header's security entry.
    SelfImage.CertificateTable = SelfImage.CertificateTableSize = 0;
    const std::uint32_t security = ReadLe32(headers + 0x3C) + 152;
    if (imageEnd != 0 && security <= count - 8) {
        SelfImage.CertificateTable = ReadLe32(headers + security);
        SelfImage.CertificateTableSize = ReadLe32(headers + security + 4);
    }

    SeekArchive(static_cast<std::int32_t>(SelfImage.ArchiveBase), SeekFromStart);
    char magic[OptionsMagicLength];
    if (ReadSelfImage(magic, OptionsMagicLength) != OptionsMagicLength) return;
    if (magic[0] != '@' || magic[1] != 'K' || magic[2] != 'V') return;
    SelfImage.ArchiveBase += OptionsBlockSize;

    std::uint8_t fields[4];  // flags, D, F, L
    ReadOptionBytes(fields, sizeof fields);
    const std::uint8_t flags = fields[0];
    StubOptions.allowFileList = FlagsAllowFileList(flags);
    StubOptions.hideOverwriteSwitch = FlagsHideOverwriteSwitch(flags);
    StubOptions.installerMode = FlagsInstallerMode(flags);
    StubOptions.overwriteDefault = FlagsOverwriteDefault(flags);
    StubOptions.overwriteCheckId = StubOptions.overwriteDefault ? OverwriteCheckBoxId : NoOverwriteCheckId;
    StubOptions.hasDescription = fields[1] > 0;
    StubOptions.hasDefaultFolder = fields[2] > 0;
    StubOptions.hasLaunchCommand = fields[3] > 0;

    const bool utf8 = (flags & OptionTextsUtf8) != 0;
    ReadOptionText(StubOptions.description, fields[1], utf8);
    ReadOptionText(StubOptions.defaultFolder, fields[2], utf8);
    if (fields[2] == 2 && StubOptions.defaultFolder[0] == '#' && StubOptions.defaultFolder[1] == '#') {
        // "##" stands for a fresh folder inside the temporary folder.
        FreshFolder.Wanted = true;
        StubOptions.hasDefaultFolder = MakeFreshFolder();
    }
    ReadOptionText(StubOptions.launchCommand, fields[3], utf8);
}
