#include "entry_rules.h"

#include <zlib.h>

#include <cstring>
#include <map>

#include "input_file.h"
#include "text.h"
#include "zip_format.h"

namespace mksfx {

namespace {

constexpr std::uint8_t UnicodeFieldVersion = 1;

// The UTF-8 text of an Info-ZIP Unicode Path or Comment field that belongs
// to `stored`: false when there is none, or when `stored` has changed since
// the field was written (its CRC-32 no longer matches).
bool UnicodeField(const std::string& stored, const std::vector<std::uint8_t>& extra, std::uint16_t id,
                  std::string& utf8) {
    std::vector<std::uint8_t> data;
    if (!FindExtraBlock(extra, id, data) || data.size() < 5 || data[0] != UnicodeFieldVersion) return false;
    const std::uint32_t crc =
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size()));
    if (GetLe32(&data[1]) != crc) return false;
    utf8.assign(data.begin() + 5, data.end());
    return true;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Windows opens these devices under any extension, in any letter case.
bool IsDeviceName(const std::string& component) {
    std::string stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '0' && stem[3] <= '9';
}

std::string ComponentProblem(const std::string& component) {
    if (component == "..") return "the name has a \"..\" component, which leads outside the folder";
    if (component == ".") return "the name has a \".\" component, which Windows drops from the path";
    if (component.back() == '.')
        return "\"" + Shown(component) + "\" ends in a dot, which Windows drops from file names";
    if (component.back() == ' ')
        return "\"" + Shown(component) + "\" ends in a blank, which Windows drops from file names";
    if (IsDeviceName(component)) return "\"" + Shown(component) + "\" is a device name on Windows, not a file";
    return {};
}

}  // namespace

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
    std::string unicode;
    if ((flags & FlagUtf8) != 0) {
        name.text = stored;
        if (!IsUtf8(stored)) name.problem = "the name is not valid UTF-8, though its flag bit 11 says it is";
    } else if (UnicodeField(stored, extra, ExtraUnicodePath, unicode)) {
        name.text = unicode;
        if (!IsUtf8(unicode)) {
            name.text = stored;
            name.problem = "its Unicode Path extra field (0x7075) holds a name that is not valid UTF-8";
        }
    } else {
        name.text = Cp437ToUtf8(stored);
        name.fromCodePage = !IsAscii(stored);
    }
    // Checked on the stored bytes: a Unicode Path field may leave the zero out.
    if (name.problem.empty() && stored.find('\0') != std::string::npos) name.problem = "the name holds a zero byte";
    return name;
}

std::string DecodeEntryComment(const std::string& stored, std::uint16_t flags, const std::vector<std::uint8_t>& extra) {
    std::string unicode;
    if ((flags & FlagUtf8) != 0 || IsAscii(stored)) return stored;
    if (UnicodeField(stored, extra, ExtraUnicodeComment, unicode) && IsUtf8(unicode)) return unicode;
    return Cp437ToUtf8(stored);
}

std::string EntryNameProblem(const std::string& name) {
    if (name.empty()) return "the name is empty";
    if (name.find('\0') != std::string::npos) return "the name holds a zero byte";
    const std::size_t length = Utf16Length(name);
    if (length > MaxEntryNameLength)
        return "the name is " + std::to_string(length) + " characters long; at most " +
               std::to_string(MaxEntryNameLength) + " are possible";
    // The stub joins the name to its folder as it stands and takes both "/"
    // and "\" as separators, so each of these would write outside that folder.
    if (IsSeparator(name[0])) return "the name begins with a separator (an absolute path)";
    if (name.find(':') != std::string::npos) return "the name holds a colon (a drive designator)";
    for (unsigned char c : name) {
        if (c < 0x20) return "the name holds a control character, which Windows file names cannot hold";
        if (std::strchr("*?<>\"|", c) != nullptr)
            return std::string("the name holds \"") + static_cast<char>(c) + "\", which Windows file names cannot hold";
    }
    // A trailing separator marks a folder entry; it ends no component.
    const std::size_t end = IsFolderName(name) ? name.size() - 1 : name.size();
    for (std::size_t start = 0; start < end;) {
        std::size_t stop = start;
        while (stop < end && !IsSeparator(name[stop])) ++stop;
        if (stop > start) {
            const std::string problem = ComponentProblem(name.substr(start, stop - start));
            if (!problem.empty()) return problem;
        }
        start = stop + 1;
    }
    return {};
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
        for (std::size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1))
            impliedFolders.emplace(key.substr(0, slash), i);
    }
    std::vector<std::pair<std::size_t, std::string>> collisions;
    std::map<std::string, std::size_t> firstWithKey;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool folder = IsFolderName(names[i]);
        const auto [earlier, isFirst] = firstWithKey.emplace(keys[i], i);
        const std::size_t other = earlier->second;
        const std::string otherName = "entry \"" + Shown(names[other]) + "\"";
        if (!isFirst && !(folder && IsFolderName(names[other]))) {
            // Two entries for one folder lose nothing; every other pair does.
            std::string reason;
            if (names[i] == names[other]) reason = "the archive holds an earlier entry of the same name";
            else if (folder) reason = "it names a folder where " + otherName + " is a file";
            else if (IsFolderName(names[other])) reason = "it names a file where " + otherName + " is a folder";
            else if (UpperCase(names[i]) == UpperCase(names[other]))
                reason = "Windows takes it for the same file as " + otherName + ", as letter case does not count there";
            else reason = "Windows takes it for the same file as " + otherName;
            collisions.emplace_back(i, reason);
            continue;
        }
        const auto needed = impliedFolders.find(keys[i]);
        if (!folder && needed != impliedFolders.end())
            collisions.emplace_back(i, "it names a file where entry \"" + Shown(names[needed->second]) +
                                           "\" needs a folder");
    }
    return collisions;
}

}  // namespace mksfx
