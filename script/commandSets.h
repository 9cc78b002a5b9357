// The command handlers of the script runtime, grouped by the module that owns them. Every set is
// registered into the engine's handler table when the engine is created, before any script is
// bound; numbers a set leaves alone keep the default handler.
#pragma once

#include <array>

#include "script/commands.h"

namespace script {

using HandlerTable = std::array<CommandHandler, COMMAND_COUNT>;

void registerScriptCommands(HandlerTable& handlers);     // every set below
void registerTaskCommands(HandlerTable& handlers);       // 95 TASK_START, 96 TASK_END, 97 TASK_INFO
void registerFlowCommands(HandlerTable& handlers);       // 11, 13, 42..48, 55..58, 79, 104
void registerVariableCommands(HandlerTable& handlers);   // 25, 50, 53, 92, 102, 103
void registerRuntimeCommands(HandlerTable& handlers);    // NOP, ARGS_CHECK, 14, 28, 52, 60, 61, 81, 94, 112
void registerDevelopmentCommands(HandlerTable& handlers);  // 116 SYSTEM_CALL

struct TaskRecord;
// Whether instructions first..end-1 of the task's script are all LET instructions bound to the LET
// handler with an assignment form: running their assignment forms in order is running them.
bool assignmentsOnly(const TaskRecord& task, int32_t first, int32_t end);

}  // namespace script
