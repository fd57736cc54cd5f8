// Reproducible output: one input gives one self-extractor on every machine.
// Times go into the DOS fields as UTC and into the extended timestamp field
// as Unix time, whatever the packer's time zone; SOURCE_DATE_EPOCH is the
// latest time any entry gets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "support.h"

using namespace mksfx_test;

namespace {

// 2023-07-15 14:35:52 UTC, in summer: New York, Kolkata and UTC all differ.
constexpr std::int64_t Summer = 1689431752;
// 2019-11-30 23:10:02 UTC: in Kolkata already the next day.
constexpr std::int64_t Night = 1575155402;

// The DOS words of a Unix time read as UTC.
std::pair<std::uint16_t, std::uint16_t> DosUtc(std::int64_t when) {
    const std::time_t time = static_cast<std::time_t>(when);
    std::tm utc{};
    gmtime_r(&time, &utc);
    return {static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday),
            static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2))};
}

class Reproducible : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / "src/docs/deep") + " " + Quoted(scratch / "src/empty")).exitCode, 0);
        WriteText(scratch / "src/readme.txt", "read me\n");
        WriteText(scratch / "src/docs/guide.txt", std::string(4000, 'g') + "\n");
        WriteText(scratch / "src/docs/deep/Ünïcode ñame.txt", "unicode\n");
        Touch("src/readme.txt", Summer);
        Touch("src/docs/guide.txt", Night);
        Touch("src/docs/deep/Ünïcode ñame.txt", Summer + 1);  // an odd second: DOS keeps two
    }
    void Touch(const std::string& name, std::int64_t when) {
        ASSERT_EQ(Shell("touch -d @" + std::to_string(when) + " " + Quoted(scratch / name)).exitCode, 0);
    }
    // mksfx under the environment given (VAR=value ...); the output must be made.
    std::string Make(const std::string& environment, const std::string& options, const std::string& name) {
        const std::string sfx = scratch / name;
        const Outcome made = Shell(environment + " " + Quoted(MKSFX_PATH) + " " + options + " -o " + Quoted(sfx) + " " +
                                   Quoted(scratch / "src"));
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return sfx;
    }
    const WalkedEntry* Entry(const std::vector<WalkedEntry>& entries, const std::string& name) {
        for (const WalkedEntry& entry : entries)
            if (entry.name == name) return &entry;
        ADD_FAILURE() << "no entry " << name;
        static const WalkedEntry none;
        return &none;
    }
    Scratch scratch;
};

TEST_F(Reproducible, OneTreeGivesOneOutputInThreeTimeZones) {
    // Branded too when the resource stand-in can be made: the resources are
    // part of the output.
    std::string options = "--description Demo --stub " + Quoted(StandInStub());
    if (!ResourceStub().empty()) {
        ASSERT_EQ(Shell("python3 " + Quoted(std::string(SFX_SOURCE_DIR) + "/tests/mksfx/make_ico.py") + " " +
                        Quoted(scratch / "app.ico") + " 16:bmp:32 48:png:32").exitCode, 0);
        options = "--description Demo --stub " + Quoted(ResourceStub()) + " --icon " + Quoted(scratch / "app.ico") +
                  " --title Demo --version-info FileVersion=1.0 --admin";
    }
    // The same file name in each: it is the version resource's OriginalFilename.
    const std::string zones[] = {"UTC", "America/New_York", "Asia/Kolkata"};
    std::vector<std::vector<std::uint8_t>> outputs;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Shell("mkdir -p " + Quoted(scratch / ("zone" + std::to_string(i)))).exitCode, 0);
        outputs.push_back(ReadBytes(Make("TZ=" + zones[i], options, "zone" + std::to_string(i) + "/setup.exe")));
    }
    for (int i = 1; i < 3; ++i) {
        const auto differ = std::mismatch(outputs[0].begin(), outputs[0].end(), outputs[i].begin(), outputs[i].end());
        EXPECT_TRUE(differ.first == outputs[0].end() && differ.second == outputs[i].end())
            << zones[i] << " differs from UTC from offset " << (differ.first - outputs[0].begin());
    }

    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(scratch / "zone0/setup.exe", entries));
    for (const auto& [name, when] : std::vector<std::pair<std::string, std::int64_t>>{
             {"readme.txt", Summer}, {"docs/guide.txt", Night}, {"docs/deep/Ünïcode ñame.txt", Summer + 1}}) {
        const WalkedEntry* entry = Entry(entries, name);
        EXPECT_EQ(std::make_pair(entry->dosDate, entry->dosTime), DosUtc(when)) << name;
        EXPECT_EQ(entry->modifiedUnixTime, when) << name;
    }
}

