// The archive is verified before anything is written: damaged, cut and
// mismatched archives are refused with one message naming the entry, and
// nothing reaches the disk; well-formed variants extract exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "archive/records.h"
#include "platform/posix/headless.h"
#include "runtime/string.h"
#include "startup/options.h"
#include "support/extraction.h"
#include "support/fixtures.h"
#include "support/zip_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The first box of every refusal must carry this caption exactly, trailing spaces included, so the
// string cannot be trimmed or reworded.
const char StartupCaption[] = "Kovarin Self-Extracting       ";
// The default message in the refusal cases: used when bytes contradict each other or run past
// where they may.
const std::string Damaged = "The archive is damaged or incomplete. Nothing has been extracted.";
// The message for archives that are consistent but built in a way the reader does not accept, such
// as two records naming one entry or a multi-part ZIP.
const std::string Layout = "The archive is not in a layout this program reads. Nothing has been extracted.";
// After a good extraction this box is expected, and it must be the only one.
const std::string Success = Box("Kovarin Browser", 0x40, "All files have been successfully extracted.");

// Writes little-endian: 0x06054B50 becomes the bytes 50 4B 05 06, the end record's "PK\5\6"
// signature.
void Patch32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void Patch16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// Scans backward from the last place a 22-byte end record could start and returns the signature
// nearest the end. The archive must be at least 22 bytes long and hold the signature, since the
// loop has no other stop.
std::size_t EndRecord(const Bytes& zip) {
    for (std::size_t at = zip.size() - 22;; --at)
        if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 5 && zip[at + 3] == 6) return at;
}
// Starts at the directory offset in the end record (field 16) and skips index records, each 46
// bytes plus its name, extra and comment lengths (fields 28, 30, 32). If record 0 has a 7-byte
// name and nothing else, record 1 starts 53 bytes later.
std::size_t CentralRecord(const Bytes& zip, int index) {
    std::size_t at = ReadLe32(&zip[EndRecord(zip) + 16]);
    for (int i = 0; i < index; ++i) at += 46 + ReadLe16(&zip[at + 28]) + ReadLe16(&zip[at + 30]) + ReadLe16(&zip[at + 32]);
    return at;
}

// An archive taken apart: the bytes in front of the directory, the central
// records one by one, and what follows the end record.
struct ZipParts {
    // Everything before the first central record: any prefix plus all local headers and data.
    Bytes front;
    std::vector<Bytes> records;
    // The comment and anything appended after it, taken from just past the 22-byte end record.
    Bytes behind;
};
// Finds the directory as the end record's position minus the directory size (field 12), not
// through the offset field. This way it still splits correctly when the offsets do not count from
// the start of the bytes, as after WithPrefix.
ZipParts Split(const Bytes& zip) {
    ZipParts parts;
    const std::size_t end = EndRecord(zip);
    std::size_t at = end - ReadLe32(&zip[end + 12]);
    parts.front.assign(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(at));
    // The count comes from field 10, the total number of records, so a patched count changes how
    // many records are taken.
    for (int i = 0; i < ReadLe16(&zip[end + 10]); ++i) {
        const std::size_t next = at + 46 + ReadLe16(&zip[at + 28]) + ReadLe16(&zip[at + 30]) + ReadLe16(&zip[at + 32]);
        parts.records.emplace_back(zip.begin() + static_cast<std::ptrdiff_t>(at), zip.begin() + static_cast<std::ptrdiff_t>(next));
        at = next;
    }
    parts.behind.assign(zip.begin() + static_cast<std::ptrdiff_t>(end + 22), zip.end());
    return parts;
}
// The archive again, with an end record that counts the records given.
Bytes Join(const ZipParts& parts) {
    Bytes zip = parts.front;
    for (const Bytes& record : parts.records) zip.insert(zip.end(), record.begin(), record.end());
    Bytes end(22, 0);
    Patch32(end, 0, 0x06054B50);
    Patch16(end, 8, static_cast<std::uint16_t>(parts.records.size()));
    Patch16(end, 10, static_cast<std::uint16_t>(parts.records.size()));
    Patch32(end, 12, static_cast<std::uint32_t>(zip.size() - parts.front.size()));
    Patch32(end, 16, static_cast<std::uint32_t>(parts.front.size()));
    zip.insert(zip.end(), end.begin(), end.end());
    zip.insert(zip.end(), parts.behind.begin(), parts.behind.end());
    return zip;
}
// Only shifts the bytes. Every stored offset still counts from the ZIP's own start, so the ZIP's
// offsets no longer match the file.
Bytes WithPrefix(Bytes zip, const std::string& prefix) {
    zip.insert(zip.begin(), prefix.begin(), prefix.end());
    return zip;
}

