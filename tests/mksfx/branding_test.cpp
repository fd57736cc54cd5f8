// Branding: mksfx writes the packager's icon, version texts, title and
// elevation into a new resource section of the stub's image. Each output is
// read back by readers of its own (wrestool for the icons, Python's pefile
// for everything else), the stub's other resources stay as they were, and
// the archive follows wherever the grown image ends.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "support.h"
#include "tests/pe_image.h"

using namespace mksfx_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// What read_resources.py (pefile) finds: key -> value.
std::map<std::string, std::string> ReadBack(const std::string& file) {
    // Runs read_resources.py under the Python that has pefile, and splits each line of its output
    // at the first tab into key and value. In the value, a backslash followed by n or t becomes a
    // newline or a tab, and a backslash before any other character keeps just that character. So
    // the text a\\b gives a single backslash between a and b.
    std::map<std::string, std::string> found;
    const Outcome read = Shell(PythonWithPefile() + " " + Quoted(std::string(SFX_SOURCE_DIR) + "/tests/mksfx/read_resources.py") +
                               " " + Quoted(file));
    // This is EXPECT, not ASSERT, so a failed script still hands back whatever lines it printed. A
    // caller that then calls at() on a missing key throws, and the test fails there.
    EXPECT_EQ(read.exitCode, 0) << read.err;
    std::istringstream lines(read.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        std::string value;
        for (std::size_t i = tab + 1; i < line.size(); ++i) {
            // A backslash that is the last character of the line has nothing after it to escape,
            // so it is kept as it stands.
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char next = line[++i];
                value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else {
                value += line[i];
            }
        }
        // If a key appears twice, the later line overwrites the earlier one.
        found[line.substr(0, tab)] = value;
    }
    return found;
}

// The images of a .ico file: width x height and their bytes.
std::vector<std::pair<std::string, Bytes>> IconImages(const Bytes& ico) {
    std::vector<std::pair<std::string, Bytes>> images;
    // The header of a .ico file is 6 bytes, with the image count at offset 4. Each directory entry
    // is 16 bytes from offset 6: width at byte 0, height at 1, the byte size at 8 and the file
    // offset at 12. The third entry therefore starts at 6 + 32 = 38.
    if (ico.size() < 6) return images;
    for (std::size_t i = 0; i < pe_image::Get(ico, 4, 2); ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::uint32_t size = pe_image::Get(ico, entry + 8, 4), offset = pe_image::Get(ico, entry + 12, 4);
        // A width or height byte of 0 means 256, so a 256-pixel PNG entry is labelled "256x256".
        const std::string side = std::to_string(ico[entry] ? ico[entry] : 256) + "x" + std::to_string(ico[entry + 1] ? ico[entry + 1] : 256);
        // The pairs keep directory order, so comparing two lists checks the order of the images as
        // well as their sides and bytes.
        images.emplace_back(side, Bytes(ico.begin() + offset, ico.begin() + offset + size));
    }
    return images;
}

