// Fuzz target: the image sequence reader. Each input is served as a sequence file and loaded into a
// layer of the CG object tree (header, tables and every frame checked against the size, frames
// unscrambled), then the first, a middle and the last frame are shown (JPEG colour and alpha planes
// decoded into the layer).
#include "fuzzEngine.h"
#include "core/objectTree.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "gfx/sequences.h"

namespace {

constinit core::Engine* sequenceEngine = nullptr;     // made on the first input, kept for the run

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(sequenceEngine);
    fuzzing::resetRun(e);
    fuzzing::serve(e, "anim.seq", data, size);
    gfx::CgObject* r = gfx::createLayer("W0/fuzz", 1);
    if (!r) return 0;
    core::ObjectNode* node = core::findObject(e.trees.roots[core::CG_TREE], "W0/fuzz", core::FIND_LEAF);
    if (gfx::loadImageSequence(*r, "anim.seq") < 0 || !r->sequence) return 0;
    const int64_t count = r->sequence->header.frameCount;
    for (int64_t k : {int64_t{0}, count / 2, count - 1}) (void)gfx::showSequenceFrame(node, k);
    gfx::releaseImageSequence(*r);
    return 0;
}
