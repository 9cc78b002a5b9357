// The command catalogue: the rules every row keeps, the arguments of selected commands, the
// lookups, the message texts against the arguments their reporters pass, the errno texts, the key
// variable map, and the command reference page generated from the table.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "script/catalogue.h"
#include "script/commands.h"
#include "script/scriptTestSupport.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

using script::COMMAND_CATALOGUE;
using script::COMMAND_COUNT;
using script::CatalogueArg;
using script::CatalogueCommand;

// Records a failure for an unknown name but still returns a reference, so the caller's loop goes
// on. Row 16 names no command and has no arguments, so any argument lookup on the fallback finds
// nothing.
const CatalogueCommand& commandNamed(const char* name) {
    const CatalogueCommand* c = script::findCommandByName(name);
    EXPECT_NE(c, nullptr) << name;
    return c ? *c : COMMAND_CATALOGUE[16];
}

// ---- rows

TEST(CatalogueRows, EveryRowKeepsTheRules) {
    // Checks every row against its index. Argument ids must strictly ascend and stay below 124,
    // and names must be unique, start with a lowercase ASCII letter and contain only letters and
    // digits. Only integer arguments carry a range check, and an operator is allowed only on
    // integer or raw arguments.
    for (int i = 0; i < COMMAND_COUNT; i++) {
        const CatalogueCommand& c = COMMAND_CATALOGUE[i];
        // SCOPED_TRACE adds the row's number and name to every failure inside this iteration.
        SCOPED_TRACE(testing::Message() << "command " << i << " " << c.name);
        EXPECT_EQ(c.number, i);
        ASSERT_NE(c.name, nullptr);
        ASSERT_TRUE(c.argCount == 0 || c.args != nullptr);
        std::set<std::string> names;
        for (int j = 0; j < c.argCount; j++) {
            const CatalogueArg& a = c.args[j];
            if (j > 0) {
                EXPECT_GT(a.id, c.args[j - 1].id) << "ids ascend without repeats";
            }
            EXPECT_LT(a.id, 124) << "argument ids stay within the 124 that call and setting commands use";
            ASSERT_NE(a.name, nullptr);
            EXPECT_TRUE(names.insert(a.name).second) << "duplicate name " << a.name;
            std::string n = a.name;
            EXPECT_TRUE(!n.empty() && n[0] >= 'a' && n[0] <= 'z') << n;
            // The cast to unsigned char keeps isalnum defined for bytes above 127.
            for (char ch : n) EXPECT_TRUE(isalnum(static_cast<unsigned char>(ch))) << n;
            EXPECT_LE(a.valueType, script::VALUE_NONE) << n;
            EXPECT_LT(a.rangeCheck, script::RANGE_CHECK_COUNT) << n;
            if (a.valueType != script::VALUE_INT) {
                EXPECT_EQ(a.rangeCheck, 0) << n << ": string and raw arguments see the previous integer";
            }
            if (a.takesOperator) {
                EXPECT_TRUE(a.valueType == script::VALUE_INT || a.valueType == script::VALUE_RAW) << n;
            }
        }
        // The defined count is the last id plus one, gaps included. CG_LAYER ends at id 57 and so
        // counts 58; a row with no arguments counts 0.
        EXPECT_EQ(c.definedArgCount, c.argCount ? c.args[c.argCount - 1].id + 1 : 0);
    }
}

TEST(CatalogueRows, NamesByNumber) {
    // Numbers missing from this map (16 to 19, 29 to 41, 59, 85, 113 to 115, and from 117 on) must
    // be rows with an empty name and no arguments. The same name can appear on several rows, as
    // NOP and ARGS_CHECK do.
    const std::map<int, std::string> named = {
        {0, "NOP"}, {1, "CG_LAYER"}, {2, "CG_IMAGE_OP"}, {3, "CG_DELETE"}, {4, "CG_INFO"},
        {5, "CLIPBOARD_SET"}, {6, "CLIPBOARD_GET"}, {7, "CSV_READ"}, {8, "CSV_COUNT"}, {9, "NOP"},
        {10, "MESSAGE_DIALOG"}, {11, "ELSE_IF"}, {12, "EMOTE_SET"}, {13, "EXIT"}, {14, "SYSTEM_PARAM_SET"},
        {15, "ARGS_CHECK"}, {20, "FILE_OPERATION"}, {21, "FILE_QUERY"}, {22, "FLASH_PLAY"}, {23, "FLASH_STOP"},
        {24, "FLASH_INFO"}, {25, "REAL_DECLARE"}, {26, "FONT_SET"}, {27, "FONT_INFO"}, {28, "FRAME_RATE_SET"},
        {42, "GOTO"}, {43, "GOSUB"}, {44, "IF"}, {45, "ELSE"}, {46, "IF_EXIT"}, {47, "IF_REDO"}, {48, "END_IF"},
        {49, "INPUT_SWITCH_SET"}, {50, "INT_DECLARE"}, {51, "NOP"}, {52, "LABEL_EXISTS"}, {53, "LET"},
        {54, "DATA_LOAD"}, {55, "LOOP"}, {56, "BREAK"}, {57, "CONTINUE"}, {58, "END_LOOP"}, {60, "MATH"},
        {61, "VECTOR_OP"}, {62, "MENU_ITEM_SET"}, {63, "MENU_POPUP"}, {64, "MENU_ITEM_DELETE"},
        {65, "MENU_ITEM_INFO"}, {66, "ARGS_CHECK"}, {67, "ARGS_CHECK"}, {68, "ARGS_CHECK"},
        {69, "MOUSE_CURSOR_SET"}, {70, "MOVIE_PLAY"}, {71, "MOVIE_STOP"}, {72, "MOVIE_INFO"},
        {73, "LAYER_MOVIE_PLAY"}, {74, "LAYER_MOVIE_STOP"}, {75, "LAYER_MOVIE_INFO"}, {76, "ARGS_CHECK"},
        {77, "NOP"}, {78, "REGISTRY_READ"}, {79, "RETURN"}, {80, "NOP"}, {81, "TEXT_END"}, {82, "NOP"},
        {83, "NOP"}, {84, "NOP"}, {86, "DATA_SAVE"}, {87, "DATA_BLOCKS_CLEAR"}, {88, "ARGS_CHECK"},
        {89, "SOUND_SET"}, {90, "SOUND_DELETE"}, {91, "SOUND_INFO"}, {92, "STR_DECLARE"},
        {93, "DISPLAY_STATE_SET"}, {94, "SCRIPT_INFO"}, {95, "TASK_START"}, {96, "TASK_END"},
        {97, "TASK_INFO"}, {98, "TEXT_LINES_READ"}, {99, "ARGS_CHECK"}, {100, "TRAY_ICON"},
        {101, "ARGS_CHECK"}, {102, "VAR_OPERATE"}, {103, "VAR_INFO"}, {104, "WAIT"}, {105, "WINDOW_SET"},
        {106, "WINDOW_HIDE"}, {107, "WINDOW_INFO"}, {108, "TEXT"}, {109, "CG_SEQUENCE_SET"},
        {110, "CG_SEQUENCE_RELEASE"}, {111, "CG_SEQUENCE_INFO"}, {112, "TEXT_PRINT"}, {116, "SYSTEM_CALL"},
    };
    for (int i = 0; i < COMMAND_COUNT; i++) {
        const CatalogueCommand& c = COMMAND_CATALOGUE[i];
        auto it = named.find(i);
        if (it != named.end()) {
            EXPECT_EQ(std::string(c.name), it->second) << "command " << i;
        } else {
            EXPECT_EQ(std::string(c.name), "") << "command " << i << " has no command of its own";
            EXPECT_EQ(c.argCount, 0) << "command " << i;
            EXPECT_EQ(c.definedArgCount, 0) << "command " << i;
        }
    }
}

