// LET, the declarations, VAR_OPERATE and VAR_INFO run from compiled instructions: operators and
// their zero-divisor rules, the text append limit, whole-variable fills, the element-count limit,
// text parts and conversions, array resize, insert and delete, resets and the VAR_INFO selectors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "script/variableTestSupport.h"

namespace {

using namespace vtest;

// Variable numbers the tests pass to load, define and read; every test builds a fresh Program and
// defines the ones it uses itself.
constexpr uint16_t N = 1000, R = 1001, T = 1002, A = 1003, OUT = 1004, TA = 1005;

// ---- LET

struct IntCase {
    // The value placed in element 1 before the LET, the operator code given to let(), the operand,
    // and the element's value afterwards.
    int64_t start;
    uint8_t op;
    int64_t value;
    int64_t expected;
};

TEST(LetTest, IntegerOperatorsWrapAndKeepTheElementOnZeroDivisors) {
    // The table pins each code: 0 assigns, 1 adds (INT64_MAX + 1 wraps to INT64_MIN), 2 subtracts,
    // 3 multiplies, 4 divides toward zero (-7 by 2 gives -3) and 5 takes the remainder. Codes 6, 7
    // and 8 combine bits: 12 with 10 gives 8, 12 with 3 gives 15, and 12 with 10 gives 6. A
    // divisor of 0 leaves 7 as it was. INT64_MIN by -1 gives INT64_MIN for 4 and 0 for 5.
    const IntCase cases[] = {
        {7, 0, 3, 3},          {7, 1, 3, 10},          {INT64_MAX, 1, 1, INT64_MIN},  {7, 2, 9, -2},
        {7, 3, 6, 42},         {-7, 4, 2, -3},         {7, 4, 0, 7},                  {INT64_MIN, 4, -1, INT64_MIN},
        {7, 5, 4, 3},          {7, 5, 0, 7},           {INT64_MIN, 5, -1, 0},         {12, 6, 10, 8},
        {12, 7, 3, 15},        {12, 8, 10, 6},
    };
    for (const IntCase& c : cases) {
        Program p;
        ASSERT_EQ(p.load({let(at(A, {1}), c.op, L(c.value))}), 0);
        // Elements 0 and 2 stay 0 around the target, so a write that lands on the wrong index
        // shows in the check on element 0.
        defineInts(A, {3}, {0, c.start, 0});
        EXPECT_EQ(p.run(0), 0);
        EXPECT_EQ(p.intAt(A, 1), c.expected) << c.start << " op " << int(c.op) << " " << c.value;
        EXPECT_EQ(p.intAt(A, 0), 0);
        // No case reports anything, not even a zero divisor or INT64_MIN by -1.
        EXPECT_EQ(p.reported(), 0);
    }
}

TEST(LetTest, RealOperatorsAndTheirZeroRules) {
    struct Case {
        double start;
        uint8_t op;
        double value;
        double expected;
    };
    // For op 5 both sides are cut to integers before the remainder: 7.9 and 2.9 give 7 % 2 = 1,
    // and -7.5 and 2.0 give -1. A divisor of 0.9 cuts to 0, so the element keeps 7.9. Op 4 by 0.0
    // likewise keeps 1.5.
    const Case cases[] = {
        {1.5, 1, 2.25, 3.75}, {1.5, 3, 2.0, 3.0}, {1.5, 4, 0.0, 1.5}, {7.9, 5, 2.9, 1.0},
        {7.9, 5, 0.9, 7.9},   // the divisor truncates to 0: the element stays
        {-7.5, 5, 2.0, -1.0},
    };
    for (const Case& c : cases) {
        Program p;
        ASSERT_EQ(p.load({let(H(R), c.op, F(c.value), REAL_EXPR)}), 0);
        defineReals(R, {}, {c.start});
        EXPECT_EQ(p.run(0), 0);
        EXPECT_DOUBLE_EQ(p.realAt(R, 0), c.expected) << c.start << " op " << int(c.op) << " " << c.value;
    }
    // Op 6, accepted on integers, is refused on a real: the run returns -1 and reports 101140, the
    // same number the text test below gets for op 2.
    Program p;
    ASSERT_EQ(p.load({let(H(R), 6, F(1.0), REAL_EXPR)}), 0);
    defineReals(R, {}, {1.0});
    EXPECT_EQ(p.run(0), -1);
    EXPECT_EQ(p.reported(), 101140);
}

TEST(LetTest, TextAssignAndAppendUpToTheLimit) {
    Program p;
    // Each instruction is run on its own by index, so every step starts from the text the step
    // before left.
    ASSERT_EQ(p.load({
                  let(H(T), 1, M(std::string(95, 'b')), TEXT_EXPR),   // 4000 + 95 = 4095: fits
                  let(H(T), 1, M("c"), TEXT_EXPR),                    // 4096: the element stays
                  let(H(T), 0, M("short"), TEXT_EXPR),
                  let(H(T), 2, M("x"), TEXT_EXPR),                    // "-=" on a text
              }),
              0);
    // The text starts at 4000 bytes, so 95 more reach 4095 and one byte after that would reach
    // 4096.
    defineTexts(T, {}, {std::string(4000, 'a')});
    EXPECT_EQ(p.run(0), 0);
    EXPECT_EQ(p.textAt(T, 0), std::string(4000, 'a') + std::string(95, 'b'));
    // Appending "c" would make 4096 bytes, so it is left out without failing: the run still
    // returns 0 and the length stays 4095.
    EXPECT_EQ(p.run(1), 0);
    EXPECT_EQ(p.textAt(T, 0).size(), 4095u);
    // Op 0 replaces the text outright, bringing it back to five bytes.
    EXPECT_EQ(p.run(2), 0);
    EXPECT_EQ(p.textAt(T, 0), "short");
    // Op 2 is refused on a text, with the same 101140 that op 6 gets on a real.
    EXPECT_EQ(p.run(3), -1);
    EXPECT_EQ(p.reported(), 101140);
}

TEST(LetTest, WholeVariableFillKeepsTheDimensions) {
    Program p;
    ASSERT_EQ(p.load({let(whole(A), 0, B(9)), let(whole(TA), 0, M("zz"), TEXT_EXPR)}), 0);
    // Six distinct values in a 2 by 3 array, so a fill that missed any element or reshaped the
    // variable would be seen.
    defineInts(A, {2, 3}, {1, 2, 3, 4, 5, 6});
    defineTexts(TA, {2}, {"a", "b"});
    EXPECT_EQ(p.run(0), 0);
    // Filling the whole variable keeps two dimensions and six elements; only the values change.
    EXPECT_EQ(p.var(A).dimCount, 2);
    EXPECT_EQ(p.var(A).elementCount, 6u);
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(p.intAt(A, i), 9);
    EXPECT_EQ(p.run(1), 0);
    EXPECT_EQ(p.textAt(TA, 0), "zz");
    EXPECT_EQ(p.textAt(TA, 1), "zz");
    // each element owns its copy
    ASSERT_EQ(script::setString(TA, 0, "q", 1), 0);
    EXPECT_EQ(p.textAt(TA, 1), "zz");
}

TEST(LetTest, SystemVariablesAcceptOnlyTheWritableNumbers) {
    Program p;
    // The five writes go to system variable numbers and each runs alone: the write to 49 is
    // refused, 15 and 119 take integers, and the text write to 12 is refused.
    ASSERT_EQ(p.load({
                  let(H(49), 0, B(1)),           // read-only
                  let(H(15), 0, B(99)),          // clamped to the list
                  let(H(15), 2, B(5)),
                  let(H(119), 0, B(2)),
                  let(H(12), 0, M("x"), TEXT_EXPR),
              }),
              0);
    EXPECT_EQ(p.run(0), -1);
    EXPECT_EQ(p.reported(), 101150);
    // The list gets three names before the writes to 15, which gives the count its upper bound: 99
    // ends as 3.
    p.s.scope->input.fileList = {"a", "b", "c"};
    EXPECT_EQ(p.run(1), 0);
    EXPECT_EQ(p.s.scope->input.fileListCount, 3u);
    // Subtracting 5 from 3 ends at 0, so the count is held between 0 and the list size.
    EXPECT_EQ(p.run(2), 0);
    EXPECT_EQ(p.s.scope->input.fileListCount, 0u);
    // Writing 2 to 119 lands in host.closeRequested.
    EXPECT_EQ(p.run(3), 0);
    EXPECT_EQ(p.s.scope->host.closeRequested, 2);
    EXPECT_EQ(p.run(4), -1);
    EXPECT_EQ(p.reported(), 101150);
}

TEST(LetTest, IndirectWritesReachTheReferencedElement) {
    Program p;
    const std::string ref = V(A, '`') + B(2) + E();   // reference to A[2]
    ASSERT_EQ(p.load({
                  let(V(50) + ref + E(), 1, B(5)),
                  let(V(51) + H(R, '`') + E(), 0, F(2.5), REAL_EXPR),
                  let(V(51) + ref + E(), 0, F(2.5), REAL_EXPR),   // A is not real
              }),
              0);
    // Element 2 starts at 10, so the indirect add of 5 through system number 50 must give 15
    // there.
    defineInts(A, {3}, {0, 0, 10});
    defineReals(R, {});
    EXPECT_EQ(p.run(0), 0);
    EXPECT_EQ(p.intAt(A, 2), 15);
    EXPECT_EQ(p.run(1), 0);
    EXPECT_DOUBLE_EQ(p.realAt(R, 0), 2.5);
    // The same reference through 51, which took a real target above, is refused on the integer
    // array with 108230.
    EXPECT_EQ(p.run(2), -1);
    EXPECT_EQ(p.reported(), 108230);
}

TEST(LetTest, CallParameterWritesStayWithinTheReceivedCount) {
    Program p;
    ASSERT_EQ(p.load({let(V(53) + B(2) + E(), 1, B(5)), let(V(53) + B(3) + E(), 0, B(5))}), 0);
    script::TaskRecord& t = p.s.task;
    // No call has run, so the test makes frame 0 by hand with two received integers; the second,
    // ints[1], holds 10.
    t.callFrames[0].reset(new script::CallFrame());
    t.callFrames[0]->received.intCount = 2;
    t.callFrames[0]->received.ints[1] = 10;
    // Parameter number 2 is ints[1] because numbering starts at 1, so the add gives 15 there.
    EXPECT_EQ(p.run(0), 0);
    EXPECT_EQ(t.callFrames[0]->received.ints[1], 15);
    // Parameter 3 is past the received count of 2: the write still returns 0, but ints[2] stays 0
    // and reading number 53 at 3 gives 0.
    EXPECT_EQ(p.run(1), 0);
    EXPECT_EQ(t.callFrames[0]->received.ints[2], 0);
    EXPECT_EQ(script::readSystemInt(53, 3), 0);
    EXPECT_EQ(script::readSystemInt(53, 2), 15);
}

// ---- declarations

TEST(DeclareTest, ElementCountLimit) {
    // 2000 by 2000 is 4,000,000 elements and is refused with 101100 without defining A. 1999 by
    // 2001 is 3,999,999 elements and is accepted, with index 3,999,998 holding 7. A dimension of 0
    // is refused with 101110.
    Program p;
    ASSERT_EQ(p.load({
                  {INT_DECLARE, {{0, 1, 0, V(A) + W(2000) + op(',') + W(2000) + E()}, {1, 1, 0, B(7)}}},
                  {INT_DECLARE, {{0, 1, 0, V(A) + W(1999) + op(',') + W(2001) + E()}, {1, 1, 0, B(7)}}},
                  {INT_DECLARE, {{0, 1, 0, V(A) + B(3) + op(',') + B(0) + E()}, {1, 1, 0, B(7)}}},
              }),
              0);
    EXPECT_EQ(p.run(0), -1);
    EXPECT_EQ(p.reported(), 101100);
    EXPECT_EQ(p.var(A).varType, script::VAR_UNDEFINED);
    EXPECT_EQ(p.run(1), 0);
    EXPECT_EQ(p.var(A).elementCount, 3999999u);
    EXPECT_EQ(p.intAt(A, 3999998), 7);
    EXPECT_EQ(p.run(2), -1);
    EXPECT_EQ(p.reported(), 101110);
    EXPECT_EQ(p.var(A).elementCount, 3999999u) << "a failed declaration keeps the variable";
}

TEST(DeclareTest, EightLargeDimensionsCannotWrap) {
    // 65536^4 = 2^64 would wrap to 0 in 64 bits; the count stops at the limit first.
    int64_t dims[8] = {65536, 65536, 65536, 65536, 1, 1, 1, 1};
    testsupport::EngineScope scope;
    // The test calls declareVariable directly, so it allocates the variable table first.
    ASSERT_EQ(script::allocateVariableTable(2000), 0);
    // Eight dimensions whose product would wrap 64 bits are refused with 101100, the number of the
    // 4,000,000-element refusal.
    EXPECT_EQ(script::declareVariable(A, script::VAR_INT, 8, dims, 0, 0, "", 0), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 101100);
    int64_t negative[2] = {-1, 5};
    // A negative dimension is refused with 101110, the same number a dimension of 0 gets.
    EXPECT_EQ(script::declareVariable(A, script::VAR_INT, 2, negative, 0, 0, "", 0), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 101110);
}

TEST(DeclareTest, TypesAndValues) {
    Program p;
    ASSERT_EQ(p.load({
                  {REAL_DECLARE, {{0, 1, 0, V(R) + B(2) + E()}, {1, 2, 0, F(1.25)}}},
                  {STR_DECLARE, {{0, 1, 0, H(T)}, {1, 3, 0, M("hi")}}},
                  {STR_DECLARE, {{0, 1, 0, H(TA)}, {1, 4, 0, F(2.5) + op('s')}}},   // a text of real arithmetic
                  {INT_DECLARE, {{0, 1, 0, V(15) + B(2) + E()}, {1, 1, 0, B(1)}}},
              }),
              0);
    // A real array of two elements: dimCount is 1, and element 1 holds 1.25.
    EXPECT_EQ(p.run(0), 0);
    EXPECT_EQ(p.var(R).varType, script::VAR_REAL);
    EXPECT_EQ(p.var(R).dimCount, 1);
    EXPECT_DOUBLE_EQ(p.realAt(R, 1), 1.25);
    EXPECT_EQ(p.run(1), 0);
    EXPECT_EQ(p.var(T).dimCount, 0);
    EXPECT_EQ(p.textAt(T, 0), "hi");
    // The real expression 2.5 stored into a text reads "2.500000", with six decimals.
    EXPECT_EQ(p.run(2), 0);
    EXPECT_EQ(p.textAt(TA, 0), "2.500000");
    // Declaring system number 15 is refused with 101150, the number a LET into a read-only system
    // variable reports.
    EXPECT_EQ(p.run(3), -1);
    EXPECT_EQ(p.reported(), 101150);
}

// ---- VAR_OPERATE

InstrSpec operate(const std::string& source, const std::string& destination, std::vector<DescSpec> more) {
    // The source is descriptor 0; descriptor 1, the destination, is left out when empty, which
    // makes the operation write its result over the source.
    InstrSpec in{VAR_OPERATE, {{0, 1, 0, source}}};
    if (!destination.empty()) in.args.push_back({1, 1, 0, destination});
    for (DescSpec& d : more) in.args.push_back(std::move(d));
    return in;
}
// One descriptor per option. The value defaults to 1, and subKind carries the operator where an
// option takes one, as the resize cases with id 13 do.
DescSpec flag(uint8_t id, int64_t value = 1, uint8_t subKind = 0) { return {id, 1, subKind, L(value)}; }

TEST(VarOperateTest, TextPartsCountCharactersAndCheckTheirRange) {
    // "a" + two double-byte characters + "bc": 5 characters, 7 bytes
    const std::string text = "a\x82\xA0\x82\xA2" "bc";
    struct Case {
        uint8_t op;                         // 3 part, 2 cut
        int64_t start, count;
        const char* expected;               // null: error
        int error;
    };
    // Op 3 takes count characters from the 1-based start: 2,2 gives the two double-byte characters
    // and 3,0 an empty text. The start must be 1..5 even for a count of 0, so 6,0 gives 120010. A
    // negative count, or start+count-1 past 5, gives 120020. Op 2 removes the same range (2,2
    // leaves "abc") and gives 120110 and 120120 in the same two cases.
    const Case cases[] = {
        {3, 2, 2, "\x82\xA0\x82\xA2", 0}, {3, 5, 1, "c", 0},  {3, 1, 5, text.c_str(), 0}, {3, 3, 0, "", 0},
        {3, 6, 0, nullptr, 120010},       {3, 0, 1, nullptr, 120010}, {3, 4, 3, nullptr, 120020},
        {3, 1, -1, nullptr, 120020},
        {2, 2, 2, "abc", 0},              {2, 1, 5, "", 0},    {2, 6, 1, nullptr, 120110},  {2, 0, 1, nullptr, 120110},
        {2, 5, 2, nullptr, 120120},       {2, 2, -1, nullptr, 120120},
    };
    for (const Case& c : cases) {
        Program p;
        ASSERT_EQ(p.load({operate(H(T), H(OUT), {flag(c.op), flag(4, c.start), flag(5, c.count)})}), 0);
        defineTexts(T, {}, {text});
        // The destination starts as "old", so a refused operation can be seen leaving it
        // untouched.
        defineTexts(OUT, {}, {"old"});
        int rc = p.run(0);
        if (c.expected) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(p.textAt(OUT, 0), c.expected) << int(c.op) << " " << c.start << " " << c.count;
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(p.reported(), c.error) << int(c.op) << " " << c.start << " " << c.count;
            EXPECT_EQ(p.textAt(OUT, 0), "old");
        }
    }
}

