// Expressions: each construct compiles to the expected postfix bytes and expression type; the
// conversions "s" and "i" appear where a number must become text or a text a number; errors name
// the file and line.
#include <gtest/gtest.h>

#include <cstdio>

#include "script/catalogue.h"
#include "ztcom/ztcomTestSupport.h"

namespace {

using namespace ztcomtest;
using ztcom::EXPR_INT;
using ztcom::EXPR_REAL;
using ztcom::EXPR_TEXT;
using ztcom::EXPR_TEXT_REAL;

// Variables 1000 i, 1001 r, 1002 s, 1003 a[3, 4]; the statement under test is on line 7.
const char* const PRELUDE =
    "global int i = 0\n"
    "global real r = 0\n"
    "global str s = \"\"\n"
    "global int a[3, 4] = 0\n"
    "const K = 7\n"
    "SYSTEM_START:\n";
// Globals are numbered from 1000 in declaration order, so the four PRELUDE globals take 1000 to
// 1003 in the order they are written.
constexpr int I_VAR = 1000, R_VAR = 1001, S_VAR = 1002, A_VAR = 1003;

Compiled compileLine(const std::string& line) { return compile(std::string(PRELUDE) + line + "\n"); }

// A case: the assignment source, the bytes expected for its value, and the value's expression
// type.
struct ExprCase {
    const char* line;                       // an assignment; the value's code is checked
    Bytes code;
    uint8_t exprType;
};

TEST(ExpressionCode, EachConstructGivesItsPostfixBytes) {
    const Bytes quoteInside = cat({op('M', {'\'', 'a', '"', 'b', '\''})});
    // The encoding of an integer literal depends on its value. 5 and -128 share one form; 300 and
    // 0xFF (255) share another; -32769 and 70000 share a third; 5000000000 and INT64_MIN share a
    // fourth. 0xFFFFFFFFFFFFFFFF reads as -1 and so takes the same form as 5. The constant K is
    // folded to its value, 7.
    const ExprCase cases[] = {
        {"i = 5", B(5), EXPR_INT},
        {"i = -128", B(-128), EXPR_INT},
        {"i = 300", W(300), EXPR_INT},
        {"i = -32769", I(-32769), EXPR_INT},
        {"i = 70000", I(70000), EXPR_INT},
        {"i = 5000000000", L(5000000000LL), EXPR_INT},
        {"i = -9223372036854775808", L(INT64_MIN), EXPR_INT},
        {"i = 0xFF", W(255), EXPR_INT},
        {"i = 0xFFFFFFFFFFFFFFFF", B(-1), EXPR_INT},
        {"i = K", B(7), EXPR_INT},
        {"r = 1.5", F(1.5), EXPR_REAL},
        {"r = -2.5e3", F(-2500.0), EXPR_REAL},
        {"s = \"hi\"", M("hi"), EXPR_TEXT},
        {"s = \"a\\\"b\"", quoteInside, EXPR_TEXT},
        {"s = \"a\\\\b\"", M("a\\\\b"), EXPR_TEXT},
        {"s = \"x\\ny\\tz\"", M("x\ny\tz"), EXPR_TEXT},
        {"s = \"\"", M(""), EXPR_TEXT},
        {"i = i", H(I_VAR), EXPR_INT},
        {"i = `i", H(I_VAR, '`'), EXPR_INT},
        {"i = #s", H(S_VAR, '#'), EXPR_INT},
        {"i = a[1, 2]", cat({V(A_VAR), B(1), op(','), B(2), op(')')}), EXPR_INT},
        {"i = `a[i, 0]", cat({V(A_VAR, '`'), H(I_VAR), op(','), B(0), op(')')}), EXPR_INT},
        {"i = -i", cat({H(I_VAR), op('R')}), EXPR_INT},
        {"i = not i", cat({H(I_VAR), B(0), op('=')}), EXPR_INT},
        {"i = ~i", cat({H(I_VAR), B(-1), op('^')}), EXPR_INT},
        {"i = +i", H(I_VAR), EXPR_INT},
        {"i = i + 2 * 3", cat({H(I_VAR), B(2), B(3), op('*'), op('+')}), EXPR_INT},
        {"i = (i + 2) * 3", cat({H(I_VAR), B(2), op('+'), B(3), op('*')}), EXPR_INT},
        {"i = i - 1 - 2", cat({H(I_VAR), B(1), op('-'), B(2), op('-')}), EXPR_INT},
        {"i = i / 2 % 3", cat({H(I_VAR), B(2), op('/'), B(3), op('%')}), EXPR_INT},
        {"i = i == 1 or i != 2 and i < 3",
         cat({H(I_VAR), B(1), op('='), H(I_VAR), B(2), op('!'), H(I_VAR), B(3), op('<'), op('&'), op('|')}), EXPR_INT},
        {"i = i > 1", cat({H(I_VAR), B(1), op('>')}), EXPR_INT},
        {"i = i <= 1", cat({H(I_VAR), B(1), op('S')}), EXPR_INT},
        {"i = i >= 1", cat({H(I_VAR), B(1), op('Z')}), EXPR_INT},
        {"i = i & 3 | 4 ^ 5", cat({H(I_VAR), B(3), op('A'), B(4), B(5), op('^'), op('O')}), EXPR_INT},
        {"i = i + 1 == 2", cat({H(I_VAR), B(1), op('+'), B(2), op('=')}), EXPR_INT},
        {"i = s == \"x\"", cat({H(S_VAR), M("x"), op('=')}), EXPR_INT},
        {"r = r * 2", cat({H(R_VAR), B(2), op('*')}), EXPR_REAL},
        {"r = i / 2", cat({H(I_VAR), B(2), op('/')}), EXPR_INT},
        {"r = real(i) / 2", cat({H(I_VAR), B(2), op('/')}), EXPR_REAL},
        {"i = r", H(R_VAR), EXPR_REAL},
        {"s = s + i", cat({H(S_VAR), H(I_VAR), op('s'), op('+')}), EXPR_TEXT},
        {"s = i + s", cat({H(I_VAR), op('s'), H(S_VAR), op('+')}), EXPR_TEXT},
        {"s = s + r", cat({H(S_VAR), H(R_VAR), op('s'), op('+')}), EXPR_TEXT_REAL},
        {"s = i", cat({H(I_VAR), op('s')}), EXPR_TEXT},
        {"s = r", cat({H(R_VAR), op('s')}), EXPR_TEXT_REAL},
        {"s = str(i)", cat({H(I_VAR), op('s')}), EXPR_TEXT},
        {"i = s", cat({H(S_VAR), op('i')}), EXPR_INT},
        {"i = int(s) + 1", cat({H(S_VAR), op('i'), B(1), op('+')}), EXPR_INT},
        {"r = s", cat({H(S_VAR), op('i')}), EXPR_REAL},
        {"r = real(s)", cat({H(S_VAR), op('i')}), EXPR_REAL},
        {"r = $pi", H(10), EXPR_REAL},
        {"i = $localTime[4]", cat({V(0), B(4), op(')')}), EXPR_INT},
        {"i = $keyCounter3", H(150), EXPR_INT},
        {"i = $276", H(276), EXPR_INT},
        {"i = $joystickCount", H(547), EXPR_INT},
        {"i = $joystickConnected[15]", cat({V(546), B(15), op(')')}), EXPR_INT},
        {"i = $joystickCounter2[37]", cat({V(278), B(37), op(')')}), EXPR_INT},
        {"i = $joystickPresses4[0]", cat({V(414), B(0), op(')')}), EXPR_INT},
        {"i = $indirectInt[`a[1, 2], 1]",
         cat({V(50), V(A_VAR, '`'), B(1), op(','), B(2), op(')'), op(','), B(1), op(')')}), EXPR_INT},
        {"s = $paramStr[1] + \" \" + $paramInt[1]",
         cat({V(55), B(1), op(')'), M(" "), op('+'), V(53), B(1), op(')'), op('s'), op('+')}), EXPR_TEXT},
        {"i = a[r, 1]", cat({V(A_VAR), H(R_VAR), op(','), B(1), op(')')}), EXPR_INT},
    };
    // Each line must compile to one command 53: a target with argId 0 and the value with argId 1.
    for (const ExprCase& tc : cases) {
        Compiled c = compileLine(tc.line);
        ASSERT_EQ(c.rc, 0) << tc.line << "\n" << c.errors;
        const ztcom::Instruction& in = c.project.scripts[0].instructions.at(0);
        ASSERT_EQ(in.command, 53) << tc.line;
        ASSERT_EQ(in.args.size(), 2u) << tc.line;
        EXPECT_EQ(in.args[1].code, tc.code) << tc.line;
        EXPECT_EQ(in.args[1].exprType, tc.exprType) << tc.line;
        EXPECT_EQ(in.args[1].argId, 1) << tc.line;
    }
}

// subKind numbers the assignment operators: 0 for '=' and 1 to 8 for +=, -=, *=, /=, %=, &=, |=
// and ^=. '%=' is accepted on a real and '+=' on a str, while '|=' on a real and '%=' on a str are
// refused in the error cases.
TEST(ExpressionCode, AssignmentTargetsAndOperators) {
    struct TargetCase {
        const char* line;
        Bytes target;
        uint8_t subKind;
    };
    const TargetCase cases[] = {
        {"i = 1", H(I_VAR), 0}, {"i += 1", H(I_VAR), 1}, {"i -= 1", H(I_VAR), 2}, {"i *= 1", H(I_VAR), 3},
        {"i /= 1", H(I_VAR), 4}, {"i %= 1", H(I_VAR), 5}, {"i &= 1", H(I_VAR), 6}, {"i |= 1", H(I_VAR), 7},
        {"i ^= 1", H(I_VAR), 8}, {"r %= 2", H(R_VAR), 5}, {"s += \"x\"", H(S_VAR), 1},
        {"a[2, 3] = 1", cat({V(A_VAR), B(2), op(','), B(3), op(')')}), 0},
        {"a[] = 1", whole(A_VAR), 0},
        {"$fileListCount = 0", H(15), 0},
        {"$joystickCounter0[1] = 0", cat({V(276), B(1), op(')')}), 0},
        {"$paramInt[2] += 1", cat({V(53), B(2), op(')')}), 1},
    };
    for (const TargetCase& tc : cases) {
        Compiled c = compileLine(tc.line);
        ASSERT_EQ(c.rc, 0) << tc.line << "\n" << c.errors;
        const ztcom::Descriptor& t = c.project.scripts[0].instructions.at(0).args.at(0);
        EXPECT_EQ(t.code, tc.target) << tc.line;
        EXPECT_EQ(t.subKind, tc.subKind) << tc.line;
        EXPECT_EQ(t.argId, 0) << tc.line;
    }
}

// A text literal picks a quote byte that the text does not use; only backslashes are escaped;
// the second byte of a double-byte character is never escaped and may equal the quote.
TEST(ExpressionCode, TextLiteralsChooseTheirQuoteAndKeepDoubleByteCharacters) {
    struct LiteralCase {
        std::string text;                   // code page 932
        Bytes operand;
    };
    std::string hyou = cp932("表");         // 0x95 0x5C: its second byte is a backslash
    ASSERT_EQ(hyou, "\x95\x5C");
    // The quote is '"' unless the text holds one, then '\'' , then '|' when both appear. A
    // backslash is doubled. The 0x5C that follows the lead byte 0x95 is left alone, and so is the
    // 0x22 in the pair 95 22, even though it equals the quote. A lone lead byte at the end
    // swallows the closing quote.
    const LiteralCase cases[] = {
        {"abc", {'"', 'a', 'b', 'c', '"'}},
        {"a\"b", {'\'', 'a', '"', 'b', '\''}},
        {"\"'", {'|', '"', '\'', '|'}},
        {"a\\b", {'"', 'a', '\\', '\\', 'b', '"'}},
        {hyou, {'"', 0x95, 0x5C, '"'}},
        {"\x95\"", {'"', 0x95, '"', '"'}},          // the pair 95 22 is one character
        {"a\xB1", {'"', 'a', 0xB1}},                // a lone lead byte at the end: no closing quote
    };
    for (const LiteralCase& tc : cases) {
        Bytes code;
        ASSERT_TRUE(ztcom::emitTextLiteral(tc.text, code));
        EXPECT_EQ(code, op('M', tc.operand)) << tc.text;
    }
    std::string every;
    // The bytes 0x01 to 0x80 plus 0xFF leave no quote byte that the text does not use, so
    // emitTextLiteral returns false.
    for (int b = 1; b < 0x81; b++) every += static_cast<char>(b);
    every += "\xFF";
    Bytes code;
    EXPECT_FALSE(ztcom::emitTextLiteral(every, code));
}

// Arguments take the conversion their catalogue value type asks for; an argument that names a
// variable (a result) takes the variable as it is.
TEST(ExpressionCode, ArgumentsAreConvertedByTheirValueType) {
    const script::CatalogueCommand* sc = script::findCommandByName("SYSTEM_CALL");
    // The test requires the catalogue to know SYSTEM_CALL before checking its arguments.
    ASSERT_NE(sc, nullptr);
    struct ArgCase {
        const char* line;
        Bytes code;
        uint8_t exprType;
    };
    // Text arguments (s1) get 's' after a number. function gets 'i' after a text, but a real
    // passes unconverted. A result or reference argument names a variable and is left as written,
    // including a whole array or an indexed element. A bare argument name gives the value 1.
    const ArgCase cases[] = {
        {"SYSTEM_CALL s1=i", cat({H(I_VAR), op('s')}), EXPR_TEXT},
        {"SYSTEM_CALL s1=r + 1", cat({H(R_VAR), B(1), op('+'), op('s')}), EXPR_TEXT_REAL},
        {"SYSTEM_CALL s1=\"x\" + 2", cat({M("x"), B(2), op('s'), op('+')}), EXPR_TEXT},
        {"SYSTEM_CALL function=\"52\"", cat({M("52"), op('i')}), EXPR_INT},
        {"SYSTEM_CALL function=s + \"1\"", cat({H(S_VAR), M("1"), op('+'), op('i')}), EXPR_INT},
        {"SYSTEM_CALL result=s", H(S_VAR), EXPR_TEXT},
        {"SYSTEM_CALL result=a[]", whole(A_VAR), EXPR_INT},
        {"SYSTEM_CALL function=r", H(R_VAR), EXPR_REAL},
        {"SYSTEM_CALL function=s", cat({H(S_VAR), op('i')}), EXPR_INT},
        {"SYSTEM_CALL reference=a[1, 2]", cat({V(A_VAR), B(1), op(','), B(2), op(')')}), EXPR_INT},
        {"SYSTEM_CALL function", B(1), EXPR_INT},
    };
    for (const ArgCase& tc : cases) {
        Compiled c = compileLine(tc.line);
        ASSERT_EQ(c.rc, 0) << tc.line << "\n" << c.errors;
        const ztcom::Instruction& in = c.project.scripts[0].instructions.at(0);
        ASSERT_EQ(in.command, 116);
        ASSERT_EQ(in.args.size(), 1u) << tc.line;
        EXPECT_EQ(in.args[0].code, tc.code) << tc.line;
        EXPECT_EQ(in.args[0].exprType, tc.exprType) << tc.line;
    }
}

// The expected ids are label 0, order 3, name 34 and runNow 37. The '+=' on order gives subKind 1,
// as in assignments, and the bare runNow gives the value 1.
TEST(ExpressionCode, ArgumentsAreWrittenInIdOrderWithTheirOperators) {
    Compiled c = compileLine("TASK_START label=\"SYSTEM_START\" order+=2 name=\"t\" runNow");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& args = c.project.scripts[0].instructions.at(0).args;
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0].argId, 0);
    EXPECT_EQ(args[1].argId, 3);
    EXPECT_EQ(args[1].subKind, 1);
    EXPECT_EQ(args[2].argId, 34);
    EXPECT_EQ(args[3].argId, 37);
    EXPECT_EQ(args[3].code, B(1));
}

