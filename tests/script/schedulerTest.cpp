// The scheduler and the task commands run as whole scripts: run order by order value, run-again
// passes and their threshold, ending tasks (by name, themselves, by RETURN), SYSTEM's protection.
// Run order is observed through tasks that end each other: whichever runs first wins.
#include <gtest/gtest.h>

#include "core/objectTree.h"
#include "script/runtimeTestSupport.h"
#include "script/tasks.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

// SYSTEM starts tasks a and b (they first run in the next frame) and waits; a ends b and b ends a.
std::string rivals(const std::string& orderA, const std::string& orderB) {
    return "SYSTEM_START:\n"
           "    TASK_START name=\"a\" label=\"A\"" + orderA + "\n"
           "    TASK_START name=\"b\" label=\"B\"" + orderB + "\n"
           "    WAIT frames=1000\n"
           "A:\n    TASK_END name=\"b\"\n    WAIT frames=1000\n"
           "B:\n    TASK_END name=\"a\"\n    WAIT frames=1000\n";
}

}  // namespace

TEST(Scheduler, HigherOrderRunsFirstAndEqualOrderRunsTheLaterTaskFirst) {
    struct Case {
        const char* orderA;
        const char* orderB;
        const char* survivor;
    };
    const Case cases[] = {
        {" order=10", " order=5", "a"},
        {" order=5", " order=10", "b"},
        {" order=7", " order=7", "b"},     // b was created later
        {"", "", "b"},                     // both at the default order 1
        {" order=-3", "", "b"},
    };
    for (const Case& c : cases) {
        ScriptRun run;
        ASSERT_TRUE(run.run(rivals(c.orderA, c.orderB), testsupport::withFrames(3))) << run.report();
        EXPECT_TRUE(run.errorLines.empty()) << run.report();
        const std::string lost = std::string(c.survivor) == "a" ? "b" : "a";
        EXPECT_NE(run.task(c.survivor), nullptr) << c.orderA << " /" << c.orderB;
        EXPECT_EQ(run.task(lost), nullptr) << c.orderA << " /" << c.orderB;
    }
}

TEST(Scheduler, OrderOperatorsMoveAnExistingTask) {
    struct Case {
        const char* change;
        int64_t order;
    };
    // subtraction, product and quotient at or below 0 become 1; division by 0 keeps the order
    const Case cases[] = {{"order=3", 3},  {"order+=4", 14}, {"order-=4", 6},  {"order-=10", 1}, {"order-=99", 1},
                          {"order*=3", 30}, {"order*=-1", 1}, {"order/=3", 3},  {"order/=0", 10}, {"order/=-2", 1}};
    for (const Case& c : cases) {
        ScriptRun run;
        std::string source = "SYSTEM_START:\n    TASK_START name=\"t\" label=\"T\" order=10\n    TASK_START name=\"t\" " +
                             std::string(c.change) + "\n    EXIT\nT:\n    WAIT frames=9\n";
        ASSERT_TRUE(run.run(source)) << run.report();
        ASSERT_NE(run.taskNode("t"), nullptr) << c.change << run.report();
        EXPECT_EQ(run.taskNode("t")->order, c.order) << c.change;
    }
}

TEST(Scheduler, EndingSeveralSiblingsKeepsTheWalkOnTheRest) {
    // a (order 30) ends b and c; d (order 5) must still run in the same pass
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    TASK_START name=\"a\" label=\"A\" order=30\n"
                        "    TASK_START name=\"b\" label=\"IDLE\" order=20\n"
                        "    TASK_START name=\"c\" label=\"IDLE\" order=10\n"
                        "    TASK_START name=\"d\" label=\"IDLE\" order=5\n"
                        "    WAIT frames=1000\n"
                        "A:\n    TASK_END name=\"c\"\n    TASK_END name=\"b\"\n    WAIT frames=1000\n"
                        "IDLE:\n    WAIT frames=1000\n",
                        testsupport::withFrames(2)))
        << run.report();
    EXPECT_TRUE(run.errorLines.empty()) << run.report();
    EXPECT_EQ(run.task("b"), nullptr);
    EXPECT_EQ(run.task("c"), nullptr);
    ASSERT_NE(run.task("d"), nullptr);
    EXPECT_EQ(run.task("d")->lastPass, 2u);
    EXPECT_EQ(run.task("a")->lastPass, 2u);
}

TEST(Scheduler, RunNowRunsASecondPassInTheSameFrame) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    TASK_START name=\"t\" label=\"T\" runNow\n"
                        "    WAIT frames=3\n"
                        "    EXIT\n"
                        "T:\n    WAIT frames=1000\n"))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    // the second pass of frame 1 runs t and counts down SYSTEM's wait as well
    EXPECT_EQ(run.frames, 3u);
    EXPECT_EQ(run.passes, 4u);
    ASSERT_NE(run.task("t"), nullptr);
    EXPECT_EQ(run.task("t")->waitFrames, 998u);   // its WAIT ran in pass 2 and passes 3 and 4 counted
}

