// Fuzz target: the save loader. The input is a save image (a file's or a memory slot's bytes);
// every block its table names, and a few it does not, is loaded into variables of each type, a CG
// object and the memory slots; then a prepared block is merged into it as DATA_SAVE would.
#include "core/objectTree.h"
#include "fuzz/fuzzEngine.h"
#include "gfx/layers.h"
#include "persist/saveLocal.h"
#include "script/variables.h"

namespace {

core::Engine* gEngine = nullptr;
constexpr int INTS = 1000, REAL = 1001, TEXTS = 1002, GRID = 1003;

// Variables and the CG object the loads go into, made anew for every input.
void makeTargets() {
    static_cast<void>(script::allocateVariableTable(2000));
    const int64_t three[] = {3}, grid[] = {2, 3};
    script::declareVariable(INTS, script::VAR_INT, 1, three, 1, 0, nullptr, 0);
    script::declareVariable(REAL, script::VAR_REAL, 0, nullptr, 0, 1.0, nullptr, 0);
    script::declareVariable(TEXTS, script::VAR_STRING, 1, three, 0, 0, "x", 1);
    script::declareVariable(GRID, script::VAR_INT, 2, grid, 0, 0, nullptr, 0);
    gfx::createLayer("W0/target", 1, 2, 2);
}

persist::LoadTarget targetFor(int block) {
    persist::LoadTarget t;
    switch (block % 6) {
        case 0: t.varNo = INTS, t.whole = true; break;
        case 1: t.varNo = TEXTS, t.whole = true; break;
        case 2: t.varNo = REAL; break;
        case 3: t.varNo = TEXTS, t.element = 2; break;
        case 4: t.cg = true, t.cgPath = "W0/target"; break;
        default: t.varNo = GRID, t.whole = true; break;
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    if (!e.trees.roots[core::CG_TREE] && core::createTrees(e.trees) < 0) return 0;
    makeTargets();
    for (int block = 1; block <= persist::BLOCK_COUNT; block++) {
        const size_t entry = persist::FILE_HEADER_SIZE + 4 * size_t(block - 1);
        const bool named = size >= entry + 4 && persist::readU32(data + entry) != 0;
        if (!named && block > 3 && block != persist::ARCHIVE_BLOCK) continue;
        fuzzing::resetRun(e);
        persist::loadBlock(data, size, block, targetFor(block), "save\\fuzz.sd");
    }
    // the merge walk of DATA_SAVE over the same bytes
    fuzzing::resetRun(e);
    persist::SaveState& s = persist::saveState();
    for (auto& b : s.prepared) b.clear();
    s.prepared[2] = {0, 1, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0};
    persist::ByteBuffer out;
    persist::mergeFileImage(s, data, size, out);
    s.prepared[2].clear();
    return 0;
}