TEST(ExpressionCode, DeclarationCommandsTakeSizesInsteadOfIndexes) {
    // a has two dimensions but takes three values here, because in a declaration command they are
    // sizes, not indexes. The str value is still converted to int for INT_DECLARE.
    Compiled c = compileLine("INT_DECLARE variable=a[i, 2, 3] value=s");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& args = c.project.scripts[0].instructions.at(0).args;
    EXPECT_EQ(args[0].code, cat({V(A_VAR), H(I_VAR), op(','), B(2), op(','), B(3), op(')')}));
    EXPECT_EQ(args[1].code, cat({H(S_VAR), op('i')}));
    Compiled scalar = compileLine("STR_DECLARE variable=s value=i");
    ASSERT_EQ(scalar.rc, 0) << scalar.errors;
    EXPECT_EQ(scalar.project.scripts[0].instructions.at(0).args[0].code, H(S_VAR));
    EXPECT_EQ(scalar.project.scripts[0].instructions.at(0).args[1].code, cat({H(I_VAR), op('s')}));
}

TEST(ExpressionCode, ConditionsOfRealNumbersAreComparedWithZero) {
    // A bare real condition becomes r != 0 and keeps the real type. A comparison is used as
    // written. The second if is instruction 3 because the first if, its body and its endif take
    // instructions 0 to 2.
    Compiled c = compileLine("if r\n  i = 1\nendif\nif r > 1\n  i = 2\nendif");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& code = c.project.scripts[0].instructions;
    EXPECT_EQ(code.at(0).args[0].code, cat({H(R_VAR), B(0), op('!')}));
    EXPECT_EQ(code.at(0).args[0].exprType, EXPR_REAL);
    EXPECT_EQ(code.at(3).args[0].code, cat({H(R_VAR), B(1), op('>')}));
}

