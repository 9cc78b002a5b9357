// Argument forms: integer-only argument code decoded once, when its script loads, into a short list
// of operations that run without the evaluator's operation table, string pool or slot kinds. A
// form gives the evaluator's integer-mode result and last variable reference exactly; a read it
// cannot do (an undefined user variable, a text variable) makes it give up before anything
// changed, and the evaluator then runs the code and reports as it always does.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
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
    FO_ELEM,                                // pop `count` index values, push that element of user variable varNo
    FO_ELEM_REF,                            // ... push its reference
    FO_SYS_ELEM_INT,                        // pop `count` index values, push integer system variable varNo at the first
    FO_SYS_ELEM_REAL,                       // ... real system variable, truncated
    FO_SYS_ELEM_REF,                        // ... push 0 (the reference of a system variable)
    FO_TEXT_EQ,                             // push whether the text of user variable varNo equals the literal
    FO_TEXT_NE,                             // ... differs from it; the literal's `value` bytes fill `count` FO_DATA after it
    FO_DATA,                                // 8 bytes of a literal in `value`; never run
    // Flags of a binary operation whose right operand is a leaf instead of the popped value:
    FO_P = 0x20,                            // the loop pass (as FO_LOOP_PASS)
    FO_V = 0x40,                            // user variable varNo (as FO_USER)
    FO_K = 0x80,                            // the constant value
};

static_assert(FO_DATA < FO_P, "operations and their leaf-operand flags must not meet");

constexpr int INDIRECT_INT = 50;            // indirect variables: the evaluator's own access
constexpr int INDIRECT_REAL = 51;
constexpr int INDIRECT_TEXT = 52;
constexpr int INDIRECT_TYPE = 70;
constexpr size_t MAX_FORM_LITERAL = 240;    // bytes of a literal a text comparison carries

constexpr size_t OP_HEADER_SIZE = 3;        // opcode and u16 operand length
constexpr int LOOP_PASS_VARIABLE = 48;      // the system variable of the innermost loop's pass
constexpr size_t VARIABLE_OPERAND_SIZE = 3; // u8 prefix, u16 variable number

int64_t wrapSub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }

// The evaluator's integer operations, operator by operator.
[[gnu::always_inline]] inline int64_t binary(uint8_t code, int64_t a, int64_t b) {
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
void emitConst(std::vector<FormOp>& ops, int64_t v) { ops.push_back(FormOp{FO_CONST, 0, 0, 0, v}); }

// The flag of a binary operation taking leaf operation o as its right operand, or 0 for others.
uint8_t leafFlag(const FormOp& o) {
    return o.code == FO_CONST ? uint8_t(FO_K) : o.code == FO_USER ? uint8_t(FO_V) : o.code == FO_LOOP_PASS ? uint8_t(FO_P) : 0;
}

bool commutative(uint8_t code) {
    switch (code) {
    case FO_ADD: case FO_MUL: case FO_EQ: case FO_NE: case FO_AND: case FO_OR: case FO_BAND: case FO_BOR: case FO_BXOR:
        return true;
    default:
        return false;
    }
}

// Appends binary operation `code` over the operands whose operations start at `left` and `right`
// (the right one runs to the end). Two constants fold into one; a leaf right operand (or a leaf
// left one of a commutative operation) moves into the operation. Reads of variables have no
// effect, so the order in which operands are read does not matter.
void emitBinary(std::vector<FormOp>& ops, size_t left, size_t right, uint8_t code) {
    const bool leftLeaf = right - left == 1 && leafFlag(ops[left]);
    if (ops.size() - right == 1 && leafFlag(ops.back())) {
        const FormOp leaf = ops.back();
        ops.pop_back();
        if (leaf.code == FO_CONST && leftLeaf && ops[left].code == FO_CONST) {
            ops[left].value = binary(code, ops[left].value, leaf.value);
            return;
        }
        ops.push_back(FormOp{static_cast<uint8_t>(code | leafFlag(leaf)), leaf.varNo, 0, 0, leaf.value});
        return;
    }
    if (leftLeaf && commutative(code)) {
        const FormOp leaf = ops[left];
        ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(left));
        ops.push_back(FormOp{static_cast<uint8_t>(code | leafFlag(leaf)), leaf.varNo, 0, 0, leaf.value});
        return;
    }
    ops.push_back(FormOp{code, 0, 0, 0, 0});
}

}  // namespace

