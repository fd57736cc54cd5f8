// Entry names as their writers meant them: bit 11 (UTF-8), Info-ZIP's Unicode
// Path field, the OEM code page; names from real tools extracted under the
// names that unzip and 7-Zip restore; names that do not decode refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/resource_ids.h"
#include "archive/driver.h"
#include "archive/name_decoding.h"
#include "decode/zip_records.h"
#include "platform/posix/headless.h"
#include "support/extraction.h"
#include "support/fixtures.h"
#include "support/zip_builder.h"

namespace {

// Caption and icon flags used to spell the expected box texts, as in the other tests.
const char Browser[] = "Kovarin Browser";
const unsigned Stop = 0x10, Exclamation = 0x30, Information = 0x40;

// Single quotes keep a path with spaces or non-ASCII names as one shell argument.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Little-endian, low byte first: 0x7075 gives the bytes 0x75 then 0x70.
void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first, each half again low byte first.
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// An extra-field block: a 16-bit id, the 16-bit length of the data, then the data.
std::string Block(unsigned id, const std::string& data) {
    std::string block;
    Put16(block, id);
    Put16(block, static_cast<unsigned>(data.size()));
    return block + data;
}

// Info-ZIP's Unicode Path field for `utf8`, naming the stored bytes by their CRC-32.
std::string UnicodePath(const std::string& stored, const std::string& utf8, unsigned version = 1) {
    // The data is a version byte, the CRC-32 of the stored name bytes, then the UTF-8 name, so its
    // length is 5 plus the name. For example, "Юрий.txt" is 12 bytes and gives a length of 17.
    std::string data(1, static_cast<char>(version));
    Put32(data, Crc32Of(BytesOf(stored)));
    return Block(0x7075, data + utf8);
}

// Info-ZIP's extended timestamp field, which sits before the Unicode Path field.
const std::string Timestamp = Block(0x5455, std::string("\x03\x00\x00\x00\x60\x00\x00\x00\x60", 9));

}  // namespace

TEST(DecodeEntryName, TakesTheNameFromTheFlagTheFieldOrTheOemCodePage) {
    UseCrcTable();
    const std::string renamed = "Juri.txt";
    // The rows pin this decoding order: bit 11 means the stored bytes are UTF-8. Otherwise the
    // first Unicode Path field counts if its CRC matches the stored bytes and its version is 1.
    // Failing both, code page 437 applies. In the cut-block row, substr(0, 10) keeps the 4-byte
    // header, the version, the CRC and one name byte. The stated length then runs past the end,
    // the field is dropped and the OEM name is decoded.
    const struct {
        const char* what;
        std::string stored;
        std::uint16_t flags;
        std::string extra;
        std::string name;
        bool decoded;
    } cases[] = {
        {"bit 11: UTF-8 as stored", "café/日本語 📦.txt", 0x0800, "", "café/日本語 📦.txt", true},
        {"no mark: the OEM code page", "caf\x82/na\x8Bve r\x82sum\x82.txt", 0, "", "café/naïve résumé.txt", true},
        {"no mark: box drawing stays what 437 says", "\xC9\xCD\xBB.txt", 0, "", "╔═╗.txt", true},
        {"a Unicode Path field for the stored bytes", "_uri.txt", 0, UnicodePath("_uri.txt", "Юрий.txt"), "Юрий.txt", true},
        {"the field behind another block", "caf\x82.txt", 0, Timestamp + UnicodePath("caf\x82.txt", "café.txt"),
         "café.txt", true},
        {"a field for another name is passed over", renamed, 0, UnicodePath("Jurij.txt", "Юрий.txt"), renamed, true},
        {"only the first field counts, as unzip reads it", renamed, 0,
         UnicodePath("Jurij.txt", "Юрий.txt") + UnicodePath(renamed, "Юра.txt"), renamed, true},
        {"a field of another version is passed over", "caf\x82.txt", 0, UnicodePath("caf\x82.txt", "x.txt", 2),
         "café.txt", true},
        {"a block that runs past the field ends it", "caf\x82.txt", 0,
         UnicodePath("caf\x82.txt", "café.txt").substr(0, 10), "café.txt", true},
        {"bit 11 wins over a field", "plain.txt", 0x0800, UnicodePath("plain.txt", "other.txt"), "plain.txt", true},
        {"invalid UTF-8 under bit 11 is not guessed", "caf\xE9.txt", 0x0800, "", "caf\uFFFD.txt", false},
        {"a cut sequence under bit 11", "\xE6\x97.txt", 0x0800, "", "\uFFFD\uFFFD.txt", false},
        {"invalid UTF-8 in a field that matches", "a.txt", 0, UnicodePath("a.txt", "caf\xE9.txt"), "caf\uFFFD.txt",
         false},
        {"a zero byte refuses the name and shows as \"?\"", std::string("setup.exe\0.txt", 14), 0, "",
         "setup.exe?.txt", false},
        {"a zero byte first", std::string("\0abc", 4), 0, "", "?abc", false},
        {"an empty name shows as \"\"", "", 0, "", "\"\"", false},
        {"an empty name in a field that matches", "a.txt", 0, UnicodePath("a.txt", ""), "\"\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from the opposite of the expected flag proves that DecodeEntryName writes it on
        // every path, success and refusal alike. Refused names still come back readable: bad bytes
        // as U+FFFD, a zero byte as "?", and an empty name as two quote marks.
        bool decoded = !c.decoded;
        const String name = DecodeEntryName(c.stored.data(), static_cast<int>(c.stored.size()), c.flags,
                                            c.extra.data(), static_cast<int>(c.extra.size()), decoded);
        EXPECT_EQ(std::string(name.c_str()), c.name);
        EXPECT_EQ(decoded, c.decoded);
    }
}

namespace {

class UnicodeNames : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        // A password left from another test would otherwise carry over in the shared ExtractPass.
        ExtractPass.CurrentPassword.clear();
        UseCrcTable();
    }
    std::string Out() const { return scratch_ / "out"; }
    ScratchFolder scratch_;
};

