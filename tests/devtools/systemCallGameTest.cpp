// Whole program: a game compiled by ztcom from text calls the tokeniser and writes what it got to
// the debug log; the development trace reaches the same log only when zethra.ini asks for it.
#include <gtest/gtest.h>

#include <string>

#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

// The rule line of the log header: "//" and 76 dashes, 78 characters in all, both above and below
// the stamp line.
const std::string RULE = "//" + std::string(76, '-');

const char* const SCRIPT =
    "global str tokens[6] = \"\"\n"
    "global int classes[6] = -1\n"
    "global int state = 0\n"
    "global int count = 0\n"
    "SYSTEM_START:\n"
    "    SYSTEM_CALL function=22 result=count p2=`tokens[0] p3=`classes[0] p4=`state s1=\"a+=1; b\"\n"
    "    SYSTEM_CALL function=52 s1=\"count \" + count + \" state \" + state\n"
    "    SYSTEM_CALL function=52 s1=tokens[0] + \"|\" + tokens[1] + \"|\" + tokens[2] + \"|\" + tokens[3]\n"
    "    SYSTEM_CALL function=52 s1=\"\" + classes[0] + \" \" + classes[1] + \" \" + classes[2] + \" \" + classes[3]\n"
    "    SYSTEM_CALL function=22 result=count p2=`tokens[0] p3=`classes[0] p4=`state s1=\"x /* open\"\n"
    "    SYSTEM_CALL function=52 s1=\"count \" + count + \" state \" + state\n"
    "    SYSTEM_CALL function=22 result=count p2=`tokens[0] p3=`classes[0] p4=`state s1=\"still */ y;\"\n"
    "    SYSTEM_CALL function=52 s1=\"count \" + count + \" state \" + state + \" \" + tokens[0]\n"
    "    EXIT\n";

// status stays -1 when the compile fails; err then holds the compiler's errors, otherwise the
// program's stderr.
struct GameRun {
    int status = -1;
    std::string err, log;
};

// The TempDirs go away when this returns, so the log and stderr are read into the result first.
// The project compiles in place, with the same folder as source and output, and then runs headless
// on the virtual clock for 5 frames.
GameRun runGame(bool trace) {
    testsupport::TempDir game, runtime, logs;
    game.write("project.ini", "title = Tokens\nwidth = 320\nheight = 240\n");
    game.write("main.zs", SCRIPT);
    if (trace) game.write("zethra.ini", "developmentTrace = 1\n");
    std::string errors;
    GameRun r;
    // A failed compile returns with status -1, so the caller's ASSERT on status fails and prints
    // the errors.
    if (ztcom::compileProject(game.path, game.path, ztcom::Options(), errors) != 0) {
        r.err = errors;
        return r;
    }
    r.status = testsupport::runProgramAndWait({ZETHRA_BINARY, "--headless", "--virtual-clock", "--game", game.path,
                                               "--frames", "5"},
                                              runtime.path, logs.file("err.txt"));
    r.err = testsupport::readFile(logs.file("err.txt"));
    r.log = testsupport::readFile(game.file("debuglog.txt"));
    return r;
}

TEST(SystemCallGame, TokensOfACompiledScriptReachTheDebugLog) {
    const GameRun r = runGame(false);
    ASSERT_EQ(r.status, 0) << r.err;
    // The header block is a rule, a fixed stamp line and a rule; after it comes one line per
    // function 52. For "a+=1; b" the tokens are a, += and 1 with classes 32 12 32, so count is 3.
    // tokens[3] stays empty and classes[3] keeps its initial -1.
    const std::string expected = RULE + "\n//\x81\xA1" "01/01/01 time=00:00:00\n" + RULE + "\n" +
                                 "count 3 state 0\n"   // "b" is still open at the end: dropped
                                 "a|+=|1|\n"
                                 "32 12 32 -1\n"
                                 "count 1 state 1\n"
                                 "count 1 state 0 y\n";
    EXPECT_EQ(r.log, expected) << r.err;
}

TEST(SystemCallGame, TheDevelopmentTraceOnlyWhenAsked) {
    const GameRun traced = runGame(true);
    ASSERT_EQ(traced.status, 0) << traced.err;
    // rfind at position 0 returns 0 only when the log starts with the rule.
    EXPECT_EQ(traced.log.rfind(RULE + "\n", 0), 0u) << traced.log;   // the header comes first
    EXPECT_NE(traced.log.find("\ndevice: window 0 320x240"), std::string::npos) << traced.log;
    EXPECT_NE(traced.log.find("\nenvironment: processors "), std::string::npos) << traced.log;
    EXPECT_NE(traced.log.find("\nenvironment: backend headless"), std::string::npos) << traced.log;
    EXPECT_NE(traced.log.find("\ncount 1 state 0 y\n"), std::string::npos) << traced.log;

    // The same game without zethra.ini must not write any device or environment lines.
    const GameRun quiet = runGame(false);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.log.find("environment:"), std::string::npos) << quiet.log;
    EXPECT_EQ(quiet.log.find("device:"), std::string::npos) << quiet.log;
}

}  // namespace