bool buildForm(const uint8_t* code, uint32_t length, std::vector<FormOp>& ops, ArgForm& form) {
    const size_t first = ops.size();
    form = ArgForm{};
    form.firstOp = static_cast<uint32_t>(first);
    form.length = length;
    int depth = 0;
    size_t starts[MAX_FORM_DEPTH] = {};     // where the operations of each stack value begin
    bool text[MAX_FORM_DEPTH] = {};         // the value is a text literal (no operations; its bytes below)
    std::string literal[MAX_FORM_DEPTH];
    // open index lists: the variable, its reference kind and the depth below its index values
    struct Open {
        uint16_t varNo;
        uint8_t kind;
        int base;
    } open[MAX_FORM_DEPTH];
    int openCount = 0;
    uint32_t pos = 0;
    auto fail = [&] {
        ops.resize(first);
        return false;
    };
    // the lowest depth an operation may pop to: the values of the innermost open index list
    auto floor = [&] { return openCount > 0 ? open[openCount - 1].base : 0; };
    auto anyText = [&](int k) {
        for (int j = depth - k; j < depth; j++)
            if (text[j]) return true;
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
            text[depth] = false;
            starts[depth++] = ops.size();
            emitConst(ops, v);
            break;
        }
        case 'M': {
            if (n < 1 || depth >= MAX_FORM_DEPTH) return fail();
            char decoded[TEXT_BUFFER_SIZE];
            const size_t size = decodeLiteral(p, n, decoded);
            if (size > MAX_FORM_LITERAL) return fail();
            literal[depth].assign(decoded, size);
            text[depth] = true;
            starts[depth++] = ops.size();
            break;
        }
        case 'V': {
            if (n < VARIABLE_OPERAND_SIZE || openCount >= MAX_FORM_DEPTH) return fail();
            const uint16_t varNo = readU16(p + 1);
            if (varNo == INDIRECT_INT || varNo == INDIRECT_REAL || varNo == INDIRECT_TEXT || varNo == INDIRECT_TYPE)
                return fail();
            open[openCount++] = Open{varNo, prefixKind(p[0]), depth};
            break;
        }
        case ')': {
            if (openCount == 0) return fail();
            const Open o = open[--openCount];
            const int count = depth - o.base;
            if (count > MAX_INDEX_VALUES || anyText(count) || (count == 0 && depth >= MAX_FORM_DEPTH)) return fail();
            uint8_t code;
            if (o.varNo >= FIRST_USER_VARIABLE) {
                code = o.kind ? uint8_t(FO_ELEM_REF) : uint8_t(FO_ELEM);
            } else if (o.kind) {
                code = FO_SYS_ELEM_REF;
            } else {
                const uint8_t type = systemVariableType(o.varNo);
                if (type == VAR_STRING) return fail();
                code = type == VAR_REAL ? uint8_t(FO_SYS_ELEM_REAL) : uint8_t(FO_SYS_ELEM_INT);
            }
            const size_t start = count > 0 ? starts[o.base] : ops.size();
            ops.push_back(FormOp{code, o.varNo, static_cast<uint8_t>(count), 0, 0});
            form.lastVarNo = o.varNo;
            form.lastVarKind = o.kind;
            form.lastElementRun = 1;
            depth = o.base;
            text[depth] = false;
            starts[depth++] = start;
            break;
        }
        case 'H': {
            if (n < VARIABLE_OPERAND_SIZE || depth >= MAX_FORM_DEPTH) return fail();
            const uint8_t kind = prefixKind(p[0]);
            const uint16_t varNo = readU16(p + 1);
            form.lastVarNo = varNo;
            form.lastVarKind = kind;
            form.lastElementRun = 0;
            text[depth] = false;
            starts[depth] = ops.size();
            if (varNo < FIRST_USER_VARIABLE) {
                if (kind) {
                    emitConst(ops, 0);      // a reference to a system variable is 0
                } else {
                    const uint8_t type = systemVariableType(varNo);
                    if (type == VAR_STRING) return fail();
                    const uint8_t code = varNo == LOOP_PASS_VARIABLE ? uint8_t(FO_LOOP_PASS)
                                         : type == VAR_REAL          ? uint8_t(FO_SYS_REAL)
                                                                     : uint8_t(FO_SYS_INT);
                    ops.push_back(FormOp{code, varNo, 0, 0, 0});
                }
            } else {
                ops.push_back(FormOp{kind ? uint8_t(FO_USER_REF) : uint8_t(FO_USER), varNo, 0, 0, 0});
            }
            depth++;
            break;
        }
        case 'R':
            if (depth - floor() < 1 || text[depth - 1]) return fail();
            if (ops.size() > starts[depth - 1] && ops.back().code == FO_CONST) ops.back().value = wrapSub(0, ops.back().value);
            else ops.push_back(FormOp{FO_NEG, 0, 0, 0, 0});
            break;
        case ',':
            break;
        default: {
            const uint8_t b = BINARY[op];
            if (!b || depth - floor() < 2) return fail();
            if (anyText(2)) {
                // A text comparison: a literal against a simple user variable or another literal.
                if (b != FO_EQ && b != FO_NE) return fail();
                const bool leftText = text[depth - 2], rightText = text[depth - 1];
                if (leftText && rightText) {
                    depth -= 2;
                    const bool same = literal[depth] == literal[depth + 1];
                    text[depth] = false;
                    starts[depth++] = ops.size();
                    emitConst(ops, same == (b == FO_EQ));
                    break;
                }
                const size_t varStart = starts[leftText ? depth - 1 : depth - 2];
                if (ops.size() - varStart != 1 || ops.back().code != FO_USER) return fail();
                const std::string& t = literal[leftText ? depth - 2 : depth - 1];
                const uint16_t varNo = ops.back().varNo;
                ops.pop_back();
                const size_t dataOps = (t.size() + sizeof(int64_t) - 1) / sizeof(int64_t);
                ops.push_back(FormOp{b == FO_EQ ? uint8_t(FO_TEXT_EQ) : uint8_t(FO_TEXT_NE), varNo,
                                     static_cast<uint8_t>(dataOps), 0, static_cast<int64_t>(t.size())});
                for (size_t k = 0; k < t.size(); k += sizeof(int64_t)) {
                    FormOp data{FO_DATA, 0, 0, 0, 0};
                    std::memcpy(&data.value, t.data() + k, std::min(sizeof(int64_t), t.size() - k));
                    ops.push_back(data);
                }
                depth -= 2;
                text[depth] = false;
                starts[depth++] = varStart;
                break;
            }
            emitBinary(ops, starts[depth - 2], starts[depth - 1], b);
            depth--;
            break;
        }
        }
        if (ops.size() - first > MAX_FORM_OPS) return fail();
    }
    // The result is stack slot 0; code that leaves more than one value, a text or an open index
    // list keeps the evaluator.
    if (depth != 1 || text[0] || openCount != 0) return fail();
    if (form.lastElementRun) {
        // The last element operation: leaf moves never pass one, so the operations keep their order.
        size_t k = ops.size();
        while (k-- > first && (ops[k].code < FO_ELEM || ops[k].code > FO_SYS_ELEM_REF)) {}
        ops[k].last = 1;
    }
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
        out.steps.resize(descriptorCount);
        for (uint32_t i = 0; i < descriptorCount; i++) {
            const uint8_t* d = descriptors + size_t(i) * DESCRIPTOR_SIZE;
            uint32_t offset = descriptorOffset(d), length = descriptorLength(d);
            FetchStep& step = out.steps[i];
            step.id = descriptorArgId(d);
            step.exprType = descriptorExprType(d);
            step.subKind = descriptorSubKind(d);
            step.length = length;
            if (offset > dataSize || length > dataSize - offset) continue;
            step.code = data + offset;
            ArgForm form;
            if (!buildForm(data + offset, length, out.ops, form)) continue;
            out.forms.push_back(form);
            out.formOfDescriptor[i] = static_cast<uint32_t>(out.forms.size());
            step.form = out.formOfDescriptor[i];
        }
    } catch (const std::bad_alloc&) {
        out = ScriptForms{};
        return core::reportError(100010, 1);
    }
    return 0;
}

