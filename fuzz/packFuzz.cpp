// Fuzz target: the pack reader. The input is written as data.zpf in the engine's game folder and
// mounted; up to 16 entry names the tool's index reader finds are then loaded through the file
// search, and the tool reads the same entries.
#include <cstdint>
#include <string>

#include "fuzz/fuzzEngine.h"
#include "tools/ztpack/ztpack.h"

namespace {
core::Engine* gEngine = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    fuzzing::resetRun(e);
    e.fs.packagedMode = 0;
    if (platform::writeFileAtomic(e.fs.gameFolder + "data.zpf", data, size) < 0) return 0;
    if (fs::mountPacks() != 0) return 0;

    ztpack::PackIndex index;
    std::string err;
    if (ztpack::readPackIndex(data, size, fs::PackSettings(), index, err) < 0) return 0;
    size_t tried = 0;
    for (const ztpack::EntryInfo& entry : index.entries) {
        if (tried++ == 16) break;
        fs::ResourceLookup lookup;
        (void)fs::loadResource(lookup, entry.name);
        std::vector<uint8_t> contents;
        ztpack::EntryCondition condition;
        (void)ztpack::readEntry(data, size, entry, contents, condition, err);
        fuzzing::resetRun(e);
    }
    return 0;
}
