// Command definitions: the reader of ztc.zbn (valid, every prefix, byte flips, counts beyond the
// file), the handler table and its default handler, and the 28 range-check kinds.
#include <gtest/gtest.h>

#include <random>

#include "script/commands.h"
#include "script/runtimeTestSupport.h"
#include "script/scriptTestSupport.h"

namespace {

using testsupport::ArgSpec;
using testsupport::Bytes;
using testsupport::CommandSpec;

// A distinct function whose address the handler tests compare against the bound handler; its
// return value is never checked.
int handlerSeven() { return 7; }

// Each test gets a fresh EngineScope, so command tables, error state and host flags never carry
// over from another test.
struct CommandFileTest : ::testing::Test {
    testsupport::EngineScope scope;
    // Serves the bytes under the backslash path and then clears stopRequested and
    // lastReportNumber, so each call's result shows only what this load reported, including inside
    // the prefix and byte-flip loops.
    int load(const std::string& bytes) {
        rtest::serve("ztbin\\ztc.zbn", bytes);
        scope->host.stopRequested = 0;
        scope->errors.lastReportNumber = 0;
        return script::loadCommandDefinitions();
    }
    // Each argument is given as {name, valueType, rangeCheck}; the checks below read "ms" back as
    // valueType 2 and "colour" as rangeCheck 24. The set covers a command with no arguments, one
    // with an empty name and commands with several arguments.
    std::vector<CommandSpec> sample() {
        return {{"NOP", {}},
                {"CG_LAYER", {{"name", 1, 0}, {"x", 0, 1}, {"colour", 0, 24}}},
                {"", {}},
                {"WAIT", {{"frames", 0, 1}, {"ms", 2, 0}}}};
    }
};

TEST_F(CommandFileTest, ValidFileFillsTheTables) {
    ASSERT_EQ(load(testsupport::commandDefinitionFile(sample())), 0);
    const script::CommandState& st = scope->commands;
    ASSERT_EQ(st.commands.size(), 4u);
    EXPECT_STREQ(script::commandName(1), "CG_LAYER");
    EXPECT_STREQ(script::commandName(2), "");
    EXPECT_STREQ(script::commandName(3), "WAIT");
    EXPECT_EQ(st.commands[0].argCount, 0);   // a command without arguments is followed by the next name
    EXPECT_STREQ(script::argumentName(1, 2), "colour");
    EXPECT_EQ(script::argumentDefinition(1, 2)->rangeCheck, 24);
    EXPECT_EQ(script::argumentDefinition(3, 1)->valueType, 2);
    // WAIT has two arguments, so index 2 is past its list; command 4 is past the four loaded
    // commands.
    EXPECT_EQ(script::argumentDefinition(3, 2), nullptr);
    EXPECT_EQ(script::argumentDefinition(4, 0), nullptr);
    EXPECT_STREQ(script::argumentName(99, 0), "");
    // Error-number texts exist for 0 through 36 only; 37 yields an empty string rather than a null
    // pointer.
    EXPECT_STREQ(script::errnoText(0), "errno 0");
    EXPECT_STREQ(script::errnoText(36), "errno 36");
    EXPECT_STREQ(script::errnoText(37), "");
    EXPECT_EQ(st.keyVariableMap[0], 255);
    EXPECT_EQ(st.keyVariableMap[255], 0);
    EXPECT_EQ(scope->host.stopRequested, 0);
}

// Nothing is served here, so the file is absent; this gives 104060 instead of the 104010 that
// malformed contents give.
TEST_F(CommandFileTest, MissingFileIsTheFileLayersError) {
    EXPECT_EQ(script::loadCommandDefinitions(), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 104060);
}

// Truncates the valid image at every length from 0 to one byte short. Each cut must fail with
// 104010, name the file in the text, request a stop and leave both tables empty.
TEST_F(CommandFileTest, EveryPrefixIsRejectedWithTheFileName) {
    std::string full = testsupport::commandDefinitionFile(sample());
    for (size_t n = 0; n < full.size(); n++) {
        ASSERT_EQ(load(full.substr(0, n)), -1) << "prefix " << n;
        EXPECT_EQ(scope->errors.lastReportNumber, 104010) << "prefix " << n;
        EXPECT_NE(scope->errors.lastReportText.find("ztc.zbn"), std::string::npos);
        EXPECT_EQ(scope->host.stopRequested, 1);
        EXPECT_TRUE(scope->commands.commands.empty());   // nothing half read stays behind
        EXPECT_EQ(script::argumentDefinition(1, 0), nullptr);
    }
}

// Each image claims more data than it holds. The first claims 0xFFFFFFFF commands with only 300
// filler bytes behind them, the second 255 arguments after a single one, and the third cuts one
// byte off the trailing key map.
TEST_F(CommandFileTest, CountsBeyondTheFileAreRejected) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"command count", Bytes().zeros(8).u32(0xFFFFFFFF).u32(0).b + std::string(300, 'x')},
        {"argument count", Bytes().zeros(8).u32(1).u32(0).text("X").u8(255).text("a").u8(0).u8(0).b},
        {"key map short", testsupport::commandDefinitionFile({}).substr(0, testsupport::commandDefinitionFile({}).size() - 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.bytes), -1) << c.what;
        EXPECT_EQ(scope->errors.lastReportNumber, 104010) << c.what;
    }
}

