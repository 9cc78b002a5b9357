// Fuzz target: the expression evaluator, the input taken as expression code and evaluated in
// each of the four modes (integer, real, integer text, real text) over a fresh variable table.
#include "fuzz/fuzzEngine.h"
#include "script/eval.h"
#include "script/variables.h"

namespace {
core::Engine* gEngine = nullptr;
char gText[script::TEXT_BUFFER_SIZE];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    if (size > UINT32_MAX) return 0;
    if (script::allocateVariableTable(2000) < 0) return 0;
    for (int mode : {script::EVAL_INT, script::EVAL_REAL, script::EVAL_INT_TEXT, script::EVAL_REAL_TEXT}) {
        fuzzing::resetRun(e);
        (void)script::evaluate(data, static_cast<uint32_t>(size), mode, gText);
    }
    return 0;
}
