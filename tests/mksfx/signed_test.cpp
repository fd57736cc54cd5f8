// A signed self-extractor given as input is read as the stub reads it: the
// archive ends where the certificate table begins. A table that holds more
// than its signature (a second ZIP hidden behind it keeps the signature
// valid) is refused, by --info and by packing alike.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support.h"
#include "tests/pe_image.h"

using namespace mksfx_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The security entry of a PE32 image's data directory, from its PE header.
constexpr std::size_t SecurityEntry = 152;

std::size_t SecurityEntryOf(const Bytes& image) { return pe_image::Get(image, 0x3C, 4) + SecurityEntry; }

const std::set<std::string> SignedFiles = {"bin/tool.dat", "docs/guide.txt", "readme.txt"};

// An SFX of SignedFiles, stored, whose length leaves 3 bytes to the next
// 8-byte boundary: the padding a signing tool puts in front of its table.
std::string MakeSfx(const Scratch& scratch) {
    const std::string source = scratch / "source", sfx = scratch / "unsigned.exe";
    EXPECT_EQ(Shell("mkdir -p " + Quoted(source + "/docs") + " " + Quoted(source + "/bin")).exitCode, 0);
    std::string guide;
    for (int i = 0; i < 400; ++i) guide += "line " + std::to_string(i) + "\n";
    WriteText(source + "/docs/guide.txt", guide);
    WriteText(source + "/bin/tool.dat", std::string(300, '\x7F'));
    std::string readme = "read me\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
        WriteText(source + "/readme.txt", readme);
        const Outcome made = RunMksfx("--description Signed --level 0 --stub " + Quoted(StandInStub()) + " -o " +
                                      Quoted(sfx) + " " + Quoted(source));
        EXPECT_EQ(made.exitCode, 0) << made.err;
        readme += std::string((13 - ReadBytes(sfx).size() % 8) % 8, 'x');
    }
    EXPECT_EQ(ReadBytes(sfx).size() % 8, 5u);
    return sfx;
}

struct Certificate {
    std::size_t signatureBody;      // bytes inside the DER SEQUENCE
    bool lengthCoversPadding;       // dwLength counts the padding to 8 bytes
    std::uint16_t type = 0x0002;    // PKCS SignedData
};

// A WIN_CERTIFICATE: length, revision 2.0, type, a DER SEQUENCE with a long
// length field, then zero bytes to the next 8-byte boundary.
Bytes CertificateTable(const Certificate& certificate) {
    const std::size_t body = certificate.signatureBody;
    const std::size_t signatureEnd = 8 + 4 + body;
    Bytes table((signatureEnd + 7) / 8 * 8, 0);
    pe_image::Put(table, 0, static_cast<std::uint32_t>(certificate.lengthCoversPadding ? table.size() : signatureEnd), 4);
    pe_image::Put(table, 4, 0x0200, 2);
    pe_image::Put(table, 6, certificate.type, 2);
    table[8] = 0x30;
    table[9] = 0x82;
    table[10] = static_cast<std::uint8_t>(body >> 8);
    table[11] = static_cast<std::uint8_t>(body);
    for (std::size_t i = 0; i < body; ++i) table[12 + i] = static_cast<std::uint8_t>(i * 7 % 255 + 1);
    return table;
}

// Pads `image` to an 8-byte boundary, appends the table and names it in the
// security entry, as a signing tool does. Returns where the table begins.
std::uint32_t Sign(Bytes& image, const Bytes& table) {
    while (image.size() % 8) image.push_back(0);
    const std::uint32_t at = static_cast<std::uint32_t>(image.size());
    image.insert(image.end(), table.begin(), table.end());
    pe_image::Put(image, SecurityEntryOf(image), at, 4);
    pe_image::Put(image, SecurityEntryOf(image) + 4, static_cast<std::uint32_t>(table.size()), 4);
    return at;
}

// The names --info lists, from its entry lines.
std::set<std::string> InfoNames(const std::string& info) {
    std::set<std::string> names;
    std::istringstream lines(info);
    bool listing = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  Method ", 0) == 0) {
            listing = true;
        } else if (listing && line.rfind("  ", 0) == 0) {
            names.insert(line.substr(line.find(':', line.find(':') + 1) + 5));  // behind "hh:mm:ss  "
        } else {
            listing = false;
        }
    }
    return names;
}

std::set<std::string> Keys(const std::map<std::string, std::string>& tree) {
    std::set<std::string> keys;
    for (const auto& [name, content] : tree) keys.insert(name);
    return keys;
}

// What the stub extracts from `sfx`, by its own code; empty while sfx-extract
// is not built.
std::set<std::string> StubExtracts(const std::string& sfx, const std::string& folder) {
    const std::string tool = SfxExtractTool();
    if (tool.empty()) return {};
    const Outcome extracted = Shell(Quoted(tool) + " " + Quoted(sfx) + " " + Quoted(folder));
    EXPECT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
    return Keys(Tree(folder));
}

