// Declarations: numbers from 1000 (globals of every file first, then script variables), scopes,
// storage classes, dimensions, constant initial values computed as the engine computes, and the
// clashes and limits that are refused.
#include <gtest/gtest.h>

#include "ztcom/ztcomTestSupport.h"

namespace {

using namespace ztcomtest;

// Linear search that returns the first variable with this name, or nullptr when none matches;
// callers check for nullptr before reading through the result.
const ztcom::Variable* find(const ztcom::Project& p, const std::string& name) {
    for (const ztcom::Variable& v : p.variables)
        if (v.name == name) return &v;
    return nullptr;
}

// Both files declare a script variable called "local". The expectations show that g and k take
// 1000 and 1001 before either script variable, that a.zs's local takes 1002 and b.zs's takes 1003,
// and that a var without a class clause gets storage class 1.
TEST(Declarations, NumbersScopesAndClasses) {
    Compiled c = compileFiles({
        {"a.zs", "var int local = 1\nglobal int g = 2 class 3\nSYSTEM_START:\n  EXIT\n"},
        {"b.zs", "var real local = 1.5\nkeep str k = \"kept\" class 4\nstart_b:\n  local = 2\n"},
    });
    ASSERT_EQ(c.rc, 0) << c.errors;
    const ztcom::Project& p = c.project;
    ASSERT_EQ(p.variables.size(), 4u);
    // Globals and keeps first, in file order; then script variables.
    EXPECT_EQ(p.variables[0].name, "g");
    EXPECT_EQ(p.variables[0].number, 1000);
    EXPECT_EQ(p.variables[0].scope, ztcom::SCOPE_GLOBAL);
    EXPECT_EQ(p.variables[0].storageClass, 3);
    EXPECT_EQ(p.variables[1].name, "k");
    EXPECT_EQ(p.variables[1].number, 1001);
    EXPECT_EQ(p.variables[1].scope, ztcom::SCOPE_KEEP);
    EXPECT_EQ(p.variables[1].storageClass, 4);
    EXPECT_EQ(p.variables[1].textValue, "kept");
    EXPECT_EQ(p.variables[2].number, 1002);
    EXPECT_EQ(p.variables[2].scope, ztcom::SCOPE_SCRIPT);
    EXPECT_EQ(p.variables[2].script, 0);
    EXPECT_EQ(p.variables[2].varType, ztcom::VAR_INT);
    EXPECT_EQ(p.variables[2].storageClass, 1);
    EXPECT_EQ(p.variables[3].number, 1003);
    EXPECT_EQ(p.variables[3].script, 1);
    EXPECT_EQ(p.variables[3].varType, ztcom::VAR_REAL);
    // variableCount is the highest number handed out rather than the number of variables: four
    // variables starting at 1000 give 1003.
    EXPECT_EQ(p.variableCount, 1003u);
    // Each script sees its own "local".
    EXPECT_EQ(p.scripts[1].instructions[0].args[0].code, H(1003));
}

TEST(Declarations, WithoutVariablesTheCountIs999) {
    Compiled c = compile("SYSTEM_START:\n  EXIT\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    // With nothing declared the count is one below the first number: 1000 - 1 = 999.
    EXPECT_EQ(c.project.variableCount, 999u);
}

TEST(Declarations, InitialValuesAreConstantsComputedLikeTheEngine) {
    struct InitCase {
        const char* decl;
        int64_t i;
        double r;
        std::string s;
    };
    // Worked values: 7 / 2 gives 3 and -7 / 2 gives -3, so division truncates toward zero.
    // Division and remainder by 0 give 0. -9223372036854775807 - 2 wraps around to INT64_MAX. 2.9
    // and -2.9 truncate to 2 and -2. For 6 & 3 | 8 ^ 1: 6 & 3 is 2, 8 ^ 1 is 9, and 2 | 9 is 11. A
    // real initialised with 7 / 2 gets 3.0 because the division is done on integers first. Reals
    // are appended to text with six decimals.
    const InitCase cases[] = {
        {"var int x = 7 / 2", 3, 0, ""},
        {"var int x = -7 / 2", -3, 0, ""},
        {"var int x = 7 / 0", 0, 0, ""},
        {"var int x = 7 % 0", 0, 0, ""},
        {"var int x = -9223372036854775807 - 2", INT64_MAX, 0, ""},
        {"var int x = 2.9", 2, 0, ""},
        {"var int x = -2.9", -2, 0, ""},
        {"var int x = \"0x1F\"", 31, 0, ""},
        {"var int x = K * 2 + 1", 13, 0, ""},
        {"var int x = 1 < 2 and not 0", 1, 0, ""},
        {"var int x = 6 & 3 | 8 ^ 1", 11, 0, ""},
        {"var int x", 0, 0, ""},
        {"var real x = 7 / 2", 0, 3.0, ""},
        {"var real x = 7.0 / 2", 0, 3.5, ""},
        {"var real x = \"2.25\"", 0, 2.25, ""},
        {"var real x = 1 / 0.0", 0, 0.0, ""},
        {"var str x = \"a\" + 1", 0, 0, "a1"},
        {"var str x = \"a\" + 1.5", 0, 0, "a1.500000"},
        {"var str x = 12", 0, 0, "12"},
        {"var str x = NAME + \"!\"", 0, 0, "zethra!"},
    };
    for (const InitCase& tc : cases) {
        Compiled c = compile(std::string("const K = 6\nconst NAME = \"zethra\"\n") + tc.decl + "\nSYSTEM_START:\n  EXIT\n");
        ASSERT_EQ(c.rc, 0) << tc.decl << "\n" << c.errors;
        const ztcom::Variable* v = find(c.project, "x");
        ASSERT_NE(v, nullptr);
        // Only the value field that matches the declared type is compared; the other fields in the
        // case are placeholders.
        if (v->varType == ztcom::VAR_INT) {
            EXPECT_EQ(v->intValue, tc.i) << tc.decl;
        } else if (v->varType == ztcom::VAR_REAL) {
            EXPECT_EQ(v->realValue, tc.r) << tc.decl;
        } else {
            EXPECT_EQ(v->textValue, tc.s) << tc.decl;
        }
    }
}

TEST(Declarations, TextConcatenationStopsAtTheEnginesLimit) {
    std::string big(3000, 'a');
    // The two 3000-byte halves would make 6000 bytes, which is more than the limit, so the result
    // keeps only the left operand; big holds that expected text.
    Compiled c = compile("const A = \"" + std::string(3000, 'a') + "\"\nvar str x = A + A\nSYSTEM_START:\n  EXIT\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    EXPECT_EQ(find(c.project, "x")->textValue, big);   // 6000 bytes would not fit: the left text stays
}

TEST(Declarations, Dimensions) {
    // names[K] uses K before the line that declares it and still gets the size 2, so constants
    // used in sizes are not bound to declaration order.
    Compiled c = compile("var int grid[3, 4] = 1\nvar str names[K] = \"?\"\nconst K = 2\nSYSTEM_START:\n  grid[2, 3] = names[1]\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    EXPECT_EQ(find(c.project, "grid")->dims, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(find(c.project, "names")->dims, (std::vector<uint32_t>{2}));
    // 1999 * 2001 = 3999999 elements is exactly the limit and compiles, while 2000 * 2000 =
    // 4000000 in the error cases is refused.
    Compiled big = compile("var int ok[1999, 2001]\nSYSTEM_START:\n  EXIT\n");
    EXPECT_EQ(big.rc, 0) << big.errors;
}

struct ErrorCase {
    const char* source;
    const char* message;
};

TEST(Declarations, ErrorsNameTheLine) {
    const ErrorCase cases[] = {
        {"var int x = 1\nvar int x = 2\n", "main.zs:2: 'x' is already declared as a variable at main.zs:1"},
        {"global int x = 1\nvar int x = 2\n", "main.zs:2: 'x' is already declared as a global variable at main.zs:1"},
        {"const x = 1\nglobal int x = 2\n", "main.zs:2: 'x' is already declared as a constant at main.zs:1"},
        {"var int if = 1\n", "main.zs:1: expected a name to declare"},
        {"var bool x\n", "main.zs:1: expected the type: int, real or str"},
        {"var int x[0]\n", "main.zs:1: an array size must be an integer of 1 or more"},
        {"var int x[2.5]\n", "main.zs:1: an array size must be an integer of 1 or more"},
        {"var int x[2000, 2000]\n", "main.zs:1: the array has more than 3999999 elements"},
        {"var int x[2, 2, 2, 2, 2, 2, 2, 2, 2]\n", "main.zs:1: an array has at most 8 dimensions"},
        {"global int y = 1\nvar int x = y\n", "main.zs:2: the initial value must be a constant"},
        {"global int y = 1\nvar int x = y + 1\n", "main.zs:2: the value must be a constant"},
        {"var int x = \"abc\"\n", "main.zs:1: the text \"abc\" is not a number"},
        {"var int x = 1 class 5\n", "main.zs:1: the storage class is 1, 2, 3 or 4"},
        {"var int x = 1 junk\n", "main.zs:1: unexpected 'junk' in the declaration"},
        {"const C\n", "main.zs:1: expected '=' after the constant's name"},
        {"const C = B\nconst B = C\n", "main.zs:1: unknown name 'B'"},
    };
    for (const ErrorCase& tc : cases) {
        Compiled c = compile(std::string(tc.source) + "SYSTEM_START:\n  EXIT\n");
        EXPECT_EQ(c.rc, -1) << tc.source;
        EXPECT_NE(c.errors.find(tc.message), std::string::npos) << tc.source << "\n" << c.errors;
    }
}

TEST(Declarations, AtMostTheVariablesThatFitInSixteenBits) {
    std::string src;
    for (int k = 0; k < 64537; k++) src += "var int v" + std::to_string(k) + "\n";
    Compiled c = compile(src + "SYSTEM_START:\n  EXIT\n");
    EXPECT_EQ(c.rc, -1);
    // Only the first 300 characters of the errors are printed on failure, to keep the output
    // short.
    EXPECT_NE(c.errors.find("main.zs:64537: more than 64536 variables"), std::string::npos) << c.errors.substr(0, 300);
}

}  // namespace