TEST(VarOperateTest, InPlaceCutBuildsTheResultApart) {
    Program p;
    // With no destination the result replaces T: removing 3 characters from position 2 of
    // "abcdefg" leaves "aefg".
    ASSERT_EQ(p.load({operate(H(T), "", {flag(2), flag(4, 2), flag(5, 3)})}), 0);
    defineTexts(T, {}, {"abcdefg"});
    EXPECT_EQ(p.run(0), 0);
    EXPECT_EQ(p.textAt(T, 0), "aefg");
}

TEST(VarOperateTest, CaseAndWidthConversionsFollowTheGameCodePage) {
    // 932: a full-width "ａ", a Greek "α", a Cyrillic "о" (lower case past the trail byte 0x7F), a hiragana
    const std::string mixed932 = "aZ\x82\x81\x83\xBF\x84\x80\x82\xA0";
    // 936: "ａ", "ｚ" (the last lower-case Latin), "α", "ω", "а", "я" (the last), "ё", a hanzi "中"
    const std::string mixed936 = "aZ\xA3\xE1\xA3\xFA\xA6\xC1\xA6\xD8\xA7\xD1\xA7\xF1\xA7\xD7\xD6\xD0";
    struct Case {
        int codePage;
        uint8_t op;
        std::string in, out;
    };
    // The expected outputs show ops 6 and 8 changing only single-byte letters, while 7 and 9 also
    // change double-byte ones; 10 and 11 convert toward and back from full-width forms.
    const Case cases[] = {
        {932, 6, mixed932, "AZ\x82\x81\x83\xBF\x84\x80\x82\xA0"},
        {932, 7, mixed932, "AZ\x82\x60\x83\x9F\x84\x4F\x82\xA0"},
        {932, 8, "AbC\x82\x60", "abc\x82\x60"},
        {932, 9, "AbC\x82\x60\x83\x9F\x84\x4F\x84\x4E", "abc\x82\x81\x83\xBF\x84\x80\x84\x7E"},
        {932, 10, "A1 ~\"", "\x82\x60\x82\x50\x81\x40\x81\x60\xFA\x57"},
        {932, 11, "\x82\x60\x82\x50\x81\x40\x81\x60\xFA\x57\xEE\xFC\x82\xA0", "A1 ~\"\"\x82\xA0"},
        // a double-byte character whose trail byte is a letter is never converted
        {932, 6, "\x83\x61" "a", "\x83\x61" "A"},
        // the other code page's forms are left alone
        {932, 7, "\xA3\xE1", "\xA3\xE1"},
        {932, 11, "\xA3\xC1\xA1\xA1", "\xA3\xC1\xA1\xA1"},
        {936, 6, mixed936, "AZ\xA3\xE1\xA3\xFA\xA6\xC1\xA6\xD8\xA7\xD1\xA7\xF1\xA7\xD7\xD6\xD0"},
        {936, 7, mixed936, "AZ\xA3\xC1\xA3\xDA\xA6\xA1\xA6\xB8\xA7\xA1\xA7\xC1\xA7\xA7\xD6\xD0"},
        {936, 9, "AbC\xA3\xC1\xA3\xDA\xA6\xA1\xA6\xB8\xA7\xA1\xA7\xC1\xA7\xA7\xD6\xD0",
         "abc\xA3\xE1\xA3\xFA\xA6\xC1\xA6\xD8\xA7\xD1\xA7\xF1\xA7\xD7\xD6\xD0"},
        // just outside the letter runs: "＠" "［" (upper side), "｀" "｛" (lower side), after "Ω" and "Я"
        {936, 9, "\xA3\xC0\xA3\xDB\xA6\xB9\xA7\xC2", "\xA3\xC0\xA3\xDB\xA6\xB9\xA7\xC2"},
        {936, 7, "\xA3\xE0\xA3\xFB\xA6\xD9\xA7\xF2", "\xA3\xE0\xA3\xFB\xA6\xD9\xA7\xF2"},
        {932, 7, "\x82\x80\x82\x9B", "\x82\x80\x82\x9B"},
        // 936 full width: the ideographic space, A3A1.. in ASCII order, "＄" A1E7 and "～" A1AB
        {936, 10, " !#$0A}~", "\xA1\xA1\xA3\xA1\xA3\xA3\xA1\xE7\xA3\xB0\xA3\xC1\xA3\xFD\xA1\xAB"},
        {936, 10, "\x1F\x7F", "\x1F\x7F"},
        // back; "￥" A3A4 and "￣" A3FE have no ASCII form and stay, as does a hanzi
        {936, 11, "\xA1\xA1\xA3\xA1\xA3\xA3\xA1\xE7\xA3\xB0\xA3\xC1\xA3\xFD\xA1\xAB\xA3\xA4\xA3\xFE\xD6\xD0",
         " !#$0A}~\xA3\xA4\xA3\xFE\xD6\xD0"},
        {936, 11, "\x82\x60\x81\x40", "\x82\x60\x81\x40"},
    };
    for (const Case& c : cases) {
        Program p;
        ASSERT_EQ(p.load({operate(H(T), H(OUT), {flag(c.op)})}), 0);
        // The code page is set before the run, so the same op reads the same bytes by different
        // rules: 936 forms are left alone under 932, and the reverse.
        p.s.scope->host.gameCodePage = c.codePage;
        defineTexts(T, {}, {c.in});
        defineTexts(OUT, {});
        EXPECT_EQ(p.run(0), 0);
        EXPECT_EQ(p.textAt(OUT, 0), c.out) << "code page " << c.codePage << ", operation " << int(c.op);
    }
}