namespace {

// What a form reads, taken once for a run of forms (no form changes it).
struct FormContext {
    VariableRecord* records;
    size_t recordCount;
    const TaskRecord* task;                 // the running task (its innermost loop's pass)
};

FormContext formContext(core::Engine& e) {
    return FormContext{e.variables.records.data(), e.variables.records.size(), e.tasks.currentTask};
}

// Element 0 of an integer or real user variable (the real truncated); false for any other.
inline bool userValue(const FormContext& c, uint16_t varNo, int64_t& v) {
    if (varNo >= c.recordCount) return false;
    const VariableRecord& r = c.records[varNo];
    if (r.varType == VAR_INT && r.intElements && r.elementCount) v = r.intElements[0];
    else if (r.varType == VAR_REAL && r.realElements && r.elementCount) v = doubleToInt(r.realElements[0]);
    else return false;
    return true;
}

// The user variable varNo as the evaluator finds it (userVariable), or null.
inline const VariableRecord* definedUser(const FormContext& c, uint16_t varNo) {
    if (varNo >= c.recordCount) return nullptr;
    const VariableRecord& r = c.records[varNo];
    if (r.elementCount == 0) return nullptr;
    switch (r.varType) {
    case VAR_INT: return r.intElements ? &r : nullptr;
    case VAR_REAL: return r.realElements ? &r : nullptr;
    case VAR_STRING: return r.strElements && r.strCapacity ? &r : nullptr;
    default: return nullptr;
    }
}

// The row-major element of `count` index values in r as the evaluator computes it (each index by
// its low 32 bits, missing ones 0, extra ones 0); false where it reports 107010.
inline bool elementAt(const VariableRecord& r, const int64_t* index, int count, uint64_t& element) {
    const int dims = r.dimCount > 0 ? r.dimCount : 1;
    uint64_t e = 0;
    for (int j = 0; j < dims; j++) {
        const uint32_t v = j < count ? static_cast<uint32_t>(index[j]) : 0;
        const uint32_t size = r.dimCount > 0 ? r.dims[j] : 1;
        if (v >= size) return false;
        e = e * size + v;
    }
    for (int j = dims; j < count; j++)
        if (static_cast<uint32_t>(index[j]) != 0) return false;
    if (e >= r.elementCount) return false;
    element = e;
    return true;
}

// Whether element 0 of text variable varNo (as the evaluator pushes it: cut to 4,095 bytes on a
// character boundary) equals the literal in the `count` data operations after op; false (no
// answer) when varNo is not a text variable.
inline bool textEquals(const FormContext& c, const FormOp* op, bool& equal) {
    const VariableRecord* r = definedUser(c, op->varNo);
    if (!r || r->varType != VAR_STRING) return false;
    const char* text = r->strElements[0] ? r->strElements[0].get() : "";
    const size_t size = characterCut(reinterpret_cast<const uint8_t*>(text), std::strlen(text), MAX_TEXT_LENGTH);
    const size_t literalSize = static_cast<size_t>(op->value);
    equal = size == literalSize;
    for (size_t k = 0; equal && k < size; k += sizeof(int64_t))
        equal = std::memcmp(text + k, &op[1 + k / sizeof(int64_t)].value, std::min(sizeof(int64_t), size - k)) == 0;
    return true;
}

// The value of a form, or false (nothing changed) at a read the form cannot do. The top of the
// stack stays in `acc`; every operation has its own case, so a binary operation with its operator
// and operand kind is one dispatch. `lastElement` receives the element (or a system variable's
// first index) of the element operation marked last.
[[gnu::always_inline]] inline bool computeForm(const FormContext& c, const FormOp* op, const FormOp* end, int64_t& out,
                                               int64_t& lastElement) {
    // the commonest shapes first: a constant, a variable, and a variable with a constant operand
    switch (end - op) {
    case 1:
        if (op->code == FO_CONST) {
            out = op->value;
            return true;
        }
        if (op->code == FO_USER) return userValue(c, op->varNo, out);
        break;
    case 2:
        if (op->code == FO_USER && (op[1].code & (FO_K | FO_V | FO_P)) == FO_K) {
            int64_t v;
            if (!userValue(c, op->varNo, v)) return false;
            out = binary(op[1].code & ~FO_K, v, op[1].value);
            return true;
        }
        break;
    default: break;
    }
    const TaskRecord* task = c.task;
    int64_t stack[MAX_FORM_DEPTH];          // the values below the top (stack[0] is never read)
    int n = 0;
    int64_t acc = 0, right = 0;
    auto user = [&c](uint16_t varNo, int64_t& v) { return userValue(c, varNo, v); };
    // Takes the top `count` values off as index values, the top last.
    auto indexValues = [&](int count, int64_t* index) {
        if (count == 0) {
            index[0] = 0;
            stack[n++] = acc;
            return;
        }
        index[count - 1] = acc;
        for (int j = count - 2; j >= 0; j--) index[j] = stack[--n];
    };
    for (; op < end; ++op) {
        switch (op->code) {
        case FO_ELEM:
        case FO_ELEM_REF: {
            int64_t index[MAX_INDEX_VALUES];
            indexValues(op->count, index);
            const VariableRecord* r = definedUser(c, op->varNo);
            uint64_t element;
            if (!r || !elementAt(*r, index, op->count, element)) return false;
            if (op->code == FO_ELEM_REF) acc = static_cast<int64_t>((uint64_t(op->varNo) << 32) + element);
            else if (r->varType == VAR_INT) acc = r->intElements[element];
            else if (r->varType == VAR_REAL) acc = doubleToInt(r->realElements[element]);
            else return false;
            if (op->last) lastElement = static_cast<int64_t>(element);
            break;
        }
        case FO_SYS_ELEM_INT:
        case FO_SYS_ELEM_REAL:
        case FO_SYS_ELEM_REF: {
            int64_t index[MAX_INDEX_VALUES];
            indexValues(op->count, index);
            acc = op->code == FO_SYS_ELEM_INT    ? readSystemInt(op->varNo, index[0])
                  : op->code == FO_SYS_ELEM_REAL ? doubleToInt(readSystemReal(op->varNo, index[0]))
                                                 : 0;
            if (op->last) lastElement = index[0];
            break;
        }
        case FO_TEXT_EQ:
        case FO_TEXT_NE: {
            bool equal;
            if (!textEquals(c, op, equal)) return false;
            stack[n++] = acc;
            acc = equal == (op->code == FO_TEXT_EQ);
            op += op->count;
            break;
        }
        case FO_CONST: stack[n++] = acc; acc = op->value; break;
        case FO_USER:
            if (!user(op->varNo, right)) return false;
            stack[n++] = acc;
            acc = right;
            break;
        case FO_USER_REF:
            if (!userVariable(op->varNo)) return false;
            stack[n++] = acc;
            acc = static_cast<int64_t>(uint64_t(op->varNo) << 32);
            break;
        case FO_SYS_INT: stack[n++] = acc; acc = readSystemInt(op->varNo, 0); break;
        case FO_SYS_REAL: stack[n++] = acc; acc = doubleToInt(readSystemReal(op->varNo, 0)); break;
        case FO_LOOP_PASS: stack[n++] = acc; acc = innermostLoopPass(task); break;
        case FO_NEG: acc = wrapSub(0, acc); break;
        case FO_ADD: acc = binary(FO_ADD, stack[--n], acc); break;
        case FO_ADD | FO_K: acc = binary(FO_ADD, acc, op->value); break;
        case FO_ADD | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_ADD, acc, right); break;
        case FO_ADD | FO_P: acc = binary(FO_ADD, acc, innermostLoopPass(task)); break;
        case FO_SUB: acc = binary(FO_SUB, stack[--n], acc); break;
        case FO_SUB | FO_K: acc = binary(FO_SUB, acc, op->value); break;
        case FO_SUB | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_SUB, acc, right); break;
        case FO_SUB | FO_P: acc = binary(FO_SUB, acc, innermostLoopPass(task)); break;
        case FO_MUL: acc = binary(FO_MUL, stack[--n], acc); break;
        case FO_MUL | FO_K: acc = binary(FO_MUL, acc, op->value); break;
        case FO_MUL | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_MUL, acc, right); break;
        case FO_MUL | FO_P: acc = binary(FO_MUL, acc, innermostLoopPass(task)); break;
        case FO_DIV: acc = binary(FO_DIV, stack[--n], acc); break;
        case FO_DIV | FO_K: acc = binary(FO_DIV, acc, op->value); break;
        case FO_DIV | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_DIV, acc, right); break;
        case FO_DIV | FO_P: acc = binary(FO_DIV, acc, innermostLoopPass(task)); break;
        case FO_MOD: acc = binary(FO_MOD, stack[--n], acc); break;
        case FO_MOD | FO_K: acc = binary(FO_MOD, acc, op->value); break;
        case FO_MOD | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_MOD, acc, right); break;
        case FO_MOD | FO_P: acc = binary(FO_MOD, acc, innermostLoopPass(task)); break;
        case FO_EQ: acc = binary(FO_EQ, stack[--n], acc); break;
        case FO_EQ | FO_K: acc = binary(FO_EQ, acc, op->value); break;
        case FO_EQ | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_EQ, acc, right); break;
        case FO_EQ | FO_P: acc = binary(FO_EQ, acc, innermostLoopPass(task)); break;
        case FO_NE: acc = binary(FO_NE, stack[--n], acc); break;
        case FO_NE | FO_K: acc = binary(FO_NE, acc, op->value); break;
        case FO_NE | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_NE, acc, right); break;
        case FO_NE | FO_P: acc = binary(FO_NE, acc, innermostLoopPass(task)); break;
        case FO_GT: acc = binary(FO_GT, stack[--n], acc); break;
        case FO_GT | FO_K: acc = binary(FO_GT, acc, op->value); break;
        case FO_GT | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_GT, acc, right); break;
        case FO_GT | FO_P: acc = binary(FO_GT, acc, innermostLoopPass(task)); break;
        case FO_LT: acc = binary(FO_LT, stack[--n], acc); break;
        case FO_LT | FO_K: acc = binary(FO_LT, acc, op->value); break;
        case FO_LT | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_LT, acc, right); break;
        case FO_LT | FO_P: acc = binary(FO_LT, acc, innermostLoopPass(task)); break;
        case FO_GE: acc = binary(FO_GE, stack[--n], acc); break;
        case FO_GE | FO_K: acc = binary(FO_GE, acc, op->value); break;
        case FO_GE | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_GE, acc, right); break;
        case FO_GE | FO_P: acc = binary(FO_GE, acc, innermostLoopPass(task)); break;
        case FO_LE: acc = binary(FO_LE, stack[--n], acc); break;
        case FO_LE | FO_K: acc = binary(FO_LE, acc, op->value); break;
        case FO_LE | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_LE, acc, right); break;
        case FO_LE | FO_P: acc = binary(FO_LE, acc, innermostLoopPass(task)); break;
        case FO_AND: acc = binary(FO_AND, stack[--n], acc); break;
        case FO_AND | FO_K: acc = binary(FO_AND, acc, op->value); break;
        case FO_AND | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_AND, acc, right); break;
        case FO_AND | FO_P: acc = binary(FO_AND, acc, innermostLoopPass(task)); break;
        case FO_OR: acc = binary(FO_OR, stack[--n], acc); break;
        case FO_OR | FO_K: acc = binary(FO_OR, acc, op->value); break;
        case FO_OR | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_OR, acc, right); break;
        case FO_OR | FO_P: acc = binary(FO_OR, acc, innermostLoopPass(task)); break;
        case FO_BAND: acc = binary(FO_BAND, stack[--n], acc); break;
        case FO_BAND | FO_K: acc = binary(FO_BAND, acc, op->value); break;
        case FO_BAND | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_BAND, acc, right); break;
        case FO_BAND | FO_P: acc = binary(FO_BAND, acc, innermostLoopPass(task)); break;
        case FO_BOR: acc = binary(FO_BOR, stack[--n], acc); break;
        case FO_BOR | FO_K: acc = binary(FO_BOR, acc, op->value); break;
        case FO_BOR | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_BOR, acc, right); break;
        case FO_BOR | FO_P: acc = binary(FO_BOR, acc, innermostLoopPass(task)); break;
        case FO_BXOR: acc = binary(FO_BXOR, stack[--n], acc); break;
        case FO_BXOR | FO_K: acc = binary(FO_BXOR, acc, op->value); break;
        case FO_BXOR | FO_V: if (!user(op->varNo, right)) return false; acc = binary(FO_BXOR, acc, right); break;
        case FO_BXOR | FO_P: acc = binary(FO_BXOR, acc, innermostLoopPass(task)); break;
        default: return false;              // not built
        }
    }
    out = acc;
    return true;
}

}  // namespace

