// The expression evaluator with hand-assembled code: constants, arithmetic edge cases, strings and
// their limits, conversions, variables and references, the indirect variables, the modes, and
// malformed code (which must give 900030 and never a crash).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "script/eval.h"
#include "script/runtimeTestSupport.h"
#include "script/variables.h"

namespace {

using namespace rtest;
using script::EVAL_INT;
using script::EVAL_INT_TEXT;
using script::EVAL_REAL;
using script::EVAL_REAL_TEXT;

// "表" in code page 932: its trail byte is a backslash.
const std::string HYOU = "\x95\x5C";

// Fixture shared by every test here: each test gets a fresh engine scope and a 2000-entry variable
// table, and the eval helpers run one evaluation and leave its return code in rc and its outcome
// in the scope.
struct EvalTest : ::testing::Test {
    testsupport::EngineScope scope;
    char text[script::TEXT_BUFFER_SIZE];
    int rc = 0;

    // The table holds 2000 variables, which is why 2001 and 65535 in
    // UndefinedVariablesReport108010 fall outside it while 1500 and 1999 fall inside it without
    // being defined.
    void SetUp() override { ASSERT_EQ(script::allocateVariableTable(2000), 0); }
    // Clears the stop flag and the last report number before each evaluation, so a report seen
    // afterwards comes from that evaluation alone and not from an earlier case in the same loop.
    void reset() {
        scope->host.stopRequested = 0;
        scope->errors.lastReportNumber = 0;
    }
    // Integer mode passes no text buffer; the value comes from resultInt, and rc stays available
    // for the caller to check.
    int64_t evalI(const std::string& code) {
        reset();
        rc = script::evaluate(bytes(code), static_cast<uint32_t>(code.size()), EVAL_INT, nullptr);
        return scope->eval.resultInt;
    }
    double evalR(const std::string& code) {
        reset();
        rc = script::evaluate(bytes(code), static_cast<uint32_t>(code.size()), EVAL_REAL, nullptr);
        return scope->eval.resultReal;
    }
    // Text modes write into the fixture's buffer; the default mode is integer arithmetic with a
    // text result.
    std::string evalS(const std::string& code, int mode = EVAL_INT_TEXT) {
        reset();
        // Filling the buffer with 'x' makes a missing terminator show up: strlen would then run
        // past the real text and differ from resultLength.
        std::memset(text, 'x', sizeof text);
        rc = script::evaluate(bytes(code), static_cast<uint32_t>(code.size()), mode, text);
        // The evaluator's own length must match the terminated text, so every evalS call also
        // checks that the two agree.
        EXPECT_EQ(std::strlen(text), static_cast<size_t>(scope->eval.resultLength));
        return text;
    }
    int reported() const { return scope->errors.lastReportNumber; }
    // Describes the variable touched last in the evaluation (number, element, kind, whole,
    // target), read by the variable tests below.
    const script::LastVarRef& ref() const { return scope->eval.lastVarRef; }
};

// ---- integer arithmetic

struct IntCase {
    // Case label printed with each failing expectation so the failing case can be told apart in
    // the loop.
    const char* what;
    std::string code;
    int64_t expected;
};

// Code is postfix: operands are pushed and each op applies to the values on top. The cases pin
// down truncation toward zero, INT64_MIN for NaN and out-of-range reals, 0 for division by zero,
// two's-complement wrap, and INT64_MIN / -1 giving INT64_MIN. In "precedence as written", 2 3 4 *
// + is 2 + 12 = 14. In "separator", the ',' does not stop '-' from taking 6 and 3: 6 - 3 = 3.
TEST_F(EvalTest, IntegerArithmetic) {
    const IntCase cases[] = {
        {"byte", B(-5), -5},
        {"word", W(-30000), -30000},
        {"int32", I(-2000000000), -2000000000},
        {"int64", L(INT64_MIN), INT64_MIN},
        {"real truncated", F(2.9), 2},
        {"negative real truncated", F(-2.9), -2},
        {"NaN", F(std::nan("")), INT64_MIN},
        {"real out of range", F(1e300), INT64_MIN},
        {"add", B(7) + B(5) + op('+'), 12},
        {"subtract", B(7) + B(5) + op('-'), 2},
        {"multiply", B(7) + B(-5) + op('*'), -35},
        {"7 / 0", B(7) + B(0) + op('/'), 0},
        {"7 % 0", B(7) + B(0) + op('%'), 0},
        {"-7 / 2", B(-7) + B(2) + op('/'), -3},
        {"-7 % 2", B(-7) + B(2) + op('%'), -1},
        {"wrap on add", L(INT64_MAX) + B(1) + op('+'), INT64_MIN},
        {"wrap on subtract", L(INT64_MIN) + B(1) + op('-'), INT64_MAX},
        {"wrap on multiply", L(INT64_MAX) + B(2) + op('*'), -2},
        {"min / -1", L(INT64_MIN) + B(-1) + op('/'), INT64_MIN},
        {"min % -1", L(INT64_MIN) + B(-1) + op('%'), 0},
        {"negate", B(5) + op('R'), -5},
        {"negate min", L(INT64_MIN) + op('R'), INT64_MIN},
        {"equal", B(3) + B(3) + op('='), 1},
        {"not equal", B(3) + B(3) + op('!'), 0},
        {"greater", B(4) + B(3) + op('>'), 1},
        {"less", B(4) + B(3) + op('<'), 0},
        {"greater or equal", B(3) + B(3) + op('Z'), 1},
        {"less or equal", B(4) + B(3) + op('S'), 0},
        {"and", B(2) + B(0) + op('&'), 0},
        {"or", B(2) + B(0) + op('|'), 1},
        {"bit and", B(6) + B(3) + op('A'), 2},
        {"bit or", B(6) + B(3) + op('O'), 7},
        {"bit xor", B(6) + B(3) + op('^'), 5},
        {"separator", B(6) + op(',') + B(3) + op('-'), 3},
        {"precedence as written", B(2) + B(3) + B(4) + op('*') + op('+'), 14},
        {"empty code", "", 0},
        {"text to number hex", M("0x1F") + op('i'), 31},
        {"text to number hex upper digits", M("0xFFFFFFFFFFFFFFFF") + op('i'), -1},
        {"text to number", M("-12") + op('i'), -12},
        {"text with dot truncated", M("3.75") + op('i'), 3},
        {"double-byte character ends the scan", M("12" + HYOU + "x") + op('i'), 12},
        {"empty text", M("") + op('i'), 0},
        {"big number saturates", M("99999999999999999999") + op('i'), INT64_MAX},
        {"i on a number does nothing", B(9) + op('i'), 9},
    };
    // Every case here must succeed, so each one also needs rc 0 and no report.
    for (const IntCase& c : cases) {
        EXPECT_EQ(evalI(c.code), c.expected) << c.what;
        EXPECT_EQ(rc, 0) << c.what;
        EXPECT_EQ(reported(), 0) << c.what;
    }
}

// In real mode '%' and the bit operations return the left operand unchanged, and division by zero
// gives 0.0. Index values are still taken as integers: 1.9 selects element 1 of {10, 20, 30},
// which reads 20.
TEST_F(EvalTest, RealArithmetic) {
    struct Case {
        const char* what;
        std::string code;
        double expected;
    } cases[] = {
        {"constant", F(2.5), 2.5},
        {"integer constant", B(3), 3.0},
        {"divide", F(7) + F(2) + op('/'), 3.5},
        {"divide by zero", F(7) + F(0) + op('/'), 0.0},
        {"remainder keeps the left value", F(7.5) + F(2) + op('%'), 7.5},
        {"bits keep the left value", F(6) + F(3) + op('A'), 6.0},
        {"comparison", F(2.5) + F(2.5) + op('='), 1.0},
        {"less", F(2.5) + F(3) + op('<'), 1.0},
        {"logic", F(0.5) + F(0) + op('|'), 1.0},
        {"negate", F(0.25) + op('R'), -0.25},
        {"text to number", M("1.5") + op('i'), 1.5},
        {"integer text", M("-4") + op('i'), -4.0},
        {"index list stays integer", V(1001) + F(1.9) + E(), 20.0},
    };
    // One dimension of 3 elements, used only by the "index list stays integer" case.
    defineInts(1001, {3}, {10, 20, 30});
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(evalR(c.code), c.expected) << c.what;
        EXPECT_EQ(reported(), 0) << c.what;
    }
}

