// Flow-control handlers on hand-built compiled code that the compiler never writes: IF, ELSE_IF
// and LOOP without their jump-target descriptors, parameter counts above 16, resolved GOTO labels
// beyond the label table, label depths that add up past 63, and block commands outside blocks.
#include <gtest/gtest.h>

#include "script/catalogue.h"
#include "script/runtimeTestSupport.h"
#include "script/scriptFiles.h"

namespace {

using namespace rtest;
using testsupport::CommandSpec;
using testsupport::DescSpec;
using testsupport::InstrSpec;
using testsupport::LabelSpec;

constexpr uint8_t ELSE_IF = 11, GOTO = 42, GOSUB = 43, IF = 44, ELSE = 45, IF_EXIT = 46, END_IF = 48;
constexpr uint8_t LOOP = 55, END_LOOP = 58;

DescSpec target(uint8_t argId, uint32_t index) { return DescSpec{argId, 0, 0, "", index, 0}; }
DescSpec condition(int8_t value) { return DescSpec{0, 1, 0, B(value)}; }

struct FlowFaults : ::testing::Test {
    ScriptScope s;
    script::TaskRecord& t() { return s.task; }

    void load(const std::vector<InstrSpec>& code, const std::vector<LabelSpec>& labels = {}) {
        ASSERT_EQ(s.load(catalogueCommands(), code, labels), 0);
    }
    // Runs instruction i as the scheduler does: nextInstruction already past it.
    int step(int32_t i) {
        s.at(i);
        t().nextInstruction = i + 1;
        return t().handlerTables[1][i]();
    }
};

}  // namespace

TEST_F(FlowFaults, IfAndLoopWithoutTheirEndStopWith900060) {
    load({
        /* 0 */ {IF, {condition(0)}, 0, 10},
        /* 1 */ {IF, {condition(0), target(1, 5)}, 0, 11},
        /* 2 */ {LOOP, {condition(3)}, 0, 12},
        /* 3 */ {END_IF, {}, 0, 13},
    });
    for (int32_t i : {0, 1, 2}) {
        EXPECT_EQ(step(i), -1) << i;
        EXPECT_EQ(s.reported(), 900060) << i;
        EXPECT_EQ(t().ifDepth, 0) << i;
        EXPECT_EQ(t().loopDepth, 0) << i;
        EXPECT_EQ(t().nextInstruction, i + 1) << i;   // the next instruction's data was not read
    }
}

TEST_F(FlowFaults, MissingNextBranchGoesToTheEnd) {
    load({
        /* 0 */ {IF, {condition(0), target(1, 0), target(2, 6)}, 0, 10},
        /* 1 */ {IF, {condition(0), target(1, 4), target(2, 6)}, 0, 11},
        /* 2 */ {ELSE_IF, {condition(0)}, 0, 12},
        /* 3 */ {ELSE_IF, {}, 0, 13},
        /* 4 */ {ELSE_IF, {condition(1)}, 0, 14},
        /* 5 */ {ELSE, {}, 0, 15},
        /* 6 */ {END_IF, {}, 0, 16},
    });
    EXPECT_EQ(step(0), 0);
    EXPECT_EQ(t().nextInstruction, 6);      // no next branch: the END_IF
    EXPECT_EQ(t().ifDepth, 1);
    EXPECT_EQ(step(1), 0);
    EXPECT_EQ(t().nextInstruction, 4);
    EXPECT_EQ(t().ifDepth, 2);
    EXPECT_EQ(step(2), 0);
    EXPECT_EQ(t().nextInstruction, 6);      // ELSE_IF without its target: the frame's END_IF
    EXPECT_EQ(step(3), 0);
    EXPECT_EQ(t().nextInstruction, 4);      // without arguments: nothing
    EXPECT_EQ(step(4), 0);
    EXPECT_EQ(t().nextInstruction, 5);
    EXPECT_EQ(step(5), 0);
    EXPECT_EQ(t().nextInstruction, 6);
    EXPECT_EQ(step(6), 0);
    EXPECT_EQ(t().ifDepth, 1);
    EXPECT_EQ(s.reported(), 0);
}

