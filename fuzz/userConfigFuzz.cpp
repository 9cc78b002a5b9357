// Fuzz target: the player's settings reader, the input written as ztcfg.dat into the game folder
// (an empty temporary folder made once per run).
#include <fstream>

#include "fuzz/fuzzEngine.h"
#include "persist/userConfig.h"

namespace {
core::Engine* gEngine = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    fuzzing::resetRun(e);
    {
        std::ofstream out(e.host.gameFolder + "ztcfg.dat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    e.config = persist::ConfigState{};
    (void)persist::readUserConfiguration();
    return 0;
}