TEST(VarOperateTest, FullWidthResultIsCutOnACharacterBoundary) {
    Program p;
    ASSERT_EQ(p.load({operate(H(T), "", {flag(10)})}), 0);
    // The 3000 single bytes become 6000 bytes of two-byte characters. Keeping 4095 bytes would
    // split one, so 2047 characters, 4094 bytes, are kept.
    defineTexts(T, {}, {std::string(3000, 'x')});
    EXPECT_EQ(p.run(0), 0);
    EXPECT_EQ(p.textAt(T, 0).size(), 4094u);
}

TEST(VarOperateTest, TextOperationsNeedTextVariables) {
    Program p;
    // The first run gives op 6 an integer source and the second gives op 3 an integer destination.
    // Both report 108220, so the type is checked on either side.
    ASSERT_EQ(p.load({operate(H(N), H(OUT), {flag(6)}), operate(H(T), H(N), {flag(3), flag(4, 1)})}), 0);
    defineInts(N, {});
    defineTexts(T, {}, {"abc"});
    defineTexts(OUT, {});
    EXPECT_EQ(p.run(0), -1);
    EXPECT_EQ(p.reported(), 108220);
    EXPECT_EQ(p.run(1), -1);
    EXPECT_EQ(p.reported(), 108220);
}

TEST(VarOperateTest, ResizeByOperator) {
    struct Case {
        uint8_t op;
        int64_t value;
        uint64_t size;                      // expected size; 0: refused
        int error;
    };
    // A has 4 elements: set 5, +2 = 6, -3 = 1, *3 = 12, /2 = 2, and /0 keeps 4. Reaching 0 (4-4)
    // is refused without a checked number, 4,000,000 reports 101100 as a declaration does, and 4
    // times INT64_MAX is refused as well.
    const Case cases[] = {
        {0, 5, 5, 0},   {1, 2, 6, 0},   {2, 3, 1, 0},         {3, 3, 12, 0},  {4, 2, 2, 0},
        {4, 0, 4, 0},   // division by 0 keeps the size
        {2, 4, 0, -1},  // 0: message box
        {0, 4000000, 0, 101100}, {3, INT64_MAX, 0, -1},
    };
    for (const Case& c : cases) {
        Program p;
        ASSERT_EQ(p.load({operate(whole(A), "", {flag(13, c.value, c.op)})}), 0);
        defineInts(A, {4}, {1, 2, 3, 4});
        int rc = p.run(0);
        if (c.size) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(p.var(A).elementCount, c.size) << int(c.op) << " " << c.value;
            EXPECT_EQ(p.var(A).dims[0], c.size);
            // Elements 1 to 4 keep their values through a resize, and any new ones start at 0.
            for (size_t i = 0; i < c.size; i++) EXPECT_EQ(p.intAt(A, i), i < 4 ? int64_t(i + 1) : 0);
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(p.var(A).elementCount, 4u);
            // An error of -1 marks a refusal whose report number the test does not check.
            if (c.error > 0) {
                EXPECT_EQ(p.reported(), c.error);
            }
        }
    }
}