bool computeArgForm(const ArgForm& form, const FormOp* ops, int64_t& out, LastVarRef& ref) {
    core::Engine& e = core::engine();
    int64_t element = 0;
    if (!computeForm(formContext(e), ops + form.firstOp, ops + form.firstOp + form.opCount, out, element)) return false;
    if (form.lastVarNo >= 0)
        ref = LastVarRef{form.lastVarNo, form.lastElementRun ? element : 0, form.lastVarKind, 0, form.lastVarNo};
    else
        ref = LastVarRef{};
    return true;
}

void publishFormResult(int64_t v, const LastVarRef& ref) {
    // What evaluate() leaves after integer code.
    EvalState& st = core::engine().eval;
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
    st.lastVarRef = ref;
    st.resultInt = v;
    st.resultReal = static_cast<double>(v);
}

bool runForm(const ArgForm& form, const FormOp* ops, int64_t& out) {
    LastVarRef ref;
    if (!computeArgForm(form, ops, out, ref)) return false;
    publishFormResult(out, ref);
    return true;
}

namespace {

// ---- text forms: the parts of a chain of joined texts, each followed by what it carries
enum TextOpCode : uint8_t {
    TO_LITERAL,                             // `value` bytes in the `count` operations after it, 16 bytes each
    TO_TEXT,                                // element 0 of text variable varNo
    TO_NUMBER,                              // element 0 of integer or real variable varNo (truncated) as decimal text
};

constexpr size_t MAX_TEXT_FORM_LITERAL = 1024;   // bytes of one literal a text form carries

// Appends a literal part.
void emitTextLiteral(std::vector<FormOp>& ops, const char* text, size_t size) {
    const size_t dataOps = (size + sizeof(FormOp) - 1) / sizeof(FormOp);
    ops.push_back(FormOp{TO_LITERAL, 0, static_cast<uint8_t>(dataOps), 0, static_cast<int64_t>(size)});
    const size_t at = ops.size();
    ops.resize(at + dataOps);
    if (size) std::memcpy(static_cast<void*>(ops.data() + at), text, size);
}

}  // namespace