// ---- arguments of selected commands

struct ArgCase {
    // One argument's expected attributes, found by command name through commandNamed and by id
    // through findArgumentById.
    const char* command;
    int id;
    uint8_t valueType;
    uint8_t rangeCheck;
    bool takesOperator;
};

TEST(CatalogueArguments, SelectedArgumentsAsTheCommandsUseThem) {
    using namespace script;
    const ArgCase cases[] = {
        {"CG_LAYER", 0, VALUE_STRING, RANGE_NONE, false},
        {"CG_LAYER", 1, VALUE_INT, RANGE_NONE, false},
        {"CG_LAYER", 3, VALUE_INT, RANGE_0_256, true},        // opacity, clamped 0..256
        {"CG_LAYER", 6, VALUE_INT, RANGE_NONE, true},         // priority
        {"CG_LAYER", 8, VALUE_INT, RANGE_NONE, true},         // tone, clamped 0..0x1000000: no kind fits
        {"CG_LAYER", 32, VALUE_RAW, RANGE_NONE, true},        // a rotation angle is a real number
        {"CG_LAYER", 45, VALUE_INT, RANGE_0_1, true},
        {"CG_LAYER", 46, VALUE_STRING, RANGE_NONE, false},
        {"CG_LAYER", 54, VALUE_INT, RANGE_0_18, false},       // blend modes 0..18
        {"CG_LAYER", 57, VALUE_INT, RANGE_NONE, true},
        {"CG_IMAGE_OP", 9, VALUE_RAW, RANGE_NONE, false},     // V takes the type of its expression
        {"CG_IMAGE_OP", 70, VALUE_INT, RANGE_NONE, false},
        {"TASK_START", 0, VALUE_STRING, RANGE_NONE, false},
        {"TASK_START", 3, VALUE_INT, RANGE_NONE, true},
        {"TASK_START", 14, VALUE_INT, RANGE_NONE, false},     // real parameters take integer values
        {"TASK_START", 34, VALUE_STRING, RANGE_NONE, false},
        {"TASK_START", 35, VALUE_STRING, RANGE_NONE, false},
        {"TASK_START", 37, VALUE_INT, RANGE_NONE, false},
        {"LET", 0, VALUE_RAW, RANGE_NONE, true},
        {"LET", 1, VALUE_RAW, RANGE_NONE, false},
        {"INT_DECLARE", 0, VALUE_RAW, RANGE_NONE, false},
        {"STR_DECLARE", 1, VALUE_RAW, RANGE_NONE, false},
        {"GOTO", 0, VALUE_RAW, RANGE_NONE, false},
        {"GOSUB", 0, VALUE_STRING, RANGE_NONE, false},        // fetched for the call in mode 3
        {"GOSUB", 16, VALUE_INT, RANGE_NONE, false},
        {"GOSUB", 17, VALUE_RAW, RANGE_NONE, false},
        {"GOSUB", 48, VALUE_STRING, RANGE_NONE, false},
        {"RETURN", 15, VALUE_INT, RANGE_NONE, false},
        {"RETURN", 16, VALUE_RAW, RANGE_NONE, false},
        {"RETURN", 47, VALUE_STRING, RANGE_NONE, false},
        {"IF", 0, VALUE_RAW, RANGE_NONE, false},
        {"IF", 1, VALUE_NONE, RANGE_NONE, false},
        {"IF", 2, VALUE_NONE, RANGE_NONE, false},
        {"ELSE_IF", 1, VALUE_NONE, RANGE_NONE, false},
        {"LOOP", 0, VALUE_RAW, RANGE_NONE, false},
        {"LOOP", 1, VALUE_NONE, RANGE_NONE, false},          // argument slot 2: the END_LOOP index
        {"SYSTEM_PARAM_SET", 3, VALUE_INT, RANGE_NONE, false},
        {"SYSTEM_PARAM_SET", 123, VALUE_INT, RANGE_NONE, false},
        {"FRAME_RATE_SET", 0, VALUE_INT, RANGE_POSITIVE, false},  // a rate below 1 would divide by zero
        {"SOUND_SET", 10, VALUE_INT, RANGE_0_256, false},
        {"SOUND_SET", 11, VALUE_INT, RANGE_0_512, false},
        {"SOUND_SET", 12, VALUE_INT, RANGE_0_512, false},
        {"MOVIE_PLAY", 6, VALUE_INT, RANGE_0_256, false},
        {"WINDOW_SET", 0, VALUE_INT, RANGE_0_3, false},
        {"WINDOW_HIDE", 0, VALUE_INT, RANGE_0_3, false},
        {"MESSAGE_DIALOG", 18, VALUE_INT, RANGE_1_3, false},
        {"MOUSE_CURSOR_SET", 0, VALUE_INT, RANGE_0_2, false},
        {"DATA_SAVE", 2, VALUE_INT, RANGE_1_1024, false},
        {"DATA_LOAD", 2, VALUE_INT, RANGE_1_1024, false},
        {"FONT_SET", 4, VALUE_INT, RANGE_NONE, true},         // clamped by the command: 0x1000000 is kept as 0xFFFFFF
        {"FONT_SET", 9, VALUE_INT, RANGE_NONE, true},         // size 300 is kept as 256
        {"MATH", 1, VALUE_RAW, RANGE_NONE, false},
        {"VAR_OPERATE", 13, VALUE_INT, RANGE_NONE, true},
        {"VAR_INFO", 18, VALUE_RAW, RANGE_NONE, false},
        {"TEXT_PRINT", 0, VALUE_RAW, RANGE_NONE, false},
        {"SYSTEM_CALL", 8, VALUE_STRING, RANGE_NONE, false},
    };
    // ASSERT_NE stops the whole test at the first missing argument, because the checks after it
    // dereference the pointer.
    for (const ArgCase& t : cases) {
        const CatalogueCommand& c = commandNamed(t.command);
        const CatalogueArg* a = script::findArgumentById(c, t.id);
        ASSERT_NE(a, nullptr) << t.command << " " << t.id;
        EXPECT_EQ(a->valueType, t.valueType) << t.command << " " << t.id;
        EXPECT_EQ(a->rangeCheck, t.rangeCheck) << t.command << " " << t.id;
        EXPECT_EQ(a->takesOperator, t.takesOperator) << t.command << " " << t.id;
    }
}

