// Fuzz target: the message file reader (ztbin\zte.zbn), then a look-up of a few texts.
#include "fuzz/fuzzEngine.h"

namespace {
host::Engine* gEngine = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Engine& e = fuzzing::engineOnce(gEngine);
    fuzzing::resetRun(e);
    fuzzing::serve(e, "ztbin\\zte.zbn", data, size);
    if (script::loadMessageTexts() == 0) {
        for (int number : {0, 1, 100000, 104010, 901000, 999999}) (void)script::messageText(number);
    }
    return 0;
}
