// Assignment forms against the general LET: every script of the table runs twice, once with forms
// (LET bound to its assignment form, loops of bound assignments run inside END_LOOP) and once with
// every argument through the fetch and the evaluator; the variables, the errors with their lines,
// the end of the run and the frame and pass counts must be the same. The table covers every
// operator, wrap-around, division by zero and -1, indexed, real and text variables, nested loops,
// BREAK and CONTINUE and WAIT in a loop body. Variables that change type or become undefined (which
// compiled scripts cannot do by name) are set up by hand before a loop resumes at its END_LOOP.
// Also the assignment forms a script gets when it loads, and runAssignmentForm giving up without
// changing anything.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "script/eval.h"
#include "script/scriptFiles.h"
#include "script/variables.h"
#include "support/scriptHarness.h"

namespace {

// One table entry: `what` labels every failure message for the case, and `source` is a script body
// that sourceOf wraps with the shared declarations, the SYSTEM_START label and a final EXIT.
struct ScriptCase {
    const char* what;
    const char* source;
};

// The declarations every case may use.
constexpr const char* PRELUDE =
    "global int x = 5\n"
    "global int y = -3\n"
    "global int big = 9223372036854775807\n"
    "global int small = -9223372036854775807\n"
    "global int zero = 0\n"
    "global int arr[4] = 2\n"
    "global real r = 2.75\n"
    "global str s = \"12\"\n"
    "global int grid[2, 3] = 1\n"
    "global real rs[3] = 1.5\n"
    "global str name = \"\"\n";

// Each source indents its lines by four spaces and ends with a newline, because sourceOf appends "
// EXIT\n" directly after it. In "division and remainder by zero and -1", `small -= 1` first turns
// -9223372036854775807 into -9223372036854775808, the lowest 64-bit value, so `small / -1` and
// `small % -1` meet that value in both modes. In "texts joined to exactly the limit", name grows
// as 7 + 8k bytes and reaches 4,095 bytes after 511 passes, so the later joins land on both sides
// of the 4,096-byte point.
const ScriptCase CASES[] = {
    {"the benchmark loop", "    loop 1000\n        x = x + $loopPass * 3 - 1\n    endloop\n"},
    {"every operator",
     "    loop 7\n"
     "        x += $loopPass\n        y -= x\n        x *= 3\n        y /= 2\n        x %= 1000\n"
     "        y &= 255\n        x |= y\n        y ^= $loopPass\n        x = x - y * 2\n"
     "    endloop\n"},
    {"wrap-around", "    loop 3\n        big = big + 1\n        small = small - 5\n        x = big * big\n    endloop\n"},
    {"division and remainder by zero and -1",
     "    small -= 1\n"
     "    loop 2\n        x /= zero\n        y %= zero\n        big = small / -1\n        x = x / zero\n"
     "        y = small % -1\n        small /= -1\n        arr[] = small\n    endloop\n"},
    {"comparisons and logic",
     "    loop 4\n        x = (x > 3) + (y < x) * 2 + (x == $loopPass) * 4 + (x != 0 and y != 0) * 8\n"
     "        y = (y >= x) | (x <= 1) ^ 6\n    endloop\n"},
    {"loop passes of nested loops",
     "    loop 3\n        loop 4\n            x = x * 10 + $loopPass\n        endloop\n        y = y + $loopPass\n    endloop\n"
     "    zero = $loopPass\n"},
    {"loop 0 skips the body", "    loop 0\n        x = 99\n    endloop\n    y = $loopPass\n"},
    {"indexed targets and values",
     "    loop 5\n        arr[1] = arr[1] + $loopPass\n        x = x + arr[1]\n        arr[$loopPass % 4] += x\n    endloop\n"},
    {"real and text targets", "    loop 4\n        r = r + $loopPass\n        s = s + 1\n        x = x + r\n    endloop\n"},
    {"references and system variables",
     "    loop 3\n        x = `y + $loopPass\n        y = y + #x\n    endloop\n"},
    {"break and continue",
     "    loop\n        x = x + 1\n        if x > 20\n            break\n        endif\n        y = y + 1\n    endloop\n"
     "    loop 6\n        if $loopPass % 2\n            continue\n        endif\n        y = y * 2\n    endloop\n"},
    {"wait inside the loop", "    loop 3\n        x = x + $loopPass\n        WAIT frames=2\n        y = y + x\n    endloop\n"},
    {"an empty loop", "    loop 50\n    endloop\n    x = $loopPass\n"},
    {"text joined to an integer", "    loop 3\n        y = y + s\n        x = s\n    endloop\n"},
    {"game logic",
     "    loop 40\n"
     "        x = $loopPass % 4\n"
     "        arr[x] += 1\n"
     "        if y < 10\n            y += 3\n"
     "        elseif arr[x] % 3 == 0\n            y -= 2\n"
     "        elseif y > 40\n            y -= 30\n"
     "        else\n            y += 1\n        endif\n"
     "        call add(x, 2)\n"
     "        zero = $resultInt[1]\n"
     "        name = \"hero\" + x\n"
     "        if name == \"hero3\"\n            big += 1\n        endif\n"
     "        if name != \"hero1\" and arr[x] > 2\n            small += 1\n        endif\n"
     "        MATH result=r x=x - 2 abs\n"
     "        grid[1, 2] = 0\n"
     "        loop\n            grid[1, 2] += 1\n            if grid[1, 2] >= r\n                break\n            endif\n        endloop\n"
     "    endloop\n"
     "    EXIT\n"
     "add:\n"
     "    return (zero + $paramInt[1] * $paramInt[2] + $paramInt[17]) % 1000\n"},
    {"elements of arrays",
     "    loop 6\n"
     "        grid[$loopPass % 2, $loopPass % 3] = grid[1 - $loopPass % 2, 2 - $loopPass % 3] * 2 + $loopPass\n"
     "        x = rs[$loopPass % 3] * 2 + grid[1, 2]\n"
     "        y = `arr[2] + #grid[1, 1]\n"
     "        arr[grid[0, 0] % 4] -= x\n"
     "    endloop\n"},
    {"an index outside in a condition",
     "    loop 6\n        if arr[$loopPass] > 0\n            x += 1\n        endif\n    endloop\n"},
    {"an index outside in an assigned element", "    loop 6\n        arr[$loopPass] += 1\n    endloop\n"},
    {"a negative index in an assigned element", "    loop 6\n        arr[2 - $loopPass] = 1\n    endloop\n"},
    {"an index outside in a value", "    loop 6\n        x = grid[1, $loopPass]\n    endloop\n"},
    {"division by zero in conditions",
     "    loop 3\n        if x / zero == 0 and y % zero == 0\n            x += 1\n"
     "        elseif x / -1 < 0\n            y += 1\n        endif\n    endloop\n"},
    {"conditions of any value",
     "    loop 4\n        if y\n            x += 1\n        endif\n        if small\n            zero += 1\n"
     "        elseif x - 6\n            big -= 1\n        endif\n        y += 1\n    endloop\n"},
    {"text comparisons",
     "    loop 5\n        if s == \"12\"\n            x += 1\n        elseif s != \"121\"\n            y += 1\n"
     "        elseif s == \"\"\n            zero += 1\n        endif\n        s = s + 1\n    endloop\n"},
    {"texts joined",
     "    loop 5\n        name = \"hero\" + x\n        name += x\n        s = name + \"-\" + s + 5\n"
     "        name = \"n\" + 5 + x + \"\"\n        s += \"\"\n        name = s\n        x += 1\n"
     "        name = \"r\" + r\n        name = y\n        name += $loopPass\n    endloop\n"},
    {"texts joined up to the limit",
     "    loop 600\n        name += \"abcdefgh\"\n        s = name + \"abcdefgh\"\n        s = \"abcdefgh\" + name\n"
     "    endloop\n"},
    {"texts joined to exactly the limit",
     "    name = \"abcdefg\"\n    loop 600\n        name += \"abcdefgh\"\n        s = name + \"abcdefg\"\n    endloop\n"},
    {"type conversions",
     "    loop 3\n        if str(x) == \"5\" or int(s) == 12\n            y += int(s)\n        endif\n"
     "        x = s + 1\n        arr[int(s) % 4] = x\n    endloop\n"},
    {"a long text compared",
     "    name = \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\"\n"
     "    loop 2\n        if name == \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\"\n            x += 1\n        endif\n"
     "        if name != \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\"\n            y += 1\n        endif\n    endloop\n"},
    {"conditions that are numbers, not comparisons",
     "    loop 7\n        x += 1\n        if x - 3\n            y += 1\n        elseif x % 5\n            y += 10\n"
     "        else\n            y += 100\n        endif\n        if x\n            arr[x % 4] += x\n        endif\n    endloop\n"},
    {"the text limit",
     "    loop 600\n        name = name + \"abcdefgh\"\n        if name == \"abcdefgh\"\n            x += 1\n"
     "        elseif name != \"abcdefghabcdefgh\"\n            y += 1\n        endif\n    endloop\n"},
};

// PRELUDE comes first so every case can use its globals. With the benchmark body, the script is
// the eleven declarations, then "SYSTEM_START:", the loop, and "    EXIT".
std::string sourceOf(const ScriptCase& c) {
    return std::string(PRELUDE) + "SYSTEM_START:\n" + c.source + "    EXIT\n";
}

// Every user variable's type and elements, as text.
std::string variablesOf(const core::Engine& e) {
    std::ostringstream out;
    const auto& records = e.variables.records;
    for (size_t n = script::FIRST_USER_VARIABLE; n < records.size(); n++) {
        const script::VariableRecord& r = records[n];
        if (r.varType == script::VAR_UNDEFINED) continue;
        out << n << ":" << int(r.varType) << "[" << r.elementCount << "]";
        for (uint64_t k = 0; k < r.elementCount; k++) {
            if (r.varType == script::VAR_INT) out << " " << r.intElements[k];
            else if (r.varType == script::VAR_REAL) out << " " << r.realElements[k];
            else out << " '" << (r.strElements[k] ? r.strElements[k].get() : "") << "'";
        }
        out << "\n";
    }
    return out.str();
}

// Every field takes part in the defaulted ==, so a difference in one array element, one error
// line, the exit status or the frame or pass count fails the comparison. `ran` starts false and
// `exitStatus` starts at -1, so a run that never fills them differs from one that does.
struct Outcome {
    bool ran = false, exitReached = false;
    int exitStatus = -1;
    uint64_t frames = 0, passes = 0;
    std::vector<std::string> errorLines;
    std::string variables;
    bool operator==(const Outcome&) const = default;
};
// gtest prints an Outcome through this operator when EXPECT_EQ fails, giving the counts, each
// error line and the variables text.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "ran " << o.ran << " exit " << o.exitReached << "/" << o.exitStatus << " frames " << o.frames << " passes "
       << o.passes << "\n";
    for (const std::string& l : o.errorLines) os << l << "\n";
    return os << o.variables;
}