// Every file and folder below `root` by its relative path (UTF-8 on this side), with its content.
std::map<std::string, std::string> Files(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    // A missing root gives an empty map, so a refused archive can be checked as having written
    // nothing. Folders map to "<folder>" so that they are compared too.
    if (!fs::exists(root)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            files[path] = "<folder>";
        } else {
            const std::vector<std::uint8_t> bytes = ReadWholeFile(entry.path().string());
            files[path] = std::string(bytes.begin(), bytes.end());
        }
    }
    return files;
}

// These names reach beyond code page 437, up to a character outside the 16-bit range, so they suit
// only writers that store UTF-8.
const std::vector<std::string> NamesOfEveryScript = {"café/naïve résumé.txt", "日本語.txt", "Юрий/отчёт.txt",
                                                     "📦 box.bin"};
// Only characters that code page 437 holds, since the Windows-style writer encodes each name with
// cp437 and the last reader decodes names that way.
const std::vector<std::string> NamesOfCodePage437 = {"café/naïve résumé.txt", "Ñandú ½.txt"};

void MakeFiles(const std::string& root, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
        // Each file's content names the file, so a file written under another name does not
        // compare equal.
        WriteWholeFile(root + "/" + name, "content of " + name + "\n");
    }
}

// Walks the source folder with sorted file names and writes ../a.zip with deflated entries.
const char PythonWriter[] =
    "python3 -c \"import zipfile,os\nz=zipfile.ZipFile('../a.zip','w',zipfile.ZIP_DEFLATED)\n"
    "for r,ds,fs in os.walk('.'):\n for n in sorted(fs): z.write(os.path.join(r,n))\nz.close()\"";

// How Info-ZIP on Windows writes: the name in the OEM code page, and the
// Unicode Path field in the local and the central record. (Python's zipfile
// would write any non-ASCII name as UTF-8, so the records are packed here.)
const char InfoZipWindowsWriter[] =
    "python3 -c \"import zlib,struct,os\n"
    "L=b''; C=b''; k=0\n"
    "for r,ds,fs in sorted(os.walk('.')):\n"
    " for n in sorted(fs):\n"
    "  p=os.path.join(r,n)[2:]; d=open(p,'rb').read(); u=p.encode(); o=p.encode('cp437')\n"
    "  x=struct.pack('<HHBI',0x7075,5+len(u),1,zlib.crc32(o))+u\n"
    "  h=struct.pack('<HHHHHIIIHH',20,0,0,0x30A3,0x5264,zlib.crc32(d),len(d),len(d),len(o),len(x))\n"
    "  C+=b'PK\\x01\\x02'+struct.pack('<H',20)+h+struct.pack('<HHHII',0,0,0,0x20,len(L))+o+x\n"
    "  L+=b'PK\\x03\\x04'+h+o+x+d; k+=1\n"
    "open('../a.zip','wb').write(L+C+b'PK\\x05\\x06'+struct.pack('<HHHHIIH',0,0,k,k,len(C),len(L),0))\"";

