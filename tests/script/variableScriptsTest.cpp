// Variables seen from whole scripts compiled with ztcom and run headless: the element-count limit of
// declarations, the text append limit, array insert, integer division by zero, call parameters
// beyond the received count, script-scope definitions, and damaged definition files at start-up.
#include <gtest/gtest.h>

#include <string>

#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

TEST(VariableScripts, DeclarationsRefuseFourMillionElements) {
    ScriptRun run;
    ASSERT_TRUE(run.run("global int big[2] = 5\n"
                        "SYSTEM_START:\n"
                        "    INT_DECLARE variable=big[2000, 2000] value=1\n"
                        "    EXIT\n"))
        << run.report();
    // The 2000 by 2000 declaration is refused with 101100, which stops the script with exit status
    // 3 before EXIT; big keeps its two elements of 5.
    EXPECT_TRUE(run.hasError(101100)) << run.report();
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_FALSE(run.exitReached);
    ASSERT_NE(run.variable("big"), nullptr);
    EXPECT_EQ(run.variable("big")->elementCount, 2u) << "a refused declaration keeps the variable";
    EXPECT_EQ(run.intVariable("big", 1), 5);
}

TEST(VariableScripts, NearlyFourMillionElementsWork) {
    ScriptRun run;
    // 1999 by 2001 is 3,999,999 elements. big[1998, 2000] is the last one, at flat index 1998 *
    // 2001 + 2000 = 3,999,998, and 3 + 4 gives 7.
    ASSERT_TRUE(run.run("global int big[2, 2] = 5\n"
                        "global int last = 0\n"
                        "global int i = 1998\n"
                        "global int j = 2000\n"
                        "SYSTEM_START:\n"
                        "    INT_DECLARE variable=big[1999, 2001] value=3\n"
                        "    big[i, j] += 4\n"
                        "    last = big[i, j]\n"
                        "    EXIT\n"))
        << run.report();
    EXPECT_EQ(run.exitStatus, 0) << run.report();
    EXPECT_EQ(run.variable("big")->elementCount, 3999999u);
    EXPECT_EQ(run.intVariable("last"), 7);
}

TEST(VariableScripts, TextAppendStopsAtTheLimit) {
    ScriptRun run;
    // 4095 one-byte appends reach 4095 bytes. The "b" would make 4096, so it is left out without
    // stopping the script.
    ASSERT_TRUE(run.run("global str s = \"\"\n"
                        "global int n = 0\n"
                        "SYSTEM_START:\n"
                        "    loop 4095\n"
                        "        s += \"a\"\n"
                        "    endloop\n"
                        "    s += \"b\"\n"
                        "    VAR_INFO variable=s result=n length\n"
                        "    EXIT\n"))
        << run.report();
    EXPECT_EQ(run.exitStatus, 0) << run.report();
    EXPECT_EQ(run.intVariable("n"), 4095);
    EXPECT_EQ(run.textVariable("s"), std::string(4095, 'a'));
}

TEST(VariableScripts, ArrayInsertDeleteAndDivisionByZero) {
    ScriptRun run;
    // Insert at 0 shifts 1 2 3 to 0 1 2, and remove=2 clears the last of the 9s. Dividing and
    // taking the remainder by 0 leave 7 and do not stop the script.
    ASSERT_TRUE(run.run("global int arr[3] = 0\n"
                        "global int gone[3] = 0\n"
                        "global int x = 7\n"
                        "global int y = 7\n"
                        "SYSTEM_START:\n"
                        "    arr[0] = 1\n"
                        "    arr[1] = 2\n"
                        "    arr[2] = 3\n"
                        "    gone[] = 9\n"
                        "    VAR_OPERATE source=arr[] insert=0\n"
                        "    VAR_OPERATE source=gone[] remove=2\n"
                        "    x /= 0\n"
                        "    y %= 0\n"
                        "    EXIT\n"))
        << run.report();
    EXPECT_EQ(run.exitStatus, 0) << run.report();
    EXPECT_EQ(run.intVariable("arr", 0), 0);
    EXPECT_EQ(run.intVariable("arr", 1), 1);
    EXPECT_EQ(run.intVariable("arr", 2), 2);
    EXPECT_EQ(run.intVariable("gone", 1), 9);
    EXPECT_EQ(run.intVariable("gone", 2), 0);
    EXPECT_EQ(run.intVariable("x"), 7);
    EXPECT_EQ(run.intVariable("y"), 7);
}

TEST(VariableScripts, ParametersBeyondTheReceivedCountReadZero) {
    ScriptRun run;
    // f receives two integers and $paramInt numbering starts at 1, so [2] is 20 and [3], past the
    // count of 2, reads 0.
    ASSERT_TRUE(run.run("global int second = -1\n"
                        "global int third = -1\n"
                        "global int count = -1\n"
                        "SYSTEM_START:\n"
                        "    call f(10, 20)\n"
                        "    EXIT\n"
                        "f:\n"
                        "    second = $paramInt[2]\n"
                        "    third = $paramInt[3]\n"
                        "    count = $paramIntCount\n"
                        "    return\n"))
        << run.report();
    EXPECT_EQ(run.exitStatus, 0) << run.report();
    EXPECT_EQ(run.intVariable("second"), 20);
    EXPECT_EQ(run.intVariable("third"), 0);
    EXPECT_EQ(run.intVariable("count"), 2);
}

