// Script variables: numbers 0..999 are system variables computed on read; numbers from 1000 are
// user variables, typed, with up to 8 dimensions, defined from ztbin\ztv.zbn (at start-up, or when
// their script loads) and redefined by the declaration commands. This file holds the record, the
// table (sized by the project header), the definitions, element reads and writes, and the system
// variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace script {

constexpr int FIRST_USER_VARIABLE = 1000;   // numbers below are system variables
constexpr int MIN_VARIABLE_RECORDS = 1000;  // the table always covers the system numbers
constexpr uint32_t MAX_VARIABLE_RECORDS = 65536;  // compiled code names variables with 16 bits
constexpr int MAX_DIMENSIONS = 8;
constexpr uint64_t MAX_ELEMENTS = 4000000;  // element counts must stay below this (reported as the limit)
constexpr int MAX_TEXT_SIZE = 4096;         // a script text with its NUL
constexpr int MAX_STRING_LENGTH = MAX_TEXT_SIZE - 1;   // bytes of a stored text
constexpr const char* VARIABLE_FILE = "ztbin\\ztv.zbn";

enum VarType : uint8_t { VAR_UNDEFINED = 0, VAR_INT = 1, VAR_REAL = 2, VAR_STRING = 3 };
enum DefinitionScope : uint8_t { SCOPE_GLOBAL = 1, SCOPE_SCRIPT = 2, SCOPE_KEPT = 3 };

struct VariableRecord {
    uint8_t storageClass = 0;               // class byte of the definition file (for save data)
    uint8_t varType = VAR_UNDEFINED;        // VarType
    uint8_t dimCount = 0;                   // 0..8; 0 = a single element
    uint32_t dims[MAX_DIMENSIONS] = {};     // dimension sizes (entries past dimCount are 0)
    uint64_t elementCount = 0;              // product of the dimensions (1 when dimCount is 0)
    std::unique_ptr<int64_t[]> intElements;       // VAR_INT: elementCount values
    std::unique_ptr<double[]> realElements;       // VAR_REAL: elementCount values
    std::unique_ptr<std::unique_ptr<char[]>[]> strElements;  // VAR_STRING: NUL-terminated texts; null = ""
    std::unique_ptr<uint16_t[]> strCapacity;      // VAR_STRING: bytes allocated per text, NUL included
};

// One entry of ztbin\ztv.zbn, checked when the file was read.
struct VariableDefinition {
    uint8_t scope = 0;                      // DefinitionScope (other values are never applied)
    uint8_t storageClass = 0;
    uint16_t scriptNumber = 0;              // scope 2: the script whose loading defines it
    uint16_t number = 0;                    // variable number
    uint8_t varType = VAR_UNDEFINED;
    uint8_t dimCount = 0;
    uint32_t dims[MAX_DIMENSIONS] = {};
    int64_t intValue = 0;                   // VAR_INT initial value
    double realValue = 0;                   // VAR_REAL initial value
    uint32_t codeOffset = 0, codeLength = 0;  // VAR_STRING: expression code in the file image
};

struct VariableState {
    // ---- per game (allocated when the project header is read)
    uint32_t variableCount = 0;             // highest variable number the project uses
    int64_t projectValue = 0;               // the project header's value (system variable 124)
    std::vector<VariableRecord> records;    // by number; max(variableCount + 1, 1000) records, at most 65536
    // ---- per game: the definition file, read at start-up and kept for the run
    platform::Buffer definitionFile;        // the image the string initial values point into
    size_t definitionFileSize = 0;
    std::vector<VariableDefinition> definitions;  // in file order, up to the first bad entry
    bool definitionsLoaded = false;
    // (the list read by system variables 14 and 15 is the input subsystem's file list)
    // ---- per game: names of user variables by number, when the compiler left them (development aid)
    std::vector<std::string> names;
    // ---- scratch for getString on system variables
    char systemText[MAX_TEXT_SIZE] = {};
};

// ---- the table
int allocateVariableTable(uint32_t variableCount);   // 0, or -1 after 100010; every record undefined
// The record of a defined user variable, or null (number below 1000, beyond the table, or undefined).
const VariableRecord* userVariable(int64_t number);
VariableRecord* userVariableForWrite(int64_t number);   // the same, writable

// The compiler's name file (ztbin\ztnames.txt, lines "NUMBER NAME" in UTF-8): parsing, any line not of
// that form passed over, and reading it into VariableState::names (in the game code page) when the
// game has one. Without it reports name variables by number.
void parseVariableNames(std::string_view text, std::map<uint32_t, std::string>& out);
void loadVariableNames();
// How reports name a variable: its name from the compiler's name file when one was read, else
// "v" and its number ("v1004").
std::string variableDisplayName(int number);

