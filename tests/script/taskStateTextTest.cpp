// The saved task state text: a round trip of stacks, frames, text mark, next instruction and
// script; pass counts above 2^31 - 1 coming back negative; and the reader refusing every damaged
// text (prefixes, bad letters, depths above 63, scripts outside the list, unknown names) with the
// task left exactly as it was.
#include <gtest/gtest.h>

#include "script/runtimeTestSupport.h"
#include "script/tasks.h"

namespace {

using namespace rtest;

// Each test starts from one saved task record built in SetUp. Tests compare records through
// writeTaskStateText rather than field by field.
struct TaskStateText : ::testing::Test {
    ScriptScope s;
    // The record from createTaskRecord is held by unique_ptr, so it is deleted at the end of each
    // test.
    std::unique_ptr<script::TaskRecord> saved{script::createTaskRecord()};

    void SetUp() override {
        ASSERT_EQ(s.load(commandsWith(121, {}), {{0, {}, 0, 1}, {0, {}, 0, 2}, {0, {}, 0, 3}}), 0);
        // a task two IF blocks, one call and two loops deep in script 0
        script::TaskRecord& t = *saved;
        // The frame stacks are grown with the ensure calls before the depths are set, so each
        // depth refers to frames that exist.
        ASSERT_EQ(script::useScript(t, 0), 0);
        ASSERT_EQ(script::ensureIfFrames(t, 2), 0);
        ASSERT_EQ(script::ensureCallFrames(t, 2), 0);
        ASSERT_EQ(script::ensureLoopFrames(t, 2), 0);
        t.ifDepth = 2;
        *t.ifFrames[0] = {1, 10, 20};
        *t.ifFrames[1] = {2, 0xFFFFFFFFu, 0x12345678u};
        t.callDepth = 1;
        t.callFrames[0]->savedIfDepth = 1;
        t.callFrames[0]->savedLoopDepth = 2;
        t.callFrames[0]->returnInstruction = 77;
        t.callFrames[0]->returnScript = 0;
        t.loopDepth = 2;
        *t.loopFrames[0] = {0, 5, 9, 3, 10};
        *t.loopFrames[1] = {1, 6, 8, 0x80000005u, static_cast<uint64_t>(-1)};
        t.textMarkWord = 0xCAFEBABE;
        t.nextInstruction = 2;
    }

    std::string text() {
        std::string out;
        script::writeTaskStateText(*saved, out);
        return out;
    }
};

// The text carries the script only as a name, so stateOf also appends scriptNumber. Comparisons
// then catch a restore that lands on another script.
std::string stateOf(const script::TaskRecord& t) {
    std::string out;
    script::writeTaskStateText(t, out);
    return out + "|" + std::to_string(t.scriptNumber);
}

}  // namespace

TEST_F(TaskStateText, RoundTripRestoresStacksAndPlace) {
    const std::string state = text();
    // marker, depths and frames as letters, then the name as it is
    EXPECT_EQ(state.substr(0, 16), "abacadaeafagahai");
    // The script's name, main.zs, closes the text.
    EXPECT_EQ(state.substr(state.size() - 7), "main.zs");
    std::unique_ptr<script::TaskRecord> t(script::createTaskRecord());
    ASSERT_EQ(script::restoreTaskStateText(*t, state), 0) << s.reported();
    EXPECT_EQ(t->scriptNumber, 0);
    EXPECT_EQ(t->nextInstruction, 2);
    EXPECT_EQ(t->textMarkWord, 0xCAFEBABEu);
    ASSERT_EQ(t->ifDepth, 2);
    EXPECT_EQ(t->ifFrames[1]->savedLoopDepth, 2);
    EXPECT_EQ(t->ifFrames[1]->headInstruction, 0xFFFFFFFFu);
    EXPECT_EQ(t->ifFrames[1]->endInstruction, 0x12345678u);
    ASSERT_EQ(t->callDepth, 1);
    EXPECT_EQ(t->callFrames[0]->savedIfDepth, 1);
    EXPECT_EQ(t->callFrames[0]->savedLoopDepth, 2);
    EXPECT_EQ(t->callFrames[0]->returnInstruction, 77u);
    ASSERT_EQ(t->loopDepth, 2);
    EXPECT_EQ(t->loopFrames[0]->passCount, 3u);
    EXPECT_EQ(t->loopFrames[0]->passLimit, 10u);
    EXPECT_EQ(t->loopFrames[1]->bodyStart, 6u);
    EXPECT_EQ(t->loopFrames[1]->endInstruction, 8u);
    // only the low 32 bits are saved, and they come back sign-extended
    EXPECT_EQ(static_cast<int64_t>(t->loopFrames[1]->passCount), -2147483643);
    EXPECT_EQ(static_cast<int64_t>(t->loopFrames[1]->passLimit), -1);
    // Writing the restored record gives the same text and script number as the original, so the
    // round trip loses nothing else.
    EXPECT_EQ(stateOf(*t), stateOf(*saved));
    EXPECT_EQ(s.reported(), 0);
}