// Many small entries, their directory in a scrambled order (a step of 7 through 503).
ZipParts ScrambledEntries() {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 503; ++i) entries.push_back(StoredEntry("f" + std::to_string(i) + ".txt", std::to_string(i)));
    ZipParts parts = Split(BuildZip(entries));
    std::vector<Bytes> scrambled;
    for (std::size_t i = 0; i < parts.records.size(); ++i) scrambled.push_back(parts.records[i * 7 % parts.records.size()]);
    parts.records = scrambled;
    return parts;
}

// Index 0 is deflated, index 1 is stored in a subfolder and index 2 is deflated. The cases below
// patch records by these indices and expect these names in the messages.
std::vector<ZipEntry> ThreeEntries() {
    return {DeflatedEntry("one.txt", std::string(3000, '1')), StoredEntry("dir/two.txt", "two"),
            DeflatedEntry("three.txt", "three three three")};
}

class ArchiveVerification : public testing::Test {
protected:
    // Each test starts from empty headless state, so Boxes() holds only that test's message boxes.
    void SetUp() override { headless::Reset(); }
    std::string Out() const { return scratch_ / "out"; }
    ScratchFolder scratch_;
};

}  // namespace

TEST_F(ArchiveVerification, DamageAndUnreadLayoutsAreReportedOnceNamingTheEntryAndNothingIsWritten) {
    const struct {
        const char* fault;
        std::function<Bytes()> make;
        std::string entry;  // named in the message; empty when the end record is at fault
        // Cases that are damaged keep this default, and layout cases point to Layout instead.
        const std::string* message = &Damaged;
    } cases[] = {
        {"a local packed size that reaches over the next entry",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // The first local header starts at byte 0, so field 18 is one.txt's compressed size.
             // Adding 40 makes its data claim the start of the next local header.
             Patch32(zip, 18, ReadLe32(&zip[18]) + 40);
             return zip;
         },
         "one.txt"},
        {"local and central names differ",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // A central name starts at byte 46 of its record. Turning the 'd' to 'D' makes the
             // message name the entry as the directory spells it.
             zip[CentralRecord(zip, 1) + 46] = 'D';
             return zip;
         },
         "Dir/two.txt"},
        {"local and central methods differ",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // Marks the deflated three.txt as stored in the directory only, while its local
             // header still says deflate.
             Patch16(zip, CentralRecord(zip, 2) + 10, 0);
             return zip;
         },
         "three.txt"},
        {"a central offset that points elsewhere",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // Local offset 0 points at one.txt's header, whose name does not match dir/two.txt.
             Patch32(zip, CentralRecord(zip, 1) + 42, 0);
             return zip;
         },
         "dir/two.txt"},
        {"an entry count that does not fill the directory (a wrapped count)",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // Both counts say 1 while three records remain, so the directory's bytes outlast the
             // count. The message names one.txt, the entry that was counted.
             Patch16(zip, EndRecord(zip) + 8, 1);
             Patch16(zip, EndRecord(zip) + 10, 1);
             return zip;
         },
         "one.txt"},
        {"a central offset beyond the directory",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // Points far past the end of the file.
             Patch32(zip, CentralRecord(zip, 1) + 42, 0xFFFFFF00u);
             return zip;
         },
         "dir/two.txt"},
        {"data that reaches into the directory",
         [] {
             // Both records say one byte more than the entry holds.
             Bytes zip = BuildZip(ThreeEntries());
             // Raises the compressed size in both records by one, so they agree with each other
             // and only the overlap with the directory gives the fault away.
             const std::size_t central = CentralRecord(zip, 2), local = ReadLe32(&zip[central + 42]);
             Patch32(zip, central + 20, ReadLe32(&zip[central + 20]) + 1);
             Patch32(zip, local + 18, ReadLe32(&zip[local + 18]) + 1);
             return zip;
         },
         "three.txt"},
        {"an end record that counts the directory from before the file's start",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // Only the end record is at fault, so the message carries no entry line.
             Patch32(zip, EndRecord(zip) + 16, 0x7FFFFFF0u);
             return zip;
         },
         ""},
        {"an end record whose directory offset is one too high",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // Every record then reads one byte too late, and no entry is named.
             Patch32(zip, EndRecord(zip) + 16, ReadLe32(&zip[EndRecord(zip) + 16]) + 1);
             return zip;
         },
         ""},
        {"a comment length that runs past the file",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // The end record's last two bytes are the comment length. Saying 5 with nothing
             // behind it runs past the file.
             Patch16(zip, zip.size() - 2, 5);
             return zip;
         },
         ""},
        {"no end record", [] { Bytes zip = BuildZip(ThreeEntries()); zip.resize(zip.size() - 22); return zip; }, ""},
        // unzip reads this one, warning of extra bytes; but so it reads a cut
        // archive whose last entry is a stored ZIP, which must not pass.
        {"a prefix of the ZIP's own, not counted in its offsets",
         [] { return WithPrefix(BuildZip(ThreeEntries()), "MZ an SFX stub of another program"); }, ""},
        // Nothing damaged, but nothing this program reads either.
        {"one local entry named by two central records",
         [] {
             // The appended copy of record 1 names dir/two.txt's local entry a second time, and
             // Join counts four records.
             ZipParts parts = Split(BuildZip(ThreeEntries()));
             parts.records.push_back(parts.records[1]);
             return Join(parts);
         },
         "", &Layout},
        {"two records naming one entry among 503 in a scrambled order",
         [] {
             // A duplicate hidden among hundreds of entries in scrambled order, so catching it
             // cannot depend on neighbouring records.
             ZipParts parts = ScrambledEntries();
             parts.records.push_back(parts.records[250]);
             return Join(parts);
         },
         "", &Layout},
        {"an entry whose local header lies inside the data of another",
         [] {
             // The outer entry stores the inner one's local entry as its data.
             const ZipParts inner = Split(BuildZip({StoredEntry("inner.txt", "inner")}));
             // inner.front is inner.txt's local header and data, copied in as the stored data of
             // outer.bin.
             ZipParts parts = Split(BuildZip({StoredEntry("outer.bin", std::string(inner.front.begin(), inner.front.end())),
                                              StoredEntry("after.txt", "after")}));
             Bytes record = inner.records[0];
             // 30 fixed bytes of outer.bin's local header plus its 9-byte name is where outer's
             // data begins, which is where the copied inner header sits.
             Patch32(record, 42, 30 + 9);
             parts.records.push_back(record);
             return Join(parts);
         },
         "", &Layout},
        {"a ZIP split into parts",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // Field 4 is the number of this disk. Making it nonzero describes a multi-part
             // archive.
             Patch16(zip, EndRecord(zip) + 4, 1);
             return zip;
         },
         "", &Layout},
        {"a Zip64 marker as a central record's size",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // Field 24 is the uncompressed size. 0xFFFFFFFF there is the Zip64 marker, which this
             // reader does not accept.
             Patch32(zip, CentralRecord(zip, 1) + 24, 0xFFFFFFFFu);
             return zip;
         },
         "dir/two.txt", &Layout},
        {"a directory size beyond the archive",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // Field 12 is the directory size, larger here than the whole archive.
             Patch32(zip, EndRecord(zip) + 12, 0x100000);
             return zip;
         },
         ""},
    };
    // Each case gets fresh state and its own folder. It must fail, show exactly one message as its
    // first box, write no files and list nothing in the dialog.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        headless::Reset();
        ScratchFolder scratch;
        SfxSession sfx(scratch, c.make());
        EXPECT_FALSE(sfx.ExtractAll(scratch / "out"));
        ASSERT_FALSE(Boxes().empty());
        // The entry line is added only when the case names an entry.
        EXPECT_EQ(Boxes()[0], Box(StartupCaption, 0x10, *c.message + (c.entry.empty() ? "" : "\nEntry: " + c.entry)));
        EXPECT_TRUE(Tree(scratch / "out").empty());
        EXPECT_TRUE(headless::Rows(sfx.dialog(), 301).empty()) << "nothing is listed either";
    }
}

