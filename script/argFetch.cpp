// The evaluators by exprType, the argument fetch into the argument slots, and the operators that
// commands apply to stored properties.
#include <array>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "script/evalLocal.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"

namespace script {

namespace {

using IntEvaluator = int64_t (*)(const uint8_t* code, uint32_t length);
using RealEvaluator = double (*)(const uint8_t* code, uint32_t length);
using TextEvaluator = int (*)(const uint8_t* code, uint32_t length, char* out);

// exprType values without an evaluator give 0, 0.0 or "" and touch no variable.
int64_t intOfNothing(const uint8_t*, uint32_t) {
    EvalState& st = core::engine().eval;
    st.lastVarRef = LastVarRef{};
    st.failed = false;
    return 0;
}
int64_t intOfInt(const uint8_t* code, uint32_t length) {
    evaluate(code, length, EVAL_INT, nullptr);
    return core::engine().eval.resultInt;
}
int64_t intOfReal(const uint8_t* code, uint32_t length) {
    evaluate(code, length, EVAL_REAL, nullptr);
    return doubleToInt(core::engine().eval.resultReal);
}

double realOfNothing(const uint8_t* code, uint32_t length) { return static_cast<double>(intOfNothing(code, length)); }
double realOfInt(const uint8_t* code, uint32_t length) {
    evaluate(code, length, EVAL_INT, nullptr);
    return static_cast<double>(core::engine().eval.resultInt);
}
double realOfReal(const uint8_t* code, uint32_t length) {
    evaluate(code, length, EVAL_REAL, nullptr);
    return core::engine().eval.resultReal;
}

int textOfNothing(const uint8_t* code, uint32_t length, char* out) {
    intOfNothing(code, length);
    out[0] = '\0';
    return 0;
}
int textOfInt(const uint8_t* code, uint32_t length, char* out) {
    evaluate(code, length, EVAL_INT_TEXT, out);
    return core::engine().eval.resultLength;
}
int textOfReal(const uint8_t* code, uint32_t length, char* out) {
    evaluate(code, length, EVAL_REAL_TEXT, out);
    return core::engine().eval.resultLength;
}

consteval std::array<IntEvaluator, 256> intEvaluators() {
    std::array<IntEvaluator, 256> t{};
    for (IntEvaluator& e : t) e = intOfNothing;
    t[1] = t[3] = intOfInt;
    t[2] = t[4] = intOfReal;
    return t;
}
consteval std::array<RealEvaluator, 256> realEvaluators() {
    std::array<RealEvaluator, 256> t{};
    for (RealEvaluator& e : t) e = realOfNothing;
    t[1] = t[3] = realOfInt;
    t[2] = t[4] = t[6] = t[7] = t[8] = t[9] = realOfReal;
    return t;
}
consteval std::array<TextEvaluator, 256> textEvaluators() {
    std::array<TextEvaluator, 256> t{};
    for (TextEvaluator& e : t) e = textOfNothing;
    t[1] = t[2] = t[3] = textOfInt;
    t[4] = textOfReal;
    return t;
}
constexpr std::array<IntEvaluator, 256> INT_EVALUATORS = intEvaluators();
constexpr std::array<RealEvaluator, 256> REAL_EVALUATORS = realEvaluators();
constexpr std::array<TextEvaluator, 256> TEXT_EVALUATORS = textEvaluators();

// The running instruction of the current task, or -1 after 900060.
int runningInstruction(const core::Engine& e, const TaskRecord*& task) {
    task = e.tasks.currentTask;
    int32_t i = e.tasks.currentInstruction;
    if (!task || !task->descriptors || !instructionInScript(*task, i))
        return reportInstructionOutsideScript(task ? task->scriptNumber : -1, i, 0);
    return i;
}

// The forms of the script the task runs, or null (a task whose tables are not a loaded script's).
const ScriptForms* scriptFormsOf(const core::Engine& e, const TaskRecord& task) {
    const auto& scripts = e.scripts.scripts;
    if (task.scriptNumber < 0 || static_cast<size_t>(task.scriptNumber) >= scripts.size()) return nullptr;
    const ScriptRecord* r = scripts[static_cast<size_t>(task.scriptNumber)].get();
    if (!r || r->argumentData != task.argumentData) return nullptr;
    return &r->forms;
}

// The same, when it has forms to run.
const ScriptForms* formsOf(const core::Engine& e, const TaskRecord& task) {
    const ScriptForms* f = scriptFormsOf(e, task);
    return f && !f->forms.empty() ? f : nullptr;
}

// The decoded steps of the `count` descriptors from d on, when they are the script's own.
const FetchStep* stepsOf(const ScriptForms* f, const uint8_t* d, int count) {
    if (!f || f->steps.size() != f->descriptorCount || d < f->descriptorSection) return nullptr;
    const size_t offset = static_cast<size_t>(d - f->descriptorSection);
    const size_t index = offset / DESCRIPTOR_SIZE;
    if (offset % DESCRIPTOR_SIZE || index > f->descriptorCount || size_t(count) > f->descriptorCount - index) return nullptr;
    return f->steps.data() + index;
}

// Descriptor d decoded as the load does, for descriptors that are not a loaded script's.
FetchStep decodeStep(const TaskRecord& task, const ScriptForms* forms, const uint8_t* d) {
    FetchStep s;
    s.id = descriptorArgId(d);
    s.exprType = descriptorExprType(d);
    s.subKind = descriptorSubKind(d);
    s.length = descriptorLength(d);
    const uint32_t offset = descriptorOffset(d);
    if (task.argumentData && offset <= task.argumentDataSize && s.length <= task.argumentDataSize - offset)
        s.code = task.argumentData + offset;
    if (forms && d >= forms->descriptorSection) {
        const size_t at = static_cast<size_t>(d - forms->descriptorSection);
        const size_t index = at / DESCRIPTOR_SIZE;
        if (index < forms->descriptorCount && at % DESCRIPTOR_SIZE == 0) {
            const uint32_t k = forms->formOfDescriptor[index];
            if (k && forms->forms[k - 1].length == s.length) s.form = k;
        }
    }
    return s;
}

// The form of descriptor d when it still describes the code the form was built from.
const ArgForm* formOf(const ScriptForms& f, const uint8_t* d, uint32_t length) {
    if (d < f.descriptorSection) return nullptr;
    size_t offset = static_cast<size_t>(d - f.descriptorSection);
    size_t index = offset / DESCRIPTOR_SIZE;
    if (index >= f.descriptorCount || offset % DESCRIPTOR_SIZE) return nullptr;
    uint32_t k = f.formOfDescriptor[index];
    if (!k) return nullptr;
    const ArgForm& form = f.forms[k - 1];
    return form.length == length ? &form : nullptr;
}

void copyVariableReference(EvalState& st, int slot, const LastVarRef& ref) {
    st.argVarNo[slot] = ref.varNo;
    st.argVarIndex[slot] = ref.element;
    st.argVarWhole[slot] = ref.whole;
    st.argVarKind[slot] = ref.kind;
    st.argVarTarget[slot] = ref.target;
}

// GOSUB's label argument (id 0) when the compiler resolved it to a label that exists: its text is
// then never read, so it need not be evaluated.
bool resolvedCallLabel(const core::Engine& e, bool forCall, uint8_t id, const uint8_t* d) {
    if (!forCall || id != 0) return false;
    const uint16_t index = descriptorCallLabel(d);
    return index != 0 && index < e.scripts.labels.size();
}

// Integer arguments with a form leave the evaluator's state alone while the fetch runs; the state
// of the last one is published at the end (or before an error), as if each had run evaluate().
int fetch(int command, bool forCall) {
    core::Engine& e = core::engine();
    EvalState& st = e.eval;
    // Every nonzero entry of argSlotOf was set by the previous fetch for one of its slots 1..argCount,
    // so clearing those ids clears the table (without a 256-byte store on every instruction).
    for (int slot = 1; slot <= st.argCount; slot++) st.argSlotOf[st.argId[slot]] = 0;
    st.argCount = 0;
    st.rawFormCount = 0;
    const TaskRecord* task;
    int i = runningInstruction(e, task);
    if (i < 0) return -1;
    const int n = task->argCounts[i];
    const uint8_t* d = task->descriptors[i];
    st.argCount = n;
    const CommandState& cs = e.commands;
    const CommandDefinition* definition =
        command >= 0 && static_cast<size_t>(command) < cs.commands.size() ? &cs.commands[static_cast<size_t>(command)] : nullptr;
    // The descriptors of a loaded script were decoded when it loaded; others are decoded here.
    const ScriptForms* script = scriptFormsOf(e, *task);
    const FetchStep* steps = stepsOf(script, d, n);
    const ScriptForms* forms = st.formsEnabled && script && !script->forms.empty() ? script : nullptr;
    const bool intForms = forms && !st.constantMode && !st.declarationMode;
    // the form result still to publish: its value, reference and slot (0: none)
    int pendingSlot = 0, lastSlot = 0;
    int64_t pendingValue = 0;
    LastVarRef pendingRef;
    auto publish = [&] {
        if (pendingSlot) publishFormResult(pendingValue, pendingSlot == lastSlot ? pendingRef : LastVarRef{});
    };
    const LastVarRef none;
    FetchStep decoded;
    for (int slot = 1; slot <= n; slot++, d += DESCRIPTOR_SIZE) {
        const FetchStep& s = steps ? steps[slot - 1] : (decoded = decodeStep(*task, script, d));
        const uint8_t id = s.id;
        st.argId[slot] = id;
        st.argExprType[slot] = s.exprType;
        st.argSubKind[slot] = s.subKind;
        st.argLength[slot] = s.length;
        st.argRaw[slot] = nullptr;
        st.argSlotOf[id] = static_cast<uint8_t>(slot);
        lastSlot = slot;
        st.lastVarRef = none;
        copyVariableReference(st, slot, none);
        if (!definition || id >= definition->argCount) continue;   // not defined: nothing evaluated, no check
        const ArgumentDefinition* def = &cs.arguments[definition->firstArgument + id];
        if (def->valueType != VALUE_INT && def->valueType != VALUE_STRING && def->valueType != VALUE_RAW) {
            if (def->rangeCheck && checkRange(command, id, def->rangeCheck, st.argInt[slot]) < 0) return publish(), -1;
            continue;
        }
        if (!s.code) return publish(), core::reportError(900030, 1);
        switch (def->valueType) {
        case VALUE_INT: {
            const ArgForm* form = intForms && s.form && (s.exprType == 1 || s.exprType == 3) ? &forms->forms[s.form - 1] : nullptr;
            int64_t value;
            LastVarRef ref;
            if (form && computeArgForm(*form, forms->ops.data(), value, ref)) {
                st.argInt[slot] = value;
                copyVariableReference(st, slot, ref);
                pendingSlot = slot;
                pendingValue = value;
                pendingRef = ref;
            } else {
                pendingSlot = 0;
                st.argInt[slot] = INT_EVALUATORS[s.exprType](s.code, s.length);
                if (st.failed) return -1;
                copyVariableReference(st, slot, st.lastVarRef);
            }
            break;
        }
        case VALUE_STRING: {
            if (!st.argStr[slot]) {
                st.argStr[slot].reset(new (std::nothrow) char[TEXT_BUFFER_SIZE]);
                if (!st.argStr[slot]) return publish(), core::reportError(100010, 1);
            }
            char* out = st.argStr[slot].get();
            if (resolvedCallLabel(e, forCall, id, d)) {
                out[0] = '\0';
                st.argStrLength[slot] = 0;
                break;
            }
            pendingSlot = 0;
            if (forCall) {
                evaluate(s.code, s.length, EVAL_INT_TEXT, out);
                st.argStrLength[slot] = st.resultLength;
            } else {
                st.argStrLength[slot] = TEXT_EVALUATORS[s.exprType](s.code, s.length, out);
            }
            if (st.failed) return -1;
            copyVariableReference(st, slot, st.lastVarRef);
            break;
        }
        default:                            // VALUE_RAW
            st.argRaw[slot] = s.code;
            if (forms && s.form && st.rawFormCount < MAX_RAW_FORMS)
                st.rawForms[st.rawFormCount++] = RawForm{s.code, s.length, &forms->forms[s.form - 1], forms->ops.data()};
            break;
        }
        // String and raw arguments are checked with the slot's previous integer, as the compiler expects.
        if (def->rangeCheck && checkRange(command, id, def->rangeCheck, st.argInt[slot]) < 0) return publish(), -1;
    }
    publish();
    return 0;
}

}  // namespace

int64_t evalInteger(int exprType, const uint8_t* code, uint32_t length) {
    return INT_EVALUATORS[static_cast<uint8_t>(exprType)](code, length);
}

double evalReal(int exprType, const uint8_t* code, uint32_t length) {
    return REAL_EVALUATORS[static_cast<uint8_t>(exprType)](code, length);
}

int evalString(int exprType, const uint8_t* code, uint32_t length, char* out) {
    return TEXT_EVALUATORS[static_cast<uint8_t>(exprType)](code, length, out);
}

int descriptorCode(const uint8_t* descriptor, const uint8_t*& code, uint32_t& length) {
    const TaskRecord* task = core::engine().tasks.currentTask;
    uint32_t offset = descriptorOffset(descriptor);
    length = descriptorLength(descriptor);
    code = nullptr;
    if (!task || !task->argumentData || offset > task->argumentDataSize || length > task->argumentDataSize - offset)
        return core::reportError(900030, 1);
    code = task->argumentData + offset;
    return 0;
}

// Conditions (IF, ELSE_IF) run the descriptor's form as the fetch does for an integer argument.
int evalDescriptorInt(const uint8_t* descriptor, int64_t& out) {
    const uint8_t* code;
    uint32_t length;
    out = 0;
    if (descriptorCode(descriptor, code, length) < 0) return -1;
    const core::Engine& e = core::engine();
    const EvalState& st = e.eval;
    const uint8_t exprType = descriptorExprType(descriptor);
    if (st.formsEnabled && !st.constantMode && !st.declarationMode && (exprType == 1 || exprType == 3)) {
        const ScriptForms* forms = formsOf(e, *e.tasks.currentTask);
        const ArgForm* form = forms ? formOf(*forms, descriptor, length) : nullptr;
        if (form && runForm(*form, forms->ops.data(), out)) return 0;
    }
    out = evalInteger(exprType, code, length);
    return lastEvaluationFailed() ? -1 : 0;
}

int fetchArguments(int command) { return fetch(command, false); }

int fetchArgumentsForCall(int command) { return fetch(command, true); }

int argSlot(int argId) {
    if (argId < 0 || argId >= MAX_ARG_SLOTS) return 0;
    return core::engine().eval.argSlotOf[argId];
}

bool givenArg(int argId) { return argSlot(argId) != 0; }

int64_t intArg(int argId) { return core::engine().eval.argInt[argSlot(argId)]; }

std::string textArg(int argId) {
    const EvalState& ev = core::engine().eval;
    const int slot = argSlot(argId);
    if (!slot || !ev.argStr[slot]) return std::string();
    return std::string(ev.argStr[slot].get(), static_cast<size_t>(ev.argStrLength[slot]));
}

int64_t applyOperator(int op, int64_t old, int64_t value) {
    uint64_t a = static_cast<uint64_t>(old), b = static_cast<uint64_t>(value);
    switch (op) {
    case 0: return value;
    case 1: return static_cast<int64_t>(a + b);
    case 2: return static_cast<int64_t>(a - b);
    case 3: return static_cast<int64_t>(a * b);
    case 4:
        if (value == 0) return old;
        return value == -1 ? static_cast<int64_t>(0 - a) : old / value;
    default: return old;
    }
}

// The exact result is computed in 128 bits and then limited, so an overflow cannot slip past a bound.
int64_t applyOperatorClamped(int op, int64_t old, int64_t value, int64_t min, int64_t max) {
    __int128 a = old, b = value, r;
    switch (op) {
    case 0: return value;
    case 1:
        r = a + b;
        if (r > max) r = max;
        break;
    case 2:
        r = a - b;
        if (r < min) r = min;
        break;
    case 3:
    case 4:
        if (op == 4 && value == 0) return old;
        r = op == 3 ? a * b : a / b;
        if (r > max) r = max;
        if (r < min) r = min;
        break;
    default: return old;
    }
    return static_cast<int64_t>(r);   // only "+=" below INT64_MIN or "-=" above INT64_MAX can wrap here
}

}  // namespace script