TEST(Scheduler, RunAgainThresholdSkipsTasksAboveItInTheNextPass) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    TASK_START name=\"x\" label=\"LOOPER\" order=60\n"
                        "    TASK_START name=\"w\" label=\"LOOPER\" order=31\n"
                        "    TASK_START name=\"z\" label=\"LOOPER\" order=30\n"
                        "    TASK_START name=\"y\" label=\"LOOPER\" order=10\n"
                        "    WAIT frames=1\n"
                        "    TASK_START name=\"y\" order=30 runNow\n"   // with runNow the order is the threshold
                        "    WAIT frames=1000\n"
                        "LOOPER:\n    loop\n        WAIT frames=1\n    endloop\n",
                        testsupport::withFrames(2)))
        << run.report();
    EXPECT_TRUE(run.errorLines.empty()) << run.report();
    EXPECT_EQ(run.passes, 3u);
    ASSERT_NE(run.taskNode("y"), nullptr);
    EXPECT_EQ(run.taskNode("y")->order, 10);   // not changed by the threshold
    EXPECT_EQ(run.task("x")->lastPass, 2u);    // above 30: skipped in pass 3
    EXPECT_EQ(run.task("w")->lastPass, 2u);    // just above
    EXPECT_EQ(run.task("z")->lastPass, 3u);    // equal to the threshold: runs
    EXPECT_EQ(run.task("y")->lastPass, 3u);
    EXPECT_EQ(run.task("SYSTEM")->lastPass, 2u);
    EXPECT_EQ(run.engine->tasks.runAgainThreshold, 0);
}

TEST(Scheduler, DisabledAndPausedTasksDoNotRun) {
    struct Case {
        const char* switches;
        bool runs;
    };
    const Case cases[] = {{"", true}, {" enabled=0", false}, {" running=0", false}, {" enabled=2 running=1", false},
                          {" enabled=3 running=1", true}};
    for (const Case& c : cases) {
        ScriptRun run;
        ASSERT_TRUE(run.run("SYSTEM_START:\n    TASK_START name=\"t\" label=\"T\"" + std::string(c.switches) +
                                "\n    WAIT frames=5\n    EXIT\nT:\n    WAIT frames=1000\n"))
            << run.report();
        ASSERT_NE(run.task("t"), nullptr) << c.switches;
        EXPECT_EQ(run.task("t")->lastPass != 0, c.runs) << c.switches;
    }
}

TEST(TaskEnd, SystemCannotEnd) {
    for (const char* line : {"TASK_END name=\"SYSTEM\"", "TASK_END", "TASK_END name=\"\""}) {
        ScriptRun run;
        ASSERT_TRUE(run.run("SYSTEM_START:\n    " + std::string(line) + "\n    EXIT\n")) << run.report();
        EXPECT_FALSE(run.exitReached) << line;
        EXPECT_EQ(run.exitStatus, 3) << line;
        EXPECT_TRUE(run.hasError(101420)) << line << run.report();
        EXPECT_NE(run.task("SYSTEM"), nullptr);
    }
}

TEST(TaskEnd, EndingItselfStopsAtOnce) {
    // the instruction after TASK_END would stop the program with 108180
    for (const char* line : {"TASK_END name=\"t\"", "TASK_END", "return"}) {
        ScriptRun run;
        ASSERT_TRUE(run.run("SYSTEM_START:\n    TASK_START name=\"t\" label=\"T\"\n    WAIT frames=3\n    EXIT\nT:\n    " +
                            std::string(line) + "\n    goto (\"NOWHERE\" + $taskName)\n"))
            << run.report();
        EXPECT_TRUE(run.exitReached) << line << run.report();
        EXPECT_TRUE(run.errorLines.empty()) << line << run.report();
        EXPECT_EQ(run.task("t"), nullptr) << line;
    }
}

TEST(TaskEnd, MissingTaskAndGroupNamesAreRefused) {
    struct Case {
        const char* line;
        int error;
    };
    const Case cases[] = {{"TASK_END name=\"ghost\"", 101400},
                          {"TASK_START name=\"ghost\" enabled=1", 101400},
                          {"TASK_START name=\"g/\" label=\"SYSTEM_START\"", 101293},
                          {"TASK_START name=\"t\" label=(\"NO_SUCH\" + $taskName)", 108180}};
    for (const Case& c : cases) {
        ScriptRun run;
        ASSERT_TRUE(run.run("SYSTEM_START:\n    " + std::string(c.line) + "\n    EXIT\n")) << run.report();
        EXPECT_EQ(run.exitStatus, 3) << c.line;
        ASSERT_FALSE(run.errorNumbers.empty()) << c.line;
        EXPECT_EQ(run.errorNumbers[0], c.error) << c.line << run.report();
    }
}