// Ids in row order, so the comparison also checks their order.
std::vector<int> idsOf(const CatalogueCommand& c) {
    std::vector<int> ids;
    for (int j = 0; j < c.argCount; j++) ids.push_back(c.args[j].id);
    return ids;
}

// Each pair is an inclusive range: {{0, 2}, {4, 5}} gives 0, 1, 2, 4, 5, which is
// LAYER_MOVIE_PLAY's set with id 3 left out.
std::vector<int> idRange(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> ids;
    for (auto [first, last] : runs)
        for (int id = first; id <= last; id++) ids.push_back(id);
    return ids;
}

TEST(CatalogueArguments, IdSetsOfSelectedCommands) {
    struct IdCase {
        const char* command;
        std::vector<int> ids;
        int definedArgCount;
    };
    // The defined count follows the last id, not the number of arguments. CG_LAYER has 43
    // arguments but a defined count of 58, and SYSTEM_PARAM_SET starts at id 3 yet counts 124.
    const IdCase cases[] = {
        {"CG_LAYER", idRange({{0, 10}, {24, 48}, {50, 54}, {56, 57}}), 58},
        {"CG_INFO", idRange({{0, 7}, {9, 35}}), 36},
        {"CG_IMAGE_OP", idRange({{0, 7}, {9, 70}}), 71},
        {"TASK_START", idRange({{0, 23}, {34, 35}, {37, 37}}), 38},
        {"TASK_INFO", idRange({{0, 13}, {16, 19}}), 20},
        {"GOSUB", idRange({{0, 48}}), 49},
        {"RETURN", idRange({{0, 47}}), 48},
        {"SYSTEM_PARAM_SET", idRange({{3, 123}}), 124},
        {"LET", idRange({{0, 1}}), 2},
        {"IF", idRange({{0, 2}}), 3},
        {"WINDOW_SET", idRange({{0, 25}}), 26},
        {"SOUND_SET", idRange({{0, 13}}), 14},
        {"SOUND_INFO", idRange({{0, 23}}), 24},
        {"DATA_SAVE", idRange({{0, 17}}), 18},
        {"VAR_OPERATE", idRange({{0, 11}, {13, 28}}), 29},
        {"LAYER_MOVIE_PLAY", idRange({{0, 2}, {4, 5}}), 6},
        {"MESSAGE_DIALOG", idRange({{0, 1}, {9, 11}, {13, 20}}), 21},
        {"ELSE", {}, 0},
        {"END_LOOP", {}, 0},
    };
    for (const IdCase& t : cases) {
        const CatalogueCommand& c = commandNamed(t.command);
        EXPECT_EQ(idsOf(c), t.ids) << t.command;
        EXPECT_EQ(c.definedArgCount, t.definedArgCount) << t.command;
    }
    // These rows carry no arguments; the rows named ARGS_CHECK in the next loop all carry some.
    for (int number : {0, 9, 51, 77, 80, 82, 83, 84}) EXPECT_EQ(COMMAND_CATALOGUE[number].argCount, 0) << number;
    for (int number : {15, 66, 67, 68, 76, 88, 99, 101})
        EXPECT_GT(COMMAND_CATALOGUE[number].argCount, 0) << number << ": the argument check takes arguments";
}

