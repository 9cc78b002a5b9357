// Argument forms: integer-only argument code decoded once, when its script loads, into a short list
// of operations that run without the evaluator's operation table, string pool or slot kinds. A
// form gives the evaluator's integer-mode result and last variable reference exactly; a read it
// cannot do (an undefined user variable, a text variable) makes it give up before anything
// changed, and the evaluator then runs the code and reports as it always does.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "host/engine.h"
#include "script/errors.h"
#include "script/evalLocal.h"
#include "script/runtimeLocal.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"
#include "script/variables.h"

namespace script {

namespace {

enum FormOpCode : uint8_t {
    FO_CONST,                               // push value
    FO_USER,                                // push user variable varNo, element 0 (integer, or real truncated)
    FO_USER_REF,                            // push the reference of user variable varNo, element 0
    FO_SYS_INT,                             // push integer system variable varNo, element 0
    FO_SYS_REAL,                            // push real system variable varNo, element 0, truncated
    FO_LOOP_PASS,                           // push the pass of the running task's innermost loop (variable 48)
    FO_NEG,                                 // negate the top
    FO_ADD,                                 // binary operations: right operand popped, or value with FO_K
    FO_SUB,
    FO_MUL,
    FO_DIV,
    FO_MOD,
    FO_EQ,
    FO_NE,
    FO_GT,
    FO_LT,
    FO_GE,
    FO_LE,
    FO_AND,
    FO_OR,
    FO_BAND,
    FO_BOR,
    FO_BXOR,
    FO_K = 0x80,                            // flag of a binary operation whose right operand is value
};

static_assert(FO_BXOR < FO_K, "binary operations and their FO_K forms must not meet");

constexpr size_t OP_HEADER_SIZE = 3;        // opcode and u16 operand length
constexpr int LOOP_PASS_VARIABLE = 48;      // the system variable of the innermost loop's pass
constexpr size_t VARIABLE_OPERAND_SIZE = 3; // u8 prefix, u16 variable number

int64_t wrapSub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }

// The evaluator's integer operations, operator by operator.
inline int64_t binary(uint8_t code, int64_t a, int64_t b) {
    switch (code) {
    case FO_ADD: return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
    case FO_SUB: return wrapSub(a, b);
    case FO_MUL: return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    case FO_DIV: return b == 0 ? 0 : b == -1 ? wrapSub(0, a) : a / b;
    case FO_MOD: return b == 0 || b == -1 ? 0 : a % b;
    case FO_EQ: return a == b;
    case FO_NE: return a != b;
    case FO_GT: return a > b;
    case FO_LT: return a < b;
    case FO_GE: return a >= b;
    case FO_LE: return a <= b;
    case FO_AND: return a != 0 && b != 0;
    case FO_OR: return a != 0 || b != 0;
    case FO_BAND: return a & b;
    case FO_BOR: return a | b;
    default: return a ^ b;                  // FO_BXOR
    }
}

// Opcode byte -> binary form operation; 0 for the others.
consteval std::array<uint8_t, 256> binaryTable() {
    std::array<uint8_t, 256> t{};
    t['+'] = FO_ADD;
    t['-'] = FO_SUB;
    t['*'] = FO_MUL;
    t['/'] = FO_DIV;
    t['%'] = FO_MOD;
    t['='] = FO_EQ;
    t['!'] = FO_NE;
    t['>'] = FO_GT;
    t['<'] = FO_LT;
    t['Z'] = FO_GE;
    t['S'] = FO_LE;
    t['&'] = FO_AND;
    t['|'] = FO_OR;
    t['A'] = FO_BAND;
    t['O'] = FO_BOR;
    t['^'] = FO_BXOR;
    return t;
}
constexpr std::array<uint8_t, 256> BINARY = binaryTable();

uint8_t prefixKind(uint8_t prefix) { return prefix == '`' ? 1 : prefix == '#' ? 2 : 0; }

// Appends a push of a constant.
void emitConst(std::vector<FormOp>& ops, int64_t v) { ops.push_back(FormOp{FO_CONST, 0, v}); }

// Appends binary operation `code`, folding constant operands: two constants become one, a
// constant right operand moves into the operation.
void emitBinary(std::vector<FormOp>& ops, size_t first, uint8_t code) {
    size_t n = ops.size() - first;
    if (n >= 1 && ops.back().code == FO_CONST) {
        int64_t right = ops.back().value;
        ops.pop_back();
        if (n >= 2 && ops.back().code == FO_CONST) {
            ops.back().value = binary(code, ops.back().value, right);
            return;
        }
        ops.push_back(FormOp{static_cast<uint8_t>(code | FO_K), 0, right});
        return;
    }
    ops.push_back(FormOp{code, 0, 0});
}

}  // namespace

