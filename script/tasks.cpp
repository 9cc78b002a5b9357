// Task records on task nodes, the pause wrapper of every instruction, the check of instruction
// indexes and the script location of error reports.
#include "script/tasks.h"

#include <cassert>
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "script/scriptFiles.h"

namespace script {

namespace {

constexpr char START_LABEL[] = "SYSTEM_START";

void releaseTaskRecord(core::ObjectNode* node) {
    delete static_cast<TaskRecord*>(node->payload);
    node->payload = nullptr;
}

template <class Frame> int ensureFrames(std::unique_ptr<Frame> (&frames)[MAX_BLOCK_DEPTH], int count) {
    for (int k = 0; k < count && k < MAX_BLOCK_DEPTH; k++) {
        if (frames[k]) continue;
        frames[k].reset(new (std::nothrow) Frame());
        if (!frames[k]) return core::reportError(100010, 1);
    }
    return 0;
}

}  // namespace

int ensureIfFrames(TaskRecord& t, int count) { return ensureFrames(t.ifFrames, count); }
int ensureCallFrames(TaskRecord& t, int count) { return ensureFrames(t.callFrames, count); }
int ensureLoopFrames(TaskRecord& t, int count) { return ensureFrames(t.loopFrames, count); }

TaskRecord* createTaskRecord() {
    TaskRecord* t = new (std::nothrow) TaskRecord();
    if (!t) {
        core::reportError(100010, 1);
        return nullptr;
    }
    t->ifFrames[0].reset(new (std::nothrow) IfFrame());
    t->callFrames[0].reset(new (std::nothrow) CallFrame());
    t->loopFrames[0].reset(new (std::nothrow) LoopFrame());
    if (!t->ifFrames[0] || !t->callFrames[0] || !t->loopFrames[0]) {
        delete t;
        core::reportError(100010, 1);
        return nullptr;
    }
    return t;
}

TaskRecord* attachTaskRecord(core::ObjectNode* node) {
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
    core::Engine& e = core::engine();
    int64_t index = findLabel(START_LABEL, sizeof START_LABEL - 1);
    if (index < 0) return 0;
    const Label& label = e.scripts.labels[static_cast<size_t>(index)];
    core::ObjectNode* root = e.trees.roots[core::TASK_TREE];
    core::ObjectNode* system = nullptr;
    for (core::ObjectNode* c = root && root->firstChild ? root->firstChild->firstChild : nullptr; c; c = c->nextSibling)
        if (!c->isGroup && c->name == "SYSTEM") system = c;
    assert(system && "core::createTrees makes the task SYSTEM");
    if (!system) return 0;
    TaskRecord* task = attachTaskRecord(system);
    if (!task || useScript(*task, label.targetScript) < 0) return -1;
    if (!instructionInScript(*task, label.targetInstruction))
        return reportInstructionOutsideScript(label.targetScript, label.targetInstruction, 0);
    task->nextInstruction = static_cast<int32_t>(label.targetInstruction);
    return 0;
}

// The wrapper does not wait inside the handler call: it leaves the task on the same instruction and
// yields, so the main loop keeps dispatching window events (and headless runs keep their frames)
// while the frame step runs no passes until the pause ends.
int pauseWrapper() {
    core::Engine& e = core::engine();
    const TaskState& ts = e.tasks;
    TaskRecord* task = ts.currentTask;
    if (!task || !task->handlerTables || !instructionInScript(*task, ts.currentInstruction))
        return reportInstructionOutsideScript(task ? task->scriptNumber : -1, ts.currentInstruction, 0);
    if (host::checkInactivePause() || e.host.stopRequested) {
        task->nextInstruction = ts.currentInstruction;
        return 1;
    }
    return task->handlerTables[1][ts.currentInstruction]();
}

int32_t lineOfInstruction(const TaskRecord& task, int64_t index) {
    if (!task.lineNumbers || !instructionInScript(task, index)) return 0;
    return task.lineNumbers[index];
}

core::ScriptLocation currentScriptLocation() {
    const core::Engine& e = core::engine();
    core::ScriptLocation where;
    const TaskRecord* task = e.tasks.currentTask;
    if (!task || !e.scripts.listLoaded || task->scriptNumber < 0) return where;
    // Only a task whose script record is the loaded one has a place: a report made while its script
    // is being (re)loaded must not read the record being replaced.
    const size_t number = static_cast<size_t>(task->scriptNumber);
    const ScriptRecord* record = number < e.scripts.scripts.size() ? e.scripts.scripts[number].get() : nullptr;
    if (!record || record->lineNumbers.data() != task->lineNumbers) return where;
    where.sourceName = scriptSourceName(task->scriptNumber);
    where.line = lineOfInstruction(*task, e.tasks.currentInstruction);
    for (const core::ObjectNode* node = e.tasks.currentTaskNode; node && node->parent; node = node->parent)
        if (!node->name.empty()) where.task = where.task.empty() ? node->name : node->name + "/" + where.task;
    return where;
}

int reportInstructionOutsideScript(int scriptNumber, int64_t index, int32_t line) {
    return core::reportError(900060, 1, scriptSourceName(scriptNumber), line, index);
}

}  // namespace script
