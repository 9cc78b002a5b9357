// What an author reads when a running game fails: every error line names the script file, the
// line and the task, and adds what the report knows (the variable, the index, the text); the line
// also goes to the debug log. A turn that never yields stops with a report instead of hanging.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

TEST(AuthorReports, ErrorLinesNameTheirPlace) {
    const struct {
        const char* what;
        const char* source;
        int number;
        const char* place;                  // expected after "zethra: error NNNNNN"
        const char* detail;                 // expected at the end of the line; "" when none
    } cases[] = {
        {"index just outside",
         "global int score[3] = 0\nglobal int i = 2\nSYSTEM_START:\n    score[i] = 1\n    i += 1\n    score[i] = 1\n    EXIT\n",
         107010, " at main.zs:6 (task SYSTEM): ", " [score, index 3, size 3]"},
        {"second dimension just outside",
         "global int grid[2, 4] = 0\nglobal int j = 3\nSYSTEM_START:\n    grid[1, j] = 1\n    WAIT frames=1\n    grid[1, j + 1] = 1\n    EXIT\n",
         107010, " at main.zs:6 (task SYSTEM): ", " [grid, index 4, size 4]"},
        {"text read as a number",
         "global int n = 0\nglobal str t = \"12\"\nglobal str s = \"12x\"\nSYSTEM_START:\n    n = t\n    n = s\n    EXIT\n",
         108210, " at main.zs:6 (task SYSTEM): ", " [text \"12x\"]"},
        {"a helper task's error",
         "SYSTEM_START:\n    TASK_START name=\"side\" label=\"SIDE\"\n    WAIT frames=10\n    EXIT\n"
         "SIDE:\n    WAIT frames=1\n    FLASH_PLAY\n    return\n",
         900050, " at main.zs:7 (task side): ", ""},
    };
    for (const auto& c : cases) {
        ScriptRun run;
        ASSERT_TRUE(run.run(c.source)) << c.what << "\n" << run.report();
        ASSERT_EQ(run.errorNumbers.size(), 1u) << c.what << "\n" << run.report();
        EXPECT_EQ(run.errorNumbers[0], c.number) << c.what;
        const std::string& line = run.errorLines[0];
        const std::string head = "zethra: error " + std::to_string(c.number) + c.place;
        EXPECT_EQ(line.compare(0, head.size(), head), 0) << c.what << "\n" << line;
        const std::string detail = c.detail;
        EXPECT_TRUE(detail.empty() ? line.back() != ']'
                                   : line.size() > detail.size() &&
                                         line.compare(line.size() - detail.size(), detail.size(), detail) == 0)
            << c.what << "\n" << line;
        // the same report, without the program's name, is in the debug log
        const std::string logged = platform::fromUtf8(line.substr(std::string("zethra: ").size()), run.engine->host.gameCodePage);
        EXPECT_NE(run.debugLog.find(logged + "\n"), std::string::npos)
            << c.what << "\n" << run.report();
    }
}

// A report made while no task runs has no place to name.
TEST(AuthorReports, ReportsOutsideTasksStayPlain) {
    testsupport::EngineScope scope;
    EXPECT_EQ(core::headlessReportLine(104060, "[a]"), "zethra: error 104060: [a]\n");
    core::ScriptLocation where;
    where.sourceName = "scenes/day1.zs";
    where.line = 42;
    where.task = "SYSTEM/menu";
    EXPECT_EQ(core::headlessReportLine(107010, "x\ny", where, "score, index 3, size 3"),
              "zethra: error 107010 at scenes/day1.zs:42 (task SYSTEM/menu): x y [score, index 3, size 3]\n");
}

TEST(AuthorReports, ATurnThatNeverYieldsStopsWithItsPlace) {
    const char* endless = "global int n = 0\nSYSTEM_START:\n    WAIT frames=2\n    loop\n        n += 1\n    endloop\n";
    testsupport::ScriptRunOptions options;
    options.passLimitMs = 200;
    ScriptRun run;
    ASSERT_TRUE(run.run(endless, options)) << run.report();
    ASSERT_EQ(run.errorNumbers, std::vector<int>{108300}) << run.report();
    EXPECT_EQ(run.exitStatus, 3);
    const std::string& line = run.errorLines[0];
    EXPECT_EQ(line.find("zethra: error 108300 at main.zs:"), 0u) << line;
    EXPECT_NE(line.find("(task SYSTEM)"), std::string::npos) << line;
    EXPECT_NE(line.find("200"), std::string::npos) << line;
    EXPECT_GT(run.intVariable("n"), 1000);

    // the same loop with a WAIT in it runs on to the frame limit
    const char* yielding = "global int n = 0\nSYSTEM_START:\n    loop\n        n += 1\n        WAIT frames=1\n    endloop\n";
    ScriptRun polite;
    ASSERT_TRUE(polite.run(yielding, options)) << polite.report();
    EXPECT_TRUE(polite.errorLines.empty()) << polite.report();
}

}  // namespace
