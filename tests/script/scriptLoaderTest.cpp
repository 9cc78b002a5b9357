// Compiled scripts: descrambling, binding, the checks of the sections against the file, load-time
// label resolution of GOTO and GOSUB, useScript, the task "SYSTEM" at start-up, the pause wrapper
// and the internal error for an instruction index outside its script.
#include <gtest/gtest.h>

#include <random>

#include "core/objectTree.h"
#include "script/eval.h"
#include "script/runtimeTestSupport.h"
#include "script/variables.h"

namespace {

using namespace rtest;
using testsupport::Bytes;
using testsupport::DescSpec;
using testsupport::InstrSpec;
using testsupport::LabelSpec;

// Command numbers in the 44-command definition set. 10 takes one argument, while GOTO and GOSUB
// take a label whose type field is 1 rather than 0.
constexpr int TEST_COMMAND = 10;
constexpr int GOTO = 42, GOSUB = 43;

// Returns a value no other handler here gives, so a test can tell this function was bound.
int handlerSeven() { return 7; }

std::vector<testsupport::CommandSpec> loaderCommands() {
    return commandsWith(44, {{TEST_COMMAND, {"TEST", {{"value", 0, 0}}}},
                             {GOTO, {"GOTO", {{"label", 1, 0}}}},
                             {GOSUB, {"GOSUB", {{"label", 1, 0}, {"i1", 0, 0}}}}});
}

std::vector<LabelSpec> loaderLabels() {
    // Each label gives a name, a target instruction and a target script. "far" points into script
    // 1, and SYSTEM_START points at instruction 6 of script 0.
    return {{"target", 3, 0}, {"other", 1, 0}, {"far", 0, 1}, {"SYSTEM_START", 6, 0}};
}

// The name of the label that sorts first (index 0).
std::string firstLabelName() {
    // Labels are ordered by murmurHash2, so the smallest hash lands at index 0, which
    // `ConstantLabelsAreResolvedAtLoadTime` asserts.
    std::vector<LabelSpec> labels = loaderLabels();
    std::string best;
    uint32_t bestHash = UINT32_MAX;
    for (const LabelSpec& l : labels) {
        uint32_t h = fs::murmurHash2(l.name.data(), l.name.size());
        if (h < bestHash) {
            bestHash = h;
            best = l.name;
        }
    }
    return best;
}

std::vector<InstrSpec> loaderScript() {
    // Each instruction gives a command number, argument descriptors, a packed-count word and a
    // source line, 100 + index. The cases cover a constant label (0), a computed one (1 and 9), a
    // call to label index 0 (2), a label argument that is not first and is built by an expression
    // (3), an unknown name (4) and an offset outside the data (5). Commands 200 and 50 lie outside
    // the defined set.
    return {
        /* 0 */ {GOTO, {{0, 3, 0, M("target")}}, 0, 100},
        /* 1 */ {GOTO, {{0, 3, 0, H(1000)}}, 0, 101},
        /* 2 */ {GOSUB, {{0, 3, 0, M(firstLabelName())}, {1, 1, 0, B(4)}}, 0x0008, 102},
        /* 3 */ {GOSUB, {{1, 1, 0, B(4)}, {0, 3, 0, M("tar") + M("get") + op('+')}}, 0, 103},
        /* 4 */ {GOTO, {{0, 3, 0, M("nowhere")}}, 0, 104},
        /* 5 */ {GOTO, {{0, 3, 0, M("target"), -1, 1 << 24}}, 0, 105},
        /* 6 */ {TEST_COMMAND, {{0, 1, 0, B(1)}}, 0, 106},
        /* 7 */ {200, {}, 0, 107},
        /* 8 */ {50, {}, 0, 108},
        /* 9 */ {GOSUB, {{0, 3, 0, H(1000)}}, 0, 109},
    };
}

struct LoaderTest : ::testing::Test {
    ScriptScope s;
    // `at(0)` throws when no record slot exists. The returned record is null until script 0 is
    // loaded.
    const script::ScriptRecord* record() { return s.scope->scripts.scripts.at(0).get(); }
    int64_t labelIndex(const std::string& name) { return script::findLabel(name.data(), name.size()); }
};

TEST_F(LoaderTest, LoadsDescramblesAndBinds) {
    script::setCommandHandler(TEST_COMMAND, handlerSeven);
    // Handler 50 is set, but instruction 8 still gets the default because 50 lies beyond the 44
    // defined commands. Command 200 likewise gets the default.
    script::setCommandHandler(50, handlerSeven);   // beyond the 44 definitions: stays the default
    ASSERT_EQ(s.load(loaderCommands(), loaderScript(), loaderLabels()), 0);
    const script::ScriptRecord* r = record();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->instructionCount, 10);
    EXPECT_EQ(r->commandHandlers[6], handlerSeven);
    EXPECT_EQ(r->commandHandlers[7], script::defaultHandler);
    EXPECT_EQ(r->commandHandlers[8], script::defaultHandler);
    EXPECT_EQ(r->commandHandlers[0], s.scope->commands.handlers[GOTO]);   // the flow-control set's GOTO
    EXPECT_NE(r->commandHandlers[0], script::defaultHandler);
    for (int i = 0; i < 10; i++) {
        // Every pause-table entry is the wrapper, which later runs the bound handler.
        EXPECT_EQ(r->pauseHandlers[static_cast<size_t>(i)], script::pauseWrapper);
        EXPECT_EQ(r->lineNumbers[static_cast<size_t>(i)], 100 + i);
    }
    EXPECT_EQ(r->argCounts[2], 2);
    EXPECT_EQ(r->packedCounts[2], 0x0008);
    // 0x0008 decodes to one packed integer argument.
    EXPECT_EQ(script::packedIntCount(r->packedCounts[2]), 1);
    // the task holds copies of the record's pointers
    EXPECT_EQ(s.task.scriptNumber, 0);
    EXPECT_EQ(s.task.instructionCount, 10);
    EXPECT_EQ(s.task.handlerTables[1][6], handlerSeven);
    EXPECT_EQ(s.task.descriptors[6], r->descriptors[6]);
    // the descrambled argument code evaluates
    s.at(6);
    // Instruction 6's argument code evaluates to 1 in argument slot 1, which shows the descrambled
    // bytes are the original code.
    ASSERT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    EXPECT_EQ(s.scope->eval.argInt[1], 1);
    // a second request keeps the loaded record
    EXPECT_EQ(script::ensureScriptLoaded(0), 1);
    EXPECT_EQ(record(), r);
}