TEST_F(TaskStateText, ScriptNameMatchesWithoutCase) {
    std::string state = text();
    // Replacing the trailing name with capitals still finds script 0.
    state.replace(state.size() - 7, 7, "MAIN.ZS");
    std::unique_ptr<script::TaskRecord> t(script::createTaskRecord());
    EXPECT_EQ(script::restoreTaskStateText(*t, state), 0);
    EXPECT_EQ(t->scriptNumber, 0);
}

TEST_F(TaskStateText, EveryPrefixIsRefusedAndLeavesTheTaskAlone) {
    const std::string state = text();
    const std::string before = stateOf(*saved);
    // Every proper prefix, from empty to one byte short, must fail with 900000 and leave saved
    // unchanged. A partial read therefore may not leave any trace in the task.
    for (size_t n = 0; n < state.size(); n++) {
        s.at(0);
        EXPECT_EQ(script::restoreTaskStateText(*saved, state.substr(0, n)), -1) << n;
        EXPECT_EQ(s.reported(), 900000) << n;
        ASSERT_EQ(stateOf(*saved), before) << n;
    }
}

TEST_F(TaskStateText, DamagedTextsAreRefused) {
    const std::string state = text();
    const std::string before = stateOf(*saved);
    // positions: marker 0..15, ifDepth 16..17, IF frames 18..53, callDepth 54..55, call frame 56..75,
    // loopDepth 76..77, loop frames 78..145, text mark 146..153, next 154..161, name length 162..169
    struct Case {
        size_t at;
        std::string letters;
        int error;
        const char* what;
    };
    // Every damage but the unknown script name reports 900000. That last text is otherwise well
    // formed and reports 102130 instead.
    const Case cases[] = {
        {0, "ac", 900000, "marker"},
        {16, "ea", 900000, "ifDepth 64"},
        {16, "pp", 900000, "ifDepth 255"},
        {16, "dp", 900000, "ifDepth 63 with too few frames"},
        {18, "ea", 900000, "IF frame's savedLoopDepth 64"},
        {54, "ea", 900000, "callDepth 64"},
        {56, "ea", 900000, "call frame's savedIfDepth 64"},
        {58, "ea", 900000, "call frame's savedLoopDepth 64"},
        {68, "aaaaaaab", 900000, "returnScript 1, not in the list"},
        {76, "ea", 900000, "loopDepth 64"},
        {78, "ea", 900000, "loop frame's savedIfDepth 64"},
        {30, "q", 900000, "letter q"},
        {30, "A", 900000, "capital letter"},
        {150, "\x81", 900000, "a lead byte"},
        {162, "aaaaaaai", 900000, "name length 8 with 7 bytes left"},
        {162, "paaaaaaa", 900000, "name length above 2^31"},
        {170, "x", 102130, "unknown script name"},
    };
    for (const Case& c : cases) {
        std::string damaged = state;
        // Each replacement keeps the text length, so only the chosen bytes differ from a valid
        // text.
        ASSERT_LE(c.at + c.letters.size(), damaged.size()) << c.what;
        damaged.replace(c.at, c.letters.size(), c.letters);
        s.at(0);
        EXPECT_EQ(script::restoreTaskStateText(*saved, damaged), -1) << c.what;
        EXPECT_EQ(s.reported(), c.error) << c.what;
        // ASSERT stops at the first case that alters the task, since every later case compares
        // against the same before text.
        ASSERT_EQ(stateOf(*saved), before) << c.what;
    }
}

// Each stack is taken to a depth of 63. The call stack gets 64 frames, though only 63 are used.
TEST_F(TaskStateText, DeepestStacksRoundTrip) {
    script::TaskRecord& t = *saved;
    ASSERT_EQ(script::ensureIfFrames(t, 63), 0);
    ASSERT_EQ(script::ensureCallFrames(t, 64), 0);
    ASSERT_EQ(script::ensureLoopFrames(t, 63), 0);
    t.ifDepth = t.callDepth = t.loopDepth = 63;
    for (int k = 0; k < 63; k++) {
        *t.ifFrames[k] = {static_cast<uint8_t>(k), static_cast<uint32_t>(k), static_cast<uint32_t>(k + 1)};
        t.callFrames[k]->returnInstruction = static_cast<uint32_t>(1000 + k);
        *t.loopFrames[k] = {63, static_cast<uint32_t>(k), 1, static_cast<uint64_t>(k), 100};
    }
    std::unique_ptr<script::TaskRecord> fresh(script::createTaskRecord());
    ASSERT_EQ(script::restoreTaskStateText(*fresh, text()), 0) << s.reported();
    EXPECT_EQ(stateOf(*fresh), stateOf(t));
    // The last call frame comes back at index 62 with 1000 + 62 = 1062.
    EXPECT_EQ(fresh->callFrames[62]->returnInstruction, 1062u);
}
