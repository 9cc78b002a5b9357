// System variables read from their owners: time fields and the start-up stamp, call parameters and
// results, task start parameters, the text record, the task tree, mouse positions of windows 0..3,
// the key map, fixed numbers; indexes out of range read 0 or "".
#include <gtest/gtest.h>

#include <string>

#include "script/variableTestSupport.h"

namespace {

using namespace vtest;

// Reads a system text variable into a buffer of MAX_TEXT_SIZE bytes. A negative length from
// readSystemString becomes "<error>", so a test can tell a failed read from an empty text, which
// comes back as "".
std::string text(int number, int64_t index = 0) {
    char out[script::MAX_TEXT_SIZE];
    int n = script::readSystemString(number, index, out, sizeof out);
    return n < 0 ? "<error>" : std::string(out, static_cast<size_t>(n));
}

// Indexes 0..7 of variable 0 come from the virtual clock and 8..15 from the host's start-up stamp.
// Indexes 16 and -1 fall outside both ranges and read 0.
TEST(SystemVariablesTest, LocalTimeAndTheStartUpStamp) {
    testsupport::EngineScope scope;
    // the virtual clock starts at 2001-01-01 00:00:00, a Monday
    const int64_t now[8] = {2001, 1, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(script::readSystemInt(0, i), now[i]) << i;
    const uint32_t stamp[8] = {2024, 5, 3, 17, 8, 9, 10, 11};   // year, month, weekday, day, ...
    // The stamp is copied in stamp order, but the reads swap its third and fourth fields. stamp[3]
    // = 17, the day, comes out at index 10, and stamp[2] = 3, the weekday, at index 11.
    std::copy(std::begin(stamp), std::end(stamp), scope->host.startTimeStamp);
    const int64_t fields[8] = {2024, 5, 17, 3, 8, 9, 10, 11};   // index 10 day, 11 day of week
    for (int i = 0; i < 8; i++) EXPECT_EQ(script::readSystemInt(0, 8 + i), fields[i]) << 8 + i;
    EXPECT_EQ(script::readSystemInt(0, 16), 0);
    EXPECT_EQ(script::readSystemInt(0, -1), 0);
}

// Variables 53 to 69 read the parameter blocks of the call frame at callDepth 1 and the task's
// start parameters. Their indexes start at 1, so index 0 reads 0.
TEST(SystemVariablesTest, CallParametersResultsAndTaskParameters) {
    Program p;
    ASSERT_EQ(p.load({let(H(1000), 0, B(1))}), 0);
    script::TaskRecord& t = p.s.task;
    t.callDepth = 1;
    t.callFrames[1].reset(new script::CallFrame());
    script::ParameterBlock& in = t.callFrames[1]->received;
    in.intCount = 2;
    in.ints[0] = 11;
    in.ints[1] = 12;
    in.ints[2] = 13;                        // beyond the received count
    in.intGiven[0] = 1;
    in.textCount = 1;
    in.texts[0] = "param";
    in.textGiven[0] = 1;
    in.realCount = 1;
    in.reals[0] = 0.5;
    script::ParameterBlock& out = t.callFrames[1]->returned;
    out.intCount = 1;
    out.ints[0] = 99;
    out.intGiven[0] = 1;
    t.taskIntParams[0] = 5;
    t.taskStrParams[15] = "last";
    EXPECT_EQ(script::readSystemInt(53, 1), 11);
    EXPECT_EQ(script::readSystemInt(53, 2), 12);
    // Index 3 would be ints[2] = 13, but intCount is 2, so the read stops at the count and gives
    // 0.
    EXPECT_EQ(script::readSystemInt(53, 3), 0);
    EXPECT_EQ(script::readSystemInt(53, 0), 0);
    EXPECT_DOUBLE_EQ(script::readSystemReal(54, 1), 0.5);
    EXPECT_EQ(text(55, 1), "param");
    EXPECT_EQ(text(55, 2), "");
    // Variable 56 reads the intGiven flags by the same 1-based index. Index 1 is intGiven[0] = 1,
    // index 2 was never set, and 17 is outside the array; both read 0.
    EXPECT_EQ(script::readSystemInt(56, 1), 1);
    EXPECT_EQ(script::readSystemInt(56, 2), 0);
    EXPECT_EQ(script::readSystemInt(56, 17), 0);
    EXPECT_EQ(script::readSystemInt(57, 0), 2);
    EXPECT_EQ(script::readSystemInt(59, 0), 1);
    EXPECT_EQ(script::readSystemInt(60, 1), 99);
    EXPECT_EQ(script::readSystemInt(63, 1), 1);
    EXPECT_EQ(script::readSystemInt(64, 0), 1);
    // Task start parameters are 1-based too. Index 1 of 67 is taskIntParams[0] = 5, and index 16
    // of 69 is taskStrParams[15], the last one readable; index 17 gives 0 or "".
    EXPECT_EQ(script::readSystemInt(67, 1), 5);
    EXPECT_EQ(script::readSystemInt(67, 17), 0);
    EXPECT_EQ(text(69, 16), "last");
    EXPECT_EQ(text(69, 17), "");
    // no task: everything reads 0
    p.s.scope->tasks.currentTask = nullptr;
    EXPECT_EQ(script::readSystemInt(53, 1), 0);
    EXPECT_EQ(text(55, 1), "");
}

TEST(SystemVariablesTest, HostTextRecordTreesAndFixedNumbers) {
    testsupport::EngineScope scope;
    ASSERT_EQ(core::createTrees(scope->trees), 0);
    core::HostState& h = scope->host;
    for (int w = 0; w < 4; w++) {
        h.windows[w].mouseX = 10 + w;
        h.windows[w].mouseY = 20 + w;
    }
    // Variables 133..137 are mouse X and 138..142 are mouse Y. The first two of each group both
    // read window 0, then windows 0 to 3 follow, giving 10, 10, 11, 12, 13.
    const int64_t mouse[10] = {10, 10, 11, 12, 13, 20, 20, 21, 22, 23};   // 133 and 134 both window 0
    for (int i = 0; i < 10; i++) EXPECT_EQ(script::readSystemInt(133 + i, 0), mouse[i]) << 133 + i;
    h.frameCounter = 77;
    h.schedulerPassCounter = 78;
    EXPECT_EQ(script::readSystemInt(109, 0), 77);
    EXPECT_EQ(script::readSystemInt(110, 0), 78);
    EXPECT_EQ(script::readSystemInt(115, 0), h.screen.width);
    scope->commands.keyVariableMap[0] = 200;
    scope->commands.keyVariableMap[130] = 7;
    // The key map is read from variable 415 on: slot 0 at 415 and slot 130 at 415 + 130 = 545,
    // while 546 reads 0.
    EXPECT_EQ(script::readSystemInt(415, 0), 200);
    EXPECT_EQ(script::readSystemInt(545, 0), 7);
    EXPECT_EQ(script::readSystemInt(546, 0), 0);
    EXPECT_EQ(script::readSystemInt(49, 0), 999);
    EXPECT_EQ(script::readSystemInt(108, 0), 555);
    EXPECT_DOUBLE_EQ(script::readSystemReal(10, 0), 3.141592653589793);
    // An unknown number such as 999 reads 0 rather than failing.
    EXPECT_EQ(script::readSystemInt(999, 5), 0);

    script::TextRecord& tr = scope->runtime.text;
    // The text is four bytes, the last two forming one double-byte character. Variable 122 returns
    // the bytes as stored, and 123 returns the kinds record with its own length of 3.
    std::memcpy(tr.text, "ab\x82\xA0", 4);
    tr.textLength = 4;
    std::memcpy(tr.kinds, "112", 3);
    tr.kindLength = 3;
    EXPECT_EQ(text(122), "ab\x82\xA0");
    EXPECT_EQ(text(123), "112");

    // Variable 127 turns the index into a one-character text. 65 gives "A", while 0 and 256 fall
    // outside the range and give "".
    EXPECT_EQ(text(127, 65), "A");
    EXPECT_EQ(text(127, 0), "");
    EXPECT_EQ(text(127, 256), "");
    EXPECT_EQ(text(128), "W0");
    EXPECT_EQ(text(129), "S0");
    EXPECT_EQ(text(131), "M0");
    EXPECT_EQ(script::readSystemInt(126, 0), scope->trees.roots[core::TASK_TREE]->childCount);
    EXPECT_EQ(text(125), "");
    // Variable 125 gives the current task node's name and is empty while there is none. The
    // pointer is cleared again before the scope ends.
    scope->tasks.currentTaskNode = scope->trees.roots[core::TASK_TREE];
    EXPECT_EQ(text(125), scope->trees.roots[core::TASK_TREE]->name);
    scope->tasks.currentTaskNode = nullptr;
}

TEST(SystemVariablesTest, FileListIndexBeyondTheCountIsAnError) {
    testsupport::EngineScope scope;
    scope->input.fileList = {"a.png", "b.png"};
    // The count, not the list size, bounds the index. The list holds two names, but index 1 is
    // refused with report 107010.
    scope->input.fileListCount = 1;
    EXPECT_EQ(text(14, 0), "a.png");
    EXPECT_EQ(text(14, 1), "<error>");
    EXPECT_EQ(scope->errors.lastReportNumber, 107010);
}

// Each store converts the value to the type of the target variable, whatever type the store
// function takes.
TEST(SystemVariablesTest, ResultStoresFollowTheVariableType) {
    Program p;
    ASSERT_EQ(p.load({let(H(1000), 0, B(1))}), 0);
    defineInts(1000, {2});
    defineReals(1001, {});
    defineTexts(1002, {});
    EXPECT_EQ(script::storeIntResult(1000, 1, 5), 0);
    EXPECT_EQ(p.intAt(1000, 1), 5);
    EXPECT_EQ(script::storeIntResult(1000, 2, 5), 0);   // outside: ignored
    EXPECT_EQ(script::storeRealResult(1000, 0, -2.9), 0);
    // A real stored into an int variable is truncated toward zero: -2.9 becomes -2.
    EXPECT_EQ(p.intAt(1000, 0), -2);
    EXPECT_EQ(script::storeIntResult(1001, 0, 3), 0);
    EXPECT_DOUBLE_EQ(p.realAt(1001, 0), 3.0);
    EXPECT_EQ(script::storeIntResult(1002, 0, -7), 0);
    EXPECT_EQ(p.textAt(1002, 0), "-7");
    EXPECT_EQ(script::storeTextResult(1002, 0, "xyz", 3), 0);
    EXPECT_EQ(p.textAt(1002, 0), "xyz");
    EXPECT_EQ(script::storeTextResult(1000, 0, "0x10", 4), 0);
    // Text stored into an int variable is parsed as a number, hexadecimal prefix included, so
    // "0x10" gives 16.
    EXPECT_EQ(p.intAt(1000, 0), 16);
    // Variable 49, which reads the fixed number 999, refuses a store with -1 and report 101150.
    // Number 1500, which the test never defines, fails with 108010, while number -1 returns 0 with
    // nothing stored.
    EXPECT_EQ(script::storeIntResult(49, 0, 1), -1);
    EXPECT_EQ(p.reported(), 101150);
    EXPECT_EQ(script::storeIntResult(1500, 0, 1), -1);
    EXPECT_EQ(p.reported(), 108010);
    EXPECT_EQ(script::storeIntResult(-1, 0, 1), 0);
}

}  // namespace