bool buildTextForm(const uint8_t* code, uint32_t length, std::vector<FormOp>& ops, uint32_t& firstOp,
                   uint16_t& opCount) {
    const size_t first = ops.size();
    firstOp = static_cast<uint32_t>(first);
    opCount = 0;
    auto fail = [&] {
        ops.resize(first);
        return false;
    };
    // The operations, separators left out.
    struct Token {
        uint8_t op;
        const uint8_t* p;
        uint32_t n;
    };
    Token tokens[2 * MAX_FORM_OPS];
    int count = 0;
    for (uint32_t pos = 0; pos < length;) {
        if (length - pos < OP_HEADER_SIZE) return fail();
        const uint8_t op = code[pos];
        const uint32_t n = readU16(code + pos + 1);
        pos += OP_HEADER_SIZE;
        if (n > length - pos) return fail();
        if (op != ',') {
            if (count == 2 * MAX_FORM_OPS) return fail();
            tokens[count++] = Token{op, code + pos, n};
        }
        pos += n;
    }
    // part ("M" | "H" | "H s" | constant "s"), then ("part +")*
    int k = 0, parts = 0;
    while (k < count) {
        const Token& t = tokens[k];
        const bool converted = k + 1 < count && tokens[k + 1].op == 's';
        if (t.op == 'M') {
            if (t.n < 1) return fail();
            char decoded[TEXT_BUFFER_SIZE];
            const size_t size = decodeLiteral(t.p, t.n, decoded);
            if (size > MAX_TEXT_FORM_LITERAL) return fail();
            emitTextLiteral(ops, decoded, size);
            k += converted ? 2 : 1;         // "s" leaves a text as it is
        } else if (t.op == 'H') {
            if (t.n < VARIABLE_OPERAND_SIZE || prefixKind(t.p[0]) != 0) return fail();
            const uint16_t varNo = readU16(t.p + 1);
            if (varNo < FIRST_USER_VARIABLE) return fail();
            ops.push_back(FormOp{converted ? uint8_t(TO_NUMBER) : uint8_t(TO_TEXT), varNo, 0, 0, 0});
            k += converted ? 2 : 1;
        } else if ((t.op == 'B' || t.op == 'W' || t.op == 'I' || t.op == 'L') && converted) {
            const uint32_t size = t.op == 'B' ? 1 : t.op == 'W' ? 2 : t.op == 'I' ? 4 : 8;
            if (t.n < size) return fail();
            const int64_t v = t.op == 'B'   ? static_cast<int8_t>(t.p[0])
                              : t.op == 'W' ? static_cast<int16_t>(readU16(t.p))
                              : t.op == 'I' ? static_cast<int32_t>(readU32(t.p))
                                            : static_cast<int64_t>(readU64(t.p));
            char digits[24];
            const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
            emitTextLiteral(ops, digits, static_cast<size_t>(r.ptr - digits));
            k += 2;
        } else {
            return fail();
        }
        if (parts++ > 0) {
            if (k >= count || tokens[k].op != '+') return fail();
            k++;
        }
        if (ops.size() - first > 4 * MAX_FORM_OPS) return fail();
    }
    if (parts == 0) return fail();
    opCount = static_cast<uint16_t>(ops.size() - first);
    return true;
}

bool runTextAssignmentForm(const AssignmentForm& a, const FormOp* ops, int& rc) {
    core::Engine& e = core::engine();
    EvalState& st = e.eval;
    if (!st.formsEnabled || st.constantMode || st.declarationMode || a.textOpCount == 0) return false;
    const FormContext c = formContext(e);
    const VariableRecord* target = definedUser(c, a.target);
    if (!target || target->varType != VAR_STRING) return false;
    // The parts joined as opAdd joins them: a part that would make 4,096 bytes or more is left out.
    char joined[TEXT_BUFFER_SIZE];
    size_t size = 0;
    bool first = true;
    for (const FormOp* op = ops + a.textFirstOp; op < ops + a.textFirstOp + a.textOpCount; ++op) {
        const char* part;
        size_t partSize;
        char digits[24];
        switch (op->code) {
        case TO_LITERAL:
            part = reinterpret_cast<const char*>(op + 1);
            partSize = static_cast<size_t>(op->value);
            op += op->count;
            break;
        case TO_TEXT: {
            const VariableRecord* r = definedUser(c, op->varNo);
            if (!r || r->varType != VAR_STRING) return false;
            part = r->strElements[0] ? r->strElements[0].get() : "";
            partSize = characterCut(reinterpret_cast<const uint8_t*>(part), std::strlen(part), MAX_TEXT_LENGTH);
            break;
        }
        default: {                          // TO_NUMBER
            int64_t v;
            if (!userValue(c, op->varNo, v)) return false;
            part = digits;
            partSize = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
            break;
        }
        }
        if (first || size + partSize < TEXT_BUFFER_SIZE) {
            std::memcpy(joined + size, part, partSize);
            size += partSize;
        } else {
            noteTextJoinCut();
        }
        first = false;
    }
    st.failed = false;
    if (a.op == 0) {
        rc = setString(a.target, 0, joined, size);
        return true;
    }
    // "+=": the stored text and the value, unchanged when together they are too long
    const char* old = getString(a.target, 0);
    const size_t oldSize = std::strlen(old);
    rc = 0;
    if (oldSize + size > MAX_STRING_LENGTH) {
        noteTextJoinCut();
        return true;
    }
    char both[TEXT_BUFFER_SIZE];
    std::memcpy(both, old, oldSize);
    std::memcpy(both + oldSize, joined, size);
    rc = setString(a.target, 0, both, oldSize + size);
    return true;
}

