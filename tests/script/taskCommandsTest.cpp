// TASK_INFO and the saved task state through scripts: every selector, a missing task, the line of
// a task that has not run yet, and a task moved to another's place with its saved state text.
#include <gtest/gtest.h>

#include "script/tasks.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

}  // namespace

TEST(TaskInfo, SelectorsOfAnotherTask) {
    ScriptRun run;
    ASSERT_TRUE(run.run({{"main.zs",
                          "global int v[12] = 0\n"
                          "global str where = \"\"\n"
                          "global str base = \"\"\n"
                          "SYSTEM_START:\n"
                          "    TASK_START name=\"t\" label=\"T\" order=42 running=1\n"
                          "    WAIT frames=2\n"
                          "    TASK_INFO name=\"t\" result=v[0] exists\n"
                          "    TASK_INFO name=\"t\" result=v[1] enabled\n"
                          "    TASK_INFO name=\"t\" result=v[2] running\n"
                          "    TASK_INFO name=\"t\" result=v[3] order\n"
                          "    TASK_INFO name=\"t\" result=v[4] script\n"
                          "    TASK_INFO name=\"t\" result=v[5] line\n"
                          "    TASK_INFO name=\"t\" result=v[6] ifDepth\n"
                          "    TASK_INFO name=\"t\" result=v[7] callDepth\n"
                          "    TASK_INFO name=\"t\" result=v[8] loopDepth\n"
                          "    TASK_INFO name=\"t\" result=v[9] baseScript\n"
                          "    TASK_INFO name=\"t\" result=v[10] baseLine\n"
                          "    TASK_INFO name=\"t\" result=where sourceName\n"
                          "    TASK_INFO name=\"t\" result=base baseSourceName\n"
                          "    TASK_INFO result=v[11] line\n"     // the current task: this instruction's line
                          "    EXIT\n"},
                         {"other.zs",
                          "T:\n"
                          "    if 1\n"
                          "        call SUB\n"                    // line 3
                          "    endif\n"
                          "SUB:\n"
                          "    loop\n"
                          "        WAIT frames=1\n"               // line 7
                          "    endloop\n"}}))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    const int64_t expected[12] = {1, 1, 1, 42, 1, 7, 1, 1, 1, 1, 3, 20};
    for (int k = 0; k < 12; k++) EXPECT_EQ(run.intVariable("v", k), expected[k]) << "v[" << k << "]";
    // sourceName and baseSourceName both give other.zs, since the call stays within one script.
    EXPECT_EQ(run.textVariable("where"), "other.zs");
    EXPECT_EQ(run.textVariable("base"), "other.zs");
}

// Asking about a task that does not exist writes zero or the empty text for each result type
// instead of failing. This overwrites the initial 7, 2.5 and "x".
TEST(TaskInfo, MissingTaskGivesZeroOrEmpty) {
    ScriptRun run;
    ASSERT_TRUE(run.run("global int n = 7\nglobal real r = 2.5\nglobal str s = \"x\"\n"
                        "SYSTEM_START:\n"
                        "    TASK_INFO name=\"ghost\" result=n exists\n"
                        "    TASK_INFO name=\"ghost\" result=r order\n"
                        "    TASK_INFO name=\"ghost\" result=s sourceName\n"
                        "    EXIT\n"))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("n"), 0);
    EXPECT_EQ(run.realVariable("r"), 0.0);
    EXPECT_EQ(run.textVariable("s"), "");
}

TEST(TaskInfo, ExistsIntoARealVariable) {
    ScriptRun run;
    // With the empty name, exists still reports 1, and storing this int selector into a real
    // variable gives 1.0.
    ASSERT_TRUE(run.run("global real r = 0\nSYSTEM_START:\n    TASK_INFO name=\"\" result=r exists\n    EXIT\n"))
        << run.report();
    EXPECT_EQ(run.realVariable("r"), 1.0) << run.report();
}

TEST(TaskInfo, LineOfATaskThatHasNotRunIsItsFirstInstructions) {
    // t is started at the first instruction of its script and asked about before it ran
    ScriptRun run;
    ASSERT_TRUE(run.run({{"a.zs",
                          "global int line = -1\n"
                          "SYSTEM_START:\n"
                          "    TASK_START name=\"t\" label=\"T\"\n"
                          "    TASK_INFO name=\"t\" result=line line\n"
                          "    EXIT\n"},
                         {"b.zs", "// task t\n\nT:\n    WAIT frames=1\n"}}))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("line"), 4);
}

