// Fuzz target: the variable definition file (ztbin\ztv.zbn) and the declarations it makes.
#include "fuzz/fuzzEngine.h"
#include "script/variables.h"

namespace {
core::Engine* gEngine = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    fuzzing::resetRun(e);
    if (script::allocateVariableTable(2000) < 0) return 0;
    fuzzing::serve(e, "ztbin\\ztv.zbn", data, size);
    (void)script::loadVariableDefinitions();
    return 0;
}