TEST_F(LoaderTest, ConstantLabelsAreResolvedAtLoadTime) {
    ASSERT_EQ(s.load(loaderCommands(), loaderScript(), loaderLabels()), 0);
    const script::ScriptRecord* r = record();
    // Descriptors are 12 bytes each, so j selects an instruction's j-th argument descriptor.
    auto length = [&](int i, int j = 0) { return script::descriptorLength(r->descriptors[static_cast<size_t>(i)] + 12 * j); };
    int64_t target = labelIndex("target");
    ASSERT_GE(target, 0);
    // For a constant label found at load time, the length field is replaced by RESOLVED_LABEL_BASE
    // plus the label's index. Computed, unknown and out-of-data labels keep their expression
    // length.
    EXPECT_EQ(length(0), script::RESOLVED_LABEL_BASE + target);   // constant GOTO
    EXPECT_EQ(length(1), H(1000).size());                          // computed: looked up at run time
    EXPECT_EQ(length(4), M("nowhere").size());                     // unknown: left for the run-time error
    EXPECT_EQ(length(5), M("target").size());                      // outside the data: never evaluated
    // GOSUB: the label index in bytes 2..3 of the label descriptor
    const uint8_t* call0 = r->descriptors[2];
    EXPECT_EQ(labelIndex(firstLabelName()), 0);
    // A call label stored as 0 means a run-time lookup. The label whose index really is 0 is
    // therefore resolved when the call runs, and the next check expects 0 when "target" happens to
    // be index 0.
    EXPECT_EQ(script::descriptorCallLabel(call0), 0);   // label 0 is looked up at run time
    const uint8_t* call1 = r->descriptors[3] + 12;      // the label descriptor need not come first
    EXPECT_EQ(script::descriptorCallLabel(call1), target > 0 ? target : 0);
    EXPECT_EQ(script::descriptorArgId(r->descriptors[3]), 1);
    EXPECT_EQ(script::descriptorExprType(r->descriptors[3]), 1);   // other descriptors untouched
    EXPECT_EQ(script::descriptorCallLabel(r->descriptors[9]), 0);  // computed
    // Constant evaluation during loading must not leave constant mode switched on.
    EXPECT_FALSE(s.scope->eval.constantMode);
}