TEST(VarOperateTest, ResizeInsertAndDeleteNeedOneDimension) {
    Program p;
    ASSERT_EQ(p.load({operate(whole(A), "", {flag(13, 2)}), operate(whole(A), "", {flag(14, 0)}),
                      operate(whole(A), "", {flag(15, 0)})}),
              0);
    // On a 2 by 2 array, resize, insert and delete each return -1 and leave the four elements as
    // they were.
    defineInts(A, {2, 2}, {1, 2, 3, 4});
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(p.run(i), -1);
        EXPECT_EQ(p.var(A).elementCount, 4u);
        EXPECT_EQ(p.intAt(A, 0), 1);
    }
}

TEST(VarOperateTest, InsertAndDeleteShiftElements) {
    Program p;
    ASSERT_EQ(p.load({
                  operate(whole(A), "", {flag(14, 0)}),
                  operate(whole(A), "", {flag(15, 1)}),
                  operate(whole(A), "", {flag(14, 3)}),
                  operate(whole(A), "", {flag(15, -1)}),
                  operate(whole(TA), "", {flag(14, 1)}),
                  operate(whole(TA), "", {flag(15, 0)}),
              }),
              0);
    defineInts(A, {3}, {10, 20, 30});
    EXPECT_EQ(p.run(0), 0);                 // insert at 0: 0 10 20, element 2 discarded
    EXPECT_EQ(p.intAt(A, 0), 0);
    EXPECT_EQ(p.intAt(A, 1), 10);
    EXPECT_EQ(p.intAt(A, 2), 20);
    EXPECT_EQ(p.run(1), 0);                 // delete at 1: 0 20 0
    EXPECT_EQ(p.intAt(A, 1), 20);
    EXPECT_EQ(p.intAt(A, 2), 0);
    // An insert at 3, equal to the size, and a delete at -1 are both refused with 107010.
    EXPECT_EQ(p.run(2), -1);
    EXPECT_EQ(p.reported(), 107010);
    EXPECT_EQ(p.run(3), -1);
    EXPECT_EQ(p.reported(), 107010);
    defineTexts(TA, {3}, {"a", "b", "c"});
    // Texts shift the same way: an insert at 1 puts an empty text there, pushes "b" to 2 and drops
    // "c"; the delete at 0 then shifts left and leaves the last element empty.
    EXPECT_EQ(p.run(4), 0);
    EXPECT_EQ(p.textAt(TA, 0), "a");
    EXPECT_EQ(p.textAt(TA, 1), "");
    EXPECT_EQ(p.textAt(TA, 2), "b");
    EXPECT_EQ(p.run(5), 0);
    EXPECT_EQ(p.textAt(TA, 0), "");
    EXPECT_EQ(p.textAt(TA, 1), "b");
    EXPECT_EQ(p.textAt(TA, 2), "");
    // An element emptied by a delete still takes a new 11-byte text.
    ASSERT_EQ(script::setString(TA, 2, "grown again", 11), 0);
    EXPECT_EQ(p.textAt(TA, 2), "grown again");
}