namespace {

// The form of a descriptor, when it has one and the integer evaluators (exprType 1, 3) run it.
const ArgForm* integerFormOf(const ScriptForms& f, const uint8_t* d) {
    if (d < f.descriptorSection) return nullptr;
    const size_t index = static_cast<size_t>(d - f.descriptorSection) / DESCRIPTOR_SIZE;
    if (index >= f.descriptorCount) return nullptr;
    const uint8_t exprType = descriptorExprType(d);
    const uint32_t k = f.formOfDescriptor[index];
    if (!k || (exprType != 1 && exprType != 3)) return nullptr;
    const ArgForm& form = f.forms[k - 1];
    return form.length == descriptorLength(d) ? &form : nullptr;
}

}  // namespace

int buildConditionForms(const int* commands, int commandCount, const uint8_t* const* descriptors,
                        const uint8_t* argCounts, const uint8_t* instructions, int32_t instructionCount,
                        ScriptForms& f) {
    f.conditions.clear();
    try {
        for (int32_t i = 0; i < instructionCount; i++) {
            const uint8_t command = instructions[size_t(i) * INSTRUCTION_SIZE];
            if (argCounts[i] == 0 || std::find(commands, commands + commandCount, command) == commands + commandCount)
                continue;
            const ArgForm* form = integerFormOf(f, descriptors[i]);
            if (!form) continue;
            if (f.conditions.empty()) f.conditions.resize(static_cast<size_t>(instructionCount));
            f.conditions[static_cast<size_t>(i)] = static_cast<uint32_t>(form - f.forms.data()) + 1;
        }
    } catch (const std::bad_alloc&) {
        f.conditions.clear();
        return core::reportError(100010, 1);
    }
    return 0;
}

bool runConditionForm(const ArgForm& form, const FormOp* ops, uint32_t codeLength, int64_t& out) {
    core::Engine& e = core::engine();
    EvalState& st = e.eval;
    if (!st.formsEnabled || st.constantMode || st.declarationMode || form.length != codeLength) return false;
    int64_t element = 0;
    if (!computeForm(formContext(e), ops + form.firstOp, ops + form.firstOp + form.opCount, out, element)) return false;
    st.failed = false;
    return true;
}

int buildAssignmentForms(int command, const uint8_t* const* descriptors, const uint8_t* argCounts,
                         const uint8_t* commands, int32_t instructionCount, const uint8_t* data,
                         uint32_t dataSize, ScriptForms& f) {
    f.assignments.clear();
    const ArgumentDefinition* target = argumentDefinition(command, 0);
    const ArgumentDefinition* value = argumentDefinition(command, 1);
    if (!target || !value || target->valueType != VALUE_RAW || value->valueType != VALUE_RAW ||
        target->rangeCheck != 0 || value->rangeCheck != 0)
        return 0;
    auto integerForm = [&](const uint8_t* d) { return integerFormOf(f, d); };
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
            if (!t || op > 8 || t->opCount == 0) continue;
            // the target: a simple variable, or one index value and its element
            const FormOp& read = f.ops[t->firstOp + t->opCount - 1];
            const uint16_t targetNo = read.varNo;
            const bool simple = t->opCount == 1 && read.code == FO_USER;
            const bool indexed = t->opCount > 1 && read.code == FO_ELEM && read.count == 1;
            if (!(simple || indexed) || targetNo < FIRST_USER_VARIABLE) continue;
            // a text target: the value as joined texts, as the text evaluator of exprType 1..3 makes it
            uint32_t textFirst = 0;
            uint16_t textCount = 0;
            const uint32_t offset = descriptorOffset(valueD), length = descriptorLength(valueD);
            const uint8_t valueType = descriptorExprType(valueD);
            if (simple && op <= 1 && valueType >= 1 && valueType <= 3 && offset <= dataSize &&
                length <= dataSize - offset)
                buildTextForm(data + offset, length, f.ops, textFirst, textCount);
            if (!v && !textCount) continue;
            if (f.assignments.empty()) f.assignments.resize(static_cast<size_t>(instructionCount));
            AssignmentForm& a = f.assignments[static_cast<size_t>(i)];
            a = AssignmentForm{};
            a.target = targetNo;
            a.op = op;
            if (v) {
                a.firstOp = v->firstOp;
                a.opCount = v->opCount;
            }
            if (indexed) {
                a.indexFirstOp = t->firstOp;
                a.indexOpCount = static_cast<uint16_t>(t->opCount - 1);
            }
            a.textFirstOp = textFirst;
            a.textOpCount = textCount;
        }
        // Loops run the passes of a body only over what they can bind: simple targets and
        // operations of element 0 (bindAssignments).
        auto bindable = [&](const AssignmentForm& a) {
            if (a.opCount == 0 || a.indexOpCount != 0) return false;
            for (uint32_t k = a.firstOp; k < a.firstOp + a.opCount; k++) {
                const uint8_t code = f.ops[k].code;
                if (code > FO_NEG && ((code & 0x1F) < FO_ADD || (code & 0x1F) > FO_BXOR)) return false;
            }
            return true;
        };
        uint32_t run = 0;
        for (size_t i = f.assignments.size(); i-- > 0;) {
            run = bindable(f.assignments[i]) ? std::min<uint32_t>(run + 1, UINT16_MAX) : 0;
            f.assignments[i].run = static_cast<uint16_t>(run);
        }
    } catch (const std::bad_alloc&) {
        f.assignments.clear();
        return core::reportError(100010, 1);
    }
    return 0;
}