// ---- texts

TEST_F(EvalTest, TextResults) {
    // Each case names its own mode, because a real converted with 's' gives "2" in integer mode
    // and "2.500000" in real mode.
    struct Case {
        const char* what;
        std::string code;
        int mode;
        std::string expected;
    } cases[] = {
        {"literal", M("abc"), EVAL_INT_TEXT, "abc"},
        {"join", M("ab") + M("cd") + op('+'), EVAL_INT_TEXT, "abcd"},
        {"integer to text", B(-42) + op('s'), EVAL_INT_TEXT, "-42"},
        {"int64 min to text", L(INT64_MIN) + op('s'), EVAL_INT_TEXT, "-9223372036854775808"},
        {"real to text", F(2.5) + op('s'), EVAL_REAL_TEXT, "2.500000"},
        {"real in integer arithmetic", F(2.5) + op('s'), EVAL_INT_TEXT, "2"},
        {"a number without s is empty", B(5), EVAL_INT_TEXT, ""},
        {"a real without s is empty", F(5), EVAL_REAL_TEXT, ""},
        {"s on a text does nothing", M("t") + op('s'), EVAL_INT_TEXT, "t"},
        {"texts compare equal", M("ab") + M("ab") + op('=') + op('s'), EVAL_INT_TEXT, "1"},
        {"texts compare by length too", M("ab") + M("abc") + op('!') + op('s'), EVAL_INT_TEXT, "1"},
        {"escapes", M("a\\\\b\\nc\\td"), EVAL_INT_TEXT, "a\\b\nc\td"},
        {"backslash before another character is dropped", M("\\a\\\"b"), EVAL_INT_TEXT, "a"},
        {"backslash before the quote ends it", op('M', "'ab\\'cd'"), EVAL_INT_TEXT, "ab"},
        {"text after the quote is ignored", op('M', "\"ab\"cd"), EVAL_INT_TEXT, "ab"},
        {"no closing quote ends at the operand", op('M', "\"abc"), EVAL_INT_TEXT, "abc"},
        {"a NUL ends the literal", op('M', std::string("\"ab\0cd\"", 7)), EVAL_INT_TEXT, "ab"},
        {"double-byte trail backslash is not an escape", M(HYOU + "n"), EVAL_INT_TEXT, HYOU + "n"},
        {"double-byte pair is not a quote", op('M', std::string("\"\x82\x22\"")), EVAL_INT_TEXT, "\x82\x22"},
        {"lone lead byte at the end", op('M', "\"a\x82"), EVAL_INT_TEXT, "a\x82"},
        {"other quote byte", op('M', "'say \"hi\"'"), EVAL_INT_TEXT, "say \"hi\""},
        {"literal scanned only inside its operand", op('M', "\"ab") + B(1), EVAL_INT_TEXT, "ab"},
    };
    // Only the text and the absence of a report are checked here; evalS also checks the length
    // itself.
    for (const auto& c : cases) {
        EXPECT_EQ(evalS(c.code, c.mode), c.expected) << c.what;
        EXPECT_EQ(reported(), 0) << c.what;
    }
}

