// The runtime utility commands in whole scripts run by the engine: VECTOR_OP's stated results,
// MATH's random numbers and integer expressions, the text record's kinds, the frame rate refusal,
// the debug log written by SYSTEM_CALL, and the hello example.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

// In a whole script, depth with same gives 0, 0, 200, 200. pinned sets extra elements (5, 8, 15,
// 27, 30) that change nothing under the fixed flag, so it still gives 42, 52, 80, 40. short has
// only 33 elements and gets X = 3 · 2 = 6 and Y = 0.
TEST(RuntimeScript, VectorOpStatedResults) {
    ScriptRun run;
    ASSERT_TRUE(run.run(R"zs(
global int same[8] = 0
global int fixed[8] = 0
global real depth[35] = 0.0
global real pinned[35] = 0.0
global real short[33] = 0.0

SYSTEM_START:
    // the two sides equal, no fixed flag, scale 100 % at depth 100: 0, 0, 200, 200
    depth[16] = 100
    depth[17] = 100
    depth[27] = 100
    VECTOR_OP intParams=same[] realParams=depth[]
    // the fixed flag: the depth elements do not matter
    fixed[7] = 1
    pinned[13] = 50
    pinned[14] = 60
    pinned[16] = 80
    pinned[17] = 40
    pinned[18] = 10
    pinned[19] = 20
    pinned[5] = 333
    pinned[8] = -70
    pinned[15] = 12
    pinned[27] = 900
    pinned[30] = 4
    VECTOR_OP intParams=fixed[] realParams=pinned[]
    // a result variable of 33 elements receives only X and Y
    short[6] = 3
    short[16] = 100
    short[17] = 100
    short[27] = 100
    VECTOR_OP intParams=same[] realParams=short[]
    EXIT
)zs")) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const double expected[3][4] = {{0, 0, 200, 200}, {50 - 10 * 0.8, 60 - 20 * 0.4, 80, 40}, {6, 0, 0, 0}};
    const char* names[3] = {"depth", "pinned", "short"};
    // short is checked only at 31 and 32, and must still have its 33 elements afterwards.
    for (int v = 0; v < 3; v++)
        for (int k = 0; k < (v == 2 ? 2 : 4); k++)
            EXPECT_DOUBLE_EQ(run.realVariable(names[v], 31 + k), expected[v][k]) << names[v] << " " << 31 + k;
    EXPECT_EQ(run.variable("short")->elementCount, 33u);
}

// Draws 300 values from -5 to 5 while tracking the smallest and largest, then 100 with the bounds
// given high first. It then draws 20 across the whole signed 64-bit range, with the bounds written
// as hex literals.
const char* RANDOM_SCRIPT = R"zs(
global int draws[300] = 0
global int swapped[100] = 0
global int whole[20] = 0
global int low = 100
global int high = -100

SYSTEM_START:
    loop 300
        MATH result=draws[$loopPass - 1] x=-5 y=5 random
        if draws[$loopPass - 1] < low
            low = draws[$loopPass - 1]
        endif
        if draws[$loopPass - 1] > high
            high = draws[$loopPass - 1]
        endif
    endloop
    loop 100
        MATH result=swapped[$loopPass - 1] x=7 y=3 random
    endloop
    loop 20
        MATH result=whole[$loopPass - 1] x=0x8000000000000000 y=0x7FFFFFFFFFFFFFFF random
    endloop
    EXIT
)zs";

TEST(RuntimeScript, MathRandomWithinBoundsAndReproducible) {
    ScriptRun first, second;
    ASSERT_TRUE(first.run(RANDOM_SCRIPT)) << first.report();
    ASSERT_TRUE(first.exitReached) << first.report();
    // every value of -5..5 comes up in 300 draws, and nothing else
    EXPECT_EQ(first.intVariable("low"), -5);
    EXPECT_EQ(first.intVariable("high"), 5);
    std::vector<int64_t> a, b;
    for (uint64_t k = 0; k < 100; k++) {
        int64_t v = first.intVariable("swapped", k);
        EXPECT_TRUE(v >= 3 && v <= 7) << v;
    }
    for (uint64_t k = 0; k < 300; k++) a.push_back(first.intVariable("draws", k));
    // the whole 64-bit range: values, no division by zero
    bool spread = false;
    // Passes if at least one of the 20 full-range draws differs from the first.
    for (uint64_t k = 0; k < 20; k++) spread |= first.intVariable("whole", k) != first.intVariable("whole", 0);
    EXPECT_TRUE(spread);

    // the generator is seeded from the (virtual) clock at start-up: the same run draws the same numbers
    ASSERT_TRUE(second.run(RANDOM_SCRIPT)) << second.report();
    for (uint64_t k = 0; k < 300; k++) b.push_back(second.intVariable("draws", k));
    EXPECT_EQ(a, b);
    for (uint64_t k = 0; k < 20; k++) EXPECT_EQ(second.intVariable("whole", k), first.intVariable("whole", k));
}

