/*
 * Reads a self-extractor as its stub would. Inspect finds the end of the stub's image from its
 * Windows headers, then reads the options block behind it (ReadStubView), the ZIP span and
 * certificate table (FindZipSpan) and the image's resources. It walks the local headers front to
 * back from the archive base, gathering each entry and the first problem into one Report.
 * PrintText and PrintJson only format that Report, and Warnings derives the same list for both
 * outputs and for ShowInfo's return.
 */
#include "info.h"

#include <iomanip>

#include "branding.h"
#include "entry_rules.h"
#include "errors.h"
#include "input_file.h"
#include "json.h"
#include "options_block.h"
#include "stub_lookup.h"
#include "zip_format.h"
#include "zip_span.h"

namespace mksfx {

namespace {

// One local entry as the stub's walk meets it.
struct WalkedEntry {
    // Offset of the entry's local header in the file.
    std::uint64_t offset = 0;
    std::uint16_t method = 0, flags = 0, dosTime = 0, dosDate = 0;
    // Uncompressed and compressed size, as the local header gives them.
    std::uint32_t size = 0, packed = 0;
    std::string name;
};

// Everything --info shows, gathered before it is shown in either form.
struct Report {
    std::uint64_t fileSize = 0;
    // The end of the stub's image by its headers; the options block is read from there.
    std::uint32_t imageEnd = 0;
    ZipSpan span;
    StubView view;
    ResourceView resources;
    std::vector<WalkedEntry> entries;
    // Sums of the walked entries' sizes, unpacked and packed.
    std::uint64_t total = 0, packedTotal = 0;
    std::string trouble;  // the first problem of the walk
};

const char* MethodText(std::uint16_t method) {
    // Only the two methods the tool writes get a name; the JSON spells the third case in lower
    // case and adds the number.
    return method == MethodStored ? "stored" : method == MethodDeflated ? "deflated" : "UNKNOWN";
}

// Used by both outputs and by ShowInfo's return, so each shows the same warnings.
std::vector<std::string> Warnings(const Report& report) {
    std::vector<std::string> warnings;
    if (report.view.textsOverrun) warnings.push_back("the texts run past the block's 256 bytes into the archive");
    if (!report.trouble.empty()) warnings.push_back(report.trouble);
    return warnings;
}

Report Inspect(const std::string& path) {
    InputFile in(PathFromUtf8(path));
    Report report;
    report.fileSize = in.Size();
    // Where the stub finds the end of its image: in its own headers.
    report.imageEnd = ImageEndOf(in);
    // 0 is ImageEndOf's answer when the file does not begin with a Windows program's headers.
    if (report.imageEnd == 0)
        throw InputError(path + " is not a self-extractor: it does not begin with a Windows program's headers");
    if (in.Size() < report.imageEnd)
        throw InputError(path + " is " + std::to_string(in.Size()) + " bytes long: too short for a self-extractor, "
                         "whose stub's headers describe " + std::to_string(report.imageEnd) + " bytes");
    // Reads at most OptionsBlockSize + 3 * 255 bytes behind the image, and fewer when the file
    // ends sooner, so ReadStubView works only from bytes that are there.
    const std::uint64_t behind = std::min<std::uint64_t>(in.Size() - report.imageEnd, OptionsBlockSize + 3 * 255);
    report.view = ReadStubView(report.imageEnd, in.ReadAt(report.imageEnd, static_cast<std::size_t>(behind)));
    report.span = FindZipSpan(in);
    report.resources = ViewResources(in.ReadAt(0, report.imageEnd));

    // The walk starts where the options block puts the archive and goes on while a whole local
    // header fits before the span's end.
    std::uint64_t position = report.view.archiveBase;
    const std::uint64_t end = report.span.end;
    std::string& trouble = report.trouble;
    while (position + LocalHeaderSize <= end) {
        LocalEntryHeader header;
        ParseLocalEntryHeader(in.ReadAt(position, LocalHeaderSize).data(), header);
        // A data descriptor between entries is stepped over by its fixed size.
        if (header.signature == DataDescriptorSignature) {
            position += DataDescriptorSize;
            continue;
        }
        // A zeroed local signature counts as an entry too; the central directory ends the walk
        // quietly, and any other record is noted as trouble.
        if (header.signature != LocalEntrySignature && header.signature != ZeroedLocalSignature) {
            if (header.signature != CentralHeaderSignature && trouble.empty())
                trouble = "the walk ends at offset " + std::to_string(position) + " on a record that is neither a "
                          "local header nor the central directory";
            break;
        }
        WalkedEntry entry;
        entry.offset = position;
        entry.method = header.method;
        entry.flags = header.flags;
        entry.dosTime = header.modTime;
        entry.dosDate = header.modDate;
        entry.packed = header.compressedSize;
        entry.size = header.uncompressedSize;
        const std::size_t nameLength = header.nameLength, extraLength = header.extraLength;
        // Name and extra reads stop at the span's end: with 10 bytes left and a 30-byte name, 10
        // name bytes are read and no extra, while position still moves by the full lengths, which
        // ends the loop.
        const std::uint64_t left = end - position - LocalHeaderSize;
        const std::vector<std::uint8_t> nameBytes =
            in.ReadAt(position + LocalHeaderSize, std::min<std::uint64_t>(nameLength, left));
        const std::vector<std::uint8_t> extra = in.ReadAt(
            position + LocalHeaderSize + nameBytes.size(), std::min<std::uint64_t>(extraLength, left - nameBytes.size()));
        const DecodedName name = DecodeEntryName(std::string(nameBytes.begin(), nameBytes.end()), entry.flags, extra);
        entry.name = name.text;
        // A name that does not decode reports that; one that decodes is then checked with the
        // stub's own name rules.
        const std::string nameProblem = name.problem.empty() ? EntryNameProblem(name.text) : name.problem;
        if (!nameProblem.empty() && trouble.empty())
            trouble = "the stub refuses \"" + Shown(name.text) + "\": " + nameProblem;
        // With no sizes in the header, position moves only past the header, name and extra and so
        // lands in the entry's data, where the walk goes on.
        if (entry.packed == 0 && (entry.flags & FlagDataDescriptor) != 0 && entry.size == 0 && trouble.empty())
            trouble = "\"" + Shown(name.text) + "\" keeps its sizes only in a data descriptor: the stub loses its way there";
        report.total += entry.size;
        report.packedTotal += entry.packed;
        // The next header is found by the compressed size in this header.
        position += LocalHeaderSize + nameLength + extraLength + entry.packed;
        report.entries.push_back(std::move(entry));
    }
    return report;
}

// ------------------------------------------------------------------- text --

void ShowCommand(const std::string& command, std::ostream& out) {
    // Splits at the first '|': "setup.exe|/q" gives program "setup.exe" and parameters "/q"; with
    // no bar, the whole command is the program and the parameters are empty.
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
        // Flags as two upper-case hex digits; base and fill are reset after, as both stay on the
        // stream and would change later numbers.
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

std::string IconText(const IconImage& image) {
    // A width of 0 marks an icon image that ViewResources could not read.
    if (image.width == 0) return "(missing)";
    return std::to_string(image.width) + "x" + std::to_string(image.height) + " " + std::to_string(image.bitCount) +
           "-bit" + (image.png ? " PNG" : "");
}

void ShowResources(const ResourceView& resources, std::ostream& out) {
    // A problem reading the resources replaces the whole resources section.
    if (!resources.problem.empty()) {
        out << "  resources:            cannot be read (" << resources.problem << ")\n";
        return;
    }
    out << "  icon:                 ";
    if (resources.icon.empty()) out << "none";
    else out << resources.icon.size() << (resources.icon.size() == 1 ? " image: " : " images: ");
    for (std::size_t i = 0; i < resources.icon.size(); ++i) out << (i ? ", " : "") << IconText(resources.icon[i]);
    out << "\n  title:                ";
    if (resources.title) out << "\"" << Shown(*resources.title) << "\"\n";
    else out << "none (\"Kovarin Browser\")\n";
    out << "  version:              ";
    if (resources.hasVersion) {
        out << "file " << resources.fileVersion << ", product " << resources.productVersion << "\n";
        for (const auto& [key, value] : resources.versionTexts)
            out << "    " << std::left << std::setw(20) << (key + ":") << std::right << "\"" << Shown(value) << "\"\n";
    } else {
        out << "none\n";
    }
    out << "  execution level:      " << (resources.executionLevel.empty() ? "no manifest" : resources.executionLevel);
    if (resources.executionLevel == "requireAdministrator") out << " (Windows asks for elevation)";
    out << "\n";
}

void PrintText(const Report& report, std::ostream& out) {
    out << "Stub: an image of " << report.imageEnd << " bytes\n";
    ShowResources(report.resources, out);
    // A signed file's certificate table is shown with its place, at the end of the archive.
    if (report.span.certificateTableSize != 0)
        out << "Signature: a certificate table of " << report.span.certificateTableSize << " bytes at offset "
            << report.span.certificateTable << ", which ends the archive\n";
    ShowOptions(report.view, out);
    out << "Command line: [/S] [/X] [/D=folder] [-- arguments] or /? (stubs of this release)\n"
        << "  /S no dialog, no message; /X extract only; /D= the folder (the last switch, no quotes\n"
        << "  needed); -- arguments added to the program's; exit codes: the program's own when it\n"
        << "  ran, else 0/1/2/3 (installer mode and /S: 0/1602/1603/1620), 1639 a bad command line\n";
    out << "Entries, as the stub walks them from offset " << report.view.archiveBase << ":\n"
        << "  Method        Size      Packed  Modified             Name\n";
    for (const WalkedEntry& entry : report.entries)
        out << "  " << std::left << std::setw(8) << MethodText(entry.method) << std::right << std::setw(10) << entry.size
            << std::setw(12) << entry.packed << "  " << FormatDosDateTime(entry.dosTime, entry.dosDate) << "  "
            << Shown(entry.name) << ((entry.flags & FlagEncrypted) ? "  (encrypted)" : "") << "\n";
    const std::size_t count = report.entries.size();
    out << count << (count == 1 ? " entry, " : " entries, ") << report.total << " bytes unpacked\n";
    if (!report.trouble.empty()) out << "warning: " << report.trouble << "\n";
}

// ------------------------------------------------------------------- JSON --

void PrintJson(const std::string& path, const Report& report, std::ostream& out) {
    // Every key is written whatever the file holds, so each report has the same fields; what is
    // absent is null or empty.
    JsonWriter json(out);
    json.BeginObject();
    json.Key("file").Text(path);
    json.Key("size").Number(report.fileSize);

    const ResourceView& resources = report.resources;
    json.Key("stub").BeginObject();
    json.Key("imageSize").Number(report.imageEnd);
    if (!resources.problem.empty()) json.Key("resourceProblem").Text(resources.problem);
    json.Key("icon").BeginArray();
    for (const IconImage& image : resources.icon) {
        json.BeginObject();
        json.Key("width").Number(image.width);
        json.Key("height").Number(image.height);
        json.Key("bitCount").Number(image.bitCount);
        json.Key("format").Text(image.png ? "png" : "bitmap");
        json.Key("bytes").Number(image.bytes);
        json.EndObject();
    }
    json.EndArray();
    json.Key("title");
    if (resources.title) json.Text(*resources.title);
    else json.Null();
    // "caption" is the text the stub shows, its default when there is no title, while "title" is
    // then null.
    json.Key("caption").Text(resources.title ? *resources.title : "Kovarin Browser");
    json.Key("version");
    if (resources.hasVersion) {
        json.BeginObject();
        json.Key("fileVersion").Text(resources.fileVersion);
        json.Key("productVersion").Text(resources.productVersion);
        json.Key("texts").BeginObject();
        for (const auto& [key, value] : resources.versionTexts) json.Key(key).Text(value);
        json.EndObject();
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("executionLevel");
    if (resources.executionLevel.empty()) json.Null();
    else json.Text(resources.executionLevel);
    json.EndObject();

    json.Key("signature");
    if (report.span.certificateTableSize != 0) {
        json.BeginObject();
        json.Key("offset").Number(report.span.certificateTable);
        json.Key("size").Number(report.span.certificateTableSize);
        json.EndObject();
    } else {
        json.Null();
    }

    const StubView& view = report.view;
    json.Key("options").BeginObject();
    json.Key("present").Bool(view.blockPresent);
    // Written even when no block is present, beside "present", so a reader can tell defaults from
    // a block.
    json.Key("flags").Number(view.flags);
    json.Key("fileList").Bool(view.allowFileList);
    json.Key("overwriteSwitch").Text(view.hideOverwriteSwitch ? "hidden" : "shown");
    json.Key("overwrite").Bool(view.overwriteDefault);
    json.Key("textsUtf8").Bool(view.textsUtf8);
    json.Key("installer").Bool(view.installer);
    json.Key("description").Text(view.description);
    json.Key("folder").Text(view.defaultFolder);
    json.Key("run").Text(view.launchCommand);
    json.EndObject();

    json.Key("archive").BeginObject();
    json.Key("offset").Number(view.archiveBase);
    json.Key("end").Number(report.span.end);
    json.Key("entryCount").Number(report.entries.size());
    json.Key("unpackedSize").Number(report.total);
    json.Key("packedSize").Number(report.packedTotal);
    json.Key("entries").BeginArray();
    for (const WalkedEntry& entry : report.entries) {
        json.BeginObject();
        json.Key("name").Text(entry.name);
        json.Key("method").Text(entry.method == MethodStored ? "stored" : entry.method == MethodDeflated ? "deflated" : "unknown");
        json.Key("methodNumber").Number(entry.method);
        json.Key("size").Number(entry.size);
        json.Key("packed").Number(entry.packed);
        json.Key("modified").Text(FormatDosDateTime(entry.dosTime, entry.dosDate));
        json.Key("encrypted").Bool((entry.flags & FlagEncrypted) != 0);
        json.Key("offset").Number(entry.offset);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();

    json.Key("warnings").BeginArray();
    // The same list as Warnings gives ShowInfo's caller.
    for (const std::string& warning : Warnings(report)) json.Text(warning);
    json.EndArray();
    json.EndObject();
}

}  // namespace

std::vector<std::string> ShowInfo(const std::string& path, std::ostream& out, bool json) {
    // The report is printed before an archive without entries is refused, so the output shows what
    // the stub makes of the file along with the error.
    const Report report = Inspect(path);
    if (json) PrintJson(path, report, out);
    else PrintText(report, out);
    if (report.entries.empty()) throw InputError(path + ": the stub finds no entries behind its image");
    return Warnings(report);
}

}  // namespace mksfx