// Overwrites three random bytes in each of 400 rounds from a fixed seed, so any failure repeats. A
// load may succeed or fail with 104010, but a successful one must not leave a name pointer outside
// the kept image.
TEST_F(CommandFileTest, ByteFlipsNeverReadOutsideTheFile) {
    std::string full = testsupport::commandDefinitionFile(sample());
    std::mt19937 rng(7);
    for (int round = 0; round < 400; round++) {
        std::string bytes = full;
        for (int k = 0; k < 3; k++) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        int rc = load(bytes);
        ASSERT_TRUE(rc == 0 || scope->errors.lastReportNumber == 104010) << "round " << round;
        if (rc == 0) {
            // every name the tables hold lies inside the kept image
            const script::CommandState& st = scope->commands;
            const char* begin = reinterpret_cast<const char*>(st.definitionFile.get());
            // The kept image is as long as the loaded bytes, so that length bounds every valid
            // name pointer.
            const char* end = begin + bytes.size();
            for (size_t k = 0; k < st.commands.size(); k++)
                ASSERT_TRUE(st.commands[k].name >= begin && st.commands[k].name < end);
            for (const script::ArgumentDefinition& a : st.arguments) ASSERT_TRUE(a.name >= begin && a.name < end);
        }
    }
}

// Binding is accepted for numbers 0 through 120 and refused at 121 and -1. Lookups past the four
// loaded commands fall back to defaultHandler even when a handler was registered there.
TEST_F(CommandFileTest, HandlersBindByNumberWithinTheDefinitions) {
    ASSERT_EQ(load(testsupport::commandDefinitionFile(sample())), 0);
    EXPECT_EQ(script::setCommandHandler(3, handlerSeven), 0);
    EXPECT_EQ(script::setCommandHandler(121, handlerSeven), -1);
    EXPECT_EQ(script::setCommandHandler(-1, handlerSeven), -1);
    EXPECT_EQ(script::boundHandler(3), handlerSeven);
    // Command 2 already has an engine handler after loading, which is neither the default nor the
    // test's function.
    EXPECT_NE(script::boundHandler(2), script::defaultHandler);   // the engine's own handler (CG_IMAGE_OP)
    EXPECT_NE(script::boundHandler(2), handlerSeven);
    // registered, but beyond the four commands of the definition file
    ASSERT_EQ(script::setCommandHandler(100, handlerSeven), 0);
    EXPECT_EQ(script::boundHandler(100), script::defaultHandler);
    EXPECT_EQ(script::boundHandler(121), script::defaultHandler);
    EXPECT_EQ(script::boundHandler(255), script::defaultHandler);
    // Binding nullptr restores the default rather than storing a null handler.
    EXPECT_EQ(script::setCommandHandler(3, nullptr), 0);
    EXPECT_EQ(script::boundHandler(3), script::defaultHandler);
}

TEST_F(CommandFileTest, DefaultHandlerReportsWithoutLocationAndStops) {
    EXPECT_EQ(script::defaultHandler(), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 900050);
    // No error file is recorded, so the report carries no script location.
    EXPECT_EQ(scope->errors.lastErrorFile, nullptr);
    EXPECT_EQ(scope->host.stopRequested, 1);
}

