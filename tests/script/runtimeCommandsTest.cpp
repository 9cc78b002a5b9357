// The utility commands of the script runtime run on hand-compiled instructions: runtime defaults,
// the frame rate, label tests, MATH, VECTOR_OP, the text record commands, SCRIPT_INFO, and the
// random generator and integer expression reader behind MATH.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "script/catalogue.h"
#include "script/commandSets.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/runtimeTestSupport.h"
#include "script/variables.h"

namespace {

using namespace rtest;
using testsupport::DescSpec;
using testsupport::InstrSpec;

// A descriptor: argument id, expression type and code.
DescSpec arg(uint8_t id, const std::string& code, uint8_t exprType = 1) { return DescSpec{id, exprType, 0, code}; }
// Expression code for one array element: the V opcode with the variable number, the index as a
// byte literal, then the closing ')' opcode. element(1000, 1) names the second element.
std::string element(uint16_t var, int8_t index) { return V(var) + B(index) + E(); }

// A fresh ScriptScope per test gives a new engine, new variables and a new text record. Each test
// loads its own instructions and then runs them one by one by index.
struct RuntimeCommandTest : ::testing::Test {
    ScriptScope s;

    // Handlers are registered only after a successful load, into the table of the commands just
    // loaded. A failing load returns its code with no handlers bound.
    int load(const std::vector<InstrSpec>& code, const std::vector<testsupport::LabelSpec>& labels = {}) {
        int rc = s.load(catalogueCommands(), code, labels);
        if (rc == 0) {
            script::HandlerTable& h = s.scope->commands.handlers;
            script::registerScriptCommands(h);
        }
        return rc;
    }
    // Runs instruction i through its bound handler.
    int run(int32_t i) {
        s.at(i);
        const script::TaskRecord& t = s.task;
        return t.handlerTables[1][i]();
    }
    script::TextRecord& text() { return s.scope->runtime.text; }
    std::string kinds() { return std::string(text().kinds, text().kindLength); }
    std::string printed() { return std::string(text().text, text().textLength); }
    const script::VariableRecord& var(int n) { return s.scope->variables.records.at(static_cast<size_t>(n)); }
};

// Command 14 stores each given argument at index id - 2 of the defaults and keeps only the low
// byte. Argument 3 writes d[1] = 0, argument 123 writes d[121] = 0x34 from 0x1234, and argument 60
// writes d[58] = 0xFF from -1. The indexes with no argument, here 0, 2 and 127, still read 1.
TEST_F(RuntimeCommandTest, SystemParamSetStoresLowBytesOfGivenDefaults) {
    ASSERT_EQ(load({{14, {arg(3, B(0)), arg(123, I(0x1234)), arg(60, B(-1))}}}), 0);
    ASSERT_EQ(run(0), 0);
    const uint8_t* d = s.scope->runtime.runtimeDefaults;
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[121], 0x34);
    EXPECT_EQ(d[58], 0xFF);
    EXPECT_EQ(d[2], 1);                      // not given: unchanged
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[127], 1);
}

// Command 28 takes the rate in argument 0 and the skip flag in argument 1. Rates 0 and -5 are
// refused with -1, report 101010 and a stop request. Rate and flag are kept, even though
// instruction 2 also passes frameSkip 1.
TEST_F(RuntimeCommandTest, FrameRateBelowOneIsRefusedAndTheRateKept) {
    ASSERT_EQ(load({{28, {arg(0, B(30)), arg(1, B(0))}},
                    {28, {arg(0, B(0))}},
                    {28, {arg(0, B(-5)), arg(1, B(1))}}}), 0);
    s.scope->host.framesThisSecond = 42;
    // A valid rate also rolls the frame counter: the 42 frames counted so far move to
    // framesLastSecond and the running count restarts at 0.
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(s.scope->host.frameRate, 30);
    EXPECT_EQ(s.scope->host.frameSkipEnabled, 0);
    EXPECT_EQ(s.scope->host.framesLastSecond, 42u);
    EXPECT_EQ(s.scope->host.framesThisSecond, 0u);
    for (int i : {1, 2}) {
        EXPECT_EQ(run(i), -1);
        EXPECT_EQ(s.reported(), 101010);
        EXPECT_EQ(s.scope->host.stopRequested, 1);
        EXPECT_EQ(s.scope->host.frameRate, 30);
        EXPECT_EQ(s.scope->host.frameSkipEnabled, 0);
    }
}

