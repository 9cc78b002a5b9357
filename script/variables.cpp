// The variable table: whole-variable fills and declarations, element writes, text reads, resizing,
// the operators of LET and the result stores of the commands that answer into a variable.
#include "script/variables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "script/eval.h"
#include "script/runtimeLocal.h"

namespace script {

namespace {

// Keeps the engine's user variables: each number from FIRST_USER_VARIABLE up to the table size
// indexes a VariableRecord holding type, dimensions, element count and one of three element
// arrays. Whole-variable changes (fills, declarations, resizes) build a fresh record and move it
// over the old one only after all its storage exists, so a failed allocation leaves the variable
// as it was. Element writes go through userVariableForWrite and quietly ignore elements outside
// the array. Result stores send system numbers to the system writers, resolving the indirect
// numbers through the running command's argument slots, and convert between integer, real and text
// to suit the target's type.
constexpr int INDIRECT_TEXT = 52;          // 50 and 51 are the integer and real forms

// The product of the dimensions, stopping as soon as it reaches the limit so that 8 large
// dimensions cannot wrap. 0, or -1 after 101100 / 101110.
int countElements(int dimCount, const uint32_t* dims, uint64_t& count) {
    // Starting at 1 makes a variable with no dimensions a single element. Example: dims {1000,
    // 5000} give 1000, then 5,000,000, which reaches the limit and reports 101100.
    uint64_t n = 1;
    for (int j = 0; j < dimCount; j++) {
        n *= dims[j];                       // n < 4,000,000 and dims < 2^32: no wrap
        if (n >= MAX_ELEMENTS) return core::reportScriptError(101100, 1, static_cast<int>(MAX_ELEMENTS));
    }
    // Any zero dimension makes the product 0; such a count is refused, because
    // userVariableForWrite treats elementCount 0 as undeclared.
    if (n == 0) return core::reportScriptError(101110, 1);
    count = n;
    return 0;
}

// A copy of `text` (cut on a character boundary) as an owned element text; null for "".
bool copyText(const char* text, size_t length, std::unique_ptr<char[]>& out, uint16_t& capacity) {
    length = characterCut(reinterpret_cast<const uint8_t*>(text), length, MAX_STRING_LENGTH);
    // An empty text keeps no buffer and capacity 0; getString reads the null element as "" and
    // setString allocates on its first write.
    if (length == 0) {
        out.reset();
        capacity = 0;
        return true;
    }
    out.reset(new (std::nothrow) char[length + 1]);
    if (!out) return false;
    std::memcpy(out.get(), text, length);
    out[length] = '\0';
    // The capacity includes the NUL, so later writes of up to capacity - 1 bytes reuse this
    // buffer.
    capacity = static_cast<uint16_t>(length + 1);
    return true;
}

// Fresh storage of `type` for `count` elements, every element the value. False after 100010.
bool buildStorage(VariableRecord& fresh, uint8_t type, uint64_t count, int64_t intValue, double realValue,
                  const char* text, size_t length) {
    // Every caller has already checked that count is below MAX_ELEMENTS, so this cast cannot
    // narrow.
    const size_t n = static_cast<size_t>(count);
    switch (type) {
    case VAR_INT:
        fresh.intElements.reset(new (std::nothrow) int64_t[n]);
        if (!fresh.intElements) break;
        std::fill_n(fresh.intElements.get(), n, intValue);
        return true;
    case VAR_REAL:
        fresh.realElements.reset(new (std::nothrow) double[n]);
        if (!fresh.realElements) break;
        std::fill_n(fresh.realElements.get(), n, realValue);
        return true;
    case VAR_STRING:
        fresh.strElements.reset(new (std::nothrow) std::unique_ptr<char[]>[n]);
        // The capacities are zeroed so that every element not yet copied reads as having no
        // buffer.
        fresh.strCapacity.reset(new (std::nothrow) uint16_t[n]());
        // If only one array was allocated, fresh frees it when the caller drops fresh after the
        // 100010 report.
        if (!fresh.strElements || !fresh.strCapacity) break;
        for (size_t i = 0; i < n; i++)
            if (!copyText(text, length, fresh.strElements[i], fresh.strCapacity[i])) return false;
        return true;
    default:
        return false;
    }
    // Reached only by the breaks taken after a failed allocation.
    return false;
}

VariableRecord* tableRecord(int64_t number) {
    VariableState& st = core::engine().variables;
    // System variable numbers below FIRST_USER_VARIABLE have no record here, and neither do
    // numbers past the table; both give null.
    if (number < FIRST_USER_VARIABLE || static_cast<uint64_t>(number) >= st.records.size()) return nullptr;
    return &st.records[static_cast<size_t>(number)];
}

int fillWith(int number, uint8_t type, int dimCount, const uint32_t* dims, int64_t intValue, double realValue,
             const char* text, size_t length) {
    VariableRecord* r = tableRecord(number);
    if (!r) return core::reportScriptError(900070, 1);
    uint64_t count = 0;
    if (countElements(dimCount, dims, count) < 0) return -1;
    VariableRecord fresh;
    // The storage class survives redeclaration: applyDefinition sets it before declaring, and
    // resetVariables selects definitions by it.
    fresh.storageClass = r->storageClass;
    fresh.varType = type;
    fresh.dimCount = static_cast<uint8_t>(dimCount);
    for (int j = 0; j < dimCount; j++) fresh.dims[j] = dims[j];
    fresh.elementCount = count;
    if (!buildStorage(fresh, type, count, intValue, realValue, text, length)) return core::reportScriptError(100010, 1);
    *r = std::move(fresh);                  // the old storage is released here
    return 0;
}

bool elementInside(const VariableRecord& r, int64_t element) {
    // Element indexes are flat, 0-based offsets into the whole array, whatever its dimensions.
    return element >= 0 && static_cast<uint64_t>(element) < r.elementCount;
}

// The variable an indirect result variable (50, 51, 52) refers to: the argument slot of the
// running command that recorded this reference knows it. -1 when none does.
int32_t indirectTarget(int32_t varNo, int64_t element) {
    const EvalState& st = core::engine().eval;
    // Slot 0 is never searched; the first slot from 1 that matches both the variable number and
    // the element supplies the target.
    for (int slot = 1; slot <= st.argCount && slot < MAX_ARG_SLOTS; slot++)
        if (st.argVarNo[slot] == varNo && st.argVarIndex[slot] == element) return st.argVarTarget[slot];
    return -1;
}

}  // namespace

int allocateVariableTable(uint32_t variableCount) {
    VariableState& st = core::engine().variables;
    // Computed in 64 bits: a count of 0xFFFFFFFF must not wrap to 0 records.
    uint64_t wanted = std::max<uint64_t>(uint64_t(variableCount) + 1, MIN_VARIABLE_RECORDS);
    // The +1 leaves room for number variableCount itself; the table holds at least
    // MIN_VARIABLE_RECORDS records, and numbers beyond the MAX_VARIABLE_RECORDS cap fail
    // tableRecord.
    uint64_t records = std::min<uint64_t>(wanted, MAX_VARIABLE_RECORDS);
    // Clearing before resizing leaves every record default-constructed, which drops the storage of
    // any earlier table.
    st.records.clear();
    st.variableCount = variableCount;
    try {
        st.records.resize(static_cast<size_t>(records));
    } catch (const std::bad_alloc&) {
        return core::reportError(100010, 1);
    }
    return 0;
}

// Reading applies the same checks as writing: the record must be declared and its element storage
// must exist.
const VariableRecord* userVariable(int64_t number) { return userVariableForWrite(number); }

VariableRecord* userVariableForWrite(int64_t number) {
    VariableRecord* r = tableRecord(number);
    // elementCount 0 marks a record that was never declared or whose declaration failed.
    if (!r || r->elementCount == 0) return nullptr;
    switch (r->varType) {
    case VAR_INT: return r->intElements ? r : nullptr;
    case VAR_REAL: return r->realElements ? r : nullptr;
    case VAR_STRING: return r->strElements && r->strCapacity ? r : nullptr;
    default: return nullptr;
    }
}

// ---- whole variables

int fillIntVariable(int number, int64_t value) {
    VariableRecord* r = tableRecord(number);
    if (!r) return core::reportScriptError(900070, 1);
    uint32_t dims[MAX_DIMENSIONS];
    // A fill keeps the current shape but sets the type; for example a 3x4 real array filled with 7
    // becomes a 3x4 integer array of 7s.
    std::memcpy(dims, r->dims, sizeof dims);
    return fillWith(number, VAR_INT, std::min<int>(r->dimCount, MAX_DIMENSIONS), dims, value, 0, "", 0);
}

int fillRealVariable(int number, double value) {
    VariableRecord* r = tableRecord(number);
    if (!r) return core::reportScriptError(900070, 1);
    uint32_t dims[MAX_DIMENSIONS];
    std::memcpy(dims, r->dims, sizeof dims);
    return fillWith(number, VAR_REAL, std::min<int>(r->dimCount, MAX_DIMENSIONS), dims, 0, value, "", 0);
}

int fillStringVariable(int number, const char* text, size_t length) {
    VariableRecord* r = tableRecord(number);
    if (!r) return core::reportScriptError(900070, 1);
    uint32_t dims[MAX_DIMENSIONS];
    std::memcpy(dims, r->dims, sizeof dims);
    return fillWith(number, VAR_STRING, std::min<int>(r->dimCount, MAX_DIMENSIONS), dims, 0, 0, text, length);
}

int declareVariable(int number, uint8_t type, int dimCount, const int64_t* dims, int64_t intValue,
                    double realValue, const char* text, size_t length) {
    if (dimCount < 0 || dimCount > MAX_DIMENSIONS) return core::reportScriptError(900070, 1);
    uint32_t sizes[MAX_DIMENSIONS] = {};
    for (int j = 0; j < dimCount; j++) {
        // A size outside 1..3,999,999 can never give a valid count: 0 and negative sizes count as 0.
        int64_t d = dims[j];
        // Example: a size of -5 becomes 0 and countElements reports 101110; a size of
        // 10,000,000,000 becomes MAX_ELEMENTS and reports 101100 instead of being cut to 32 bits.
        sizes[j] = d <= 0 ? 0 : d >= int64_t(MAX_ELEMENTS) ? uint32_t(MAX_ELEMENTS) : static_cast<uint32_t>(d);
    }
    return fillWith(number, type, dimCount, sizes, intValue, realValue, text, length);
}

// ---- elements

int setInt(int number, int64_t element, int64_t value) {
    VariableRecord* r = userVariableForWrite(number);
    // A missing, undeclared or wrongly typed variable is error 101140; an element outside the
    // array is skipped, yet the call still succeeds.
    if (!r || r->varType != VAR_INT) return core::reportScriptError(101140, 1);
    if (elementInside(*r, element)) r->intElements[element] = value;
    return 0;
}

int setReal(int number, int64_t element, double value) {
    VariableRecord* r = userVariableForWrite(number);
    if (!r || r->varType != VAR_REAL) return core::reportScriptError(101140, 1);
    if (elementInside(*r, element)) r->realElements[element] = value;
    return 0;
}

int setString(int number, int64_t element, const char* text, size_t length) {
    VariableRecord* r = userVariableForWrite(number);
    if (!r || r->varType != VAR_STRING) return core::reportScriptError(101140, 1);
    if (!elementInside(*r, element)) return 0;
    if (!text) {                            // an empty view carries no pointer
        text = "";
        length = 0;
    }
    length = characterCut(reinterpret_cast<const uint8_t*>(text), length, MAX_STRING_LENGTH);
    std::unique_ptr<char[]>& slot = r->strElements[element];
    uint16_t& capacity = r->strCapacity[element];
    // A new buffer is made only when the text needs more room or the element has none, so a
    // shorter text keeps the larger buffer and its capacity.
    if (length + 1 > capacity || !slot) {   // grow (the old text may be the source: copy first)
        std::unique_ptr<char[]> grown(new (std::nothrow) char[length + 1]);
        if (!grown) return core::reportScriptError(100010, 1);
        std::memcpy(grown.get(), text, length);
        grown[length] = '\0';
        slot = std::move(grown);
        capacity = static_cast<uint16_t>(length + 1);
        return 0;
    }
    // memmove because text may point into this same buffer, for example part of the element's own
    // text.
    std::memmove(slot.get(), text, length);
    slot[length] = '\0';
    return 0;
}

const char* getString(int number, int64_t element) {
    // System variables are read into the one shared systemText buffer, so the next system read
    // overwrites the returned text; a failed read returns "".
    if (number >= 0 && number < FIRST_USER_VARIABLE) {
        VariableState& st = core::engine().variables;
        if (readSystemString(number, element, st.systemText, MAX_TEXT_SIZE) < 0) st.systemText[0] = '\0';
        return st.systemText;
    }
    const VariableRecord* r = userVariable(number);
    if (!r || r->varType != VAR_STRING || !elementInside(*r, element)) return "";
    const char* text = r->strElements[element].get();
    // The pointer belongs to the element and is valid only until that element is rewritten or the
    // variable is replaced.
    return text ? text : "";
}

int resizeArray(int number, uint64_t newCount) {
    VariableRecord* r = userVariableForWrite(number);
    // Only one-dimensional arrays can be resized; anything else returns -1 with no error report.
    if (!r || r->dimCount != 1) return -1;
    if (newCount >= MAX_ELEMENTS) return core::reportScriptError(101100, 1, static_cast<int>(MAX_ELEMENTS));
    if (newCount == 0) return core::reportScriptError(101110, 1);
    const size_t n = static_cast<size_t>(newCount);
    // Example: resizing 10 elements to 4 keeps elements 0..3; resizing them to 20 keeps all 10,
    // and the new ones are 0, 0.0 or "".
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(r->elementCount, newCount));
    VariableRecord fresh;
    fresh.storageClass = r->storageClass;
    fresh.varType = r->varType;
    fresh.dimCount = 1;
    fresh.dims[0] = static_cast<uint32_t>(newCount);
    fresh.elementCount = newCount;
    if (!buildStorage(fresh, r->varType, newCount, 0, 0, "", 0)) return core::reportScriptError(100010, 1);
    switch (r->varType) {
    case VAR_INT: std::copy_n(r->intElements.get(), keep, fresh.intElements.get()); break;
    case VAR_REAL: std::copy_n(r->realElements.get(), keep, fresh.realElements.get()); break;
    default:
        // Texts are moved, not copied, so each kept element takes its buffer and capacity into the
        // new record.
        for (size_t i = 0; i < keep && i < n; i++) {
            fresh.strElements[i] = std::move(r->strElements[i]);
            fresh.strCapacity[i] = r->strCapacity[i];
        }
        break;
    }
    *r = std::move(fresh);
    return 0;
}