class Branding : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing tool skips the test rather than failing it. The two source files, one of them
        // in a subfolder, are the two entries that ExpectArchiveBehindTheImage counts.
        if (ResourceStub().empty()) GTEST_SKIP() << "the cross compiler is not installed";
        if (PythonWithPefile().empty()) GTEST_SKIP() << "python3-pefile is not installed (scripts/setup.sh)";
        if (Shell("command -v wrestool").exitCode != 0) GTEST_SKIP() << "icoutils is not installed (scripts/setup.sh)";
        ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / "src/docs")).exitCode, 0);
        WriteText(scratch / "src/readme.txt", "read me\n");
        WriteText(scratch / "src/docs/guide.txt", std::string(3000, 'g'));
    }

    // mksfx with the resource stand-in; the output must be made.
    std::string Make(const std::string& options, const std::string& name = "out.exe") {
        // Without a name the output is out.exe. The path comes back even when mksfx failed; the
        // EXPECT only records that failure.
        const std::string sfx = scratch / name;
        const Outcome made = RunMksfx(options + " --stub " + Quoted(ResourceStub()) + " -o " + Quoted(sfx) + " " +
                                      Quoted(scratch / "src"));
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return sfx;
    }

    // The SFX carries the archive behind its image, as the stub and unzip read it.
    void ExpectArchiveBehindTheImage(const std::string& sfx, std::uint32_t imageEnd) {
        std::vector<WalkedEntry> entries;
        // The walk must reach both files, and the first one must begin exactly at imageEnd. That
        // is, nothing lies between the end of the image and the archive.
        ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].offset, imageEnd);
        const Outcome tested = Shell("unzip -t " + Quoted(sfx));
        EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
        // The extraction check runs only when an extraction tool is found. Each call gets a fresh
        // folder (extracted-1, extracted-2, …), so two checks in one test never mix their output.
        const std::string tool = SfxExtractTool();
        if (tool.empty()) return;
        const std::string out = scratch / ("extracted-" + std::to_string(++extractions_));
        const Outcome extracted = Shell(Quoted(tool) + " " + Quoted(sfx) + " " + Quoted(out));
        ASSERT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
        // The extracted tree has to equal the source tree.
        EXPECT_EQ(Tree(out), Tree(scratch / "src"));
    }

    Scratch scratch;
    int extractions_ = 0;
};

// ------------------------------------------------------------------ icons --

struct IconCase {
    const char* label;
    // Each space-separated item gives one image, side:format:bits; "32:bmp:8" is a 32-pixel bitmap
    // of 8 bits.
    std::string images;  // make_ico.py's arguments
};

// gtest prints the label of a failing case instead of a dump of its bytes.
void PrintTo(const IconCase& c, std::ostream* out) { *out << c.label; }

const IconCase IconCases[] = {
    {"OneBitmap", "32:bmp:32"},
    {"OnePng256", "256:png:32"},
    {"ThreeMixed", "16:bmp:32 32:bmp:8 256:png:32"},
    {"SevenFrom16To256", "16:bmp:8 24:bmp:32 32:png:32 48:bmp:32 64:png:32 128:png:32 256:png:32"},
};

class BrandingIcons : public Branding, public ::testing::WithParamInterface<IconCase> {};

