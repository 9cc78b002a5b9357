// Flow control run as whole scripts: counted loops, BREAK and CONTINUE, IF blocks, calls and
// returns, GOTO into subroutines, WAIT and EXIT. Where no variable is needed the scripts are
// observed through the frames they take, the error lines and the task records.
#include <gtest/gtest.h>

#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

std::string lines(std::initializer_list<const char*> each) {
    std::string out;
    for (const char* l : each) out += std::string(l) + "\n";
    return out;
}

}  // namespace

// Each pass of the loop yields one frame, so the frame that reaches EXIT tells the passes run.
TEST(Loop, CountDecidesThePasses) {
    struct Case {
        const char* count;
        uint64_t frames;
    };
    // 0 skips the body; a negative count other than -1 runs it once
    const Case cases[] = {{"3", 4}, {"1", 2}, {"0", 1}, {"-5", 2}, {"2 + 2", 5}};
    for (const Case& c : cases) {
        ScriptRun run;
        std::string source = "SYSTEM_START:\n    loop " + std::string(c.count) +
                             "\n        WAIT frames=1\n    endloop\n    EXIT\n";
        ASSERT_TRUE(run.run(source)) << run.report();
        EXPECT_TRUE(run.exitReached) << c.count << "\n" << run.report();
        EXPECT_EQ(run.exitStatus, 0) << c.count;
        EXPECT_EQ(run.frames, c.frames) << "loop " << c.count;
        EXPECT_EQ(run.task("SYSTEM")->loopDepth, 0) << c.count;
    }
}

TEST(Loop, BreakTwoLeavesBothLoops) {
    ScriptRun run;
    ASSERT_TRUE(run.run(lines({"SYSTEM_START:",
                               "    loop 3",
                               "        loop",            // endless: only BREAK ends it
                               "            break 2",
                               "        endloop",
                               "        WAIT frames=10",  // after the inner loop: never reached
                               "    endloop",
                               "    WAIT frames=1",
                               "    EXIT"})))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.frames, 2u);
    EXPECT_EQ(run.task("SYSTEM")->loopDepth, 0);
}

TEST(Loop, ContinueCountsThePass) {
    // continue skips the WAIT of the body but still counts: 3 passes, no frame waited
    ScriptRun run;
    ASSERT_TRUE(run.run(lines({"SYSTEM_START:", "    loop 3", "        continue", "        WAIT frames=50",
                               "    endloop", "    EXIT"})))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.frames, 1u);
}

TEST(Loop, BreakInsideAnIfClosesTheIf) {
    ScriptRun run;
    ASSERT_TRUE(run.run(lines({"SYSTEM_START:", "    loop", "        if 1", "            break", "        endif",
                               "    endloop", "    WAIT frames=1", "    EXIT"})))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.task("SYSTEM")->ifDepth, 0);
    EXPECT_EQ(run.task("SYSTEM")->loopDepth, 0);
}

TEST(Wait, ZeroFramesAndZeroMillisecondsDoNotYield) {
    ScriptRun run;
    ASSERT_TRUE(run.run(lines({"SYSTEM_START:", "    loop 100", "        WAIT frames=0 ms=0", "        WAIT",
                               "    endloop", "    EXIT"})))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.frames, 1u);
}

TEST(Wait, FramesResumeThatManyPassesLater) {
    ScriptRun run;
    ASSERT_TRUE(run.run(lines({"SYSTEM_START:", "    WAIT frames=5", "    EXIT"}))) << run.report();
    EXPECT_TRUE(run.exitReached);
    EXPECT_EQ(run.frames, 6u);
}

