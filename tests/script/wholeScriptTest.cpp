// Whole games run through the harness: the hello example, and a script of the kind a game's
// SYSTEM task runs (a menu table in variables, loops, subroutines, helper tasks, waits) to its
// EXIT; the same script with a fault stops with its error line and exit status 3.
#include <gtest/gtest.h>

#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

// A title menu walked by a scripted "player" task; a clock task counts frames; the menu's choice
// runs a chapter that loops over a table of scenes through a subroutine.
const char* const SAMPLE = R"(// sample: the shape of a game's SYSTEM task
global str menu[3] = ""
global int choice = -1
global int ticks = 0
global int scenesShown = 0
global int total = 0
const SCENES = 4

SYSTEM_START:
    menu[0] = "start"
    menu[1] = "load"
    menu[2] = "quit"
    TASK_START name="clock" label="CLOCK" order=50
    TASK_START name="player" label="PLAYER" order=10
    loop
        if choice >= 0
            break
        endif
        WAIT frames=1
    endloop
    SYSTEM_CALL function=52 s1="menu: " + menu[choice]
    if menu[choice] == "start"
        call CHAPTER(SCENES)
    elseif menu[choice] == "quit"
        EXIT
    endif
    TASK_END name="clock"
    SYSTEM_CALL function=52 s1="scenes " + scenesShown + " total " + total + " ticks " + ticks
    EXIT

CLOCK:
    loop
        ticks += 1
        WAIT frames=1
    endloop

PLAYER:
    WAIT frames=5
    choice = 0
    return

CHAPTER:
    loop $paramInt[1]
        call SCENE($loopPass * 10)
        total += $resultInt[1]
        WAIT ms=50
    endloop
    return

SCENE:
    scenesShown += 1
    SYSTEM_CALL function=52 s1="scene " + $paramInt[1]
    return $paramInt[1] + 1
)";

}  // namespace

TEST(WholeScript, HelloExampleWritesItsGreetingAndEnds) {
    const std::string folder = std::string(ZETHRA_SOURCE_DIR) + "/examples/hello/";
    const std::string source = testsupport::readFile(folder + "main.zs");
    ASSERT_FALSE(source.empty());
    testsupport::ScriptRunOptions options;
    options.projectSettings = testsupport::readFile(folder + "project.ini");
    ScriptRun run;
    ASSERT_TRUE(run.run({{"main.zs", source}}, options)) << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.errorLines.empty()) << run.report();
    EXPECT_NE(run.debugLog.find("hello"), std::string::npos) << run.report();
    EXPECT_NE(run.debugLog.find("hello: done after 3 greetings"), std::string::npos) << run.report();
    EXPECT_EQ(run.intVariable("greetings"), 3);
}

TEST(WholeScript, SampleGameRunsToItsExit) {
    ScriptRun run;
    ASSERT_TRUE(run.run(SAMPLE)) << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.errorLines.empty()) << run.report();
    EXPECT_NE(run.debugLog.find("menu: start"), std::string::npos) << run.report();
    EXPECT_NE(run.debugLog.find("scene 40"), std::string::npos) << run.report();
    EXPECT_NE(run.debugLog.find("scenes 4 total 104"), std::string::npos) << run.report();
    EXPECT_EQ(run.intVariable("scenesShown"), 4);
    EXPECT_EQ(run.intVariable("total"), 104);
    EXPECT_GT(run.intVariable("ticks"), 10);
    EXPECT_EQ(run.task("clock"), nullptr);
    EXPECT_EQ(run.task("player"), nullptr);   // its top-level return ended it
}

TEST(WholeScript, AnErrorStopsTheSampleWithItsLine) {
    // the player picks a menu entry that does not exist: an index error in SYSTEM's next read
    std::string faulty = SAMPLE;
    faulty.replace(faulty.find("choice = 0"), 10, "choice = 7");
    ScriptRun run;
    ASSERT_TRUE(run.run(faulty)) << run.report();
    EXPECT_FALSE(run.exitReached);
    EXPECT_EQ(run.exitStatus, 3);
    ASSERT_FALSE(run.errorLines.empty()) << run.report();
    EXPECT_EQ(run.errorNumbers[0], 107010) << run.report();
    EXPECT_EQ(run.debugLog.find("menu:"), std::string::npos) << run.report();
}
