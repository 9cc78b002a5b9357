// Sources compiled by ztcom load in the engine: configuration, labels, the script list and the
// load-time resolution of constant jump and call labels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fs/fs.h"
#include "script/commands.h"
#include "script/scriptFiles.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

// Command numbers as the engine stores them in the first word of each instruction.
constexpr int GOTO = 42, GOSUB = 43;
// Flag added to a goto's descriptor length when its label is resolved at load time; the test
// expects RESOLVED plus the label index.
constexpr uint32_t RESOLVED = 1u << 28;

// One global, two gotos (a constant label and a label read from a variable) and seven calls.
// SYSTEM_START and NEXT are among the calls, so every label is called and one of them is label 0.
const char* const SOURCE =
    "global int counter = 7\n"
    "SYSTEM_START:\n"
    "    goto NEXT\n"
    "NEXT:\n"
    "    var str where = \"NEXT\"\n"
    "    goto (where)\n"
    "    call ALPHA()\n"
    "    call BRAVO()\n"
    "    call CHARLIE()\n"
    "    call DELTA()\n"
    "    call ECHO()\n"
    "    call SYSTEM_START()\n"
    "    call NEXT()\n"
    "    EXIT\n"
    "ALPHA:\n    return\n"
    "BRAVO:\n    return\n"
    "CHARLIE:\n    return\n"
    "DELTA:\n    return\n"
    "ECHO:\n    return\n";

// Compiles one fixed project in the constructor. rc holds compileProject's result, 0 on success.
// Each test builds its own copy, so the temporary folders are never shared.
struct Compiled {
    testsupport::TempDir src, out;
    std::string errors;
    int rc = -1;
    Compiled() {
        // The gameId RT-GAME must match the key that loadProject sets. The size and title are
        // checked after loading.
        src.write("project.ini", "title = Round trip\nwidth = 320\nheight = 240\ngameId = RT-GAME\n");
        src.write("main.zs", SOURCE);
        rc = ztcom::compileProject(src.path, out.path, ztcom::Options(), errors);
    }
};

// Loads the compiled project into the scope's engine the way start-up does.
void loadProject(testsupport::EngineScope& scope, const Compiled& c) {
    // Both the file system and the host read from the output folder, given with a trailing slash.
    scope->fs.gameFolder = c.out.path + "/";
    scope->host.gameFolder = c.out.path + "/";
    // The key is the CRC-32 of the identifier's 7 bytes, matching the identifier the compiler was
    // given.
    scope->host.scriptKey = fs::crc32("RT-GAME", 7);
    // The loads run in start-up order. Each ASSERT ends only this helper, so the calling test
    // carries on after a failure here.
    ASSERT_EQ(script::loadRuntimeConfiguration(), 0);
    ASSERT_EQ(script::loadCommandDefinitions(), 0);
    ASSERT_EQ(script::loadProjectHeader(), 0);
    ASSERT_EQ(script::loadScriptList(), 0);
    ASSERT_EQ(script::loadLabels(), 0);
}

}  // namespace

TEST(RoundTrip, ConfigurationLabelsAndScriptListLoad) {
    Compiled c;
    ASSERT_EQ(c.rc, 0) << c.errors;
    EXPECT_NE(testsupport::readFile(c.out.file("zethra.ini")).find("gameId = RT-GAME"), std::string::npos);
    testsupport::EngineScope scope;
    loadProject(scope, c);
    EXPECT_EQ(scope->host.gameWidth, 320);
    EXPECT_EQ(scope->host.gameHeight, 240);
    EXPECT_EQ(scope->host.gameTitle, "Round trip");
    // The single source file gives one script, whose source name is kept relative.
    EXPECT_EQ(scope->scripts.scriptCount, 1u);
    EXPECT_EQ(std::string(script::scriptSourceName(0)), "main.zs");
    for (const char* name : {"SYSTEM_START", "NEXT", "ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"})
        EXPECT_GE(script::findLabel(name, std::strlen(name)), 0) << name;
    EXPECT_EQ(script::findLabel("MISSING", 7), -1);
    // No error was reported while loading.
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
}