// unzip takes the exact time from the extended timestamp field, in any zone.
TEST_F(Reproducible, UnzipReadsTheExactTimeFromTheExtendedTimestamp) {
    const std::string sfx = Make("", "--stub " + Quoted(StandInStub()), "out.exe");
    ASSERT_EQ(Shell("TZ=Asia/Kolkata unzip -q " + Quoted(sfx) + " -d " + Quoted(scratch / "unzipped")).exitCode, 0);
    struct stat info;
    ASSERT_EQ(stat((scratch / "unzipped/readme.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, Summer);
    ASSERT_EQ(stat((scratch / "unzipped/docs/deep/Ünïcode ñame.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, Summer + 1);
}

struct EpochCase {
    const char* label;
    std::string value;                       // SOURCE_DATE_EPOCH; "-" leaves it unset
    std::int64_t readme, guide;              // the times the two files get
};

void PrintTo(const EpochCase& c, std::ostream* out) { *out << c.label; }

const EpochCase EpochCases[] = {
    {"Unset", "-", Summer, Night},
    {"Empty", "", Summer, Night},
    {"LaterThanEveryFile", std::to_string(Summer + 1000), Summer, Night},
    {"BetweenTheFiles", std::to_string(Night + 3600), Night + 3600, Night},
    {"BeforeEveryFile", "1262304000", 1262304000, 1262304000},  // 2010-01-01 00:00:00 UTC
};

class SourceDateEpoch : public Reproducible, public ::testing::WithParamInterface<EpochCase> {};

TEST_P(SourceDateEpoch, IsTheLatestTimeOfAFolder) {
    const EpochCase& c = GetParam();
    const std::string environment = c.value == "-" ? "unset SOURCE_DATE_EPOCH;" : "SOURCE_DATE_EPOCH=" + Quoted(c.value);
    const std::string sfx = Make(environment, "--stub " + Quoted(StandInStub()), "out.exe");
    std::vector<WalkedEntry> entries;
    ASSERT_TRUE(WalkLikeTheStub(sfx, entries));
    for (const auto& [name, when] : std::vector<std::pair<std::string, std::int64_t>>{{"readme.txt", c.readme},
                                                                                       {"docs/guide.txt", c.guide}}) {
        const WalkedEntry* entry = Entry(entries, name);
        EXPECT_EQ(std::make_pair(entry->dosDate, entry->dosTime), DosUtc(when)) << name;
        EXPECT_EQ(entry->modifiedUnixTime, when) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SourceDateEpoch, ::testing::ValuesIn(EpochCases),
                         [](const ::testing::TestParamInfo<EpochCase>& info) { return std::string(info.param.label); });

// A ZIP's entries keep their times, but none later than SOURCE_DATE_EPOCH:
// the DOS fields and the times of Info-ZIP's extended timestamp fields.
TEST_F(Reproducible, SourceDateEpochClampsTheTimesOfAZip) {
    ASSERT_EQ(Shell("cd " + Quoted(scratch / "src") + " && zip -q -r ../in.zip readme.txt docs").exitCode, 0);
    const std::string clamp = std::to_string(Night + 60);
    const std::string sfx = scratch / "zip.exe", input = Quoted(scratch / "in.zip");
    ASSERT_EQ(RunMksfx("--stub " + Quoted(StandInStub()) + " -o " + Quoted(sfx) + " " + input).exitCode, 0);
    const Outcome made = Shell("SOURCE_DATE_EPOCH=" + clamp + " " + Quoted(MKSFX_PATH) + " --stub " + Quoted(StandInStub()) +
                               " -o " + Quoted(scratch / "clamped.exe") + " " + input);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::vector<WalkedEntry> plain, clamped;
    ASSERT_TRUE(WalkLikeTheStub(sfx, plain));
    ASSERT_TRUE(WalkLikeTheStub(scratch / "clamped.exe", clamped));
    EXPECT_EQ(Entry(plain, "readme.txt")->modifiedUnixTime, Summer);
    EXPECT_EQ(Entry(clamped, "readme.txt")->modifiedUnixTime, Night + 60);
    EXPECT_EQ(std::make_pair(Entry(clamped, "readme.txt")->dosDate, Entry(clamped, "readme.txt")->dosTime), DosUtc(Night + 60));
    // Earlier than the clamp: as zip wrote it.
    EXPECT_EQ(Entry(clamped, "docs/guide.txt")->modifiedUnixTime, Night);
    EXPECT_EQ(Entry(clamped, "docs/guide.txt")->dosTime, Entry(plain, "docs/guide.txt")->dosTime);

    ASSERT_EQ(Shell("unzip -q " + Quoted(scratch / "clamped.exe") + " -d " + Quoted(scratch / "unzipped")).exitCode, 0);
    struct stat info;
    ASSERT_EQ(stat((scratch / "unzipped/readme.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, Night + 60);
}

TEST_F(Reproducible, AMalformedSourceDateEpochIsRefused) {
    for (const std::string value : {"yesterday", "-5", "12.5", "99999999999999"}) {
        const Outcome made = Shell("SOURCE_DATE_EPOCH=" + Quoted(value) + " " + Quoted(MKSFX_PATH) + " --stub " +
                                   Quoted(StandInStub()) + " -o " + Quoted(scratch / "out.exe") + " " + Quoted(scratch / "src"));
        EXPECT_EQ(made.exitCode, 2) << value;
        EXPECT_NE(made.err.find("SOURCE_DATE_EPOCH is \"" + value + "\", not a number of seconds since 1970"),
                  std::string::npos) << made.err;
        EXPECT_FALSE(Exists(scratch / "out.exe"));
    }
}

}  // namespace