// A join that would not fit leaves the left text as it was, and no report is made.
TEST_F(EvalTest, JoinLimitLeavesTheLeftText) {
    std::string a(2048, 'a'), b(2047, 'b'), c(2048, 'c');
    // 2048 + 2047 = 4095 bytes, which still leaves room for the terminator.
    EXPECT_EQ(evalS(M(a) + M(b) + op('+')), a + b);           // 4095 bytes fit
    EXPECT_EQ(evalS(M(a) + M(c) + op('+')), a);               // 4096 would not: left unchanged
    EXPECT_EQ(reported(), 0);
}

// Literals longer than the buffer are cut to 4095 bytes, and a cut never splits a double-byte
// pair.
TEST_F(EvalTest, LongLiteralsAreCutOnACharacterBoundary) {
    EXPECT_EQ(evalS(M(std::string(5000, 'x'))), std::string(4095, 'x'));
    // 4094 single bytes then a pair: the pair does not fit and is left out whole
    std::string text = std::string(4094, 'y') + HYOU + "zz";
    // The pair would take bytes 4094 and 4095, one more than the 4095 that fit, so it is dropped
    // along with everything after it.
    EXPECT_EQ(evalS(M(text)), std::string(4094, 'y'));
    std::string pairs;
    for (int i = 0; i < 2100; i++) pairs += HYOU;
    // 2100 pairs are 4200 bytes; 2047 whole pairs fill 4094 bytes, and a 2048th would need 4096.
    EXPECT_EQ(evalS(M(pairs)).size(), 4094u);
}