struct ErrorCase {
    const char* line;
    const char* message;
};

TEST(ExpressionErrors, NameTheFileLineAndProblem) {
    // 150 opening and 150 closing parentheses around 1 must hit the nesting limit, and 1 followed
    // by 2100 "+1" terms must hit the length limit.
    const std::string deep = "i = " + std::string(150, '(') + "1" + std::string(150, ')');
    std::string longExpr = "i = 1";
    for (int k = 0; k < 2100; k++) longExpr += "+1";
    const ErrorCase cases[] = {
        {"i = s - 1", "'-' needs numbers, not texts"},
        {"i = 1 +", "expected a value but found the end of the line"},
        {"i = (1", "expected ')'"},
        {"i = a[1]", "'a' is an array of 2 dimensions: give 2 indexes"},
        {"i = i[1]", "'i' is not an array"},
        {"i = nope", "unknown name 'nope'"},
        {"i = r % 2", "'%' needs integers"},
        {"r = r + (i % 2)", "need integer arithmetic"},
        {"r = ~i + r", "need integer arithmetic"},
        {"i = 1 < 2 < 3", "comparisons cannot be chained"},
        {"i = s == 1", "compares a text with a number"},
        {"i = 9223372036854775808", "the number is too large"},
        {"i = 99999999999999999999", "the number is too large"},
        {"i = 0x1FFFFFFFFFFFFFFFF", "1 to 16 digits"},
        {"i = 12ab", "bad number"},
        {"i = $nope", "unknown system variable '$nope'"},
        {"$pi = 1", "'$pi' cannot be assigned"},
        {"i = $pi[1]", "takes no index"},
        {"i = $indirectInt", "needs a reference as its first index"},
        {"i = \"abc", "the text has no closing quote"},
        {"s = \"\\q\"", "unknown escape"},
        {"s = \"\\x00\"", "cannot hold the byte 0"},
        {"i = 1 @ 2", "unexpected character '@'"},
        {"i = int(r)", "int() converts a text"},
        {"s %= \"x\"", "'%=' cannot be used on a str variable"},
        {"r |= 1", "'|=' cannot be used on a real variable"},
        {"a[] += 1", "cannot be used on a whole variable"},
        {"i = a[]", "a whole variable ([]) cannot be assigned from"},
        {"i = a[] + 1", "a whole variable ([]) cannot be used with '+'"},
        {"i = -s", "'-' needs a number, not a text"},
        {"K = 1", "'K' is a constant, not a variable"},
        {"i = `K", "'K' is a constant, not a variable"},
        {"i = 1 2", "unexpected"},
        {"i", "unknown command 'i'"},
        {"INT_DECLARE variable=s value=1", "the variable is declared str; INT_DECLARE declares int variables"},
        {"INT_DECLARE variable=1", "expected a variable but found a number"},
        {"WAIT frames+=1", "argument 'frames' takes '=', not '+='"},
        {"SYSTEM_CALL result=1", "argument 'result' of SYSTEM_CALL names a variable"},
        {"SYSTEM_CALL result=`i", "argument 'result' of SYSTEM_CALL names a variable"},
        {"SYSTEM_CALL result=i + 1", "argument 'result' of SYSTEM_CALL names a variable"},
        {"WAIT nothing=1", "WAIT has no argument 'nothing'"},
        {"WAIT frames=1 frames=2", "argument 'frames' is given twice"},
        {"WAIT frames 3", "expected '=' after argument 'frames'"},
        {"WAIT 3", "expected an argument name of WAIT"},
        {"IF condition=1", "IF is written as 'if'"},
        {"TEXT_PRINT value=\"x\" + r", "TEXT_PRINT prints a text built with real numbers as nothing"},
        {"TEXT text=\"x\"", "TEXT is written as a text line"},
        {"i = 1 \\ 2", "'\\' may only end a line"},
        {deep.c_str(), "nested too deeply"},
        {longExpr.c_str(), "the expression is too long"},
    };
    for (const ErrorCase& tc : cases) {
        Compiled c = compileLine(tc.line);
        EXPECT_EQ(c.rc, -1) << tc.line;
        EXPECT_EQ(c.errors.rfind("main.zs:7: ", 0), 0u) << tc.line << "\n" << c.errors;
        EXPECT_NE(c.errors.find(tc.message), std::string::npos) << tc.line << "\n" << c.errors;
    }
}

