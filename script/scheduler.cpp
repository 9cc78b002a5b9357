// The task scheduler: passes over the task tree in order-value order, waits by passes and by
// milliseconds, run-again passes with their threshold, ended tasks and the corner check.
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "script/runtime.h"
#include "script/tasks.h"

namespace script {

namespace {

// Counts down the task's waits; true while one of them is still running. The millisecond wait is
// compared as a signed 32-bit difference, so it holds across the clock's wrap.
bool stillWaiting(TaskRecord& t, uint32_t now) {
    if (t.waitFrames != 0) t.waitFrames--;
    if (t.waitUntil != 0 && static_cast<int32_t>(now - t.waitUntil) >= 0) t.waitUntil = 0;
    return t.waitFrames != 0 || t.waitUntil != 0;
}

// Runs the task's instructions until a handler yields or the stop flag is set.
void runTask(core::Engine& e, TaskRecord& t) {
    TaskState& ts = e.tasks;
    core::HostState& h = e.host;
    const bool development = e.scripts.config.developmentMode != 0;
    if (ts.passLimitMs) ts.turnClock = TurnClock{platform::realMs(), e.platform.userWaits, 0};
    // the instruction this turn ran last, in the script it belongs to
    int32_t last = -1, lastScript = t.scriptNumber;
    const int32_t* lastLines = t.lineNumbers;
    for (;;) {
        const int32_t i = t.nextInstruction;
        if (!t.handlerTables || !instructionInScript(t, i)) {
            // named by the instruction that led there: the jump, or else the one before
            if (last >= 0)
                reportInstructionOutsideScript(lastScript, i, lastLines ? lastLines[last] : 0);
            else
                reportInstructionOutsideScript(t.scriptNumber, i, lineOfInstruction(t, i - 1));
            return;
        }
        t.nextInstruction = i + 1;
        ts.currentInstruction = i;
        last = i;
        lastScript = t.scriptNumber;
        lastLines = t.lineNumbers;
        const int table = (h.runWhileInactive || !h.pausedInactive) ? 1 : 0;
        const uint8_t result = static_cast<uint8_t>(t.handlerTables[table][i]());
        ts.lastHandlerResult = result;
        if (development && ++ts.instructionCounter % CORNER_CHECK_INTERVAL == 0) cornerCheck();
        if (h.stopRequested || result != 0) return;
        if (ts.passLimitMs && passLimitReached(ts)) return;
    }
}

}  // namespace

// Time spent waiting on the user (dialogs) does not count: the clock starts again after each wait.
bool turnOverran() {
    core::Engine& e = core::engine();
    TurnClock& clock = e.tasks.turnClock;
    const uint64_t now = platform::realMs();
    if (e.platform.userWaits != clock.userWaits) {
        clock.userWaits = e.platform.userWaits;
        clock.started = now;
        return false;
    }
    if (now - clock.started <= e.tasks.passLimitMs) return false;
    core::reportScriptError(PASS_LIMIT_ERROR, 1, static_cast<int64_t>(e.tasks.passLimitMs));
    return true;
}

TaskState::~TaskState() {
    for (core::ObjectNode* node : endedTasks) core::deleteSubtree(node);
}

TaskRecord* taskRecordOf(const core::ObjectNode* node) {
    return node ? static_cast<TaskRecord*>(node->payload) : nullptr;
}

// The children of the group are taken into the walk list first, highest order first, so that a
// handler that creates, reorders or ends tasks cannot make the walk skip or repeat one: a child
// that is no longer under the group when its turn comes is passed over.
int runTasks(core::ObjectNode* group) {
    if (!group) return 0;
    core::Engine& e = core::engine();
    TaskState& ts = e.tasks;
    const size_t base = ts.walk.size();
    try {
        for (core::ObjectNode* c = group->lastChild; c; c = c->prevSibling) ts.walk.push_back(c);
    } catch (const std::bad_alloc&) {
        ts.walk.resize(base);
        return core::reportError(100010, 1);
    }
    const size_t end = ts.walk.size();
    for (size_t k = base; k < end; k++) {
        core::ObjectNode* child = ts.walk[k];
        if (child->parent != group) continue;          // ended during this pass
        if (!ts.runAgainRequested && ts.runAgainThreshold != 0) {
            if (child->order > ts.runAgainThreshold) continue;
            ts.runAgainThreshold = 0;
        }
        TaskRecord* t = taskRecordOf(child);
        if (t && (t->enabled & t->running) == 0) continue;
        if (child->isGroup) {
            runTasks(child);                            // a group without a record runs its children
            continue;
        }
        if (!t || !t->handlerTables) continue;          // a task that was never pointed at a script
        ts.currentTask = t;
        ts.currentTaskNode = child;
        t->lastPass = e.host.schedulerPassCounter;
        if (t->textWait) {
            t->textWait = 0;
            resetTextRecord();
        }
        if (stillWaiting(*t, platform::nowMs(e.platform.clock))) continue;
        ts.lastHandlerResult = 0;
        if (e.host.stopRequested) continue;
        runTask(e, *t);
    }
    ts.walk.resize(base);
    return 0;
}

int runSchedulerPasses() {
    core::Engine& e = core::engine();
    TaskState& ts = e.tasks;
    core::HostState& h = e.host;
    int rc = 0;
    do {
        ts.runAgainRequested = 0;
        h.schedulerPassCounter++;
        if (runTasks(e.trees.roots[core::TASK_TREE]) != 0 || h.stopRequested) {
            rc = 1;
            break;
        }
        // a threshold reaches only the pass after the one that set it
        if (!ts.runAgainRequested) ts.runAgainThreshold = 0;
    } while (ts.runAgainRequested);
    ts.runAgainThreshold = 0;
    releaseEndedTasks();
    return rc;
}

void endTask(core::ObjectNode* node) {
    if (!node || !node->parent) return;
    TaskState& ts = core::engine().tasks;
    core::detachObject(node);
    try {
        ts.endedTasks.push_back(node);
    } catch (const std::bad_alloc&) {
        // cannot be kept for release: keep the node allocated for the rest of the run
    }
}

void releaseEndedTasks() {
    TaskState& ts = core::engine().tasks;
    for (core::ObjectNode* node : ts.endedTasks) {
        if (ts.currentTaskNode == node) {
            ts.currentTaskNode = nullptr;
            ts.currentTask = nullptr;
        }
        core::deleteSubtree(node);
    }
    ts.endedTasks.clear();
}

// The cursor is taken in window 0's client area (the platform gives no desktop position); the
// corners are those of window 0.
void cornerCheck() {
    core::Engine& e = core::engine();
    TaskState& ts = e.tasks;
    const core::WindowRecord& w0 = e.host.windows[0];
    const int x = w0.mouseX, y = w0.mouseY, w = w0.width, h = w0.height;
    const int far = CORNER_MARGIN + 1;
    if (x <= CORNER_MARGIN && y <= CORNER_MARGIN)
        ts.cornerFlags |= 1;
    else if (x <= CORNER_MARGIN && y >= h - far)
        ts.cornerFlags |= 2;
    else if (x >= w - far && y <= CORNER_MARGIN)
        ts.cornerFlags |= 4;
    else if (x >= w - far && y >= h - far)
        ts.cornerFlags |= 8;
    if (ts.cornerFlags != 15) return;
    ts.cornerFlags = 0;
    int answer = platform::messageBox(e.platform, "[デバッグ機能]",
                                      "マウスによる画面四隅への移動を検出しました。\n\n強制的に終了します。よろしいですか？",
                                      platform::Buttons::YES_NO);
    if (answer == platform::ANSWER_YES) e.host.stopRequested = 1;
}

}  // namespace script