TEST(VarOperateTest, ConversionsBetweenTextAndNumbers) {
    Program p;
    ASSERT_EQ(p.load({
                  operate(H(N), H(T), {}),
                  operate(H(R), H(T), {}),
                  operate(H(T), H(N), {}),
                  operate(H(OUT), H(R), {}),
                  operate(H(N), H(R), {}),
                  operate(H(T), H(OUT), {}),
                  operate(H(TA), H(N), {}),
              }),
              0);
    // The runs chain: run 1 leaves "2.500000" in T, which run 2 reads as the integer 2, and "0x1F"
    // is read as hexadecimal, giving 31.0.
    defineInts(N, {}, {-42});
    defineReals(R, {}, {2.5});
    defineTexts(T, {});
    defineTexts(OUT, {}, {"0x1F"});
    defineTexts(TA, {}, {"12a"});
    EXPECT_EQ(p.run(0), 0);
    EXPECT_EQ(p.textAt(T, 0), "-42");
    EXPECT_EQ(p.run(1), 0);
    EXPECT_EQ(p.textAt(T, 0), "2.500000");
    EXPECT_EQ(p.run(2), 0);
    EXPECT_EQ(p.intAt(N, 0), 2);
    EXPECT_EQ(p.run(3), 0);
    EXPECT_DOUBLE_EQ(p.realAt(R, 0), 31.0);
    // Integer to real and text to text report 108200; "12a" is refused with 108210 and leaves N at
    // 2.
    EXPECT_EQ(p.run(4), -1);
    EXPECT_EQ(p.reported(), 108200);
    EXPECT_EQ(p.run(5), -1);
    EXPECT_EQ(p.reported(), 108200);
    EXPECT_EQ(p.run(6), -1);
    EXPECT_EQ(p.reported(), 108210);
    EXPECT_EQ(p.intAt(N, 0), 2);
}

