// TEMPORARY: a small command catalogue for the compiler's own build and tests until the real
// catalogue (script/catalogue.cpp) lands. It defines the symbols of script/catalogue.h for a
// handful of commands; every other number is an unnamed row without arguments. The build leaves
// this file out as soon as script/catalogue.cpp exists; delete it at the merge.
#include "script/catalogue.h"

namespace script {

namespace {

// Supplies the command catalogue data and lookups declared in script/catalogue.h: per-command
// argument arrays, COMMAND_CATALOGUE rows built from them, messages, errno texts and a key map.
// The ROW macro derives each row's argument count from its array and an id span from the last
// argument's id, so each array must end with its highest id. findCommandByName scans the rows;
// findArgumentByName and findArgumentById scan one row's arguments. isVariableArgument checks a
// (command, argument id) pair against a short list.
constexpr CatalogueArg ARGS_ELSE_IF[] = {
    {0, "condition", VALUE_RAW, 0, false},
    {1, "nextBranch", VALUE_NONE, 0, false},
};
constexpr CatalogueArg ARGS_EXIT[] = {
    {0, "restart", VALUE_INT, 3, false},
};
constexpr CatalogueArg ARGS_REAL_DECLARE[] = {
    {0, "variable", VALUE_RAW, 0, false},
    {1, "value", VALUE_RAW, 0, false},
};
constexpr CatalogueArg ARGS_GOTO[] = {
    {0, "label", VALUE_RAW, 0, false},
};
// Ids 0..48 run without gaps: label, then 16 ints, 16 reals and 16 strings. ROW therefore gives 49
// arguments and span 49.
constexpr CatalogueArg ARGS_GOSUB[] = {
    {0, "label", VALUE_STRING, 0, false},
    {1, "int1", VALUE_INT, 0, false},
    {2, "int2", VALUE_INT, 0, false},
    {3, "int3", VALUE_INT, 0, false},
    {4, "int4", VALUE_INT, 0, false},
    {5, "int5", VALUE_INT, 0, false},
    {6, "int6", VALUE_INT, 0, false},
    {7, "int7", VALUE_INT, 0, false},
    {8, "int8", VALUE_INT, 0, false},
    {9, "int9", VALUE_INT, 0, false},
    {10, "int10", VALUE_INT, 0, false},
    {11, "int11", VALUE_INT, 0, false},
    {12, "int12", VALUE_INT, 0, false},
    {13, "int13", VALUE_INT, 0, false},
    {14, "int14", VALUE_INT, 0, false},
    {15, "int15", VALUE_INT, 0, false},
    {16, "int16", VALUE_INT, 0, false},
    {17, "real1", VALUE_RAW, 0, false},
    {18, "real2", VALUE_RAW, 0, false},
    {19, "real3", VALUE_RAW, 0, false},
    {20, "real4", VALUE_RAW, 0, false},
    {21, "real5", VALUE_RAW, 0, false},
    {22, "real6", VALUE_RAW, 0, false},
    {23, "real7", VALUE_RAW, 0, false},
    {24, "real8", VALUE_RAW, 0, false},
    {25, "real9", VALUE_RAW, 0, false},
    {26, "real10", VALUE_RAW, 0, false},
    {27, "real11", VALUE_RAW, 0, false},
    {28, "real12", VALUE_RAW, 0, false},
    {29, "real13", VALUE_RAW, 0, false},
    {30, "real14", VALUE_RAW, 0, false},
    {31, "real15", VALUE_RAW, 0, false},
    {32, "real16", VALUE_RAW, 0, false},
    {33, "str1", VALUE_STRING, 0, false},
    {34, "str2", VALUE_STRING, 0, false},
    {35, "str3", VALUE_STRING, 0, false},
    {36, "str4", VALUE_STRING, 0, false},
    {37, "str5", VALUE_STRING, 0, false},
    {38, "str6", VALUE_STRING, 0, false},
    {39, "str7", VALUE_STRING, 0, false},
    {40, "str8", VALUE_STRING, 0, false},
    {41, "str9", VALUE_STRING, 0, false},
    {42, "str10", VALUE_STRING, 0, false},
    {43, "str11", VALUE_STRING, 0, false},
    {44, "str12", VALUE_STRING, 0, false},
    {45, "str13", VALUE_STRING, 0, false},
    {46, "str14", VALUE_STRING, 0, false},
    {47, "str15", VALUE_STRING, 0, false},
    {48, "str16", VALUE_STRING, 0, false},
};
constexpr CatalogueArg ARGS_IF[] = {
    {0, "condition", VALUE_RAW, 0, false},
    {1, "nextBranch", VALUE_NONE, 0, false},
    {2, "endIf", VALUE_NONE, 0, false},
};
constexpr CatalogueArg ARGS_INT_DECLARE[] = {
    {0, "variable", VALUE_RAW, 0, false},
    {1, "value", VALUE_RAW, 0, false},
};
constexpr CatalogueArg ARGS_LET[] = {
    {0, "target", VALUE_RAW, 0, true},
    {1, "value", VALUE_RAW, 0, false},
};
constexpr CatalogueArg ARGS_LOOP[] = {
    {0, "count", VALUE_RAW, 0, false},
    {1, "endLoop", VALUE_NONE, 0, false},
};
constexpr CatalogueArg ARGS_BREAK[] = {
    {0, "levels", VALUE_INT, 0, false},
};
constexpr CatalogueArg ARGS_CONTINUE[] = {
    {0, "levels", VALUE_INT, 0, false},
};
// Like GOSUB without the label: ids 0..47, 48 entries.
constexpr CatalogueArg ARGS_RETURN[] = {
    {0, "int1", VALUE_INT, 0, false},
    {1, "int2", VALUE_INT, 0, false},
    {2, "int3", VALUE_INT, 0, false},
    {3, "int4", VALUE_INT, 0, false},
    {4, "int5", VALUE_INT, 0, false},
    {5, "int6", VALUE_INT, 0, false},
    {6, "int7", VALUE_INT, 0, false},
    {7, "int8", VALUE_INT, 0, false},
    {8, "int9", VALUE_INT, 0, false},
    {9, "int10", VALUE_INT, 0, false},
    {10, "int11", VALUE_INT, 0, false},
    {11, "int12", VALUE_INT, 0, false},
    {12, "int13", VALUE_INT, 0, false},
    {13, "int14", VALUE_INT, 0, false},
    {14, "int15", VALUE_INT, 0, false},
    {15, "int16", VALUE_INT, 0, false},
    {16, "real1", VALUE_RAW, 0, false},
    {17, "real2", VALUE_RAW, 0, false},
    {18, "real3", VALUE_RAW, 0, false},
    {19, "real4", VALUE_RAW, 0, false},
    {20, "real5", VALUE_RAW, 0, false},
    {21, "real6", VALUE_RAW, 0, false},
    {22, "real7", VALUE_RAW, 0, false},
    {23, "real8", VALUE_RAW, 0, false},
    {24, "real9", VALUE_RAW, 0, false},
    {25, "real10", VALUE_RAW, 0, false},
    {26, "real11", VALUE_RAW, 0, false},
    {27, "real12", VALUE_RAW, 0, false},
    {28, "real13", VALUE_RAW, 0, false},
    {29, "real14", VALUE_RAW, 0, false},
    {30, "real15", VALUE_RAW, 0, false},
    {31, "real16", VALUE_RAW, 0, false},
    {32, "str1", VALUE_STRING, 0, false},
    {33, "str2", VALUE_STRING, 0, false},
    {34, "str3", VALUE_STRING, 0, false},
    {35, "str4", VALUE_STRING, 0, false},
    {36, "str5", VALUE_STRING, 0, false},
    {37, "str6", VALUE_STRING, 0, false},
    {38, "str7", VALUE_STRING, 0, false},
    {39, "str8", VALUE_STRING, 0, false},
    {40, "str9", VALUE_STRING, 0, false},
    {41, "str10", VALUE_STRING, 0, false},
    {42, "str11", VALUE_STRING, 0, false},
    {43, "str12", VALUE_STRING, 0, false},
    {44, "str13", VALUE_STRING, 0, false},
    {45, "str14", VALUE_STRING, 0, false},
    {46, "str15", VALUE_STRING, 0, false},
    {47, "str16", VALUE_STRING, 0, false},
};
constexpr CatalogueArg ARGS_STR_DECLARE[] = {
    {0, "variable", VALUE_RAW, 0, false},
    {1, "value", VALUE_RAW, 0, false},
};
// Ids jump from 23 to 34, 35 and 37, so ROW gives 27 arguments but span 38. Ids 24..33 and 36 find
// nothing by id.
constexpr CatalogueArg ARGS_TASK_START[] = {
    {0, "name", VALUE_STRING, 0, false},
    {1, "enabled", VALUE_INT, 3, false},
    {2, "running", VALUE_INT, 3, false},
    {3, "order", VALUE_INT, 0, true},
    {4, "int1", VALUE_INT, 0, false},
    {5, "int2", VALUE_INT, 0, false},
    {6, "int3", VALUE_INT, 0, false},
    {7, "int4", VALUE_INT, 0, false},
    {8, "int5", VALUE_INT, 0, false},
    {9, "int6", VALUE_INT, 0, false},
    {10, "int7", VALUE_INT, 0, false},
    {11, "int8", VALUE_INT, 0, false},
    {12, "int9", VALUE_INT, 0, false},
    {13, "int10", VALUE_INT, 0, false},
    {14, "real1", VALUE_INT, 0, false},
    {15, "real2", VALUE_INT, 0, false},
    {16, "real3", VALUE_INT, 0, false},
    {17, "real4", VALUE_INT, 0, false},
    {18, "real5", VALUE_INT, 0, false},
    {19, "real6", VALUE_INT, 0, false},
    {20, "real7", VALUE_INT, 0, false},
    {21, "real8", VALUE_INT, 0, false},
    {22, "real9", VALUE_INT, 0, false},
    {23, "real10", VALUE_INT, 0, false},
    {34, "label", VALUE_STRING, 0, false},
    {35, "state", VALUE_STRING, 0, false},
    {37, "runNow", VALUE_INT, 0, false},
};
constexpr CatalogueArg ARGS_WAIT[] = {
    {0, "frames", VALUE_INT, 1, false},
    {1, "ms", VALUE_INT, 1, false},
};
constexpr CatalogueArg ARGS_TEXT[] = {
    {0, "text", VALUE_RAW, 0, false},
};
constexpr CatalogueArg ARGS_TEXT_PRINT[] = {
    {0, "value", VALUE_RAW, 0, false},
};
// Ids 1 and 5 are the two pairs listed in VARIABLE_ARGUMENTS for command 116.
constexpr CatalogueArg ARGS_SYSTEM_CALL[] = {
    {0, "function", VALUE_INT, 0, false},
    {1, "result", VALUE_INT, 0, false},
    {2, "p2", VALUE_INT, 0, false},
    {3, "p3", VALUE_INT, 0, false},
    {4, "p4", VALUE_INT, 0, false},
    {5, "reference", VALUE_INT, 0, false},
    {6, "s1", VALUE_STRING, 0, false},
    {7, "s2", VALUE_STRING, 0, false},
    {8, "s3", VALUE_STRING, 0, false},
};

// Count is the array length; the last field is the last entry's id plus one. For ARGS_TASK_START
// that is 27 and 38. It needs a real array, not a pointer, and a last entry holding the largest
// id, or the span comes out too small.
#define ROW(n, name, args) {n, name, args, sizeof(args) / sizeof(args[0]), static_cast<uint8_t>(args[sizeof(args) / sizeof(args[0]) - 1].id + 1)}
// Null args with count 0, so the argument searches never dereference args for these rows.
#define ROW0(n, name) {n, name, nullptr, 0, 0}

}  // namespace

// Rows are written in number order 0..120, so a row's position matches its number. Unnamed rows
// hold "", which findCommandByName never matches. ELSE, END_IF and END_LOOP are named but take no
// arguments.
const CatalogueCommand COMMAND_CATALOGUE[COMMAND_COUNT] = {
    ROW0(0, "NOP"),
    ROW0(1, ""),
    ROW0(2, ""),
    ROW0(3, ""),
    ROW0(4, ""),
    ROW0(5, ""),
    ROW0(6, ""),
    ROW0(7, ""),
    ROW0(8, ""),
    ROW0(9, ""),
    ROW0(10, ""),
    ROW(11, "ELSE_IF", ARGS_ELSE_IF),
    ROW0(12, ""),
    ROW(13, "EXIT", ARGS_EXIT),
    ROW0(14, ""),
    ROW0(15, ""),
    ROW0(16, ""),
    ROW0(17, ""),
    ROW0(18, ""),
    ROW0(19, ""),
    ROW0(20, ""),
    ROW0(21, ""),
    ROW0(22, ""),
    ROW0(23, ""),
    ROW0(24, ""),
    ROW(25, "REAL_DECLARE", ARGS_REAL_DECLARE),
    ROW0(26, ""),
    ROW0(27, ""),
    ROW0(28, ""),
    ROW0(29, ""),
    ROW0(30, ""),
    ROW0(31, ""),
    ROW0(32, ""),
    ROW0(33, ""),
    ROW0(34, ""),
    ROW0(35, ""),
    ROW0(36, ""),
    ROW0(37, ""),
    ROW0(38, ""),
    ROW0(39, ""),
    ROW0(40, ""),
    ROW0(41, ""),
    ROW(42, "GOTO", ARGS_GOTO),
    ROW(43, "GOSUB", ARGS_GOSUB),
    ROW(44, "IF", ARGS_IF),
    ROW0(45, "ELSE"),
    ROW0(46, ""),
    ROW0(47, ""),
    ROW0(48, "END_IF"),
    ROW0(49, ""),
    ROW(50, "INT_DECLARE", ARGS_INT_DECLARE),
    ROW0(51, ""),
    ROW0(52, ""),
    ROW(53, "LET", ARGS_LET),
    ROW0(54, ""),
    ROW(55, "LOOP", ARGS_LOOP),
    ROW(56, "BREAK", ARGS_BREAK),
    ROW(57, "CONTINUE", ARGS_CONTINUE),
    ROW0(58, "END_LOOP"),
    ROW0(59, ""),
    ROW0(60, ""),
    ROW0(61, ""),
    ROW0(62, ""),
    ROW0(63, ""),
    ROW0(64, ""),
    ROW0(65, ""),
    ROW0(66, ""),
    ROW0(67, ""),
    ROW0(68, ""),
    ROW0(69, ""),
    ROW0(70, ""),
    ROW0(71, ""),
    ROW0(72, ""),
    ROW0(73, ""),
    ROW0(74, ""),
    ROW0(75, ""),
    ROW0(76, ""),
    ROW0(77, ""),
    ROW0(78, ""),
    ROW(79, "RETURN", ARGS_RETURN),
    ROW0(80, ""),
    ROW0(81, ""),
    ROW0(82, ""),
    ROW0(83, ""),
    ROW0(84, ""),
    ROW0(85, ""),
    ROW0(86, ""),
    ROW0(87, ""),
    ROW0(88, ""),
    ROW0(89, ""),
    ROW0(90, ""),
    ROW0(91, ""),
    ROW(92, "STR_DECLARE", ARGS_STR_DECLARE),
    ROW0(93, ""),
    ROW0(94, ""),
    ROW(95, "TASK_START", ARGS_TASK_START),
    ROW0(96, ""),
    ROW0(97, ""),
    ROW0(98, ""),
    ROW0(99, ""),
    ROW0(100, ""),
    ROW0(101, ""),
    ROW0(102, ""),
    ROW0(103, ""),
    ROW(104, "WAIT", ARGS_WAIT),
    ROW0(105, ""),
    ROW0(106, ""),
    ROW0(107, ""),
    ROW(108, "TEXT", ARGS_TEXT),
    ROW0(109, ""),
    ROW0(110, ""),
    ROW0(111, ""),
    ROW(112, "TEXT_PRINT", ARGS_TEXT_PRINT),
    ROW0(113, ""),
    ROW0(114, ""),
    ROW0(115, ""),
    ROW(116, "SYSTEM_CALL", ARGS_SYSTEM_CALL),
    ROW0(117, ""),
    ROW0(118, ""),
    ROW0(119, ""),
    ROW0(120, ""),
};

// Number plus format text. The 101000 text takes two %s and three %lld, in that order, so callers
// must pass two strings and then three long long values.
const CatalogueMessage MESSAGE_CATALOGUE[] = {
    {101000, "コマンド[%s]の引数[%s]の値(%lld)が範囲外です。(%lld～%lld)"},
    {108010, "定義されていない変数が使われました。"},
    {900050, "[内部エラー]\n\n割り当てのないコマンドが実行されました。"},
};
// Derived from the array size, so adding a message needs no other edit.
const int MESSAGE_CATALOGUE_COUNT = sizeof(MESSAGE_CATALOGUE) / sizeof(MESSAGE_CATALOGUE[0]);

// Entries follow the errno numbering, so index 2 is "No such file or directory". Indexes 15, 26
// and 35 read "Unknown error"; index 36 is the last entry given.
const char* const ERRNO_TEXTS_UTF8[ERRNO_TEXT_COUNT] = {
    "No error",
    "Operation not permitted",
    "No such file or directory",
    "No such process",
    "Interrupted function call",
    "Input/output error",
    "No such device or address",
    "Arg list too long",
    "Exec format error",
    "Bad file descriptor",
    "No child processes",
    "Resource temporarily unavailable",
    "Not enough space",
    "Permission denied",
    "Bad address",
    "Unknown error",
    "Resource device",
    "File exists",
    "Improper link",
    "No such device",
    "Not a directory",
    "Is a directory",
    "Invalid argument",
    "Too many open files in system",
    "Too many open files",
    "Inappropriate I/O control operation",
    "Unknown error",
    "File too large",
    "No space left on device",
    "Invalid seek",
    "Read-only file system",
    "Too many links",
    "Broken pipe",
    "Domain error",
    "Result too large",
    "Unknown error",
    "Resource deadlock avoided",
};

// An identity map: each of the 256 entries equals its own index, so a lookup returns its input
// unchanged.
const uint8_t KEY_VARIABLE_MAP[KEY_MAP_SIZE] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
    128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143,
    144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175,
    176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191,
    192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207,
    208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223,
    224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239,
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,
};

