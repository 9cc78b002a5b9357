// Fuzz target: the command definition reader (ztbin\ztc.zbn).
#include "fuzz/fuzzEngine.h"
#include "script/commands.h"

namespace {
// Created by engineOnce on the first input and reused for every later one.
core::Engine* gEngine = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    fuzzing::resetRun(e);
    // Replaces the previous input served under this name.
    fuzzing::serve(e, "ztbin\\ztc.zbn", data, size);
    (void)script::loadCommandDefinitions();
    return 0;
}