TEST_F(LoaderTest, CallLabelZeroIsFoundAtRunTime) {
    ASSERT_EQ(s.load(loaderCommands(), loaderScript(), loaderLabels()), 0);
    s.at(2);
    // Evaluating instruction 2 at run time yields the label's name, which looks up to index 0, and
    // the integer argument 4.
    ASSERT_EQ(script::fetchArgumentsForCall(GOSUB), 0);
    const script::EvalState& st = s.scope->eval;
    int slot = script::argSlot(0);
    ASSERT_GT(slot, 0);
    EXPECT_EQ(script::findLabel(st.argStr[slot].get(), static_cast<size_t>(st.argStrLength[slot])), 0);
    EXPECT_EQ(st.argInt[script::argSlot(1)], 4);
}

TEST_F(LoaderTest, ScriptNumbersAndMissingFiles) {
    s.scope->host.scriptKey = ScriptScope::KEY;
    ASSERT_EQ(loadProject(s.scope, loaderCommands(), {{0, "main.zs"}, {1, "sub.zs"}}, loaderLabels()), 0);
    // Script 2 is outside a two-entry list and reports 901030. Script -1 also returns 0.
    EXPECT_EQ(script::ensureScriptLoaded(2), 0);
    EXPECT_EQ(s.reported(), 901030);
    EXPECT_EQ(script::ensureScriptLoaded(-1), 0);
    s.at(0);
    // Script 1 is listed but has no file, so it reports 104060 and its record stays null.
    EXPECT_EQ(script::ensureScriptLoaded(1), 0);   // no file
    EXPECT_EQ(s.reported(), 104060);
    EXPECT_EQ(s.scope->scripts.scripts[1], nullptr);
    // useScript leaves the task as it was
    s.scope.dir.write(scriptName(0), testsupport::scriptFile(loaderScript(), ScriptScope::KEY));
    ASSERT_EQ(script::useScript(s.task, 0), 0);
    s.task.nextInstruction = 4;
    // A failed switch, whether to an unloadable script or to an unlisted number, must leave the
    // task's script, instruction count and next instruction exactly as they were.
    EXPECT_EQ(script::useScript(s.task, 1), -1);
    EXPECT_EQ(script::useScript(s.task, 7), -1);
    EXPECT_EQ(s.task.scriptNumber, 0);
    EXPECT_EQ(s.task.instructionCount, 10);
    EXPECT_EQ(s.task.nextInstruction, 4);
}

struct ScriptFileCase {
    const char* what;
    std::string bytes;
};