TEST(CatalogueArguments, VariableArgumentsAreTheResultsAndArrays) {
    struct VarCase {
        const char* command;
        int id;
        bool variable;
    };
    // Whether an argument is a variable depends on both the command and the argument, so ids of
    // one command can differ, as MATH 0 and MATH 1 do.
    const VarCase cases[] = {
        {"CG_INFO", 33, true},   {"CG_INFO", 32, false},    {"TASK_INFO", 1, true},   {"SOUND_INFO", 23, true},
        {"CSV_READ", 1, true},   {"CSV_READ", 0, false},    {"VECTOR_OP", 0, true},   {"VECTOR_OP", 1, true},
        {"MATH", 0, true},       {"MATH", 1, false},        {"LET", 0, false},        {"DATA_SAVE", 3, true},
        {"SYSTEM_CALL", 5, true}, {"SYSTEM_CALL", 2, false}, {"WINDOW_INFO", 1, true}, {"EMOTE_SET", 15, true},
    };
    for (const VarCase& t : cases) {
        const CatalogueCommand& c = commandNamed(t.command);
        const CatalogueArg* a = script::findArgumentById(c, t.id);
        ASSERT_NE(a, nullptr) << t.command << " " << t.id;
        EXPECT_EQ(script::isVariableArgument(c, *a), t.variable) << t.command << " " << t.id;
    }
    // Across the whole catalogue, every variable argument is an integer argument without an
    // operator.
    for (const CatalogueCommand& c : COMMAND_CATALOGUE)
        for (int j = 0; j < c.argCount; j++)
            if (script::isVariableArgument(c, c.args[j])) {
                EXPECT_EQ(c.args[j].valueType, script::VALUE_INT) << c.name << " " << c.args[j].name;
                EXPECT_FALSE(c.args[j].takesOperator) << c.name << " " << c.args[j].name;
            }
}

// ---- lookups

TEST(CatalogueLookup, CommandsByName) {
    struct NameCase {
        const char* name;
        int number;                         // -1: not found
    };
    // Lookup is exact and case-sensitive. ARGS_CHECK resolves to its first row, 15, although rows
    // 66, 67 and others carry the same name. The empty name finds nothing, even though every
    // unassigned row has an empty name.
    const NameCase cases[] = {
        {"CG_LAYER", 1},  {"SYSTEM_CALL", 116}, {"NOP", 0},          {"ARGS_CHECK", 15},   // first of several
        {"cg_layer", -1}, {"CG_LAYERX", -1},    {"CG_LAYE", -1},     {"", -1},             // "" is no command
        {" NOP", -1},
    };
    for (const NameCase& t : cases) {
        const CatalogueCommand* c = script::findCommandByName(t.name);
        if (t.number < 0) {
            EXPECT_EQ(c, nullptr) << "'" << t.name << "'";
        } else {
            ASSERT_NE(c, nullptr) << t.name;
            EXPECT_EQ(c->number, t.number) << t.name;
            // The lookup returns the catalogue row itself, not a copy, so pointers can be
            // compared.
            EXPECT_EQ(c, &COMMAND_CATALOGUE[t.number]);
        }
    }
}

TEST(CatalogueLookup, ArgumentsByNameAndId) {
    const CatalogueCommand& layer = commandNamed("CG_LAYER");
    const CatalogueArg* opacity = script::findArgumentByName(layer, "opacity");
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->id, 3);
    EXPECT_EQ(script::findArgumentById(layer, 3), opacity);
    EXPECT_EQ(script::findArgumentByName(layer, "Opacity"), nullptr);
    EXPECT_EQ(script::findArgumentByName(layer, ""), nullptr);
    EXPECT_EQ(script::findArgumentByName(layer, "opacit"), nullptr);
    // Ids in CG_LAYER's gaps (11, 23, 49, 55), the id just past its end (58), and ids outside any
    // argument range all return null.
    for (int id : {-1, 11, 23, 49, 55, 58, 255, 256, 1 << 20})
        EXPECT_EQ(script::findArgumentById(layer, id), nullptr) << id;
    const CatalogueArg* last = script::findArgumentById(layer, 57);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last->name), "userValue2");
    EXPECT_EQ(script::findArgumentById(COMMAND_CATALOGUE[16], 0), nullptr);
    EXPECT_EQ(script::findArgumentByName(COMMAND_CATALOGUE[16], "name"), nullptr);
    // Every argument is found again by its own name and id.
    for (const CatalogueCommand& c : COMMAND_CATALOGUE)
        for (int j = 0; j < c.argCount; j++) {
            // The round trip proves that no two arguments of one command share a name or an id
            // that would shadow one another.
            EXPECT_EQ(script::findArgumentByName(c, c.args[j].name), &c.args[j]) << c.name << " " << c.args[j].name;
            EXPECT_EQ(script::findArgumentById(c, c.args[j].id), &c.args[j]) << c.name << " " << int(c.args[j].id);
        }
}

// ---- messages