// Accepted and repacked to the signed content; --info lists what the stub
// extracts.
void ExpectReadAsSigned(const Scratch& scratch, const std::string& signedSfx, std::uint32_t table,
                        std::size_t tableSize) {
    const Outcome info = RunMksfx("--info " + Quoted(signedSfx));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Signature: a certificate table of " + std::to_string(tableSize) + " bytes at offset " +
                            std::to_string(table)),
              std::string::npos)
        << info.out;
    EXPECT_EQ(InfoNames(info.out), SignedFiles) << info.out;
    const std::set<std::string> extracted = StubExtracts(signedSfx, scratch / "by-the-stub");
    if (!extracted.empty()) {
        EXPECT_EQ(extracted, InfoNames(info.out));
    }

    const std::string repacked = scratch / "repacked.exe";
    const Outcome made = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(repacked) + " " + Quoted(signedSfx));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.err, "");
    std::vector<WalkedEntry> entries;
    EXPECT_TRUE(WalkLikeTheStub(repacked, entries));
    ASSERT_EQ(Shell("unzip -qq " + Quoted(repacked) + " -d " + Quoted(scratch / "unzipped")).exitCode, 0);
    EXPECT_EQ(Tree(scratch / "unzipped"), Tree(scratch / "source"));
}

struct CleanCase {
    const char* label;
    Certificate certificate;
};

void PrintTo(const CleanCase& c, std::ostream* out) { *out << c.label; }

const CleanCase CleanCases[] = {
    // osslsigncode counts the padding in the certificate's length; the table
    // ends on an 8-byte boundary either way.
    {"LengthCoversThePadding", {1203, true}},
    {"LengthEndsAtTheSignature", {1203, false}},
    {"NoPaddingNeeded", {1204, true}},
};

class CleanSignature : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanSignature, IsReadUpToTheCertificateTable) {
    Scratch scratch;
    Bytes image = ReadBytes(MakeSfx(scratch));
    const Bytes table = CertificateTable(GetParam().certificate);
    const std::uint32_t at = Sign(image, table);
    WriteBytes(scratch / "signed.exe", image);
    ExpectReadAsSigned(scratch, scratch / "signed.exe", at, table.size());
}

INSTANTIATE_TEST_SUITE_P(Table, CleanSignature, ::testing::ValuesIn(CleanCases),
                         [](const ::testing::TestParamInfo<CleanCase>& info) { return std::string(info.param.label); });

// Changes a signed file: `table` is where its certificate table begins.
struct Tampering {
    const char* label;
    void (*change)(Bytes& file, std::uint32_t table, const Bytes& hiddenZip);
    std::vector<std::string> expected;  // parts of the message
};

void PrintTo(const Tampering& tampering, std::ostream* out) { *out << tampering.label; }

void GrowTable(Bytes& file, std::uint32_t table, const Bytes& bytes, bool insideTheLength) {
    file.insert(file.end(), bytes.begin(), bytes.end());
    const std::size_t entry = SecurityEntryOf(file);
    pe_image::Put(file, entry + 4, static_cast<std::uint32_t>(file.size() - table), 4);
    if (insideTheLength) pe_image::Put(file, table, static_cast<std::uint32_t>(file.size() - table), 4);
}

const Tampering Tamperings[] = {
    {"ZipBehindTheCertificateLength",
     [](Bytes& file, std::uint32_t table, const Bytes& zip) { GrowTable(file, table, zip, false); },
     {"may not be what was signed", "bytes behind the signature", "data hidden there leaves the signature valid"}},
    // The known padding weakness: the length grown over the hidden bytes.
    {"ZipInsideTheCertificateLength",
     [](Bytes& file, std::uint32_t table, const Bytes& zip) { GrowTable(file, table, zip, true); },
     {"may not be what was signed", "bytes behind the signature"}},
    {"ZeroBytesBeyondTheBoundary",
     [](Bytes& file, std::uint32_t table, const Bytes&) { GrowTable(file, table, Bytes(8, 0), true); },
     {"holds 11 bytes behind the signature", "only zero bytes up to the next 8-byte boundary"}},
    {"PaddingThatIsNotZero",
     [](Bytes& file, std::uint32_t, const Bytes&) { file[file.size() - 1] = 'K'; },
     {"holds 3 bytes behind the signature"}},
    {"BytesBehindTheTable",
     [](Bytes& file, std::uint32_t, const Bytes& zip) { file.insert(file.end(), zip.begin(), zip.end()); },
     {"may not be what was signed", "a signing tool puts it at the file's end"}},
    {"TableInsideTheProgramImage",
     [](Bytes& file, std::uint32_t, const Bytes&) {
         pe_image::Put(file, SecurityEntryOf(file), 512, 4);
         pe_image::Put(file, SecurityEntryOf(file) + 4, static_cast<std::uint32_t>(file.size() - 512), 4);
     },
     {"place a certificate table", "at offset 512", "behind the archive"}},
    {"NotAnAuthenticodeSignature",
     [](Bytes& file, std::uint32_t table, const Bytes&) { pe_image::Put(file, table + 6, 0x0001, 2); },
     {"holds a certificate of type 0x0001, revision 0x0200, not an Authenticode signature"}},
};