TEST_F(FlowFaults, BlockCommandsOutsideTheirBlocks) {
    struct Case {
        InstrSpec instruction;
        int error;
    };
    const Case cases[] = {
        {{ELSE, {}, 0, 1}, 101300},
        {{END_IF, {}, 0, 1}, 101300},
        {{ELSE_IF, {condition(1)}, 0, 1}, 101300},
        {{IF_EXIT, {{0, 1, 0, B(1)}}, 0, 1}, 101300},
        {{END_LOOP, {}, 0, 1}, 108120},
        {{56, {}, 0, 1}, 101300},           // BREAK
        {{57, {{0, 1, 0, B(2)}}, 0, 1}, 101300},   // CONTINUE 2
    };
    for (const Case& c : cases) {
        ScriptScope scope;
        ASSERT_EQ(scope.load(catalogueCommands(), {c.instruction}), 0);
        scope.at(0);
        EXPECT_EQ(scope.task.handlerTables[1][0](), -1) << int(c.instruction.command);
        EXPECT_EQ(scope.reported(), c.error) << int(c.instruction.command);
    }
}

TEST_F(FlowFaults, ParameterCountsAboveSixteenAreCut) {
    std::vector<DescSpec> args = {{0, 3, 0, M("SUB")}};
    for (uint8_t k = 1; k <= 16; k++) args.push_back({k, 1, 0, B(static_cast<int8_t>(k))});
    // every count field at its largest: 31 integers, 7 * 4 + 3 reals, 31 texts
    const uint16_t packed = static_cast<uint16_t>(31 << 3 | 31 << 9 | 7 | 3 << 14);
    load({{GOSUB, args, packed, 10}, {ELSE, {}, 0, 11}}, {{"SUB", 1}});
    EXPECT_EQ(step(0), 0) << s.reported();
    ASSERT_EQ(t().callDepth, 1);
    const script::ParameterBlock& p = t().callFrames[1]->received;
    EXPECT_EQ(p.intCount, 16);
    EXPECT_EQ(p.realCount, 16);
    EXPECT_EQ(p.textCount, 16);
    EXPECT_EQ(p.ints[15], 16);
    EXPECT_EQ(p.realGiven[0], 0);
    EXPECT_EQ(t().nextInstruction, 1);
}

TEST_F(FlowFaults, ResolvedGotoLabelBeyondTheTableIsRefused) {
    load({{GOTO, {DescSpec{0, 3, 0, M("X"), int64_t(script::RESOLVED_LABEL_BASE) + 7}}, 0, 10}}, {{"X", 0}});
    EXPECT_EQ(step(0), -1);
    EXPECT_EQ(s.reported(), 108180);
    EXPECT_EQ(t().nextInstruction, 1);
}

TEST_F(FlowFaults, GotoDepthsAreSummedAndChecked) {
    load({{GOTO, {{0, 3, 0, M("DEEP")}}, 0, 10},
          {GOTO, {{0, 3, 0, M("EDGE")}}, 0, 11},
          {END_IF, {}, 0, 12},
          {IF, {condition(1), target(1, 0), target(2, 2)}, 0, 13}},
         {{"DEEP", 2, 0, 60, 0}, {"EDGE", 2, 0, 53, 60}});
    // a call is open whose caller had 10 IF blocks and 3 loops open
    ASSERT_EQ(script::ensureCallFrames(t(), 2), 0);
    t().callDepth = 1;
    t().callFrames[0]->savedIfDepth = 10;
    t().callFrames[0]->savedLoopDepth = 3;
    EXPECT_EQ(step(0), -1);                 // 60 + 10 IF blocks
    EXPECT_EQ(s.reported(), 101600);
    EXPECT_EQ(t().ifDepth, 0);
    EXPECT_EQ(t().nextInstruction, 1);
    EXPECT_EQ(step(1), 0) << s.reported();  // 53 + 10 and 60 + 3: exactly 63 each
    EXPECT_EQ(t().ifDepth, 63);
    EXPECT_EQ(t().loopDepth, 63);
    EXPECT_EQ(t().nextInstruction, 2);
    EXPECT_EQ(step(3), -1);                 // a 64th IF block
    EXPECT_EQ(s.reported(), 101600);
    EXPECT_EQ(step(2), 0);                  // the frames below the label's depth exist
    EXPECT_EQ(t().ifDepth, 62);
}
