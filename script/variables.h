// Script variables: numbers 0..999 are system variables computed on read; numbers from 1000 are
// user variables, typed, with up to 8 dimensions. This file holds the record, the table (sized by
// the project header) and the reads the evaluator needs; definitions and writes build on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace script {

constexpr int FIRST_USER_VARIABLE = 1000;   // numbers below are system variables
constexpr int MIN_VARIABLE_RECORDS = 1000;  // the table always covers the system numbers
constexpr uint32_t MAX_VARIABLE_RECORDS = 65536;  // compiled code names variables with 16 bits
constexpr int MAX_DIMENSIONS = 8;
constexpr uint64_t MAX_ELEMENTS = 4000000;  // element counts must stay below this
constexpr int MAX_TEXT_SIZE = 4096;         // a script text with its NUL

enum VarType : uint8_t { VAR_UNDEFINED = 0, VAR_INT = 1, VAR_REAL = 2, VAR_STRING = 3 };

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

struct VariableState {
    // ---- per game (allocated when the project header is read)
    uint32_t variableCount = 0;             // highest variable number the project uses
    int64_t projectValue = 0;               // the project header's value (system variable 124)
    std::vector<VariableRecord> records;    // by number; max(variableCount + 1, 1000) records, at most 65536
};

// ---- the table
int allocateVariableTable(uint32_t variableCount);   // 0, or -1 after 100010; every record undefined
// The record of a defined user variable, or null (number below 1000, beyond the table, or undefined).
const VariableRecord* userVariable(int64_t number);

// ---- system variables (numbers 0..999); unknown numbers read 0, 0.0 and ""
uint8_t systemVariableType(int number);     // VAR_INT, VAR_REAL or VAR_STRING
int64_t readSystemInt(int number, int64_t index);
double readSystemReal(int number, int64_t index);
// Writes the text (cut to size - 1 bytes on a character boundary, NUL-terminated) and returns its length.
int readSystemString(int number, int64_t index, char* out, int size);

// ---- stores of the commands that answer into a variable (the variable and element of an
// argument's last variable reference). An integer variable takes the value (a real truncated), a
// real variable the value as a real, a string variable the value as text; an element outside the
// variable is ignored; a system variable goes through the system-variable write rules. 0, or -1
// after a reported error.
int storeIntResult(int32_t varNo, int64_t element, int64_t value);
int storeRealResult(int32_t varNo, int64_t element, double value);
int storeTextResult(int32_t varNo, int64_t element, const char* text, size_t length);

}  // namespace script
