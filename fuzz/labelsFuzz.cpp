// Fuzz target: the label table reader (ztbin\ztl.zbn), then a few look-ups.
#include <cstring>

#include "fuzz/fuzzEngine.h"
#include "script/scriptFiles.h"

namespace {
core::Engine* gEngine = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    fuzzing::resetRun(e);
    fuzzing::serve(e, "ztbin\\ztl.zbn", data, size);
    if (script::loadLabels() == 0) {
        for (const char* name : {"", "a", "SYSTEM_START", "target"}) (void)script::findLabel(name, std::strlen(name));
    }
    return 0;
}
