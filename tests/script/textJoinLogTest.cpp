// A text join that would reach 4,096 bytes is left out (the text stays as it was), and the first one
// of a run writes one warning line naming the script and line to the debug log. Run as whole
// scripts, through the evaluator and through the argument forms, for `a + b` and for `+=`.
#include <gtest/gtest.h>

#include <string>

#include "script/variables.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

const std::string BIG(4000, 'x');

std::string textOf(const ScriptRun& run, const char* name) {
    const script::VariableRecord* r = run.variable(name);
    if (!r || !r->strElements || !r->strElements[0]) return "";
    return r->strElements[0].get();
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// Lines 1..3 declare; the join under test is on line 6, a second one on line 7.
std::string script(const char* join, size_t tailSize) {
    return "var str big = \"" + BIG + "\"\n" +
           "var str tail = \"" + std::string(tailSize, 'y') + "\"\n" +
           "var str joined = \"\"\n"
           "SYSTEM_START:\n"
           "    SYSTEM_CALL function=52 s1=\"before\"\n" +
           join + "\n" +
           "    SYSTEM_CALL function=52 s1=\"after\"\n"
           "    EXIT\n";
}

TEST(TextJoinLog, TheFirstJoinLeftOutIsLoggedOnce) {
    const char* WARNING = "a text join would reach 4096 bytes";
    struct Case {
        const char* join;                   // line 6 (and 7)
        size_t tailSize;
        size_t joinedSize;                  // the text afterwards
        const char* where;                  // the location the warning names; null: no warning
    };
    const Case cases[] = {
        {"    joined = big + tail", 95, 4095, nullptr},                              // 4,095 bytes fit
        {"    joined = big + tail", 96, 4000, "main.zs:6"},                          // 4,096 do not
        {"    joined = big\n    joined += tail", 95, 4095, nullptr},
        {"    joined = big\n    joined += tail", 96, 4000, "main.zs:7"},
        {"    joined = big + tail + tail\n    joined = big + tail", 96, 4000, "main.zs:6"},   // two: one line
    };
    for (bool forms : {true, false}) {
        for (const Case& t : cases) {
            SCOPED_TRACE(testing::Message() << (forms ? "forms " : "evaluator ") << t.join << " + " << t.tailSize);
            testsupport::ScriptRunOptions options;
            options.argumentForms = forms;
            ScriptRun run;
            ASSERT_TRUE(run.run(script(t.join, t.tailSize), options)) << run.report();
            EXPECT_TRUE(run.exitReached) << run.report();
            EXPECT_TRUE(run.errorLines.empty()) << run.report();
            std::string joined = textOf(run, "joined");
            EXPECT_EQ(joined.size(), t.joinedSize);
            EXPECT_EQ(joined.substr(0, 4000), BIG);
            EXPECT_EQ(count(run.debugLog, WARNING), t.where ? 1u : 0u) << run.debugLog;
            if (t.where) {
                EXPECT_NE(run.debugLog.find(std::string(WARNING) + " and was left out (the text stays as it was) at " +
                                            t.where + ";"),
                          std::string::npos)
                    << run.debugLog;
            }
            EXPECT_NE(run.debugLog.find("before"), std::string::npos) << run.debugLog;
            EXPECT_NE(run.debugLog.find("after"), std::string::npos) << run.debugLog;
        }
    }
}

}  // namespace