TEST(RoundTrip, ConstantLabelsResolveAtLoadTimeAndLabelZeroAtRunTime) {
    Compiled c;
    ASSERT_EQ(c.rc, 0) << c.errors;
    testsupport::EngineScope scope;
    loadProject(scope, c);
    // Scripts load on demand; a result of 1 means the script is now loaded.
    ASSERT_EQ(script::ensureScriptLoaded(0), 1);
    const script::ScriptRecord& s = *scope->scripts.scripts[0];

    std::vector<uint32_t> gotoLengths;
    std::vector<uint16_t> callLabels;
    // Each instruction takes four words in instructions, with the command number in the first
    // word.
    for (int i = 0; i < s.instructionCount; i++) {
        int command = s.instructions[i * 4];
        const uint8_t* d = s.descriptors[i];
        if (command == GOTO) gotoLengths.push_back(script::descriptorLength(d));
        // Only calls with arguments are checked. The call label is argument 0 of the descriptor.
        if (command == GOSUB && s.argCounts[i] > 0) {
            ASSERT_EQ(script::descriptorArgId(d), 0);
            callLabels.push_back(script::descriptorCallLabel(d));
        }
    }
    // goto NEXT is the first goto and goto (where) the second.
    ASSERT_EQ(gotoLengths.size(), 2u);
    EXPECT_EQ(gotoLengths[0], RESOLVED + uint32_t(script::findLabel("NEXT", 4)));   // constant: resolved
    EXPECT_LT(gotoLengths[1], RESOLVED);                                            // computed: at run time

    const char* const called[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "SYSTEM_START", "NEXT"};
    ASSERT_EQ(callLabels.size(), 7u);
    bool sawLabelZero = false;
    for (size_t k = 0; k < 7; k++) {
        int64_t index = script::findLabel(called[k], std::strlen(called[k]));
        ASSERT_GE(index, 0);
        // label 0 cannot be told from "not resolved": it is looked up when the call runs
        EXPECT_EQ(callLabels[k], uint16_t(index)) << called[k];
        sawLabelZero = sawLabelZero || index == 0;
    }
    // SYSTEM_START and NEXT are among the called labels, so one call must reach label 0, which
    // exercises the lookup at run time.
    EXPECT_TRUE(sawLabelZero) << "one of the seven labels is label 0";
}

TEST(RoundTrip, WrongGameIdentifierGivesGarbledScripts) {
    Compiled c;
    ASSERT_EQ(c.rc, 0) << c.errors;
    testsupport::EngineScope scope;
    loadProject(scope, c);
    // descrambled with another key the instruction words name argument counts the descriptor
    // section cannot hold: the load is refused with 104010 and nothing is kept
    scope->host.scriptKey = fs::crc32("OTHER", 5);
    // A refused load returns 0 and leaves the script slot empty.
    EXPECT_EQ(script::ensureScriptLoaded(0), 0);
    EXPECT_EQ(scope->errors.lastReportNumber, 104010);
    EXPECT_NE(scope->errors.lastReportText.find("ztt00000.zbn"), std::string::npos) << scope->errors.lastReportText;
    EXPECT_EQ(scope->scripts.scripts[0], nullptr);
    // the same file with the game's own key loads
    scope->errors.lastReportNumber = 0;
    scope->host.scriptKey = fs::crc32("RT-GAME", 7);
    EXPECT_EQ(script::ensureScriptLoaded(0), 1);
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
    ASSERT_NE(scope->scripts.scripts[0], nullptr);
    // More than ten instructions shows the script was read in full.
    EXPECT_GT(scope->scripts.scripts[0]->instructionCount, 10);
}

// The example game compiles with the program and the engine starts it without an error.
TEST(RoundTrip, HelloExampleStartsInTheEngine) {
    // Runs the built programs through the shell. Each one's stderr goes to a file in the output
    // folder, so its text can be shown or checked.
    testsupport::TempDir out, runtime;
    std::string compile = std::string(ZTCOM_BINARY) + " " + ZETHRA_SOURCE_DIR "/examples/hello -o " + out.path +
                          " 2>" + out.path + "/ztcom.err";
    ASSERT_EQ(std::system(compile.c_str()), 0) << testsupport::readFile(out.file("ztcom.err"));
    // XDG_RUNTIME_DIR points at a temporary folder. The engine runs headless on a virtual clock
    // for 5 frames; it must exit with 0 and write nothing to stderr.
    std::string run = "XDG_RUNTIME_DIR=" + runtime.path + " " + ZETHRA_BINARY + " --game " + out.path +
                      " --headless --virtual-clock --frames 5 2>" + out.path + "/zethra.err";
    EXPECT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(testsupport::readFile(out.file("zethra.err")), "");
}