// Each code puts a text where a number is needed (either side of arithmetic, a comparison, a
// negation, a logical op, or an index value). Each must report 160010, return -1 and request a
// stop.
TEST_F(EvalTest, TextsInNumericOperationsReport160010) {
    const std::string codes[] = {
        M("1") + B(1) + op('+'), B(1) + M("1") + op('+'), M("a") + M("b") + op('-'), M("a") + B(1) + op('='),
        M("a") + B(1) + op('!'), M("a") + M("b") + op('>'), M("a") + op('R'), M("a") + M("b") + op('*'),
        M("a") + M("b") + op('&'), V(1001) + M("0") + E(),
    };
    // The variable exists so that the index-list case fails on its text index and not on an
    // undefined variable.
    defineInts(1001, {3});
    for (const std::string& code : codes) {
        evalI(code);
        EXPECT_EQ(reported(), 160010);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(scope->host.stopRequested, 1);
    }
}

TEST_F(EvalTest, TextToNumberFailures) {
    // "12a" fails with 108210 and rc -1, but the 7 computed before the ',' remains the result.
    EXPECT_EQ(evalI(B(7) + op(',') + M("12a") + op('i')), 7);
    EXPECT_EQ(reported(), 108210);
    EXPECT_EQ(rc, -1);
    // a malformed hexadecimal text ends the evaluation without a message
    for (const std::string& hex : {std::string("0x"), std::string("0x12345678901234567"), std::string("0xG1")}) {
        // The result stays 9 because the evaluation ends at the failed 'i', so the following '+'
        // and B(1) never run.
        EXPECT_EQ(evalI(B(9) + op(',') + M(hex) + op('i') + op('+') + B(1)), 9) << hex;
        EXPECT_EQ(reported(), 0) << hex;
        EXPECT_EQ(rc, 0) << hex;
    }
}

// ---- variables

TEST_F(EvalTest, SimpleVariablesOfEachType) {
    // An empty dimension list defines a simple variable holding one value.
    defineInts(1000, {}, {42});
    defineReals(1001, {}, {2.75});
    defineTexts(1002, {}, {"hello"});
    // Reading a plain variable records its number, element 0 and kind 0 in the last-variable
    // reference.
    EXPECT_EQ(evalI(H(1000)), 42);
    EXPECT_EQ(ref().varNo, 1000);
    EXPECT_EQ(ref().element, 0);
    EXPECT_EQ(ref().kind, 0);
    // A real read in integer mode is truncated: 2.75 gives 2.
    EXPECT_EQ(evalI(H(1001)), 2);
    EXPECT_DOUBLE_EQ(evalR(H(1001)), 2.75);
    EXPECT_DOUBLE_EQ(evalR(H(1000)), 42.0);
    EXPECT_EQ(evalS(H(1002) + M(" you") + op('+')), "hello you");
    EXPECT_EQ(evalS(H(1000) + op('s')), "42");
    EXPECT_EQ(reported(), 0);
    // system variables: pi, 999
    EXPECT_DOUBLE_EQ(evalR(H(10)), 3.141592653589793);
    EXPECT_EQ(evalI(H(10)), 3);
    // Variable 49 reads 999 and variable 12 reads an empty text; neither needs to be defined by
    // the test.
    EXPECT_EQ(evalI(H(49)), 999);
    EXPECT_EQ(evalS(H(12)), "");
}