// Each call builds a fresh ScriptRun, so the two modes share no engine state. The frame limit of
// 20 bounds every case; "wait inside the loop" needs 3 passes of 2 frames each, which is 6 frames.
Outcome runCase(const ScriptCase& c, bool forms) {
    testsupport::ScriptRun run;
    testsupport::ScriptRunOptions options;
    options.frameLimit = 20;
    options.argumentForms = forms;
    Outcome o;
    o.ran = run.run(sourceOf(c), options);
    // EXPECT rather than ASSERT, so a failed run still returns its Outcome and the mode comparison
    // below reports the difference.
    EXPECT_TRUE(o.ran) << c.what << "\n" << run.report();
    o.exitReached = run.exitReached;
    o.exitStatus = run.exitStatus;
    o.frames = run.frames;
    o.passes = run.passes;
    o.errorLines = run.errorLines;
    // Without an engine the variables text stays empty.
    if (run.engine) o.variables = variablesOf(*run.engine);
    return o;
}

// The general run comes first and serves as the reference for the run with forms. `c.what` names
// the failing case because the loop runs the whole table inside one test.
TEST(AssignmentFormsTest, ScriptsRunAsWithTheEvaluatorAlone) {
    for (const ScriptCase& c : CASES) {
        Outcome general = runCase(c, false);
        Outcome fast = runCase(c, true);
        EXPECT_EQ(fast, general) << c.what;
    }
}

