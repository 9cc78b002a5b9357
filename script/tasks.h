// Tasks: the record a task node of the task tree carries (its place in a script, its waits and its
// block, call and loop stacks) and the scheduler's globals. The scheduler itself and the task
// commands build on these records; this file holds what the script loader and the evaluator need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script/commands.h"
#include "script/errors.h"

namespace script {

struct ObjectNode;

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

struct TaskState {
    // ---- per run: the scheduler's globals
    TaskRecord* currentTask = nullptr;      // the record being run (null outside the scheduler)
    ObjectNode* currentTaskNode = nullptr;
    int32_t currentInstruction = 0;         // index of the instruction whose handler runs
    uint8_t lastHandlerResult = 0;
    uint64_t runAgainRequested = 0;
    int64_t runAgainThreshold = 0;
    uint64_t instructionCounter = 0;        // handler calls while developmentMode is on
    uint8_t cornerFlags = 0;
};

// ---- records
TaskRecord* createTaskRecord();             // enabled, running, first frame of each stack; null after 100010
// Gives the node a new task record (released with the node); null after 100010.
TaskRecord* attachTaskRecord(ObjectNode* node);

// Points the task "SYSTEM" (the task tree's first group's child of that name) at the label
// "SYSTEM_START" when the label exists: a task record is attached and its script loaded. 0 also
// when there is no such label (the task then has no script); -1 after a reported error.
int startSystemTask();

// ---- dispatch
int pauseWrapper();                         // table 0 of every instruction; runs the instruction's command handler
bool instructionInScript(const TaskRecord& task, int64_t index);   // 0 <= index < instructionCount
// Reports 900060 (script source name, line, index) with the stop flag: a compiled instruction index
// outside its script. `line` is the source line of the instruction that led there. Returns -1.
int reportInstructionOutsideScript(int scriptNumber, int64_t index, int32_t line);
int32_t lineOfInstruction(const TaskRecord& task, int64_t index);  // 0 when outside the script
// Where the running script stands, for the location header of error reports (the error state's
// location hook): the current task's script source name and the line of currentInstruction.
ScriptLocation currentScriptLocation();

}  // namespace script
