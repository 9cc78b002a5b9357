// Fuzz target: the message file reader (ztbin\zte.zbn), then a look-up of a few texts.
#include "fuzz/fuzzEngine.h"

namespace {
core::Engine* gEngine = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    fuzzing::resetRun(e);
    fuzzing::serve(e, "ztbin\\zte.zbn", data, size);
    if (core::loadMessageTexts() == 0) {
        for (int number : {0, 1, 100000, 104010, 901000, 999999}) (void)core::messageText(number);
    }
    return 0;
}