// A loop body of more operations than are bound at once runs its passes form by form.
TEST(AssignmentFormsTest, ALongLoopBodyRunsAsWithTheEvaluatorAlone) {
    // Nine passes of a body of 160 assignments.
    std::string body = "    loop 9\n";
    // Each iteration adds two assignments, so 80 iterations give 160 body lines.
    for (int k = 0; k < 80; k++) body += "        x = x * 3 + y - $loopPass\n        y = y ^ x\n";
    body += "    endloop\n";
    // The case keeps a pointer into `body`, which stays alive until the end of this test.
    const ScriptCase c{"a long loop body", body.c_str()};
    Outcome general = runCase(c, false);
    Outcome fast = runCase(c, true);
    EXPECT_EQ(fast, general);
    // Checks that both runs reached EXIT, so the equality cannot come from two runs that stopped
    // early in the same way.
    EXPECT_TRUE(fast.exitReached) << fast;
}

TEST(AssignmentFormsTest, ExpectedResults) {
    // 1 + 2 + ... + 1000 is 500500, so the sum is 3 × 500500 − 1000 = 1500500, and with x's
    // starting 5 the result is 1500505.
    Outcome o = runCase(CASES[0], true);   // 5 + sum of (3i - 1) for i = 1..1000
    // Searches the variables text for the value as the last element of a line, with no variable
    // number needed.
    EXPECT_NE(o.variables.find(" 1500505\n"), std::string::npos) << o;
    EXPECT_TRUE(o.exitReached);
}