// unzip -O CP437 as far as this unzip goes: Python's zipfile takes names
// without bit 11 in code page 437.
const char Cp437Reader[] = "python3 -c \"import zipfile,sys; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\"";

}  // namespace

TEST_F(UnicodeNames, ArchivesOfRealToolsExtractUnderTheNamesThatUnzipAnd7ZipRestore) {
    const struct {
        const char* tool;
        const std::vector<std::string>* names;
        std::string writer;  // run in the source folder, writes ../a.zip
        std::string reader;  // A.ZIP and a folder follow
    } tools[] = {
        {"7-Zip: UTF-8 with bit 11", &NamesOfEveryScript, "7z a -tzip -bd -bb0 ../a.zip . >/dev/null", "unzip -q"},
        {"7-Zip read by 7-Zip", &NamesOfEveryScript, "7z a -tzip -bd -bb0 ../a.zip . >/dev/null", "7z x -bd -o"},
        {"Python zipfile: UTF-8 with bit 11", &NamesOfEveryScript, PythonWriter, "unzip -q"},
        {"Info-ZIP on Windows: code page 437 and the Unicode Path field", &NamesOfCodePage437, InfoZipWindowsWriter,
         "unzip -q"},
        {"the same, read by 7-Zip", &NamesOfCodePage437, InfoZipWindowsWriter, "7z x -bd -o"},
        {"Info-ZIP on Linux: UTF-8 bytes with no mark are taken in code page 437", &NamesOfCodePage437,
         "zip -q -r ../a.zip .", Cp437Reader},
    };
    // Each tool gets a fresh scratch folder holding the source, the archive a.zip, the reference
    // folder ref and the stub's out.
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        ScratchFolder scratch;
        MakeFiles(scratch / "src", *t.names);
        ASSERT_EQ(RunCommand("cd " + Quote(scratch / "src") + " && " + t.writer), 0);
        // The reader is picked from its text. One ending in "o" is 7-Zip, whose -o takes the
        // folder with no space. unzip takes the folder after -d. The Python reader takes the
        // archive and the folder as plain arguments.
        const std::string reader = t.reader.back() == 'o' ? t.reader + Quote(scratch / "ref") + " " + Quote(scratch / "a.zip") + " >/dev/null"
                                   : t.reader == "unzip -q" ? t.reader + " " + Quote(scratch / "a.zip") + " -d " + Quote(scratch / "ref")
                                                            : t.reader + " " + Quote(scratch / "a.zip") + " " + Quote(scratch / "ref");
        ASSERT_EQ(RunCommand(reader), 0);

        // Reset after the tools have run, so Boxes holds only what the stub showed.
        headless::Reset();
        SfxSession sfx(scratch, ReadWholeFile(scratch / "a.zip"));
        EXPECT_TRUE(sfx.ExtractAll(scratch / "out"));
        EXPECT_EQ(Boxes(), std::vector<std::string>{Box(Browser, Information, "All files have been successfully extracted.")});
        const auto expected = Files(scratch / "ref");
        // The folder made by the reference tool is the expectation: names, folders and contents
        // must all match it.
        EXPECT_EQ(Files(scratch / "out"), expected);
        // Folders count as entries too, so there are at least as many entries as names.
        EXPECT_GE(expected.size(), t.names->size());
    }
}

