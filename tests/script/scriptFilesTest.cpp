// Project files: the project header, the script list, the labels and their lookup, and the runtime
// configuration, each with valid, truncated and out-of-range inputs.
#include <gtest/gtest.h>

#include <random>

#include "script/runtimeTestSupport.h"
#include "script/scriptFiles.h"
#include "script/variables.h"

namespace {

using testsupport::Bytes;
using testsupport::ConfigFields;
using testsupport::LabelSpec;
using testsupport::ListEntry;

// "L<i>" (built without operator+ on a literal, which g++ 12 warns about falsely)
std::string labelName(int i) {
    std::string s(1, 'L');
    s += std::to_string(i);
    return s;
}

// Each load helper serves the given bytes under the one file name its loader reads, then clears
// the stop flag and the last reported error number before loading. That way `reported()` shows
// only what that single load reported, and 0 means it reported nothing.
struct ProjectFileTest : ::testing::Test {
    testsupport::EngineScope scope;
    void reset() {
        scope->host.stopRequested = 0;
        scope->errors.lastReportNumber = 0;
    }
    int loadHeader(const std::string& bytes) {
        rtest::serve("ztbin\\ztt.zbn", bytes);
        reset();
        return script::loadProjectHeader();
    }
    int loadList(const std::string& bytes) {
        rtest::serve("ztbin\\ztt_list.zbn", bytes);
        reset();
        return script::loadScriptList();
    }
    int loadLabels(const std::string& bytes) {
        rtest::serve("ztbin\\ztl.zbn", bytes);
        reset();
        return script::loadLabels();
    }
    int loadConfig(const std::string& bytes) {
        rtest::serve("ztbin\\ztcfg.zbn", bytes);
        reset();
        return script::loadRuntimeConfiguration();
    }
    // Passes the name's pointer and length, so an empty name is a real zero-length lookup. It
    // returns the label's index in `scripts.labels`, or -1 when the name is absent.
    int64_t find(const std::string& name) { return script::findLabel(name.data(), name.size()); }
    int reported() const { return scope->errors.lastReportNumber; }
};

// ---- project header

TEST_F(ProjectFileTest, HeaderSizesTheVariableTable) {
    // The variable table gets at least 1000 records, otherwise count + 1, capped at 65536. For
    // example 998 gives 1000, 5000 gives 5001 and 70000 gives 65536. The count itself is stored
    // unchanged even when the table is capped.
    struct Case {
        uint32_t variableCount;
        size_t records;
    } cases[] = {{0, 1000}, {998, 1000}, {999, 1000}, {5000, 5001}, {65535, 65536}, {70000, 65536}, {0xFFFFFFFF, 65536}};
    for (const Case& c : cases) {
        ASSERT_EQ(loadHeader(testsupport::projectHeaderFile(c.variableCount, 77)), 0) << c.variableCount;
        EXPECT_EQ(scope->variables.records.size(), c.records) << c.variableCount;
        EXPECT_EQ(scope->variables.variableCount, c.variableCount);
        // The header's second value, 77 here, is readable afterwards as system integer 124.
        EXPECT_EQ(script::readSystemInt(124, 0), 77);
    }
}

TEST_F(ProjectFileTest, HeaderFormatAndTruncation) {
    // A header built with 554 as its third value is refused with 105000 and also sets the stop
    // flag.
    EXPECT_EQ(loadHeader(testsupport::projectHeaderFile(999, 0, 554)), -1);
    EXPECT_EQ(reported(), 105000);
    EXPECT_EQ(scope->host.stopRequested, 1);
    std::string full = testsupport::projectHeaderFile();
    // Every proper prefix fails with 104010, from the empty file up to one byte short; the full
    // header is never loaded by this loop.
    for (size_t n = 0; n < full.size(); n++) {
        EXPECT_EQ(loadHeader(full.substr(0, n)), -1);
        EXPECT_EQ(reported(), 104010) << n;
    }
}

// The compiler's key check after the header: a header made for another identifier stops with
// 104020 naming the identifier in use; a check cut short, or none, is not read.
TEST_F(ProjectFileTest, KeyCheckNamesAWrongGameIdentifier) {
    // The script key is the CRC-32 of the game identifier in use. A check derived from another
    // identifier's CRC must differ, or the failing cases below would prove nothing.
    scope->host.gameId = "MY-GAME";
    scope->host.scriptKey = fs::crc32("MY-GAME", 7);
    const uint32_t right = script::scriptKeyCheck(scope->host.scriptKey);
    const uint32_t wrong = script::scriptKeyCheck(fs::crc32("ZETHRA", 6));
    ASSERT_NE(right, wrong);
    // The four check bytes go straight after a complete header.
    auto withCheck = [](uint32_t check) { return testsupport::projectHeaderFile() + Bytes().u32(check).b; };
    struct Case {
        std::string bytes;
        int rc, error;
    } cases[] = {
        {withCheck(right), 0, 0},
        {withCheck(wrong), -1, 104020},
        {withCheck(right ^ 0x80000000u), -1, 104020},
        {withCheck(wrong).substr(0, 19), 0, 0},                 // three bytes of a check: no check
        {testsupport::projectHeaderFile(), 0, 0},               // a header without one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadHeader(c.bytes), c.rc) << c.bytes.size() << " bytes, error " << c.error;
        EXPECT_EQ(reported(), c.error) << c.bytes.size() << " bytes";
        // On failure the message names the identifier in use, in square brackets, not the one the
        // check was made for.
        if (c.error) {
            EXPECT_NE(scope->errors.lastReportText.find("[MY-GAME]"), std::string::npos) << scope->errors.lastReportText;
        }
    }
}

// ---- script list

TEST_F(ProjectFileTest, ListKeepsNamesByNumberAndValuesByPosition) {
    // Entries are listed out of number order. Names land at their entry number, while values stay
    // in file order (30, 10, 20). Numbers outside 0..2, such as 3 and -1, give an empty name. The
    // script records are sized to the count but stay null until a script is loaded.
    ASSERT_EQ(loadList(testsupport::scriptListFile({{2, "c.zs", 30}, {0, "a.zs", 10}, {1, "", 20}})), 0);
    EXPECT_EQ(scope->scripts.scriptCount, 3u);
    EXPECT_STREQ(script::scriptSourceName(0), "a.zs");
    EXPECT_STREQ(script::scriptSourceName(1), "");
    EXPECT_STREQ(script::scriptSourceName(2), "c.zs");
    EXPECT_STREQ(script::scriptSourceName(3), "");
    EXPECT_STREQ(script::scriptSourceName(-1), "");
    EXPECT_EQ(scope->scripts.listValues, (std::vector<uint32_t>{30, 10, 20}));
    EXPECT_EQ(scope->scripts.scripts.size(), 3u);
    EXPECT_EQ(scope->scripts.scripts[0], nullptr);
}

TEST_F(ProjectFileTest, ListEntryNumberedAtOrBeyondTheCountFails) {
    // Two entries, one numbered 2, so the number is not below the count. The load fails with
    // 901030 and the list is not marked loaded.
    EXPECT_EQ(loadList(testsupport::scriptListFile({{0, "a.zs"}, {2, "b.zs"}})), -1);
    EXPECT_EQ(reported(), 901030);
    EXPECT_FALSE(scope->scripts.listLoaded);
}

TEST_F(ProjectFileTest, ListCountsAndLengthsBeyondTheFile) {
    std::string full = testsupport::scriptListFile({{0, "main.zs", 1}, {1, "sub.zs", 2}});
    // Every proper prefix of a valid two-entry list must fail with 104010.
    for (size_t n = 0; n < full.size(); n++) {
        EXPECT_EQ(loadList(full.substr(0, n)), -1) << n;
        EXPECT_EQ(reported(), 104010) << n;
    }
    // The second argument declares about two thousand million entries in a file that holds one,
    // which must be refused rather than allocated or read.
    EXPECT_EQ(loadList(testsupport::scriptListFile({{0, "a"}}, 0x7FFFFFFF)), -1);
    EXPECT_EQ(reported(), 104010);
    // a name length that runs past the end of the file
    std::string longName = Bytes().raw("ZTL-TEST").u32(1).u32(0).u32(0xFFFFFFF0).zeros(40).b;
    EXPECT_EQ(loadList(longName), -1);
    EXPECT_EQ(reported(), 104010);
}

// ---- labels

TEST_F(ProjectFileTest, LabelsAreFoundByName) {
    std::vector<LabelSpec> labels;
    // Each field takes a different modulus of i, so a field read from the wrong place or the wrong
    // label shows up as a mismatch.
    for (int i = 0; i < 300; i++) labels.push_back({labelName(i), uint32_t(i), uint16_t(i % 7), uint8_t(i % 3), uint8_t(i % 5)});
    ASSERT_EQ(loadLabels(testsupport::labelFile(labels)), 0);
    ASSERT_EQ(scope->scripts.labels.size(), 300u);
    for (int i = 0; i < 300; i++) {
        int64_t k = find(labelName(i));
        ASSERT_GE(k, 0) << i;
        const script::Label& l = scope->scripts.labels[static_cast<size_t>(k)];
        EXPECT_EQ(l.name, labelName(i));
        EXPECT_EQ(l.targetInstruction, uint32_t(i));
        EXPECT_EQ(l.targetScript, i % 7);
        EXPECT_EQ(l.ifDepth, i % 3);
        EXPECT_EQ(l.loopDepth, i % 5);
    }
    // A name one past the stored set and the empty name both miss.
    EXPECT_EQ(find(labelName(300)), -1);
    EXPECT_EQ(find(""), -1);
}

TEST_F(ProjectFileTest, BucketStartsOutsideTheTableFindNothing) {
    std::string file = testsupport::labelFile({{"alpha", 1}, {"beta", 2}});
    // every bucket start far beyond the two labels (bucket 0 is always taken as 0)
    for (int b = 1; b < 256; b++) std::memcpy(&file[12 + 4 * b], "\xFF\xFF\xFF\x7F", 4);
    ASSERT_EQ(loadLabels(file), 0);
    EXPECT_EQ(scope->scripts.labelBucketStart[0], 0u);
    // The bucket is the top eight bits of the name's murmurHash2. Since bucket 0 is forced to
    // start at 0, "alpha" can still be found only when it hashes into bucket 0.
    uint32_t alphaTop = fs::murmurHash2("alpha", 5) >> 24;
    EXPECT_EQ(find("alpha") >= 0, alphaTop == 0);
    EXPECT_EQ(find("gamma"), -1);
}

TEST_F(ProjectFileTest, LookupScansPastTheEndOfItsBucket) {
    // bucket starts all 0: every label is found by scanning from the start to the end of the table
    std::string file = testsupport::labelFile({{"one", 1}, {"two", 2}, {"three", 3}});
    // With every start at 0, each lookup begins at the first label. The lookup must keep scanning
    // past its own bucket's labels to reach the others.
    for (int b = 0; b < 256; b++) std::memcpy(&file[12 + 4 * b], "\0\0\0\0", 4);
    ASSERT_EQ(loadLabels(file), 0);
    for (const char* name : {"one", "two", "three"}) EXPECT_GE(find(name), 0) << name;
}

TEST_F(ProjectFileTest, LabelFileTruncatedOrOverCounted) {
    std::string full = testsupport::labelFile({{"start", 0}, {"next", 5, 1}});
    for (size_t n = 0; n < full.size(); n++) {
        EXPECT_EQ(loadLabels(full.substr(0, n)), -1) << n;
        EXPECT_EQ(reported(), 104010) << n;
        // After a failed load no label from the good part of the prefix can be found, so a failure
        // leaves no partial table behind.
        EXPECT_EQ(find("start"), -1);
    }
    std::string over = full;
    // The four bytes at offset 8 are replaced so the file claims far more labels than the two it
    // holds.
    std::memcpy(&over[8], "\x00\x00\x00\x10", 4);
    EXPECT_EQ(loadLabels(over), -1);
    EXPECT_EQ(reported(), 104010);
}

// ---- runtime configuration

TEST_F(ProjectFileTest, ConfigurationIsStoredWhereItIsUsed) {
    ConfigFields c;
    c.width = 1280;
    c.height = 720;
    // Only the low byte of this field is kept, so 0x100 is stored as 0. The same happens to 0x201
    // in `loosePackaged`, which becomes 1.
    c.showAtStart = 0x100;                  // only the low byte counts
    c.threadedFrameLoop = 1;
    c.developmentMode = 1;
    c.sound = 0;
    c.resizable = 1;
    c.borderless = 1;
    c.looseUnpacked = 1;
    c.loosePackaged = 0x201;
    c.title = "My game";
    // Eight order bytes are supplied but only the first seven are compared.
    uint8_t order[8] = {6, 5, 4, 3, 2, 1, 0, 9};
    std::memcpy(c.imageOrder, order, 8);
    c.soundOrder[0] = 2;
    c.soundOrder[1] = 1;
    ASSERT_EQ(loadConfig(testsupport::runtimeConfigFile(c)), 0);
    const core::HostState& h = scope->host;
    EXPECT_EQ(h.gameWidth, 1280);
    EXPECT_EQ(h.gameHeight, 720);
    EXPECT_EQ(h.windows[0].showAtStart, 0);
    EXPECT_EQ(h.threadedFrameLoop, 1);
    EXPECT_EQ(h.gameTitle, "My game");
    EXPECT_EQ(std::vector<uint8_t>(scope->fs.imageExtensionOrder, scope->fs.imageExtensionOrder + 7),
              (std::vector<uint8_t>{6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(scope->fs.soundExtensionOrder[0], 2);
    EXPECT_EQ(scope->fs.soundExtensionOrder[1], 1);
    EXPECT_EQ(scope->fs.looseOverrideUnpacked, 1);
    EXPECT_EQ(scope->fs.looseOverridePackaged, 1);
    const script::RuntimeConfig& rc = scope->scripts.config;
    EXPECT_EQ(rc.developmentMode, 1);
    EXPECT_EQ(rc.soundEnabled, 0);
    EXPECT_EQ(rc.resizableFrame, 1);
    EXPECT_EQ(rc.borderlessPopup, 1);
    // Texture limits are the smallest power of two at or above the game size: 1280 gives 2048 and
    // 720 gives 1024.
    EXPECT_EQ(rc.textureWidthLimit, 2048);
    EXPECT_EQ(rc.textureHeightLimit, 1024);
    // System integer 11 reads 1 after this configuration is loaded.
    EXPECT_EQ(script::readSystemInt(11, 0), 1);
}

TEST_F(ProjectFileTest, GameSizeLimits) {
    // Width must lie in 128..8192 and height in 16..8192. A single zero or negative side is
    // refused, and only both sides zero are accepted, as the next test shows.
    struct Case {
        int32_t width, height;
        int expectedError;
    } cases[] = {
        {128, 16, 0}, {127, 16, 901020}, {128, 15, 901020}, {8192, 8192, 0}, {8193, 600, 901020},
        {800, 8193, 901020}, {0, 600, 901020}, {800, 0, 901020}, {-800, 600, 901020},
    };
    for (const Case& c : cases) {
        ConfigFields fields;
        fields.width = c.width;
        fields.height = c.height;
        // The width is preset to 1 so a failed load can be seen to store nothing.
        scope->host.gameWidth = 1;
        int rc = loadConfig(testsupport::runtimeConfigFile(fields));
        EXPECT_EQ(rc, c.expectedError ? -1 : 0) << c.width << "x" << c.height;
        EXPECT_EQ(reported(), c.expectedError) << c.width << "x" << c.height;
        EXPECT_EQ(scope->host.gameWidth, c.expectedError ? 1 : c.width);   // nothing stored on failure
    }
}

TEST_F(ProjectFileTest, ZeroSizeTakesTheScreenSize) {
    scope->host.screen.width = 1920;
    scope->host.screen.height = 1080;
    ConfigFields fields;
    // A 0x0 game size takes the screen's 1920x1080. The texture limits then follow the screen:
    // both sides round up to 2048.
    fields.width = fields.height = 0;
    ASSERT_EQ(loadConfig(testsupport::runtimeConfigFile(fields)), 0);
    EXPECT_EQ(scope->host.gameWidth, 1920);
    EXPECT_EQ(scope->host.gameHeight, 1080);
    EXPECT_EQ(scope->scripts.config.textureWidthLimit, 2048);
    EXPECT_EQ(scope->scripts.config.textureHeightLimit, 2048);
    // 2049 rounds up to 4096, and 256, already a power of two, stays 256.
    fields.width = 2049;
    fields.height = 256;
    // The configuration is reset so the second load's limits cannot come from the first.
    scope->scripts.config = script::RuntimeConfig{};
    ASSERT_EQ(loadConfig(testsupport::runtimeConfigFile(fields)), 0);
    EXPECT_EQ(scope->scripts.config.textureWidthLimit, 4096);
    EXPECT_EQ(scope->scripts.config.textureHeightLimit, 256);
}

TEST_F(ProjectFileTest, TitleAndThreadSwitchLimits) {
    ConfigFields fields;
    // Titles of up to 128 bytes are kept whole, and 129 bytes are refused with 901000.
    fields.title = std::string(128, 'T');
    ASSERT_EQ(loadConfig(testsupport::runtimeConfigFile(fields)), 0);
    EXPECT_EQ(scope->host.gameTitle.size(), 128u);
    fields.title = std::string(129, 'T');
    EXPECT_EQ(loadConfig(testsupport::runtimeConfigFile(fields)), -1);
    EXPECT_EQ(reported(), 901000);
    fields.title.clear();
    ASSERT_EQ(loadConfig(testsupport::runtimeConfigFile(fields)), 0);
    // An empty title is stored as a single space.
    EXPECT_EQ(scope->host.gameTitle, " ");
    // Unlike the byte-sized switches, 256 is refused here, so this field is checked as a whole
    // integer rather than by its low byte.
    for (int32_t threaded : {2, -1, 256}) {
        fields.threadedFrameLoop = threaded;
        EXPECT_EQ(loadConfig(testsupport::runtimeConfigFile(fields)), -1) << threaded;
        EXPECT_EQ(reported(), 901020);
    }
}

TEST_F(ProjectFileTest, ConfigurationTruncatedOrLyingAboutItsTitle) {
    ConfigFields fields;
    fields.title = "abc";
    std::string full = testsupport::runtimeConfigFile(fields);
    // Every proper prefix of a valid configuration fails with 104010.
    for (size_t n = 0; n < full.size(); n++) {
        EXPECT_EQ(loadConfig(full.substr(0, n)), -1) << n;
        EXPECT_EQ(reported(), 104010) << n;
    }
    std::string lying = full;
    // Byte 76 holds the title length, so this claims 255 title bytes in a file that holds only 3.
    lying[76] = '\xFF';                     // a title length of 255 in a file that holds 3 bytes
    EXPECT_EQ(loadConfig(lying), -1);
    EXPECT_EQ(reported(), 104010);
}

TEST_F(ProjectFileTest, ByteFlipsOfEveryProjectFileAreSafe) {
    ConfigFields fields;
    const std::string files[4] = {
        testsupport::projectHeaderFile(),
        testsupport::scriptListFile({{0, "main.zs", 1}, {1, "sub.zs", 2}}),
        testsupport::labelFile({{"start", 0}, {"next", 5, 1}}),
        testsupport::runtimeConfigFile(fields),
    };
    // The fixed seed makes the 200 rounds of two random byte overwrites the same on every run.
    // Each load must either succeed or report a nonzero error number, and it must never crash.
    std::mt19937 rng(11);
    for (int round = 0; round < 200; round++) {
        for (int f = 0; f < 4; f++) {
            std::string bytes = files[f];
            for (int k = 0; k < 2; k++) bytes[rng() % bytes.size()] = static_cast<char>(rng());
            int rc = f == 0 ? loadHeader(bytes) : f == 1 ? loadList(bytes) : f == 2 ? loadLabels(bytes) : loadConfig(bytes);
            EXPECT_TRUE(rc == 0 || reported() != 0);
        }
    }
}

}  // namespace