// The instructions after EXIT never run, but they still get forms when the script loads. That lets
// entries 10 to 13 show which text joins become forms.
TEST(AssignmentFormsTest, WhichInstructionsAreBound) {
    testsupport::ScriptRun run;
    ASSERT_TRUE(run.run(std::string(PRELUDE) +
                        "SYSTEM_START:\n"
                        "    x = y * 2 + $loopPass\n"   // 0: bound
                        "    x += 1\n"                  // 1: bound
                        "    arr[1] = 3\n"              // 2: an indexed target (not bound in a loop's passes)
                        "    x = arr[2]\n"              // 3: an element in the value (the same)
                        "    r = 1\n"                   // 4: a real target: real arithmetic
                        "    x = s\n"                   // 5: a text value
                        "    grid[1, 2] = 3\n"          // 6: two index values
                        "    arr[x + 1] -= y\n"         // 7: an indexed target
                        "    x += 1\n"                  // 8: bound
                        "    EXIT\n"
                        "    name = \"hero\" + x\n"     // 10: joined texts
                        "    name = str(x * 2)\n"       // 11: arithmetic in a part
                        "    name = s + \"a\" + y\n"    // 12: joined texts
                        "    name = (s + \"a\") + (\"b\" + s)\n"))   // 13: not a chain
        << run.report();
    // The first loaded script holds the forms for SYSTEM_START.
    const script::ScriptForms& f = run.engine->scripts.scripts[0]->forms;
    // One entry per instruction, 0 to 13, with EXIT at index 9, so entries are indexed by
    // instruction number.
    ASSERT_EQ(f.assignments.size(), 14u);
    // Only the plain chains of joins at 10 and 12 get text operations. 11 puts arithmetic inside
    // str(), and 13 joins two parenthesised joins.
    const bool text[4] = {true, false, true, false};
    for (size_t i = 10; i < 14; i++) EXPECT_EQ(f.assignments[i].textOpCount != 0, text[i - 10]) << i;
    // The real target at 4, the text value at 5, the two-index target at 6 and EXIT at 9 get no
    // operations. The indexed assignments at 2, 3 and 7 do get them.
    const bool bound[10] = {true, true, true, true, false, false, false, true, true, false};
    // Expected `run` values: 2 at instruction 0 (itself and the plain assignment at 1), 1 at
    // instruction 1 and at instruction 8, which EXIT follows, and 0 for every assignment that
    // touches an element, even where it is bound.
    const uint16_t runs[10] = {2, 1, 0, 0, 0, 0, 0, 0, 1, 0};
    for (size_t i = 0; i < 10; i++) {
        EXPECT_EQ(f.assignments[i].opCount != 0, bound[i]) << i;
        EXPECT_EQ(f.assignments[i].run, runs[i]) << i;
    }
    // The expected operator code of `+=`.
    EXPECT_EQ(f.assignments[1].op, 1);
    EXPECT_EQ(f.assignments[0].target, run.variableNumber("x"));
    EXPECT_EQ(f.assignments[0].indexOpCount, 0);
    // An indexed target still names the whole array's variable number; the index is held in
    // separate index operations.
    EXPECT_EQ(f.assignments[7].target, run.variableNumber("arr"));
    // The expected operator code of `-=`, with the target index computed from `x + 1`.
    EXPECT_EQ(f.assignments[7].op, 2);
    EXPECT_NE(f.assignments[7].indexOpCount, 0);
}