// ---- range checks

struct RangeCase {
    int kind;
    int64_t value;
    // Holds the report number that checkRange must set. Zero means the value passes and the report
    // number stays untouched.
    int expectedError;                      // 0 = passes
};

TEST(RangeCheck, KindsTable) {
    testsupport::EngineScope scope;
    scope.dir.write("ztbin/ztc.zbn", testsupport::commandDefinitionFile({{"CMD", {{"arg", 0, 0}}}}));
    ASSERT_EQ(script::loadCommandDefinitions(), 0);
    // Kinds 26 and 27 check against window 0's size; with 640x480, x runs 0..639 and y 0..479.
    scope->host.windows[0].width = 640;
    scope->host.windows[0].height = 480;
    // The table shows that some kinds compare only the low 32 bits. For example, kind 8 accepts
    // 0x100000008 as 8, and kind 24 accepts 0xFFFFFFFF as -1. Kind 28 rejects 0x100000000 with
    // 101210, not as 0.
    const RangeCase cases[] = {
        {0, INT64_MIN, 0},
        {1, 0, 0}, {1, -1, 101010}, {1, INT64_MAX, 0},
        {2, 1, 0}, {2, 0, 101010},
        {3, 0, 0}, {3, 1, 0}, {3, 2, 101000}, {3, -1, 101000},
        {6, 1, 0}, {6, 0, 101000}, {6, 3, 0}, {6, 4, 101000},
        {8, 0, 0}, {8, 8, 0}, {8, 9, 101000}, {8, -1, 101000},
        {8, 0x100000000LL + 8, 0},          // only the low 32 bits count
        {9, 1, 0}, {9, 0, 101000},
        {17, 128, 0}, {17, 127, 101000}, {17, 1024, 0}, {17, 1025, 101000},
        {22, 16, 0}, {22, 15, 101000}, {23, 8192, 0}, {23, 8193, 101000},
        {24, -1, 0}, {24, 16777215, 0}, {24, 16777216, 101020}, {24, -2, 101020}, {24, 0xFFFFFFFFLL, 0},
        {25, 0, 0}, {25, 16777215, 0}, {25, -1, 101030},
        {26, 0, 0}, {26, 639, 0}, {26, 640, 101000}, {26, -1, 101000},
        {27, 479, 0}, {27, 480, 101000},
        {28, 0, 0}, {28, 3, 0}, {28, 4, 101210}, {28, -1, 101220}, {28, 0x100000000LL, 101210},
        {29, -5, 0}, {255, -5, 0},          // kinds past 28 pass
    };
    for (const RangeCase& c : cases) {
        // Cleared before each case so that a passing case can be told apart from the previous
        // case's error.
        scope->errors.lastReportNumber = 0;
        int rc = script::checkRange(0, 0, c.kind, c.value);
        EXPECT_EQ(rc, c.expectedError ? -1 : 0) << "kind " << c.kind << " value " << c.value;
        EXPECT_EQ(scope->errors.lastReportNumber, c.expectedError) << "kind " << c.kind << " value " << c.value;
    }
}

// Command 0, argument 0 is CG_LAYER/opacity, so the formats print those names, the full 64-bit
// value and each kind's bounds: 0..256 for kind 12 and max 3 for kind 28.
TEST(RangeCheck, MessageNamesCommandArgumentValueAndBounds) {
    testsupport::EngineScope scope;
    scope.dir.write("ztbin/ztc.zbn", testsupport::commandDefinitionFile({{"CG_LAYER", {{"opacity", 0, 12}}}}));
    scope.dir.write("ztbin/zte.zbn", scripttest::messageFile({{101000, "%s %s %d %d..%d"}, {101210, "%s %s %d max %d"}}));
    ASSERT_EQ(core::loadMessageTexts(), 0);
    ASSERT_EQ(script::loadCommandDefinitions(), 0);
    EXPECT_EQ(script::checkRange(0, 0, 12, 5000000000LL), -1);
    EXPECT_EQ(scope->errors.lastReportText, "CG_LAYER opacity 5000000000 0..256");
    EXPECT_EQ(script::checkRange(0, 0, 28, 9), -1);
    EXPECT_EQ(scope->errors.lastReportText, "CG_LAYER opacity 9 max 3");
}

}  // namespace