bool buildForm(const uint8_t* code, uint32_t length, std::vector<FormOp>& ops, ArgForm& form) {
    const size_t first = ops.size();
    form = ArgForm{};
    form.firstOp = static_cast<uint32_t>(first);
    form.length = length;
    int depth = 0;
    uint32_t pos = 0;
    auto fail = [&] {
        ops.resize(first);
        return false;
    };
    while (pos < length) {
        if (length - pos < OP_HEADER_SIZE) return fail();
        const uint8_t op = code[pos];
        const uint32_t n = readU16(code + pos + 1);
        const uint8_t* p = code + pos + OP_HEADER_SIZE;
        pos += OP_HEADER_SIZE;
        if (n > length - pos) return fail();
        pos += n;
        switch (op) {
        case 'B':
        case 'W':
        case 'I':
        case 'L':
        case 'F': {
            const uint32_t size = op == 'B' ? 1 : op == 'W' ? 2 : op == 'I' ? 4 : 8;
            if (n < size || depth >= MAX_FORM_DEPTH) return fail();
            int64_t v = op == 'B'   ? static_cast<int8_t>(p[0])
                        : op == 'W' ? static_cast<int16_t>(readU16(p))
                        : op == 'I' ? static_cast<int32_t>(readU32(p))
                        : op == 'L' ? static_cast<int64_t>(readU64(p))
                                    : doubleToInt(std::bit_cast<double>(readU64(p)));
            emitConst(ops, v);
            depth++;
            break;
        }
        case 'H': {
            if (n < VARIABLE_OPERAND_SIZE || depth >= MAX_FORM_DEPTH) return fail();
            const uint8_t kind = prefixKind(p[0]);
            const uint16_t varNo = readU16(p + 1);
            form.lastVarNo = varNo;
            form.lastVarKind = kind;
            if (varNo < FIRST_USER_VARIABLE) {
                if (kind) {
                    emitConst(ops, 0);      // a reference to a system variable is 0
                } else {
                    const uint8_t type = systemVariableType(varNo);
                    if (type == VAR_STRING) return fail();
                    const uint8_t code = varNo == LOOP_PASS_VARIABLE ? uint8_t(FO_LOOP_PASS)
                                         : type == VAR_REAL          ? uint8_t(FO_SYS_REAL)
                                                                     : uint8_t(FO_SYS_INT);
                    ops.push_back(FormOp{code, varNo, 0});
                }
            } else {
                ops.push_back(FormOp{kind ? uint8_t(FO_USER_REF) : uint8_t(FO_USER), varNo, 0});
            }
            depth++;
            break;
        }
        case 'R':
            if (depth < 1) return fail();
            if (ops.size() > first && ops.back().code == FO_CONST) ops.back().value = wrapSub(0, ops.back().value);
            else ops.push_back(FormOp{FO_NEG, 0, 0});
            break;
        case ',':
            break;
        default: {
            const uint8_t b = BINARY[op];
            if (!b || depth < 2) return fail();
            emitBinary(ops, first, b);
            depth--;
            break;
        }
        }
        if (ops.size() - first > MAX_FORM_OPS) return fail();
    }
    // The result is stack slot 0; code that leaves more than one value keeps the evaluator.
    if (depth != 1) return fail();
    form.opCount = static_cast<uint16_t>(ops.size() - first);
    return true;
}

int buildArgumentForms(const uint8_t* descriptors, uint32_t descriptorCount, const uint8_t* data,
                       uint32_t dataSize, ScriptForms& out) {
    out = ScriptForms{};
    try {
        out.descriptorSection = descriptors;
        out.descriptorCount = descriptorCount;
        out.formOfDescriptor.assign(descriptorCount, 0);
        for (uint32_t i = 0; i < descriptorCount; i++) {
            const uint8_t* d = descriptors + size_t(i) * DESCRIPTOR_SIZE;
            uint32_t offset = descriptorOffset(d), length = descriptorLength(d);
            if (offset > dataSize || length > dataSize - offset) continue;
            ArgForm form;
            if (!buildForm(data + offset, length, out.ops, form)) continue;
            out.forms.push_back(form);
            out.formOfDescriptor[i] = static_cast<uint32_t>(out.forms.size());
        }
    } catch (const std::bad_alloc&) {
        out = ScriptForms{};
        return reportError(100010, 1);
    }
    return 0;
}