TEST(VariableScripts, ScriptVariablesAreDefinedWhenTheirScriptLoads) {
    ScriptRun run;
    // main.zs jumps to a label in other.zs, and mine must already hold its declared value when the
    // code there runs.
    ASSERT_TRUE(run.run({{"main.zs", "global str seen = \"\"\n"
                                     "SYSTEM_START:\n"
                                     "    goto OTHER\n"},
                         {"other.zs", "var str mine = \"from other\"\n"
                                      "OTHER:\n"
                                      "    seen = mine\n"
                                      "    EXIT\n"}}))
        << run.report();
    EXPECT_EQ(run.exitStatus, 0) << run.report();
    EXPECT_EQ(run.textVariable("seen"), "from other");
}

TEST(VariableScripts, DamagedDefinitionFileStopsStartUpWithAClearError) {
    const std::string source = "global int a[2] = 1\n"
                               "global str b = \"text\"\n"
                               "SYSTEM_START:\n"
                               "    EXIT\n";
    ScriptRun good;
    ASSERT_TRUE(good.run(source)) << good.report();
    ASSERT_EQ(good.exitStatus, 0) << good.report();
    // The file a good run writes becomes the source of every damaged copy below.
    const std::string file = testsupport::readFile(good.dir.file("ztbin/ztv.zbn"));
    ASSERT_GT(file.size(), 10u);
    // Prefixes go one by one through 12 bytes and then every third byte, which keeps the number of
    // runs down. Each one compiles but fails start-up with 104010.
    for (size_t n = 0; n < file.size(); n += (n < 12 ? 1 : 3)) {
        ScriptRun run;
        ScriptRunOptions options;
        options.files = {{"ztbin/ztv.zbn", file.substr(0, n)}};
        run.run(source, options);
        ASSERT_TRUE(run.compiled) << run.report();
        EXPECT_NE(run.exitStatus, 0) << "prefix " << n;
        EXPECT_FALSE(run.started) << "prefix " << n;
        EXPECT_TRUE(run.hasError(104010)) << "prefix " << n << "\n" << run.report();
    }
    // nine dimensions
    std::string nine = file.substr(0, 10);
    nine[8] = 1;
    nine[9] = 0;
    nine += std::string("\x01\x01\x00\x00\xE8\x03\x01\x09", 8) + std::string(9 * 4 + 8, '\x01');
    ScriptRun run;
    ScriptRunOptions options;
    options.files = {{"ztbin/ztv.zbn", nine}};
    run.run(source, options);
    ASSERT_TRUE(run.compiled) << run.report();
    EXPECT_TRUE(run.hasError(900070)) << run.report();
    EXPECT_FALSE(run.started);
}

// VAR_OPERATE's reset reads only the class switches: it runs without a source variable. The
// operations that work on a source still need one (108200), as does a conversion.
TEST(VariableScripts, ResetNeedsNoSourceVariable) {
    struct Case {
        const char* command;
        int error;                          // 0: runs and resets the class-1 integers and texts
    } cases[] = {
        {"VAR_OPERATE reset intClass1=1 strClass1=1", 0},
        {"VAR_OPERATE source=a reset intClass1=1 strClass1=1", 0},   // a source given: read nowhere
        {"VAR_OPERATE insert=0", 108200},                             // insert works on the source
        {"VAR_OPERATE reset intClass1=1 resize=2", 108200},           // so does resize, even beside reset
        {"VAR_OPERATE destination=s", 108200},                        // a conversion without a source
    };
    for (const Case& c : cases) {
        ScriptRun run;
        // a and s are class 1 and b is class 2. Each is changed first, so a reset shows as a back
        // at 5 and s back at "x" while b keeps 60.
        ASSERT_TRUE(run.run(std::string("global int a = 5 class 1\n"
                                        "global int b = 6 class 2\n"
                                        "global str s = \"x\" class 1\n"
                                        "SYSTEM_START:\n"
                                        "    a = 50\n"
                                        "    b = 60\n"
                                        "    s = \"changed\"\n"
                                        "    ") +
                            c.command + "\n    EXIT\n"))
            << run.report();
        if (c.error == 0) {
            EXPECT_EQ(run.exitStatus, 0) << c.command << "\n" << run.report();
            EXPECT_EQ(run.intVariable("a"), 5) << c.command;
            EXPECT_EQ(run.intVariable("b"), 60) << c.command << ": class 2 was not selected";
            EXPECT_EQ(run.textVariable("s"), "x") << c.command;
        } else {
            // A refused command stops the script with exit status 3 and exactly one error, and a
            // still holds 50.
            EXPECT_EQ(run.exitStatus, 3) << c.command;
            EXPECT_EQ(run.errorNumbers, std::vector<int>{c.error}) << c.command << "\n" << run.report();
            EXPECT_EQ(run.intVariable("a"), 50) << c.command << ": nothing was reset";
        }
    }
}

}  // namespace
