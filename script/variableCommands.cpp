// The variable commands: assignment, the three declarations, VAR_OPERATE and VAR_INFO.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "script/commandSets.h"
#include "script/eval.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"
#include "script/variableLocal.h"
#include "script/variables.h"

namespace script {

namespace {

// Command numbers used both as indexes of the handler table filled by registerVariableCommands and
// as the key that fetchArguments reads each command's argument layout by.
constexpr int CMD_REAL_DECLARE = 25, CMD_INT_DECLARE = 50, CMD_LET = LET_COMMAND, CMD_STR_DECLARE = 92;
constexpr int CMD_VAR_OPERATE = 102, CMD_VAR_INFO = 103;

// VAR_OPERATE argument ids
enum : int {
    // Argument ids; argSlot(id) gives the slot the fetch filled for an id, and 0 when the id was
    // not given. OP_FIRST_CLASS is the first of twelve class switches (ids 17..28) that reset
    // reads as three types of four classes each.
    OP_SOURCE = 0, OP_DESTINATION = 1, OP_CUT = 2, OP_PART = 3, OP_START = 4, OP_COUNT = 5,
    OP_RESIZE = 13, OP_INSERT = 14, OP_REMOVE = 15, OP_RESET = 16, OP_FIRST_CLASS = 17,
};
// VAR_INFO argument ids
enum : int {
    // INFO_DIM1..INFO_DIM7 are ids 5..11; the id of dimension d reads dims[d - 1], since
    // cmdVarInfo indexes dims by id - INFO_DIM1.
    INFO_VARIABLE = 0, INFO_RESULT = 1, INFO_TYPE = 2, INFO_CHAR_WIDTH = 3, INFO_DIM_COUNT = 4, INFO_DIM1 = 5,
    INFO_DIM7 = 11, INFO_LENGTH = 12, INFO_FIND = 14, INFO_FIND_INT = 17, INFO_FIND_REAL = 18, INFO_FIND_TEXT = 19,
    INFO_FIND_FROM = 20,
};

// Written variable numbers of the indirect variables; varArgOf replaces them with the variable
// they refer to.
constexpr int INDIRECT_INT = 50, INDIRECT_REAL = 51, INDIRECT_TEXT = 52, INDIRECT_TYPE = 70;

EvalState& ev() { return core::engine().eval; }

// A variable named by an argument: the number holding the element (the referenced one for the
// indirect variables), the element, and whether the whole variable was named.
struct VarArg {
    // -1 means no variable: the slot was not positive, or an indirect variable referred to a
    // number below FIRST_USER_VARIABLE.
    int32_t number = -1;
    int64_t element = 0;
    bool whole = false;
};

// Built from what fetchArguments recorded for the slot. For the four indirect numbers the recorded
// target is used only when it is a user variable; for example, written number 51 with a
// system-variable target gives number -1, which typeOf then reports as VAR_UNDEFINED.
VarArg varArgOf(int slot) {
    const EvalState& st = ev();
    VarArg a;
    if (slot <= 0) return a;
    int32_t written = st.argVarNo[slot];
    a.number = written;
    if (written == INDIRECT_INT || written == INDIRECT_REAL || written == INDIRECT_TEXT || written == INDIRECT_TYPE)
        a.number = st.argVarTarget[slot] >= FIRST_USER_VARIABLE ? st.argVarTarget[slot] : -1;
    a.element = st.argVarIndex[slot];
    a.whole = st.argVarWhole[slot] != 0;
    return a;
}

// Negative numbers are undefined, system numbers take their fixed type, and a user number without
// a record is undefined too.
uint8_t typeOf(int32_t number) {
    if (number < 0) return VAR_UNDEFINED;
    if (number < FIRST_USER_VARIABLE) return systemVariableType(number);
    const VariableRecord* r = userVariable(number);
    return r ? r->varType : static_cast<uint8_t>(VAR_UNDEFINED);
}

// The sign test comes first, so a negative element never reaches the unsigned comparison.
bool elementInside(const VariableRecord& r, int64_t element) {
    return element >= 0 && static_cast<uint64_t>(element) < r.elementCount;
}

// A raw argument's expression evaluated by the evaluators of its exprType.
int64_t rawInt(int slot) { return evalInteger(ev().argExprType[slot], ev().argRaw[slot], ev().argLength[slot]); }
// Each call evaluates the raw expression again; callers must test lastEvaluationFailed after it,
// because the returned value gives no sign of failure.
double rawReal(int slot) { return evalReal(ev().argExprType[slot], ev().argRaw[slot], ev().argLength[slot]); }
int rawText(int slot, char* out) { return evalString(ev().argExprType[slot], ev().argRaw[slot], ev().argLength[slot], out); }
// Slot 0 stands for an argument that was not given.
bool hasRaw(int slot) { return slot > 0 && ev().argRaw[slot] != nullptr; }

// A message box of the variable commands (texts in UTF-8 here, shown from code page 932).
int arrayMessage(const char* utf8) {
    // Always returns -1, so callers can return it directly as the command's failure.
    std::string text = platform::fromUtf8(utf8, 932);
    core::showSystemMessage(nullptr, "%s", text);
    return -1;
}

// ---- LET (53)

int letElementText(int number, int64_t element, int op, int valueSlot) {
    // Op 0 replaces the element and op 1 appends to it; any other op reports 101140. If the joined
    // length would pass MAX_STRING_LENGTH, the element keeps its old text, the cut is noted, and
    // the command still succeeds with 0.
    char value[TEXT_BUFFER_SIZE];
    int n = rawText(valueSlot, value);
    if (lastEvaluationFailed()) return -1;
    if (op == 0) return setString(number, element, value, static_cast<size_t>(n));
    if (op != 1) return core::reportScriptError(101140, 1);
    const char* old = getString(number, element);
    size_t oldLength = std::strlen(old);
    if (oldLength + static_cast<size_t>(n) > MAX_STRING_LENGTH) {       // too long: unchanged
        noteTextJoinCut();
        return 0;
    }
    char joined[TEXT_BUFFER_SIZE];
    std::memcpy(joined, old, oldLength);
    std::memcpy(joined + oldLength, value, static_cast<size_t>(n));
    return setString(number, element, joined, oldLength + static_cast<size_t>(n));
}

// With the whole variable named, every element is filled with the value and op is not read. With
// one element named, the value is evaluated before the op is checked, and the write pointer is
// fetched only after that evaluation.
int letUser(const LastVarRef& ref, int op, int valueSlot) {
    const int number = ref.varNo;
    const VariableRecord* r = userVariable(number);
    if (!r) return core::reportScriptError(108010, 1);
    const uint8_t type = r->varType;
    if (ref.whole) {
        switch (type) {
        case VAR_INT: {
            int64_t v = rawInt(valueSlot);
            return lastEvaluationFailed() ? -1 : fillIntVariable(number, v);
        }
        case VAR_REAL: {
            double v = rawReal(valueSlot);
            return lastEvaluationFailed() ? -1 : fillRealVariable(number, v);
        }
        default: {
            char text[TEXT_BUFFER_SIZE];
            int n = rawText(valueSlot, text);
            return lastEvaluationFailed() ? -1 : fillStringVariable(number, text, static_cast<size_t>(n));
        }
        }
    }
    switch (type) {
    case VAR_INT: {
        int64_t v = rawInt(valueSlot);
        if (lastEvaluationFailed()) return -1;
        // Ops above 8 are rejected for integers. An element outside the array is skipped silently
        // and still returns 0.
        if (op > 8) return core::reportScriptError(101140, 1);
        VariableRecord* w = userVariableForWrite(number);
        if (w && elementInside(*w, ref.element)) w->intElements[ref.element] = applyIntOperator(op, w->intElements[ref.element], v);
        return 0;
    }
    case VAR_REAL: {
        double v = rawReal(valueSlot);
        if (lastEvaluationFailed()) return -1;
        VariableRecord* w = userVariableForWrite(number);
        double out = 0;
        // Outside the array, ops 0..5 are ignored, while higher ops report 101140. An op that
        // applyRealOperator refuses leaves the element unchanged.
        if (!w || !elementInside(*w, ref.element)) return op <= 5 ? 0 : core::reportScriptError(101140, 1);
        if (!applyRealOperator(op, w->realElements[ref.element], v, out)) return core::reportScriptError(101140, 1);
        w->realElements[ref.element] = out;
        return 0;
    }
    default:
        return letElementText(number, ref.element, op, valueSlot);
    }
}

// LET (53): an instruction bound to an assignment form stores without the fetch while it can;
// the argument slots and last result then stay those of the previous command, which no command
// reads without its own fetch or evaluation.
int cmdLet() {
    // Fast path: when the script has assignment forms, the form bound to this instruction is tried
    // first, then its text form when it has text operations. If neither handles the instruction,
    // the general fetch below runs.
    const core::Engine& e = core::engine();
    const TaskRecord* t = e.tasks.currentTask;
    if (t && t->assignments) {
        const int32_t i = e.tasks.currentInstruction;
        if (instructionInScript(*t, i)) {
            const AssignmentForm& a = t->assignments[i];
            if (runAssignmentForm(a, t->formOps)) return 0;
            int rc;
            if (a.textOpCount && runTextAssignmentForm(a, t->formOps, rc)) return rc;
        }
    }
    // The general path evaluates the target slot as an integer only for its side effect:
    // lastVarRef then names the variable, target and element. The number it returns is discarded.
    if (fetchArguments(CMD_LET) < 0) return -1;
    const int targetSlot = argSlot(0), valueSlot = argSlot(1);
    if (!hasRaw(targetSlot) || !hasRaw(valueSlot)) return core::reportScriptError(900030, 1);
    const int op = ev().argSubKind[targetSlot];
    rawInt(targetSlot);
    if (lastEvaluationFailed()) return -1;
    const LastVarRef ref = ev().lastVarRef;
    // A target that resolved to no variable cannot be assigned and reports 101150.
    if (ref.varNo < 0) return core::reportScriptError(101150, 1);
    if (ref.varNo >= FIRST_USER_VARIABLE) return letUser(ref, op, valueSlot);
    // System variables are written through their own writers with the op. System text variables
    // are read-only here, and every type other than real or text takes an integer value.
    switch (systemVariableType(ref.varNo)) {
    case VAR_REAL: {
        double v = rawReal(valueSlot);
        return lastEvaluationFailed() ? -1 : writeSystemReal(ref.varNo, ref.target, ref.element, op, v);
    }
    case VAR_STRING:
        return core::reportScriptError(101150, 1);
    default: {
        int64_t v = rawInt(valueSlot);
        return lastEvaluationFailed() ? -1 : writeSystemInt(ref.varNo, ref.target, ref.element, op, v);
    }
    }
}

// ---- INT_DECLARE (50), REAL_DECLARE (25), STR_DECLARE (92)

int declare(int command, uint8_t type) {
    // The target is evaluated in declaration mode so that the evaluator records the dimensions.
    // The mode is switched off before the failure test, so it is never left on. The dimensions are
    // copied out of the shared evaluation state before the initial value is evaluated.
    if (fetchArguments(command) < 0) return -1;
    const int targetSlot = argSlot(0), valueSlot = argSlot(1);
    if (!hasRaw(targetSlot)) return core::reportScriptError(900030, 1);
    setDeclarationMode(true);
    rawInt(targetSlot);
    setDeclarationMode(false);
    if (lastEvaluationFailed()) return -1;
    const int32_t number = ev().lastVarRef.varNo;
    int64_t dims[MAX_DIMENSIONS] = {};
    const int dimCount = ev().declDimCount;
    std::memcpy(dims, ev().declDims, sizeof dims);
    // Only user variables can be declared; a system number reports 101150.
    if (number < FIRST_USER_VARIABLE) return core::reportScriptError(101150, 1);
    int64_t intValue = 0;
    double realValue = 0;
    char text[TEXT_BUFFER_SIZE] = "";
    int length = 0;
    // Without a value argument the variable starts at 0, 0.0 or empty text.
    if (hasRaw(valueSlot)) {
        if (type == VAR_INT) intValue = rawInt(valueSlot);
        else if (type == VAR_REAL) realValue = rawReal(valueSlot);
        else length = rawText(valueSlot, text);
        if (lastEvaluationFailed()) return -1;
    }
    return declareVariable(number, type, dimCount, dims, intValue, realValue, text, static_cast<size_t>(length));
}

int cmdIntDeclare() { return declare(CMD_INT_DECLARE, VAR_INT); }
int cmdRealDeclare() { return declare(CMD_REAL_DECLARE, VAR_REAL); }
int cmdStrDeclare() { return declare(CMD_STR_DECLARE, VAR_STRING); }

// ---- VAR_OPERATE (102)

bool given(int id) { return argSlot(id) != 0; }
// Reads the integer the fetch already computed for the argument, not its raw expression.
int64_t intArg(int id, int64_t fallback) { return given(id) ? ev().argInt[argSlot(id)] : fallback; }

// Text parts (3) and cuts (2): start in characters from 1, count in characters (default: the rest).
int textPart(const char* text, size_t length, bool cut, char* out, size_t& outLength) {
    // Example: "abcde" has 5 characters; start 2 with count 3 spans offsets 1..4, so a part gives
    // "bcd" and a cut gives "ae". Count 0 is allowed; a part is then empty and a cut leaves the
    // text unchanged. The default count runs to the end.
    const int64_t chars = static_cast<int64_t>(characterCount(text, length));
    const int64_t start = intArg(OP_START, 1);
    if (start < 1 || start > chars) return core::reportScriptError(cut ? 120110 : 120010, 1);
    const int64_t count = intArg(OP_COUNT, chars - start + 1);
    if (count < 0 || count > chars - (start - 1)) return core::reportScriptError(cut ? 120120 : 120020, 1);
    size_t from = characterOffset(text, length, static_cast<size_t>(start - 1));
    size_t to = characterOffset(text, length, static_cast<size_t>(start - 1 + count));
    if (cut) {
        std::memcpy(out, text, from);
        std::memcpy(out + from, text + to, length - to);
        outLength = from + (length - to);
    } else {
        std::memcpy(out, text + from, to - from);
        outLength = to - from;
    }
    out[outLength] = '\0';
    return 0;
}

// Operations 2, 3 and 6..11: the result is built apart, then stored into the destination.
int textOperation(const VarArg& source, const VarArg& destination) {
    // Both sides must be text and the destination must be a user variable. The source is copied
    // into a local buffer, capped at MAX_STRING_LENGTH, because the destination defaults to the
    // source itself.
    if (typeOf(source.number) != VAR_STRING || destination.number < FIRST_USER_VARIABLE ||
        typeOf(destination.number) != VAR_STRING)
        return core::reportScriptError(108220, 1);
    char text[TEXT_BUFFER_SIZE];
    const char* s = getString(source.number, source.element);
    size_t length = std::strlen(s);
    if (length > MAX_STRING_LENGTH) length = MAX_STRING_LENGTH;
    std::memcpy(text, s, length);
    text[length] = '\0';
    char result[TEXT_BUFFER_SIZE];
    size_t resultLength = 0;
    if (given(OP_PART) || given(OP_CUT)) {
        // OP_PART takes precedence; a cut is done only when OP_CUT is given without OP_PART.
        if (textPart(text, length, !given(OP_PART), result, resultLength) < 0) return -1;
    } else {
        int conversion = 0;
        // The lowest conversion id that was given is the one used; any others are ignored.
        for (int id = TEXT_UPPER_ASCII; id <= TEXT_HALF_WIDTH && !conversion; id++)
            if (given(id)) conversion = id;
        resultLength = convertText(conversion, core::engine().host.gameCodePage, text, length, result, sizeof result);
    }
    return setString(destination.number, destination.element, result, resultLength);
}

// Only a user variable with exactly one dimension qualifies; anything else gives null.
VariableRecord* oneDimensional(const VarArg& a) {
    VariableRecord* r = a.number >= FIRST_USER_VARIABLE ? userVariableForWrite(a.number) : nullptr;
    return r && r->dimCount == 1 ? r : nullptr;
}

// The new size is the current element count combined with the argument by the slot's operator.
// Operators above 4 are treated as operator 0.
int resize(const VarArg& a) {
    VariableRecord* r = oneDimensional(a);
    if (!r) return arrayMessage("配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。");
    const int slot = argSlot(OP_RESIZE);
    int op = ev().argSubKind[slot];
    // Division by 0 keeps the size (the operator's rule); the size is computed in 64 bits.
    int64_t size = applyOperator(op > 4 ? 0 : op, static_cast<int64_t>(r->elementCount), ev().argInt[slot]);
    // A result of 0 or less changes nothing and shows a message box instead.
    if (size <= 0) return arrayMessage("変更後の配列サイズが不正です。");
    return resizeArray(a.number, static_cast<uint64_t>(size));
}

// Insert (14) and delete (15) at position p of a one-dimensional array.
int shiftElements(const VarArg& a, bool insert) {
    // The element count never changes. For example, [1,2,3,4] with an insert at 1 becomes
    // [1,0,2,3], and a delete at 1 becomes [1,3,4,0]. The position must name an existing element,
    // otherwise 107010 is reported.
    VariableRecord* r = oneDimensional(a);
    if (!r) {
        return arrayMessage(insert ? "配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。"
                                   : "配列削除処理をしようとしましたが、この変数は１次元配列ではありません。");
    }
    const int64_t p = intArg(insert ? OP_INSERT : OP_REMOVE, 0);
    const int64_t n = static_cast<int64_t>(r->elementCount);
    if (p < 0 || p >= n) return core::reportScriptError(107010, 1);
    const size_t first = static_cast<size_t>(p), last = static_cast<size_t>(n - 1);
    switch (r->varType) {
    case VAR_INT:
        if (insert) std::memmove(&r->intElements[first + 1], &r->intElements[first], (last - first) * sizeof(int64_t));
        else std::memmove(&r->intElements[first], &r->intElements[first + 1], (last - first) * sizeof(int64_t));
        r->intElements[insert ? first : last] = 0;
        break;
    case VAR_REAL:
        if (insert) std::memmove(&r->realElements[first + 1], &r->realElements[first], (last - first) * sizeof(double));
        else std::memmove(&r->realElements[first], &r->realElements[first + 1], (last - first) * sizeof(double));
        r->realElements[insert ? first : last] = 0.0;
        break;
    default:
        if (insert) {
            // Text elements are moved one by one together with their recorded capacities. The
            // freed slot is left empty with capacity 0.
            for (size_t i = last; i > first; i--) {
                r->strElements[i] = std::move(r->strElements[i - 1]);
                r->strCapacity[i] = r->strCapacity[i - 1];
            }
        } else {
            for (size_t i = first; i < last; i++) {
                r->strElements[i] = std::move(r->strElements[i + 1]);
                r->strCapacity[i] = r->strCapacity[i + 1];
            }
        }
        r->strElements[insert ? first : last].reset();
        r->strCapacity[insert ? first : last] = 0;
        break;
    }
    return 0;
}

int reset() {
    // Switch selected[type][c] is argument id 17 + type*4 + c; for example, type 1 class 2 is id
    // 23. A switch that was not given counts as off.
    bool selected[3][4] = {};
    for (int type = 0; type < 3; type++)
        for (int c = 0; c < 4; c++) selected[type][c] = intArg(OP_FIRST_CLASS + type * 4 + c, 0) != 0;
    return resetVariables(selected);
}

// Number to text or text to number between the source and the destination.
int convert(const VarArg& source, const VarArg& destination) {
    // Exactly one side must be text and neither side may be undefined, otherwise 108200 is
    // reported. When turning a number into text, a user element outside the array reads as 0.
    // Reals are printed with "%f", and the text is cut to 399 characters.
    const uint8_t from = typeOf(source.number), to = typeOf(destination.number);
    const bool fromText = from == VAR_STRING, toText = to == VAR_STRING;
    if (from == VAR_UNDEFINED || to == VAR_UNDEFINED || fromText == toText) return core::reportScriptError(108200, 1);
    if (toText) {
        char text[400];
        int n;
        if (from == VAR_INT) {
            int64_t v = source.number < FIRST_USER_VARIABLE ? readSystemInt(source.number, source.element) : 0;
            if (const VariableRecord* r = userVariable(source.number); r && elementInside(*r, source.element))
                v = r->intElements[source.element];
            n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
        } else {
            double v = source.number < FIRST_USER_VARIABLE ? readSystemReal(source.number, source.element) : 0.0;
            if (const VariableRecord* r = userVariable(source.number); r && elementInside(*r, source.element))
                v = r->realElements[source.element];
            n = std::snprintf(text, sizeof text, "%f", v);
        }
        if (n < 0) n = 0;
        if (n >= int(sizeof text)) n = int(sizeof text) - 1;
        // The destination is checked only after the formatting, and a system text destination
        // reports 101150.
        if (destination.number < FIRST_USER_VARIABLE) return core::reportScriptError(101150, 1);
        return setString(destination.number, destination.element, text, static_cast<size_t>(n));
    }
    // When turning text into a number, a parse error fails the command, while a positive result
    // leaves the destination unchanged. System destinations are written with op 0 and target -1.
    // An integer parse stored into a real destination is converted to double.
    const char* text = getString(source.number, source.element);
    int64_t asInt = 0;
    double asReal = 0;
    bool isReal = false;
    int rc = parseScriptNumber(text, std::strlen(text), asInt, asReal, isReal);
    if (rc < 0) return -1;
    if (rc > 0) return 0;                   // malformed hexadecimal: the destination stays
    if (destination.number < FIRST_USER_VARIABLE) {
        if (to == VAR_REAL) return writeSystemReal(destination.number, -1, destination.element, 0, isReal ? asReal : double(asInt));
        return writeSystemInt(destination.number, -1, destination.element, 0, asInt);
    }
    if (to == VAR_INT) return setInt(destination.number, destination.element, asInt);
    return setReal(destination.number, destination.element, isReal ? asReal : static_cast<double>(asInt));
}

// Whether an operation that works on the source variable is given (text parts and conversions,
// resize, insert, delete); the reset reads only its class switches.
bool sourceOperationGiven() {
    // Used so that a reset without a source runs only when no operation that needs a source was
    // also given.
    if (given(OP_PART) || given(OP_CUT) || given(OP_RESIZE) || given(OP_INSERT) || given(OP_REMOVE)) return true;
    for (int id = TEXT_UPPER_ASCII; id <= TEXT_HALF_WIDTH; id++)
        if (given(id)) return true;
    return false;
}

int cmdVarOperate() {
    // Order of precedence: text part or cut, then text conversions, then resize, insert, delete
    // and reset; conversion runs when none of these was given. The destination defaults to the
    // source, so an operation without a destination rewrites the source in place.
    if (fetchArguments(CMD_VAR_OPERATE) < 0) return -1;
    if (!given(OP_SOURCE)) {
        if (given(OP_RESET) && !sourceOperationGiven()) return reset();
        return core::reportScriptError(108200, 1);
    }
    const VarArg source = varArgOf(argSlot(OP_SOURCE));
    const VarArg destination = given(OP_DESTINATION) ? varArgOf(argSlot(OP_DESTINATION)) : source;
    if (given(OP_PART) || given(OP_CUT)) return textOperation(source, destination);
    for (int id = TEXT_UPPER_ASCII; id <= TEXT_HALF_WIDTH; id++)
        if (given(id)) return textOperation(source, destination);
    if (given(OP_RESIZE)) return resize(source);
    if (given(OP_INSERT)) return shiftElements(source, true);
    if (given(OP_REMOVE)) return shiftElements(source, false);
    if (given(OP_RESET)) return reset();
    return convert(source, destination);
}

// ---- VAR_INFO (103)

// Index of the first element at or after `from` equal to the searched value, or -1.
int64_t findElement(const VarArg& a) {
    // Searches from INFO_FIND_FROM (default 0); a start outside the array gives -1. The real
    // search evaluates its raw expression and then reads the record again, bounding the loop by
    // both the old and the current count. Null text elements compare as empty text. A search value
    // that does not match the variable's type finds nothing.
    const VariableRecord* r = a.number >= FIRST_USER_VARIABLE ? userVariable(a.number) : nullptr;
    const int64_t from = intArg(INFO_FIND_FROM, 0);
    if (!r || from < 0 || static_cast<uint64_t>(from) >= r->elementCount) return -1;
    const uint64_t n = r->elementCount;
    if (r->varType == VAR_INT && given(INFO_FIND_INT)) {
        const int64_t v = intArg(INFO_FIND_INT, 0);
        for (uint64_t i = static_cast<uint64_t>(from); i < n; i++)
            if (r->intElements[i] == v) return static_cast<int64_t>(i);
    } else if (r->varType == VAR_REAL && hasRaw(argSlot(INFO_FIND_REAL))) {
        const double v = rawReal(argSlot(INFO_FIND_REAL));
        if (lastEvaluationFailed()) return -1;
        r = userVariable(a.number);         // (re-read after the evaluation)
        if (!r) return -1;
        for (uint64_t i = static_cast<uint64_t>(from); i < n && i < r->elementCount; i++)
            if (r->realElements[i] == v) return static_cast<int64_t>(i);
    } else if (r->varType == VAR_STRING && given(INFO_FIND_TEXT)) {
        const int slot = argSlot(INFO_FIND_TEXT);
        const char* v = ev().argStr[slot] ? ev().argStr[slot].get() : "";
        for (uint64_t i = static_cast<uint64_t>(from); i < n; i++) {
            const char* e = r->strElements[i] ? r->strElements[i].get() : "";
            if (std::strcmp(e, v) == 0) return static_cast<int64_t>(i);
        }
    }
    return -1;
}

int cmdVarInfo() {
    // Without a variable or result argument the command does nothing and returns 0. Only one query
    // is answered, the first of: type, character width or length, dimension count, search, then
    // the first dimension id given.
    if (fetchArguments(CMD_VAR_INFO) < 0) return -1;
    if (!given(INFO_VARIABLE) || !given(INFO_RESULT)) return 0;
    const VarArg a = varArgOf(argSlot(INFO_VARIABLE));
    const int resultSlot = argSlot(INFO_RESULT);
    const int32_t resultVar = ev().argVarNo[resultSlot];
    const int64_t resultElement = ev().argVarIndex[resultSlot];
    const VariableRecord* r = a.number >= FIRST_USER_VARIABLE ? userVariable(a.number) : nullptr;
    int64_t value = 0;
    if (given(INFO_TYPE)) {
        value = typeOf(a.number);
    } else if (given(INFO_CHAR_WIDTH) || given(INFO_LENGTH)) {
        if (typeOf(a.number) != VAR_STRING) return core::reportScriptError(108220, 1);
        const char* text = getString(a.number, a.element);
        const size_t length = std::strlen(text);
        if (given(INFO_CHAR_WIDTH)) {
            // Empty text has no first character, so it reports 101450 naming the command and its
            // variable argument.
            if (length == 0)
                return core::reportScriptError(101450, 1, commandName(CMD_VAR_INFO), argumentName(CMD_VAR_INFO, INFO_VARIABLE));
            value = fs::isLeadByte(static_cast<uint8_t>(text[0])) && length >= 2 ? 2 : 1;
        } else {
            value = static_cast<int64_t>(characterCount(text, length));
        }
    } else if (given(INFO_DIM_COUNT)) {
        // System variables and missing records answer 0 dimensions.
        value = r ? r->dimCount : 0;
    } else if (given(INFO_FIND)) {
        value = findElement(a);
        if (lastEvaluationFailed()) return -1;
    } else {
        bool any = false;
        for (int id = INFO_DIM1; id <= INFO_DIM7; id++) {
            if (!given(id)) continue;
            value = r ? r->dims[id - INFO_DIM1] : 0;
            any = true;
            break;
        }
        // With no dimension id given, nothing is stored.
        if (!any) return 0;
    }
    // The result goes to the number written in the result slot and element, without the indirect
    // resolution that varArgOf applies.
    return storeIntResult(resultVar, resultElement, value);
}

}  // namespace

// True when instructions first..end-1 are all LET and the assignment form at first covers a run of
// at least end - first. For example, first 10 and end 13 need a run of 3 or more and cmdLet at 10,
// 11 and 12. An empty range is true, and a range outside the script is false.
bool assignmentsOnly(const TaskRecord& t, int32_t first, int32_t end) {
    if (first < 0 || end < first || end > t.instructionCount) return false;
    if (first == end) return true;
    if (!t.assignments || !t.handlerTables || t.assignments[first].run < end - first) return false;
    for (int32_t k = first; k < end; k++)
        if (t.handlerTables[1][k] != cmdLet) return false;
    return true;
}

// Entries are indexed by command number, so each constant above must match the number the compiled
// scripts use.
void registerVariableCommands(HandlerTable& handlers) {
    handlers[CMD_REAL_DECLARE] = cmdRealDeclare;
    handlers[CMD_INT_DECLARE] = cmdIntDeclare;
    handlers[CMD_LET] = cmdLet;
    handlers[CMD_STR_DECLARE] = cmdStrDeclare;
    handlers[CMD_VAR_OPERATE] = cmdVarOperate;
    handlers[CMD_VAR_INFO] = cmdVarInfo;
}

}  // namespace script
