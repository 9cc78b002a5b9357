// Flow control: jumps, subroutine calls, IF blocks, counted loops, waiting and the end of the
// program. Every stack keeps at most 63 open entries; jump targets written by the compiler are
// read only from descriptors the instruction really has.
#include <algorithm>
#include <cstdio>
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "script/commandSets.h"
#include "script/eval.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"

namespace script {

namespace {

constexpr int EXIT_COMMAND = 13, ELSE_IF_COMMAND = 11, IF_COMMAND = 44, ELSE_COMMAND = 45;
constexpr int IF_EXIT_COMMAND = 46, IF_REDO_COMMAND = 47, END_IF_COMMAND = 48;
constexpr int LOOP_COMMAND = 55, BREAK_COMMAND = 56, CONTINUE_COMMAND = 57, END_LOOP_COMMAND = 58;
constexpr int RETURN_COMMAND = 79, WAIT_COMMAND = 104;
constexpr int MAX_OPEN = MAX_BLOCK_DEPTH - 1;   // open entries per stack

TaskRecord& currentTask() { return *core::engine().tasks.currentTask; }
int32_t currentIndex() { return core::engine().tasks.currentInstruction; }

// 101300: the command used outside the block of `opener` (or more levels than are open).
int reportOutsideBlock(int command, int opener) {
    return core::reportScriptError(101300, 1, commandName(command), commandName(command), commandName(opener));
}

// 101600: a 64th entry of the stack that `opener` opens.
int reportTooDeep(int opener) {
    return core::reportScriptError(101600, 1, commandName(opener), commandName(opener), MAX_BLOCK_DEPTH);
}

// The jump target a compiler-written descriptor holds, or `missing` when the instruction has no
// descriptor at position k.
int64_t descriptorTarget(const TaskRecord& t, int32_t i, int k, int64_t missing) {
    if (k >= t.argCounts[i]) return missing;
    return descriptorLength(t.descriptors[i] + k * DESCRIPTOR_SIZE);
}

// The jump target written into a 32-bit frame field, as the instruction index it names.
int32_t targetIndex(uint32_t target) { return static_cast<int32_t>(target); }

// The levels argument of IF_EXIT, IF_REDO, BREAK and CONTINUE (default 1).
int64_t levelsArgument() {
    const EvalState& st = core::engine().eval;
    int slot = argSlot(0);
    return slot ? st.argInt[slot] : 1;
}

// Switches the task to the script when it differs; 0 or -1 (reported).
int switchScript(TaskRecord& t, int64_t script) {
    if (script == t.scriptNumber) return 0;
    return useScript(t, script);
}

// The label a GOTO or GOSUB names: its index, or -1 after 108180.
int64_t labelByName(const char* name, size_t length) {
    int64_t index = findLabel(name, length);
    if (index < 0) return core::reportScriptError(108180, 1, std::string_view(name, length));
    return index;
}

// ---- jumps and calls

// GOTO (42): jump to a label; the block depths become the label's, relative to the open call.
int cmdGoto() {
    core::Engine& e = core::engine();
    TaskRecord& t = currentTask();
    const int32_t i = currentIndex();
    int64_t index;
    if (t.argCounts[i] == 0) return core::reportScriptError(108180, 1, "");
    const uint8_t* d = t.descriptors[i];
    const uint32_t length = descriptorLength(d);
    if (length >= RESOLVED_LABEL_BASE) {
        index = length - RESOLVED_LABEL_BASE;
        if (static_cast<uint64_t>(index) >= e.scripts.labels.size()) {
            char name[32];
            std::snprintf(name, sizeof name, "#%lld", static_cast<long long>(index));
            return core::reportScriptError(108180, 1, name);
        }
    } else {
        const uint8_t* code;
        uint32_t codeLength;
        if (descriptorCode(d, code, codeLength) < 0) return -1;
        char name[TEXT_BUFFER_SIZE];
        int n = evalString(descriptorExprType(d), code, codeLength, name);
        if (lastEvaluationFailed()) return -1;
        index = labelByName(name, static_cast<size_t>(n));
        if (index < 0) return -1;
    }
    const Label& label = e.scripts.labels[static_cast<size_t>(index)];
    int ifDepth = label.ifDepth, loopDepth = label.loopDepth;
    if (t.callDepth > 0) {
        const CallFrame& caller = *t.callFrames[t.callDepth - 1];
        ifDepth += caller.savedIfDepth;
        loopDepth += caller.savedLoopDepth;
    }
    if (ifDepth > MAX_OPEN) return reportTooDeep(IF_COMMAND);
    if (loopDepth > MAX_OPEN) return reportTooDeep(LOOP_COMMAND);
    if (ensureIfFrames(t, ifDepth + 1) < 0 || ensureLoopFrames(t, loopDepth + 1) < 0) return -1;
    if (switchScript(t, label.targetScript) < 0) return -1;
    t.ifDepth = static_cast<int8_t>(ifDepth);
    t.loopDepth = static_cast<int8_t>(loopDepth);
    t.nextInstruction = static_cast<int32_t>(label.targetInstruction);
    return 0;
}

// Stores the call's parameters of one kind into the new level's block.
void storeCallParameters(ParameterBlock& p, int intCount, int realCount, int textCount) {
    const EvalState& st = core::engine().eval;
    for (int k = 1; k <= intCount; k++) {
        int slot = argSlot(k);
        p.ints[k - 1] = slot ? st.argInt[slot] : 0;
        p.intGiven[k - 1] = slot ? 1 : 0;
    }
    for (int k = 1; k <= realCount; k++) {
        int slot = argSlot(MAX_TASK_PARAMS + k);
        p.reals[k - 1] = slot ? evalReal(st.argExprType[slot], st.argRaw[slot], st.argLength[slot]) : 0.0;
        p.realGiven[k - 1] = slot ? 1 : 0;
    }
    for (int k = 1; k <= textCount; k++) {
        int slot = argSlot(2 * MAX_TASK_PARAMS + k);
        if (slot)
            p.texts[k - 1].assign(st.argStr[slot].get(), static_cast<size_t>(st.argStrLength[slot]));
        else
            p.texts[k - 1].clear();
        p.textGiven[k - 1] = slot ? 1 : 0;
    }
}

// GOSUB (43): call a subroutine; the new level receives the parameters.
int cmdGosub() {
    core::Engine& e = core::engine();
    TaskRecord& t = currentTask();
    const int32_t i = currentIndex();
    if (t.callDepth >= MAX_OPEN) return reportTooDeep(GOSUB_COMMAND);
    if (ensureCallFrames(t, t.callDepth + 2) < 0) return -1;
    if (fetchArgumentsForCall(GOSUB_COMMAND) < 0) return -1;
    const uint16_t packed = t.packedCounts[i];
    const int intCount = std::min(packedIntCount(packed), MAX_TASK_PARAMS);
    const int realCount = std::min(packedRealCount(packed), MAX_TASK_PARAMS);
    const int textCount = std::min(packedStringCount(packed), MAX_TASK_PARAMS);
    CallFrame& callee = *t.callFrames[t.callDepth + 1];
    try {
        if (t.argCounts[i] != 1) storeCallParameters(callee.received, intCount, realCount, textCount);
    } catch (const std::bad_alloc&) {
        return core::reportError(100010, 1);
    }
    if (lastEvaluationFailed()) return -1;
    callee.received.intCount = static_cast<uint8_t>(intCount);
    callee.received.realCount = static_cast<uint8_t>(realCount);
    callee.received.textCount = static_cast<uint8_t>(textCount);

    const EvalState& st = e.eval;
    const int labelSlot = argSlot(0);
    if (labelSlot == 0) return core::reportScriptError(108180, 1, "");
    const uint8_t* d = t.descriptors[i] + (labelSlot - 1) * DESCRIPTOR_SIZE;
    int64_t index = descriptorCallLabel(d);
    if (index == 0 || static_cast<uint64_t>(index) >= e.scripts.labels.size()) {
        index = labelByName(st.argStr[labelSlot].get(), static_cast<size_t>(st.argStrLength[labelSlot]));
        if (index < 0) return -1;
    }
    const Label& label = e.scripts.labels[static_cast<size_t>(index)];

    CallFrame& caller = *t.callFrames[t.callDepth];
    caller.returnInstruction = static_cast<uint32_t>(i + 1);
    caller.returnScript = t.scriptNumber;
    caller.returnLine = static_cast<uint32_t>(lineOfInstruction(t, i));
    caller.savedIfDepth = static_cast<uint8_t>(t.ifDepth);
    caller.savedLoopDepth = static_cast<uint8_t>(t.loopDepth);
    t.callDepth++;
    if (switchScript(t, label.targetScript) < 0) return -1;
    t.nextInstruction = static_cast<int32_t>(label.targetInstruction);
    return 0;
}

// Stores the results of a RETURN into the caller's block.
void storeResults(ParameterBlock& p, int intCount, int realCount, int textCount) {
    const EvalState& st = core::engine().eval;
    for (int k = 1; k <= intCount; k++) {
        int slot = argSlot(k - 1);
        p.ints[k - 1] = slot ? st.argInt[slot] : 0;
        p.intGiven[k - 1] = slot ? 1 : 0;
    }
    for (int k = 1; k <= realCount; k++) {
        int slot = argSlot(MAX_TASK_PARAMS - 1 + k);
        p.reals[k - 1] = slot ? evalReal(st.argExprType[slot], st.argRaw[slot], st.argLength[slot]) : 0.0;
        p.realGiven[k - 1] = slot ? 1 : 0;
    }
    for (int k = 1; k <= textCount; k++) {
        int slot = argSlot(2 * MAX_TASK_PARAMS - 1 + k);
        if (slot)
            p.texts[k - 1].assign(st.argStr[slot].get(), static_cast<size_t>(st.argStrLength[slot]));
        else
            p.texts[k - 1].clear();
        p.textGiven[k - 1] = slot ? 1 : 0;
    }
    p.intCount = static_cast<uint8_t>(intCount);
    p.realCount = static_cast<uint8_t>(realCount);
    p.textCount = static_cast<uint8_t>(textCount);
}

// RETURN (79): back to the caller with results; with no call open a task other than SYSTEM ends.
// The block depths stay as they are (a subroutine returns from where its blocks are closed).
int cmdReturn() {
    core::Engine& e = core::engine();
    TaskRecord& t = currentTask();
    const int32_t i = currentIndex();
    if (t.callDepth <= 0) {
        if (t.protectedTask) return reportOutsideBlock(RETURN_COMMAND, GOSUB_COMMAND);
        endTask(e.tasks.currentTaskNode);
        return -1;
    }
    if (t.argCounts[i] > 0) {
        if (fetchArguments(RETURN_COMMAND) < 0) return -1;
        const uint16_t packed = t.packedCounts[i];
        try {
            storeResults(t.callFrames[t.callDepth - 1]->returned, std::min(packedIntCount(packed), MAX_TASK_PARAMS),
                         std::min(packedRealCount(packed), MAX_TASK_PARAMS),
                         std::min(packedStringCount(packed), MAX_TASK_PARAMS));
        } catch (const std::bad_alloc&) {
            return core::reportError(100010, 1);
        }
        if (lastEvaluationFailed()) return -1;
    }
    t.callDepth--;
    const CallFrame& f = *t.callFrames[t.callDepth];
    if (switchScript(t, f.returnScript) < 0) return -1;
    t.nextInstruction = static_cast<int32_t>(f.returnInstruction);
    return 0;
}

// ---- IF blocks

// The condition of IF or ELSE_IF instruction i: its bound form, or else the evaluator. 0 or -1.
int conditionValue(const TaskRecord& t, int32_t i, int64_t& out) {
    const uint8_t* d = t.descriptors[i];
    if (t.conditions) {
        if (const uint32_t k = t.conditions[i]; k && runConditionForm(t.forms[k - 1], t.formOps, descriptorLength(d), out))
            return 0;
    }
    return evalDescriptorInt(d, out);
}

// IF (44): open a block; a false condition goes to the next branch or the END_IF.
int cmdIf() {
    TaskRecord& t = currentTask();
    const int32_t i = currentIndex();
    if (t.ifDepth >= MAX_OPEN) return reportTooDeep(IF_COMMAND);
    const int64_t end = descriptorTarget(t, i, 2, -1);
    if (end < 0) return reportInstructionOutsideScript(t.scriptNumber, end, lineOfInstruction(t, i));
    if (ensureIfFrames(t, t.ifDepth + 1) < 0) return -1;
    IfFrame& f = *t.ifFrames[t.ifDepth];
    f.headInstruction = static_cast<uint32_t>(i);
    f.savedLoopDepth = static_cast<uint8_t>(t.loopDepth);
    f.endInstruction = static_cast<uint32_t>(end);
    t.ifDepth++;
    int64_t condition = 0;
    if (conditionValue(t, i, condition) < 0) return -1;
    if (condition == 0) {
        const int64_t next = descriptorTarget(t, i, 1, 0);
        t.nextInstruction = next != 0 ? targetIndex(static_cast<uint32_t>(next)) : targetIndex(f.endInstruction);
    }
    return 0;
}

// ELSE_IF (11): the next branch's condition; false goes on to the branch after it or the END_IF.
int cmdElseIf() {
    TaskRecord& t = currentTask();
    const int32_t i = currentIndex();
    if (t.ifDepth <= 0) return reportOutsideBlock(ELSE_IF_COMMAND, IF_COMMAND);
    if (t.argCounts[i] == 0) return 0;
    int64_t condition = 0;
    if (conditionValue(t, i, condition) < 0) return -1;
    if (condition == 0) {
        const int64_t next = descriptorTarget(t, i, 1, 0);
        t.nextInstruction = next != 0 ? targetIndex(static_cast<uint32_t>(next))
                                      : targetIndex(t.ifFrames[t.ifDepth - 1]->endInstruction);
    }
    return 0;
}

// ELSE (45): the taken branch ends; on to the END_IF.
int cmdElse() {
    TaskRecord& t = currentTask();
    if (t.ifDepth <= 0) return reportOutsideBlock(ELSE_COMMAND, IF_COMMAND);
    t.nextInstruction = targetIndex(t.ifFrames[t.ifDepth - 1]->endInstruction);
    return 0;
}

// IF_EXIT (46): leave n IF blocks (their END_IF closes the outermost of them).
int cmdIfExit() {
    TaskRecord& t = currentTask();
    if (fetchArguments(IF_EXIT_COMMAND) < 0) return -1;
    const int64_t n = levelsArgument();
    if (n <= 0) return 0;
    if (n > t.ifDepth) return reportOutsideBlock(IF_EXIT_COMMAND, IF_COMMAND);
    const IfFrame& f = *t.ifFrames[t.ifDepth - n];
    t.ifDepth = static_cast<int8_t>(t.ifDepth - n + 1);
    t.nextInstruction = targetIndex(f.endInstruction);
    t.loopDepth = static_cast<int8_t>(f.savedLoopDepth);
    return 0;
}

// IF_REDO (47): test the n-th enclosing IF again (it reopens its block).
int cmdIfRedo() {
    TaskRecord& t = currentTask();
    if (fetchArguments(IF_REDO_COMMAND) < 0) return -1;
    const int64_t n = levelsArgument();
    if (n <= 0) return 0;
    if (n > t.ifDepth) return reportOutsideBlock(IF_REDO_COMMAND, IF_COMMAND);
    const IfFrame& f = *t.ifFrames[t.ifDepth - n];
    t.ifDepth = static_cast<int8_t>(t.ifDepth - n);
    t.nextInstruction = targetIndex(f.headInstruction);
    t.loopDepth = static_cast<int8_t>(f.savedLoopDepth);
    return 0;
}

// END_IF (48): close the innermost IF block.
int cmdEndIf() {
    TaskRecord& t = currentTask();
    if (t.ifDepth <= 0) return reportOutsideBlock(END_IF_COMMAND, IF_COMMAND);
    t.ifDepth--;
    t.ifFrames[t.ifDepth]->endInstruction = 0;
    return 0;
}

// ---- counted loops

// LOOP (55): open a loop of `count` passes (-1 endless; 0 skips the body).
int cmdLoop() {
    const EvalState& st = core::engine().eval;
    TaskRecord& t = currentTask();
    const int32_t i = currentIndex();
    if (fetchArguments(LOOP_COMMAND) < 0) return -1;
    if (t.loopDepth >= MAX_OPEN) return reportTooDeep(LOOP_COMMAND);
    const int64_t end = descriptorTarget(t, i, 1, -1);
    if (end < 0) return reportInstructionOutsideScript(t.scriptNumber, end, lineOfInstruction(t, i));
    int64_t limit = -1;
    if (int slot = argSlot(0)) {
        limit = evalInteger(st.argExprType[slot], st.argRaw[slot], st.argLength[slot]);
        if (lastEvaluationFailed()) return -1;
    }
    if (ensureLoopFrames(t, t.loopDepth + 1) < 0) return -1;
    LoopFrame& f = *t.loopFrames[t.loopDepth];
    f.bodyStart = static_cast<uint32_t>(i + 1);
    f.savedIfDepth = static_cast<uint8_t>(t.ifDepth);
    f.endInstruction = static_cast<uint32_t>(end);
    f.passCount = 1;
    f.passLimit = static_cast<uint64_t>(limit);
    t.loopDepth++;
    if (limit == 0) {
        f.passCount = 0;
        f.passLimit = 0;
        t.nextInstruction = targetIndex(f.endInstruction);
    }
    return 0;
}

void closeLoop(TaskRecord& t, LoopFrame& f) {
    t.loopDepth--;
    f.passCount = 0;
    f.passLimit = 0;
    f.bodyStart = 0;
}

int cmdEndLoop();

// The passes of a loop whose body (its first instruction up to this END_LOOP) holds only bound
// assignments run here, without going back through the scheduler, when every variable they name
// can be bound now; otherwise the task goes back into the body and each LET runs on its own (an
// assignment that needs the general LET reports there). The pause table and development mode
// (which counts handler calls) keep the scheduler; a stop asked for from outside the handlers is
// looked at after every pass, and the task then continues at the END_LOOP.
void runAssignmentPasses(const core::Engine& e, TaskRecord& t, LoopFrame& f) {
    const core::HostState& h = e.host;
    const int32_t i = e.tasks.currentInstruction;
    const int32_t first = targetIndex(f.bodyStart);
    if (e.scripts.config.developmentMode != 0 || !(h.runWhileInactive || !h.pausedInactive)) return;
    if (!instructionInScript(t, i) || t.handlerTables[1][i] != cmdEndLoop || !assignmentsOnly(t, first, i)) return;
    if (!runAssignmentLoop(t.assignments + first, i - first, t.formOps, f)) return;
    if (h.stopRequested) {
        t.nextInstruction = i;
    } else {
        closeLoop(t, f);
        t.nextInstruction = i + 1;
    }
}

// END_LOOP (58): the next pass, or the end of the loop when its passes are done.
int cmdEndLoop() {
    const core::Engine& e = core::engine();
    TaskRecord& t = *e.tasks.currentTask;
    if (t.loopDepth <= 0) return core::reportError(108120, 1);
    LoopFrame& f = *t.loopFrames[t.loopDepth - 1];
    if (loopPassesDone(f)) {
        closeLoop(t, f);
        return 0;
    }
    f.passCount++;
    t.nextInstruction = targetIndex(f.bodyStart);
    t.ifDepth = static_cast<int8_t>(f.savedIfDepth);
    if (t.assignments) runAssignmentPasses(e, t, f);
    return 0;
}

// BREAK (56) and CONTINUE (57): on to the END_LOOP of the n-th enclosing loop; BREAK makes it the last pass.
int leaveLoops(int command, bool lastPass) {
    TaskRecord& t = currentTask();
    if (fetchArguments(command) < 0) return -1;
    const int64_t n = levelsArgument();
    if (n <= 0) return 0;
    if (n > t.loopDepth) return reportOutsideBlock(command, LOOP_COMMAND);
    LoopFrame& f = *t.loopFrames[t.loopDepth - n];
    t.loopDepth = static_cast<int8_t>(t.loopDepth - n + 1);
    t.nextInstruction = targetIndex(f.endInstruction);
    t.ifDepth = static_cast<int8_t>(f.savedIfDepth);
    if (lastPass) {
        f.passCount = 0;
        f.passLimit = 0;
    }
    return 0;
}
int cmdBreak() { return leaveLoops(BREAK_COMMAND, true); }
int cmdContinue() { return leaveLoops(CONTINUE_COMMAND, false); }

// ---- waiting and the end

// WAIT (104): yield for a number of passes, else for a number of milliseconds; 0 and 0 go on.
int cmdWait() {
    core::Engine& e = core::engine();
    const EvalState& st = e.eval;
    TaskRecord& t = currentTask();
    if (fetchArguments(WAIT_COMMAND) < 0) return -1;
    const int frames = argSlot(0), ms = argSlot(1);
    if (frames && st.argInt[frames] != 0) {
        t.waitFrames = static_cast<uint32_t>(st.argInt[frames]);
        return -1;
    }
    if (ms && st.argInt[ms] != 0) {
        uint32_t until = platform::nowMs(e.platform.clock) + static_cast<uint32_t>(st.argInt[ms]);
        t.waitUntil = until != 0 ? until : 1;   // 0 means no wait
        return -1;
    }
    return 0;
}

// EXIT (13): end the program (and start it again when asked).
int cmdExit() {
    core::Engine& e = core::engine();
    if (fetchArguments(EXIT_COMMAND) < 0) return -1;
    if (int slot = argSlot(0)) e.host.restartOnExit = static_cast<uint8_t>(e.eval.argInt[slot]);
    e.tasks.exitReached = 1;
    e.host.stopRequested = 1;
    return 0;
}

}  // namespace

void registerFlowCommands(HandlerTable& handlers) {
    handlers[ELSE_IF_COMMAND] = cmdElseIf;
    handlers[EXIT_COMMAND] = cmdExit;
    handlers[GOTO_COMMAND] = cmdGoto;
    handlers[GOSUB_COMMAND] = cmdGosub;
    handlers[IF_COMMAND] = cmdIf;
    handlers[ELSE_COMMAND] = cmdElse;
    handlers[IF_EXIT_COMMAND] = cmdIfExit;
    handlers[IF_REDO_COMMAND] = cmdIfRedo;
    handlers[END_IF_COMMAND] = cmdEndIf;
    handlers[LOOP_COMMAND] = cmdLoop;
    handlers[BREAK_COMMAND] = cmdBreak;
    handlers[CONTINUE_COMMAND] = cmdContinue;
    handlers[END_LOOP_COMMAND] = cmdEndLoop;
    handlers[RETURN_COMMAND] = cmdReturn;
    handlers[WAIT_COMMAND] = cmdWait;
}

}  // namespace script