// t is saved after three frames inside SUB's loop and then ended. u is started from that text
// rather than at its label U, so u's depths copy t's: one if, one call, one loop.
TEST(TaskState, SavedTextMovesAnotherTaskToTheSamePlace) {
    ScriptRun run;
    ASSERT_TRUE(run.run("global str state = \"\"\n"
                        "global int depth[3] = 0\n"
                        "global int pass = 0\n"
                        "SYSTEM_START:\n"
                        "    TASK_START name=\"t\" label=\"T\"\n"
                        "    WAIT frames=3\n"
                        "    TASK_INFO name=\"t\" result=state state\n"
                        "    TASK_END name=\"t\"\n"
                        "    TASK_START name=\"u\" label=\"U\" state=state\n"
                        "    TASK_INFO name=\"u\" result=depth[0] ifDepth\n"
                        "    TASK_INFO name=\"u\" result=depth[1] callDepth\n"
                        "    TASK_INFO name=\"u\" result=depth[2] loopDepth\n"
                        "    WAIT frames=1000\n"
                        "T:\n"
                        "    if 1\n"
                        "        call SUB\n"
                        "    endif\n"
                        "SUB:\n"
                        "    loop 1000\n"
                        "        WAIT frames=1\n"
                        "        pass = $loopPass\n"
                        "    endloop\n"
                        "U:\n"
                        "    WAIT frames=1000\n",
                        testsupport::withFrames(6)))
        << run.report();
    EXPECT_TRUE(run.errorLines.empty()) << run.report();
    EXPECT_EQ(run.intVariable("depth", 0), 1);
    EXPECT_EQ(run.intVariable("depth", 1), 1);
    EXPECT_EQ(run.intVariable("depth", 2), 1);
    // After TASK_END, t is gone, while u lives on with loopDepth 1.
    EXPECT_EQ(run.task("t"), nullptr);
    ASSERT_NE(run.task("u"), nullptr);
    // u goes on where t was: in the loop, counting the passes on from t's
    EXPECT_EQ(run.intVariable("pass"), 3);
    EXPECT_EQ(run.task("u")->loopDepth, 1);
}

TEST(TaskState, BadSavedTextStopsWith900000) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    TASK_START name=\"t\" label=\"T\"\n"
                        "    TASK_START name=\"t\" state=\"abacadaeafagahaiazzz\"\n"
                        "    EXIT\n"
                        "T:\n    WAIT frames=1000\n"))
        << run.report();
    // Exit status 3 and report 900000 show that the damaged state text stopped the run. The t
    // already started keeps its place, with no loop frames.
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_TRUE(run.hasError(900000)) << run.report();
    ASSERT_NE(run.task("t"), nullptr);
    EXPECT_EQ(run.task("t")->loopDepth, 0);
}

// A task name without path syntax (no "/", "." or ":") is taken whole, spaces included; once a
// name is a path, a segment with a space reports 100242 naming the path.
TEST(TaskNames, SpacesInPlainNamesButNotInPaths) {
    // Each name is quoted into the generated script for TASK_START, TASK_INFO and TASK_END, so all
    // three commands must resolve it alike.
    struct Case {
        const char* name;
        int error;                          // 0: the task runs and can be asked about and ended
    } cases[] = {
        {"my clock", 0},
        {"clock.2", 0},                     // a path without a space
        {"my clock.2", 100242},
        {"clock/ 2", 100242},
    };
    for (const Case& c : cases) {
        const std::string quoted = std::string("\"") + c.name + "\"";
        ScriptRun run;
        ASSERT_TRUE(run.run("global int ticks = 0\n"
                            "global int seen = 0\n"
                            "SYSTEM_START:\n"
                            "    TASK_START name=" + quoted + " label=\"TICK\"\n"
                            "    WAIT frames=3\n"
                            "    TASK_INFO name=" + quoted + " result=seen exists\n"
                            "    TASK_END name=" + quoted + "\n"
                            "    EXIT\n"
                            "TICK:\n"
                            "    loop\n"
                            "        ticks += 1\n"
                            "        WAIT frames=1\n"
                            "    endloop\n"))
            << run.report();
        // For an accepted name, the task loops, adding 1 to ticks each frame for three frames.
        // TASK_INFO then finds it, and it is gone after TASK_END.
        if (c.error == 0) {
            EXPECT_TRUE(run.exitReached) << c.name << "\n" << run.report();
            EXPECT_EQ(run.intVariable("seen"), 1) << c.name;
            EXPECT_GE(run.intVariable("ticks"), 2) << c.name << ": the task ran";
            EXPECT_EQ(run.task(c.name), nullptr) << c.name << ": TASK_END found it";
        } else {
            // For a refused name, the only error is the expected one, and the task body never ran,
            // so ticks stays 0.
            EXPECT_EQ(run.errorNumbers, std::vector<int>{c.error}) << c.name << "\n" << run.report();
            EXPECT_EQ(run.intVariable("ticks"), 0) << c.name;
        }
    }
}