TEST_P(BrandingIcons, ReplaceTheStubsIconAndKeepEverythingElse) {
    const std::string ico = scratch / "app.ico";
    ASSERT_EQ(Shell("python3 " + Quoted(std::string(SFX_SOURCE_DIR) + "/tests/mksfx/make_ico.py") + " " + Quoted(ico) + " " +
                    GetParam().images).exitCode, 0);
    const std::string sfx = Make("--icon " + Quoted(ico));

    // wrestool puts the group and its images back together as a .ico file.
    const Outcome back = Shell("wrestool -x --type=14 --name=MOLVIX " + Quoted(sfx) + " -o " + Quoted(scratch / "back.ico"));
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(IconImages(ReadBytes(scratch / "back.ico")), IconImages(ReadBytes(ico)));

    const auto stub = ReadBack(ResourceStub());
    const auto found = ReadBack(sfx);
    std::string iconResources;
    const std::size_t count = IconImages(ReadBytes(ico)).size();
    // Each image becomes a type-3 resource, with ids counting from 1 and language 1033. Three
    // images give "3/1/1033 3/2/1033 3/3/1033 " before the rest of the list.
    for (std::size_t i = 1; i <= count; ++i) iconResources += "3/" + std::to_string(i) + "/1033 ";
    // The stub's dialogs and manifest stay; its one image gives way to the new ones.
    EXPECT_EQ(found.at("resources"), iconResources + "5/FILELIST/1033 5/MAINDIALOG/1033 5/PASSWD/1033 14/MOLVIX/1033 24/1/1033");
    EXPECT_EQ(found.at("manifest"), stub.at("manifest"));
    EXPECT_EQ(found.at("lastSection"), ".rsrc");
    const std::uint32_t imageEnd = static_cast<std::uint32_t>(std::stoul(found.at("imageEnd")));
    // 32256 is 63 × 512. The grown image keeps the stub's length at least, and stays on a 512-byte
    // boundary.
    EXPECT_GE(imageEnd, 32256u) << "the image keeps at least its length";
    EXPECT_EQ(imageEnd % 512, 0u);
    ExpectArchiveBehindTheImage(sfx, imageEnd);

    const Outcome info = RunMksfx("--info " + Quoted(sfx));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // With a single image, --info writes "image" in the singular; otherwise it writes "images".
    EXPECT_NE(info.out.find("icon:                 " + std::to_string(count) + (count == 1 ? " image: " : " images: ")),
              std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Stub: an image of " + std::to_string(imageEnd) + " bytes"), std::string::npos) << info.out;
}

INSTANTIATE_TEST_SUITE_P(Table, BrandingIcons, ::testing::ValuesIn(IconCases),
                         [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- version --

struct VersionCase {
    const char* label;
    std::vector<std::string> given;                 // --version-info arguments
    std::string extra;                              // further options
    // The texts expected in the 040904B0 string table. This includes values filled in by mksfx
    // that were never given.
    std::map<std::string, std::string> texts;       // the string table, defaults included
    // The fixed numeric versions expected, always four numbers joined by dots.
    std::string fileNumbers, productNumbers;
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.label; }

// 150 repetitions of the phrase, several thousand characters in all, so the Comments value is far
// longer than any other text.
const std::string LongComment = [] {
    std::string text;
    for (int i = 0; i < 150; ++i) text += "line " + std::to_string(i) + " of a long comment; ";
    return text;
}();

const VersionCase VersionCases[] = {
    {"Ascii",
     {"FileVersion=1.2.3.4", "ProductName=Demo Tools", "CompanyName=Kovarin Ltd"},
     "",
     {{"FileVersion", "1.2.3.4"}, {"ProductVersion", "1.2.3.4"}, {"ProductName", "Demo Tools"},
      {"CompanyName", "Kovarin Ltd"}, {"FileDescription", "Demo Tools"}, {"OriginalFilename", "out.exe"}},
     "1.2.3.4", "1.2.3.4"},
    {"Unicode",
     {"ProductName=Демо 日本語 \U0001F4E6", "LegalCopyright=© 2024 Ünïcödé Gmbh", "FileDescription=Установщик",
      "ProductVersion=7.0"},
     "--title 'Demo Setup'",
     {{"ProductName", "Демо 日本語 \U0001F4E6"}, {"LegalCopyright", "© 2024 Ünïcödé Gmbh"},
      {"FileDescription", "Установщик"}, {"ProductVersion", "7.0"}, {"FileVersion", "7.0"},
      {"OriginalFilename", "out.exe"}},
     "7.0.0.0", "7.0.0.0"},
    {"LongAndWithWords",
     {"Comments=" + LongComment, "FileVersion=2.1.0-beta.3 (build 77)", "ProductVersion=2,1,9,1200 final",
      "InternalName=demo", "OriginalFilename="},
     "--title 'Demo Setup'",
     {{"Comments", LongComment}, {"FileVersion", "2.1.0-beta.3 (build 77)"}, {"ProductVersion", "2,1,9,1200 final"},
      {"InternalName", "demo"}, {"FileDescription", "Demo Setup"}},
     "2.1.0.0", "2.1.9.1200"},
    {"KeysInAnyCaseALaterOneWins",
     {"productname=First", "PRODUCTNAME=Second", "companyName=Kovarin"},
     "",
     {{"ProductName", "Second"}, {"CompanyName", "Kovarin"}, {"FileDescription", "Second"},
      {"OriginalFilename", "out.exe"}},
     "0.0.0.0", "0.0.0.0"},
};

class BrandingVersion : public Branding, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(BrandingVersion, IsReadBackWithItsDefaults) {
    const VersionCase& c = GetParam();
    std::string options = c.extra;
    for (const std::string& given : c.given) options += " --version-info " + Quoted(given);
    const std::string sfx = Make(options);
    const auto found = ReadBack(sfx);
    std::map<std::string, std::string> texts;
    for (const auto& [key, value] : found)
        if (key.rfind("version.040904B0.", 0) == 0) texts[key.substr(17)] = value;
    EXPECT_EQ(texts, c.texts);
    // A key that is missing counts as an empty text, so the failure shows up as a mismatch and not
    // as an exception.
    EXPECT_EQ(found.count("version.file") ? found.at("version.file") : "", c.fileNumbers);
    EXPECT_EQ(found.count("version.product") ? found.at("version.product") : "", c.productNumbers);
    EXPECT_EQ(found.count("version.translation") ? found.at("version.translation") : "", "0x0409 0x04b0");
    ExpectArchiveBehindTheImage(sfx, static_cast<std::uint32_t>(std::stoul(found.at("imageEnd"))));

    const Outcome info = RunMksfx("--info " + Quoted(sfx));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("version:              file " + c.fileNumbers + ", product " + c.productNumbers),
              std::string::npos) << info.out;
}

INSTANTIATE_TEST_SUITE_P(Table, BrandingVersion, ::testing::ValuesIn(VersionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.label); });

// ------------------------------------------------------- title and manifest --

TEST_F(Branding, TitleGoesIntoTheStringTableTheStubReads) {
    const std::string title = "Установка Demo Tools 2.1";
    const auto found = ReadBack(Make("--title " + Quoted(title)));
    // The title is read back as string 1. The list below gains 6/1/1033, the string block that
    // holds ids 0 to 15, next to the stub's own single icon 3/1/1033.
    EXPECT_EQ(found.at("string.1"), title);
    EXPECT_EQ(found.at("resources"),
              "3/1/1033 5/FILELIST/1033 5/MAINDIALOG/1033 5/PASSWD/1033 6/1/1033 14/MOLVIX/1033 24/1/1033");
}

TEST_F(Branding, AdminAsksForElevationAndChangesNothingElseOfTheManifest) {
    const auto stub = ReadBack(ResourceStub());
    const auto plain = ReadBack(Make("--description Plain", "plain.exe"));
    const auto admin = ReadBack(Make("--admin", "admin.exe"));
    std::string expected = stub.at("manifest");
    const std::size_t level = expected.find("level=\"asInvoker\"");
    ASSERT_NE(level, std::string::npos);
    // The replaced text, level="asInvoker", is 17 characters long. Nothing else in the manifest
    // may differ.
    expected.replace(level, 17, "level=\"requireAdministrator\"");
    EXPECT_EQ(admin.at("manifest"), expected);
    // Asking for a description alone must leave the manifest exactly as it is in the stub.
    EXPECT_EQ(plain.at("manifest"), stub.at("manifest")) << "the default stays asInvoker";
}

// Without branding the stub goes in byte for byte, padding and all.
TEST_F(Branding, NothingAskedLeavesTheStubAsItIs) {
    const std::string sfx = Make("--description 'No branding'");
    const Bytes stub = ReadBytes(ResourceStub()), bytes = ReadBytes(sfx);
    // Only the first stub.size() bytes of the output are compared; the archive follows behind
    // them.
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), bytes.begin()));
}