// At 60 frames per second frames start 16 or 17 ms apart: 0, 16, 33, 49, 66, 83, 99, 116 ...
TEST(Wait, MillisecondsResumeInTheFirstFrameAtOrAfterTheTime) {
    struct Case {
        int ms;
        uint64_t frames;
    };
    const Case cases[] = {{99, 7}, {100, 8}, {116, 8}, {117, 9}, {1, 2}, {16, 2}, {17, 3}};
    for (const Case& c : cases) {
        ScriptRun run;
        ASSERT_TRUE(run.run("SYSTEM_START:\n    WAIT ms=" + std::to_string(c.ms) + "\n    EXIT\n")) << run.report();
        EXPECT_TRUE(run.exitReached) << c.ms;
        EXPECT_EQ(run.frames, c.frames) << "ms " << c.ms;
    }
}

TEST(Exit, EndsNormallyAndRecordsARestart) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n    EXIT restart=1\n    WAIT frames=1\n")) << run.report();
    EXPECT_TRUE(run.exitReached);
    EXPECT_TRUE(run.restartRequested);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.frames, 1u);
    EXPECT_TRUE(run.errorLines.empty()) << run.report();
}

TEST(Scheduler, RunningPastTheLastInstructionStopsWith900060) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n    WAIT frames=1\n")) << run.report();
    EXPECT_FALSE(run.exitReached);
    EXPECT_EQ(run.exitStatus, 3);
    ASSERT_TRUE(run.hasError(900060)) << run.report();
    EXPECT_NE(run.errorLines[0].find("main.zs"), std::string::npos) << run.errorLines[0];
    EXPECT_NE(run.errorLines[0].find("(1)"), std::string::npos) << run.errorLines[0];   // the index past the end
    EXPECT_EQ(run.frames, 2u);
}

namespace {

// A chain of `levels` subroutines D1 -> D2 -> ...; the deepest records the call depth.
std::string callChain(int levels) {
    std::string s = "global int depth = 0\nSYSTEM_START:\n    call D1\n    EXIT\n";
    for (int k = 1; k < levels; k++) s += "D" + std::to_string(k) + ":\n    call D" + std::to_string(k + 1) + "\n    return\n";
    s += "D" + std::to_string(levels) + ":\n    TASK_INFO result=depth callDepth\n    return\n";
    return s;
}

}  // namespace

TEST(Gosub, SixtyThreeLevelsWorkAndTheSixtyFourthIsRefused) {
    ScriptRun run;
    ASSERT_TRUE(run.run(callChain(63))) << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("depth"), 63);
    EXPECT_EQ(run.task("SYSTEM")->callDepth, 0);

    ASSERT_TRUE(run.run(callChain(64))) << run.report();
    EXPECT_FALSE(run.exitReached);
    EXPECT_EQ(run.exitStatus, 3);
    ASSERT_EQ(run.errorNumbers, std::vector<int>{101600}) << run.report();
    EXPECT_NE(run.errorLines[0].find("(64"), std::string::npos) << run.errorLines[0];
    EXPECT_EQ(run.task("SYSTEM")->callDepth, 63);
    EXPECT_EQ(run.intVariable("depth"), 0);
}

TEST(Gosub, ParametersAndResultsByKind) {
    ScriptRun run;
    ASSERT_TRUE(run.run("global int got[6] = 0\n"
                        "global real r = 0\n"
                        "global str s = \"\"\n"
                        "global str back = \"\"\n"
                        "SYSTEM_START:\n"
                        "    call F(1, \"a\", 2.5, 7)\n"
                        "    got[3] = $resultInt[1]\n"
                        "    got[4] = $resultIntCount\n"
                        "    back = $resultStr[1]\n"
                        "    call G\n"                      // the label alone: the parameters stay
                        "    EXIT\n"
                        "F:\n"
                        "    got[0] = $paramInt[1] + $paramInt[2] * 10\n"
                        "    got[1] = $paramIntCount * 100 + $paramRealCount * 10 + $paramStrCount\n"
                        "    r = $paramReal[1]\n"
                        "    s = $paramStr[1]\n"
                        "    return $paramInt[2] * 3, \"ok\"\n"
                        "G:\n"
                        "    got[5] = $paramIntCount\n"
                        "    return\n"))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("got", 0), 71);
    EXPECT_EQ(run.intVariable("got", 1), 211);
    EXPECT_EQ(run.realVariable("r"), 2.5);
    EXPECT_EQ(run.textVariable("s"), "a");
    EXPECT_EQ(run.intVariable("got", 3), 21);
    EXPECT_EQ(run.intVariable("got", 4), 1);
    EXPECT_EQ(run.textVariable("back"), "ok");
    // the call level's block keeps F's parameters; only the counts are G's
    EXPECT_EQ(run.intVariable("got", 5), 0);
    EXPECT_EQ(run.task("SYSTEM")->callFrames[1]->received.ints[1], 7);
    EXPECT_EQ(run.task("SYSTEM")->callFrames[1]->received.texts[0], "a");
}

