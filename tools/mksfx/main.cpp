// mksfx: makes a self-extracting archive from the stub, an optional options
// block and a ZIP archive (given, or packed from a folder).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "branding.h"
#include "command_line.h"
#include "config.h"
#include "errors.h"
#include "folder_input.h"
#include "info.h"
#include "input_file.h"
#include "options_block.h"
#include "output_file.h"
#include "sfx_writer.h"
#include "stub_lookup.h"
#include "warnings.h"
#include "zip_input.h"

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef MKSFX_VERSION
// Used when the build defines no version; string-literal joining splices it into the --version
// line.
#define MKSFX_VERSION "unknown"
#endif

namespace fs = std::filesystem;
using namespace mksfx;

namespace {

// The #ifdef inside the literal chooses which --level paragraph is compiled in, so the help text
// matches the levels that build accepts.
const char Usage[] =
    "Usage:\n"
    "  mksfx [options] -o OUTPUT.exe INPUT    make a self-extractor; INPUT is a .zip file\n"
    "                                         or a folder to pack\n"
    "  mksfx --info FILE.exe [--json]         show the stub's resources, the options block\n"
    "                                         and the entries of one (--json: as JSON)\n"
    "\n"
    "Options that write an options block (without any of them there is none, and the\n"
    "stub shows the file list and starts with overwriting on):\n"
    "  --description TEXT      text shown in the extraction dialog\n"
    "  --folder TEXT           the folder offered for extraction; \"##\" is a fresh\n"
    "                          folder in the user's temporary folder\n"
    "  --run COMMAND           started after a complete extraction, as\n"
    "                          \"program|parameters\"; \"##\" stands for the folder\n"
    "                          extracted into, e.g. \"##setup.exe|/quiet\"\n"
    "  --no-file-list          do not offer the list for choosing single files\n"
    "  --no-overwrite          the \"Overwrite existing files\" switch starts off\n"
    "  --hide-overwrite-switch do not show that switch\n"
    "  --installer             installer mode: no folder is asked for; the --run\n"
    "                          program starts in the folder extracted into, is\n"
    "                          waited for and gives the exit code, and a \"##\"\n"
    "                          folder is removed afterwards (use with --folder \"##\")\n"
    "Options that brand the stub (written as its resources; no stub rebuild):\n"
    "  --icon FILE.ico         the program's icon: every image of the file\n"
    "  --version-info KEY=TEXT a version text, repeatable; KEY is one of Comments,\n"
    "                          CompanyName, FileDescription, FileVersion,\n"
    "                          InternalName, LegalCopyright, LegalTrademarks,\n"
    "                          OriginalFilename, PrivateBuild, ProductName,\n"
    "                          ProductVersion, SpecialBuild\n"
    "  --title TEXT            the caption of the dialog and its messages\n"
    "                          (instead of \"Kovarin Browser\")\n"
    "  --admin                 Windows asks for elevation when it starts\n"
    "Other options:\n"
    "  -o, --output FILE       the self-extractor to write (replaced only when complete)\n"
    "  --stub FILE             the stub to use; without it, the first found of:\n"
    "                          sfx.exe beside mksfx, ../share/kovarin-sfx/sfx.exe\n"
    "                          from mksfx's folder, the file $KOVARIN_SFX_STUB names\n"
#ifdef MKSFX_LIBDEFLATE
    "  --level N               Deflate level 0-12 when packing a folder (default 11;\n"
    "                          0 stores the files, 1-9 are zlib's, 10-12 libdeflate's)\n"
#else
    "  --level N               Deflate level 0-9 when packing a folder (default 9;\n"
    "                          0 stores the files; this build has no levels 10-12)\n"
#endif
    "  --config FILE           settings as \"key = value\" lines; the command line wins\n"
    "  --strict                every warning is an error (exit code 2)\n"
    "  --json                  with --info: the same as one JSON object\n"
    "  --help                  this text\n"
    "  --version               the version, and the stub found with its CRC-32\n"
    "\n"
    "The three texts must fit the 256-byte options block: 249 bytes together, 255 each.\n"
    "Switches also take =yes or =no. Times are read as UTC; SOURCE_DATE_EPOCH, when\n"
    "set, is the latest time any entry gets.\n"
    "Exit codes: 0 done, 1 the output could not be written, 2 bad usage or input\n"
    "(with --strict also a warning).\n";

// Filled by Parse; optional fields stay empty when an option was not given, and level stays text
// until Pack knows whether a folder is packed.
struct CommandLine {
    bool help = false, version = false;
    std::optional<std::string> info;
    std::optional<std::string> output, stub, level;
    std::vector<std::string> inputs;
    // Set by any of the three text options; Parse also sets it at the end when any block switch is
    // on.
    bool blockWanted = false;
    BlockSettings block;
    Branding branding;
    bool strict = false, json = false;
};

CommandLine Parse(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // An argument not starting with '-', a lone "-", and everything after "--" is an input;
        // inputs may come before, between or after options.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> attached;
        // Only long options split, at the first '='; "--level=5" gives arg "--level" and attached
        // "5", while "-o=x" stays whole and is rejected as unknown.
        if (const std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            attached = arg.substr(equals + 1);
            arg.erase(equals);
        }
        // Takes the attached text, or else consumes the next argument by advancing i, so "--run"
        // followed by its command uses two slots of args.
        auto value = [&]() -> std::string {
            if (attached) return *attached;
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        // A switch alone is on; =yes or =no (as a configuration file writes it) sets it.
        auto flag = [&](bool& target) {
            const auto is = [&](std::initializer_list<const char*> words) {
                return std::any_of(words.begin(), words.end(), [&](const char* word) { return *attached == word; });
            };
            if (attached && !is({"yes", "true", "on", "1"}) && !is({"no", "false", "off", "0"}))
                throw UsageError(arg + " takes yes or no, not \"" + *attached + "\"");
            // "--strict" sets true, "--strict=off" sets false, and "--strict=maybe" throws before
            // the target changes.
            target = !attached || is({"yes", "true", "on", "1"});
        };
        // A repeated option overwrites the earlier value, except --version-info, which passes each
        // KEY=TEXT to AddVersionInfo.
        if (arg == "--help" || arg == "-h") flag(line.help);
        else if (arg == "--version") flag(line.version);
        else if (arg == "--info") line.info = value();
        else if (arg == "-o" || arg == "--output") line.output = value();
        else if (arg == "--stub") line.stub = value();
        else if (arg == "--level") line.level = value();
        else if (arg == "--description") line.block.description = value(), line.blockWanted = true;
        else if (arg == "--folder") line.block.defaultFolder = value(), line.blockWanted = true;
        else if (arg == "--run") line.block.launchCommand = value(), line.blockWanted = true;
        else if (arg == "--no-file-list") flag(line.block.noFileList);
        else if (arg == "--no-overwrite") flag(line.block.noOverwrite);
        else if (arg == "--hide-overwrite-switch") flag(line.block.hideOverwriteSwitch);
        else if (arg == "--installer") flag(line.block.installer);
        else if (arg == "--icon") line.branding.icon = value();
        else if (arg == "--version-info") AddVersionInfo(line.branding, value());
        else if (arg == "--title") line.branding.title = value();
        else if (arg == "--admin") flag(line.branding.admin);
        else if (arg == "--strict") flag(line.strict);
        else if (arg == "--json") flag(line.json);
        else throw UsageError("unknown option " + arg);
    }
    // A switch turned off with =no adds nothing here, so "--no-file-list=no" alone writes no
    // block.
    line.blockWanted = line.blockWanted || line.block.noFileList || line.block.noOverwrite || line.block.hideOverwriteSwitch ||
                       line.block.installer;
    return line;
}

// Each warning on a line of its own; with --strict they end the run (exit
// code 2) before the output is put in place.
void Warn(const std::vector<std::string>& warnings, bool strict) {
    for (const std::string& warning : warnings) std::cerr << "mksfx: warning: " << warning << "\n";
    // An InputError gives exit code 2, as the usage text promises for --strict.
    if (strict && !warnings.empty())
        throw InputError(std::string("--strict: ") +
                         (warnings.size() == 1 ? "the warning above is an error"
                                               : "the " + std::to_string(warnings.size()) + " warnings above are errors"));
}

int ParseLevel(const std::string& text) {
    // At most two digits keeps stoi far from overflow and rejects "+5" or "007"; a two-digit value
    // such as "10" still fails when it exceeds MaxLevel.
    const bool digits = !text.empty() && text.size() <= 2 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (!digits || std::stoi(text) > MaxLevel)
        throw UsageError("--level takes a number from 0 to " + std::to_string(MaxLevel) + ", not \"" + text + "\"");
    return std::stoi(text);
}

// Inputs, level, branding, options block and stub are all checked before the OutputFile is
// created, so these errors leave no temporary file.
void Pack(const CommandLine& line, const char* argv0) {
    if (line.inputs.size() != 1)
        throw UsageError(line.inputs.empty() ? "no INPUT given (a .zip file or a folder)" : "more than one INPUT given");
    if (!line.output) throw UsageError("no output given: -o OUTPUT.exe");
    const std::string& input = line.inputs.front();
    const fs::path inputPath = PathFromUtf8(input);
    std::error_code error;
    // With an error code these calls return false instead of throwing, so a missing path falls
    // through to the "neither" message.
    const bool isFolder = fs::is_directory(inputPath, error);
    if (!isFolder && !fs::is_regular_file(inputPath, error))
        throw InputError("the input " + input + " is neither a .zip file nor a folder");
    // A level given with a .zip input is rejected rather than ignored.
    if (line.level && !isFolder) throw UsageError("--level applies only when packing a folder");
    const int level = line.level ? ParseLevel(*line.level) : DefaultLevel;
    CheckBranding(line.branding);
    // Read once; PackFiles gets it for a folder, and ClampEntryTimes gets it for each copied ZIP
    // entry.
    const std::optional<std::time_t> latest = SourceDateEpoch();

    std::optional<OptionsBytes> block;
    if (line.blockWanted) block = BuildOptionsBlock(line.block);
    // BrandStub also gets the output's file name and a label for the stub: the --stub text, or
    // "sfx.exe" when it was found by lookup.
    const std::vector<std::uint8_t> stub =
        BrandStub(ReadStub(line.stub, argv0), line.branding, PathFromUtf8(*line.output).filename().u8string(),
                  line.stub ? *line.stub : "sfx.exe");

    std::vector<ArchiveEntry> entries;
    if (isFolder) {
        FolderListing listing = ListFolder(inputPath);
        // An earlier output inside the folder is not part of what is packed.
        listing.items.erase(std::remove_if(listing.items.begin(), listing.items.end(),
                                           [&](const FolderItem& item) {
                                               std::error_code same;
                                               return !item.isFolder && fs::equivalent(item.path, PathFromUtf8(*line.output), same);
                                           }),
                            listing.items.end());
        // Checked after the filter, so a folder that is empty or holds only the old output is
        // refused rather than packed empty.
        if (listing.items.empty()) throw InputError("cannot pack " + input + ": it holds nothing but " + *line.output);
        Warn(listing.skipped, line.strict);

        // Created only after the skipped-item warnings, so --strict stops there before any
        // temporary file appears.
        OutputFile out(*line.output);
        SfxWriter writer(out, stub, block ? &*block : nullptr);
        PackFiles(listing, level, writer, entries, latest);
        // These warnings need the finished entry list; a --strict throw here unwinds writer and
        // out before Finish runs.
        Warn(PackingWarnings(line.block, line.blockWanted, entries), line.strict);
        writer.Finish(entries, "");
    } else {
        InputFile in(inputPath);
        ZipSource source = ReadZip(in);
        Warn(source.warnings, line.strict);
        // Each entry's times go through ClampEntryTimes with the SOURCE_DATE_EPOCH limit before
        // CopyEntries writes them.
        if (latest)
            for (ZipSourceEntry& item : source.entries) ClampEntryTimes(item.entry, *latest);
        // A stub of 200000 bytes with a block adds OptionsBlockSize; that sum plus the archive's
        // length is compared with MaxSelfImageSize before anything is written.
        const std::uint64_t front = stub.size() + (block ? OptionsBlockSize : 0);
        if (front + source.archiveLength > MaxSelfImageSize)
            throw InputError("cannot pack " + input + ": the self-extractor would be " +
                             std::to_string(front + source.archiveLength) + " bytes long, past 2 GiB (" +
                             std::to_string(MaxSelfImageSize) + " bytes), the most the stub can read");
        OutputFile out(*line.output);
        SfxWriter writer(out, stub, block ? &*block : nullptr);
        CopyEntries(in, source, writer, entries);
        Warn(PackingWarnings(line.block, line.blockWanted, entries), line.strict);
        // The ZIP's own comment is passed on; a packed folder gets an empty one.
        writer.Finish(entries, source.comment);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Holds the arguments as UTF-8 text; element 0 is the program and is skipped below.
    Utf8CommandLine utf8(argc, argv);
    try {
        // The callback runs Parse on one argument by itself and drops the result, so only a
        // UsageError it throws has any effect.
        const ExpandedArguments expanded =
            ExpandConfig(std::vector<std::string>(utf8.Values() + 1, utf8.Values() + utf8.Count()),
                         [](const std::string& argument) { Parse({argument}); });
        CommandLine line = Parse(expanded.arguments);
        // An INPUT from the expansion counts only when the command line named none.
        if (line.inputs.empty() && expanded.input) line.inputs.push_back(*expanded.input);
        // Help wins over everything, then --version, then --info, whatever order the options came
        // in.
        if (line.help) {
            std::cout << Usage;
            return 0;
        }
        if (line.version) {
            std::cout << "mksfx " MKSFX_VERSION "\nstub: " << DescribeStub(line.stub, argv[0]) << "\n";
            return 0;
        }
        if (line.info) {
            // Any input, output, block option or branding alongside --info is a usage error.
            if (!line.inputs.empty() || line.output || line.blockWanted || line.branding.Any())
                throw UsageError("--info takes one FILE and no other options but --json and --strict");
            const std::vector<std::string> warnings = ShowInfo(*line.info, std::cout, line.json);
            // ShowInfo has already printed its report; with --strict any warning still turns the
            // run into exit code 2.
            if (line.strict && !warnings.empty()) throw InputError("--strict: " + *line.info + " gave a warning");
            return 0;
        }
        // Tested only after --info has returned, so --json is refused just for packing runs.
        if (line.json) throw UsageError("--json goes with --info");
        Pack(line, argv[0]);
        return 0;
    } catch (const UsageError& error) {
        std::cerr << "mksfx: " << error.what() << "\nTry 'mksfx --help'.\n";
        return 2;
    } catch (const InputError& error) {
        std::cerr << "mksfx: " << error.what() << "\n";
        return 2;
    } catch (const OutputError& error) {
        std::cerr << "mksfx: " << error.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "mksfx: " << error.what() << "\n";
        return 1;
    }
}