// ---- operators

int64_t applyIntOperator(int op, int64_t old, int64_t value) {
    // Add, subtract and multiply work in unsigned arithmetic so overflow wraps instead of being
    // undefined; for example INT64_MAX + 1 gives INT64_MIN.
    uint64_t a = static_cast<uint64_t>(old), b = static_cast<uint64_t>(value);
    switch (op) {
    case 0: return value;
    case 1: return static_cast<int64_t>(a + b);
    case 2: return static_cast<int64_t>(a - b);
    case 3: return static_cast<int64_t>(a * b);
    case 4:
        // Dividing by 0 keeps the old value; dividing by -1 negates in unsigned arithmetic, so
        // INT64_MIN / -1 wraps to INT64_MIN instead of trapping.
        if (value == 0) return old;
        return value == -1 ? static_cast<int64_t>(0 - a) : old / value;
    case 5:
        if (value == 0) return old;
        // Any remainder by -1 is 0; this avoids the overflow of INT64_MIN % -1.
        return value == -1 ? 0 : old % value;
    case 6: return old & value;
    case 7: return old | value;
    case 8: return old ^ value;
    // Unknown operators leave the variable's value unchanged.
    default: return old;
    }
}

bool applyRealOperator(int op, double old, double value, double& out) {
    out = old;
    switch (op) {
    case 0: out = value; return true;
    case 1: out = old + value; return true;
    case 2: out = old - value; return true;
    case 3: out = old * value; return true;
    case 4:
        if (value != 0.0) out = old / value;
        return true;
    case 5: {
        // The remainder uses the integer forms given by doubleToInt, so its result is always a
        // whole number; a divisor of 0 keeps the old value.
        int64_t a = doubleToInt(old), b = doubleToInt(value);
        if (b != 0) out = static_cast<double>(b == -1 ? 0 : a % b);
        return true;
    }
    // Operators beyond 5, including the bitwise ones, return false and leave out as the old value.
    default: return false;
    }
}

