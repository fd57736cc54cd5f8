#include "info.h"

#include <iomanip>

#include "entry_rules.h"
#include "errors.h"
#include "input_file.h"
#include "options_block.h"
#include "stub_lookup.h"
#include "zip_format.h"
#include "zip_span.h"

namespace mksfx {

namespace {

void ShowCommand(const std::string& command, std::ostream& out) {
    const std::size_t bar = command.find('|');
    const std::string program = command.substr(0, bar);
    const std::string parameters = bar == std::string::npos ? "" : command.substr(bar + 1);
    out << "  run after extraction: \"" << Shown(command) << "\"\n"
        << "    program:            \"" << Shown(program) << "\"\n"
        << "    parameters:         \"" << Shown(parameters) << "\"\n";
    if (command.find("##") != std::string::npos) out << "    (\"##\" stands for the folder extracted into)\n";
}

void ShowOptions(const StubView& view, std::ostream& out) {
    if (view.blockPresent) {
        out << "Options block: present, flags 0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0')
            << unsigned(view.flags) << std::dec << std::setfill(' ') << "\n";
    } else {
        out << "Options block: none (the stub's defaults apply)\n";
    }
    out << "  file list:            " << (view.allowFileList ? "offered" : "not offered") << "\n"
        << "  overwrite switch:     " << (view.hideOverwriteSwitch ? "hidden" : "shown") << ", starts "
        << (view.overwriteDefault ? "on" : "off") << "\n";
    if (view.blockPresent)
        out << "  texts:                "
            << (view.textsUtf8 ? "UTF-8 (flag 0x20)" : "ANSI code page (flag 0x20 clear), shown here as Windows-1252")
            << "\n";
    if (!view.description.empty()) out << "  description:          \"" << Shown(view.description) << "\"\n";
    if (!view.defaultFolder.empty()) {
        out << "  default folder:       \"" << Shown(view.defaultFolder) << "\"";
        if (view.defaultFolder == "##") out << " (a fresh folder in the temporary folder)";
        out << "\n";
    }
    if (!view.launchCommand.empty()) ShowCommand(view.launchCommand, out);
    if (view.installer)
        out << "  installer mode:       yes (flag 0x40): no folder asked for; the program starts in the folder,\n"
            << "                        is waited for and gives the exit code; a \"##\" folder is removed after\n";
    if (view.textsOverrun) out << "  warning: the texts run past the block's 256 bytes into the archive\n";
}

const char* MethodText(std::uint16_t method) {
    return method == MethodStored ? "stored" : method == MethodDeflated ? "deflated" : "UNKNOWN";
}

}  // namespace

void ShowInfo(const std::string& path, std::ostream& out) {
    InputFile in(PathFromUtf8(path));
    // Where the stub finds the end of its image: in its own headers.
    const std::uint32_t imageEnd = ImageEndOf(in);
    if (imageEnd == 0)
        throw InputError(path + " is not a self-extractor: it does not begin with a Windows program's headers");
    if (in.Size() < imageEnd)
        throw InputError(path + " is " + std::to_string(in.Size()) + " bytes long: too short for a self-extractor, "
                         "whose stub's headers describe " + std::to_string(imageEnd) + " bytes");
    const std::uint64_t behind = std::min<std::uint64_t>(in.Size() - imageEnd, OptionsBlockSize + 3 * 255);
    const StubView view = ReadStubView(imageEnd, in.ReadAt(imageEnd, static_cast<std::size_t>(behind)));
    const ZipSpan span = FindZipSpan(in);
    out << "Stub: an image of " << imageEnd << " bytes\n";
    if (span.certificateTableSize != 0)
        out << "Signature: a certificate table of " << span.certificateTableSize << " bytes at offset "
            << span.certificateTable << ", which ends the archive\n";
    ShowOptions(view, out);
    out << "Command line: [/S] [/X] [/D=folder] [-- arguments] or /? (stubs of this release)\n"
        << "  /S no dialog, no message; /X extract only; /D= the folder (the last switch, no quotes\n"
        << "  needed); -- arguments added to the program's; exit codes: the program's own when it\n"
        << "  ran, else 0/1/2/3 (installer mode and /S: 0/1602/1603/1620), 1639 a bad command line\n";

    out << "Entries, as the stub walks them from offset " << view.archiveBase << ":\n"
        << "  Method        Size      Packed  Modified             Name\n";
    std::uint64_t position = view.archiveBase, entries = 0, total = 0;
    std::string trouble;
    while (position + LocalHeaderSize <= span.end) {
        LocalEntryHeader header;
        ParseLocalEntryHeader(in.ReadAt(position, LocalHeaderSize).data(), header);
        if (header.signature == DataDescriptorSignature) {
            position += DataDescriptorSize;
            continue;
        }
        if (header.signature != LocalEntrySignature && header.signature != ZeroedLocalSignature) {
            if (header.signature != CentralHeaderSignature && trouble.empty())
                trouble = "the walk ends at offset " + std::to_string(position) + " on a record that is neither a "
                          "local header nor the central directory";
            break;
        }
        const std::uint16_t flags = header.flags;
        const std::uint32_t packed = header.compressedSize, size = header.uncompressedSize;
        const std::size_t nameLength = header.nameLength, extraLength = header.extraLength;
        const std::uint64_t left = span.end - position - LocalHeaderSize;
        const std::vector<std::uint8_t> nameBytes =
            in.ReadAt(position + LocalHeaderSize, std::min<std::uint64_t>(nameLength, left));
        const std::vector<std::uint8_t> extra = in.ReadAt(
            position + LocalHeaderSize + nameBytes.size(), std::min<std::uint64_t>(extraLength, left - nameBytes.size()));
        const DecodedName name = DecodeEntryName(std::string(nameBytes.begin(), nameBytes.end()), flags, extra);
        out << "  " << std::left << std::setw(8) << MethodText(header.method) << std::right << std::setw(10) << size
            << std::setw(12) << packed << "  " << FormatDosDateTime(header.modTime, header.modDate)
            << "  " << Shown(name.text) << ((flags & FlagEncrypted) ? "  (encrypted)" : "") << "\n";
        const std::string nameProblem = name.problem.empty() ? EntryNameProblem(name.text) : name.problem;
        if (!nameProblem.empty() && trouble.empty())
            trouble = "the stub refuses \"" + Shown(name.text) + "\": " + nameProblem;
        if (packed == 0 && (flags & FlagDataDescriptor) != 0 && size == 0 && trouble.empty())
            trouble = "\"" + Shown(name.text) + "\" keeps its sizes only in a data descriptor: the stub loses its way there";
        ++entries;
        total += size;
        position += LocalHeaderSize + nameLength + extraLength + packed;
    }
    out << entries << (entries == 1 ? " entry, " : " entries, ") << total << " bytes unpacked\n";
    if (!trouble.empty()) out << "warning: " << trouble << "\n";
    if (entries == 0) throw InputError(path + ": the stub finds no entries behind its image");
}

}  // namespace mksfx