TEST_F(LoaderTest, MalformedFilesReport104010) {
    // Header fields are little-endian 32-bit values at offsets 8 to 24. `withU32` writes one field
    // and `field` reads one from the good file.
    s.scope->host.scriptKey = 0;            // unscrambled, so the sections can be edited
    ASSERT_EQ(loadProject(s.scope, loaderCommands(), {{0, "main.zs"}}, loaderLabels()), 0);
    const std::string good = testsupport::scriptFile(loaderScript(), 0);
    auto withU32 = [&](size_t at, uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; i++) b[at + i] = static_cast<char>(v >> (8 * i));
        return b;
    };
    auto field = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v |= uint32_t(uint8_t(good[at + i])) << (8 * i);
        return v;
    };
    // Moves 12 bytes, one descriptor's size, from the field at 16 to the field at 20. Only bytes
    // 20..23 of the second edit are copied in, so both fields change in one file.
    std::string descriptorsShort = withU32(16, field(16) - 12);
    for (int i = 0; i < 4; i++) descriptorsShort[20 + i] = withU32(20, field(20) + 12)[20 + i];
    std::vector<ScriptFileCase> cases = {
        {"instruction count", withU32(8, field(8) + 1)},
        {"instruction section", withU32(12, field(12) + 4)},
        {"line section", withU32(24, field(24) - 4)},
        {"data section past the end", withU32(20, field(20) + 1)},
        {"huge sections", withU32(16, 0xFFFFFFFF)},
        {"descriptors do not fit their section", descriptorsShort},
    };
    // Every proper prefix is a case too. Each case must return 0, report 104010 with the file name
    // in the message, and leave no record.
    for (size_t n = 0; n < good.size(); n++) cases.push_back({"prefix", good.substr(0, n)});
    for (const ScriptFileCase& c : cases) {
        serve("ztbin\\ztt00000.zbn", c.bytes);
        s.at(0);
        EXPECT_EQ(script::ensureScriptLoaded(0), 0) << c.what << " " << c.bytes.size();
        EXPECT_EQ(s.reported(), 104010) << c.what;
        EXPECT_NE(s.scope->errors.lastReportText.find("ztt00000.zbn"), std::string::npos) << c.what;
        EXPECT_EQ(s.scope->scripts.scripts[0], nullptr) << c.what;
    }
    // Bytes after the last section are ignored.
    serve("ztbin\\ztt00000.zbn", good + "trailing bytes");
    EXPECT_EQ(script::ensureScriptLoaded(0), 1);
}

TEST_F(LoaderTest, ByteFlipsNeverCrash) {
    // Scrambled files with a fixed seed, four random byte overwrites per round for 300 rounds. The
    // record is dropped each round so every file is read afresh.
    s.scope->host.scriptKey = ScriptScope::KEY;
    std::mt19937 rng(99);
    const std::string good = testsupport::scriptFile(loaderScript(), ScriptScope::KEY);
    ASSERT_EQ(loadProject(s.scope, loaderCommands(), {{0, "main.zs"}}, loaderLabels()), 0);
    for (int round = 0; round < 300; round++) {
        s.scope->scripts.scripts[0].reset();
        std::string bytes = good;
        for (int k = 0; k < 4; k++) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        serve("ztbin\\ztt00000.zbn", bytes);
        s.at(0);
        if (script::ensureScriptLoaded(0) != 1) {
            ASSERT_NE(s.reported(), 0);
            continue;
        }
        // fetch every instruction's arguments: bad offsets and code are reported, never read past
        ASSERT_EQ(script::useScript(s.task, 0), 0);
        s.scope->tasks.currentTask = &s.task;
        for (int i = 0; i < s.task.instructionCount; i++) {
            s.at(i);
            // Instructions hold four entries each, and the first is the command number. Fetching
            // every instruction's arguments must report bad offsets or code rather than read past
            // the buffers.
            script::fetchArguments(record()->instructions[i * 4]);
        }
    }
}

TEST_F(LoaderTest, InstructionOutsideItsScriptIsReportedWithScriptAndLine) {
    ASSERT_EQ(s.load(loaderCommands(), loaderScript(), loaderLabels()), 0);
    EXPECT_EQ(script::reportInstructionOutsideScript(0, 99, 107), -1);
    EXPECT_EQ(s.reported(), 900060);
    EXPECT_EQ(s.scope->host.stopRequested, 1);
    const std::string& text = s.scope->errors.lastReportText;
    EXPECT_NE(text.find("main.zs"), std::string::npos) << text;
    EXPECT_NE(text.find("107"), std::string::npos) << text;
    EXPECT_NE(text.find("99"), std::string::npos) << text;
    // The internal-error text differs from the plain message for 900060.
    EXPECT_NE(std::string(core::messageText(900060)), s.scope->errors.internalErrorText);
}