namespace {

// The value of a form, or false (nothing changed) at a read the form cannot do. Every operation has
// its own case, so a binary operation with its operator and operand kind is one dispatch.
inline bool computeForm(const host::Engine& e, const FormOp* op, const FormOp* end, int64_t& out) {
    const VariableRecord* records = e.variables.records.data();
    const size_t recordCount = e.variables.records.size();
    int64_t stack[MAX_FORM_DEPTH];
    int top = 0;
    auto popped = [&](uint8_t code) {
        top--;
        stack[top - 1] = binary(code, stack[top - 1], stack[top]);
    };
    auto withValue = [&](uint8_t code, int64_t value) { stack[top - 1] = binary(code, stack[top - 1], value); };
    for (; op < end; ++op) {
        switch (op->code) {
        case FO_CONST: stack[top++] = op->value; break;
        case FO_USER: {
            if (op->varNo >= recordCount) return false;
            const VariableRecord& r = records[op->varNo];
            if (r.varType == VAR_INT && r.intElements && r.elementCount) stack[top++] = r.intElements[0];
            else if (r.varType == VAR_REAL && r.realElements && r.elementCount) stack[top++] = doubleToInt(r.realElements[0]);
            else return false;
            break;
        }
        case FO_USER_REF:
            if (!userVariable(op->varNo)) return false;
            stack[top++] = static_cast<int64_t>(uint64_t(op->varNo) << 32);
            break;
        case FO_SYS_INT: stack[top++] = readSystemInt(op->varNo, 0); break;
        case FO_SYS_REAL: stack[top++] = doubleToInt(readSystemReal(op->varNo, 0)); break;
        case FO_LOOP_PASS: stack[top++] = innermostLoopPass(e.tasks.currentTask); break;
        case FO_NEG: stack[top - 1] = wrapSub(0, stack[top - 1]); break;
        case FO_ADD: popped(FO_ADD); break;
        case FO_SUB: popped(FO_SUB); break;
        case FO_MUL: popped(FO_MUL); break;
        case FO_DIV: popped(FO_DIV); break;
        case FO_MOD: popped(FO_MOD); break;
        case FO_EQ: popped(FO_EQ); break;
        case FO_NE: popped(FO_NE); break;
        case FO_GT: popped(FO_GT); break;
        case FO_LT: popped(FO_LT); break;
        case FO_GE: popped(FO_GE); break;
        case FO_LE: popped(FO_LE); break;
        case FO_AND: popped(FO_AND); break;
        case FO_OR: popped(FO_OR); break;
        case FO_BAND: popped(FO_BAND); break;
        case FO_BOR: popped(FO_BOR); break;
        case FO_BXOR: popped(FO_BXOR); break;
        case FO_ADD | FO_K: withValue(FO_ADD, op->value); break;
        case FO_SUB | FO_K: withValue(FO_SUB, op->value); break;
        case FO_MUL | FO_K: withValue(FO_MUL, op->value); break;
        case FO_DIV | FO_K: withValue(FO_DIV, op->value); break;
        case FO_MOD | FO_K: withValue(FO_MOD, op->value); break;
        case FO_EQ | FO_K: withValue(FO_EQ, op->value); break;
        case FO_NE | FO_K: withValue(FO_NE, op->value); break;
        case FO_GT | FO_K: withValue(FO_GT, op->value); break;
        case FO_LT | FO_K: withValue(FO_LT, op->value); break;
        case FO_GE | FO_K: withValue(FO_GE, op->value); break;
        case FO_LE | FO_K: withValue(FO_LE, op->value); break;
        case FO_AND | FO_K: withValue(FO_AND, op->value); break;
        case FO_OR | FO_K: withValue(FO_OR, op->value); break;
        case FO_BAND | FO_K: withValue(FO_BAND, op->value); break;
        case FO_BOR | FO_K: withValue(FO_BOR, op->value); break;
        default: withValue(FO_BXOR, op->value); break;   // FO_BXOR | FO_K
        }
    }
    out = stack[0];
    return true;
}

}  // namespace

