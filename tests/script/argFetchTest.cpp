// The argument fetch: slots by argument id, value types, range checks (including the kept check of
// string arguments against the slot's previous integer), descriptors outside the argument data,
// argument ids beyond the definitions, the call variant, and the operators applied to properties.
#include <gtest/gtest.h>

#include "script/eval.h"
#include "script/runtimeTestSupport.h"
#include "script/variables.h"

namespace {

using namespace rtest;
using testsupport::DescSpec;
using testsupport::InstrSpec;

constexpr int TEST_COMMAND = 10;

// Each test loads the nine instructions into a fresh script scope. s.at(i) makes instruction i
// current before a fetch. The per-argument arrays in st() are indexed by slot, starting at 1.
struct FetchTest : ::testing::Test {
    ScriptScope s;
    script::EvalState& st() { return s.scope->eval; }

    void SetUp() override {
        // Each definition gives name, type and check, and its position is the argument id.
        auto commands = commandsWith(12, {{TEST_COMMAND, {"TEST",
                                                          {{"count", 0, 8},        // id 0: integer, 0..8
                                                           {"name", 1, 0},         // id 1: string
                                                           {"code", 2, 0},         // id 2: raw
                                                           {"jump", 3, 0},         // id 3: not evaluated
                                                           {"colour", 0, 24},      // id 4: colour or -1
                                                           {"needsOne", 1, 2}}}}});  // id 5: string, checked v >= 1
        std::vector<InstrSpec> code = {
            /* 0 */ {TEST_COMMAND, {{0, 1, 2, B(5)}, {1, 3, 0, M("hi")}, {2, 1, 0, B(1) + B(2) + op('+')},
                                    {3, 0, 0, "", 123456, 999999}, {9, 1, 0, "??"}}, 0, 10},
            /* 1 */ {TEST_COMMAND, {{0, 1, 0, B(9)}}, 0, 11},
            /* 2 */ {TEST_COMMAND, {{1, 1, 0, B(5)}, {0, 1, 0, V(1000) + B(1) + E()}, {4, 1, 0, whole(1001)}}, 0, 12},
            /* 3 */ {TEST_COMMAND, {{5, 3, 0, M("x")}}, 0, 13},
            /* 4 */ {TEST_COMMAND, {{1, 3, 0, M("x"), -1, 1 << 20}}, 0, 14},
            /* 5 */ {TEST_COMMAND, {{2, 1, 0, B(1), 1 << 20}}, 0, 15},
            /* 6 */ {TEST_COMMAND, {{0, 1, 0, H(1500)}}, 0, 16},
            /* 7 */ {TEST_COMMAND, {{1, 4, 0, F(2.5) + op('s')}}, 0, 17},
            /* 8 */ {TEST_COMMAND, {{4, 2, 0, F(-1.0)}}, 0, 18},
        };
        ASSERT_EQ(s.load(commands, code), 0);
        // Variable 1000 gets one dimension of 3 holding 7, 8 and 9, so element 1 is 8.
        defineInts(1000, {3}, {7, 8, 9});
        defineInts(1001, {2});
    }
};

TEST_F(FetchTest, SlotsFollowTheDefinitions) {
    s.at(0);
    ASSERT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    EXPECT_EQ(st().argCount, 5);
    // Slots follow descriptor order (id 0 to slot 1, id 1 to 2, id 2 to 3, id 3 to 4, id 9 to 5).
    // Ids with no descriptor map to 0.
    const int expectedSlot[10] = {1, 2, 3, 4, 0, 0, 0, 0, 0, 5};
    for (int id = 0; id < 10; id++) EXPECT_EQ(script::argSlot(id), expectedSlot[id]) << "id " << id;
    EXPECT_EQ(script::argSlot(200), 0);
    EXPECT_EQ(st().argInt[1], 5);
    EXPECT_EQ(st().argSubKind[1], 2);
    EXPECT_EQ(st().argVarNo[1], -1);
    EXPECT_STREQ(st().argStr[2].get(), "hi");
    EXPECT_EQ(st().argStrLength[2], 2);
    ASSERT_NE(st().argRaw[3], nullptr);
    // A raw argument is stored unevaluated; evaluating it here gives 1 + 2 = 3.
    EXPECT_EQ(script::evalInteger(st().argExprType[3], st().argRaw[3], st().argLength[3]), 3);
    // a flow-control target in length and an id the command does not define: recorded, never evaluated
    EXPECT_EQ(st().argLength[4], 123456u);
    EXPECT_EQ(st().argRaw[4], nullptr);
    EXPECT_EQ(st().argId[5], 9);
    EXPECT_EQ(s.reported(), 0);
}

TEST_F(FetchTest, RangeCheckFailureStopsTheFetch) {
    s.at(1);
    EXPECT_EQ(script::fetchArguments(TEST_COMMAND), -1);
    EXPECT_EQ(s.reported(), 101000);
    EXPECT_EQ(s.scope->host.stopRequested, 1);
    // the report carries the script location
    ASSERT_NE(s.scope->errors.lastErrorFile, nullptr);
    EXPECT_STREQ(s.scope->errors.lastErrorFile, "main.zs");
    EXPECT_EQ(s.scope->errors.lastErrorLine, 11);
}

TEST_F(FetchTest, VariableReferencesAndNumbersInStringArguments) {
    s.at(0);
    ASSERT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    s.at(2);
    ASSERT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    // Id 3 was in slot 4 after instruction 0. Instruction 2 has no descriptor for it, so its slot
    // must be reset.
    EXPECT_EQ(script::argSlot(3), 0);       // cleared from the previous fetch
    EXPECT_STREQ(st().argStr[1].get(), ""); // a number without "s" arrives as ""
    // Slot 2 reads element 1 of variable 1000: value 8, index 1, not a whole-variable reference.
    // Slot 3 names variable 1001 as a whole.
    EXPECT_EQ(st().argInt[2], 8);
    EXPECT_EQ(st().argVarNo[2], 1000);
    EXPECT_EQ(st().argVarIndex[2], 1);
    EXPECT_EQ(st().argVarWhole[2], 0);
    EXPECT_EQ(st().argVarNo[3], 1001);
    EXPECT_EQ(st().argVarWhole[3], 1);
}

TEST_F(FetchTest, StringArgumentsAreCheckedWithThePreviousInteger) {
    // Id 5 is a string whose check compares the slot's leftover integer with 1. 0 fails with
    // 101010, and 1 passes and keeps the text "x".
    s.at(3);
    st().argInt[1] = 0;
    EXPECT_EQ(script::fetchArguments(TEST_COMMAND), -1);
    EXPECT_EQ(s.reported(), 101010);
    s.at(3);
    st().argInt[1] = 1;
    EXPECT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    EXPECT_STREQ(st().argStr[1].get(), "x");
}

TEST_F(FetchTest, DescriptorsOutsideTheArgumentData) {
    // Instructions 4 and 5 give descriptor offsets or lengths (-1, 1 << 20) that reach outside the
    // argument data, which is an internal error, 900030.
    for (int i : {4, 5}) {
        s.at(i);
        EXPECT_EQ(script::fetchArguments(TEST_COMMAND), -1) << i;
        EXPECT_EQ(s.reported(), 900030) << i;
    }
}

TEST_F(FetchTest, EvaluationErrorsFailTheFetch) {
    s.at(6);
    EXPECT_EQ(script::fetchArguments(TEST_COMMAND), -1);
    EXPECT_EQ(s.reported(), 108010);
}

// Text arithmetic formats the real 2.5 as "2.500000" in a normal fetch and as "2" in the call
// variant.
TEST_F(FetchTest, CallFetchEvaluatesTextsInIntegerArithmetic) {
    s.at(7);
    ASSERT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    EXPECT_STREQ(st().argStr[1].get(), "2.500000");
    ASSERT_EQ(script::fetchArgumentsForCall(TEST_COMMAND), 0);
    EXPECT_STREQ(st().argStr[1].get(), "2");
    // A colour argument accepts -1, so the real -1.0 arrives as the integer -1 rather than failing
    // the range check.
    s.at(8);                                // a real -1.0 in a colour argument
    ASSERT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    EXPECT_EQ(st().argInt[1], -1);
}

TEST_F(FetchTest, InstructionOutsideTheScriptIsAnInternalError) {
    // Only instructions 0 to 8 exist. Index 9, or having no current task, both report 900060.
    s.at(9);
    EXPECT_EQ(script::fetchArguments(TEST_COMMAND), -1);
    EXPECT_EQ(s.reported(), 900060);
    s.at(0);
    s.scope->tasks.currentTask = nullptr;
    EXPECT_EQ(script::fetchArguments(TEST_COMMAND), -1);
    EXPECT_EQ(s.reported(), 900060);
}

TEST_F(FetchTest, CommandsBeyondTheDefinitionsEvaluateNothing) {
    s.at(0);
    // An unknown command number fetches descriptors into slots but evaluates no argument.
    EXPECT_EQ(script::fetchArguments(200), 0);
    EXPECT_EQ(script::argSlot(0), 1);
    EXPECT_EQ(st().argRaw[3], nullptr);
    EXPECT_EQ(s.reported(), 0);
}

// ---- operators

struct OperatorCase {
    int op;
    int64_t old, value, expected;
};

TEST(Operators, ApplyOperator) {
    // Operators 0 to 4 assign, add, subtract, multiply and divide. Division truncates toward zero
    // (-7 / 2 = -3). Division by zero and INT64_MIN / -1 keep the old value. Addition and
    // multiplication wrap: INT64_MAX + 1 is INT64_MIN and INT64_MAX * 2 is -2. Unknown operators
    // keep the old value.
    const OperatorCase cases[] = {
        {0, 5, 9, 9}, {1, 5, 9, 14}, {2, 5, 9, -4}, {3, 5, 9, 45}, {4, 45, 9, 5}, {4, -7, 2, -3},
        {4, 5, 0, 5}, {4, INT64_MIN, -1, INT64_MIN}, {1, INT64_MAX, 1, INT64_MIN}, {3, INT64_MAX, 2, -2},
        {5, 5, 9, 5}, {-1, 5, 9, 5}, {255, 5, 9, 5},
    };
    for (const OperatorCase& c : cases)
        EXPECT_EQ(script::applyOperator(c.op, c.old, c.value), c.expected) << c.op << " " << c.old << " " << c.value;
}

TEST(Operators, ApplyOperatorClamped) {
    struct Case {
        int op;
        int64_t old, value, min, max, expected;
    } cases[] = {
        {0, 5, 500, 0, 256, 500},           // "=" leaves the value to the range check
        {1, 200, 100, 0, 256, 256}, {1, 10, -100, 0, 256, -90},
        {2, 10, 100, 0, 256, 0}, {2, 250, -100, 0, 256, 350},
        {3, 100, 3, 0, 256, 256}, {3, 100, -3, 0, 256, 0},
        {4, 100, 0, 0, 256, 100}, {4, 100, -2, 0, 256, 0}, {4, 100, 3, 0, 256, 33},
        {1, INT64_MAX, INT64_MAX, 0, 1000, 1000},   // no wrap past the bound
        {3, INT64_MAX, INT64_MAX, -5, 5, 5},
        {4, INT64_MIN, -1, INT64_MIN, INT64_MAX, INT64_MAX},
        {7, 1, 2, 0, 9, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script::applyOperatorClamped(c.op, c.old, c.value, c.min, c.max), c.expected)
            << c.op << " " << c.old << " " << c.value;
}

}  // namespace