TEST_F(RuntimeCommandTest, NopAndArgsCheck) {
    // ARGS_CHECK only evaluates: a failing expression (an undefined variable) is reported
    ASSERT_EQ(load({{0, {}}, {84, {}}, {15, {arg(0, B(1) + B(2) + op('+'))}}, {99, {arg(0, H(1998))}}}), 0);
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(run(2), 0);
    EXPECT_EQ(s.reported(), 0);
    // Variable 1998 lies inside the 2000-variable table but was never defined. Evaluating it
    // fails, the handler returns -1, and a nonzero report number is left.
    EXPECT_EQ(run(3), -1);
    EXPECT_NE(s.reported(), 0);
}

// ---- the text record

TEST_F(RuntimeCommandTest, TextPrintKindsAndReplacedBytes) {
    // Command 112 prints argument 0 according to its expression type: 3 is text, 1 is integer and
    // 2 is real. Each character adds one kind byte: '1' for a single byte, and '2' for a lead byte
    // together with its trail byte.
    ASSERT_EQ(load({{112, {arg(0, M("A"), 3)}},
                    {112, {arg(0, M("\x82\xA0"), 3)}},
                    {112, {arg(0, B(-12), 1)}},
                    {112, {arg(0, F(1.5), 2)}},
                    {112, {arg(0, M("a\tb\x7F"), 3)}},
                    {112, {arg(0, F(2.0) + op('s'), 4)}}}), 0);  // a text built in real arithmetic: nothing
    ASSERT_EQ(run(0), 0);
    ASSERT_EQ(run(1), 0);
    EXPECT_EQ(kinds(), "12");
    for (int i = 2; i <= 5; i++) ASSERT_EQ(run(i), 0) << i;
    script::appendPrintedText("x\x82", 2);                // a lone lead byte at the end is one byte
    // Traced: "A", then the byte pair, then "-12", then the real with six decimals "1.500000". In
    // "a b " the tab and 0x7F each became a space, and the lone lead byte after "x" became a space
    // too.
    EXPECT_EQ(printed(), "A\x82\xA0-121.500000a b x ");
    // After "12" come 3 + 8 + 4 + 2 = 17 single-byte characters, each adding one '1'.
    EXPECT_EQ(kinds(), "12" + std::string(3 + 8 + 4 + 2, '1'));
    EXPECT_EQ(text().text[text().textLength], '\0');
    EXPECT_EQ(text().kinds[text().kindLength], '\0');
}

TEST_F(RuntimeCommandTest, TextPrintLimits) {
    const std::string k1024(1024, 'k');
    ASSERT_EQ(load({{112, {arg(0, M(k1024), 3)}}, {112, {arg(0, M(k1024 + "k"), 3)}}, {112, {arg(0, M("ab"), 3)}},
                    {112, {arg(0, M("a"), 3)}}}), 0);
    // A single value of 1025 bytes is refused whole with 102030 before anything is appended, so
    // the text length stays 0. Values of 1024 bytes pass, as the loop below shows.
    EXPECT_EQ(run(1), -1);
    EXPECT_EQ(s.reported(), 102030);
    EXPECT_EQ(text().textLength, 0u);
    for (int n = 0; n < 7; n++) ASSERT_EQ(run(0), 0);       // 7168 bytes
    text().textLength = 8188;                               // as if filled up to just below the limit
    EXPECT_EQ(run(2), -1);                                  // 8190 > 8189
    EXPECT_EQ(s.reported(), 102000);
    EXPECT_EQ(run(3), 0);                                   // 8189 is allowed
    EXPECT_EQ(text().textLength, 8189u);
}

