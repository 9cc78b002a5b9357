// The image sequence commands: CG_SEQUENCE_SET (109) loads a sequence file into a CG object and
// shows one of its frames, CG_SEQUENCE_RELEASE (110) frees it, CG_SEQUENCE_INFO (111) reads its
// frame count or a header value. Names are built and resolved as the layer commands do; all three
// do nothing without argument 0 and report 101250 for an object that does not exist.
#include <string>

#include "core/errors.h"
#include "gfx/cgCommandsLocal.h"
#include "gfx/gfx.h"
#include "gfx/layers.h"
#include "gfx/sequences.h"
#include "script/commandSets.h"
#include "script/runtime.h"
#include "script/variables.h"

namespace gfx {

namespace {

using namespace cgcmd;

constexpr int CG_SEQUENCE_SET = 109, CG_SEQUENCE_RELEASE = 110, CG_SEQUENCE_INFO = 111;
constexpr int A_NAME = 0, A_NUMBER = 1;
constexpr int S_FILE = 2, S_FRAME = 3;                      // CG_SEQUENCE_SET
constexpr int I_RESULT = 2, I_FRAME_COUNT = 3, I_VALUE_A = 4, I_VALUE_B = 5, I_VALUE_C = 6;   // CG_SEQUENCE_INFO

// The command's object (arguments 0 and 1): its node, or null after 101250 or a path report.
core::ObjectNode* commandObject(int command) {
    std::string path;
    const int kind = objectPath(A_NAME, A_NUMBER, path);
    if (kind < 0) return nullptr;
    core::ObjectNode* node = findNode(path, kind);
    if (!cgPayload(node)) {
        core::reportScriptError(101250, 1, script::commandName(command), path);
        return nullptr;
    }
    return node;
}

// CG_SEQUENCE_SET (109): argument 2 loads a sequence file, argument 3 shows a frame of it
int cmdSequenceSet() {
    if (script::fetchArguments(CG_SEQUENCE_SET) < 0) return -1;
    if (!slotOf(A_NAME)) return 0;
    core::ObjectNode* node = commandObject(CG_SEQUENCE_SET);
    if (!node) return -1;
    CgObject& r = *cgPayload(node);
    if (int slot = slotOf(S_FILE)) {
        if (r.isLayerSet) return core::reportScriptError(101280, 1);   // a layer set shows its children
        if (loadImageSequence(r, argText(slot)) < 0) return -1;
    }
    if (int slot = slotOf(S_FRAME)) return showSequenceFrame(node, argInt(slot));
    return 0;
}

// CG_SEQUENCE_RELEASE (110): frees the object's sequence; the last frame shown stays
int cmdSequenceRelease() {
    if (script::fetchArguments(CG_SEQUENCE_RELEASE) < 0) return -1;
    if (!slotOf(A_NAME)) return 0;
    core::ObjectNode* node = commandObject(CG_SEQUENCE_RELEASE);
    if (!node) return -1;
    releaseImageSequence(*cgPayload(node));
    return 0;
}

// CG_SEQUENCE_INFO (111): the frame count (3) or header value A, B or C (4..6) into argument 2
int cmdSequenceInfo() {
    if (script::fetchArguments(CG_SEQUENCE_INFO) < 0) return -1;
    if (!slotOf(A_NAME)) return 0;
    core::ObjectNode* node = commandObject(CG_SEQUENCE_INFO);
    if (!node) return -1;
    const int resultSlot = slotOf(I_RESULT);
    if (!resultSlot) return 0;
    const script::ResultTarget target = script::resultTarget(resultSlot);
    const int32_t varNo = target.varNo;
    const int64_t element = target.element;
    const ImageSequence* s = cgPayload(node)->sequence.get();
    int selector = 0;
    for (int id : {I_FRAME_COUNT, I_VALUE_A, I_VALUE_B, I_VALUE_C})
        if (slotOf(id)) {
            selector = id;
            break;
        }
    if (!s || !selector) {                  // nothing to tell: the empty value of the variable's type
        const uint8_t type = script::variableTypeOf(varNo);
        if (type == script::VAR_STRING) return script::storeTextResult(varNo, element, "", 0);
        if (type == script::VAR_REAL) return script::storeRealResult(varNo, element, 0.0);
        return script::storeIntResult(varNo, element, 0);
    }
    // the frame count is unsigned; A, B and C are signed 32-bit values
    const int64_t value = selector == I_FRAME_COUNT ? int64_t{s->header.frameCount}
                                                    : int64_t{static_cast<int32_t>(s->header.values[selector - I_VALUE_A])};
    return script::storeIntResult(varNo, element, value);
}

}  // namespace

static_assert(script::COMMAND_COUNT == 121);

void registerSequenceCommands(std::array<int (*)(), 121>& handlers) {
    handlers[CG_SEQUENCE_SET] = cmdSequenceSet;
    handlers[CG_SEQUENCE_RELEASE] = cmdSequenceRelease;
    handlers[CG_SEQUENCE_INFO] = cmdSequenceInfo;
}

}  // namespace gfx