// ---- result stores

ResultTarget resultTarget(int slot) {
    if (slot <= 0 || slot >= MAX_ARG_SLOTS) return ResultTarget{};
    const EvalState& st = core::engine().eval;
    // An out-of-range slot gives the default target. Otherwise the target recorded for an indirect
    // reference wins over the slot's own variable number.
    return ResultTarget{st.argVarTarget[slot] >= 0 ? st.argVarTarget[slot] : st.argVarNo[slot], st.argVarIndex[slot]};
}

int storeIntResult(int32_t varNo, int64_t element, int64_t value) {
    // A negative number means the command has no result variable, so the store succeeds without
    // writing.
    if (varNo < 0) return 0;
    if (varNo < FIRST_USER_VARIABLE) {
        // A real system variable takes an integer through the real path, so the value is converted
        // rather than written as an integer.
        if (systemVariableType(varNo) == VAR_REAL) return storeRealResult(varNo, element, static_cast<double>(value));
        return writeSystemInt(varNo, indirectTarget(varNo, element), element, 0, value);
    }
    const VariableRecord* r = userVariable(varNo);
    if (!r) return core::reportScriptError(108010, 1);
    switch (r->varType) {
    case VAR_INT: return setInt(varNo, element, value);
    case VAR_REAL: return setReal(varNo, element, static_cast<double>(value));
    default: {
        char text[32];
        // A text target gets the decimal form, for example -42 becomes "-42"; 32 bytes hold any
        // 64-bit value.
        int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
        return setString(varNo, element, text, static_cast<size_t>(n));
    }
    }
}

