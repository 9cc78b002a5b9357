// The task commands: start or change a task (95), end one (96) and ask about one (97).
#include <cstring>
#include <new>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "script/commandSets.h"
#include "script/eval.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"
#include "script/variables.h"

namespace script {

namespace {

constexpr int TASK_START = 95, TASK_END = 96, TASK_INFO = 97;
constexpr char SYSTEM_TASK[] = "SYSTEM";

// TASK_START argument ids
constexpr int ARG_NAME = 0, ARG_ENABLED = 1, ARG_RUNNING = 2, ARG_ORDER = 3;
constexpr int ARG_FIRST_INT = 4, ARG_FIRST_REAL = 14, START_PARAMS = 10;
constexpr int ARG_LABEL = 34, ARG_STATE = 35, ARG_RUN_NOW = 37;
// TASK_INFO argument ids: the name, the result variable, then one selector
constexpr int ARG_RESULT = 1, FIRST_SELECTOR = 2, LAST_SELECTOR = 19;

std::string_view argText(int slot) {
    const EvalState& st = core::engine().eval;
    return std::string_view(st.argStr[slot].get(), static_cast<size_t>(st.argStrLength[slot]));
}

// Where a task command's name argument leads.
struct TaskTarget {
    std::string path;                       // the resolved path; empty: the current task
    core::ObjectNode* node = nullptr;             // null when no such task exists
};

// Resolves the name argument (absent or empty: the current task). 0, or -1 after 101293 (a group
// name) or a path error.
int resolveTask(int command, TaskTarget& out) {
    core::Engine& e = core::engine();
    const int slot = argSlot(ARG_NAME);
    std::string_view name = slot ? argText(slot) : std::string_view();
    if (!name.empty()) {
        int rc = core::resolveObjectPath(out.path, name, e.trees.prefixes[core::TASK_TREE], false);
        if (rc < 0) return -1;
        if (rc == 1) return core::reportScriptError(101293, 1, commandName(command), out.path);
    }
    if (out.path.empty()) {
        out.node = e.tasks.currentTaskNode;
        return 0;
    }
    out.node = core::findObject(e.trees.roots[core::TASK_TREE], out.path, core::FIND_LEAF);
    return 0;
}

// The order a TASK_START order argument gives: 0 assign, 1 add, 2 subtract, 3 multiply, 4 divide
// (by 0: unchanged); a subtraction, product or quotient at or below 0 becomes 1.
int64_t newOrder(int op, int64_t old, int64_t value) {
    const uint64_t a = static_cast<uint64_t>(old), b = static_cast<uint64_t>(value);
    int64_t r;
    switch (op) {
    case 0: return value;
    case 1: return static_cast<int64_t>(a + b);
    case 2: r = static_cast<int64_t>(a - b); break;
    case 3: r = static_cast<int64_t>(a * b); break;
    case 4:
        if (value == 0) return old;
        r = value == -1 ? static_cast<int64_t>(0 - a) : old / value;
        break;
    default: return old;
    }
    return r <= 0 ? 1 : r;
}

// Points the task at the label: its script, its first instruction and the block depths the label
// has; no call is open; the start parameters are cleared and parameters 1..10 stored.
int startAtLabel(TaskRecord& t, const Label& label) {
    const EvalState& st = core::engine().eval;
    if (ensureIfFrames(t, label.ifDepth + 1) < 0 || ensureLoopFrames(t, label.loopDepth + 1) < 0) return -1;
    if (useScript(t, label.targetScript) < 0) return -1;
    t.nextInstruction = static_cast<int32_t>(label.targetInstruction);
    t.ifDepth = static_cast<int8_t>(label.ifDepth);
    t.loopDepth = static_cast<int8_t>(label.loopDepth);
    t.callDepth = 0;
    for (int k = 0; k < MAX_TASK_PARAMS; k++) {
        t.taskIntParams[k] = 0;
        t.taskRealParams[k] = 0;
        t.taskStrParams[k].clear();
    }
    for (int k = 0; k < START_PARAMS; k++) {
        if (int slot = argSlot(ARG_FIRST_INT + k)) t.taskIntParams[k] = st.argInt[slot];
        if (int slot = argSlot(ARG_FIRST_REAL + k)) t.taskRealParams[k] = static_cast<double>(st.argInt[slot]);
    }
    return 0;
}

// TASK_START (95): start a task at a label, or change an existing one's switches, order or state.
int cmdTaskStart() {
    core::Engine& e = core::engine();
    const EvalState& st = e.eval;
    if (fetchArguments(TASK_START) < 0) return -1;
    TaskTarget target;
    if (resolveTask(TASK_START, target) < 0) return -1;
    core::ObjectNode* node = target.node;
    const int orderSlot = argSlot(ARG_ORDER), runNowSlot = argSlot(ARG_RUN_NOW), labelSlot = argSlot(ARG_LABEL);

    int64_t order = node ? node->order : 1;
    if (orderSlot && !runNowSlot) {
        order = newOrder(st.argSubKind[orderSlot], order, st.argInt[orderSlot]);
        if (node) core::setObjectOrder(node, order);
    }
    if (!node && !labelSlot) return core::reportScriptError(101400, 1, commandName(TASK_START), target.path);

    TaskRecord* t = taskRecordOf(node);
    if (labelSlot) {
        std::string_view labelName = argText(labelSlot);
        int64_t index = findLabel(labelName.data(), labelName.size());
        if (index < 0) return core::reportScriptError(108180, 1, labelName);
        if (!node) {
            node = core::createObject(e.trees.roots[core::TASK_TREE], target.path, false, order);
            if (!node) return -1;
        }
        if (!t && !(t = attachTaskRecord(node))) return -1;
        if (startAtLabel(*t, e.scripts.labels[static_cast<size_t>(index)]) < 0) return -1;
    }
    if (!t) return core::reportScriptError(101400, 1, commandName(TASK_START), target.path);

    if (int slot = argSlot(ARG_ENABLED)) t->enabled = static_cast<uint8_t>(st.argInt[slot]);
    if (int slot = argSlot(ARG_RUNNING)) t->running = static_cast<uint8_t>(st.argInt[slot]);
    if (int slot = argSlot(ARG_STATE)) {
        if (restoreTaskStateText(*t, argText(slot)) < 0) return -1;
    }
    if (runNowSlot) {
        e.tasks.runAgainRequested = 1;
        if (orderSlot) e.tasks.runAgainThreshold = st.argInt[orderSlot];
    }
    return 0;
}

// TASK_END (96): end the named task, or the current one; SYSTEM cannot end. Ending the current
// task yields at once.
int cmdTaskEnd() {
    core::Engine& e = core::engine();
    if (fetchArguments(TASK_END) < 0) return -1;
    const int slot = argSlot(ARG_NAME);
    if (slot && argText(slot) == SYSTEM_TASK) return core::reportScriptError(101420, 1, commandName(TASK_END));
    TaskTarget target;
    if (resolveTask(TASK_END, target) < 0) return -1;
    core::ObjectNode* node = target.node;
    if (!node) return core::reportScriptError(101400, 1, commandName(TASK_END), target.path);
    const TaskRecord* t = taskRecordOf(node);
    if (node->isProtected || (t && t->protectedTask)) return core::reportScriptError(101420, 1, commandName(TASK_END));
    endTask(node);
    return node == e.tasks.currentTaskNode ? -1 : 0;
}

// The line a task stands at: the running instruction's for the current task, else the one before
// its next instruction (instruction 0 for a task that has not run a first instruction yet).
int32_t taskLine(const TaskRecord& t, bool current) {
    const core::Engine& e = core::engine();
    if (current) return lineOfInstruction(t, e.tasks.currentInstruction);
    return lineOfInstruction(t, t.nextInstruction > 0 ? t.nextInstruction - 1 : 0);
}

// TASK_INFO (97): one value of a task into the result variable.
int cmdTaskInfo() {
    core::Engine& e = core::engine();
    if (fetchArguments(TASK_INFO) < 0) return -1;
    TaskTarget target;
    if (resolveTask(TASK_INFO, target) < 0) return -1;
    const int resultSlot = argSlot(ARG_RESULT);
    if (!resultSlot) return 0;
    const ResultTarget result = resultTarget(resultSlot);
    const int32_t varNo = result.varNo;
    const int64_t element = result.element;
    uint8_t varType = VAR_UNDEFINED;
    if (varNo >= 0 && varNo < FIRST_USER_VARIABLE)
        varType = systemVariableType(varNo);
    else if (const VariableRecord* r = userVariable(varNo))
        varType = r->varType;
    int selector = 0;
    for (int k = FIRST_SELECTOR; k <= LAST_SELECTOR && !selector; k++)
        if (argSlot(k)) selector = k;
    const TaskRecord* t = taskRecordOf(target.node);
    if (!t) {
        if (!selector) return 0;
        return varType == VAR_STRING ? storeTextResult(varNo, element, "", 0) : storeIntResult(varNo, element, 0);
    }
    const bool current = target.node == e.tasks.currentTaskNode;
    const bool callOpen = t->callDepth > 0 && t->callFrames[0];
    auto text = [&](const char* s) { return storeTextResult(varNo, element, s, std::strlen(s)); };
    switch (selector) {
    case 2: return storeIntResult(varNo, element, 1);
    case 3: return storeIntResult(varNo, element, t->enabled);
    case 4: return storeIntResult(varNo, element, t->running);
    case 5: return storeIntResult(varNo, element, target.node->order);
    case 6: return text(scriptSourceName(t->scriptNumber));
    case 7: return storeIntResult(varNo, element, t->scriptNumber);
    case 8: return storeIntResult(varNo, element, taskLine(*t, current));
    case 9: return text(scriptSourceName(callOpen ? t->callFrames[0]->returnScript : t->scriptNumber));
    case 10: return storeIntResult(varNo, element, callOpen ? t->callFrames[0]->returnScript : t->scriptNumber);
    case 11:
        return storeIntResult(varNo, element, callOpen ? static_cast<int64_t>(t->callFrames[0]->returnLine)
                                                       : taskLine(*t, current));
    case 12: return storeIntResult(varNo, element, t->textMarkWord);
    case 13: return storeIntResult(varNo, element, t->textMarkLength);
    case 16: return storeIntResult(varNo, element, t->ifDepth);
    case 17: return storeIntResult(varNo, element, t->callDepth);
    case 18: return storeIntResult(varNo, element, t->loopDepth);
    case 19: {
        if (varType != VAR_STRING) return 0;
        std::string state;
        try {
            writeTaskStateText(*t, state);
        } catch (const std::bad_alloc&) {
            return core::reportError(100010, 1);
        }
        return storeTextResult(varNo, element, state.data(), state.size());
    }
    default: return 0;
    }
}

}  // namespace

void registerTaskCommands(HandlerTable& handlers) {
    handlers[TASK_START] = cmdTaskStart;
    handlers[TASK_END] = cmdTaskEnd;
    handlers[TASK_INFO] = cmdTaskInfo;
}

}  // namespace script