// The task of a finished run put back at the END_LOOP of "loop 6" after its first pass, with x 0
// and `change` applied to the variables; then the scheduler runs it on.
struct Resumed {
    int reported = 0;
    int32_t nextInstruction = 0;
    int loopDepth = 0;
    bool stopped = false, exitReached = false;
    std::string variables;
    bool operator==(const Resumed&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Resumed& r) {
    return os << "reported " << r.reported << " next " << r.nextInstruction << " depth "
              << r.loopDepth << " stopped " << r.stopped << " exit " << r.exitReached << "\n" << r.variables;
}

// First runs a one-pass loop to the end. Then it rewrites the finished SYSTEM task so that it
// appears to sit at END_LOOP after pass 1 of 6. `change` can alter the variables before the
// scheduler resumes the task, so both modes meet the same altered state at the same instruction.
template <class Change> Resumed resumeLoop(bool forms, Change change) {
    testsupport::ScriptRun run;
    EXPECT_TRUE(run.run("global int x = 5\n"
                        "global int y = 2\n"
                        "SYSTEM_START:\n"
                        "    loop 1\n"
                        "        x = x + y * $loopPass\n"
                        "        x += 1\n"
                        "    endloop\n"
                        "    EXIT\n"))
        << run.report();
    core::Engine& e = *run.engine;
    script::TaskRecord* t = run.task("SYSTEM");
    // Without the task, this records a failure and returns a default Resumed, so the caller's
    // comparisons still run.
    if (!t) {
        ADD_FAILURE() << "no task";
        return {};
    }
    // Instruction indices of the script above: 0 is the loop, 1 and 2 are the body assignments, 3
    // is endloop and 4 is EXIT.
    constexpr int32_t BODY = 1, END_LOOP = 3;
    // The first run used the default mode. Only the resumed passes run in the mode under test.
    e.eval.formsEnabled = forms;
    // Clears the stop request, the exit flag and the last report number left by the first run, so
    // Resumed shows only what the resumed passes did.
    e.host.stopRequested = 0;
    e.tasks.exitReached = 0;
    e.errors.lastReportNumber = 0;
    // Depth 1 with bodyStart, endInstruction, passCount 1 and passLimit 6 makes END_LOOP continue
    // with pass 2.
    t->loopDepth = 1;
    script::LoopFrame& f = *t->loopFrames[0];
    f.bodyStart = BODY;
    f.endInstruction = END_LOOP;
    f.passCount = 1;
    f.passLimit = 6;
    t->nextInstruction = END_LOOP;
    // Starting x at 0 makes the result of the unchanged run the sum of the resumed passes alone.
    script::fillIntVariable(run.variableNumber("x"), 0);
    change(run);
    script::runSchedulerPasses();
    Resumed r;
    r.reported = e.errors.lastReportNumber;
    r.nextInstruction = t->nextInstruction;
    r.loopDepth = t->loopDepth;
    r.stopped = e.host.stopRequested != 0;
    r.exitReached = e.tasks.exitReached != 0;
    r.variables = variablesOf(e);
    return r;
}

TEST(AssignmentFormsTest, LoopsResumeAsWithTheEvaluatorAlone) {
    // A plain function pointer, which the capture-free lambdas below convert to.
    struct Change {
        const char* what;
        void (*apply)(testsupport::ScriptRun& run);
    };
    const Change changes[] = {
        {"nothing", [](testsupport::ScriptRun&) {}},
        {"x becomes real", [](testsupport::ScriptRun& run) { script::fillRealVariable(run.variableNumber("x"), 0.5); }},
        {"x becomes a text", [](testsupport::ScriptRun& run) { script::fillStringVariable(run.variableNumber("x"), "4", 1); }},
        {"y becomes real", [](testsupport::ScriptRun& run) { script::fillRealVariable(run.variableNumber("y"), -2.5); }},
        {"y becomes a text", [](testsupport::ScriptRun& run) { script::fillStringVariable(run.variableNumber("y"), "ab", 2); }},
        {"y becomes undefined",
         [](testsupport::ScriptRun& run) {
             // Assigning a default record leaves y undefined, the state that a compiled script
             // cannot reach by name.
             run.engine->variables.records[static_cast<size_t>(run.variableNumber("y"))] = script::VariableRecord{};
         }},
        {"x becomes undefined",
         [](testsupport::ScriptRun& run) {
             run.engine->variables.records[static_cast<size_t>(run.variableNumber("x"))] = script::VariableRecord{};
         }},
    };
    // Each change is applied to two fresh runs, one per mode.
    for (const Change& c : changes) {
        Resumed general = resumeLoop(false, c.apply);
        Resumed fast = resumeLoop(true, c.apply);
        EXPECT_EQ(fast, general) << c.what;
    }
    // With y = 2, pass i adds 2i + 1, so passes 2 to 6 give 5 + 7 + 9 + 11 + 13 = 45, and x is the
    // only int with one element equal to 45.
    Resumed plain = resumeLoop(true, changes[0].apply);   // passes 2..6: x = sum of (2i + 1)
    EXPECT_TRUE(plain.exitReached) << plain;
    EXPECT_NE(plain.variables.find(":1[1] 45\n"), std::string::npos) << plain;
    // changes[5] is "y becomes undefined", so this index follows the order of the table above.
    Resumed undefinedValue = resumeLoop(true, changes[5].apply);
    EXPECT_EQ(undefinedValue.reported, 108010) << undefinedValue;
    EXPECT_EQ(undefinedValue.nextInstruction, 2) << undefinedValue;   // stopped after the first assignment
    EXPECT_TRUE(undefinedValue.stopped) << undefinedValue;
}

// A form that cannot store gives up before anything changed: the general LET then reports.
TEST(AssignmentFormsTest, GivingUpChangesNothing) {
    testsupport::ScriptRun run;
    // With y at -3 from PRELUDE, the single assignment gives x = -3 + 1 = -2.
    ASSERT_TRUE(run.run(std::string(PRELUDE) + "SYSTEM_START:\n    x = y + 1\n    EXIT\n")) << run.report();
    core::Engine& e = *run.engine;
    const script::ScriptForms& f = e.scripts.scripts[0]->forms;
    const script::AssignmentForm& a = f.assignments[0];
    // A nonzero opCount means the assignment has a bound form, so the direct calls below exercise
    // it.
    ASSERT_NE(a.opCount, 0);
    const size_t xNo = static_cast<size_t>(run.variableNumber("x")), yNo = static_cast<size_t>(run.variableNumber("y"));
    // Runs the form directly, outside any task, and it stores -2 into x again.
    EXPECT_TRUE(script::runAssignmentForm(a, f.ops.data()));
    EXPECT_EQ(run.intVariable("x"), -2);
    // Snapshot taken after the successful store; each call that gives up must leave it unchanged.
    const std::string before = variablesOf(e);
    // Moving y's record out and putting it back afterwards keeps its elements, so the comparison
    // below sees the original y.
    script::VariableRecord saved = std::move(e.variables.records[yNo]);
    e.variables.records[yNo] = script::VariableRecord{};   // the value reads an undefined variable
    EXPECT_FALSE(script::runAssignmentForm(a, f.ops.data()));
    e.variables.records[yNo] = std::move(saved);
    EXPECT_EQ(variablesOf(e), before);
    // With forms disabled the call returns false even though its variables are defined. Forms are
    // enabled again so that the next call isolates the undefined target.
    script::setFormsEnabled(false);
    EXPECT_FALSE(script::runAssignmentForm(a, f.ops.data()));
    script::setFormsEnabled(true);
    e.variables.records[xNo] = script::VariableRecord{};   // an undefined target
    EXPECT_FALSE(script::runAssignmentForm(a, f.ops.data()));
    // Giving up must not define the target either: the record stays as the default record set
    // above.
    EXPECT_EQ(e.variables.records[xNo].varType, script::VAR_UNDEFINED);
}

}  // namespace
