// The script text tokeniser of SYSTEM_CALL 22: every rule of the cut, the block comment carried
// across calls, and the stores into the three variables through the command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/devtools.h"
#include "systemCallFixture.h"

namespace {

using namespace rtest;
using devtools::NO_TOKEN_CLASS;

// Block-comment stores use this class. They take the index of the next token and do not add to the
// count, so that token overwrites them.
constexpr int32_t NC = NO_TOKEN_CLASS;

// A plain copy of TokenStore, so that the expected stores can be written as brace lists.
struct Store {
    int32_t index;
    int32_t tokenClass;
    std::string text;
};

// Renders stores as one line so that a failure shows the whole list at once.
std::string shown(const std::vector<Store>& stores) {
    std::string out;
    for (const Store& s : stores) {
        std::string text;
        for (unsigned char c : s.text) {
            // The carriage return is tested first so that it shows as \r and not \x0d. Other
            // control bytes and bytes from 0x80 up appear as two lower-case hex digits.
            if (c == '\r') text += "\\r";
            else if (c < 0x20 || c >= 0x80) text.append("\\x").append(1, "0123456789abcdef"[c >> 4]).append(1, "0123456789abcdef"[c & 15]);
            else text += static_cast<char>(c);
        }
        // Each store prints as "[index class 'text'] ".
        out.append("[").append(std::to_string(s.index)).append(" ").append(std::to_string(s.tokenClass));
        out.append(" '").append(text).append("'] ");
    }
    return out;
}

std::vector<Store> storesOf(const devtools::TokenRun& run) {
    std::vector<Store> out;
    for (const devtools::TokenStore& s : run.stores) out.push_back(Store{s.index, s.tokenClass, s.text});
    return out;
}

// stateIn is the comment state read in, where nonzero means inside a block comment. count is the
// expected tokenCount, and stateOut is checked only when writeState is expected.
struct TokenCase {
    const char* what;
    std::string text;
    int64_t stateIn;
    std::vector<Store> stores;
    int32_t count;
    bool writeState;
    int64_t stateOut;
};

TEST(ScriptTokens, EveryRuleOfTheCut) {
    // A line comment stores a class-0 carriage return and ends the cut without writing the state.
    // The exception is when the text starts inside a block comment, as stateIn 5 shows: there "//"
    // is comment text.
    const TokenCase cases[] = {
        // the two worked examples
        {"assignment line", "a+=1;\r", 0, {{0, 32, "a"}, {1, 12, "+="}, {2, 32, "1"}, {3, 16, "\r"}}, 4, true, 0},
        {"line comment", "x // note", 0, {{0, 32, "x"}, {1, 0, "\r"}}, 2, false, 0},
        // words
        {"word characters", "a.b_C9/x ", 0, {{0, 32, "a.b_C9/x"}}, 1, true, 0},
        {"minus starts a word but does not continue one", "-1 a-b ", 0, {{0, 32, "-1"}, {1, 32, "a"}, {2, 32, "-b"}}, 3, true, 0},
        {"slash continues a word, also two of them", "a//b ", 0, {{0, 32, "a//b"}}, 1, true, 0},
        {"a word ends before the next character, looked at afresh", "ab(", 0, {{0, 32, "ab"}, {1, 52, "("}}, 2, true, 0},
        {"a word open at the end is dropped", "abc", 0, {}, 0, true, 0},
        {"only the open word is dropped", "a abc", 0, {{0, 32, "a"}}, 1, true, 0},
        // two-byte characters: lead bytes 0x81..0xC6 and 0xC9..0xFC make word characters
        {"two-byte word, lead 0x81", "\x81\x40\x88\x9f ", 0, {{0, 32, "\x81\x40\x88\x9f"}}, 1, true, 0},
        {"lead 0xC6 is a word character", "\xC6\xA1 ", 0, {{0, 32, "\xC6\xA1"}}, 1, true, 0},
        {"lead 0xC7 is not: class 16, first byte", "\xC7\xA1 ", 0, {{0, 16, "\xC7"}}, 1, true, 0},
        {"lead 0xC8 is not", "\xC8\xA1 ", 0, {{0, 16, "\xC8"}}, 1, true, 0},
        {"lead 0xC9 is", "\xC9\xA1 ", 0, {{0, 32, "\xC9\xA1"}}, 1, true, 0},
        {"lead 0xFC is", "\xFC\x40 ", 0, {{0, 32, "\xFC\x40"}}, 1, true, 0},
        {"lead 0xFD is not", "\xFD\x40 ", 0, {{0, 16, "\xFD"}}, 1, true, 0},
        {"0x80 is a one-byte character", "\x80 ", 0, {{0, 16, "\x80"}}, 1, true, 0},
        {"a two-byte character ends a word of one-byte ones only when it is not a word character",
         "ab\xC7\xA1 ", 0, {{0, 32, "ab"}, {1, 16, "\xC7"}}, 2, true, 0},
        {"a trail byte that looks like a quote stays in the word", "\x88\x22 ", 0, {{0, 32, "\x88\x22"}}, 1, true, 0},
        {"a lone lead byte at the end is a character of its own", "a \x88", 0, {{0, 32, "a"}, {1, 16, "\x88"}}, 2, true, 0},
        // strings
        {"string to its closing quote", "\"hi there\" ", 0, {{0, 31, "\"hi there\""}}, 1, true, 0},
        {"string to a carriage return", "\"hi\rx ", 0, {{0, 31, "\"hi\r"}, {1, 32, "x"}}, 2, true, 0},
        {"a comment inside a string is text", "\"/* // */\" ", 0, {{0, 31, "\"/* // */\""}}, 1, true, 0},
        {"a string open at the end is dropped", "a \"open", 0, {{0, 32, "a"}}, 1, true, 0},
        {"a closed string at the very end is kept", "\"x\"", 0, {{0, 31, "\"x\""}}, 1, true, 0},
        // skipped characters
        {"spaces, tabs and semicolons", " \t;;a;", 0, {{0, 32, "a"}}, 1, true, 0},
        // one-character tokens
        {"single characters", "\\(),@$", 0,
         {{0, 51, "\\"}, {1, 52, "("}, {2, 53, ")"}, {3, 54, ","}, {4, 55, "@"}, {5, 56, "$"}}, 6, true, 0},
        {"hash with and without equals", "#=#", 0, {{0, 57, "#"}, {1, 57, "#"}}, 2, true, 0},
        {"pairs", "++ += *= /=", 0, {{0, 11, "++"}, {1, 12, "+="}, {2, 14, "*="}, {3, 15, "/="}}, 4, true, 0},
        {"halves of pairs and other characters", "+ * / = < ! ", 0,
         {{0, 16, "+"}, {1, 16, "*"}, {2, 16, "/"}, {3, 16, "="}, {4, 16, "<"}, {5, 16, "!"}}, 6, true, 0},
        {"a pair at the very end", "a +=", 0, {{0, 32, "a"}, {1, 12, "+="}}, 2, true, 0},
        // the line comment
        {"line comment first", "// all", 5, {}, 0, true, 5},   // starts inside a comment: no line comment there
        {"line comment at the start", "//", 0, {{0, 0, "\r"}}, 1, false, 0},
        {"a line comment after a closed block comment leaves the state alone", "*/ x // y", 9,
         {{0, NC, "*/"}, {0, 32, "x"}, {1, 0, "\r"}}, 2, false, 9},
        // block comments
        {"slash star slash is a complete comment", "/*/ x ", 0, {{0, NC, "/*/"}, {0, 32, "x"}}, 1, true, 0},
        {"a comment opened and left open", "a /* b", 0, {{0, 32, "a"}}, 1, true, 1},
        {"a comment opened and closed", "a /* b */c ", 0, {{0, 32, "a"}, {1, NC, "/* b */"}, {1, 32, "c"}}, 2, true, 0},
        {"a carriage return inside a comment", "/* a\r b */x;", 0, {{0, 0, "\r"}, {1, NC, "/* a\r b */"}, {1, 32, "x"}}, 2,
         true, 0},
        {"starting inside: the comment runs from the start of the text", "still */ b ", 1,
         {{0, NC, "still */"}, {0, 32, "b"}}, 1, true, 0},
        {"starting inside and staying inside keeps the state read", "inside\rmore", 7, {{0, 0, "\r"}}, 1, true, 7},
        {"a comment closed last writes 0 although one opened before", "/* */ /*/", 0,
         {{0, NC, "/* */"}, {0, NC, "/*/"}}, 0, true, 0},
        {"a comment opened last writes 1", "/**/ /*", 0, {{0, NC, "/**/"}}, 0, true, 1},
        {"the empty text keeps the state", "", 3, {}, 0, true, 3},
    };
    // The state is compared only when the run says it is written; otherwise its value has no
    // meaning to the caller.
    for (const TokenCase& c : cases) {
        devtools::TokenRun run = devtools::tokenizeScriptText(c.text, c.stateIn);
        EXPECT_EQ(shown(storesOf(run)), shown(c.stores)) << c.what;
        EXPECT_EQ(run.tokenCount, c.count) << c.what;
        EXPECT_EQ(run.writeState, c.writeState) << c.what;
        if (c.writeState) {
            EXPECT_EQ(run.state, c.stateOut) << c.what;
        }
    }
}

// The state that one call returns goes into the next. The middle line stays inside the comment and
// stores only its carriage return, as class 0.
TEST(ScriptTokens, ABlockCommentCarriedAcrossCalls) {
    devtools::TokenRun first = devtools::tokenizeScriptText("x /* one\r", 0);
    ASSERT_TRUE(first.writeState);
    EXPECT_EQ(first.state, 1);
    devtools::TokenRun middle = devtools::tokenizeScriptText("two\r", first.state);
    EXPECT_EQ(middle.state, 1);
    EXPECT_EQ(shown(storesOf(middle)), shown({{0, 0, "\r"}}));
    devtools::TokenRun last = devtools::tokenizeScriptText("three */ y;", middle.state);
    EXPECT_EQ(last.state, 0);
    EXPECT_EQ(shown(storesOf(last)), shown({{0, NC, "three */"}, {0, 32, "y"}}));
}

// ---- through SYSTEM_CALL 22: texts from P2's element, classes from P3's, the state in P4's

int64_t ref(int varNo, uint32_t element) { return (int64_t(varNo) << 32) | element; }

// Four variables receive the texts, the classes, the state and the token count. ref places a
// variable number in the high 32 bits and an element in the low ones; for example, ref(1000, 2) =
// 4294967296002.
constexpr int TEXTS = 1000, CLASSES = 1001, STATE = 1002, RESULT = 1003;

// Loads a one-command script in which function 22 takes the result variable and the element
// references for texts, classes and state as P1 to P4, with the text as S1. A failed reload
// returns -100 so that it cannot pass for run's 0 or -1.
struct TokenCallTest : SystemCallTest {
    int call(const std::string& text, int64_t texts = ref(TEXTS, 0), int64_t classes = ref(CLASSES, 0),
             int64_t state = ref(STATE, 0)) {
        if (reload({{116, {arg(0, B(22)), arg(1, H(RESULT)), arg(2, L(texts)), arg(3, L(classes)), arg(4, L(state)),
                         arg(6, M(text), 3)}}}) != 0)
            return -100;
        return run(0);
    }
    // A null string element reads as "", so texts that were never stored compare as empty.
    const script::VariableRecord& var(int n) { return s.scope->variables.records[static_cast<size_t>(n)]; }
    std::string text(int n, int i) { return var(n).strElements[i] ? var(n).strElements[i].get() : ""; }
};

// This is the worked example through the command. The fifth elements stay as defined, because only
// four tokens are stored.
TEST_F(TokenCallTest, StoresTextsClassesStateAndCount) {
    defineTexts(TEXTS, {5});
    defineInts(CLASSES, {5}, {-1, -1, -1, -1, -1});
    defineInts(STATE, {1}, {0});
    defineInts(RESULT, {1});
    ASSERT_EQ(call("a+=1;\r"), 0);
    EXPECT_EQ(s.reported(), 0);
    const std::vector<std::string> texts = {"a", "+=", "1", "\r", ""};
    const std::vector<int64_t> classes = {32, 12, 32, 16, -1};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(text(TEXTS, i), texts[size_t(i)]) << i;
        EXPECT_EQ(var(CLASSES).intElements[i], classes[size_t(i)]) << i;
    }
    EXPECT_EQ(var(RESULT).intElements[0], 4);
    EXPECT_EQ(var(STATE).intElements[0], 0);
}

