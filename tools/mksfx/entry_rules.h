#pragma once
// What an entry must be for the stub to extract it below the chosen folder,
// and how the stub reads an entry's name: the stub's own rules
// (archive/entry_names.h), in the tool's texts and messages.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/entry_names.h"

namespace mksfx {

// An entry name as stored and as the stub reads it (UTF-8). `problem` is
// empty when the stored bytes decode; otherwise why they do not.
struct DecodedName {
    std::string text;
    std::string problem;
    bool fromCodePage = false;  // non-ASCII bytes taken in code page 437
};

// The name where LocateEntryName finds it: flag bit 11 (UTF-8), else an
// Info-ZIP Unicode Path field that belongs to the stored bytes, else the
// bytes in code page 437, as DOS and Windows zippers write them. Invalid
// UTF-8 is refused, never guessed at.
DecodedName DecodeEntryName(const std::string& stored, std::uint16_t flags, const std::vector<std::uint8_t>& extra);

// The same rule for an entry comment, with the Info-ZIP Unicode Comment
// field; a comment that does not decode is kept as it is.
std::string DecodeEntryComment(const std::string& stored, std::uint16_t flags, const std::vector<std::uint8_t>& extra);

// Empty when the stub writes an entry of this name (UTF-8, decoded) below
// its folder, under that name and nowhere else (CheckEntryName); otherwise
// the reason it would not, as a phrase for a message.
std::string EntryNameProblem(const std::string& name);

// The name as the output holds it: without "." and empty components, as
// unzip writes bsdtar's "./a.txt" as "a.txt" and the stub writes "a//b" as
// "a/b". Empty for a name of the folder itself ("./"), whose entry the
// output leaves out.
std::string LaidOutName(const std::string& name);

// A name that ends in a separator: the entry stands for a folder.
bool IsFolderName(const std::string& name);

// The name as Windows compares it: capitals, "/" for every separator, no
// empty components, no trailing separator.
std::string NameKey(const std::string& name);

// Entries that Windows would write to the same file as an earlier entry
// (names equal but for letter case or the kind of separator), or whose file
// would stand where another entry needs a folder: each as its index in
// `names` and the reason, which names the other entry.
std::vector<std::pair<std::size_t, std::string>> NameCollisions(const std::vector<std::string>& names);

}  // namespace mksfx
