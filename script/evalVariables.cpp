// The evaluator's variable operations: simple, indexed and whole-variable access, the reference
// prefixes, the indirect variables 50, 51, 52 and 70, constant-only mode and declaration mode.
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "script/evalLocal.h"
#include "script/runtimeLocal.h"
#include "script/variables.h"

namespace script {

namespace {

constexpr int INDIRECT_INT = 50;            // the referenced element as an integer
constexpr int INDIRECT_REAL = 51;           // ... as a real
constexpr int INDIRECT_TEXT = 52;           // ... as a text
constexpr int INDIRECT_TYPE = 70;           // the referenced variable's varType
constexpr size_t VARIABLE_OPERAND_SIZE = 3; // u8 prefix, u16 variable number

// The backquote prefix gives kind 1 and '#' gives kind 2. Any other byte gives 0, which means a
// plain value read; a nonzero kind makes the callers push a reference instead of the value.
uint8_t prefixKind(uint8_t prefix) { return prefix == '`' ? 1 : prefix == '#' ? 2 : 0; }

// A reference: variable number in the high 32 bits plus the element's high half, the element's
// low half in the low 32 bits.
uint64_t referenceOf(uint64_t varNo, uint64_t element) { return (varNo << 32) + element; }

// Fails with 900030 when the operand is shorter than the prefix byte plus the u16 number. In
// constant mode, any variable marks the expression as dynamic and ends the evaluation; false tells
// the caller to push nothing.
bool readOperand(EvalState& st, const uint8_t* p, uint32_t n, uint16_t& varNo, uint8_t& kind) {
    if (n < VARIABLE_OPERAND_SIZE) {
        evalFail(st, 900030);
        return false;
    }
    kind = prefixKind(p[0]);
    varNo = readU16(p + 1);
    if (st.constantMode) {                  // load-time precomputation: only constants count
        st.expressionWasDynamic = true;
        st.ended = true;
        return false;
    }
    return true;
}

// The caller must already have checked element against the record. Any varType other than integer
// or real is read as text, and a null string element pushes empty text.
void pushElement(EvalState& st, const VariableRecord& r, uint64_t element) {
    switch (r.varType) {
    case VAR_INT: return pushInt(st, r.intElements[element]);
    case VAR_REAL: return pushReal(st, r.realElements[element]);
    default: {
        const char* text = r.strElements[element] ? r.strElements[element].get() : "";
        return pushText(st, text, std::strlen(text));
    }
    }
}

// A string system variable gets a fresh buffer before its slot. If either allocation fails, the
// call returns without pushing anything.
void pushSystem(EvalState& st, int varNo, int64_t index) {
    switch (systemVariableType(varNo)) {
    case VAR_REAL: return pushReal(st, readSystemReal(varNo, index));
    case VAR_STRING: {
        int number = newString(st);
        if (!number) return;
        EvalSlot* s = pushSlot(st);
        if (!s) return;
        int n = readSystemString(varNo, index, st.strings[number].get(), TEXT_BUFFER_SIZE);
        if (n < 0) {                        // reported (a list index beyond its count): the evaluation ends
            st.failed = true;
            st.ended = true;
        }
        // The length is clamped to 0..MAX_TEXT_LENGTH, so a failed read (n < 0) still leaves a
        // valid empty text in the slot.
        st.stringLength[number] = static_cast<uint16_t>(n < 0 ? 0 : n > MAX_TEXT_LENGTH ? MAX_TEXT_LENGTH : n);
        st.strings[number][st.stringLength[number]] = '\0';
        s->kind = SLOT_TEXT;
        s->text = static_cast<uint16_t>(number);
        return;
    }
    default: return pushInt(st, readSystemInt(varNo, index));
    }
}

// Row-major position of `count` index values in r: the last index varies fastest. Missing
// trailing indexes count as 0; an index beyond r's dimensions must be 0. Each index is compared by
// its low 32 bits, unsigned. False after 107010.
bool elementOf(EvalState& st, const VariableRecord& r, const int64_t* index, int count, uint64_t& element) {
    // A scalar (dimCount 0) is treated as one dimension of size 1, so its only accepted index is
    // 0. For dims {3,4} and indexes (2,1), e becomes 0*3+2 = 2, then 2*4+1 = 9.
    int dims = r.dimCount > 0 ? r.dimCount : 1;
    uint64_t e = 0;
    for (int j = 0; j < dims; j++) {
        // The unsigned cast turns -1 into 4294967295, which fails the size check.
        uint32_t v = j < count ? static_cast<uint32_t>(index[j]) : 0;
        uint32_t size = r.dimCount > 0 ? r.dims[j] : 1;
        if (v >= size) {
            // The detail shows the index as a signed value, so -1 is printed as -1.
            core::setReportDetail(variableDisplayName(st.lastVarRef.target) + ", index " +
                                  std::to_string(static_cast<int32_t>(v)) + ", size " + std::to_string(size));
            evalFail(st, 107010);
            return false;
        }
        e = e * size + v;
    }
    bool extraNonZero = false;
    for (int j = dims; j < count; j++) extraNonZero |= static_cast<uint32_t>(index[j]) != 0;
    // The elementCount check also rejects a position that passed every dimension check but lies
    // beyond the record's stored elements.
    if (extraNonZero || e >= r.elementCount) {
        evalFail(st, 107010);
        return false;
    }
    element = e;
    return true;
}

// Variables 50, 51, 52, 70: index[0] is a reference; further indexes address the referenced array.
void indirectAccess(EvalState& st, int varNo, uint8_t kind, const int64_t* index, int count) {
    // With no index the reference is 0.
    uint64_t reference = count > 0 ? static_cast<uint64_t>(index[0]) : 0;
    // For the reference (300 << 32) + 5, refVar is 300 and element is 5.
    uint64_t refVar = reference >> 32;
    uint64_t element = reference & 0xFFFFFFFFu;
    // The target is -1 when refVar does not fit in int32.
    st.lastVarRef = LastVarRef{varNo, static_cast<int64_t>(element), kind, 0,
                               refVar <= INT32_MAX ? static_cast<int32_t>(refVar) : -1};
    // Here the reference prefix yields reference 0, and a value read yields the zero of the
    // requested kind.
    if (refVar < FIRST_USER_VARIABLE) {     // a system variable reads 0
        if (kind) return pushReference(st, 0);
        if (varNo == INDIRECT_TEXT) return pushText(st, "", 0);
        return varNo == INDIRECT_REAL ? pushReal(st, 0.0) : pushInt(st, 0);
    }
    const VariableRecord* r = userVariable(static_cast<int64_t>(refVar));
    if (!r) return evalFail(st, 108010);
    // With further indexes, their count must equal the array's dimensions exactly, unlike direct
    // access. The reference's low half is then ignored and replaced by the computed position.
    if (count > 1) {
        if (count - 1 != r->dimCount) return evalFail(st, 107020);
        if (!elementOf(st, *r, index + 1, count - 1, element)) return;
    } else if (element >= r->elementCount) {
        return evalFail(st, 107010);
    }
    st.lastVarRef.element = static_cast<int64_t>(element);
    if (kind) return pushReference(st, referenceOf(refVar, element));
    // Mismatched types convert. Variable 50 truncates a real with doubleToInt, 51 widens an
    // integer, and a text element reads as 0; 52 reads empty text for any non-text variable.
    switch (varNo) {
    case INDIRECT_TYPE:
        return pushInt(st, r->varType);
    case INDIRECT_INT:
        if (r->varType == VAR_INT) return pushInt(st, r->intElements[element]);
        return pushInt(st, r->varType == VAR_REAL ? doubleToInt(r->realElements[element]) : 0);
    case INDIRECT_REAL:
        if (r->varType == VAR_REAL) return pushReal(st, r->realElements[element]);
        return pushReal(st, r->varType == VAR_INT ? static_cast<double>(r->intElements[element]) : 0.0);
    default:
        if (r->varType == VAR_STRING) return pushElement(st, *r, element);
        return pushText(st, "", 0);
    }
}

}  // namespace

void opSimpleVariable(EvalState& st, const uint8_t* p, uint32_t n) {
    uint16_t varNo;
    uint8_t kind;
    if (!readOperand(st, p, n, varNo, kind)) return;
    // The target is recorded before declaration mode returns, so the declaring command can find
    // the variable number even though nothing is pushed.
    st.lastVarRef = LastVarRef{varNo, 0, kind, 0, varNo};
    if (st.declarationMode && st.indexDepth == 0) return;   // the declaring command reads the number
    // A reference to a system variable is always 0; its value is read at index 0.
    if (varNo < FIRST_USER_VARIABLE) {
        if (kind) return pushReference(st, 0);
        return pushSystem(st, varNo, 0);
    }
    const VariableRecord* r = userVariable(varNo);
    if (!r) return evalFail(st, 108010);
    if (kind) return pushReference(st, referenceOf(varNo, 0));
    pushElement(st, *r, 0);
}

void opIndexedVariable(EvalState& st, const uint8_t* p, uint32_t n) {
    uint16_t varNo;
    uint8_t kind;
    if (!readOperand(st, p, n, varNo, kind)) return;
    // Open index lists are capped at EVAL_STACK_SIZE.
    if (st.indexDepth >= EVAL_STACK_SIZE) return evalFail(st, 900030);
    // The SLOT_MARK placeholder sits under the index values that follow. Its slot becomes the
    // frame's base, which stackFloor keeps later operations from popping.
    EvalSlot* mark = pushSlot(st);
    if (!mark) return;
    mark->kind = SLOT_MARK;
    IndexFrame& f = st.indexFrames[st.indexDepth++];
    f.varNo = varNo;
    f.kind = kind;
    // The outer arithmetic mode is saved here and restored by opEndIndexed, so index expressions
    // always compute in integers.
    f.outerIntegerArithmetic = st.integerArithmetic;
    f.base = static_cast<uint16_t>(st.stackTop - 1);
    st.integerArithmetic = 1;               // index lists are integer arithmetic
}

void opEndIndexed(EvalState& st, const uint8_t*, uint32_t) {
    if (st.indexDepth == 0) return evalFail(st, 900030);
    const IndexFrame f = st.indexFrames[st.indexDepth - 1];
    // The count is the number of slots above the placeholder: with base 4 and stackTop 7, there
    // are 2 indexes.
    int count = st.stackTop - f.base - 1;
    if (count > MAX_INDEX_VALUES) return evalFail(st, 900030);
    // Zero-initialised, so unused positions read as 0. declDims receives these zeros, and a system
    // variable given no index reads index 0.
    int64_t index[MAX_INDEX_VALUES] = {};
    for (int j = 0; j < count; j++) {
        const EvalSlot& s = st.stack[f.base + 1 + j];
        // A text index fails before the stack is unwound.
        if (s.kind == SLOT_TEXT) return evalFail(st, 160010);
        index[j] = slotInt(s);
    }
    // The placeholder and the indexes are popped together, so the result lands in the
    // placeholder's slot.
    st.stackTop = f.base;
    st.indexDepth--;
    st.integerArithmetic = f.outerIntegerArithmetic;
    const int varNo = f.varNo;
    // Only the outermost index list of a declaration gives sizes; inner lists inside it evaluate
    // normally.
    if (st.declarationMode && st.indexDepth == 0) {   // the sizes of a declaration
        std::memcpy(st.declDims, index, sizeof index);
        st.declDimCount = count;
        st.lastVarRef = LastVarRef{varNo, 0, f.kind, 0, varNo};
        return;
    }
    if (varNo == INDIRECT_INT || varNo == INDIRECT_REAL || varNo == INDIRECT_TEXT || varNo == INDIRECT_TYPE)
        return indirectAccess(st, varNo, f.kind, index, count);
    // A system variable uses only its first index; any others are ignored.
    if (varNo < FIRST_USER_VARIABLE) {
        st.lastVarRef = LastVarRef{varNo, index[0], f.kind, 0, varNo};
        if (f.kind) return pushReference(st, 0);
        return pushSystem(st, varNo, index[0]);
    }
    st.lastVarRef = LastVarRef{varNo, 0, f.kind, 0, varNo};
    const VariableRecord* r = userVariable(varNo);
    if (!r) return evalFail(st, 108010);
    uint64_t element = 0;
    // lastVarRef is set before elementOf, so a 107010 detail names this variable.
    if (!elementOf(st, *r, index, count, element)) return;
    st.lastVarRef.element = static_cast<int64_t>(element);
    if (f.kind) return pushReference(st, referenceOf(static_cast<uint64_t>(varNo), element));
    pushElement(st, *r, element);
}

void opWholeVariable(EvalState& st, const uint8_t* p, uint32_t n) {
    uint16_t varNo;
    uint8_t kind;
    if (!readOperand(st, p, n, varNo, kind)) return;
    // The fourth field 1 marks whole-variable access.
    st.lastVarRef = LastVarRef{varNo, 0, kind, 1, varNo};
    // The pushed value is always 0; the variable itself is identified only through lastVarRef.
    pushInt(st, 0);
}

}  // namespace script