TEST_F(EvalTest, UndefinedVariablesReport108010) {
    // Both a plain read and an indexed read of each number must report 108010.
    for (uint16_t number : {uint16_t(1500), uint16_t(1999), uint16_t(2001), uint16_t(65535)}) {
        evalI(H(number));
        EXPECT_EQ(reported(), 108010) << number;
        evalI(V(number) + B(0) + E());
        EXPECT_EQ(reported(), 108010) << number;
    }
}

// A 3 x 4 integer array holds 100 + element, with element = i * 4 + j. For example, (2, 1) is 2 *
// 4 + 1 = 9 and reads 109.
TEST_F(EvalTest, RowMajorIndexes) {
    std::vector<int64_t> values(12);
    for (int i = 0; i < 12; i++) values[static_cast<size_t>(i)] = 100 + i;
    defineInts(1000, {3, 4}, values);
    struct Case {
        const char* what;
        std::string indexes;
        // Gives the flat element the indexes select; -1 means the indexes are out of range and
        // must report 107010.
        int64_t element;                    // -1: 107010
    } cases[] = {
        {"(2, 1)", B(2) + B(1), 9},
        {"(0, 3)", B(0) + B(3), 3},
        {"(2, 3)", B(2) + B(3), 11},
        {"computed", B(1) + B(1) + op('+') + B(5) + B(2) + op('-'), 11},
        {"missing trailing index counts as 0", B(2), 8},
        {"no index", "", 0},
        {"extra zero index", B(1) + B(1) + B(0), 5},
        {"3 in the first position", B(3) + B(1), -1},
        {"4 in the second position", B(0) + B(4), -1},
        {"-1", B(-1) + B(0), -1},
        {"extra nonzero index", B(1) + B(1) + B(1), -1},
        {"low 32 bits only", L(0x100000002LL) + B(1), 9},
    };
    // Each case wraps its index list in the variable's V ... E brackets.
    for (const auto& c : cases) {
        int64_t v = evalI(V(1000) + c.indexes + E());
        if (c.element < 0) {
            EXPECT_EQ(reported(), 107010) << c.what;
        } else {
            EXPECT_EQ(reported(), 0) << c.what;
            EXPECT_EQ(v, 100 + c.element) << c.what;
            EXPECT_EQ(ref().element, c.element) << c.what;
            EXPECT_EQ(ref().varNo, 1000);
        }
    }
}

TEST_F(EvalTest, NestedIndexesAndOtherTypes) {
    defineInts(1000, {5}, {4, 3, 2, 1, 0});
    defineReals(1001, {2, 2}, {0.5, 1.5, 2.5, 3.5});
    defineTexts(1002, {3}, {"zero", "one", "two"});
    EXPECT_EQ(evalI(V(1000) + V(1000) + B(1) + E() + E()), 1);   // a[a[1]] = a[3]
    // (1, 0) in a 2 x 2 array is element 2, which holds 2.5; adding 1 gives 3.5.
    EXPECT_DOUBLE_EQ(evalR(V(1001) + B(1) + B(0) + E() + F(1) + op('+')), 3.5);
    EXPECT_EQ(evalS(V(1002) + B(2) + E()), "two");
    EXPECT_EQ(ref().element, 2);
    EXPECT_EQ(reported(), 0);
}

// A '`' reference packs the variable number into the high 32 bits and the element into the low
// ones. For example, 1005 and element 7 give (1005 << 32) + 7, with kind 1. A '#' reference has
// element 0 and kind 2.
TEST_F(EvalTest, ReferencesAndWholeVariables) {
    defineInts(1005, {10});
    int64_t r = evalI(V(1005, '`') + B(7) + E());
    EXPECT_EQ(r, (int64_t(1005) << 32) + 7);
    EXPECT_EQ(ref().kind, 1);
    EXPECT_EQ(evalI(H(1005, '#')), int64_t(1005) << 32);
    EXPECT_EQ(ref().kind, 2);
    EXPECT_EQ(evalI(H(3, '`')), 0);        // a reference to a system variable is 0
    // A whole-variable operand sets ref().whole and records the variable number.
    EXPECT_EQ(evalI(whole(1005) + B(4) + op('+')), 4);
    EXPECT_EQ(ref().whole, 1);
    EXPECT_EQ(ref().varNo, 1005);
    // An evaluation with no variable sets varNo to -1, so a reference from the previous evaluation
    // never carries over.
    EXPECT_EQ(evalI(B(4)), 4);
    EXPECT_EQ(ref().varNo, -1);             // no variable in this evaluation
}