// Every length from 0 up to one short of the whole is tried. ASSERT stops at the first cut that
// passes or writes a file.
TEST_F(ArchiveVerification, ACutAtAnyByteNeverPasses) {
    // The last entry is a stored ZIP: a cut that leaves its end record last
    // must not pass for the archive.
    auto entries = ThreeEntries();
    // An inner ZIP stored whole as the last entry means some cuts end with the inner end record,
    // which looks like a complete archive.
    const Bytes inner = BuildZip({StoredEntry("inner.txt", "inside")});
    entries.push_back(StoredEntry("inner.zip", std::string(inner.begin(), inner.end())));
    const Bytes whole = BuildZip(entries);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        headless::Reset();
        ScratchFolder scratch;
        SfxSession sfx(scratch, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        ASSERT_FALSE(sfx.ExtractAll(scratch / "out"));
        ASSERT_TRUE(Tree(scratch / "out").empty());
    }
    // The uncut archive must extract, showing that the cuts are refused for being cut and not for
    // their content.
    SfxSession sfx(scratch_, whole);
    EXPECT_TRUE(sfx.ExtractAll(Out()));
}

TEST_F(ArchiveVerification, WellFormedVariantsExtract) {
    const struct {
        const char* variant;
        std::function<Bytes()> make;
    } cases[] = {
        {"descriptors with and without signature, 32- and 64-bit sizes",
         [] {
             auto e = ThreeEntries();
             for (auto& entry : e) {
                 // All three entries set bit 3 and carry sizes only in the descriptor. The loop
                 // below varies the descriptor's signature and width per entry.
                 entry.flags = FlagDataDescriptor;
                 entry.sizesOnlyInDescriptor = true;
             }
             e[0].descriptorUnsigned = true;
             e[1].descriptor64 = true;
             e[2].descriptorUnsigned = e[2].descriptor64 = true;
             return BuildZip(e);
         }},
        {"an empty streamed entry with a 64-bit descriptor",
         [] {
             ZipEntry empty = StoredEntry("empty.txt", "");
             empty.flags = FlagDataDescriptor;
             // An empty entry has no data, so the descriptor must follow the local header
             // directly.
             empty.sizesOnlyInDescriptor = empty.descriptor64 = true;
             return BuildZip({empty, StoredEntry("after.txt", "after")});
         }},
        {"a ZIP comment behind the end record",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // The comment holds an end-record signature. The comment length is written into the
             // end record's last two bytes, so the real record stays the one found.
             const std::string comment = "packed by hand PK\x05\x06 and more";
             Patch16(zip, zip.size() - 2, static_cast<std::uint16_t>(comment.size()));
             zip.insert(zip.end(), comment.begin(), comment.end());
             return zip;
         }},
        {"offsets counted from the start of the file",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             for (int i = 0; i < 3; ++i) {
                 const std::size_t at = CentralRecord(zip, i) + 42;
                 // Adds the same amount to every local offset and to the directory offset, as if
                 // they counted from the start of a program file in front of the ZIP.
                 Patch32(zip, at, ReadLe32(&zip[at]) + 32256);
             }
             Patch32(zip, EndRecord(zip) + 16, ReadLe32(&zip[EndRecord(zip) + 16]) + 32256);
             return zip;
         }},
        {"a directory in reverse order",
         [] {
             ZipParts parts = Split(BuildZip(ThreeEntries()));
             std::reverse(parts.records.begin(), parts.records.end());
             return Join(parts);
         }},
        {"a directory in the order 3, 1, 2",
         [] {
             ZipParts parts = Split(BuildZip(ThreeEntries()));
             // Rotating by two moves the third record to the front, giving the order 3, 1, 2.
             std::rotate(parts.records.begin(), parts.records.begin() + 2, parts.records.end());
             return Join(parts);
         }},
        {"503 entries, their directory in a scrambled order", [] { return Join(ScrambledEntries()); }},
        {"four bytes of padding between entries",
         [] {
             auto e = ThreeEntries();
             // Four zero bytes sit between the first entry's data and the second local header, and
             // no record claims them.
             e[0].behind = {0, 0, 0, 0};
             return BuildZip(e);
         }},
        {"bytes between the last entry and the directory",
         [] {
             auto e = ThreeEntries();
             e[2].behind = BytesOf("no record claims these");
             return BuildZip(e);
         }},
        {"a data descriptor, then bytes no record claims",
         [] {
             auto e = ThreeEntries();
             e[0].flags = FlagDataDescriptor;
             e[0].sizesOnlyInDescriptor = true;
             // The unclaimed bytes after the descriptor start with "PK", so they must not be taken
             // for a signature.
             e[0].behind = BytesOf("PK padding");
             return BuildZip(e);
         }},
        {"a prefix of the ZIP's own (another SFX), counted in its offsets",
         [] {
             const std::string prefix = "MZ an SFX stub of another program";
             ZipParts parts = Split(WithPrefix(BuildZip(ThreeEntries()), prefix));
             // Unlike the refused prefix case, every local offset is shifted by the prefix length.
             // Join then sets the directory offset to front's length, which includes the prefix.
             for (Bytes& record : parts.records) Patch32(record, 42, ReadLe32(&record[42]) + static_cast<std::uint32_t>(prefix.size()));
             return Join(parts);
         }},
        {"bytes appended behind the end record",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // The comment length stays 0, so all 3000 bytes lie past the archive's end.
             const Bytes appended(3000, 0xAB);
             zip.insert(zip.end(), appended.begin(), appended.end());
             return zip;
         }},
        {"bytes appended behind a comment",
         [] {
             Bytes zip = BuildZip(ThreeEntries());
             // The length 7 covers exactly "comment". The rest, including a signature, is appended
             // after the archive.
             Patch16(zip, zip.size() - 2, 7);
             const std::string behind = "commentappended PK\x05\x06 and more";
             zip.insert(zip.end(), behind.begin(), behind.end());
             return zip;
         }},
    };
    // Each variant must extract with only the success box. Its output is then compared with
    // unzip's extraction of the same program image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        headless::Reset();
        ScratchFolder scratch;
        const Bytes zip = c.make();
        SfxSession sfx(scratch, zip);
        EXPECT_TRUE(sfx.ExtractAll(scratch / "out"));
        EXPECT_EQ(Boxes(), std::vector<std::string>{Success});
        // unzip reads the same SFX to the same files.
        WriteWholeFile(scratch / "v.exe", MakeSelfImage(zip));
        // unzip exits with 1 for warnings such as extra leading bytes, so 0 and 1 both count as
        // read.
        ASSERT_LE(RunCommand("unzip -qq " + std::string("'") + (scratch / "v.exe") + "' -d '" + (scratch / "ref") + "' 2>/dev/null"), 1);
        EXPECT_EQ(CompareTrees(scratch / "ref", scratch / "out"), "");
    }
}

