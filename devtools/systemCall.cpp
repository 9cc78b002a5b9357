// SYSTEM_CALL (116): numbered development and system functions. Argument 0 is the function number,
// argument 1 the result variable, arguments 6..8 the texts S1..S3. Numbers without a function here
// (and numbers beyond 32 bits) do nothing.
#include <cstdint>

#include "core/engine.h"
#include "core/errors.h"
#include "devtools/devtools.h"
#include "script/commandSets.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/variables.h"

namespace devtools {

namespace {

constexpr int SYSTEM_CALL = 116;
constexpr int64_t ENGINE_VERSION = 502;     // the answer of function 1

enum Function : int64_t {
    FN_VERSION = 1,                         // result = 502
    FN_DELETE_LOG = 51,                     // delete the debug log
    FN_APPEND_LOG = 52,                     // append S1 to the debug log
};

// 1: the engine version into the result variable (a string variable is refused with 101140)
int versionInto() {
    script::EvalState& st = core::engine().eval;
    int slot = script::argSlot(1);
    if (!slot || st.argVarTarget[slot] < 0) return 0;
    int32_t varNo = st.argVarTarget[slot];
    if (script::variableTypeOf(varNo) == script::VAR_STRING) return core::reportScriptError(101140, 1);
    return script::storeIntResult(varNo, st.argVarIndex[slot], ENGINE_VERSION) < 0 ? -1 : 0;
}

// 52: S1 goes into the log as data; a "%" in it is never read as a conversion.
int appendS1() {
    script::EvalState& st = core::engine().eval;
    int slot = script::argSlot(6);
    std::string_view s1;
    if (slot && st.argStr[slot]) s1 = std::string_view(st.argStr[slot].get(), static_cast<size_t>(st.argStrLength[slot]));
    appendDebugLog(s1, true);
    return 0;
}

// SYSTEM_CALL (116): runs function argument 0
int cmdSystemCall() {
    if (script::fetchArguments(SYSTEM_CALL) < 0) return -1;
    int slot = script::argSlot(0);
    int64_t function = slot ? core::engine().eval.argInt[slot] : 0;
    switch (function) {
    case FN_VERSION: return versionInto();
    case FN_DELETE_LOG:
        deleteDebugLog();
        return 0;
    case FN_APPEND_LOG: return appendS1();
    default: return 0;
    }
}

}  // namespace

}  // namespace devtools

namespace script {

void registerDevelopmentCommands(HandlerTable& handlers) { handlers[116] = devtools::cmdSystemCall; }

}  // namespace script