// Command 81 ends a text block. It appends an 'E' kind, marks the task as waiting on text, flags
// the record for a reset, and returns -1 so the task yields.
TEST_F(RuntimeCommandTest, TextEndMarksYieldsAndResetsAtTheNextTurn) {
    ASSERT_EQ(load({{112, {arg(0, M("hi"), 3)}}, {81, {DescSpec{0, 1, 7, B(3)}}}, {81, {}}}), 0);
    text().pendingReset = 0;
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(run(1), -1);                                  // yields
    EXPECT_EQ(kinds(), "11E");
    EXPECT_EQ(s.task.textWait, 1);
    EXPECT_EQ(text().pendingReset, 1);
    EXPECT_EQ(s.task.textMarkWord, 0x07010000u);            // argId 0, 0, exprType 1, subKind 7
    EXPECT_EQ(s.task.textMarkLength, B(3).size());
    // the finished block stays readable until the reset
    EXPECT_EQ(printed(), "hi");
    script::resetTextRecord();
    EXPECT_EQ(text().textLength, 0u);
    EXPECT_EQ(text().kindLength, 0u);
    EXPECT_EQ(text().pendingReset, 0);
    EXPECT_EQ(text().text[0], '\0');
    EXPECT_EQ(text().kinds[0], '\0');
    // without a descriptor the mark is 0 and 0
    EXPECT_EQ(run(2), -1);
    EXPECT_EQ(s.task.textMarkWord, 0u);
    EXPECT_EQ(s.task.textMarkLength, 0u);
}

// Each repeated block end adds one 'E' until the kind stream holds TEXT_RECORD_SIZE - 1 bytes; the
// last byte stays the terminator. The return values are ignored because only this cap is checked.
TEST_F(RuntimeCommandTest, BlockEndsStopAtTheEndOfTheKindStream) {
    ASSERT_EQ(load({{81, {}}, {112, {arg(0, M("z"), 3)}}}), 0);
    text().pendingReset = 0;
    for (int i = 0; i < script::TEXT_RECORD_SIZE + 10; i++) run(0);
    EXPECT_EQ(text().kindLength, static_cast<uint32_t>(script::TEXT_RECORD_SIZE - 1));
    EXPECT_EQ(text().kinds[script::TEXT_RECORD_SIZE - 1], '\0');
    // a full kind stream takes no more characters, so text and kinds stay in step
    ASSERT_EQ(run(1), 0);
    // The print still returns 0: the character is dropped without a report.
    EXPECT_EQ(text().textLength, 0u);
}

// Literal text is appended as raw bytes with a given length. Here 8190 bytes are accepted, while
// TextPrintLimits refuses a print that would reach 8190.
TEST_F(RuntimeCommandTest, LiteralTextStopsBeforeTheBufferReachesItsLimit) {
    ASSERT_EQ(load({{0, {}}}), 0);
    std::string chunk(4000, 'a');
    ASSERT_EQ(script::appendLiteralText(chunk.data(), chunk.size()), 0);
    ASSERT_EQ(script::appendLiteralText(chunk.data(), chunk.size()), 0);
    EXPECT_EQ(script::appendLiteralText("\x82\xA0\x82", 3), 0);   // 8003: two characters
    // The byte pair becomes one kind-2 character and the lone lead byte at the end becomes one
    // kind-1 character, so the kinds after index 8000 are just "21".
    EXPECT_EQ(kinds().substr(8000), "21");
    std::string rest(8190 - 8003, 'b');
    EXPECT_EQ(script::appendLiteralText(rest.data(), rest.size()), 0);   // 8190
    EXPECT_EQ(script::appendLiteralText("c", 1), -1);                    // would reach 8191
    EXPECT_EQ(s.reported(), 102000);
    EXPECT_EQ(text().textLength, 8190u);
}

// ---- answers into variables

TEST_F(RuntimeCommandTest, LabelExists) {
    // Command 52 looks up the label named in argument 0 among the loaded labels, where only
    // SYSTEM_START exists. When argument 2 is present, it stores 1 if the label is found and 0 if
    // not, into argument 1's variable or element, as an integer or a real.
    ASSERT_EQ(load({{52, {arg(0, M("SYSTEM_START"), 3), arg(1, H(1000)), arg(2, B(1))}},
                    {52, {arg(0, M("missing"), 3), arg(1, H(1001)), arg(2, B(1))}},
                    {52, {arg(0, M("SYSTEM_START"), 3), arg(1, H(1002))}},
                    {52, {arg(0, M("SYSTEM_START"), 3), arg(1, element(1000, 1)), arg(2, B(1))}}},
                   {{"SYSTEM_START", 0}}), 0);
    // Every target starts at 9, so a stored 1, a stored 0 and no store at all can each be told
    // apart.
    defineInts(1000, {2}, {9, 9});
    defineReals(1001, {1}, {9.0});
    defineInts(1002, {1}, {9});
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(var(1000).intElements[0], 1);
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(var(1001).realElements[0], 0.0);
    EXPECT_EQ(run(2), 0);                                   // no query: nothing stored
    EXPECT_EQ(var(1002).intElements[0], 9);
    EXPECT_EQ(run(3), 0);                                   // the element named
    EXPECT_EQ(var(1000).intElements[1], 1);
}