// Every number the engine reports, with the kinds of the arguments its reporters pass ("s" text,
// "d" integer), in order. 100000 (the library notices) is built in only.
const std::map<uint32_t, std::string> REPORTED = {
    {100010, ""},      {100030, "s"},      {100070, ""},      {100080, ""},     {100090, ""},
    {100091, ""},      {100092, ""},       {100200, ""},      {100210, ""},     {100215, ""},
    {100220, ""},      {100230, "s"},      {100240, "s"},     {100242, "s"},    {100243, ""},
    {100260, "ss"},    {100310, "sddsdd"}, {101000, "ssddd"}, {101010, "ssdd"}, {101020, "ssd"},
    {101030, "ssd"},   {101100, "d"},      {101110, ""},      {101140, ""},     {101150, ""},
    {101210, "ssdd"},  {101220, "ssd"},    {101230, "ss"},    {101240, "ssd"},  {101250, "ss"},
    {101280, ""},      {101281, ""},       {101282, "s"},     {101283, ""},     {101284, ""},
    {101291, "ss"},    {101292, "s"},      {101293, "ss"},    {101295, ""},     {101296, "s"},
    {101297, ""},      {101298, "s"},      {101300, "sss"},   {101310, "ssd"},  {101320, ""},
    {101330, "ssd"},   {101400, "ss"},     {101420, "s"},     {101450, "ss"},   {101510, ""},
    {101520, ""},      {101600, "ssd"},    {102000, ""},      {102030, ""},     {102040, ""},
    {102100, "sss"},   {102110, "ss"},     {102120, "ss"},    {102130, "ss"},   {102140, "ssds"},
    {102150, ""},      {102160, ""},       {102170, "ssd"},   {104010, "s"},    {104030, "s"},
    {104020, "s"},
    {104060, "s"},     {104100, "ss"},     {104110, ""},      {104111, ""},     {104120, "s"},
    {104130, "d"},     {104140, "d"},      {104150, "s"},     {105000, ""},     {105210, ""},
    {106010, "s"},     {107010, ""},       {107020, ""},      {108010, ""},     {108030, ""},
    {108040, ""},      {108050, ""},       {108070, ""},      {108080, ""},     {108090, ""},
    {108100, ""},      {108110, ""},       {108120, ""},      {108180, "s"},    {108200, ""},
    {108210, ""},      {108220, ""},       {108230, ""},      {108300, "d"},    {110010, ""},     {110200, ""},
    {120010, ""},      {120020, ""},       {120110, ""},      {120120, ""},     {160010, ""},
    {900000, ""},      {900020, ""},       {900030, ""},      {900040, "s"},    {900050, ""},
    {900060, "sdd"},    {900070, ""},       {901000, ""},      {901020, ""},     {901030, ""},
    {901040, "s"},
};

// The conversion letters of a text, or "!" followed by the bad text when a "%" is not followed
// directly by "s" or "d" (the only conversions the catalogue's texts use).
std::string conversionsOf(const std::string& text) {
    // Collects the letter after each '%'. "%s at %d" gives "sd". "100%" gives "!%", and "%x y"
    // gives "!%x y", so a bad conversion shows up in the failure message.
    std::string kinds;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
            // The pre-increment moves past the letter, so the letter is not read again as text.
            kinds += text[++i];
        } else {
            std::string bad = "!";
            bad += text.substr(i);
            return bad;
        }
    }
    return kinds;
}

// Checks in both directions: every catalogue number is in REPORTED and appears only once, and
// every REPORTED number has a text. The count stays within the engine's message limit, findMessage
// returns the row's own address, and 100000, 0 and 999999 are not found.
TEST(CatalogueMessages, OneTextForEveryReportedNumber) {
    ASSERT_GT(script::MESSAGE_CATALOGUE_COUNT, 0);
    ASSERT_LE(script::MESSAGE_CATALOGUE_COUNT, core::MAX_MESSAGE_ENTRIES);
    std::set<uint32_t> seen;
    for (int i = 0; i < script::MESSAGE_CATALOGUE_COUNT; i++) {
        const script::CatalogueMessage& m = script::MESSAGE_CATALOGUE[i];
        EXPECT_TRUE(seen.insert(m.number).second) << "number " << m.number << " twice";
        EXPECT_TRUE(REPORTED.count(m.number)) << "number " << m.number << " is reported nowhere";
        ASSERT_NE(m.textUtf8, nullptr);
        EXPECT_STRNE(m.textUtf8, "") << m.number;
        ASSERT_NE(m.englishText, nullptr) << m.number;
        EXPECT_STRNE(m.englishText, "") << m.number;
        EXPECT_EQ(script::findMessage(m.number), &m);
    }
    for (const auto& [number, kinds] : REPORTED) EXPECT_TRUE(seen.count(number)) << "no text for " << number;
    EXPECT_EQ(script::findMessage(100000), nullptr);
    EXPECT_EQ(script::findMessage(0), nullptr);
    EXPECT_EQ(script::findMessage(999999), nullptr);
}

// Both the Japanese and the English text of a message must use the same conversions in the same
// order as its reporters pass. Numbers missing from REPORTED are skipped here because the previous
// test already flags them.
TEST(CatalogueMessages, ConversionsMatchTheReportedArguments) {
    for (int i = 0; i < script::MESSAGE_CATALOGUE_COUNT; i++) {
        const script::CatalogueMessage& m = script::MESSAGE_CATALOGUE[i];
        auto it = REPORTED.find(m.number);
        if (it == REPORTED.end()) continue;
        EXPECT_EQ(conversionsOf(m.textUtf8), it->second) << m.number << ": " << m.textUtf8;
        EXPECT_EQ(conversionsOf(m.englishText), it->second) << m.number << ": " << m.englishText;
    }
}

// Formatting each text (as code page 932, the way the engine holds it) with arguments of the
// reported kinds shows every argument, in order, and leaves no conversion behind.
TEST(CatalogueMessages, TextsFormatWithTheirArguments) {
    // Each argument gets a distinct value: "<argK>" for text and 700000 + K for integers. Kinds
    // "sd" give "<arg0>" and "700001". Each value is searched for from the end of the previous
    // match, so a swapped order fails too.
    for (int i = 0; i < script::MESSAGE_CATALOGUE_COUNT; i++) {
        const script::CatalogueMessage& m = script::MESSAGE_CATALOGUE[i];
        // A message missing from REPORTED is formatted with no arguments.
        const std::string& kinds = REPORTED.count(m.number) ? REPORTED.at(m.number) : std::string();
        std::vector<std::string> texts;
        std::vector<core::ErrorArg> args;
        // Reserving the final size keeps the strings in `texts` in place while `args` is built
        // from its elements.
        texts.reserve(kinds.size());
        for (size_t k = 0; k < kinds.size(); k++) {
            texts.push_back(kinds[k] == 's' ? "<arg" + std::to_string(k) + ">" : std::to_string(700000 + k));
            args.push_back(kinds[k] == 's' ? core::ErrorArg(texts.back()) : core::ErrorArg(static_cast<int>(700000 + k)));
        }
        for (const char* text : {m.textUtf8, m.englishText}) {
            // Texts are converted to the message code page first, since that is the form
            // formatMessage receives from the engine.
            std::string format = platform::fromUtf8(text, core::MESSAGE_CODE_PAGE);
            std::string out = core::formatMessage(format, args.data(), static_cast<int>(args.size()),
                                                    core::MESSAGE_BUFFER_SIZE);
            size_t pos = 0;
            for (const std::string& t : texts) {
                size_t at = out.find(t, pos);
                EXPECT_NE(at, std::string::npos) << m.number << ": argument " << t << " missing or out of order in " << text;
                if (at != std::string::npos) pos = at + t.size();
            }
            EXPECT_EQ(out.find('%'), std::string::npos) << m.number << ": a conversion was left unformatted in " << text;
        }
    }
}