TEST_F(LoaderTest, PauseWrapperRunsTheBoundHandler) {
    script::setCommandHandler(TEST_COMMAND, handlerSeven);
    ASSERT_EQ(s.load(loaderCommands(), loaderScript(), loaderLabels()), 0);
    s.at(6);
    // Table 0 is the pause table: its wrapper runs the bound handler, which returns 7.
    EXPECT_EQ(s.task.handlerTables[0][6](), 7);
    s.at(7);
    // Command 200 has only the default handler, which returns -1 and reports 900050.
    EXPECT_EQ(s.task.handlerTables[0][7](), -1);
    EXPECT_EQ(s.reported(), 900050);
    s.at(10);
    // Index 10 equals the instruction count, so the wrapper reports 900060 instead of running
    // anything.
    EXPECT_EQ(script::pauseWrapper(), -1);
    EXPECT_EQ(s.reported(), 900060);
}

// ---- the task "SYSTEM"

struct SystemTaskTest : ::testing::Test {
    testsupport::EngineScope scope;
    core::ObjectNode* systemNode() {
        // SYSTEM is looked for among the children of the task tree root's first child.
        for (core::ObjectNode* c = scope->trees.roots[core::TASK_TREE]->firstChild->firstChild; c; c = c->nextSibling)
            if (c->name == "SYSTEM") return c;
        return nullptr;
    }
    // Only script 1's file is written, so any load of script 0 would fail. Setup failures return
    // -2 and -3 so they cannot be mistaken for `startSystemTask`'s own results.
    int start(const std::vector<LabelSpec>& labels) {
        scope->host.scriptKey = ScriptScope::KEY;
        if (core::createTrees(scope->trees) < 0) return -2;
        if (loadProject(scope, loaderCommands(), {{0, "main.zs"}, {1, "sub.zs"}}, labels) < 0) return -3;
        scope.dir.write(scriptName(1), testsupport::scriptFile(loaderScript(), ScriptScope::KEY));
        return script::startSystemTask();
    }
};

TEST_F(SystemTaskTest, PointsTheTaskAtTheStartLabel) {
    // SYSTEM_START points at instruction 6 of script 1.
    ASSERT_EQ(start({{"SYSTEM_START", 6, 1}, {"other", 2, 0}}), 0);
    core::ObjectNode* node = systemNode();
    ASSERT_NE(node, nullptr);
    auto* task = static_cast<script::TaskRecord*>(node->payload);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->scriptNumber, 1);
    EXPECT_EQ(task->nextInstruction, 6);
    EXPECT_EQ(task->protectedTask, 1);
    // The task starts enabled, running and protected from ending, with its first if, call and loop
    // frames allocated.
    EXPECT_EQ(task->enabled & task->running, 1);
    EXPECT_NE(task->ifFrames[0], nullptr);
    EXPECT_NE(task->callFrames[0], nullptr);
    EXPECT_NE(task->loopFrames[0], nullptr);
    EXPECT_NE(scope->scripts.scripts[1], nullptr);
    EXPECT_EQ(scope->scripts.scripts[0], nullptr);   // only the scripts reached are loaded
}

TEST_F(SystemTaskTest, WithoutTheLabelNothingIsLoaded) {
    // Without SYSTEM_START, start-up still succeeds. The SYSTEM node exists but has no task, and
    // no script is loaded.
    ASSERT_EQ(start({{"other", 2, 0}}), 0);
    EXPECT_EQ(systemNode()->payload, nullptr);
    EXPECT_EQ(scope->scripts.scripts[1], nullptr);
}

TEST_F(SystemTaskTest, StartLabelOutsideItsScript) {
    // Instruction 10 equals script 1's count and reports 900060. Script 5 is beyond the two listed
    // scripts and reports 901030.
    EXPECT_EQ(start({{"SYSTEM_START", 10, 1}}), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 900060);
    EXPECT_EQ(start({{"SYSTEM_START", 0, 5}}), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 901030);
}

}  // namespace