// Command 60 writes into argument 0's variable, with x and y as arguments 1 and 2. The function is
// chosen by which selector argument id is present, each given the value 1. Selector 14 yields x,
// 15 yields |x|, 18 the base-10 logarithm (1000 gives 3), and 19 x to the power y (2 to the 10th
// gives 1024).
TEST_F(RuntimeCommandTest, MathRealSelectors) {
    struct Case {
        uint8_t selector;
        double x, y, expected;
    };
    const Case cases[] = {
        {4, 0.5, 0, std::sin(0.5)},  {5, 0.5, 0, std::asin(0.5)}, {6, 0.5, 0, std::sinh(0.5)},
        {7, 0.5, 0, std::cos(0.5)},  {8, 0.5, 0, std::acos(0.5)}, {9, 0.5, 0, std::cosh(0.5)},
        {10, 0.5, 0, std::tan(0.5)}, {11, 0.5, 0, std::atan(0.5)}, {12, 1, 2, std::atan2(1.0, 2.0)},
        {13, 0.5, 0, std::tanh(0.5)}, {14, -2.25, 0, -2.25},       {15, -2.25, 0, 2.25},
        {16, 1, 0, std::exp(1.0)},   {17, 10, 0, std::log(10.0)}, {18, 1000, 0, 3.0},
        {19, 2, 10, 1024},
    };
    std::vector<InstrSpec> code;
    for (const Case& c : cases)
        code.push_back({60, {arg(0, H(1000)), arg(1, F(c.x), 2), arg(2, F(c.y), 2), arg(c.selector, B(1))}});
    // an integer variable takes the result truncated toward zero
    code.push_back({60, {arg(0, H(1001)), arg(1, F(-7.9), 2), arg(14, B(1))}});
    // abs of an integer expression stays exact
    code.push_back({60, {arg(0, H(1001)), arg(1, L(-9007199254740993), 1), arg(15, B(1))}});
    // no selector: nothing
    code.push_back({60, {arg(0, H(1001)), arg(1, F(5), 2)}});
    ASSERT_EQ(load(code), 0);
    defineReals(1000, {1});
    defineInts(1001, {1});
    for (size_t i = 0; i < std::size(cases); i++) {
        ASSERT_EQ(run(static_cast<int32_t>(i)), 0);
        EXPECT_DOUBLE_EQ(var(1000).realElements[0], cases[i].expected) << "selector " << int(cases[i].selector);
    }
    const int32_t n = static_cast<int32_t>(std::size(cases));
    ASSERT_EQ(run(n), 0);
    EXPECT_EQ(var(1001).intElements[0], -7);
    ASSERT_EQ(run(n + 1), 0);
    // 9007199254740993 is 2^53 + 1, which no double can hold. Getting it back exactly shows that
    // abs of an integer never passes through a real.
    EXPECT_EQ(var(1001).intElements[0], 9007199254740993);
    ASSERT_EQ(run(n + 2), 0);
    EXPECT_EQ(var(1001).intElements[0], 9007199254740993);
}