// Variables 50, 51 and 52 take a packed reference and read the target as an integer, a real and a
// text; 70 yields the target's type code. The reference's element is combined with any further
// indexes.
TEST_F(EvalTest, IndirectVariables) {
    defineInts(1000, {3}, {10, 20, 30});
    defineReals(1001, {2, 3}, {0, 1, 2, 3, 4, 5.5});
    defineTexts(1002, {}, {"text"});
    // Builds the packed value by hand, the same layout that a '`' reference produces.
    auto refTo = [](int var, int element) { return L((int64_t(var) << 32) + element); };
    EXPECT_EQ(evalI(V(50) + refTo(1000, 2) + E()), 30);
    EXPECT_EQ(ref().varNo, 50);
    EXPECT_EQ(ref().target, 1000);
    EXPECT_EQ(ref().element, 2);
    EXPECT_DOUBLE_EQ(evalR(V(51) + refTo(1000, 1) + E()), 20.0);
    // Element 5 of the real array holds 5.5; read through 50 it is truncated to 5.
    EXPECT_EQ(evalI(V(50) + refTo(1001, 5) + E()), 5);
    // Indexes (1, 2) on a 2 x 3 array give 1 * 3 + 2 = 5, which is the element recorded in ref().
    EXPECT_DOUBLE_EQ(evalR(V(51) + refTo(1001, 0) + B(1) + B(2) + E()), 5.5);
    EXPECT_EQ(ref().element, 5);
    EXPECT_EQ(evalS(V(52) + refTo(1002, 0) + E()), "text");
    EXPECT_EQ(evalI(V(70) + refTo(1001, 0) + E()), script::VAR_REAL);
    EXPECT_EQ(evalI(V(50) + refTo(5, 0) + E()), 0);          // a system variable reads 0
    EXPECT_EQ(evalS(V(52) + refTo(5, 0) + E()), "");
    EXPECT_EQ(reported(), 0);
    // the reference as the script makes it
    EXPECT_EQ(evalI(V(50) + V(1000, '`') + B(1) + E() + E()), 20);

    // Element 3 of a 3-element array is one past the end, so 107010 is reported.
    evalI(V(50) + refTo(1000, 3) + E());
    EXPECT_EQ(reported(), 107010);
    // The first index, 2, is out of range for the first dimension of size 2.
    evalI(V(51) + refTo(1001, 0) + B(2) + B(0) + E());
    EXPECT_EQ(reported(), 107010);
    // A single index on the 2 x 3 target through a reference reports 107020, whereas a direct read
    // counts a missing trailing index as 0.
    evalI(V(51) + refTo(1001, 0) + B(1) + E());
    EXPECT_EQ(reported(), 107020);
    evalI(V(50) + refTo(1500, 0) + E());
    EXPECT_EQ(reported(), 108010);
    // Variable number 0x7FFFFFFF is outside the table, so 108010 is reported.
    evalI(V(50) + L(int64_t(0x7FFFFFFF) << 32) + E());
    EXPECT_EQ(reported(), 108010);
}

// In constant mode only variable-free code is evaluated. The first variable of any form (plain,
// indexed, whole, or undefined) ends the evaluation quietly and sets expressionWasDynamic.
TEST_F(EvalTest, ConstantModeStopsAtTheFirstVariable) {
    defineInts(1000, {}, {5});
    script::setConstantMode(true);
    EXPECT_EQ(evalS(M("label") + M("1") + op('+')), "label1");
    EXPECT_FALSE(scope->eval.expressionWasDynamic);
    for (const std::string& code : {M("a") + H(1000) + op('s') + op('+'), V(1000) + E(), whole(1000), H(1500)}) {
        evalS(code);
        EXPECT_TRUE(scope->eval.expressionWasDynamic);
        EXPECT_EQ(reported(), 0);           // not even an undefined variable is reported
    }
    // Turning the mode off makes variables readable again and clears the flag on the next
    // evaluation.
    script::setConstantMode(false);
    EXPECT_EQ(evalI(H(1000)), 5);
    EXPECT_FALSE(scope->eval.expressionWasDynamic);
}