class TamperedSignature : public ::testing::TestWithParam<Tampering> {};

TEST_P(TamperedSignature, IsRefusedWithTheReason) {
    Scratch scratch;
    Bytes image = ReadBytes(MakeSfx(scratch));
    // 3 zero bytes of padding behind the signature.
    const std::uint32_t table = Sign(image, CertificateTable({1201, true}));
    WriteText(scratch / "evil.txt", "not what was signed\n");
    ASSERT_EQ(Shell("cd " + Quoted(scratch.path()) + " && zip -q hidden.zip evil.txt").exitCode, 0);
    GetParam().change(image, table, ReadBytes(scratch / "hidden.zip"));
    const std::string tampered = scratch / "tampered.exe";
    WriteBytes(tampered, image);

    const Outcome info = RunMksfx("--info " + Quoted(tampered));
    const Outcome made = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(scratch / "new.exe") + " " +
                                  Quoted(tampered));
    for (const Outcome* outcome : {&info, &made}) {
        EXPECT_EQ(outcome->exitCode, 2) << outcome->out << outcome->err;
        EXPECT_NE(outcome->err.find("mksfx: " + tampered), std::string::npos) << outcome->err;
        for (const std::string& part : GetParam().expected)
            EXPECT_NE(outcome->err.find(part), std::string::npos) << "missing: " << part << "\n" << outcome->err;
    }
    EXPECT_FALSE(Exists(scratch / "new.exe"));
}

INSTANTIATE_TEST_SUITE_P(Table, TamperedSignature, ::testing::ValuesIn(Tamperings),
                         [](const ::testing::TestParamInfo<Tampering>& info) { return std::string(info.param.label); });

// Bytes appended behind a plain ZIP's end record do not reach the output,
// and the packer says so.
TEST(BytesBehindTheEndRecord, AreLeftOutWithAWarning) {
    Scratch scratch;
    WriteText(scratch / "a.txt", "a\n");
    ASSERT_EQ(Shell("cd " + Quoted(scratch.path()) + " && zip -q in.zip a.txt && printf '%040d' 0 >> in.zip").exitCode, 0);
    const Outcome made = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(scratch / "out.exe") + " " +
                                  Quoted(scratch / "in.zip"));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.err.find("holds 40 bytes behind its end record, which are left out"), std::string::npos) << made.err;
    std::vector<WalkedEntry> entries;
    EXPECT_TRUE(WalkLikeTheStub(scratch / "out.exe", entries));
}

// A real Authenticode signature, made by osslsigncode with a certificate of
// the test's own.
TEST(RealSignature, IsReadUpToItsTableAndRefusedOnceAZipIsHiddenInIt) {
    if (Shell("command -v osslsigncode && command -v openssl").exitCode != 0)
        GTEST_SKIP() << "osslsigncode or openssl is not installed";
    Scratch scratch;
    const std::string sfx = MakeSfx(scratch), signedSfx = scratch / "signed.exe";
    ASSERT_EQ(Shell("cd " + Quoted(scratch.path()) +
                    " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -subj /CN=mksfx-test"
                    " -days 1 && osslsigncode sign -certs cert.pem -key key.pem -in " + Quoted(sfx) + " -out " +
                    Quoted(signedSfx)).exitCode,
              0);
    Bytes image = ReadBytes(signedSfx);
    const std::uint32_t table = pe_image::Get(image, SecurityEntryOf(image), 4);
    const std::uint32_t tableSize = pe_image::Get(image, SecurityEntryOf(image) + 4, 4);
    ASSERT_EQ(table + tableSize, image.size());
    ExpectReadAsSigned(scratch, signedSfx, table, tableSize);

    WriteText(scratch / "evil.txt", "not what was signed\n");
    ASSERT_EQ(Shell("cd " + Quoted(scratch.path()) + " && zip -q hidden.zip evil.txt").exitCode, 0);
    GrowTable(image, table, ReadBytes(scratch / "hidden.zip"), true);
    WriteBytes(scratch / "tampered.exe", image);
    const Outcome made = RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(scratch / "new.exe") + " " +
                                  Quoted(scratch / "tampered.exe"));
    EXPECT_EQ(made.exitCode, 2);
    EXPECT_NE(made.err.find("bytes behind the signature"), std::string::npos) << made.err;
}

}  // namespace
