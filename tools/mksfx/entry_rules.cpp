/*
 * Decodes ZIP entry names and comments into UTF-8 and judges names as paths the stub would write
 * under its folder. A name is taken as UTF-8 when LocateEntryName finds it so; otherwise it is
 * read as code page 437. EntryNameProblem turns a CheckEntryName fault into a message.
 * NameCollisions compares NameKey forms (upper case, collapsed separators) to find entries that
 * would overwrite or block one another.
 */
#include "entry_rules.h"

#include <zlib.h>

#include <map>

#include "text.h"
#include "zip_format.h"

namespace mksfx {

namespace {

std::uint32_t CrcOf(const std::string& bytes) {
    // crc32(0, nullptr, 0) gives zlib's start value. The result goes to LocateEntryName and
    // UnicodeExtraText along with the extra field.
    return crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// The component of `name` that begins at `at`.
std::string ComponentAt(const std::string& name, std::size_t at) {
    std::size_t end = at;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    return name.substr(at, end - at);
}

}  // namespace

// Upper-cases and turns each run of separators into one "/", dropping leading and trailing ones.
// For example, "/a\\\\b//c/" becomes "A/B/C".
std::string NameKey(const std::string& name) {
    std::string key;
    for (char c : UpperCase(name)) {
        if (IsSeparator(c)) {
            if (!key.empty() && key.back() != '/') key += '/';
        } else {
            key += c;
        }
    }
    if (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

DecodedName DecodeEntryName(const std::string& stored, std::uint16_t flags, const std::vector<std::uint8_t>& extra) {
    DecodedName name;
    const char* text = stored.data();
    unsigned length = static_cast<unsigned>(stored.size());
    // LocateEntryName may repoint text and length at another copy of the name. When it returns
    // true, that text is taken as UTF-8.
    if (LocateEntryName(text, length, CrcOf(stored), flags, extra.data(), static_cast<unsigned>(extra.size()))) {
        name.text.assign(text, length);
        if (!IsUtf8(name.text)) {
            const bool flagged = (flags & FlagUtf8Name) != 0;
            // With the UTF-8 flag set the invalid text itself is kept. Without it the bad text
            // came from the extra field, so the stored bytes stand in its place.
            if (!flagged) name.text = stored;
            name.problem = flagged ? "the name is not valid UTF-8, though its flag bit 11 says it is"
                                   : "its Unicode Path extra field (0x7075) holds a name that is not valid UTF-8";
        }
    } else {
        name.text = Cp437ToUtf8(stored);
        // Only names holding bytes above ASCII are marked, as ASCII reads the same either way.
        name.fromCodePage = !IsAscii(stored);
    }
    return name;
}

std::string DecodeEntryComment(const std::string& stored, std::uint16_t flags, const std::vector<std::uint8_t>& extra) {
    if ((flags & FlagUtf8Name) != 0 || IsAscii(stored)) return stored;
    unsigned length;
    const char* unicode =
        UnicodeExtraText(CrcOf(stored), extra.data(), static_cast<unsigned>(extra.size()), ExtraUnicodeComment, length);
    // The Unicode comment field counts only when found for this CRC and valid UTF-8; otherwise
    // code page 437 is used.
    if (unicode != nullptr && IsUtf8(std::string(unicode, length))) return std::string(unicode, length);
    return Cp437ToUtf8(stored);
}

std::string EntryNameProblem(const std::string& name) {
    const NameCheck check = CheckEntryName(name.data(), static_cast<unsigned>(name.size()));
    const std::string component = "\"" + Shown(ComponentAt(name, check.at)) + "\"";
    switch (check.fault) {
        case NameFault::None: return {};
        case NameFault::Empty: return "the name is empty";
        case NameFault::TooLong:
            return "the name is " + std::to_string(Utf16Length(name.data(), static_cast<unsigned>(name.size()))) +
                   " characters long; at most " + std::to_string(MaxEntryNameUnits) + " are possible";
        // The stub joins the name to its folder as it stands and takes both
        // "/" and "\" as separators, so each of these would write outside it.
        case NameFault::Absolute: return "the name begins with a separator (an absolute path)";
        case NameFault::ParentFolder: return "the name has a \"..\" component, which leads outside the folder";
        case NameFault::Character: {
            // For a Character fault, check.at is the offending byte itself, not the start of its
            // component.
            const char c = name[check.at];
            if (c == '\0') return "the name holds a zero byte";
            if (c == ':') return "the name holds a colon (a drive designator or a data stream)";
            if (static_cast<unsigned char>(c) < 0x20)
                return "the name holds a control character, which Windows file names cannot hold";
            return std::string("the name holds \"") + c + "\", which Windows file names cannot hold";
        }
        case NameFault::NoFileName: return "its last component is \".\", which names a folder, not a file";
        case NameFault::TrailingDot: return component + " ends in a dot, which Windows drops from file names";
        case NameFault::TrailingBlank: return component + " ends in a blank, which Windows drops from file names";
        case NameFault::DeviceName: return component + " is a device name on Windows, not a file";
    }
    return "the name is refused";
}

// Drops empty and "." components, each with the separator behind it, e.g. "/a//./b" becomes "a/b".
// Other components, separators and letter case stay as given.
std::string LaidOutName(const std::string& name) {
    std::string laidOut;
    for (std::size_t at = 0; at < name.size();) {
        std::size_t end = at;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const bool dropped = end == at || (end - at == 1 && name[at] == '.');
        if (!dropped) laidOut.append(name, at, end + 1 - at);  // with the separator behind it, if any
        at = end + 1;
    }
    return laidOut;
}

bool IsFolderName(const std::string& name) { return !name.empty() && IsSeparator(name.back()); }

std::vector<std::pair<std::size_t, std::string>> NameCollisions(const std::vector<std::string>& names) {
    // Every folder that some entry's path passes through, with that entry.
    std::map<std::string, std::size_t> impliedFolders;
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        keys.push_back(NameKey(names[i]));
        const std::string& key = keys.back();
        // Each prefix of the key before a "/" is a folder, e.g. "A/B/C" adds "A" and "A/B".
        // emplace keeps the first entry that implies it.
        for (std::size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1))
            impliedFolders.emplace(key.substr(0, slash), i);
    }
    std::vector<std::pair<std::size_t, std::string>> collisions;
    std::map<std::string, std::size_t> firstWithKey;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool folder = IsFolderName(names[i]);
        // The first entry with a key stays the one that later entries with that key are compared
        // against.
        const auto [earlier, isFirst] = firstWithKey.emplace(keys[i], i);
        const std::size_t other = earlier->second;
        const std::string otherName = "entry \"" + Shown(names[other]) + "\"";
        if (!isFirst && !(folder && IsFolderName(names[other]))) {
            // Two entries for one folder lose nothing; every other pair does.
            std::string reason;
            // Reasons run from the most exact to the loosest: same bytes, file against folder,
            // letter case only, then any other key match, such as "a\\b" against "a/b".
            if (names[i] == names[other]) reason = "the archive holds an earlier entry of the same name";
            else if (folder) reason = "it names a folder where " + otherName + " is a file";
            else if (IsFolderName(names[other])) reason = "it names a file where " + otherName + " is a folder";
            else if (UpperCase(names[i]) == UpperCase(names[other]))
                reason = "Windows takes it for the same file as " + otherName + ", as letter case does not count there";
            else reason = "Windows takes it for the same file as " + otherName;
            collisions.emplace_back(i, reason);
            continue;
        }
        // A file first with its key still clashes when another entry's path runs through it as a
        // folder, e.g. file "a" and entry "a/b", in either order. Folders never clash here.
        const auto needed = impliedFolders.find(keys[i]);
        if (!folder && needed != impliedFolders.end())
            collisions.emplace_back(i, "it names a file where entry \"" + Shown(names[needed->second]) +
                                           "\" needs a folder");
    }
    return collisions;
}

}  // namespace mksfx