// Stores start at the referenced element. Those that would land past the variable's last element
// are skipped, while the count still counts every token.
TEST_F(TokenCallTest, ElementsOutsideTheirVariableAreSkipped) {
    defineTexts(TEXTS, {3});
    defineInts(CLASSES, {3}, {-1, -1, -1});
    defineInts(STATE, {2}, {0, 0});
    defineInts(RESULT, {1});
    // texts from element 1 (tokens 0, 1 fit), classes from element 2 (token 0 fits), state element 1
    ASSERT_EQ(call("a+=1;\r", ref(TEXTS, 1), ref(CLASSES, 2), ref(STATE, 1)), 0);
    EXPECT_EQ(text(TEXTS, 0), "");
    EXPECT_EQ(text(TEXTS, 1), "a");
    EXPECT_EQ(text(TEXTS, 2), "+=");
    EXPECT_EQ(var(CLASSES).intElements[1], -1);
    EXPECT_EQ(var(CLASSES).intElements[2], 32);
    EXPECT_EQ(var(RESULT).intElements[0], 4);       // the count counts every token
    // a state element outside its variable reads 0 and is not written
    defineInts(STATE, {1}, {1});
    // The state reference points past the one-element variable, so it reads 0 and the cut starts
    // outside the comment. The 1 shown afterwards is the defined value, not a written one.
    ASSERT_EQ(call("a /* b", ref(TEXTS, 0), ref(CLASSES, 0), ref(STATE, 1)), 0);
    EXPECT_EQ(text(TEXTS, 0), "a");                 // started outside the comment
    EXPECT_EQ(var(STATE).intElements[0], 1);
    EXPECT_EQ(s.reported(), 0);
}

