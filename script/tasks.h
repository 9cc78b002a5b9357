// Tasks: the record a task node of the task tree carries (its place in a script, its waits and its
// block, call and loop stacks), the scheduler that runs every task once per pass in order-value
// order, and the saved task state text. Tasks are cooperative: a task runs its instructions, one
// command handler each, until a handler yields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "script/commands.h"

namespace core {
struct ObjectNode;
}

namespace script {

struct AssignmentForm;
struct ArgForm;
struct FormOp;

constexpr int MAX_BLOCK_DEPTH = 64;         // frames per stack; at most 63 are open
constexpr int MAX_TASK_PARAMS = 16;         // parameters 1..16 of each kind

// One open IF block.
struct IfFrame {
    uint8_t savedLoopDepth = 0;
    uint32_t headInstruction = 0;           // index of the IF instruction
    uint32_t endInstruction = 0;            // index of its END_IF
};

// The parameters received by a call level, or the results returned to it (number i at index i - 1).
struct ParameterBlock {
    int64_t ints[MAX_TASK_PARAMS] = {};
    double reals[MAX_TASK_PARAMS] = {};
    std::string texts[MAX_TASK_PARAMS];
    uint8_t intCount = 0, realCount = 0, textCount = 0;
    uint8_t intGiven[MAX_TASK_PARAMS] = {}, realGiven[MAX_TASK_PARAMS] = {}, textGiven[MAX_TASK_PARAMS] = {};
};

// Call level k: where level k continues after its subroutine returns.
struct CallFrame {
    uint8_t savedIfDepth = 0;
    uint8_t savedLoopDepth = 0;
    uint32_t returnInstruction = 0;
    int32_t returnScript = 0;
    uint32_t returnLine = 0;                // source line of the call
    ParameterBlock received;                // parameters received by this level
    ParameterBlock returned;                // results returned to this level by its last subroutine
};

// One open counted loop.
struct LoopFrame {
    uint8_t savedIfDepth = 0;
    uint32_t bodyStart = 0;
    uint32_t endInstruction = 0;
    uint64_t passCount = 0;
    uint64_t passLimit = 0;                 // -1 = endless
};

// The record of one task node. The script fields are copies of the loaded script's record
// (useScript fills them); they point into script images that stay loaded for the run.
struct TaskRecord {
    uint64_t lastPass = 0;                  // scheduler pass that last ran the task
    uint8_t protectedTask = 0;              // 1 for "SYSTEM": it cannot end itself
    uint8_t textWait = 0;                   // reset the text record at the next turn
    uint32_t textMarkWord = 0, textMarkLength = 0;
    uint8_t enabled = 1;                    // runs only when enabled & running
    uint8_t running = 1;
    uint32_t waitFrames = 0;                // frames still to wait
    uint32_t waitUntil = 0;                 // ms clock value to wait for; 0 = none
    int32_t nextInstruction = 0;            // index of the next instruction in the current script
    // ---- copies of the current script's record (null until useScript succeeded)
    CommandHandler* const* handlerTables = nullptr;  // [0] pause wrapper, [1] command handlers
    const uint16_t* packedCounts = nullptr;
    const uint8_t* argCounts = nullptr;
    uint8_t* const* descriptors = nullptr;  // per instruction, its first 12-byte descriptor
    const uint8_t* argumentData = nullptr;
    const int32_t* lineNumbers = nullptr;
    uint32_t argumentDataSize = 0;          // bytes of the argument data section (descriptors are checked against it)
    const AssignmentForm* assignments = nullptr;  // per instruction (null: the script has none)
    const uint32_t* conditions = nullptr;   // per instruction: condition form + 1 (null: the script has none)
    const ArgForm* forms = nullptr;         // the argument forms conditions name
    const FormOp* formOps = nullptr;        // the operations they run
    int32_t instructionCount = 0;
    int32_t scriptNumber = -1;              // current script; -1 = none yet
    // ---- block stacks (frames allocated on first use and kept)
    int8_t ifDepth = 0;
    std::unique_ptr<IfFrame> ifFrames[MAX_BLOCK_DEPTH];
    int8_t callDepth = 0;
    std::unique_ptr<CallFrame> callFrames[MAX_BLOCK_DEPTH];
    int8_t loopDepth = 0;
    std::unique_ptr<LoopFrame> loopFrames[MAX_BLOCK_DEPTH];
    // ---- start parameters 1..16, at index 0..15
    int64_t taskIntParams[MAX_TASK_PARAMS] = {};
    double taskRealParams[MAX_TASK_PARAMS] = {};
    std::string taskStrParams[MAX_TASK_PARAMS];
};

constexpr uint32_t CORNER_CHECK_INTERVAL = 1024;   // handler calls between corner checks (development mode)
constexpr uint32_t PASS_CHECK_INTERVAL = 1024;     // handler calls between looks at a turn's running time
constexpr uint64_t DEFAULT_PASS_LIMIT_MS = 10000;  // development mode and headless runs (--pass-limit)
constexpr int PASS_LIMIT_ERROR = 108300;           // a turn ran past the pass limit: the limit in ms

// The running time of the current turn, for the pass limit.
struct TurnClock {
    uint64_t started = 0;                   // real ms when the turn (or the last wait on the user) began
    uint64_t userWaits = 0;                 // the platform's count of ended waits on the user, then
    uint32_t sinceCheck = 0;                // steps since the time was last looked at
};
constexpr int CORNER_MARGIN = 8;            // pixels from a screen edge that count as its corner

struct TaskState {
    // ---- per run: the scheduler's globals
    TaskRecord* currentTask = nullptr;      // the record being run (null outside the scheduler)
    uint64_t passLimitMs = 0;               // a turn running longer without yielding stops the game; 0 = none
    TurnClock turnClock;
    core::ObjectNode* currentTaskNode = nullptr;
    int32_t currentInstruction = 0;         // index of the instruction whose handler runs
    uint8_t lastHandlerResult = 0;
    uint64_t runAgainRequested = 0;         // cleared before each pass; set: another pass this frame
    int64_t runAgainThreshold = 0;          // next pass starts at the first task whose order is not above it
    uint64_t instructionCounter = 0;        // handler calls while developmentMode is on
    uint8_t cornerFlags = 0;
    uint8_t exitReached = 0;                // EXIT ran (the program ends normally)
    // ---- per pass: the children each level of the walk visits (kept between passes)
    std::vector<core::ObjectNode*> walk;
    // ---- ended tasks: out of the tree, released once no handler runs (end of the frame's passes)
    std::vector<core::ObjectNode*> endedTasks;
    TaskState() = default;
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;
    ~TaskState();                           // releases the ended tasks
};

// ---- records
TaskRecord* createTaskRecord();             // enabled, running, first frame of each stack; null after 100010
// Gives the node a new task record (released with the node); null after 100010.
TaskRecord* attachTaskRecord(core::ObjectNode* node);
// Frames 0..count-1 of a stack exist afterwards (count at most 64); 0, or -1 after 100010.
int ensureIfFrames(TaskRecord& task, int count);
int ensureCallFrames(TaskRecord& task, int count);
int ensureLoopFrames(TaskRecord& task, int count);

// Points the task "SYSTEM" (the task tree's first group's child of that name) at the label
// "SYSTEM_START" when the label exists: a task record is attached and its script loaded. 0 also
// when there is no such label (the task then has no script); -1 after a reported error.
int startSystemTask();

// ---- scheduler (scheduler.cpp)
// One pass over the children of a task-tree group, highest order value first (equal orders: the
// later-created task first); each runnable task executes handlers until one yields or the stop
// flag is set. Tasks created during the pass run from the next pass; tasks ended during it are
// not visited again. 0, or -1 after 100010 (no memory for the walk).
int runTasks(core::ObjectNode* group);
// Runs the scheduler passes of one frame: another pass while a task asked for one. Nonzero when
// the frame must end at once (the stop flag). The run-again threshold set in one pass reaches the
// next pass and is cleared when that pass has used it or the frame's passes end.
int runSchedulerPasses();
// Takes a task out of the tree; its node and record are released after the frame's passes.
void endTask(core::ObjectNode* node);
void releaseEndedTasks();                   // frees what endTask kept; never while a handler runs
TaskRecord* taskRecordOf(const core::ObjectNode* node);   // the node's record, or null
// The development-mode check against scripts that never yield: the cursor in all four corners of
// window 0 (over successive checks) asks whether to stop the program.
void cornerCheck();
// Whether the current turn has run longer than passLimitMs: reports PASS_LIMIT_ERROR (stopping the
// game) and returns true when it has. Looks at the clock; passLimitReached calls it now and then.
bool turnOverran();

// Counts one step of the current turn (a handler call, or a pass of a loop run inside a handler);
// every PASS_CHECK_INTERVAL steps looks at the turn's running time (turnOverran). Call only while
// passLimitMs is set.
inline bool passLimitReached(TaskState& ts) {
    if (++ts.turnClock.sinceCheck < PASS_CHECK_INTERVAL) return false;
    ts.turnClock.sinceCheck = 0;
    return turnOverran();
}

// Whether a loop has run its last pass (a limit of -1 is endless).
inline bool loopPassesDone(const LoopFrame& f) {
    return static_cast<int64_t>(f.passLimit) != -1 && static_cast<int64_t>(f.passCount) >= static_cast<int64_t>(f.passLimit);
}

// The pass of the task's innermost open loop (system variable 48); 0 without a task or open loop.
inline int64_t innermostLoopPass(const TaskRecord* t) {
    if (!t || t->loopDepth <= 0 || t->loopDepth > MAX_BLOCK_DEPTH) return 0;
    const LoopFrame* f = t->loopFrames[t->loopDepth - 1].get();
    return f ? static_cast<int64_t>(f->passCount) : 0;
}

// ---- dispatch
// Table 0 of every instruction: while the script world is paused (window 0 inactive) the task
// yields on the same instruction; otherwise the instruction's command handler runs.
int pauseWrapper();
inline bool instructionInScript(const TaskRecord& task, int64_t index) {   // 0 <= index < instructionCount
    return index >= 0 && index < task.instructionCount;
}
// Reports 900060 (script source name, line, index) with the stop flag: a compiled instruction index
// outside its script. `line` is the source line of the instruction that led there. Returns -1.
int reportInstructionOutsideScript(int scriptNumber, int64_t index, int32_t line);
int32_t lineOfInstruction(const TaskRecord& task, int64_t index);  // 0 when outside the script
// Where the running script stands, for the location header of error reports (the error state's
// location hook): the current task's script source name and the line of currentInstruction.
core::ScriptLocation currentScriptLocation();

// ---- saved task state text (taskStateText.cpp): every number as letters "a".."p", 4 bits each
// Writes the task's block stacks, text mark, next instruction and script name.
void writeTaskStateText(const TaskRecord& task, std::string& out);
// Restores them from a saved text. The whole text is checked first (marker, depths and saved depths
// at most 63, letters a..p only, enough letters, the name within the text and in the script list);
// a bad text reports 900000 (102130 for an unknown script name) and leaves the task unchanged.
// 0, or -1 after the report.
int restoreTaskStateText(TaskRecord& task, std::string_view text);

}  // namespace script