// ---- definitions (ztbin\ztv.zbn)
// Reads the file whole and checks it entry by entry: a truncated entry reports 104010 naming the
// file, more than 8 dimensions or a variable number outside the table report 900070; the entries
// before a bad one are kept. Then defines every entry of scope 1 and 3. 0, or -1 after a report.
int loadVariableDefinitions();
// -1: every entry of scope 1 or 3; otherwise every scope-2 entry of that script. Each sets the
// storage class, type and dimensions and fills the whole variable with its initial value. 0 or -1.
int defineVariables(int32_t scriptNumber);
// Applies every scope-1 entry again whose type and storage class (1..4) are selected:
// selected[type - 1][class - 1]. 0 or -1.
int resetVariables(const bool selected[3][4]);

// ---- whole variables (the dimensions are those of the record; a count of 4,000,000 or more
// reports 101100, 0 reports 101110; on failure the variable keeps its old type and storage)
int fillIntVariable(int number, int64_t value);
int fillRealVariable(int number, double value);
int fillStringVariable(int number, const char* text, size_t length);   // text cut to 4095 bytes
// Redeclares with new dimensions (count 0..8) and fills; nothing changes when it fails. 0 or -1.
int declareVariable(int number, uint8_t type, int dimCount, const int64_t* dims, int64_t intValue,
                    double realValue, const char* text, size_t length);

// ---- elements of user variables: an element outside 0..elementCount-1 is ignored; a variable of
// another type reports 101140 (also an undefined one). 0 or -1.
int setInt(int number, int64_t element, int64_t value);
int setReal(int number, int64_t element, double value);
int setString(int number, int64_t element, const char* text, size_t length);  // cut to 4095 bytes
// The element's text ("" when it is not a text element). For a system string variable the text is
// computed into the table's scratch buffer (valid until the next call) and returned.
const char* getString(int number, int64_t element);
// One-dimensional variables: keeps the first min(old, new) elements, zero-fills or empties the rest.
// 101100 for 4,000,000 or more, 101110 for 0; -1 when not one-dimensional (no report). 0 or -1.
int resizeArray(int number, uint64_t newCount);

// ---- system variables (numbers 0..999); unknown numbers and indexes out of range read 0, 0.0, ""
uint8_t systemVariableType(int number);     // VAR_INT, VAR_REAL or VAR_STRING
int64_t readSystemInt(int number, int64_t index);
double readSystemReal(int number, int64_t index);
// Writes the text (cut to size - 1 bytes on a character boundary, NUL-terminated) and returns its
// length; -1 after a reported error (variable 14 beyond the list: 107010).
int readSystemString(int number, int64_t index, char* out, int size);
// Writes of LET and the result stores: op = LET's operator (0 =, 1 +=, ... 8 ^=). Writable: 15
// (clamped to the list), 50 and 51 (the referenced element: `target`, `element`), 53 and 54
// (parameter `element` of the current call level), 117..120, 132, and the input numbers whose owner
// keeps them (144..414); any other number reports 101150. 0 or -1.
int writeSystemInt(int number, int32_t target, int64_t element, int op, int64_t value);
int writeSystemReal(int number, int32_t target, int64_t element, int op, double value);

// ---- operators of LET on one element (shared with the system variable writes)
// op 0..8: = += -= *= /= %= &= |= ^= in 64-bit wrap-around; "/=" and "%=" by 0 keep the old value.
int64_t applyIntOperator(int op, int64_t old, int64_t value);
// op 0..5 in doubles; "/=" by 0.0 keeps the old value; "%=" on the truncated values, by 0 keeps it.
// False for an operator outside 0..5.
bool applyRealOperator(int op, double old, double value, double& out);

// ---- stores of the commands that answer into a variable (the variable and element of an
// argument's last variable reference). An integer variable takes the value (a real truncated), a
// real variable the value as a real, a string variable the value as text; an element outside the
// variable is ignored; a system variable goes through the system-variable write rules. 0, or -1
// after a reported error.
int storeIntResult(int32_t varNo, int64_t element, int64_t value);
// The variable and element a result argument of the last fetch names: the variable its reference
// points at, else the one it reads. varNo -1 (element 0) without the argument.
struct ResultTarget {
    int32_t varNo = -1;
    int64_t element = 0;
};
ResultTarget resultTarget(int slot);
int storeRealResult(int32_t varNo, int64_t element, double value);
int storeTextResult(int32_t varNo, int64_t element, const char* text, size_t length);

}  // namespace script
