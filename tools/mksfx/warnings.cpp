/*
 * Collects warnings about an output that will still be written. WarnAboutLaunch splits off the
 * program part of the run command and looks it up among the file entries with FileEntryNamed.
 * PackingWarnings then adds warnings about the installer and folder settings, about non-ASCII
 * option texts when the block is written, and about non-ASCII entry names. Warnings come out in
 * that order, one string each.
 */
#include "warnings.h"

#include <algorithm>

#include "entry_rules.h"
#include "text.h"

namespace mksfx {

namespace {

// Entries are compared by their NameKey. Folder entries are skipped, the first match is returned,
// and nullptr means no file entry matched.
const ArchiveEntry* FileEntryNamed(const std::string& name, const std::vector<ArchiveEntry>& entries) {
    const std::string key = NameKey(name);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const ArchiveEntry& entry) {
        return !IsFolderName(entry.name) && NameKey(entry.name) == key;
    });
    return found == entries.end() ? nullptr : &*found;
}

void WarnAboutLaunch(const std::string& command, const std::vector<ArchiveEntry>& entries,
                     std::vector<std::string>& warnings) {
    // The program is everything before the first '|'. Without a '|', find gives npos and substr
    // keeps the whole command.
    const std::string program = command.substr(0, command.find('|'));
    // rfind with start 0 only matches at position 0, so this tests whether the program begins with
    // "##".
    if (program.rfind("##", 0) == 0) {
        // "##setup.exe" means a file of the archive; say so when there is none.
        const std::string wanted = program.substr(2);
        // A bare "##", or a name holding a second "##", gets no warning.
        if (wanted.empty() || wanted.find("##") != std::string::npos) return;
        if (FileEntryNamed(wanted, entries) == nullptr)
            warnings.push_back("--run starts \"" + Shown(program) + "\", but the archive has no entry \"" +
                               Shown(wanted) + "\"");
    } else if (program.find("##") == std::string::npos && !program.empty()) {
        // Without "##" the program is looked for in the folder the
        // self-extractor was started from (a Downloads folder, say), not in
        // the folder it has just extracted into.
        if (const ArchiveEntry* entry = FileEntryNamed(program, entries))
            warnings.push_back("--run starts \"" + Shown(program) + "\" from the folder the self-extractor is "
                               "started in, not the extracted entry \"" + Shown(entry->name) + "\"; write \"##" +
                               Shown(program) + "\" to start that one");
    }
}

}  // namespace

// Each check is independent, so one block can produce several warnings.
std::vector<std::string> PackingWarnings(const BlockSettings& block, bool blockWritten,
                                         const std::vector<ArchiveEntry>& entries) {
    std::vector<std::string> warnings;
    if (!block.launchCommand.empty()) WarnAboutLaunch(block.launchCommand, entries, warnings);
    if (block.installer && block.launchCommand.empty())
        warnings.push_back("--installer without --run: the self-extractor extracts and starts nothing");
    // Only a folder of exactly "##" avoids this warning. An empty folder is reported as the
    // current folder.
    if (block.installer && block.defaultFolder != "##")
        warnings.push_back("--installer without --folder \"##\": the files go into " +
                           (block.defaultFolder.empty() ? std::string("the current folder")
                                                        : "\"" + Shown(block.defaultFolder) + "\"") +
                           ", not a fresh private folder, and stay there after the setup");
    // Catches values such as "##tmp": longer than two characters and beginning with "##".
    if (block.defaultFolder.size() > 2 && block.defaultFolder.rfind("##", 0) == 0)
        warnings.push_back("--folder \"" + Shown(block.defaultFolder) + "\" is taken as written, a folder of that "
                           "name in the current folder; only \"##\" alone stands for a fresh temporary folder");

    std::vector<std::string> options;
    // Option texts only matter when the options block is actually written into the output.
    if (blockWritten) {
        if (!IsAscii(block.description)) options.push_back("--description");
        if (!IsAscii(block.defaultFolder)) options.push_back("--folder");
        if (!IsAscii(block.launchCommand)) options.push_back("--run");
    }
    if (!options.empty()) {
        std::string list = options.front();
        // The last item is joined with " and ", earlier ones with ", ". Three options give
        // "--description, --folder and --run"; two give "--folder and --run".
        for (std::size_t i = 1; i < options.size(); ++i) list += (i + 1 == options.size() ? " and " : ", ") + options[i];
        const bool one = options.size() == 1;
        warnings.push_back(std::string(one ? "the text of " : "the texts of ") + list + (one ? " holds" : " hold") +
                           " characters outside ASCII; " + (one ? "it is" : "they are") +
                           " written in UTF-8, which stubs older than this release show wrongly");
    }

    // The count goes into the message, and the first non-ASCII name is quoted as an example.
    const auto nonAscii = std::count_if(entries.begin(), entries.end(),
                                        [](const ArchiveEntry& entry) { return !IsAscii(entry.name); });
    if (nonAscii > 0) {
        const auto first = std::find_if(entries.begin(), entries.end(),
                                        [](const ArchiveEntry& entry) { return !IsAscii(entry.name); });
        warnings.push_back(std::to_string(nonAscii) + (nonAscii == 1 ? " entry name holds" : " entry names hold") +
                           " characters outside ASCII (\"" + Shown(first->name) + "\"" +
                           (nonAscii == 1 ? "" : " and others") +
                           "); they are written in UTF-8, which stubs older than this release show wrongly");
    }
    return warnings;
}

}  // namespace mksfx