// In declaration mode the bracketed variable is not read: its number goes into ref() and its index
// values into declDims. A plain variable inside the list is still read, so H(1000) supplies 6.
TEST_F(EvalTest, DeclarationModeRecordsInsteadOfReading) {
    defineInts(1000, {}, {6});
    script::setDeclarationMode(true);
    evalI(V(1500) + B(3) + H(1000) + E());  // an undefined variable being declared, sizes 3 x a
    EXPECT_EQ(reported(), 0);
    EXPECT_EQ(ref().varNo, 1500);
    ASSERT_EQ(scope->eval.declDimCount, 2);
    EXPECT_EQ(scope->eval.declDims[0], 3);
    EXPECT_EQ(scope->eval.declDims[1], 6);
    // A plain variable being declared records its number with no dimensions.
    evalI(H(1600));
    EXPECT_EQ(reported(), 0);
    EXPECT_EQ(ref().varNo, 1600);
    EXPECT_EQ(scope->eval.declDimCount, 0);
    script::setDeclarationMode(false);
}

// ---- malformed code

TEST_F(EvalTest, MalformedCodeReports900030) {
    // Each case is malformed in one way and must report 900030, return -1 and set the stop flag.
    // The expected field is unused here.
    const IntCase cases[] = {
        {"unknown opcode", op('?'), 0},
        {"truncated header", std::string("B\x01", 2), 0},
        {"operand past the length", std::string("B\x05\x00\x01", 4), 0},
        {"operand shorter than the constant", op('I', "ab"), 0},
        {"pop from an empty stack", op('+'), 0},
        {"negate an empty stack", op('R'), 0},
        {"one operand", B(1) + op('*'), 0},
        {"end without an index list", B(1) + op(')'), 0},
        {"index list left open", V(1000) + B(1), 0},
        {"popping the placeholder", V(1000) + B(1) + op('+') + E(), 0},
        {"nine index values", V(1000) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + E(), 0},
        {"variable operand too short", op('H', "\x20\x01"), 0},
        {"literal without its quote byte", op('M'), 0},
    };
    // Eight dimensions of 2 make variable 1000 defined for the index-list cases, so those cases
    // fail only on their structure.
    defineInts(1000, {2, 2, 2, 2, 2, 2, 2, 2});
    for (const IntCase& c : cases) {
        evalI(c.code);
        EXPECT_EQ(reported(), 900030) << c.what;
        EXPECT_EQ(rc, -1) << c.what;
        EXPECT_EQ(scope->host.stopRequested, 1) << c.what;
    }
}

// The value stack takes exactly 1024 entries, and a 1025th push reports 900030.
TEST_F(EvalTest, StackAndStringPoolLimits) {
    std::string pushes;
    for (int i = 0; i < 1024; i++) pushes += B(1);
    evalI(pushes);
    EXPECT_EQ(reported(), 0);
    evalI(pushes + B(1));
    EXPECT_EQ(reported(), 900030);
    std::string texts;
    // The first literal has no '+'; each later literal is joined on, which gives 1023 literals and
    // a 1023-byte text.
    for (int i = 0; i < 1023; i++) texts += M("t") + (i ? op('+') : "");
    EXPECT_EQ(evalS(texts), std::string(1023, 't'));
    EXPECT_EQ(reported(), 0);
    // A 1024th literal reports 900030, even though each join has already reduced the texts to one.
    evalS(texts + M("u"));
    EXPECT_EQ(reported(), 900030);
}

// The result slot starts each evaluation as the number 0, so nothing is left over from the text
// evaluated just before it.
TEST_F(EvalTest, SlotZeroStartsAsTheNumberZero) {
    EXPECT_EQ(evalS(M("left over")), "left over");
    EXPECT_EQ(evalI(""), 0);
    EXPECT_EQ(evalS(""), "");
    EXPECT_EQ(evalI(B(9)), 9);
    EXPECT_DOUBLE_EQ(evalR(""), 0.0);
}

