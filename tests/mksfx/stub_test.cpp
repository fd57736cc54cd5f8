// A stub of another length: one whose image was grown by a 512-byte step.
// mksfx puts the options block and the archive where its headers say the
// image ends, --info reads them from there, and the stub's own code extracts.
#include <gtest/gtest.h>

#include "support.h"
#include "tests/pe_image.h"

using namespace mksfx_test;

TEST(GrownStub, CarriesTheArchiveBehindItsLongerImage) {
    Scratch scratch;
    std::vector<std::uint8_t> grown = ReadBytes(StandInStub());
    pe_image::GrowLastSection(grown, 512);
    // StandInStub is padded to 32256 bytes, so the 512-byte step makes exactly 32768.
    ASSERT_EQ(grown.size(), 32768u);
    WriteBytes(scratch / "grown.exe", grown);
    ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / "src/docs")).exitCode, 0);
    WriteText(scratch / "src/readme.txt", "read me\n");
    WriteText(scratch / "src/docs/guide.txt", std::string(5000, 'g'));

    // Both passes pack the same grown stub; only --description differs, and it alone puts an
    // options block into the output.
    for (const bool block : {false, true}) {
        SCOPED_TRACE(block ? "with an options block" : "without an options block");
        const std::string sfx = scratch / (block ? "with.exe" : "without.exe");
        const Outcome made = RunMksfx(std::string(block ? "--description Grown " : "") + "--stub " +
                                      Quoted(scratch / "grown.exe") + " -o " + Quoted(sfx) + " " +
                                      Quoted(scratch / "src"));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::vector<std::uint8_t> bytes = ReadBytes(sfx);
        // The output must begin with every byte of the grown stub, as it was written.
        EXPECT_TRUE(std::equal(grown.begin(), grown.end(), bytes.begin())) << "the stub goes in unchanged";

        // Without a block the archive starts right at the image end, 32768; the options block
        // takes 256 bytes, so with it the first entry is at 32768 + 256 = 33024.
        const std::uint32_t archiveBase = block ? 33024 : 32768;
        std::vector<WalkedEntry> entries;
        ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
        // The walk must meet exactly the two files of src.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].offset, archiveBase);

        const Outcome info = RunMksfx("--info " + Quoted(sfx));
        ASSERT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("Stub: an image of 32768 bytes\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("from offset " + std::to_string(archiveBase) + ":"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("docs/guide.txt"), std::string::npos) << info.out;
        if (block) {
            EXPECT_NE(info.out.find("description:          \"Grown\""), std::string::npos) << info.out;
        }

        const std::string tool = SfxExtractTool();
        // GTEST_SKIP returns from the whole test, so without the tool any pass still to come is
        // not run either.
        if (tool.empty()) GTEST_SKIP() << "sfx-extract is not built yet";
        const std::string out = scratch / (block ? "out-with" : "out-without");
        const Outcome extracted = Shell(Quoted(tool) + " " + Quoted(sfx) + " " + Quoted(out));
        ASSERT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
        // With folders listed, the extracted tree must match src, docs/ included.
        EXPECT_EQ(Tree(out, true), Tree(scratch / "src", true));
    }
}