// Selector 20 draws a random integer between x and y. Selector 21 stores the CRC-32 of argument
// 3's text (0xCBF43926 for "123456789"). Selector 22 evaluates that text as an integer expression.
TEST_F(RuntimeCommandTest, MathIntegerSelectors) {
    const std::string calc = "2 + 3 * (4 - 1) % 5 - -(7 / 0)";   // 2 + 9 % 5 - 0 = 6
    ASSERT_EQ(load({{60, {arg(0, H(1000)), arg(1, F(10), 2), arg(2, F(3), 2), arg(20, B(1))}},
                    {60, {arg(0, H(1000)), arg(3, M("123456789"), 3), arg(21, B(1))}},
                    {60, {arg(0, H(1000)), arg(3, M(calc), 3), arg(22, B(1))}},
                    {60, {arg(0, H(1000)), arg(3, M("1 +"), 3), arg(22, B(1))}},
                    {60, {arg(0, H(1001)), arg(3, M("7 / 2"), 3), arg(22, B(1))}}}), 0);
    defineInts(1000, {1});
    defineReals(1001, {1});
    script::seedRandom(s.scope->runtime.random, 1234);
    for (int n = 0; n < 200; n++) {
        ASSERT_EQ(run(0), 0);
        int64_t v = var(1000).intElements[0];
        EXPECT_TRUE(v >= 3 && v <= 10) << v;               // bounds swapped, both inclusive
    }
    ASSERT_EQ(run(1), 0);
    EXPECT_EQ(var(1000).intElements[0], 0xCBF43926);
    ASSERT_EQ(run(2), 0);
    EXPECT_EQ(var(1000).intElements[0], 6);
    ASSERT_EQ(run(3), 0);
    EXPECT_EQ(var(1000).intElements[0], 0);                 // malformed: 0
    ASSERT_EQ(run(4), 0);
    EXPECT_EQ(var(1001).realElements[0], 3.0);              // integer division, stored as a real
}

// VECTOR_OP: A[] integers in variable 1000, R[] reals in 1001 (35 elements: results at 31..34).
struct VectorCase {
    const char* what;
    // Only the listed (index, value) pairs are set; all other elements of A[] (8 of them) and R[]
    // (35) start at 0.
    std::vector<std::pair<int, int64_t>> a;
    std::vector<std::pair<int, double>> r;
    double x, y, sx, sy;
};

// In the equal-sides case the factor is 2^((R27 - R8) / 100) = 2^1, so X and Y stay 0 and R16 =
// R17 = 100 come out as 200. With A7 set, X = R13 - R18·R16/100 = 50 - 8 = 42 and Y = R14 -
// R19·R17/100 = 60 - 8 = 52, while R16 and R17 come out unchanged.
TEST_F(RuntimeCommandTest, VectorOpFormulas) {
    const VectorCase cases[] = {
        {"same sides, depth 100", {}, {{16, 100}, {17, 100}, {27, 100}}, 0, 0, 200, 200},
        {"fixed: depth ignored", {{7, 1}}, {{13, 50}, {14, 60}, {16, 80}, {17, 40}, {18, 10}, {19, 20}, {27, 300}, {8, 7}},
         50 - 10 * 0.8, 60 - 20 * 0.4, 80, 40},
        {"other side, A4 = 0",
         {{1, 1}, {2, 2}, {5, 4}, {6, -2}},
         {{6, 30}, {7, 40}, {9, 5}, {10, 6}, {13, 100}, {14, 200}, {16, 100}, {17, 100}, {18, 3}, {19, 4}, {20, 50},
          {21, 25}},
         // S1 = S = 1, p = 0.5, q = 0.25
         (30 - 5) + 4 * 0.5 + 5 + (100 * 0.5 - 3), (40 - 6) - 2 * 0.5 + 6 + (200 * 0.25 - 4), 100, 100},
        {"other side, A4 set",
         {{1, 1}, {2, 2}, {4, 1}},
         {{16, 50}, {17, 50}, {18, 10}, {19, 10}, {22, 4}, {23, 8}, {24, -100}, {25, 1}, {26, 2}, {20, 100}, {21, 100},
          {13, 2}, {14, 2}},
         // S = 2: X = ((2 + 4) - 10 - 1)·2 + 10·50·2/100
         ((2 + 4) * 1.0 - 10 - 1) * 2 + 10 * 50 * 2 / 100.0, ((2 + 8) * 1.0 - 10 - 2) * 2 + 10 * 50 * 2 / 100.0, 100, 100},
    };
    // One instruction serves all cases. Both records are rebuilt before each run, so no case sees
    // an earlier case's results.
    ASSERT_EQ(load({{61, {arg(0, H(1000)), arg(1, H(1001))}}}), 0);
    for (const VectorCase& c : cases) {
        std::vector<int64_t> a(8, 0);
        for (auto [k, v] : c.a) a[static_cast<size_t>(k)] = v;
        std::vector<double> r(35, 0.0);
        for (auto [k, v] : c.r) r[static_cast<size_t>(k)] = v;
        defineInts(1000, {8}, a);
        defineReals(1001, {35}, r);
        ASSERT_EQ(run(0), 0) << c.what;
        const double* out = var(1001).realElements.get();
        EXPECT_DOUBLE_EQ(out[31], c.x) << c.what;
        EXPECT_DOUBLE_EQ(out[32], c.y) << c.what;
        EXPECT_DOUBLE_EQ(out[33], c.sx) << c.what;
        EXPECT_DOUBLE_EQ(out[34], c.sy) << c.what;
    }
}