TEST(Goto, IntoASubroutineAddsTheCallersDepths) {
    // the caller has one IF block and one loop open; INSIDE is one IF block deep in its file
    ScriptRun run;
    ASSERT_TRUE(run.run(lines({"global int d[3] = 0",
                               "SYSTEM_START:",
                               "    if 1",
                               "        loop 2",
                               "            call SUB",
                               "        endloop",
                               "    endif",
                               "SUB:",
                               "    if 1",
                               "        goto INSIDE",
                               "INSIDE:",
                               "        TASK_INFO result=d[0] ifDepth",
                               "        TASK_INFO result=d[1] loopDepth",
                               "        TASK_INFO result=d[2] callDepth",
                               "        EXIT",
                               "    endif"})))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("d", 0), 2);
    EXPECT_EQ(run.intVariable("d", 1), 1);
    EXPECT_EQ(run.intVariable("d", 2), 1);
}

TEST(If, BranchesAndExits) {
    struct Case {
        const char* a;
        const char* b;
        int64_t branch;
    };
    const Case cases[] = {{"1", "1", 1}, {"0", "1", 2}, {"0", "0", 3}, {"5 > 3", "0", 1}, {"2.5 < 1", "1", 2}};
    for (const Case& c : cases) {
        ScriptRun run;
        std::string source = "global int branch = 0\nglobal int a = 0\nSYSTEM_START:\n    if " + std::string(c.a) +
                             "\n        branch = 1\n    elseif " + c.b + "\n        branch = 2\n    else\n"
                             "        branch = 3\n    endif\n    a = 9\n    EXIT\n";
        ASSERT_TRUE(run.run(source)) << run.report();
        EXPECT_TRUE(run.exitReached) << run.report();
        EXPECT_EQ(run.intVariable("branch"), c.branch) << c.a << " / " << c.b;
        EXPECT_EQ(run.intVariable("a"), 9);
        EXPECT_EQ(run.task("SYSTEM")->ifDepth, 0);
    }
}

TEST(If, ExitLeavesSeveralBlocksAndRedoTestsAgain) {
    ScriptRun run;
    ASSERT_TRUE(run.run(lines({"global int n = 0",
                               "global int after = 0",
                               "SYSTEM_START:",
                               "    if 1",
                               "        if 1",
                               "            IF_EXIT levels=2",
                               "            n = 100",
                               "        endif",
                               "        n = 200",
                               "    endif",
                               "    if n < 70",                  // tested again 70 times without growing the depth
                               "        n += 1",
                               "        IF_REDO",
                               "    endif",
                               "    TASK_INFO result=after ifDepth",
                               "    EXIT"})))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("n"), 70);
    EXPECT_EQ(run.intVariable("after"), 0);
}

TEST(Loop, EndlessUntilBreakAndLoopPass) {
    ScriptRun run;
    ASSERT_TRUE(run.run(lines({"global int n = 0", "global int last = 0", "SYSTEM_START:", "    loop",
                               "        n += 1", "        last = $loopPass", "        if n == 1000", "            break",
                               "        endif", "    endloop", "    EXIT"})))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("n"), 1000);
    EXPECT_EQ(run.intVariable("last"), 1000);
}
