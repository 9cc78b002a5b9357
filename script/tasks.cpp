// Task records on task nodes, the pause wrapper of every instruction, the check of instruction
// indexes and the script location of error reports.
#include "script/tasks.h"

#include <cassert>
#include <new>

#include "host/engine.h"
#include "script/errors.h"
#include "script/objectTree.h"
#include "script/scriptFiles.h"

namespace script {

namespace {

constexpr char START_LABEL[] = "SYSTEM_START";

void releaseTaskRecord(ObjectNode* node) {
    delete static_cast<TaskRecord*>(node->payload);
    node->payload = nullptr;
}

}  // namespace

TaskRecord* createTaskRecord() {
    TaskRecord* t = new (std::nothrow) TaskRecord();
    if (!t) {
        reportError(100010, 1);
        return nullptr;
    }
    t->ifFrames[0].reset(new (std::nothrow) IfFrame());
    t->callFrames[0].reset(new (std::nothrow) CallFrame());
    t->loopFrames[0].reset(new (std::nothrow) LoopFrame());
    if (!t->ifFrames[0] || !t->callFrames[0] || !t->loopFrames[0]) {
        delete t;
        reportError(100010, 1);
        return nullptr;
    }
    return t;
}

TaskRecord* attachTaskRecord(ObjectNode* node) {
    if (!node) return nullptr;
    TaskRecord* t = createTaskRecord();
    if (!t) return nullptr;
    if (node->payload && node->release) node->release(node);
    node->payload = t;
    node->release = releaseTaskRecord;
    t->protectedTask = node->isProtected;
    return t;
}

int startSystemTask() {
    host::Engine& e = host::engine();
    int64_t index = findLabel(START_LABEL, sizeof START_LABEL - 1);
    if (index < 0) return 0;
    const Label& label = e.scripts.labels[static_cast<size_t>(index)];
    ObjectNode* root = e.trees.roots[TASK_TREE];
    ObjectNode* system = nullptr;
    for (ObjectNode* c = root && root->firstChild ? root->firstChild->firstChild : nullptr; c; c = c->nextSibling)
        if (!c->isGroup && c->name == "SYSTEM") system = c;
    assert(system && "createTrees makes the task SYSTEM");
    if (!system) return 0;
    TaskRecord* task = attachTaskRecord(system);
    if (!task || useScript(*task, label.targetScript) < 0) return -1;
    if (!instructionInScript(*task, label.targetInstruction))
        return reportInstructionOutsideScript(label.targetScript, label.targetInstruction, 0);
    task->nextInstruction = static_cast<int32_t>(label.targetInstruction);
    return 0;
}

int pauseWrapper() {
    // The pause while window 0 is inactive is handled by the scheduler; here the instruction runs.
    const TaskState& ts = host::engine().tasks;
    const TaskRecord* task = ts.currentTask;
    if (!task || !task->handlerTables || !instructionInScript(*task, ts.currentInstruction))
        return reportInstructionOutsideScript(task ? task->scriptNumber : -1, ts.currentInstruction, 0);
    return task->handlerTables[1][ts.currentInstruction]();
}

bool instructionInScript(const TaskRecord& task, int64_t index) {
    return index >= 0 && index < task.instructionCount;
}

int32_t lineOfInstruction(const TaskRecord& task, int64_t index) {
    if (!task.lineNumbers || !instructionInScript(task, index)) return 0;
    return task.lineNumbers[index];
}

ScriptLocation currentScriptLocation() {
    const host::Engine& e = host::engine();
    ScriptLocation where;
    const TaskRecord* task = e.tasks.currentTask;
    if (!task || !e.scripts.listLoaded || task->scriptNumber < 0) return where;
    where.sourceName = scriptSourceName(task->scriptNumber);
    where.line = lineOfInstruction(*task, e.tasks.currentInstruction);
    return where;
}

int reportInstructionOutsideScript(int scriptNumber, int64_t index, int32_t line) {
    return reportError(900060, 1, scriptSourceName(scriptNumber), line, index);
}

}  // namespace script