// The UTF-8 text must convert to code page 932 and back unchanged, and the converted text must
// stay below 512 bytes.
TEST(CatalogueMessages, TextsSurviveCodePage932) {
    for (int i = 0; i < script::MESSAGE_CATALOGUE_COUNT; i++) {
        const script::CatalogueMessage& m = script::MESSAGE_CATALOGUE[i];
        std::string cp932 = platform::fromUtf8(m.textUtf8, core::MESSAGE_CODE_PAGE);
        EXPECT_EQ(platform::toUtf8(cp932, core::MESSAGE_CODE_PAGE), m.textUtf8) << m.number;
        EXPECT_LT(cp932.size(), 512u) << m.number << ": leaves room in the 1024-byte report";
    }
}

// A message file written from the catalogue loads, and the built-in numbers keep the very texts
// the engine has built in.
TEST(CatalogueMessages, MessageFileFromTheCatalogueLoads) {
    // EngineScope supplies a fresh engine and the directory that the message file is written into.
    testsupport::EngineScope scope;
    scripttest::Entries entries;
    for (int i = 0; i < script::MESSAGE_CATALOGUE_COUNT; i++) {
        const script::CatalogueMessage& m = script::MESSAGE_CATALOGUE[i];
        entries.push_back({m.number, platform::fromUtf8(m.textUtf8, core::MESSAGE_CODE_PAGE)});
    }
    // These texts are compared before any file is loaded, so they come from the texts built into
    // the engine.
    for (uint32_t builtin : {100010u, 104010u, 104060u, 104150u, 106010u, 108300u, 900040u, 901040u})
        EXPECT_STREQ(core::messageText(builtin),
                     platform::fromUtf8(script::findMessage(builtin)->textUtf8, core::MESSAGE_CODE_PAGE).c_str())
            << builtin;
    // A file with every catalogue text must load with status 0 and then answer each number with
    // exactly the bytes written.
    scope.dir.write("ztbin/zte.zbn", scripttest::messageFile(entries));
    ASSERT_EQ(core::loadMessageTexts(), 0);
    for (const auto& [number, text] : entries) EXPECT_EQ(std::string(core::messageText(number)), text) << number;
}

// An English message file (project setting messageLanguage = en) answers every number it holds, the
// built-in ones included, and writes the location header in English; the library notices stay.
// A Japanese file leaves the built-in numbers to the built-in texts.
TEST(CatalogueMessages, EnglishMessageFileSpeaksEnglish) {
    // Each language gets its own fresh scope. The license notice text is read before loading and
    // must be the same afterwards, since the file does not replace it.
    for (uint8_t language : {ztcom::MESSAGES_JAPANESE, ztcom::MESSAGES_ENGLISH}) {
        const bool english = language == ztcom::MESSAGES_ENGLISH;
        testsupport::EngineScope scope;
        const std::string notices = core::messageText(core::LICENSE_NOTICE);
        std::string errors;
        std::vector<uint8_t> file = ztcom::buildMessageFile(language, errors);
        ASSERT_FALSE(file.empty()) << errors;
        scope.dir.write("ztbin/zte.zbn", file);
        ASSERT_EQ(core::loadMessageTexts(), 0);
        for (int i = 0; i < script::MESSAGE_CATALOGUE_COUNT; i++) {
            const script::CatalogueMessage& m = script::MESSAGE_CATALOGUE[i];
            const char* wanted = english ? m.englishText : m.textUtf8;
            EXPECT_EQ(std::string(core::messageText(static_cast<int>(m.number))),
                      platform::fromUtf8(wanted, core::MESSAGE_CODE_PAGE))
                << m.number;
        }
        EXPECT_EQ(core::messageText(core::LICENSE_NOTICE), notices);
        // The location header switches with the language of the loaded file.
        EXPECT_EQ(scope->errors.locationFormat,
                  english ? "[File]\n%s\n\n[Line]\n%d\n\n[Message]\n\n"
                          : platform::fromUtf8("[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n", core::MESSAGE_CODE_PAGE));
    }
}

// ---- errno texts and key map

TEST(CatalogueErrno, ThirtySevenTextsInErrnoOrder) {
    // Only these entries are checked for their exact words; every other entry is only checked to
    // be nonempty plain ASCII.
    const std::map<int, std::string> expected = {
        {0, "No error"},      {1, "Operation not permitted"}, {2, "No such file or directory"},
        {12, "Not enough space"}, {13, "Permission denied"},  {17, "File exists"},
        {22, "Invalid argument"}, {28, "No space left on device"}, {30, "Read-only file system"},
        {34, "Result too large"}, {36, "Resource deadlock avoided"},
    };
    // The bounds 0x20 to 0x7E allow printable ASCII only, with no control bytes and no bytes above
    // 127.
    for (int i = 0; i < script::ERRNO_TEXT_COUNT; i++) {
        ASSERT_NE(script::ERRNO_TEXTS_UTF8[i], nullptr) << i;
        std::string text = script::ERRNO_TEXTS_UTF8[i];
        EXPECT_FALSE(text.empty()) << i;
        for (char ch : text) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << i << ": plain ASCII";
        if (expected.count(i)) {
            EXPECT_EQ(text, expected.at(i)) << i;
        }
    }
}

