// The variable table and the system variable reads the evaluator uses. Most system variables read
// state of other subsystems; until those exist they read 0, 0.0 or "".
#include "script/variables.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/engine.h"
#include "script/errors.h"

namespace script {

namespace {

constexpr double PI = 3.141592653589793;

}  // namespace

int allocateVariableTable(uint32_t variableCount) {
    VariableState& st = host::engine().variables;
    // Computed in 64 bits: a count of 0xFFFFFFFF must not wrap to 0 records.
    uint64_t wanted = std::max<uint64_t>(uint64_t(variableCount) + 1, MIN_VARIABLE_RECORDS);
    uint64_t records = std::min<uint64_t>(wanted, MAX_VARIABLE_RECORDS);
    st.records.clear();
    st.variableCount = variableCount;
    try {
        st.records.resize(static_cast<size_t>(records));
    } catch (const std::bad_alloc&) {
        return reportError(100010, 1);
    }
    return 0;
}

const VariableRecord* userVariable(int64_t number) {
    const VariableState& st = host::engine().variables;
    if (number < FIRST_USER_VARIABLE || static_cast<uint64_t>(number) >= st.records.size()) return nullptr;
    const VariableRecord& r = st.records[static_cast<size_t>(number)];
    switch (r.varType) {
    case VAR_INT: return r.intElements && r.elementCount ? &r : nullptr;
    case VAR_REAL: return r.realElements && r.elementCount ? &r : nullptr;
    case VAR_STRING: return r.strElements && r.elementCount ? &r : nullptr;
    default: return nullptr;
    }
}

uint8_t systemVariableType(int number) {
    switch (number) {
    case 10: case 51: case 54: case 61: case 68:
        return VAR_REAL;
    case 12: case 14: case 52: case 55: case 62: case 69: case 103: case 104: case 105: case 106:
    case 107: case 122: case 123: case 125: case 127: case 128: case 129: case 130: case 131:
        return VAR_STRING;
    default:
        return VAR_INT;
    }
}

int64_t readSystemInt(int number, int64_t index) {
    host::Engine& e = host::engine();
    switch (number) {
    case 11: return e.scripts.config.developmentMode;
    case 49: return 999;
    case 108: return 555;
    case 124: return e.variables.projectValue;
    default: return 0;
    }
}

double readSystemReal(int number, int64_t index) { return number == 10 ? PI : 0.0; }

int readSystemString(int number, int64_t index, char* out, int size) {
    if (size > 0) out[0] = '\0';
    return 0;
}

}  // namespace script