TEST_F(UnicodeNames, TheListShowsTheNamesInUtf16AndUtf8) {
    ZipEntry oem = StoredEntry("caf\x82.txt", "oem");
    ZipEntry utf8 = StoredEntry("日本語.txt", "utf8");
    utf8.flags = FlagUtf8Name;
    ZipEntry field = StoredEntry("_uri.txt", "field");
    field.extra = BytesOf(UnicodePath("_uri.txt", "Юрий.txt"));
    SfxSession sfx(scratch_, BuildZip({oem, utf8, field}));
    // The file list's list box: the one the user sees.
    const HWND fileList = CreateDialogParamA(nullptr, "FILELIST", nullptr, nullptr, 0);
    // Lists the archive's entries into the dialog's MainListId box. The rows are then read back
    // both from the recorder and as UTF-16 text.
    ExtractEntries(fileList, MainListId, true);
    std::vector<std::string> rows;
    for (const auto& row : headless::Rows(fileList, MainListId)) rows.push_back(row.name);
    // The rows follow the names, not the order in which the entries were built: the OEM entry came
    // first and the UTF-8 one second.
    EXPECT_EQ(rows, (std::vector<std::string>{"café.txt", "Юрий.txt", "日本語.txt"}));

    const HWND list = GetDlgItem(fileList, MainListId);
    std::vector<std::u16string> wide;
    for (int i = 0; i < 3; ++i) {
        WCHAR text[64] = {};
        // A 64-character buffer is enough for these short names; LB_GETTEXT fills it with UTF-16.
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        wide.push_back(text);
    }
    EXPECT_EQ(wide, (std::vector<std::u16string>{u"caf\u00E9.txt", u"\u042E\u0440\u0438\u0439.txt",
                                                 u"\u65E5\u672C\u8A9E.txt"}));
    DestroyWindow(fileList);
}

TEST_F(UnicodeNames, ANameThatDoesNotDecodeIsRefusedWithAReadableForm) {
    // Latin-1 bytes under bit 11: each lone \xE9 is invalid UTF-8 and shows as U+FFFD, and the
    // whole entry is refused.
    ZipEntry bad = StoredEntry("caf\xE9/r\xE9sum\xE9.txt", "latin-1 bytes under bit 11");
    bad.flags = FlagUtf8Name;
    ZipEntry good = StoredEntry("ok.txt", "fine");
    SfxSession sfx(scratch_, BuildZip({bad, good}));
    EXPECT_FALSE(sfx.ExtractAll(Out()));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           Box(Browser, Exclamation | MB_OKCANCEL, "Invalid filename caf\uFFFD/r\uFFFDsum\uFFFD.txt"),
                           Box(Browser, Stop,
                               "Couldn't extract the selected files.\nFailed entries: 1. First:\n"
                               "caf\uFFFD/r\uFFFDsum\uFFFD.txt: invalid name")}));
    EXPECT_EQ(Files(Out()), (std::map<std::string, std::string>{{"ok.txt", "fine"}})) << "nothing of it is written";
}