TEST(CatalogueKeyMap, EveryPolledKeyIsReachable) {
    // The input layer's pseudo-keys: the any-key, the mouse codes, then the polled keyboard codes.
    std::vector<int> keys = {0, 1, 2, 4, 5, 6, 7};
    // 117 keyboard codes plus the 7 pseudo-keys make 124 entries, so variable 147 + k reads entry
    // k.
    std::vector<int> keyboard = idRange({{8, 9}, {13, 13}, {16, 19}, {27, 27}, {32, 40}, {44, 57}, {65, 90},
                                         {96, 135}, {144, 145}, {160, 165}, {186, 192}, {219, 222}, {226, 226}});
    ASSERT_EQ(keyboard.size(), 117u);
    keys.insert(keys.end(), keyboard.begin(), keyboard.end());
    for (size_t k = 0; k < keys.size(); k++)
        EXPECT_EQ(script::KEY_VARIABLE_MAP[k], keys[k]) << "variable " << 147 + k << " reads pseudo-key " << keys[k];
    // Both key variable ranges (147..275 and 281..408) reach every used entry.
    EXPECT_LE(147 + keys.size() - 1, 275u);
    EXPECT_LE(281 + keys.size() - 1, 408u);
    // Every entry past the used ones must hold 255.
    for (size_t k = keys.size(); k < script::KEY_MAP_SIZE; k++)
        EXPECT_EQ(script::KEY_VARIABLE_MAP[k], 255) << "entry " << k << " names no polled key";
}

// ---- the command reference page (docs/commands.md) is generated from the table

const char* typeName(uint8_t valueType) {
    // Any other value type, including VALUE_NONE for block arguments, shows as "jump".
    switch (valueType) {
    case script::VALUE_INT: return "int";
    case script::VALUE_STRING: return "string";
    case script::VALUE_RAW: return "raw";
    default: return "jump";
    }
}

// Whether the engine registers a handler for each command number (a fresh engine, every set).
std::vector<bool> commandsWithHandler() {
    // A fresh engine is created only to read its handler table and is destroyed before returning.
    // A command counts as available when its handler differs from defaultHandler.
    core::Engine* e = core::createEngine();
    std::vector<bool> has(COMMAND_COUNT);
    for (int i = 0; i < COMMAND_COUNT; i++) has[i] = e->commands.handlers[static_cast<size_t>(i)] != script::defaultHandler;
    core::destroyEngine(e);
    return has;
}

std::string topicTable(const script::CatalogueTopic& t) {
    // The first row decides the layout: a named row gives the id, argument and description
    // columns, otherwise the function and description columns. rows[0] is read only when the count
    // is above zero.
    const bool byArgument = t.rowCount > 0 && t.rows[0].name[0] != '\0';
    std::string out = "\n### ";
    out.append(t.heading).append("\n\n").append(t.introduction).append("\n\n");
    out += byArgument ? "| id | argument | what it does |\n|---:|---|---|\n" : "| function | what it does |\n|---:|---|\n";
    for (int k = 0; k < t.rowCount; k++) {
        const script::CatalogueTopicRow& r = t.rows[k];
        out.append("| ").append(std::to_string(r.number)).append(" | ");
        if (byArgument) out.append("`").append(r.name).append("` | ");
        out.append(r.what).append(" |\n");
    }
    return out;
}

