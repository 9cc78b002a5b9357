// Fuzz target: the runtime configuration reader (ztbin\ztcfg.zbn).
#include "fuzz/fuzzEngine.h"
#include "script/scriptFiles.h"

namespace {
// One engine for the whole fuzzing process, made on the first input.
core::Engine* gEngine = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    // Clears report state and the stop flag left by the previous input.
    fuzzing::resetRun(e);
    fuzzing::serve(e, "ztbin\\ztcfg.zbn", data, size);
    (void)script::loadRuntimeConfiguration();
    return 0;
}