// Selects a conversion from an expression-type number. Types 1, 2 and 4 give truncated integers
// and type 5 evaluates nothing. For reals, type 1 gives the truncated value and types 2 and 9 give
// the exact one. For strings, type 2 gives integer text, type 4 gives real text, type 0 gives an
// empty text, and each returns the text's length.
TEST_F(EvalTest, EvaluatorsByExpressionType) {
    std::string real = F(2.9), toText = F(2.5) + op('s');
    const uint32_t n = static_cast<uint32_t>(real.size());
    EXPECT_EQ(script::evalInteger(1, bytes(real), n), 2);
    EXPECT_EQ(script::evalInteger(2, bytes(real), n), 2);
    // F(-2.9) has the same encoded length as F(2.9), so n fits it too.
    EXPECT_EQ(script::evalInteger(4, bytes(F(-2.9)), n), -2);
    EXPECT_EQ(script::evalInteger(5, bytes(real), n), 0);          // no evaluator: nothing evaluated
    EXPECT_DOUBLE_EQ(script::evalReal(1, bytes(real), n), 2.0);
    EXPECT_DOUBLE_EQ(script::evalReal(2, bytes(real), n), 2.9);
    EXPECT_DOUBLE_EQ(script::evalReal(9, bytes(real), n), 2.9);
    EXPECT_DOUBLE_EQ(script::evalReal(5, bytes(real), n), 0.0);
    const uint32_t t = static_cast<uint32_t>(toText.size());
    EXPECT_EQ(script::evalString(2, bytes(toText), t, text), 1);
    EXPECT_STREQ(text, "2");
    EXPECT_EQ(script::evalString(4, bytes(toText), t, text), 8);
    EXPECT_STREQ(text, "2.500000");
    EXPECT_EQ(script::evalString(0, bytes(toText), t, text), 0);
    EXPECT_STREQ(text, "");
}

// Random code never reads outside its bytes, the stack or the buffers (the sanitizer build
// checks), and every failure is a numbered report.
TEST_F(EvalTest, RandomCodeNeverCrashes) {
    // One variable of each type, so that the pieces below can reference defined variables.
    defineInts(1000, {3, 4});
    defineReals(1001, {5});
    defineTexts(1002, {2}, {"a", "b"});
    const std::string pieces[] = {B(1), B(0), W(3), F(1.5), M("x"), M("0x1F"), M("12"), H(1000), H(1001), H(1002),
                                  V(1000), V(1002), V(50), E(), whole(1001), op('+'), op('-'), op('/'), op('%'),
                                  op('s'), op('i'), op('='), op('>'), op('R'), op('A'), op(','), H(10), L(int64_t(1000) << 32)};
    // A fixed seed makes every round reproducible when a failure is reported.
    std::mt19937 rng(2024);
    for (int round = 0; round < 3000; round++) {
        std::string code;
        // Each round uses between 0 and 11 pieces.
        int count = static_cast<int>(rng() % 12);
        for (int k = 0; k < count; k++) code += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        // Every third round overwrites three random bytes with random values.
        if (round % 3 == 0 && !code.empty()) {
            for (int k = 0; k < 3; k++) code[rng() % code.size()] = static_cast<char>(rng());
        }
        // Every fifth round cuts the code to a random shorter length, possibly to nothing.
        if (round % 5 == 0 && !code.empty()) code.resize(rng() % code.size());
        // Modes 1 to 4 are chosen at random.
        int mode = 1 + static_cast<int>(rng() % 4);
        reset();
        int r = script::evaluate(bytes(code), static_cast<uint32_t>(code.size()), mode, text);
        // A negative return must always come with a numbered report.
        if (r < 0) {
            ASSERT_NE(reported(), 0) << "round " << round;
        }
        // In modes 3 and 4 the text in the buffer must stay terminated within it.
        if (mode >= 3) {
            ASSERT_LT(std::strlen(text), sizeof text);
        }
    }
}

}  // namespace
