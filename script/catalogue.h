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

// Range-check kinds applied by the argument fetch to an integer value v. Kinds 3..27 compare the
// low 32 bits (v - min <= max - min, unsigned); 1, 2 and 28 compare all 64 bits, signed.
enum RangeCheck : uint8_t {
    RANGE_NONE = 0,
    RANGE_NON_NEGATIVE = 1,                 // v >= 0                      (101010: v, 0)
    RANGE_POSITIVE = 2,                     // v >= 1                      (101010: v, 1)
    RANGE_0_1 = 3, RANGE_0_2 = 4, RANGE_0_3 = 5, RANGE_1_3 = 6, RANGE_0_4 = 7,   // (101000: v, min, max)
    RANGE_0_8 = 8, RANGE_1_8 = 9, RANGE_0_15 = 10, RANGE_0_18 = 11,
    RANGE_0_256 = 12, RANGE_1_256 = 13, RANGE_0_512 = 14, RANGE_0_1024 = 15, RANGE_1_1024 = 16,
    RANGE_128_1024 = 17, RANGE_0_2048 = 18, RANGE_1_2048 = 19, RANGE_0_8192 = 20, RANGE_1_8192 = 21,
    RANGE_16_8192 = 22, RANGE_128_8192 = 23,
    RANGE_COLOR_OR_NONE = 24,               // -1..0xFFFFFF                (101020: v)
    RANGE_COLOR = 25,                       // 0..0xFFFFFF                 (101030: v)
    RANGE_WINDOW_X = 26,                    // 0..width of window 0 - 1    (101000)
    RANGE_WINDOW_Y = 27,                    // 0..height of window 0 - 1   (101000)
    RANGE_0_3_SIGNED = 28,                  // 0..3, 64-bit                (101220: v / 101210: v, 3)
};
constexpr int RANGE_CHECK_COUNT = 29;       // kinds 0..28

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
    const char* what = "";                  // what the command does (Markdown, for docs/commands.md); "" when unassigned
    const char* example = "";               // one example in the script language, declaration lines first; "" when unassigned
};

// A row of the tables that explain one command's selectors or numbered functions (MATH's operations,
// VAR_OPERATE's and TASK_INFO's selectors, SYSTEM_CALL's functions): the argument id or function
// number, the argument name ("" for a function number) and what it does.
struct CatalogueTopicRow {
    int number;
    const char* name;
    const char* what;
};

// One such table: the command it explains, its heading and an introduction on docs/commands.md.
struct CatalogueTopic {
    const char* command;
    const char* heading;
    const char* introduction;
    const CatalogueTopicRow* rows;
    int rowCount;
};
extern const CatalogueTopic COMMAND_TOPICS[];
extern const int COMMAND_TOPIC_COUNT;

extern const CatalogueCommand COMMAND_CATALOGUE[COMMAND_COUNT];

// One message text of ztbin\zte.zbn: the number and its code page 932 text (printf conversions
// matching the arguments the engine passes for that number).
struct CatalogueMessage {
    uint32_t number;
    const char* textUtf8;                   // converted to code page 932 when written
    const char* englishText;                // the same message in English (ASCII), same conversions in order
};
extern const CatalogueMessage MESSAGE_CATALOGUE[];
extern const int MESSAGE_CATALOGUE_COUNT;

extern const char* const ERRNO_TEXTS_UTF8[ERRNO_TEXT_COUNT];
extern const uint8_t KEY_VARIABLE_MAP[KEY_MAP_SIZE];

const CatalogueCommand* findCommandByName(std::string_view name);        // null when unknown
const CatalogueArg* findArgumentByName(const CatalogueCommand& command, std::string_view name);
const CatalogueArg* findArgumentById(const CatalogueCommand& command, int id);

// A named VALUE_NONE argument carries an instruction index that the compiler writes into the
// descriptor's length (the jump targets of IF, ELSE_IF and LOOP); scripts never write it.

// The argument names a script variable that the command reads or writes through the argument's
// variable reference (a result variable, an array to fill or read); its value type is VALUE_INT,
// and the compiler gives it a plain variable reference without conversions.
bool isVariableArgument(const CatalogueCommand& command, const CatalogueArg& arg);
const CatalogueMessage* findMessage(uint32_t number);                   // null when not in the table
const char* rangeCheckText(int kind);       // "0..256", "-1..0xFFFFFF", ... for kind 0..28; "" otherwise

}  // namespace script