// All of it at once, on a stub whose headers carry a checksum: the image's
// checksum is made again; the image grows past its padding.
TEST_F(Branding, AllAtOnceOnAStubWithAChecksum) {
    const std::string checked = scratch / "checked.exe";
    // pefile writes a copy of the stub whose header checksum is set to the one it computes. The
    // assertion then confirms it is valid before mksfx sees the file.
    ASSERT_EQ(Shell(PythonWithPefile() + " -c " +
                    Quoted("import pefile, sys\npe = pefile.PE(sys.argv[1])\npe.OPTIONAL_HEADER.CheckSum = "
                           "pe.generate_checksum()\npe.write(sys.argv[2])") +
                    " " + Quoted(ResourceStub()) + " " + Quoted(checked)).exitCode, 0);
    ASSERT_EQ(ReadBack(checked).at("checksumValid"), "true");
    ASSERT_EQ(Shell("python3 " + Quoted(std::string(SFX_SOURCE_DIR) + "/tests/mksfx/make_ico.py") + " " +
                    Quoted(scratch / "big.ico") + " 16:bmp:32 32:bmp:32 48:bmp:32 64:bmp:32 128:bmp:32").exitCode, 0);
    const std::string sfx = scratch / "all.exe";
    const Outcome made = RunMksfx("--stub " + Quoted(checked) + " --icon " + Quoted(scratch / "big.ico") +
                                  " --title Everything --admin --version-info FileVersion=9.8.7.6 -o " + Quoted(sfx) +
                                  " " + Quoted(scratch / "src"));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto found = ReadBack(sfx);
    EXPECT_EQ(found.at("checksumValid"), "true");
    EXPECT_EQ(found.at("string.1"), "Everything");
    EXPECT_EQ(found.at("version.file"), "9.8.7.6");
    EXPECT_NE(found.at("manifest").find("requireAdministrator"), std::string::npos);
    const std::uint32_t imageEnd = static_cast<std::uint32_t>(std::stoul(found.at("imageEnd")));
    // The 128x128 bitmap alone takes 128 × 128 × 4 = 65536 bytes of pixels, so the image has to
    // grow beyond 32256 + 65536.
    EXPECT_GT(imageEnd, 32256u + 65536u) << "five bitmaps of 32 bits need more than the padding";
    // The image in memory reaches as far as the grown section.
    const std::uint32_t sizeOfImage = static_cast<std::uint32_t>(std::stoul(found.at("sizeOfImage")));
    const Bytes bytes = ReadBytes(sfx);
    const std::size_t last = pe_image::SectionCount(bytes) - 1;
    // SizeOfImage is the last section's VirtualAddress (offset 12) plus its VirtualSize (offset
    // 8), rounded up to 4096. For example, 0x5000 + 0x1234 = 0x6234, and 0x6234 + 0xFFF = 0x7233,
    // which masks down to 0x7000.
    EXPECT_EQ(sizeOfImage, (pe_image::Get(bytes, pe_image::SectionField(bytes, last, 12), 4) +
                            pe_image::Get(bytes, pe_image::SectionField(bytes, last, 8), 4) + 0xFFF) & ~0xFFFu);
    ExpectArchiveBehindTheImage(sfx, imageEnd);
    const Outcome info = RunMksfx("--info " + Quoted(sfx));
    EXPECT_NE(info.out.find("execution level:      requireAdministrator"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("title:                \"Everything\""), std::string::npos) << info.out;
}

// ---------------------------------------------------------------- refusals --

struct Refusal {
    const char* label;
    // The fill lambda below replaces {dir}, {relocated} and {plain} wherever they appear in both
    // the options and the expected message.
    std::string options;      // {ico}, {stub} and {relocated} stand for files of the test
    std::string expected;     // part of the message
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.label; }

const Refusal Refusals[] = {
    {"IconMissing", "--icon {dir}/none.ico", "the icon {dir}/none.ico is not there"},
    {"IconNotAnIcon", "--icon {dir}/src/readme.txt", "does not begin with the header of a .ico file"},
    {"IconWithoutImages", "--icon {dir}/empty.ico", "it holds no image"},
    {"IconImageOutside", "--icon {dir}/outside.ico", "image 1 of 1 lies outside the file"},
    {"IconSizeMismatch", "--icon {dir}/mismatch.ico", "image 1 of 1 is listed as 16x16 but is 32x32"},
    {"TitleTooLong", "--title " + std::string(128, 'x'), "longer than the 127 UTF-16 units"},
    {"TitleEmpty", "--title ''", "--title needs a text"},
    {"TitleWithATab", "--title \"$(printf 'one\\ttwo')\"", "no control characters"},
    {"VersionKeyUnknown", "--version-info Author=me", "--version-info takes KEY=VALUE"},
    {"VersionWithoutNumber", "--version-info FileVersion=beta", "a version begins with up to four numbers"},
    {"VersionNumberTooLarge", "--version-info ProductVersion=70000.1", "a version begins with up to four numbers"},
    {"StubWithRelocationsLast", "--title x --stub {relocated}", "is not its last section"},
    {"StubWithoutResources", "--title x --stub {plain}", "it has no resource section"},
    {"StubWithoutManifest", "--admin --stub {plain}", "has no manifest to ask for elevation in"},
};

class BrandingRefusal : public Branding, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BrandingRefusal, NamesTheProblemAndWritesNothing) {
    // This skips when ResourceStub(true), the file put in for {relocated}, is not available.
    if (ResourceStub(true).empty()) GTEST_SKIP() << "the cross compiler is not installed";
    // This .ico has a valid header (type 1) but an image count of 0.
    WriteText(scratch / "empty.ico", std::string("\0\0\1\0\0\0", 6));
    // One entry for a 16x16 image of 32 bits: its bytes at `offset`.
    auto icoWith = [](std::uint32_t size, std::uint32_t offset) {
        // Builds a 22-byte .ico: a 6-byte header with type 1 and count 1, then one entry. The
        // entry has width and height 16 at bytes 6 and 7, 1 plane at 10, 32 bits at 12, the size
        // at 14 and the offset at 18.
        Bytes ico(22, 0);
        pe_image::Put(ico, 2, 1, 2);
        pe_image::Put(ico, 4, 1, 2);
        ico[6] = ico[7] = 16;
        pe_image::Put(ico, 10, 1, 2);
        pe_image::Put(ico, 12, 32, 2);
        pe_image::Put(ico, 14, size, 4);
        pe_image::Put(ico, 18, offset, 4);
        return ico;
    };
    // An offset of 9999 points far past the end of this 22-byte file.
    WriteBytes(scratch / "outside.ico", icoWith(40, 9999));
    // The entry says 16x16; the bitmap (its height counts the mask too) is 32x32.
    Bytes bitmap(40 + 32 * 32 * 4 + 32 * 4, 0);
    pe_image::Put(bitmap, 0, 40, 4);
    pe_image::Put(bitmap, 4, 32, 4);
    pe_image::Put(bitmap, 8, 64, 4);
    pe_image::Put(bitmap, 12, 1, 2);
    pe_image::Put(bitmap, 14, 32, 2);
    // An offset of 22 places the bitmap directly after the directory.
    Bytes mismatch = icoWith(static_cast<std::uint32_t>(bitmap.size()), 22);
    mismatch.insert(mismatch.end(), bitmap.begin(), bitmap.end());
    WriteBytes(scratch / "mismatch.ico", mismatch);

    auto fill = [&](std::string text) {
        for (const auto& [mark, value] : std::map<std::string, std::string>{{"{dir}", scratch.path()},
                                                                            {"{relocated}", ResourceStub(true)},
                                                                            {"{plain}", StandInStub()}})
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
        return text;
    };
    const std::string options = fill(GetParam().options);
    // The default stub is added only when the options do not name one themselves.
    const std::string stub = options.find("--stub") == std::string::npos ? " --stub " + Quoted(ResourceStub()) : "";
    // exec makes the exit status mksfx's own rather than the shell's, and a refusal must give
    // status 2.
    const Outcome made = Shell("exec " + Quoted(MKSFX_PATH) + " " + options + stub + " -o " + Quoted(scratch / "out.exe") +
                               " " + Quoted(scratch / "src"));
    EXPECT_EQ(made.exitCode, 2) << made.err;
    EXPECT_NE(made.err.find(fill(GetParam().expected)), std::string::npos) << made.err;
    // A refused run must not leave even a partial output file behind.
    EXPECT_FALSE(Exists(scratch / "out.exe"));
}

INSTANTIATE_TEST_SUITE_P(Table, BrandingRefusal, ::testing::ValuesIn(Refusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

}  // namespace