// ---- VAR_INFO

InstrSpec info(const std::string& variable, std::vector<DescSpec> more) {
    // The variable asked about is descriptor 0, and the result goes to OUT as descriptor 1.
    InstrSpec in{VAR_INFO, {{0, 1, 0, variable}, {1, 1, 0, H(OUT)}}};
    for (DescSpec& d : more) in.args.push_back(std::move(d));
    return in;
}

TEST(VarInfoTest, Selectors) {
    Program p;
    ASSERT_EQ(p.load({
                  info(whole(A), {flag(2)}),
                  info(whole(A), {flag(4)}),
                  info(whole(A), {flag(6)}),
                  info(H(T), {flag(3)}),
                  info(H(T), {flag(12)}),
                  info(whole(A), {flag(14), flag(17, 5), flag(20, 2)}),
                  info(whole(A), {flag(14), flag(17, 5), flag(20, 0)}),
                  info(whole(A), {flag(14), flag(17, 5), flag(20, 6)}),   // start beyond the array
                  info(whole(A), {flag(14), flag(17, 5), flag(20, -1)}),
                  info(whole(TA), {flag(14), {19, 3, 0, M("b")}}),
                  info(whole(R), {flag(14), {18, 2, 0, F(0.5)}}),
                  info(H(OUT), {flag(3)}),   // the variable itself: an integer
                  info(H(TA), {flag(3)}),    // empty text
                  info(H(10), {flag(2)}),
              }),
              0);
    // A flattened is 5 0 0 5 0 0, so searching for 5 finds index 3 from start 2 and 0 from start
    // 0, and gives -1 from 6 or -1. TA finds "b" first at 1, and R finds 0.5 at 2.
    defineInts(A, {2, 3}, {5, 0, 0, 5, 0, 0});
    defineTexts(T, {}, {"\x82\xA0" "bc"});
    defineTexts(TA, {3}, {"", "b", "b"});
    defineReals(R, {3}, {0.0, 0.0, 0.5});
    defineInts(OUT, {});
    // The values in order: the type, 2 from selector 4, 3 from selector 6, then 2 and 3 from
    // selectors 3 and 12 on T, then the six search results.
    const int64_t expected[] = {script::VAR_INT, 2, 3, 2, 3, 3, 0, -1, -1, 1, 2};
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(p.run(i), 0) << i;
        EXPECT_EQ(p.intAt(OUT, 0), expected[i]) << "instruction " << i;
    }
    // Selector 3 reports 108220 on an integer variable and 101450 on the empty text element.
    EXPECT_EQ(p.run(11), -1);
    EXPECT_EQ(p.reported(), 108220);
    EXPECT_EQ(p.run(12), -1);
    EXPECT_EQ(p.reported(), 101450);
    // System number 10 gives the real type.
    EXPECT_EQ(p.run(13), 0);
    EXPECT_EQ(p.intAt(OUT, 0), script::VAR_REAL);
}

}  // namespace