// The second call starts inside the comment. The comment's store at index 0 is overwritten by "c",
// and the result counts only "c".
TEST_F(TokenCallTest, TheStateElementCarriesTheCommentAndALineCommentLeavesIt) {
    defineTexts(TEXTS, {4});
    defineInts(CLASSES, {4});
    defineInts(STATE, {1}, {0});
    defineInts(RESULT, {1});
    ASSERT_EQ(call("a /* b"), 0);
    EXPECT_EQ(var(STATE).intElements[0], 1);
    ASSERT_EQ(call("b */ c;"), 0);                   // starts inside the comment
    EXPECT_EQ(text(TEXTS, 0), "c");                  // the comment's text was overwritten by "c"
    EXPECT_EQ(var(STATE).intElements[0], 0);
    EXPECT_EQ(var(RESULT).intElements[0], 1);
    var(STATE).intElements[0] = 5;                   // inside a comment: closed, then "//"
    // The block comment closes, then "//" ends the line. The state keeps 5, and the class-0
    // carriage return lands at index 1 after "x".
    ASSERT_EQ(call("*/ x // y"), 0);
    EXPECT_EQ(var(STATE).intElements[0], 5);         // not written
    EXPECT_EQ(var(RESULT).intElements[0], 2);
    EXPECT_EQ(text(TEXTS, 1), "\r");
    EXPECT_EQ(var(CLASSES).intElements[1], 0);
}

