// The command catalogue: for each of the 121 command numbers its name, its arguments (name, value
// type, range-check kind) and what the compiler may write for it. One table read by the compiler
// (which writes ztbin\ztc.zbn from it), the disassembler, the tracer, the documentation and the
// engine's tests. Also the message texts the compiler writes into ztbin\zte.zbn.
#pragma once

#include <cstdint>
#include <string_view>

namespace script {

constexpr int COMMAND_COUNT = 121;          // command numbers 0..120
constexpr int MAX_ARG_IDS = 256;            // argument ids 0..255 per command
constexpr int ERRNO_TEXT_COUNT = 37;        // texts for C runtime error numbers 0..36
constexpr int KEY_MAP_SIZE = 256;           // entries of the key variable map

enum ValueType : uint8_t { VALUE_INT = 0, VALUE_STRING = 1, VALUE_RAW = 2, VALUE_NONE = 3 };

// One argument of a command, by argument id.
struct CatalogueArg {
    uint8_t id;                             // argument id (position in the command's definition)
    const char* name;                       // name scripts write (ASCII, lower camel case)
    uint8_t valueType;                      // ValueType
    uint8_t rangeCheck;                     // range-check kind 0..28
    bool takesOperator;                     // the argument accepts =, +=, -=, *=, /= (written to subKind)
};

struct CatalogueCommand {
    uint8_t number;                         // command number; row i has number i
    const char* name;                       // UPPER_SNAKE name scripts write; "" for an unassigned number
    const CatalogueArg* args;               // sorted by id
    uint8_t argCount;                       // entries of args
    uint8_t definedArgCount;                // argCount written to ztc.zbn: highest id + 1 (gaps are filled with unnamed VALUE_NONE rows)
};

extern const CatalogueCommand COMMAND_CATALOGUE[COMMAND_COUNT];

// One message text of ztbin\zte.zbn: the number and its code page 932 text (printf conversions
// matching the arguments the engine passes for that number).
struct CatalogueMessage {
    uint32_t number;
    const char* textUtf8;                   // converted to code page 932 when written
};
extern const CatalogueMessage MESSAGE_CATALOGUE[];
extern const int MESSAGE_CATALOGUE_COUNT;

extern const char* const ERRNO_TEXTS_UTF8[ERRNO_TEXT_COUNT];
extern const uint8_t KEY_VARIABLE_MAP[KEY_MAP_SIZE];

const CatalogueCommand* findCommandByName(std::string_view name);        // null when unknown
const CatalogueArg* findArgumentByName(const CatalogueCommand& command, std::string_view name);
const CatalogueArg* findArgumentById(const CatalogueCommand& command, int id);

}  // namespace script