TEST_F(UnicodeNames, AttributesReachTheFileUnderItsDecodedName) {
    ZipEntry field = StoredEntry("_uri.txt", "read-only");
    field.extra = BytesOf(UnicodePath("_uri.txt", "Юрий.txt"));
    // 0x21 is read-only plus archive in DOS attributes. The check below requires every write bit
    // (0222) to be cleared on the file found under its decoded name.
    field.externalAttributes = 0x21;
    ZipEntry utf8 = StoredEntry("日本語/ro.txt", "read-only too");
    utf8.flags = FlagUtf8Name;
    utf8.externalAttributes = 0x21;
    SfxSession sfx(scratch_, BuildZip({field, utf8}));
    EXPECT_TRUE(sfx.ExtractAll(Out()));
    for (const char* name : {"/Юрий.txt", "/日本語/ro.txt"}) {
        struct stat info;
        // ASSERT stops at a missing file, since stat would leave info unset.
        ASSERT_EQ(stat((Out() + name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0222, 0u) << name << " is read-only";
    }
}

namespace {

// The caption expected on damage boxes; its trailing spaces are part of it, so comparisons must
// keep them.
const char StartupCaption[] = "Kovarin Self-Extracting       ";
const std::string Damaged = "The archive is damaged or incomplete. Nothing has been extracted.";

// Expected boxes for a name refused before writing: the OK/Cancel warning, then the summary with
// one failed entry.
std::string InvalidName(const std::string& shown) { return Box(Browser, Exclamation | MB_OKCANCEL, "Invalid filename " + shown); }
std::string FailedAt(const std::string& shown, const std::string& reason) {
    return Box(Browser, Stop, "Couldn't extract the selected files.\nFailed entries: 1. First:\n" + shown + ": " + reason);
}

}  // namespace

// unzip, 7-Zip and mksfx name an entry by its central record: the stored
// name, then the first Unicode Path field when its CRC fits, then code page
// 437. The stub writes that name, and takes a local header that names
// anything else for damage.
TEST_F(UnicodeNames, TheCentralRecordNamesTheEntryAndTheLocalHeaderMustAgree) {
    // A field whose CRC fits "before-renaming.txt". No stored name here matches it, so it never
    // applies.
    const std::string stale = UnicodePath("before-renaming.txt", "stale.txt");
    // Traces: the second row stores "_.txt" centrally, with a field for café.txt, and
    // "caf\x82.txt" locally with no field. Code page 437 also reads the local name as café.txt, so
    // the names agree. In the stale row the stale first field ends the search, so the stored
    // name.txt is written even though a second field fits. A field in one record only makes the
    // names differ, and the damage is shown under the central name.
    const struct {
        const char* what;
        std::string name;  // stored in the central record
        std::string centralExtra;
        std::optional<std::string> localName;  // when the local header stores another
        std::string localExtra;
        std::uint16_t flags;
        std::string written;  // the file written; none: the archive is damaged at `shown`
        std::string shown;
    } cases[] = {
        {"the same field in both records", "_uri.txt", UnicodePath("_uri.txt", "Юрий.txt"), {},
         UnicodePath("_uri.txt", "Юрий.txt"), 0, "Юрий.txt", ""},
        {"other bytes that decode to the same name", "_.txt", UnicodePath("_.txt", "café.txt"), "caf\x82.txt", "",
         0, "café.txt", ""},
        {"a stale first field: the stored name, also where a second one fits", "name.txt",
         stale + UnicodePath("name.txt", "second.txt"), {}, stale + UnicodePath("name.txt", "second.txt"), 0,
         "name.txt", ""},
        {"fields that say different names", "name.txt", UnicodePath("name.txt", "central-name.txt"), {},
         UnicodePath("name.txt", "local-name.txt"), 0, "", "central-name.txt"},
        {"a field in the central record only", "name.txt", UnicodePath("name.txt", "central-name.txt"), {}, "", 0,
         "", "central-name.txt"},
        {"a field in the local header only", "name.txt", "", {}, UnicodePath("name.txt", "local-name.txt"), 0, "",
         "name.txt"},
        {"a stale field in the central record, one that fits in the local header", "name.txt", stale, {},
         UnicodePath("name.txt", "local-name.txt"), 0, "", "name.txt"},
        {"stored names that differ", "a.txt", "", "b.txt", "", 0, "", "a.txt"},
        {"a local name that does not decode", "café.txt", "", "caf\xE9.txt", "", FlagUtf8Name, "", "café.txt"},
        {"a local name with a zero byte", "setup.exe", "", std::string("setup.exe\0", 10), "", 0, "", "setup.exe"},
    };
    // Each row gets its own scratch folder and a fresh recorder. The archive also holds other.txt,
    // so damage must stop the whole extraction, not just the one entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        ScratchFolder scratch;
        ZipEntry entry = StoredEntry(c.name, "content");
        entry.flags = c.flags;
        entry.localName = c.localName;
        entry.centralExtra = BytesOf(c.centralExtra);
        entry.localExtra = BytesOf(c.localExtra);
        SfxSession sfx(scratch, BuildZip({entry, StoredEntry("other.txt", "other")}));
        // An empty `written` means the entry is damaged: nothing may be extracted, and the box
        // names the entry by `shown`.
        if (!c.written.empty()) {
            EXPECT_TRUE(sfx.ExtractAll(scratch / "out"));
            EXPECT_EQ(Boxes(), std::vector<std::string>{Box(Browser, Information, "All files have been successfully extracted.")});
            // Besides other.txt, exactly one file is expected, under the agreed name.
            EXPECT_EQ(Files(scratch / "out"),
                      (std::map<std::string, std::string>{{c.written, "content"}, {"other.txt", "other"}}));
            // The file list, which the user sees, shows the same names.
            const HWND fileList = CreateDialogParamA(nullptr, "FILELIST", nullptr, nullptr, 0);
            ExtractEntries(fileList, MainListId, true);
            std::vector<std::string> rows;
            for (const auto& row : headless::Rows(fileList, MainListId)) rows.push_back(row.name);
            DestroyWindow(fileList);
            // Both sides are sorted since only the names are checked here, not the list's order.
            std::sort(rows.begin(), rows.end());
            std::vector<std::string> names = {c.written, "other.txt"};
            std::sort(names.begin(), names.end());
            EXPECT_EQ(rows, names);
        } else {
            EXPECT_FALSE(sfx.ExtractAll(scratch / "out"));
            // Once when the list is made, once more when Extract is pressed.
            EXPECT_EQ(Boxes(), std::vector<std::string>(2, Box(StartupCaption, Stop, Damaged + "\nEntry: " + c.shown)));
            EXPECT_TRUE(Files(scratch / "out").empty());
        }
    }
}

namespace {

// What the attribute pass could change of a path: its mode and its attributes.
std::pair<unsigned, DWORD> AttributesOf(const std::string& path) {
    // info is zeroed first, so a path that stat cannot reach still compares equal before and
    // after.
    struct stat info {};
    stat(path.c_str(), &info);
    return {info.st_mode, GetFileAttributesA(path.c_str())};
}

}  // namespace

// Attributes go to the paths the pass wrote, by the text it wrote them under:
// never to a file beside the folder, the folder that holds it or the folder
// itself, whatever a Unicode Path field says.
TEST_F(UnicodeNames, AttributesNeverReachAPathOutsideTheFolderOrTheFolderItself) {
    // The last row stores a folder "./" that stands for the target folder itself. It is accepted,
    // yet the final check shows the folder still gets none of the three attributes.
    const struct {
        const char* what;
        std::string stored;
        std::optional<std::string> path;  // a Unicode Path field for the stored name
        bool inBothRecords;
        std::vector<std::string> boxes;
    } cases[] = {
        {"a file beside the folder", "a.txt", "../victim.txt", true,
         {InvalidName("../victim.txt"), FailedAt("../victim.txt", "invalid name")}},
        {"the folder that holds the target", "a.txt", "..", true, {InvalidName(".."), FailedAt("..", "invalid name")}},
        {"the target folder itself", "a.txt", "", true,
         {InvalidName("\"\""), FailedAt("\"\"", "invalid name")}},
        {"a folder entry for the target folder itself", "a/", "", true,
         {InvalidName("\"\""), FailedAt("\"\"", "invalid name")}},
        {"a field in the central record only", "a.txt", "../victim.txt", false,
         std::vector<std::string>(2, Box(StartupCaption, Stop, Damaged + "\nEntry: ../victim.txt"))},
        {"\"./\", made by the pass", "./", {}, true,
         {Box(Browser, Information, "All files have been successfully extracted.")}},
    };
    // The three attributes the entry asks for, leaving out archive and the folder bit.
    const DWORD anyOfThem = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Reset();
        ScratchFolder scratch;
        // A file beside the target folder; its content and attributes, and those of the folder
        // holding it, are taken before the run and compared after.
        WriteWholeFile(scratch / "victim.txt", std::string("the user's"));
        const auto victim = AttributesOf(scratch / "victim.txt"), parent = AttributesOf(scratch.path());
        ZipEntry entry = StoredEntry(c.stored, "");
        entry.externalAttributes = 0x37;  // read-only, hidden, system, archive, and a folder's bit
        if (c.path) {
            entry.centralExtra = BytesOf(UnicodePath(c.stored, *c.path));
            // Without this the local header has no field, the two records name different entries,
            // and the archive is damaged.
            if (c.inBothRecords) entry.localExtra = entry.centralExtra;
        }
        SfxSession sfx(scratch, BuildZip({entry, StoredEntry("ok.txt", "ok")}));
        // The result is not checked here; the boxes carry the verdict for each row.
        sfx.ExtractAll(scratch / "out");
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(ReadWholeFile(scratch / "victim.txt"), BytesOf("the user's"));
        EXPECT_EQ(AttributesOf(scratch / "victim.txt"), victim);
        EXPECT_EQ(AttributesOf(scratch.path()), parent);
        const DWORD out = GetFileAttributesA((scratch / "out").c_str());
        // The target folder may not exist when the archive is refused, so it is checked only when
        // present.
        if (out != INVALID_FILE_ATTRIBUTES) EXPECT_EQ(out & anyOfThem, 0u) << "the target folder keeps its own";
    }
}
