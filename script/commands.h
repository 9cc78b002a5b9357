// Command definitions and the handler table: the names, argument value types and range checks of
// every command come from ztbin\ztc.zbn (written by the compiler from the command catalogue); the
// 121 handler slots start with the default handler and the subsystems register theirs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "script/catalogue.h"

namespace script {

constexpr int MAX_RANGE_CHECK = 28;         // range-check kinds 1..28; 0 and larger kinds pass
constexpr const char* COMMAND_FILE = "ztbin\\ztc.zbn";

// A handler takes no arguments; 0 = go on, nonzero = yield the task, -1 after a reported error.
using CommandHandler = int (*)();

int defaultHandler();                       // reports 900050 without a location, returns -1

// One argument definition; the name points into the kept file image.
struct ArgumentDefinition {
    const char* name = "";
    uint8_t valueType = VALUE_NONE;         // ValueType: 0 integer, 1 string, 2 raw, other: not evaluated
    uint8_t rangeCheck = 0;                 // kind 0..28
};

// One command of the definition file: its name and its slice of the argument table.
struct CommandDefinition {
    const char* name = "";
    uint32_t firstArgument = 0;             // index in CommandState::arguments
    uint8_t argCount = 0;                   // argument ids 0..argCount-1 are defined
};

constexpr std::array<CommandHandler, COMMAND_COUNT> defaultHandlerTable() {
    std::array<CommandHandler, COMMAND_COUNT> table{};
    for (CommandHandler& h : table) h = defaultHandler;
    return table;
}

struct CommandState {
    // ---- for the run: filled once by loadCommandDefinitions, then read only
    platform::Buffer definitionFile;        // the file image every name points into (NUL appended)
    std::vector<CommandDefinition> commands;  // by command number; commandCount entries
    std::vector<ArgumentDefinition> arguments;
    const char* errnoTexts[ERRNO_TEXT_COUNT] = {};  // texts for C runtime error numbers 0..36
    uint8_t keyVariableMap[KEY_MAP_SIZE] = {};      // key-state slot of system variable 147 + k
    bool loaded = false;
    // ---- for the run: the handler slots; subsystems register before scripts are bound
    std::array<CommandHandler, COMMAND_COUNT> handlers = defaultHandlerTable();
};

// ---- loading
// Reads ztbin\ztc.zbn whole; every count, name and length is checked against the file size. A
// malformed file reports 104010 naming it; a missing one is reported by the file layer. 0 or -1.
int loadCommandDefinitions();

// ---- handler table
int setCommandHandler(int number, CommandHandler handler);   // 0, or -1 for a number outside 0..120 (null: default)
// The handler an instruction binds to: the registered one, or the default handler for a number of
// 121 or more or beyond the definition file's command count.
CommandHandler boundHandler(int number);

// ---- definition lookups (never null; "" outside the tables)
const char* commandName(int number);
const char* argumentName(int number, int argId);
const ArgumentDefinition* argumentDefinition(int number, int argId);  // null when argId is not defined
const char* errnoText(int index);           // "" outside 0..36

// ---- range checks
// Applies kind `kind` to value v of argument argId of command `number`: 0 when it passes, else the
// error is reported with the stop flag (command name, argument name, value, bounds) and -1 returned.
// Kinds 3..27 compare the low 32 bits as an unsigned difference from the minimum; 1, 2 and 28 the
// whole signed value; 26 and 27 use window 0's width and height.
int checkRange(int number, int argId, int kind, int64_t value);

}  // namespace script