bool runAssignmentForm(const AssignmentForm& a, const FormOp* ops) {
    core::Engine& e = core::engine();
    EvalState& st = e.eval;
    if (!st.formsEnabled || st.constantMode || st.declarationMode) return false;
    const FormContext c = formContext(e);
    if (a.opCount == 0 || a.target >= c.recordCount) return false;
    VariableRecord& r = c.records[a.target];
    if (r.varType != VAR_INT || !r.intElements || r.elementCount == 0) return false;
    int64_t v, unused = 0;
    uint64_t element = 0;
    if (a.indexOpCount) {
        int64_t index;
        if (!computeForm(c, ops + a.indexFirstOp, ops + a.indexFirstOp + a.indexOpCount, index, unused) ||
            !elementAt(r, &index, 1, element))
            return false;
    }
    if (!computeForm(c, ops + a.firstOp, ops + a.firstOp + a.opCount, v, unused)) return false;
    int64_t& target = r.intElements[element];
    target = a.op == 0 ? v : applyIntOperator(a.op, target, v);
    st.failed = false;
    return true;
}

namespace {

// ---- assignment forms bound to storage, for the passes of a loop over them
// While a loop's body holds only assignment forms, nothing can redefine a variable or close the
// loop, so every variable a form reads or writes is bound once to its element 0 and the loop
// pass to the frame's count; the passes then run over the bound operations alone.
constexpr uint8_t BO_CONST = 0;             // push value
constexpr uint8_t BO_INT = 1;               // push the integer at p
constexpr uint8_t BO_REAL = 2;              // push the real at p, truncated
constexpr uint8_t BO_SYS_INT = 3;           // push integer system variable varNo, element 0
constexpr uint8_t BO_SYS_REAL = 4;          // push real system variable varNo, element 0, truncated
constexpr uint8_t BO_STORE = 5;             // the integer at p op= the top; the stack empties
constexpr uint8_t BO_NEG = 6;               // negate the top
// Binary operations are the FormOpCode ones, the right operand popped or taken as flagged:
constexpr uint8_t BO_R = 0x20;              // the real at p, truncated
constexpr uint8_t BO_I = 0x40;              // the integer at p
constexpr uint8_t BO_K = 0x80;              // value
static_assert(BO_NEG < uint8_t(FO_ADD) && uint8_t(FO_BXOR) < BO_R, "bound leaf codes, binary operations and flags must not meet");

struct BoundOp {
    uint8_t code = 0;                       // BO_* or a binary operation
    uint8_t op = 0;                         // BO_STORE: the assignment's operator
    uint16_t varNo = 0;                     // BO_SYS_*
    void* p = nullptr;                      // BO_INT, BO_REAL, BO_STORE and the flagged operands
    int64_t value = 0;
};

constexpr int MAX_BOUND_OPS = 256;          // bound operations of one loop body

// The bound read of element 0 of a user variable: BO_INT or BO_REAL with p; false for any other.
bool bindRead(const FormContext& c, uint16_t varNo, uint8_t& kind, void*& p) {
    if (varNo >= c.recordCount) return false;
    VariableRecord& r = c.records[varNo];
    if (r.varType == VAR_INT && r.intElements && r.elementCount) {
        kind = BO_INT;
        p = r.intElements.get();
    } else if (r.varType == VAR_REAL && r.realElements && r.elementCount) {
        kind = BO_REAL;
        p = r.realElements.get();
    } else {
        return false;
    }
    return true;
}

// Binds a[0..count-1] into out; the number of operations, or -1 when one cannot run now.
int bindAssignments(const FormContext& c, const AssignmentForm* a, int32_t count, const FormOp* ops,
                    LoopFrame& frame, BoundOp* out) {
    int used = 0;
    for (int32_t k = 0; k < count; k++) {
        const AssignmentForm& f = a[k];
        if (f.opCount == 0 || f.indexOpCount != 0 || f.target >= c.recordCount || used + f.opCount + 1 > MAX_BOUND_OPS)
            return -1;
        VariableRecord& target = c.records[f.target];
        if (target.varType != VAR_INT || !target.intElements || target.elementCount == 0) return -1;
        for (const FormOp* op = ops + f.firstOp; op < ops + f.firstOp + f.opCount; ++op) {
            BoundOp b;
            b.value = op->value;
            b.varNo = op->varNo;
            uint8_t kind = 0;
            switch (op->code) {
            case FO_CONST: b.code = BO_CONST; break;
            case FO_USER:
                if (!bindRead(c, op->varNo, b.code, b.p)) return -1;
                break;
            case FO_USER_REF:
                if (!userVariable(op->varNo)) return -1;
                b.code = BO_CONST;
                b.value = static_cast<int64_t>(uint64_t(op->varNo) << 32);
                break;
            case FO_SYS_INT: b.code = BO_SYS_INT; break;
            case FO_SYS_REAL: b.code = BO_SYS_REAL; break;
            case FO_LOOP_PASS:
                b.code = BO_INT;
                b.p = &frame.passCount;
                break;
            case FO_NEG: b.code = BO_NEG; break;
            default: {
                const uint8_t binaryCode = static_cast<uint8_t>(op->code & 0x1F);
                if (binaryCode < FO_ADD || binaryCode > FO_BXOR) return -1;
                if (op->code & FO_K) {
                    b.code = static_cast<uint8_t>(binaryCode | BO_K);
                } else if (op->code & FO_P) {
                    b.code = static_cast<uint8_t>(binaryCode | BO_I);
                    b.p = &frame.passCount;
                } else if (op->code & FO_V) {
                    if (!bindRead(c, op->varNo, kind, b.p)) return -1;
                    b.code = static_cast<uint8_t>(binaryCode | (kind == BO_INT ? BO_I : BO_R));
                } else {
                    b.code = binaryCode;
                }
                break;
            }
            }
            out[used++] = b;
        }
        BoundOp store;
        store.code = BO_STORE;
        store.op = f.op;
        store.p = target.intElements.get();
        out[used++] = store;
    }
    return used;
}

// One pass over the bound operations.
[[gnu::always_inline]] inline void runBound(const BoundOp* op, const BoundOp* end) {
    int64_t stack[MAX_FORM_DEPTH];          // the values below the top (stack[0] is never read)
    int n = 0;
    int64_t acc = 0;
    for (; op < end; ++op) {
        switch (op->code) {
        case BO_CONST: stack[n++] = acc; acc = op->value; break;
        case BO_INT: stack[n++] = acc; acc = *static_cast<const int64_t*>(op->p); break;
        case BO_REAL: stack[n++] = acc; acc = doubleToInt(*static_cast<const double*>(op->p)); break;
        case BO_SYS_INT: stack[n++] = acc; acc = readSystemInt(op->varNo, 0); break;
        case BO_SYS_REAL: stack[n++] = acc; acc = doubleToInt(readSystemReal(op->varNo, 0)); break;
        case BO_STORE: {
            int64_t& target = *static_cast<int64_t*>(op->p);
            target = op->op == 0 ? acc : applyIntOperator(op->op, target, acc);
            n = 0;
            break;
        }
        case BO_NEG: acc = wrapSub(0, acc); break;
        case FO_ADD: acc = binary(FO_ADD, stack[--n], acc); break;
        case FO_ADD | BO_K: acc = binary(FO_ADD, acc, op->value); break;
        case FO_ADD | BO_I: acc = binary(FO_ADD, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_ADD | BO_R: acc = binary(FO_ADD, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_SUB: acc = binary(FO_SUB, stack[--n], acc); break;
        case FO_SUB | BO_K: acc = binary(FO_SUB, acc, op->value); break;
        case FO_SUB | BO_I: acc = binary(FO_SUB, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_SUB | BO_R: acc = binary(FO_SUB, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_MUL: acc = binary(FO_MUL, stack[--n], acc); break;
        case FO_MUL | BO_K: acc = binary(FO_MUL, acc, op->value); break;
        case FO_MUL | BO_I: acc = binary(FO_MUL, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_MUL | BO_R: acc = binary(FO_MUL, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_DIV: acc = binary(FO_DIV, stack[--n], acc); break;
        case FO_DIV | BO_K: acc = binary(FO_DIV, acc, op->value); break;
        case FO_DIV | BO_I: acc = binary(FO_DIV, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_DIV | BO_R: acc = binary(FO_DIV, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_MOD: acc = binary(FO_MOD, stack[--n], acc); break;
        case FO_MOD | BO_K: acc = binary(FO_MOD, acc, op->value); break;
        case FO_MOD | BO_I: acc = binary(FO_MOD, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_MOD | BO_R: acc = binary(FO_MOD, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_EQ: acc = binary(FO_EQ, stack[--n], acc); break;
        case FO_EQ | BO_K: acc = binary(FO_EQ, acc, op->value); break;
        case FO_EQ | BO_I: acc = binary(FO_EQ, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_EQ | BO_R: acc = binary(FO_EQ, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_NE: acc = binary(FO_NE, stack[--n], acc); break;
        case FO_NE | BO_K: acc = binary(FO_NE, acc, op->value); break;
        case FO_NE | BO_I: acc = binary(FO_NE, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_NE | BO_R: acc = binary(FO_NE, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_GT: acc = binary(FO_GT, stack[--n], acc); break;
        case FO_GT | BO_K: acc = binary(FO_GT, acc, op->value); break;
        case FO_GT | BO_I: acc = binary(FO_GT, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_GT | BO_R: acc = binary(FO_GT, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_LT: acc = binary(FO_LT, stack[--n], acc); break;
        case FO_LT | BO_K: acc = binary(FO_LT, acc, op->value); break;
        case FO_LT | BO_I: acc = binary(FO_LT, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_LT | BO_R: acc = binary(FO_LT, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_GE: acc = binary(FO_GE, stack[--n], acc); break;
        case FO_GE | BO_K: acc = binary(FO_GE, acc, op->value); break;
        case FO_GE | BO_I: acc = binary(FO_GE, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_GE | BO_R: acc = binary(FO_GE, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_LE: acc = binary(FO_LE, stack[--n], acc); break;
        case FO_LE | BO_K: acc = binary(FO_LE, acc, op->value); break;
        case FO_LE | BO_I: acc = binary(FO_LE, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_LE | BO_R: acc = binary(FO_LE, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_AND: acc = binary(FO_AND, stack[--n], acc); break;
        case FO_AND | BO_K: acc = binary(FO_AND, acc, op->value); break;
        case FO_AND | BO_I: acc = binary(FO_AND, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_AND | BO_R: acc = binary(FO_AND, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_OR: acc = binary(FO_OR, stack[--n], acc); break;
        case FO_OR | BO_K: acc = binary(FO_OR, acc, op->value); break;
        case FO_OR | BO_I: acc = binary(FO_OR, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_OR | BO_R: acc = binary(FO_OR, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_BAND: acc = binary(FO_BAND, stack[--n], acc); break;
        case FO_BAND | BO_K: acc = binary(FO_BAND, acc, op->value); break;
        case FO_BAND | BO_I: acc = binary(FO_BAND, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_BAND | BO_R: acc = binary(FO_BAND, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_BOR: acc = binary(FO_BOR, stack[--n], acc); break;
        case FO_BOR | BO_K: acc = binary(FO_BOR, acc, op->value); break;
        case FO_BOR | BO_I: acc = binary(FO_BOR, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_BOR | BO_R: acc = binary(FO_BOR, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        case FO_BXOR: acc = binary(FO_BXOR, stack[--n], acc); break;
        case FO_BXOR | BO_K: acc = binary(FO_BXOR, acc, op->value); break;
        case FO_BXOR | BO_I: acc = binary(FO_BXOR, acc, *static_cast<const int64_t*>(op->p)); break;
        case FO_BXOR | BO_R: acc = binary(FO_BXOR, acc, doubleToInt(*static_cast<const double*>(op->p))); break;
        default: break;                     // not bound
        }
    }
}

}  // namespace

bool runAssignmentLoop(const AssignmentForm* a, int32_t count, const FormOp* ops, LoopFrame& frame) {
    core::Engine& e = core::engine();
    EvalState& st = e.eval;
    if (!st.formsEnabled || st.constantMode || st.declarationMode) return false;
    BoundOp bound[MAX_BOUND_OPS];
    const int used = bindAssignments(formContext(e), a, count, ops, frame, bound);
    if (used < 0) return false;
    for (;;) {
        runBound(bound, bound + used);
        if (e.host.stopRequested || loopPassesDone(frame)) break;
        if (e.tasks.passLimitMs && passLimitReached(e.tasks)) break;   // reported: the game stops
        frame.passCount++;
    }
    if (count > 0) st.failed = false;
    return true;
}

void setFormsEnabled(bool on) { core::engine().eval.formsEnabled = on; }

}  // namespace script