TEST_F(RuntimeCommandTest, VectorOpShortAndMistypedVariables) {
    ASSERT_EQ(load({{61, {arg(0, H(1000)), arg(1, H(1001))}}, {61, {arg(0, H(1000))}}, {61, {arg(0, H(1002)), arg(1, H(1003))}}}),
              0);
    // 33 elements (0..32): only X and Y; a short integer array reads 0 past its end
    defineInts(1000, {2}, {0, 0});
    std::vector<double> r(33, 0.0);
    r[16] = r[17] = 100;
    r[27] = 100;
    r[6] = 3;
    defineReals(1001, {33}, r);
    // Traced with R6 = 3, R27 = 100 and everything else 0: X = (3 - 0) · 2^(100 / 100) = 6, and Y,
    // whose inputs are all 0, is 0.
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(var(1001).realElements[31], 6.0);             // (R6 - R9) * 2^((R27 - R8) / 100)
    EXPECT_EQ(var(1001).realElements[32], 0.0);
    // argument 1 missing: nothing
    EXPECT_EQ(run(1), 0);
    // a string array as integers and an integer array as reals read 0; integer results truncated
    defineTexts(1002, {8}, {"1", "1", "1", "1", "1", "1", "1", "1"});
    std::vector<int64_t> ints(35, 0);
    ints[16] = ints[17] = 100;
    defineInts(1003, {35}, ints);
    ASSERT_EQ(run(2), 0);
    EXPECT_EQ(var(1003).intElements[33], 0);                // R[16] read as 0
    // a string result variable is refused
    defineTexts(1001, {35});
    // The instruction that succeeded before is now refused with -1 and 101140, only because
    // argument 1's variable holds strings.
    EXPECT_EQ(run(0), -1);
    EXPECT_EQ(s.reported(), 101140);
}

// Command 94 writes its answer into argument 5's variable, and which query runs depends on which
// of arguments 0 to 3 is given. The only list entry is main.zs with value 5. With argument 4 = 1
// that entry is found; with 0 or 2 nothing is, giving an empty text or 0.
TEST_F(RuntimeCommandTest, ScriptInfo) {
    ASSERT_EQ(load({{94, {arg(1, B(1)), arg(5, H(1000))}},
                    {94, {arg(2, B(1)), arg(4, B(1)), arg(5, H(1000))}},
                    {94, {arg(2, B(1)), arg(4, B(2)), arg(5, H(1000))}},
                    {94, {arg(0, B(1)), arg(4, B(1)), arg(5, H(1001))}},
                    {94, {arg(0, B(1)), arg(4, B(0)), arg(5, H(1001))}},
                    {94, {arg(3, B(1)), arg(5, H(1000))}}}), 0);
    defineInts(1000, {1}, {-1});
    defineTexts(1001, {1}, {"old"});
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(var(1000).intElements[0], 1);
    ASSERT_EQ(run(1), 0);
    EXPECT_EQ(var(1000).intElements[0], 5);                 // the list value of "main.zs"
    ASSERT_EQ(run(2), 0);
    EXPECT_EQ(var(1000).intElements[0], 0);
    ASSERT_EQ(run(3), 0);
    EXPECT_STREQ(var(1001).strElements[0].get(), "main.zs");
    ASSERT_EQ(run(4), 0);
    EXPECT_TRUE(!var(1001).strElements[0] || var(1001).strElements[0][0] == '\0');
    ASSERT_EQ(run(5), 0);
    EXPECT_EQ(var(1000).intElements[0], 0);
}