// Builds the whole reference page from the catalogue. PageMatchesTheTable compares it byte for
// byte with the file, so any change to the wording here also needs the file written again.
std::string referencePage() {
    // Read once so that the summary's "available" column uses a single engine.
    const std::vector<bool> available = commandsWithHandler();
    std::string out;
    out += "# Command reference\n\n";
    out += "<!-- Generated from the command catalogue (script/catalogueCommands.cpp, script/catalogueWords.cpp)\n"
           "     and the engine's handler table; the test CatalogueReference.PageMatchesTheTable compares them.\n"
           "     After changing the table, the words or a handler, run test_script with\n"
           "     ZETHRA_WRITE_COMMAND_REFERENCE=1 to write this page again. -->\n\n";
    out += "A compiled instruction names its command by number and each argument by its id. This page lists,\n"
           "for each of the 121 command numbers, the name scripts write, what the command does, an example and\n"
           "the arguments the command takes. A script writes arguments by name; ids not listed do not exist.\n"
           "docs/script-language.md describes the language itself. Every example in ```` ```zs ```` fences on\n"
           "these pages is compiled by a test (tests/script/docsExamplesTest.cpp).\n\n";
    out += "## Behaviours that surprise\n\n"
           "- **Division by zero gives 0**, in integer and in real arithmetic alike: `7 / 0`, `7 % 0` and\n"
           "  `7.5 / 0.0` are all 0 (no error, no infinity), and so is a division by zero in `MATH calc`.\n"
           "  Check the divisor first when 0 would be wrong.\n"
           "- **`MATH random` includes both bounds**: `MATH random x=1 y=6 result=roll` gives 1, 2, 3, 4, 5\n"
           "  or 6. Reversed bounds are swapped.\n"
           "- **A text holds at most 4,095 bytes.** A join (`a + b`, `name += b`) whose result would reach\n"
           "  4,096 bytes is left out whole: the left text (or the variable) stays as it was, nothing is cut\n"
           "  to fit. The first time this happens in a run, the engine writes one warning line naming the\n"
           "  script and line to the debug log.\n"
           "- **`var` is per file, not per call.** A `var` variable exists once for its script file, from\n"
           "  the time the file is first loaded; every call and every task that runs code of that file\n"
           "  shares it, so a recursive call or a second task sees and changes the same value. Pass values\n"
           "  that belong to one call as parameters (`$paramInt[k]`) or keep them in an array indexed by\n"
           "  the depth.\n\n";
    out += "## The debug log\n\n"
           "`SYSTEM_CALL function=52 s1=...` appends a line to `debuglog.txt` in the game folder (the folder\n"
           "that holds `ztbin/`); the first such write of a run deletes the old file and starts with a\n"
           "header block with the time, and `SYSTEM_CALL function=51` deletes the file. The engine writes\n"
           "its own lines there too (the text-join warning above). The bytes are written as they are: texts\n"
           "of the scripts are in the game code page (936, GBK, unless `project.ini` sets `codePage = 932`),\n"
           "the header's mark and the engine's 10 MB warning in code page 932. Read it with, for example,\n"
           "`iconv -f GBK -t UTF-8 debuglog.txt`. `ztpack create` leaves the file out of packs.\n\n";
    out += "Columns of the argument tables:\n\n"
           "- **type**: `int` evaluated as a 64-bit integer; `string` evaluated as text; `raw` evaluated by the\n"
           "  command itself (conditions, labels of jumps, real values, declarations); `jump` an instruction\n"
           "  index the compiler writes for block commands, never written by scripts.\n"
           "- **range**: the range check applied to an integer value after evaluation (kind and bounds); a\n"
           "  value outside stops the script with error 101000, 101010, 101020, 101030, 101210 or 101220.\n"
           "- **op**: `yes` when the argument takes an assignment operator (`=`, `+=`, `-=`, `*=`, `/=`;\n"
           "  `LET` also `%=`, `&=`, `|=`, `^=`).\n"
           "- **variable**: `yes` when the argument names a variable that the command reads or writes (a\n"
           "  result variable or an array); write a plain variable there.\n\n";
    out += "## Summary\n\n"
           "**available**: `yes` when this engine has a handler for the number; running a command marked\n"
           "`not yet` stops the script with error 900050.\n\n"
           "| number | name | arguments | available |\n|---:|---|---:|---|\n";
    // The numbers of unassigned rows, separated by commas, collected in row order.
    std::string unassigned;
    for (const CatalogueCommand& c : COMMAND_CATALOGUE) {
        // Rows without a name get no summary row and no section; they appear only in the
        // unassigned list.
        if (c.name[0] == '\0') {
            unassigned += (unassigned.empty() ? "" : ", ") + std::to_string(c.number);
            continue;
        }
        out += "| " + std::to_string(c.number) + " | `" + c.name + "` | " + std::to_string(c.argCount) + " | " +
               (available[c.number] ? "yes" : "not yet") + " |\n";
    }
    out += "\nNumbers without a command (running one stops the script with error 900050): " + unassigned + ".\n";
    for (const CatalogueCommand& c : COMMAND_CATALOGUE) {
        if (c.name[0] == '\0') continue;
        out += "\n## " + std::to_string(c.number) + " " + c.name + "\n\n";
        out += std::string(c.what) + "\n\n```zs\n" + c.example + "\n```\n\n";
        if (c.argCount == 0) {
            out += "No arguments.\n";
        } else {
            out += "| id | name | type | range | op | variable |\n|---:|---|---|---|---|---|\n";
            for (int j = 0; j < c.argCount; j++) {
                const CatalogueArg& a = c.args[j];
                // The range column reads "kind: text", for example "<kind of RANGE_0_256>:
                // 0..256". Arguments without a check leave it empty.
                std::string range = a.rangeCheck ? std::to_string(a.rangeCheck) + ": " + script::rangeCheckText(a.rangeCheck)
                                                 : std::string();
                out += "| " + std::to_string(a.id) + " | `" + a.name + "` | " + typeName(a.valueType) + " | " + range +
                       " | " + (a.takesOperator ? "yes" : "") + " | " + (script::isVariableArgument(c, a) ? "yes" : "") +
                       " |\n";
            }
        }
        // The selector tables follow the first row of their command.
        for (int t = 0; t < script::COMMAND_TOPIC_COUNT; t++)
            if (script::findCommandByName(script::COMMAND_TOPICS[t].command) == &c) out += topicTable(script::COMMAND_TOPICS[t]);
    }
    return out;
}

// The source directory comes from a build-time macro, so the test reads the page file in the
// source tree, not in the build directory.
std::string referencePagePath() {
    return std::string(ZETHRA_SOURCE_DIR) + "/docs/commands.md";
}

TEST(CatalogueReference, PageMatchesTheTable) {
    std::string expected = referencePage();
    std::string path = referencePagePath();
    // When the environment variable is exactly "1", the page is written first, so the comparison
    // that follows passes. It is written in binary mode so that no newline translation changes the
    // bytes.
    if (const char* write = std::getenv("ZETHRA_WRITE_COMMAND_REFERENCE"); write && std::string(write) == "1") {
        std::ofstream(path, std::ios::binary) << expected;
    }
    EXPECT_EQ(testsupport::readFile(path), expected)
        << path << " differs from the table; run test_script with ZETHRA_WRITE_COMMAND_REFERENCE=1";
}

TEST(CatalogueReference, RangeTextsForEveryKind) {
    // Kind 0 and kinds outside 1 to RANGE_CHECK_COUNT − 1 give the empty text. Every kind in
    // between has a nonempty text.
    EXPECT_STREQ(script::rangeCheckText(0), "");
    EXPECT_STREQ(script::rangeCheckText(script::RANGE_0_256), "0..256");
    EXPECT_STREQ(script::rangeCheckText(script::RANGE_COLOR_OR_NONE), "-1..0xFFFFFF");
    EXPECT_STREQ(script::rangeCheckText(script::RANGE_0_3_SIGNED), "0..3 (64-bit)");
    for (int kind = 1; kind < script::RANGE_CHECK_COUNT; kind++) EXPECT_STRNE(script::rangeCheckText(kind), "") << kind;
    EXPECT_STREQ(script::rangeCheckText(-1), "");
    EXPECT_STREQ(script::rangeCheckText(script::RANGE_CHECK_COUNT), "");
}

}  // namespace
