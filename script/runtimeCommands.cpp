// The utility commands of the script runtime: no-ops, argument checks, runtime defaults, the frame
// rate, label tests, mathematical functions, the position/scale calculation, the text record
// commands and script list information.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "script/commandSets.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/runtimeLocal.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"
#include "script/variables.h"

namespace script {

namespace {

constexpr int SYSTEM_PARAM_SET = 14;
constexpr int FRAME_RATE_SET = 28;
constexpr int LABEL_EXISTS = 52;
constexpr int MATH = 60;
constexpr int VECTOR_OP = 61;
constexpr int TEXT_END = 81;
constexpr int SCRIPT_INFO = 94;
constexpr int TEXT_PRINT = 112;

constexpr int FIRST_DEFAULT_ARG = 3;        // SYSTEM_PARAM_SET: argument k + 2 sets default k
constexpr int LAST_DEFAULT = 121;
constexpr int VECTOR_RESULT = 31;           // VECTOR_OP: X, Y, SX, SY go to elements 31..34

EvalState& ev() { return core::engine().eval; }

int64_t argIntOf(int slot) { return slot ? ev().argInt[slot] : 0; }

// The variable and element an argument referred to last; false when it touched none.
bool argVariable(int slot, int32_t& varNo, int64_t& element) {
    if (!slot || ev().argVarTarget[slot] < 0) return false;
    varNo = ev().argVarTarget[slot];
    element = ev().argVarIndex[slot];
    return true;
}

// A raw argument evaluated as a real by its expression type; 0 when it is not given.
double rawReal(int slot) {
    EvalState& st = ev();
    if (!slot || !st.argRaw[slot]) return 0.0;
    return evalReal(st.argExprType[slot], st.argRaw[slot], st.argLength[slot]);
}

// ---- NOP (0, 9, 51, 77, 80, 82, 83, 84): nothing
int cmdNop() { return 0; }

// ---- ARGS_CHECK (15, 66, 67, 68, 76, 88, 99, 101): fetch and range-check the arguments only
template <int NUMBER> int cmdArgsCheck() { return fetchArguments(NUMBER) < 0 ? -1 : 0; }

// SYSTEM_PARAM_SET (14): runtime defaults 1..121 from arguments 3..123 (their low byte)
int cmdSystemParamSet() {
    if (fetchArguments(SYSTEM_PARAM_SET) < 0) return -1;
    RuntimeState& rt = core::engine().runtime;
    for (int k = 1; k <= LAST_DEFAULT; k++) {
        int slot = argSlot(k + FIRST_DEFAULT_ARG - 1);
        if (slot) rt.runtimeDefaults[k] = static_cast<uint8_t>(ev().argInt[slot]);
    }
    return 0;
}

// FRAME_RATE_SET (28): frames per second (at least 1; the rate stays otherwise) and frame skipping
int cmdFrameRateSet() {
    if (fetchArguments(FRAME_RATE_SET) < 0) return -1;
    core::HostState& h = core::engine().host;
    if (int slot = argSlot(0)) {
        int64_t fps = ev().argInt[slot];
        if (fps < 1)
            return core::reportScriptError(101010, 1, commandName(FRAME_RATE_SET), argumentName(FRAME_RATE_SET, 0), fps, 1);
        h.frameRate = fps > INT32_MAX ? INT32_MAX : static_cast<int32_t>(fps);
        h.framesLastSecond = h.framesThisSecond;
        h.framesThisSecond = 0;
        h.statisticsSecondStart = platform::nowMs(core::engine().platform.clock);
    }
    if (int slot = argSlot(1)) h.frameSkipEnabled = static_cast<int32_t>(ev().argInt[slot]);
    return 0;
}

// LABEL_EXISTS (52): 1 into the variable of argument 1 when the label of argument 0 exists, else 0
int cmdLabelExists() {
    if (fetchArguments(LABEL_EXISTS) < 0) return -1;
    if (!argSlot(2)) return 0;
    int nameSlot = argSlot(0);
    bool found = nameSlot && findLabel(ev().argStr[nameSlot].get(), static_cast<size_t>(ev().argStrLength[nameSlot])) >= 0;
    int32_t varNo;
    int64_t element;
    if (!argVariable(argSlot(1), varNo, element)) return 0;
    return storeIntResult(varNo, element, found ? 1 : 0) < 0 ? -1 : 0;
}

// ---- MATH (60)

using RealFunction = double (*)(double x, double y);

// Real selectors 4..19 by argument id.
constexpr RealFunction REAL_FUNCTIONS[] = {
    [](double x, double) { return std::sin(x); },     // 4
    [](double x, double) { return std::asin(x); },    // 5
    [](double x, double) { return std::sinh(x); },    // 6
    [](double x, double) { return std::cos(x); },     // 7
    [](double x, double) { return std::acos(x); },    // 8
    [](double x, double) { return std::cosh(x); },    // 9
    [](double x, double) { return std::tan(x); },     // 10
    [](double x, double) { return std::atan(x); },    // 11
    [](double x, double y) { return std::atan2(x, y); },  // 12
    [](double x, double) { return std::tanh(x); },    // 13
    [](double x, double) { return x; },               // 14
    [](double x, double) { return std::fabs(x); },    // 15
    [](double x, double) { return std::exp(x); },     // 16
    [](double x, double) { return std::log(x); },     // 17
    [](double x, double) { return std::log10(x); },   // 18
    [](double x, double y) { return std::pow(x, y); },    // 19
};
constexpr int FIRST_REAL_SELECTOR = 4;
constexpr int ABS_SELECTOR = 15;
constexpr int RANDOM_SELECTOR = 20;
constexpr int CRC_SELECTOR = 21;
constexpr int CALC_SELECTOR = 22;
static_assert(FIRST_REAL_SELECTOR + std::size(REAL_FUNCTIONS) == RANDOM_SELECTOR);

bool isIntegerExpression(int exprType) { return exprType == 1 || exprType == 3; }

// A bound of MATH 20: an integer expression exactly (a double cannot hold every 64-bit bound), a
// real one truncated; 0 when not given.
int64_t rawBound(int slot) {
    EvalState& st = ev();
    if (!slot || !st.argRaw[slot]) return 0;
    if (isIntegerExpression(st.argExprType[slot]))
        return evalInteger(st.argExprType[slot], st.argRaw[slot], st.argLength[slot]);
    return doubleToInt(rawReal(slot));
}

// MATH (60): a function of x (argument 1) and y (argument 2), or of the text (argument 3), into the
// variable of argument 0; the first selector given (4..22) decides
int cmdMath() {
    if (fetchArguments(MATH) < 0) return -1;
    int32_t varNo;
    int64_t element;
    if (!argVariable(argSlot(0), varNo, element)) return 0;
    EvalState& st = ev();
    int selector = 0;
    for (int id = FIRST_REAL_SELECTOR; id <= CALC_SELECTOR && !selector; id++)
        if (st.argSlotOf[id]) selector = id;
    if (!selector) return 0;

    const int xSlot = argSlot(1), ySlot = argSlot(2), textSlot = argSlot(3);
    int64_t value = 0;
    if (selector < RANDOM_SELECTOR) {
        // |x| of an integer expression stays integer (a real would lose the low digits of large values).
        if (selector == ABS_SELECTOR && xSlot && st.argRaw[xSlot] && isIntegerExpression(st.argExprType[xSlot])) {
            int64_t x = evalInteger(st.argExprType[xSlot], st.argRaw[xSlot], st.argLength[xSlot]);
            if (lastEvaluationFailed()) return -1;
            uint64_t u = static_cast<uint64_t>(x);
            return storeIntResult(varNo, element, static_cast<int64_t>(x < 0 ? 0 - u : u)) < 0 ? -1 : 0;
        }
        double x = rawReal(xSlot);
        if (lastEvaluationFailed()) return -1;
        double y = rawReal(ySlot);
        if (lastEvaluationFailed()) return -1;
        double r = REAL_FUNCTIONS[selector - FIRST_REAL_SELECTOR](x, y);
        return storeRealResult(varNo, element, r) < 0 ? -1 : 0;
    }
    if (selector == RANDOM_SELECTOR) {
        int64_t lo = rawBound(xSlot), hi = 0;
        if (!lastEvaluationFailed()) hi = rawBound(ySlot);
        if (lastEvaluationFailed()) return -1;
        value = randomBetween(core::engine().runtime.random, lo, hi);
    } else {
        const char* text = textSlot ? st.argStr[textSlot].get() : "";
        size_t length = textSlot ? static_cast<size_t>(st.argStrLength[textSlot]) : 0;
        if (selector == CRC_SELECTOR)
            value = fs::crc32(text, length);
        else
            evaluateIntegerExpression(text, length, value);   // a malformed text gives 0
    }
    return storeIntResult(varNo, element, value) < 0 ? -1 : 0;
}

// ---- VECTOR_OP (61)

// Element k of an integer variable (a system variable through its reader); other types and
// elements past the end read 0.
int64_t intElement(int32_t varNo, int64_t k) {
    if (varNo < FIRST_USER_VARIABLE) return readSystemInt(varNo, k);
    const VariableRecord* r = userVariable(varNo);
    if (!r || r->varType != VAR_INT || !r->intElements || k < 0 || static_cast<uint64_t>(k) >= r->elementCount)
        return 0;
    return r->intElements[k];
}

double realElement(int32_t varNo, int64_t k) {
    if (varNo < FIRST_USER_VARIABLE) return readSystemReal(varNo, k);
    const VariableRecord* r = userVariable(varNo);
    if (!r || r->varType != VAR_REAL || !r->realElements || k < 0 || static_cast<uint64_t>(k) >= r->elementCount)
        return 0.0;
    return r->realElements[k];
}

// VECTOR_OP (61): a position (X, Y) and a scale pair (SX, SY) from the integer parameters of
// argument 0's variable and the real parameters of argument 1's, into elements 31..34 of the latter
int cmdVectorOp() {
    if (fetchArguments(VECTOR_OP) < 0) return -1;
    int32_t intVar, realVar;
    int64_t unused;
    if (!argVariable(argSlot(0), intVar, unused) || !argVariable(argSlot(1), realVar, unused)) return 0;
    auto A = [&](int k) { return intElement(intVar, k); };
    double R[31];
    for (int k = 0; k <= 30; k++) R[k] = k >= 3 ? realElement(realVar, k) : 0.0;

    double X, Y, SX, SY;
    if (A(7) != 0) {
        X = R[13] - R[18] * R[16] / 100;
        Y = R[14] - R[19] * R[17] / 100;
        SX = R[16];
        SY = R[17];
    } else {
        double D = R[5] + R[30];
        double p = R[20] / 100, q = R[21] / 100;
        double S1 = std::exp2((R[27] - R[8] + D) / 100);
        double S = std::exp2((R[27] - R[15] + D) / 100);
        X = ((R[6] - R[9]) - (R[3] + R[28]) * p) * S1 + R[11] * p + static_cast<double>(A(5)) * 0.5;
        Y = ((R[7] - R[10]) - (R[4] + R[29]) * q) * S1 + R[12] * q + static_cast<double>(A(6)) * 0.5;
        if (A(1) != A(2)) {
            X += R[9] * S1;
            Y += R[10] * S1;
            if (A(4) == 0) {
                X += (R[13] * p - R[18]) * S;
                Y += (R[14] * q - R[19]) * S;
            } else {
                S = std::exp2((R[27] - R[24] + D) / 100);
                X += ((R[13] + R[22]) * p - R[18] - R[25]) * S;
                Y += ((R[14] + R[23]) * q - R[19] - R[26]) * S;
            }
        }
        X += R[18] * (100 - R[16]) * S / 100;
        Y += R[19] * (100 - R[17]) * S / 100;
        SX = R[16] * S;
        SY = R[17] * S;
    }

    const double results[4] = {X, Y, SX, SY};
    const VariableRecord* r = realVar >= FIRST_USER_VARIABLE ? userVariable(realVar) : nullptr;
    for (int j = 0; j < 4; j++) {
        int64_t element = VECTOR_RESULT + j;
        if (realVar >= FIRST_USER_VARIABLE) {
            if (!r || static_cast<uint64_t>(element) >= r->elementCount) continue;
            if (r->varType != VAR_INT && r->varType != VAR_REAL) return core::reportScriptError(101140, 1);
        }
        if (storeRealResult(realVar, element, results[j]) < 0) return -1;
    }
    return 0;
}

// ---- text record

// TEXT_END (81): ends the text block: keeps the first descriptor's first four bytes and length as
// the task's text mark (0 and 0 without one), appends 'E' while the kind stream has room, and yields
// until the record is reset at the task's next turn
int cmdTextEnd() {
    core::Engine& e = core::engine();
    TaskRecord* task = e.tasks.currentTask;
    int32_t i = e.tasks.currentInstruction;
    if (!task || !task->descriptors || !instructionInScript(*task, i))
        return reportInstructionOutsideScript(task ? task->scriptNumber : -1, i, 0);
    task->textMarkWord = 0;
    task->textMarkLength = 0;
    if (task->argCounts[i] > 0) {
        const uint8_t* d = task->descriptors[i];
        task->textMarkWord = readU32(d);
        task->textMarkLength = descriptorLength(d);
    }
    e.runtime.text.pendingReset = 1;
    appendBlockEnd();
    task->textWait = 1;
    return -1;
}

// TEXT_PRINT (112): appends argument 0 as text: an integer in decimal, a real as "%f", a string
// as it is; control and non-ASCII one-byte characters become spaces
int cmdTextPrint() {
    if (fetchArguments(TEXT_PRINT) < 0) return -1;
    EvalState& st = ev();
    int slot = argSlot(0);
    if (!slot || !st.argRaw[slot]) return 0;
    char text[TEXT_BUFFER_SIZE];
    int length = 0;
    switch (st.argExprType[slot]) {
    case 1:
        length = std::snprintf(text, sizeof text, "%" PRId64, evalInteger(1, st.argRaw[slot], st.argLength[slot]));
        break;
    case 2:
        length = std::snprintf(text, sizeof text, "%f", evalReal(2, st.argRaw[slot], st.argLength[slot]));
        break;
    case 3:
        length = evalString(3, st.argRaw[slot], st.argLength[slot], text);
        break;
    default:
        return 0;                           // other expression types append nothing
    }
    if (lastEvaluationFailed()) return -1;
    if (length < 0) length = 0;
    if (length >= static_cast<int>(sizeof text)) length = static_cast<int>(sizeof text) - 1;
    const TextRecord& record = core::engine().runtime.text;
    if (record.textLength + static_cast<uint32_t>(length) > static_cast<uint32_t>(TEXT_PRINT_LIMIT))
        return core::reportScriptError(102000, 1);
    if (length > TEXT_PRINT_MAX) return core::reportScriptError(102030, 1);
    appendPrintedText(text, static_cast<size_t>(length));
    return 0;
}

// SCRIPT_INFO (94): script list information into the variable of argument 5: 0 the source name of
// script index - 1, 1 the script count, 2 the list value at position index, 3 embedded player support
int cmdScriptInfo() {
    if (fetchArguments(SCRIPT_INFO) < 0) return -1;
    int32_t varNo;
    int64_t element;
    if (!argVariable(argSlot(5), varNo, element)) return 0;
    const ScriptState& s = core::engine().scripts;
    int64_t index = argIntOf(argSlot(4));
    int rc = 0;
    if (argSlot(0)) {
        const char* name = index >= 1 && static_cast<uint64_t>(index) <= s.scriptCount ? scriptSourceName(index - 1) : "";
        if (!name) name = "";
        rc = storeTextResult(varNo, element, name, std::strlen(name));
    } else if (argSlot(1)) {
        rc = storeIntResult(varNo, element, s.scriptCount);
    } else if (argSlot(2)) {
        bool inList = index >= 1 && static_cast<uint64_t>(index) <= s.listValues.size();
        rc = storeIntResult(varNo, element, inList ? s.listValues[static_cast<size_t>(index - 1)] : 0);
    } else if (argSlot(3)) {
        rc = storeIntResult(varNo, element, 0);   // no embedded players on this platform
    }
    return rc < 0 ? -1 : 0;
}

}  // namespace

uint8_t variableTypeOf(int32_t varNo) {
    if (varNo < 0) return VAR_UNDEFINED;
    if (varNo < FIRST_USER_VARIABLE) return systemVariableType(varNo);
    const VariableRecord* r = userVariable(varNo);
    return r ? r->varType : static_cast<uint8_t>(VAR_UNDEFINED);
}

void registerRuntimeCommands(HandlerTable& handlers) {
    for (int n : {0, 9, 51, 77, 80, 82, 83, 84}) handlers[n] = cmdNop;
    handlers[SYSTEM_PARAM_SET] = cmdSystemParamSet;
    handlers[15] = cmdArgsCheck<15>;
    handlers[FRAME_RATE_SET] = cmdFrameRateSet;
    handlers[LABEL_EXISTS] = cmdLabelExists;
    handlers[MATH] = cmdMath;
    handlers[VECTOR_OP] = cmdVectorOp;
    handlers[66] = cmdArgsCheck<66>;
    handlers[67] = cmdArgsCheck<67>;
    handlers[68] = cmdArgsCheck<68>;
    handlers[76] = cmdArgsCheck<76>;
    handlers[TEXT_END] = cmdTextEnd;
    handlers[88] = cmdArgsCheck<88>;
    handlers[SCRIPT_INFO] = cmdScriptInfo;
    handlers[99] = cmdArgsCheck<99>;
    handlers[101] = cmdArgsCheck<101>;
    handlers[TEXT_PRINT] = cmdTextPrint;
}

}  // namespace script