TEST(Return, WithoutACallInSystemIsAnError) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n    return\n    EXIT\n")) << run.report();
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_TRUE(run.hasError(101300)) << run.report();
}

TEST(Scheduler, ARestartedTaskStartsAfreshAtTheLabel) {
    // t is restarted from inside a call and a loop: the new start has no call and no loop open
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    TASK_START name=\"t\" label=\"T\"\n"
                        "    WAIT frames=2\n"
                        "    TASK_START name=\"t\" label=\"U\" int1=4\n"
                        "    WAIT frames=2\n"
                        "    EXIT\n"
                        "T:\n    call SUB\nSUB:\n    loop\n        WAIT frames=1\n    endloop\n"
                        "U:\n    WAIT frames=1000\n"))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    const script::TaskRecord* t = run.task("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->callDepth, 0);
    EXPECT_EQ(t->loopDepth, 0);
    EXPECT_EQ(t->taskIntParams[0], 4);
}

TEST(Scheduler, MillisecondWaitHoldsAcrossTheClockWrap) {
    // the wait ends 100 ms later even though its end time wrapped past 0
    ScriptRun run;
    testsupport::ScriptRunOptions options;
    options.clockStart = 0xFFFFFFFFu - 40;
    ASSERT_TRUE(run.run("SYSTEM_START:\n    WAIT ms=100\n    EXIT\n", options)) << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_GE(run.frames, 7u);
    EXPECT_LE(run.frames, 9u);
}

TEST(Scheduler, DevelopmentModeCountsInstructions) {
    ScriptRun run;
    testsupport::ScriptRunOptions options;
    options.projectSettings = "developmentMode = 1\n";
    ASSERT_TRUE(run.run("SYSTEM_START:\n    loop 3000\n        WAIT frames=0\n    endloop\n    EXIT\n", options))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.engine->tasks.instructionCounter, 6002u);
    // the cursor stays in one corner: no question is asked
    EXPECT_EQ(run.stderrText.find("zethra: message:"), std::string::npos) << run.report();
}

TEST(CornerCheck, AllFourCornersAskToStop) {
    struct Case {
        const char* answer;
        uint8_t stop;
    };
    for (const Case& c : {Case{"yes", 1}, Case{"no", 0}}) {
        testsupport::EngineScope scope;
        scope->platform.answers = {c.answer};
        core::WindowRecord& w0 = scope->host.windows[0];
        w0.width = 800;
        w0.height = 600;
        struct Point {
            int x, y;
            uint8_t flags;
        };
        // the corners are 9 pixels wide; the centre and points just outside count for nothing
        const Point points[] = {{9, 9, 0}, {400, 300, 0}, {8, 8, 1}, {790, 590, 1}, {0, 591, 3},
                                {791, 0, 7}, {799, 599, 0}};
        for (const Point& p : points) {
            w0.mouseX = p.x;
            w0.mouseY = p.y;
            script::cornerCheck();
            EXPECT_EQ(scope->tasks.cornerFlags, p.flags) << p.x << "," << p.y;
        }
        EXPECT_EQ(scope->host.stopRequested, c.stop) << c.answer;
    }
}

TEST(PauseWrapper, YieldsOnTheSameInstructionWhilePaused) {
    rtest::ScriptScope s;
    ASSERT_EQ(s.load(rtest::commandsWith(121, {{104, {"WAIT", {{"frames", 0, 0}, {"ms", 0, 0}}}}}),
                     {{104, {{0, 1, 0, rtest::B(5)}}, 0, 1}}),
              0);
    s.scope->host.runWhileInactive = 0;
    s.scope->host.windows[0].active = 0;
    s.at(0);
    s.task.nextInstruction = 1;
    EXPECT_EQ(script::pauseWrapper(), 1);
    EXPECT_EQ(s.task.nextInstruction, 0);   // the instruction runs again after the pause
    EXPECT_EQ(s.task.waitFrames, 0u);
    EXPECT_EQ(s.scope->host.pausedInactive, 1);
    s.scope->host.windows[0].active = 1;
    s.task.nextInstruction = 1;
    EXPECT_EQ(script::pauseWrapper(), -1);  // the pause is over: WAIT runs and yields
    EXPECT_EQ(s.task.waitFrames, 5u);
    EXPECT_EQ(s.scope->host.pausedInactive, 0);
}