// Traced: r[0] = 1 + 6 - (-6 / 3) = 9, and r[1] = 0 because both by-zero operations give 0. r[2] =
// INT64_MIN - 1, which wraps to INT64_MAX, and r[3] is malformed and gives 0. r[4] = -6 / 2 = -3
// through 2000 parentheses, and r[5] is the CRC-32 of "123456789".
TEST(RuntimeScript, MathIntegerExpressions) {
    ScriptRun run;
    ASSERT_TRUE(run.run(R"zs(
global int r[6] = -1
global str deep = ""
global str open = ""
global str close = ""

SYSTEM_START:
    MATH result=r[0] text="1 + 2 * 3 - (4 - 10) / 3" calc
    MATH result=r[1] text="7 / 0 + 7 % 0" calc
    MATH result=r[2] text="-9223372036854775807 - 1 - 1" calc
    MATH result=r[3] text="(1 + " calc
    loop 2000
        open += "("
        close += ")"
    endloop
    deep = open + "-6" + close + " / 2"
    MATH result=r[4] text=deep calc
    MATH result=r[5] text="123456789" crc32
    EXIT
)zs")) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    // 4006 = 2000 opening parentheses + "-6" + 2000 closing parentheses + " / 2".
    EXPECT_EQ(run.textVariable("deep").size(), 4006u);
    const int64_t expected[6] = {9, 0, INT64_MAX, 0, -3, 0xCBF43926};
    for (uint64_t k = 0; k < 6; k++) EXPECT_EQ(run.intVariable("r", k), expected[k]) << k;
}

// "A" counts as one single-byte character and "あ" as one double-byte character, so the kinds read
// "12". TEXT_END makes the task yield, and the pending reset happens when it resumes, so the
// buffer and kinds read afterwards are empty.
TEST(RuntimeScript, TextPrintKindsAndTextEnd) {
    ScriptRun run;
    ASSERT_TRUE(run.run(R"zs(
global str kinds = ""
global str text = ""
global str after = "unset"

SYSTEM_START:
    TEXT_PRINT value="A"
    TEXT_PRINT value="あ"
    kinds = $textKinds
    TEXT_PRINT value=12
    TEXT_END
    text = $textBuffer
    after = $textKinds
    EXIT
)zs")) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.textVariable("kinds"), "12");
    EXPECT_EQ(run.textVariable("text"), "");                 // the task's next turn reset the record
    EXPECT_EQ(run.textVariable("after"), "");
}

// The refused second rate stops the script before EXIT, with error 101010 and exit status 3. The
// first call's rate and skip flag are still in place.
TEST(RuntimeScript, FrameRateBelowOneStopsWith101010) {
    ScriptRun run;
    ASSERT_TRUE(run.run(R"zs(
global int zero = 0

SYSTEM_START:
    FRAME_RATE_SET fps=30 frameSkip=0
    FRAME_RATE_SET fps=zero
    EXIT
)zs")) << run.report();
    EXPECT_FALSE(run.exitReached);
    EXPECT_TRUE(run.hasError(101010)) << run.report();
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.engine->host.frameRate, 30);
    EXPECT_EQ(run.engine->host.frameSkipEnabled, 0);
}

// Function 52 writes s1 as one log line. The %s, %d and %n in the first line come out verbatim, so
// the text is written as data and not used as a format. The second line joins "n=" + n into "n=5".
TEST(RuntimeScript, DebugLogLinesAreData) {
    ScriptRun run;
    ASSERT_TRUE(run.run(R"zs(
global int n = 5

SYSTEM_START:
    SYSTEM_CALL function=52 s1="100%s done %d %n"
    SYSTEM_CALL function=52 s1="n=" + n
    EXIT
)zs")) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_NE(run.debugLog.find("\n100%s done %d %n\nn=5\n"), std::string::npos) << run.debugLog;
    // rfind from position 0 can match only at the start, so this checks that the log begins with
    // "//".
    EXPECT_EQ(run.debugLog.rfind("//", 0), 0u);              // the header block comes first
}

TEST(RuntimeScript, HelloExampleWritesItsGreetings) {
    // The example is read in binary mode so its bytes reach the engine unchanged.
    std::ifstream in(std::string(ZETHRA_SOURCE_DIR) + "/examples/hello/main.zs", std::ios::binary);
    ASSERT_TRUE(in) << "examples/hello/main.zs";
    std::stringstream source;
    source << in.rdbuf();
    ScriptRun run;
    ASSERT_TRUE(run.run(source.str())) << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.exitStatus, 0);
    // The three greetings must appear as consecutive lines.
    EXPECT_NE(run.debugLog.find("hello 1\nhello 2\nhello 3\n"), std::string::npos) << run.debugLog;
    EXPECT_NE(run.debugLog.find("hello: done after 3 greetings"), std::string::npos) << run.debugLog;
}

}  // namespace