int storeRealResult(int32_t varNo, int64_t element, double value) {
    if (varNo < 0) return 0;
    if (varNo < FIRST_USER_VARIABLE) {
        if (systemVariableType(varNo) == VAR_REAL)
            return writeSystemReal(varNo, indirectTarget(varNo, element), element, 0, value);
        return writeSystemInt(varNo, indirectTarget(varNo, element), element, 0, doubleToInt(value));
    }
    const VariableRecord* r = userVariable(varNo);
    if (!r) return core::reportScriptError(108010, 1);
    switch (r->varType) {
    case VAR_INT: return setInt(varNo, element, doubleToInt(value));
    case VAR_REAL: return setReal(varNo, element, value);
    default: {
        char text[400];
        // "%f" prints every digit of the whole part, so a large value such as 1e300 needs over 300
        // bytes. The clamp keeps a cut or failed print inside the buffer. Example: 2.5 stores
        // "2.500000".
        int n = std::snprintf(text, sizeof text, "%f", value);
        return setString(varNo, element, text, static_cast<size_t>(std::clamp(n, 0, int(sizeof text) - 1)));
    }
    }
}

int storeTextResult(int32_t varNo, int64_t element, const char* text, size_t length) {
    if (varNo < 0) return 0;
    if (varNo < FIRST_USER_VARIABLE) {
        if (varNo == INDIRECT_TEXT) {       // the referenced text element
            int32_t target = indirectTarget(varNo, element);
            const VariableRecord* r = userVariable(target);
            // An indirect reference that resolves to no declared variable is ignored; system
            // numbers other than the indirect text one cannot take text and report 101150.
            if (!r) return 0;
            if (r->varType != VAR_STRING) return core::reportScriptError(108230, 1);
            return setString(target, element, text, length);
        }
        return core::reportScriptError(101150, 1);
    }
    const VariableRecord* r = userVariable(varNo);
    if (!r) return core::reportScriptError(108010, 1);
    if (r->varType == VAR_STRING) return setString(varNo, element, text, length);
    // A number variable takes the text read as a number.
    int64_t asInt = 0;
    double asReal = 0;
    bool isReal = false;
    // A negative result is a failure; a positive one leaves the element unchanged. Example: "12"
    // stored into a real variable writes 12.0.
    int rc = parseScriptNumber(text, length, asInt, asReal, isReal);
    if (rc < 0) return -1;
    if (rc > 0) return 0;
    if (r->varType == VAR_INT) return setInt(varNo, element, asInt);
    return setReal(varNo, element, isReal ? asReal : static_cast<double>(asInt));
}

std::string variableDisplayName(int number) {
    const std::vector<std::string>& names = core::engine().variables.names;
    // The name comes from the names file when it has one for this number; otherwise the variable
    // shows as "v" plus its number, for example "v1234".
    if (number >= 0 && static_cast<size_t>(number) < names.size() && !names[static_cast<size_t>(number)].empty())
        return names[static_cast<size_t>(number)];
    std::string shown = "v";                // appended: g++ 12 warns falsely on "v" + a temporary
    shown.append(std::to_string(number));
    return shown;
}

}  // namespace script