TEST_F(ArchiveVerification, ASignedProgramKeepsWorking) {
    // Signing tools append a certificate table behind the archive, on an
    // 8-byte boundary, and record it in the PE header's security entry.
    Bytes zip = BuildZip(ThreeEntries());
    Bytes image = MakeSelfImage(zip);
    while (image.size() % 8) image.push_back(0);
    const std::uint32_t table = static_cast<std::uint32_t>(image.size());
    const Bytes certificate(1200, 0x30);
    image.insert(image.end(), certificate.begin(), certificate.end());
    Patch32(image, 0x3C, 0x80);
    Patch32(image, 0x80, 0x4550);
    // The optional header starts 24 bytes past the PE signature, and a PE32 header's data
    // directories start 96 bytes into it. Entry 4, the security entry, therefore sits at 24 + 96 +
    // 4 × 8 = 152, with its size at 156.
    Patch32(image, 0x80 + 152, table);
    Patch32(image, 0x80 + 156, static_cast<std::uint32_t>(certificate.size()));
    WriteWholeFile(scratch_ / "signed.exe", image);
    OpenedSelfImage self(scratch_ / "signed.exe");
    // Reads the options before verifying, as the program itself would. The walk must find all
    // three records and raise no box.
    ReadOptions();
    EXPECT_TRUE(VerifyArchive());
    EXPECT_EQ(Walk.DirectoryCount, 3u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ArchiveVerification, NamesThatDifferOnlyInCaseAreEachExtractedIntoOneFile) {
    SfxSession sfx(scratch_, BuildZip({StoredEntry("readme.txt", "first"), StoredEntry("b.txt", "b"),
                                       StoredEntry("README.TXT", "second")}));
    EXPECT_TRUE(sfx.ExtractAll(Out(), true));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Success});
    // The POSIX layer keeps case apart; on Windows both land in one file and
    // the later one, overwriting, wins. Either way none was skipped.
    EXPECT_EQ(ReadWholeFile(Out() + "/README.TXT"), BytesOf("second"));
}

TEST_F(ArchiveVerification, AZeroByteInsideANameWritesNothingUnderTheCutName) {
    // The name is 14 bytes: "setup.exe", a zero byte and ".txt". The zero byte makes std::string
    // keep all of it, not just the part before the zero.
    SfxSession sfx(scratch_, BuildZip({StoredEntry(std::string("setup.exe\0.txt", 14), "evil")}));
    EXPECT_FALSE(sfx.ExtractAll(Out()));
    // Nothing may be created under the name cut at the zero byte, or under any other name.
    EXPECT_FALSE(Tree(Out()).count("setup.exe"));
    EXPECT_TRUE(Tree(Out()).empty());
}