bool runForm(const ArgForm& form, const FormOp* ops, int64_t& out) {
    host::Engine& e = host::engine();
    int64_t v;
    if (!computeForm(e, ops + form.firstOp, ops + form.firstOp + form.opCount, v)) return false;
    // What evaluate() leaves after integer code.
    EvalState& st = e.eval;
    st.stack[0] = EvalSlot{v, 0, 0, SLOT_INT};
    st.stackTop = 1;
    st.stringCount = 0;
    st.indexDepth = 0;
    st.integerArithmetic = 1;
    st.ended = false;
    st.failed = false;
    st.expressionWasDynamic = false;
    st.declDimCount = 0;
    st.resultLength = 0;
    if (form.lastVarNo >= 0)
        st.lastVarRef = LastVarRef{form.lastVarNo, 0, form.lastVarKind, 0, form.lastVarNo};
    else
        st.lastVarRef = LastVarRef{};
    st.resultInt = v;
    st.resultReal = static_cast<double>(v);
    out = v;
    return true;
}

int buildAssignmentForms(int command, const uint8_t* const* descriptors, const uint8_t* argCounts,
                         const uint8_t* commands, int32_t instructionCount, ScriptForms& f) {
    f.assignments.clear();
    const ArgumentDefinition* target = argumentDefinition(command, 0);
    const ArgumentDefinition* value = argumentDefinition(command, 1);
    if (!target || !value || target->valueType != VALUE_RAW || value->valueType != VALUE_RAW ||
        target->rangeCheck != 0 || value->rangeCheck != 0)
        return 0;
    // The form of a descriptor, when it has one and the integer evaluators (exprType 1, 3) run it.
    auto integerForm = [&](const uint8_t* d) -> const ArgForm* {
        const size_t index = static_cast<size_t>(d - f.descriptorSection) / DESCRIPTOR_SIZE;
        if (d < f.descriptorSection || index >= f.descriptorCount) return nullptr;
        const uint8_t exprType = descriptorExprType(d);
        const uint32_t k = f.formOfDescriptor[index];
        if (!k || (exprType != 1 && exprType != 3)) return nullptr;
        const ArgForm& form = f.forms[k - 1];
        return form.length == descriptorLength(d) ? &form : nullptr;
    };
    try {
        for (int32_t i = 0; i < instructionCount; i++) {
            if (commands[size_t(i) * INSTRUCTION_SIZE] != command || argCounts[i] != 2) continue;
            const uint8_t* d = descriptors[i];
            const uint8_t* second = d + DESCRIPTOR_SIZE;
            const uint8_t* targetD = descriptorArgId(d) == 0 ? d : second;
            const uint8_t* valueD = targetD == d ? second : d;
            if (descriptorArgId(targetD) != 0 || descriptorArgId(valueD) != 1) continue;
            const ArgForm* t = integerForm(targetD);
            const ArgForm* v = integerForm(valueD);
            const uint8_t op = descriptorSubKind(targetD);
            if (!t || !v || op > 8 || t->opCount != 1) continue;
            const FormOp& read = f.ops[t->firstOp];
            if (read.code != FO_USER || read.varNo < FIRST_USER_VARIABLE) continue;
            if (f.assignments.empty()) f.assignments.resize(static_cast<size_t>(instructionCount));
            f.assignments[static_cast<size_t>(i)] = AssignmentForm{v->firstOp, v->opCount, read.varNo, op, 0};
        }
        uint32_t run = 0;
        for (size_t i = f.assignments.size(); i-- > 0;) {
            run = f.assignments[i].opCount ? std::min<uint32_t>(run + 1, UINT16_MAX) : 0;
            f.assignments[i].run = static_cast<uint16_t>(run);
        }
    } catch (const std::bad_alloc&) {
        f.assignments.clear();
        return reportError(100010, 1);
    }
    return 0;
}

bool runAssignmentForm(const AssignmentForm& a, const FormOp* ops) {
    host::Engine& e = host::engine();
    EvalState& st = e.eval;
    if (!st.formsEnabled || st.constantMode || st.declarationMode || a.opCount == 0) return false;
    std::vector<VariableRecord>& records = e.variables.records;
    if (a.target >= records.size()) return false;
    VariableRecord& r = records[a.target];
    if (r.varType != VAR_INT || !r.intElements || r.elementCount == 0) return false;
    int64_t v;
    if (!computeForm(e, ops + a.firstOp, ops + a.firstOp + a.opCount, v)) return false;
    r.intElements[0] = a.op == 0 ? v : applyIntOperator(a.op, r.intElements[0], v);
    st.failed = false;
    return true;
}

void setFormsEnabled(bool on) { host::engine().eval.formsEnabled = on; }

}  // namespace script