// Arguments that name a variable the command reads or writes through its reference.
struct VariableArgument {
    // Compared with CatalogueCommand::number.
    uint8_t command;
    // Compared with CatalogueArg::id, not with the argument's position in its array.
    uint8_t id;
};
// Both pairs belong to SYSTEM_CALL (116): "result" (id 1) and "reference" (id 5).
constexpr VariableArgument VARIABLE_ARGUMENTS[] = {{116, 1}, {116, 5}};

// True only when both command number and argument id match a listed pair. For SYSTEM_CALL, id 5
// gives true and id 6 gives false; every other command gives false.
bool isVariableArgument(const CatalogueCommand& command, const CatalogueArg& arg) {
    for (const VariableArgument& v : VARIABLE_ARGUMENTS)
        if (v.command == command.number && v.id == arg.id) return true;
    return false;
}

const CatalogueCommand* findCommandByName(std::string_view name) {
    // Without this check an empty name would match the first unnamed row, row 1.
    if (name.empty()) return nullptr;
    // Exact, case-sensitive match; the returned pointer points into the static table.
    for (const CatalogueCommand& c : COMMAND_CATALOGUE)
        if (name == c.name) return &c;
    return nullptr;
}

// Linear over argCount; always null for ROW0 rows, whose count is 0.
const CatalogueArg* findArgumentByName(const CatalogueCommand& command, std::string_view name) {
    for (int k = 0; k < command.argCount; k++)
        if (name == command.args[k].name) return &command.args[k];
    return nullptr;
}

// Searches by id, not by indexing, because ids can skip. In TASK_START id 34 sits at position 24,
// so args[34] would be wrong.
const CatalogueArg* findArgumentById(const CatalogueCommand& command, int id) {
    for (int k = 0; k < command.argCount; k++)
        if (command.args[k].id == id) return &command.args[k];
    return nullptr;
}

}  // namespace script
