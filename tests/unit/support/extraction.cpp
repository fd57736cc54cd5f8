/*
 * Runs the stub's extraction on a real SFX file and checks what it did. SfxSession writes the SFX,
 * opens it as the SelfImage and creates MAINDIALOG. List fills the dialog's list, SelectAll
 * selects its items and Extract runs the extracting pass into ExtractPass.ExtractFolder;
 * ExtractAll calls them in that order. The free helpers render headless message boxes as
 * "caption|0xicon|text" lines, count password prompts and snapshot folder trees for comparison.
 */
#include "support/extraction.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "archive/driver.h"
#include "archive/selection.h"
#include "platform/posix/headless.h"
#include "runtime/process.h"
#include "ui/resource_ids.h"
#include "startup/startup.h"
#include "ui/dialogs.h"

SfxSession::SfxSession(const ScratchFolder& scratch, const std::vector<std::uint8_t>& archive,
                       const std::vector<std::uint8_t>* optionsBlock) {
    const std::string path = scratch / "test-sfx.exe";
    WriteWholeFile(path, MakeSelfImage(archive, optionsBlock));
    self_ = std::make_unique<OpenedSelfImage>(path);
    dialog_ = CreateDialogParamA(InstanceHandle, "MAINDIALOG", nullptr, nullptr, 0);
}

// self_ is released after this body, once the dialog is gone.
SfxSession::~SfxSession() { DestroyWindow(dialog_); }

// The true asks ExtractEntries for the listing pass; Extract passes false.
void SfxSession::List() { ExtractEntries(dialog_, MainListId, true); }

void SfxSession::SelectAll() { ::SelectAll(GetDlgItem(dialog_, MainListId)); }

bool SfxSession::Extract(const std::string& folder, bool overwrite) {
    // The pass reads the target folder and the overwrite choice from ExtractPass, so both are set
    // first; the result is the flag the pass leaves behind.
    std::strcpy(ExtractPass.ExtractFolder, folder.c_str());
    ExtractPass.OverwriteExisting = overwrite;
    ExtractEntries(dialog_, MainListId, false);
    return ExtractPass.ExtractSucceeded;
}

bool SfxSession::ExtractAll(const std::string& folder, bool overwrite) {
    // The folder is already in place while the list is filled.
    std::strcpy(ExtractPass.ExtractFolder, folder.c_str());
    List();
    SelectAll();
    return Extract(folder, overwrite);
}

std::string Box(const char* caption, unsigned icon, const std::string& text) {
    std::ostringstream line;
    // Box("Setup", 0x30, "Done") gives "Setup|0x30|Done"; the icon is printed in lowercase hex.
    line << caption << "|0x" << std::hex << icon << "|" << text;
    return line.str();
}

std::vector<std::string> Boxes() { return BoxesSince(0); }

// mark is an earlier size of the box list, so only later boxes are returned; a mark at or past the
// end gives none.
std::vector<std::string> BoxesSince(std::size_t mark) {
    std::vector<std::string> lines;
    const auto& boxes = headless::MessageBoxes();
    for (std::size_t i = mark; i < boxes.size(); ++i)
        lines.push_back(Box(boxes[i].caption.c_str(), boxes[i].type, boxes[i].text));
    return lines;
}

// "a/b" becomes "a\b".
std::string Backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

int PasswordPrompts() {
    int n = 0;
    // Counts each opening of the PASSWD dialog over the whole test.
    for (const std::string& name : headless::DialogsOpened()) n += name == "PASSWD" ? 1 : 0;
    return n;
}

std::map<std::string, FileFacts> Tree(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, FileFacts> tree;
    // A missing root gives an empty map instead of an error from the iterator.
    if (!fs::exists(root)) return tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat info;
        // lstat does not follow links, and an entry it cannot read is skipped.
        if (lstat(entry.path().c_str(), &info) != 0) continue;
        // readOnly means the owner's write bit is clear.
        FileFacts facts{S_ISDIR(info.st_mode), "", info.st_mtime, (info.st_mode & 0200) == 0};
        if (!facts.folder) {
            const std::vector<std::uint8_t> bytes = ReadWholeFile(entry.path().string());
            facts.content.assign(bytes.begin(), bytes.end());
        }
        // Keys are paths relative to root, e.g. root/a/b.txt becomes "a/b.txt".
        tree[fs::relative(entry.path(), root).string()] = facts;
    }
    return tree;
}

// Returns one line per difference, or an empty string when the trees match. Expected paths are
// checked first, then paths found only in actual.
std::string CompareTrees(const std::string& expected, const std::string& actual) {
    const auto want = Tree(expected);
    const auto got = Tree(actual);
    std::ostringstream differences;
    for (const auto& [path, facts] : want) {
        const auto it = got.find(path);
        if (it == got.end()) {
            differences << path << ": missing\n";
            continue;
        }
        if (it->second.folder != facts.folder) differences << path << ": file/folder differs\n";
        if (facts.folder) continue;  // folder times and permissions are not compared
        if (it->second.content != facts.content) differences << path << ": content differs\n";
        if (it->second.modified != facts.modified)
            differences << path << ": modified " << it->second.modified << " instead of " << facts.modified << "\n";
        if (it->second.readOnly != facts.readOnly) differences << path << ": read-only differs\n";
    }
    for (const auto& entry : got)
        if (!want.count(entry.first)) differences << entry.first << ": not expected\n";
    return differences.str();
}
