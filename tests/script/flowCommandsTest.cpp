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