// ---- the generator and the expression reader

TEST(RandomGenerator, MatchesTheReferenceTwister) {
    script::RandomGenerator g;
    std::mt19937 reference(20250101u);
    script::seedRandom(g, 20250101u);
    for (int i = 0; i < 2000; i++) ASSERT_EQ(script::nextRandom(g), reference()) << i;
    // an unseeded generator starts from the reference default seed
    script::RandomGenerator fresh;
    std::mt19937 byDefault;
    EXPECT_EQ(script::nextRandom(fresh), byDefault());
}

// randomBetween accepts its inclusive bounds in either order. For the full signed range, the
// offset from INT64_MIN must equal one reference draw, added in unsigned arithmetic so the sum
// wraps instead of overflowing. A second generator with the same seed must agree.
TEST(RandomGenerator, RangesIncludingTheWholeInteger) {
    script::RandomGenerator g;
    script::seedRandom(g, 7);
    script::RandomGenerator again;
    script::seedRandom(again, 7);
    std::mt19937 reference(7);
    for (int i = 0; i < 100; i++) {
        int64_t v = script::randomBetween(g, INT64_MIN, INT64_MAX);   // span 2^64: no division
        EXPECT_EQ(static_cast<uint64_t>(v), static_cast<uint64_t>(INT64_MIN) + reference());
        EXPECT_EQ(script::randomBetween(again, INT64_MIN, INT64_MAX), v);
    }
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(script::randomBetween(g, 5, 5), 5);
        int64_t v = script::randomBetween(g, INT64_MAX, INT64_MAX - 1);
        EXPECT_TRUE(v == INT64_MAX || v == INT64_MAX - 1);
        v = script::randomBetween(g, -3, -1);
        EXPECT_TRUE(v >= -3 && v <= -1);
    }
}

// evaluateIntegerExpression returns whether the text parsed and writes the value. Division
// truncates toward zero (-7 / 2 = -3, -7 % 3 = -1), division and remainder by 0 give 0, and
// overflow wraps. Malformed text writes 0, which is why v starts at 99.
TEST(IntegerExpression, Values) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {"1+2*3", true, 7},
        {"(1+2)*3", true, 9},
        {"10-4-3", true, 3},                                // left to right
        {"100/10/5", true, 2},
        {"-7/2", true, -3},
        {"-7%3", true, -1},
        {"5/0", true, 0},
        {"5%0", true, 0},
        {"-9223372036854775807-1", true, INT64_MIN},
        {"(-9223372036854775807-1)/-1", true, INT64_MIN},   // wraps
        {"(-9223372036854775807-1)%-1", true, 0},
        {"9223372036854775807+1", true, INT64_MIN},
        {"--+-3", true, -3},
        {" 2 *\t( 3 + 4 ) ", true, 14},
        {"2*-3", true, -6},
        {"", false, 0},
        {"1+", false, 0},
        {"(1", false, 0},
        {"1)", false, 0},
        {"()", false, 0},
        {"1 2", false, 0},
        {"1+a", false, 0},
        {"3*/2", false, 0},
    };
    for (const Case& c : cases) {
        int64_t v = 99;
        EXPECT_EQ(script::evaluateIntegerExpression(c.text, std::strlen(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(IntegerExpression, DeepParenthesesUseNoRecursion) {
    const int depth = 200000;
    std::string text = std::string(depth, '(') + "-6" + std::string(depth, ')') + "/2";
    int64_t v = 0;
    EXPECT_TRUE(script::evaluateIntegerExpression(text.data(), text.size(), v));
    EXPECT_EQ(v, -3);
    // 200000 is even, so the minus signs cancel and the value is 5.
    std::string unary(depth, '-');
    unary += "5";
    EXPECT_TRUE(script::evaluateIntegerExpression(unary.data(), unary.size(), v));
    EXPECT_EQ(v, 5);
    text.pop_back();                                        // "... /" : malformed
    EXPECT_FALSE(script::evaluateIntegerExpression(text.data(), text.size(), v));
}

}  // namespace
