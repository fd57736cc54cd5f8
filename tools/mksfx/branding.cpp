/*
 * Puts a chosen icon, version information, window title and elevation request into the resources
 * of a Windows executable stub, and reads those same resources back for display. BrandStub checks
 * the Branding, reads the stub's resource list with ReadResources, edits that list in memory, then
 * writes it into a copy of the stub with ReplaceResources. AddVersionInfo fills
 * Branding::versionInfo from KEY=VALUE arguments, keyed by the spelling in VersionKeys.
 * ViewResources goes the other way: it parses the icon group, title string, version block tree and
 * manifest into a ResourceView, and records a read failure in its problem field instead of
 * throwing.
 */
#include "branding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "errors.h"
#include "input_file.h"
#include "resources.h"
#include "runtime/little_endian.h"
#include "text.h"
#include "ui/resource_ids.h"

namespace mksfx {

// The order here sets the order of the string blocks VersionResource writes and of the key list in
// the AddVersionInfo error. AddVersionInfo stores keys in exactly this spelling, so lookups by
// these names match case for case.
const char* const VersionKeys[12] = {"Comments",        "CompanyName",      "FileDescription", "FileVersion",
                                     "InternalName",    "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
                                     "PrivateBuild",    "ProductName",      "ProductVersion",  "SpecialBuild"};

namespace {

using Bytes = std::vector<std::uint8_t>;

// ------------------------------------------------------------------- texts --

// `utf8` must be well-formed.
std::u16string Utf16(const std::string& utf8) {
    // Decodes one code point per pass and emits one UTF-16 unit, or a surrogate pair above U+FFFF.
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the number of continuation bytes. For example, "é" is C3 A9: lead
        // 0xC3 gives extra 1, and the code becomes (0xC3 & 0x1F) << 6 | 0x29 = 0xE9.
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // 0x3F >> extra keeps the 5, 4 or 3 payload bits of a 2-, 3- or 4-byte lead.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += 1 + extra;
        // Example: U+1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give D83D, and its low
        // ten bits, 0x200, give DE00.
        if (code >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

// A lone surrogate becomes U+FFFD.
std::string Utf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        // A high surrogate combines only with an immediately following low one, and the
        // combination consumes both units. Any other surrogate, such as a low one first or a high
        // one at the end, falls to U+FFFD.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD;
        // Emits 1 to 4 bytes, depending on which range the code falls in.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// Writes the low 16 bits little-endian. Higher bits are dropped.
void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
// Overwrites two bytes that are already present. VersionBlock uses this to patch its length once
// the size is known.
void Set16(Bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// Writes the units only, with no terminator. Callers add one where the format needs it.
void PutUnits(Bytes& out, const std::u16string& units) {
    for (char16_t unit : units) Put16(out, unit);
}
void PadTo4(Bytes& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// Flags C0 controls and DEL only. Bytes of 0x80 and above, such as UTF-8 sequences, pass.
bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// ------------------------------------------------------------------- icons --

constexpr unsigned char PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Compares the 8-byte PNG signature. Shorter data is never a PNG.
bool IsPng(const Bytes& image) {
    return image.size() >= 8 && std::equal(PngSignature, PngSignature + 8, image.begin());
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Width, height and bits per pixel of one image of an icon: a PNG by its
// header chunk, a bitmap by its BITMAPINFOHEADER (whose height counts the
// mask too). False when it is neither.
bool ImageFacts(const Bytes& image, IconImage& facts) {
    facts.bytes = image.size();
    facts.png = IsPng(image);
    if (facts.png) {
        // IHDR must be the first chunk: 8 signature bytes, a 4-byte length, the 4-byte type, 13
        // data bytes and a 4-byte CRC make the 33-byte minimum. Width is at 16, height at 20, bit
        // depth at 24 and colour type at 25.
        if (image.size() < 33 || std::string(image.begin() + 12, image.begin() + 16) != "IHDR") return false;
        facts.width = BigEndian32(&image[16]);
        facts.height = BigEndian32(&image[20]);
        // Types 1 and 5 and anything from 7 up yield 0 bits, so the image is rejected. For
        // example, colour type 6 with depth 8 gives 8 * 4 = 32.
        static const unsigned channels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
        const unsigned type = image[25];
        facts.bitCount = type < 7 ? image[24] * channels[type] : 0;
        return facts.bitCount != 0;
    }
    // The first field of the bitmap header is its own size, which must be at least 40 bytes.
    if (image.size() < 40 || ReadLe32(&image[0]) < 40) return false;
    const std::int32_t width = static_cast<std::int32_t>(ReadLe32(&image[4]));
    const std::int32_t height = static_cast<std::int32_t>(ReadLe32(&image[8]));
    if (width <= 0 || height <= 0) return false;
    facts.width = static_cast<unsigned>(width);
    // Example: a 32x32 image stored with masks has a header height of 64, which becomes 32.
    facts.height = static_cast<unsigned>(height) / 2;
    facts.bitCount = ReadLe16(&image[14]);
    return true;
}

// directory is the data of an RT_GROUP_ICON resource. Its entries take 14 bytes, against 16 in the
// .ico, because the 4-byte file offset becomes a 2-byte resource id.
struct IconFile {
    Bytes directory;            // the group's directory: its header and one 14-byte entry per image
    std::vector<Bytes> images;  // in the order of the entries
};

// The images of a .ico file and the group directory that names them as
// RT_ICON resources `firstId`, `firstId` + 1 ...
IconFile ReadIconFile(const std::string& path, std::uint16_t firstId) {
    const std::filesystem::path file = PathFromUtf8(path);
    std::error_code error;
    // The error_code overload keeps the check from throwing, so a missing path and a failed query
    // both give this InputError.
    if (!std::filesystem::is_regular_file(file, error)) throw InputError("the icon " + path + " is not there");
    InputFile in(file);
    // At most 16 MiB is read. The next check detects a larger file because Size then exceeds what
    // was read.
    const Bytes bytes = in.ReadAt(0, static_cast<std::size_t>(std::min<std::uint64_t>(in.Size(), 16u << 20)));
    // Always throws. It is typed as returning IconFile so that each `return refuse(...)` compiles
    // inside this function.
    auto refuse = [&](const std::string& problem) -> IconFile {
        throw InputError("the icon " + path + " is not an icon file mksfx can use: " + problem);
    };
    if (in.Size() > bytes.size()) return refuse("it is larger than 16 MiB");
    // Reserved must be 0 and the type must be 1, an icon.
    if (bytes.size() < 6 || ReadLe16(&bytes[0]) != 0 || ReadLe16(&bytes[2]) != 1)
        return refuse("it does not begin with the header of a .ico file");
    const std::uint16_t count = ReadLe16(&bytes[4]);
    if (count == 0) return refuse("it holds no image");
    if (6 + 16u * count > bytes.size()) return refuse("its directory is cut short");
    IconFile icon;
    Put16(icon.directory, 0);
    Put16(icon.directory, 1);
    Put16(icon.directory, count);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &bytes[6 + 16 * i];
        const std::uint32_t size = ReadLe32(entry + 8), offset = ReadLe32(entry + 12);
        const std::string which = "image " + std::to_string(i + 1) + " of " + std::to_string(count);
        // offset is checked first, so bytes.size() - offset cannot wrap, and a zero size is
        // refused as well.
        if (offset > bytes.size() || size > bytes.size() - offset || size == 0) return refuse(which + " lies outside the file");
        Bytes image(bytes.begin() + offset, bytes.begin() + offset + size);
        IconImage facts;
        if (!ImageFacts(image, facts)) return refuse(which + " is neither a PNG nor a bitmap");
        // The directory gives 256 as 0.
        const unsigned width = entry[0] == 0 ? 256 : entry[0], height = entry[1] == 0 ? 256 : entry[1];
        if (facts.width != width || facts.height != height)
            return refuse(which + " is listed as " + std::to_string(width) + "x" + std::to_string(height) + " but is " +
                          std::to_string(facts.width) + "x" + std::to_string(facts.height));
        // Copies width, height, colour count and the reserved byte unchanged from the file's
        // entry.
        icon.directory.insert(icon.directory.end(), entry, entry + 4);
        // Windows picks an image by its planes and bits per pixel; PNG
        // entries often leave them zero.
        const std::uint16_t planes = ReadLe16(entry + 4), bits = ReadLe16(entry + 6);
        Put16(icon.directory, planes != 0 ? planes : 1);
        Put16(icon.directory, bits != 0 ? bits : facts.bitCount);
        // The image's byte count, which equals the size of the RT_ICON resource that BrandStub
        // adds.
        Put32(icon.directory, size);
        // The id takes the place of the file offset. It must match the name BrandStub gives image
        // i.
        Put16(icon.directory, firstId + i);
        icon.images.push_back(std::move(image));
    }
    return icon;
}

// -------------------------------------------------------- version resource --

struct VersionNumbers {
    // high holds major << 16 | minor and low holds build << 16 | revision, as VS_FIXEDFILEINFO
    // stores them.
    std::uint32_t high = 0, low = 0;
};

// The leading numbers of a version text, "2.1" or "2,1,0,7 beta": at most
// four parts of 0 to 65535, missing parts 0. False when it begins with none.
bool ReadVersionNumbers(const std::string& text, VersionNumbers& numbers) {
    std::uint32_t parts[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        // Numbers end at the first non-digit. Only an empty first part fails the text.
        if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) {
            if (part == 0) return false;
            break;
        }
        std::uint32_t value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
            // Any part above 65535 fails the whole text at once, so "70000.1" is refused rather
            // than truncated.
            if (value > 0xFFFF) return false;
        }
        parts[part] = value;
        // A separator is taken only when a digit follows it. So "2.1.beta" stops after 1 and
        // "2..3" reads as 2.0.0.0. For "2,1,0,7 beta", high = 0x00020001 and low = 0x00000007.
        if (at + 1 < text.size() && (text[at] == '.' || text[at] == ',') &&
            std::isdigit(static_cast<unsigned char>(text[at + 1])))
            ++at;
        else
            break;
    }
    numbers.high = parts[0] << 16 | parts[1];
    numbers.low = parts[2] << 16 | parts[3];
    return true;
}

std::string NumbersText(std::uint32_t high, std::uint32_t low) {
    return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." + std::to_string(low >> 16) + "." +
           std::to_string(low & 0xFFFF);
}

// One block of a version resource: its length, the length of its value,
// its type (1: text, 0: binary), its key, then the value and the children,
// each at a 4-byte boundary. The length counts no padding behind the last part.
Bytes VersionBlock(const std::u16string& key, const Bytes& value, std::uint16_t valueLength, bool text,
                   const std::vector<Bytes>& children) {
    Bytes out;
    // A placeholder for the total length, patched below once the children are in.
    Put16(out, 0);
    // The caller supplies this length: UTF-16 units with terminator for text, bytes for binary.
    Put16(out, valueLength);
    Put16(out, text ? 1 : 0);
    PutUnits(out, key);
    // Terminates the key.
    Put16(out, 0);
    // An empty value adds neither bytes nor padding, so the children follow the key directly at
    // the next 4-byte boundary.
    if (!value.empty()) {
        PadTo4(out);
        out.insert(out.end(), value.begin(), value.end());
    }
    for (const Bytes& child : children) {
        PadTo4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    // The length field has 16 bits. Parents contain their children, so the outermost block catches
    // an overflow anywhere.
    if (out.size() > 0xFFFF) throw UsageError("the --version-info texts are too long for a version resource (64 KiB)");
    Set16(out, 0, static_cast<std::uint32_t>(out.size()));
    return out;
}

// The texts as written: the given ones, with the defaults filled in.
std::map<std::string, std::string> VersionTexts(const Branding& branding, const std::string& outputName) {
    // Values given as empty are dropped here.
    std::map<std::string, std::string> texts;
    for (const auto& [key, value] : branding.versionInfo)
        if (!value.empty()) texts[key] = value;
    auto defaultTo = [&](const std::string& key, const std::string& value) {
        // Defaults apply only to keys never given. So a key given as empty, such as
        // "FileVersion=", leaves that entry out entirely instead of taking the default.
        if (branding.versionInfo.count(key) == 0 && !value.empty()) texts[key] = value;
    };
    // Each version defaults to the other. If only ProductVersion is given, this copies it. If only
    // FileVersion is given, the next line copies it.
    defaultTo("FileVersion", texts.count("ProductVersion") ? texts["ProductVersion"] : "");
    defaultTo("ProductVersion", texts.count("FileVersion") ? texts["FileVersion"] : "");
    defaultTo("OriginalFilename", outputName);
    // What Explorer, Task Manager and the elevation prompt show as the
    // program's name.
    const std::string stem = std::filesystem::path(outputName).stem().string();
    // Falls back to the title, then to ProductName, then to the output name's stem ("setup.exe"
    // gives "setup").
    defaultTo("FileDescription", branding.title ? *branding.title : texts.count("ProductName") ? texts["ProductName"] : stem);
    return texts;
}

Bytes VersionResource(const Branding& branding, const std::string& outputName) {
    const std::map<std::string, std::string> texts = VersionTexts(branding, outputName);
    VersionNumbers file, product;
    // The return value is ignored. A text that fails, or a missing key, leaves the numbers at 0,
    // because ReadVersionNumbers assigns only on success.
    if (texts.count("FileVersion")) ReadVersionNumbers(texts.at("FileVersion"), file);
    if (texts.count("ProductVersion")) ReadVersionNumbers(texts.at("ProductVersion"), product);

    Bytes fixed;  // VS_FIXEDFILEINFO
    // Signature, then structure version 1.0, then thirteen DWORDs in all: the 52 bytes that
    // ReadVersion expects.
    Put32(fixed, 0xFEEF04BD);
    Put32(fixed, 0x00010000);
    Put32(fixed, file.high);
    Put32(fixed, file.low);
    Put32(fixed, product.high);
    Put32(fixed, product.low);
    Put32(fixed, 0x3F);        // the flags that are defined
    Put32(fixed, 0);           // none set: a release build
    Put32(fixed, 0x00040004);  // VOS_NT_WINDOWS32
    Put32(fixed, 1);           // VFT_APP
    // File subtype.
    Put32(fixed, 0);
    Put32(fixed, 0);           // no file date: the same input gives the same bytes
    Put32(fixed, 0);

    std::vector<Bytes> strings;
    // Writes one string per key present, in VersionKeys order.
    for (const char* key : VersionKeys) {
        const auto found = texts.find(key);
        if (found == texts.end()) continue;
        Bytes value;
        const std::u16string units = Utf16(found->second);
        PutUnits(value, units);
        Put16(value, 0);
        // The value length counts units including the terminator, so "2.1" gives 4.
        strings.push_back(VersionBlock(Utf16(key), value, static_cast<std::uint16_t>(units.size() + 1), true, {}));
    }
    // US English, Unicode: the table and the translation that names it.
    const Bytes table = VersionBlock(u"040904B0", {}, 0, true, strings);
    const Bytes stringInfo = VersionBlock(u"StringFileInfo", {}, 0, true, {table});
    Bytes translation;
    Put16(translation, LanguageUsEnglish);
    Put16(translation, 1200);
    // A binary value of 4 bytes: the language and code page pair.
    const Bytes var = VersionBlock(u"Translation", translation, 4, false, {});
    const Bytes varInfo = VersionBlock(u"VarFileInfo", {}, 0, true, {var});
    // The root carries the fixed info as its binary value, followed by the two info blocks.
    return VersionBlock(u"VS_VERSION_INFO", fixed, static_cast<std::uint16_t>(fixed.size()), false, {stringInfo, varInfo});
}

// ------------------------------------------------------------ string table --

// The 16 strings of one block of the string table.
std::vector<std::u16string> ReadStringBlock(const Bytes& data) {
    // Each of the 16 entries is a length-prefixed run of units with no terminator. If the data
    // runs out, or is empty as with a new block, the remaining entries stay empty.
    std::vector<std::u16string> strings(16);
    std::size_t at = 0;
    for (std::u16string& text : strings) {
        if (at + 2 > data.size()) break;
        const std::size_t length = ReadLe16(&data[at]);
        at += 2;
        // Stops at the end of the data even when the length claims more.
        for (std::size_t i = 0; i < length && at + 2 <= data.size(); ++i, at += 2)
            text.push_back(static_cast<char16_t>(ReadLe16(&data[at])));
    }
    return strings;
}

// Always writes every entry. An empty string costs only its zero length.
Bytes StringBlock(const std::vector<std::u16string>& strings) {
    Bytes out;
    for (const std::u16string& text : strings) {
        Put16(out, static_cast<std::uint32_t>(text.size()));
        PutUnits(out, text);
    }
    return out;
}

// ---------------------------------------------------------------- manifest --

// Where the value of the level attribute of requestedExecutionLevel lies in
// the manifest's text: {start, length}; {npos, 0} without one.
std::pair<std::size_t, std::size_t> ExecutionLevel(const std::string& manifest) {
    // A plain text search, not an XML parse: only the first occurrence of the element name is
    // examined.
    const std::size_t element = manifest.find("requestedExecutionLevel");
    if (element == std::string::npos) return {std::string::npos, 0};
    // The end of that tag. If there is no '>', this is npos, and the search runs to the end of the
    // text.
    const std::size_t end = manifest.find('>', element);
    // The search for "level" is case-sensitive, so it never matches the "Level" inside the
    // element's own name.
    for (std::size_t at = manifest.find("level", element); at < end; at = manifest.find("level", at + 1)) {
        std::size_t quote = at + 5;
        while (quote < end && (manifest[quote] == ' ' || manifest[quote] == '=')) ++quote;
        // Requires whitespace before the name and a quote after any spaces or '=', so a longer
        // name merely ending in "level" is skipped. at - 1 is always valid because at lies past
        // element.
        if (quote >= end || (manifest[quote] != '"' && manifest[quote] != '\'') || !std::isspace(static_cast<unsigned char>(manifest[at - 1]))) continue;
        const std::size_t close = manifest.find(manifest[quote], quote + 1);
        if (close > end) break;
        // Example: level="asInvoker" gives the offset just past the opening quote and length 9.
        return {quote + 1, close - quote - 1};
    }
    return {std::string::npos, 0};
}

// Only numbered types can match. A resource with a named type never does.
bool IsType(const Resource& resource, std::uint16_t type) {
    return !resource.type.IsText() && resource.type.number == type;
}

// Takes the language of the first resource of that type, or US English when there is none.
std::uint16_t LanguageOf(const std::vector<Resource>& resources, std::uint16_t type) {
    for (const Resource& resource : resources)
        if (IsType(resource, type)) return resource.language;
    return LanguageUsEnglish;
}

}  // namespace

// The key is matched case-insensitively and stored in the VersionKeys spelling. A repeated key
// overwrites the earlier value. An empty value is kept; VersionTexts then omits that key rather
// than filling a default.
void AddVersionInfo(Branding& branding, const std::string& argument) {
    // Only the first '=' splits the argument, so a value may itself contain '='.
    const std::size_t equals = argument.find('=');
    const std::string key = argument.substr(0, equals);
    const auto known = std::find_if(std::begin(VersionKeys), std::end(VersionKeys), [&](const char* name) {
        return key.size() == std::char_traits<char>::length(name) &&
               std::equal(key.begin(), key.end(), name, [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    });
    // A missing '=' is refused even when the key is known.
    if (equals == std::string::npos || known == std::end(VersionKeys)) {
        std::string keys;
        for (const char* name : VersionKeys) keys += std::string(keys.empty() ? "" : ", ") + name;
        throw UsageError("--version-info takes KEY=VALUE with one of the keys " + keys + ", not \"" + Shown(argument) + "\"");
    }
    const std::string value = argument.substr(equals + 1);
    if (!IsUtf8(value)) throw UsageError("--version-info " + key + ": the text is not UTF-8");
    branding.versionInfo[*known] = value;
}

void CheckBranding(const Branding& branding) {
    if (branding.title) {
        const std::string& title = *branding.title;
        if (title.empty()) throw UsageError("--title needs a text");
        if (!IsUtf8(title)) throw UsageError("--title: the text is not UTF-8");
        if (HasControlCharacter(title)) throw UsageError("--title: a caption holds no control characters");
        // Utf16 runs only after the IsUtf8 check, so it always gets well-formed input. The limit
        // counts UTF-16 units, not bytes or characters.
        if (Utf16(title).size() > TitleMaxUnits)
            throw UsageError("--title \"" + Shown(title) + "\" is longer than the " + std::to_string(TitleMaxUnits) +
                             " UTF-16 units the stub shows");
    }
    // Only versions given with a non-empty value are checked. Defaults are copies of these, so
    // they need no check of their own.
    for (const char* key : {"FileVersion", "ProductVersion"}) {
        const auto found = branding.versionInfo.find(key);
        VersionNumbers numbers;
        if (found != branding.versionInfo.end() && !found->second.empty() && !ReadVersionNumbers(found->second, numbers))
            throw UsageError(std::string("--version-info ") + key + "=\"" + Shown(found->second) +
                             "\": a version begins with up to four numbers of 0 to 65535, such as 2.1.0.7");
    }
}

// With no branding, the stub comes back unchanged. Otherwise the icon, version, title and manifest
// are edited in that order on one resource list, which is written once at the end.
std::vector<std::uint8_t> BrandStub(const std::vector<std::uint8_t>& stub, const Branding& branding,
                                    const std::string& outputName, const std::string& stubName) {
    if (!branding.Any()) return stub;
    CheckBranding(branding);
    const std::string what = "the stub " + stubName;
    std::vector<Resource> resources = ReadResources(stub, what);
    // Read before any icon groups are removed, so the new resources take the language of the
    // stub's first icon group.
    const std::uint16_t language = LanguageOf(resources, ResourceGroupIcon);

    if (branding.icon) {
        // Every group the stub names (the dialogs load "MOLVIX") shows the
        // new images; the stub's own images go.
        std::vector<ResourceId> groups;
        // Every group name is kept so that each name the stub loads still resolves. Without any,
        // the new group is named 1.
        for (const Resource& resource : resources)
            if (IsType(resource, ResourceGroupIcon)) groups.push_back(resource.name);
        if (groups.empty()) groups.push_back(ResourceId::Number(1));
        // Ids start at 1 to match the names i + 1 given to the RT_ICON resources below.
        const IconFile icon = ReadIconFile(*branding.icon, 1);
        resources.erase(std::remove_if(resources.begin(), resources.end(),
                                       [](const Resource& r) { return IsType(r, ResourceIcon) || IsType(r, ResourceGroupIcon); }),
                        resources.end());
        for (std::size_t i = 0; i < icon.images.size(); ++i)
            resources.push_back({ResourceId::Number(ResourceIcon), ResourceId::Number(static_cast<std::uint16_t>(i + 1)),
                                 language, 0, icon.images[i]});
        for (const ResourceId& group : groups)
            resources.push_back({ResourceId::Number(ResourceGroupIcon), group, language, 0, icon.directory});
    }
    if (!branding.versionInfo.empty()) {
        // Removes version resources of every name and language, and adds a single new one named 1.
        resources.erase(std::remove_if(resources.begin(), resources.end(),
                                       [](const Resource& r) { return IsType(r, ResourceVersion); }),
                        resources.end());
        resources.push_back({ResourceId::Number(ResourceVersion), ResourceId::Number(1), language, 0,
                             VersionResource(branding, outputName)});
    }
    if (branding.title) {
        // Strings sit 16 to a block, and a block's id is one more than the string's id divided by
        // 16. For example, string id 100 lies in block 7 at index 4.
        const ResourceId block = ResourceId::Number(static_cast<std::uint16_t>(TitleStringId / 16 + 1));
        auto existing = std::find_if(resources.begin(), resources.end(),
                                     [&](const Resource& r) { return IsType(r, ResourceString) && r.name == block; });
        if (existing == resources.end()) {
            resources.push_back({ResourceId::Number(ResourceString), block, language, 0, {}});
            // Set again after push_back, which may have moved the vector's elements.
            existing = resources.end() - 1;
        }
        // For a block just created, the empty data reads as 16 empty strings, so only the title
        // entry is filled.
        std::vector<std::u16string> strings = ReadStringBlock(existing->data);
        strings[TitleStringId % 16] = Utf16(*branding.title);
        existing->data = StringBlock(strings);
    }
    if (branding.admin) {
        // Only the first manifest resource is edited.
        const auto manifest = std::find_if(resources.begin(), resources.end(),
                                           [](const Resource& r) { return IsType(r, ResourceManifest); });
        if (manifest == resources.end()) throw InputError(what + " has no manifest to ask for elevation in");
        std::string text(manifest->data.begin(), manifest->data.end());
        const auto [at, length] = ExecutionLevel(text);
        if (at == std::string::npos)
            throw InputError(what + " has a manifest without requestedExecutionLevel: mksfx cannot ask for elevation in it");
        // For example, level="asInvoker" becomes level="requireAdministrator".
        text.replace(at, length, "requireAdministrator");
        manifest->data.assign(text.begin(), text.end());
    }
    std::vector<std::uint8_t> image = stub;
    ReplaceResources(image, resources, what);
    return image;
}

namespace {

// The version resource's numbers and its first string table.
void ReadVersion(const Bytes& data, ResourceView& view) {
    // One block at `at`: its children follow its key and value.
    struct Block {
        // at and end bound the block, valueAt and valueLength locate its value in bytes, and
        // childrenAt is where its first child starts.
        std::size_t at = 0, end = 0, valueAt = 0, valueLength = 0, childrenAt = 0;
        bool text = false;
        std::u16string key;
    };
    // Parses the header at `at` within `limit`. It returns false when the header does not fit or
    // the length field points outside the limit.
    auto read = [&](std::size_t at, std::size_t limit, Block& block) {
        if (at + 6 > limit) return false;
        block.at = at;
        block.end = at + ReadLe16(&data[at]);
        // A length below 6 is refused. This keeps end past at, so the sibling loops below always
        // move forward.
        if (block.end > limit || block.end < at + 6) return false;
        block.text = ReadLe16(&data[at + 4]) == 1;
        std::size_t p = at + 6;
        block.key.clear();
        // The key runs to a zero unit or to the block's end.
        for (; p + 2 <= block.end && ReadLe16(&data[p]) != 0; p += 2) block.key.push_back(static_cast<char16_t>(ReadLe16(&data[p])));
        // Skips the terminator and rounds up to the next 4-byte boundary.
        p = (p + 2 + 3) & ~std::size_t{3};
        block.valueAt = p;
        const std::size_t units = ReadLe16(&data[at + 2]);
        // A text value's length counts UTF-16 units, so it is doubled into bytes. Either way it is
        // clamped to the bytes left in the block.
        block.valueLength = std::min(block.text ? 2 * units : units, block.end > p ? block.end - p : 0);
        block.childrenAt = (p + block.valueLength + 3) & ~std::size_t{3};
        return true;
    };
    Block root;
    // Anything not rooted in VS_VERSION_INFO leaves hasVersion false, so ViewResources may try
    // another version resource.
    if (!read(0, data.size(), root) || root.key != u"VS_VERSION_INFO") return;
    view.hasVersion = true;
    // The fixed info is read only when all 52 bytes are present and the signature matches.
    // Otherwise the version numbers stay empty.
    if (root.valueLength >= 52 && ReadLe32(&data[root.valueAt]) == 0xFEEF04BD) {
        // File version at offsets 8 and 12, product version at 16 and 20.
        view.fileVersion = NumbersText(ReadLe32(&data[root.valueAt + 8]), ReadLe32(&data[root.valueAt + 12]));
        view.productVersion = NumbersText(ReadLe32(&data[root.valueAt + 16]), ReadLe32(&data[root.valueAt + 20]));
    }
    Block info, table, item;
    // Walks the root's children at 4-byte boundaries until one reads as StringFileInfo.
    for (std::size_t at = root.childrenAt; at < root.end && read(at, root.end, info); at = (info.end + 3) & ~std::size_t{3}) {
        if (info.key != u"StringFileInfo") continue;
        // Only the first string table is read. Others, such as those for other languages, are
        // ignored.
        if (!read(info.childrenAt, info.end, table)) return;
        for (std::size_t p = table.childrenAt; p < table.end && read(p, table.end, item); p = (item.end + 3) & ~std::size_t{3}) {
            std::u16string value;
            // A value ends at its terminator or its length, whichever comes first.
            for (std::size_t v = item.valueAt; v + 2 <= item.valueAt + item.valueLength && ReadLe16(&data[v]) != 0; v += 2)
                value.push_back(static_cast<char16_t>(ReadLe16(&data[v])));
            view.versionTexts.emplace_back(Utf8(item.key), Utf8(value));
        }
        // The first StringFileInfo ends the walk, so any blocks after it are never visited.
        return;
    }
}

}  // namespace

ResourceView ViewResources(const std::vector<std::uint8_t>& image) {
    ResourceView view;
    std::vector<Resource> resources;
    // A stub whose resources cannot be read still gives a view, with the reason in problem and
    // every other field left unset.
    try {
        resources = ReadResources(image, "the image");
    } catch (const InputError& problem) {
        view.problem = problem.what();
        return view;
    }
    const auto group = std::find_if(resources.begin(), resources.end(),
                                    [](const Resource& r) { return IsType(r, ResourceGroupIcon); });
    if (group != resources.end() && group->data.size() >= 6) {
        // The count is clamped to the 14-byte entries that fit in the data, so a header claiming
        // more cannot read past it.
        const std::size_t count = std::min<std::size_t>(ReadLe16(&group->data[4]), (group->data.size() - 6) / 14);
        for (std::size_t i = 0; i < count; ++i) {
            // The RT_ICON id sits at offset 12 of each entry.
            const std::uint16_t id = ReadLe16(&group->data[6 + 14 * i + 12]);
            const auto image = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) {
                return IsType(r, ResourceIcon) && r.name == ResourceId::Number(id);
            });
            IconImage facts;
            // An entry whose image is missing or unreadable still adds an element, with facts left
            // as far as ImageFacts filled them. So view.icon has one element per directory entry.
            if (image != resources.end()) ImageFacts(image->data, facts);
            view.icon.push_back(facts);
        }
    }
    const ResourceId block = ResourceId::Number(static_cast<std::uint16_t>(TitleStringId / 16 + 1));
    for (const Resource& resource : resources) {
        if (IsType(resource, ResourceString) && resource.name == block) {
            const std::u16string title = ReadStringBlock(resource.data)[TitleStringId % 16];
            // An empty entry leaves the title as it is. When several blocks match, for instance in
            // different languages, the last non-empty one wins.
            if (!title.empty()) view.title = Utf8(title);
        } else if (IsType(resource, ResourceVersion) && !view.hasVersion) {
            ReadVersion(resource.data, view);
        } else if (IsType(resource, ResourceManifest) && view.executionLevel.empty()) {
            const std::string text(resource.data.begin(), resource.data.end());
            const auto [at, length] = ExecutionLevel(text);
            // Only the first manifest is read. "(not given)" marks one without a level value.
            view.executionLevel = at == std::string::npos ? "(not given)" : text.substr(at, length);
        }
    }
    return view;
}

}  // namespace mksfx