TEST(ExpressionErrors, LimitsOfTheEvaluatorAreChecked) {
    // 1001 texts in one expression: more than the evaluator's text buffers.
    std::string many = "s = \"a\"";
    // A first literal plus 1000 joined ones makes 1001 texts, one more than the 1000 allowed.
    for (int k = 0; k < 1000; k++) many += " + \"a\"";
    Compiled c = compileLine(many);
    EXPECT_EQ(c.rc, -1);
    EXPECT_NE(c.errors.find("more than 1000 texts"), std::string::npos) << c.errors;
    // A text holding every byte a quote could be cannot be written as a literal.
    std::string every = "s = \"";
    char hex[8];
    for (int b = 1; b <= 0x80; b++) {
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        every += hex;
    }
    every += "\\xFF\"";
    Compiled quotes = compileLine(every);
    EXPECT_NE(quotes.errors.find("main.zs:7: the text uses every possible quote byte"), std::string::npos) << quotes.errors;
    // Nine indexes on a system variable exceed the eight allowed.
    Compiled nine = compileLine("i = $276[1, 2, 3, 4, 5, 6, 7, 8, 9]");
    EXPECT_NE(nine.errors.find("at most 8 indexes"), std::string::npos) << nine.errors;
}

TEST(Lexer, ContinuationLinesCommentsAndTextLines) {
    Compiled c = compile(
        "SYSTEM_START:   // the start\n"
        "  WAIT frames=1 \\\n"
        "       ms=2   // on two lines\n"
        "> Hello // not a comment\n"
        ">\n"
        "  >こんにちは\n"
        "  EXIT\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& code = c.project.scripts[0].instructions;
    ASSERT_EQ(code.size(), 5u);
    EXPECT_EQ(code[0].line, 2u);
    EXPECT_EQ(code[0].args.size(), 2u);
    EXPECT_EQ(code[1].command, 108);
    EXPECT_EQ(code[1].line, 4u);
    // Text lines compile to command 108 with their text stored raw; the Japanese line is stored in
    // the game code page, as gameText converts it.
    EXPECT_EQ(code[1].args[0].kind, ztcom::DESC_RAW_TEXT);
    EXPECT_EQ(std::string(code[1].args[0].code.begin(), code[1].args[0].code.end()), "Hello // not a comment");
    EXPECT_TRUE(code[2].args[0].code.empty());
    EXPECT_EQ(std::string(code[3].args[0].code.begin(), code[3].args[0].code.end()), gameText("こんにちは"));
    EXPECT_EQ(code[4].line, 7u);
}

TEST(Lexer, BadTextIsReportedWithItsLine) {
    const ErrorCase cases[] = {
        {"SYSTEM_START:\n  EXIT\n\xFF\n", "main.zs:3: the file is not UTF-8 text"},
        {"SYSTEM_START:\n  EXIT\n\xC0\x80\n", "main.zs:3: the file is not UTF-8 text"},
        {"SYSTEM_START:\n\n  EXIT\xE2\x82\n", "main.zs:3: the file is not UTF-8 text"},
        {"SYSTEM_START:\n  EXIT\n> \xF0\x9F\x98\x80\n",
         "main.zs:3: the text line cannot be written in the game code page: '\xF0\x9F\x98\x80' (U+1F600) is not in code page 936"},
        {"SYSTEM_START:\n  SYSTEM_CALL s1=\"ab\xF0\x9F\x98\x80\"\n",
         "main.zs:2: the text cannot be written in the game code page: '\xF0\x9F\x98\x80' (U+1F600) is not in code page 936"},
    };
    for (const ErrorCase& tc : cases) {
        Compiled c = compile(tc.line);
        EXPECT_EQ(c.rc, -1);
        EXPECT_NE(c.errors.find(tc.message), std::string::npos) << c.errors;
    }
    // The explicit length of 22 keeps the NUL byte, which the string literal would otherwise end
    // at.
    std::string withNul("SYSTEM_START:\n  EXIT\0\n", 22);
    Compiled c = compile(withNul);
    EXPECT_NE(c.errors.find("main.zs:2: the file holds a NUL byte"), std::string::npos) << c.errors;
}

TEST(Lexer, AByteOrderMarkAndCarriageReturnsAreAccepted) {
    // The byte order mark and the carriage returns are dropped, so the text line is exactly "hi",
    // with no '\r' left at its end.
    Compiled c = compile("\xEF\xBB\xBFSYSTEM_START:\r\n  WAIT frames=1\r\n> hi\r\n  EXIT\r\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& code = c.project.scripts[0].instructions;
    EXPECT_EQ(std::string(code[1].args[0].code.begin(), code[1].args[0].code.end()), "hi");
}

}  // namespace