// The first call gives no texts or state, yet the classes are still stored. The second call gives
// no state, so it starts outside the comment, and it gives no classes, so element 1 keeps -1.
TEST_F(TokenCallTest, ArgumentsNotGivenStoreNothing) {
    defineTexts(TEXTS, {4});
    defineInts(CLASSES, {4}, {-1, -1, -1, -1});
    defineInts(RESULT, {1});
    ASSERT_EQ(reload({{116, {arg(0, B(22)), arg(1, H(RESULT)), arg(3, L(ref(CLASSES, 0))), arg(6, M("a /* b"), 3)}}}), 0);
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(s.reported(), 0);
    EXPECT_EQ(var(CLASSES).intElements[0], 32);
    EXPECT_EQ(var(RESULT).intElements[0], 1);
    ASSERT_EQ(reload({{116, {arg(0, B(22)), arg(1, H(RESULT)), arg(2, L(ref(TEXTS, 0))), arg(6, M("c;"), 3)}}}), 0);
    ASSERT_EQ(run(0), 0);                            // no state given: starts outside a comment
    EXPECT_EQ(s.reported(), 0);
    EXPECT_EQ(text(TEXTS, 0), "c");
    EXPECT_EQ(var(CLASSES).intElements[1], -1);
}

// A real state counts as inside a comment when it is nonzero, as 1.75 does, and closing the
// comment writes 0.0. Classes are stored as reals.
TEST_F(TokenCallTest, RealTargetsTakeRealsOtherTypesAreRefused) {
    defineTexts(TEXTS, {4});
    defineReals(CLASSES, {4});
    defineReals(STATE, {1}, {1.75});                 // nonzero: inside a comment
    defineInts(RESULT, {1});
    ASSERT_EQ(call("*/ q;"), 0);
    EXPECT_EQ(var(CLASSES).realElements[0], 32.0);
    EXPECT_EQ(var(STATE).realElements[0], 0.0);

    struct Refused {
        const char* what;
        int texts, classes, state;
    };
    const Refused refused[] = {
        {"classes into texts", TEXTS, TEXTS, STATE},
        {"texts into numbers", CLASSES, CLASSES, STATE},
        {"state into texts", TEXTS, CLASSES, TEXTS},
        {"an undefined variable", TEXTS, 1500, STATE},
        {"a system variable", TEXTS, 5, STATE},
    };
    for (const Refused& r : refused) {
        // The state is reset before each refused call, so every case starts outside a comment.
        defineReals(STATE, {1}, {0});
        // Each case returns -1 and reports 101140. The cases are a text reference used for classes
        // or the state, a number variable used for texts, the undefined variable 1500 and system
        // variable 5.
        EXPECT_EQ(call("a;", ref(r.texts, 0), ref(r.classes, 0), ref(r.state, 0)), -1) << r.what;
        EXPECT_EQ(s.reported(), 101140) << r.what;
    }
}

}  // namespace
