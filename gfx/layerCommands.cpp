// The layer commands: CG_LAYER (1) creates a layer or layer set and sets its properties,
// CG_DELETE (3) deletes one with everything it holds, CG_INFO (4) reads one property into a
// variable. Names are built from argument 0 and the number of argument 1 ("bg", 3 -> "bg.3") and
// resolved in the CG object tree with its default prefix; a name ending in '/' is a layer set.
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <new>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "gfx/cgCommandsLocal.h"
#include "gfx/filters.h"
#include "gfx/gfx.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "platform/platform.h"
#include "script/commandSets.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/variables.h"

namespace gfx {

namespace {

// Command ids, used both as indices into the handler table filled by registerLayerCommands and as
// the id that script::commandName and script::fetchArguments take.
constexpr int CG_LAYER = 1, CG_DELETE = 3, CG_INFO = 4;
// Upper clamp bound for tone and gpuTone, used by the CG_LAYER setters.
constexpr int64_t TONE_MAX = 0x1000000;
// Index into e.runtime.runtimeDefaults that createMissing reads when CG_LAYER names a plain layer
// that does not exist and gives neither file nor share argument; a nonzero value turns that case
// into error 101230.
constexpr int RUNTIME_MISSING_LAYER_IS_ERROR = 1;   // runtime parameter: 0 = a missing layer is ignored

// CG_LAYER argument ids
enum LayerArg : int {
    // Argument ids as passed to slotOf, which returns 0 when the argument is absent; every handler
    // relies on that 0 with the `if (int slot = slotOf(...))` pattern. A_ROTATION1 + 1 and + 2
    // (33, 34) are the second and third angles.
    A_NAME = 0, A_NUMBER = 1, A_VISIBLE = 2, A_OPACITY = 3, A_X = 4, A_Y = 5, A_PRIORITY = 6,
    A_SATURATION = 7, A_TONE = 8, A_WIDTH = 9, A_HEIGHT = 10, A_TEXTURE = 24, A_GPU_LAYER = 25,
    A_GPU_TARGET = 26, A_RENDER_NOW = 27, A_X_HUNDREDTHS = 28, A_Y_HUNDREDTHS = 29, A_SCALE_X = 30,
    A_SCALE_Y = 31, A_ROTATION1 = 32, A_ROTATION_CENTER_X = 35, A_ROTATION_CENTER_Y = 36,
    A_USER3 = 37, A_USER4 = 38, A_USER5 = 39, A_GPU_SATURATION = 40, A_GPU_TONE = 41,
    A_STORED_BYTE = 42, A_CROSS_FADE_PARTNER = 43, A_CROSS_FADE_RATIO = 44, A_REUSE_BUFFER = 45,
    A_FILE = 46, A_SHARE_WITH = 47, A_ALPHA_FROM = 48, A_MASK_PROGRESS = 50, A_MASK = 51,
    A_MASK_NUMBER = 52, A_MASK_SOFTNESS = 53, A_BLEND_MODE = 54, A_USER1 = 56, A_USER2 = 57,
};

// CG_INFO argument ids that are not selectors
constexpr int I_USER1 = 26, I_USER2 = 27, I_WINDOW = 21, I_POSITION = 32, I_RESULT = 33, I_POINT_X = 34,
              I_POINT_Y = 35;

using namespace cgcmd;

// Converts the UTF-8 text to the message code page, shows it and asks the host to stop. It returns
// -1 so a caller can return its result directly as the command's failure.
int stopWithMessage(const char* utf8) {
    std::string text = platform::fromUtf8(utf8, core::MESSAGE_CODE_PAGE);
    core::showSystemMessage("", "%s", text.c_str());
    core::engine().host.stopRequested = true;
    return -1;
}

// Multiplies through uint64_t so an out-of-range x wraps instead of overflowing a signed value;
// for example, x = 5 gives 500 hundredths.
int64_t wrappingTimes100(int64_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) * 100u); }

// Operator codes for real-valued arguments: 0 assign, 1 add, 2 subtract, 3 multiply, 4 divide.
// Dividing by zero and any unknown code keep the old value; for example, op 4 with old 90.0 and
// value 0 stays 90.0.
double applyRealOperator(int op, double old, double value) {
    switch (op) {
    case 0: return value;
    case 1: return old + value;
    case 2: return old - value;
    case 3: return old * value;
    case 4: return value == 0 ? old : old / value;
    default: return old;
    }
}

// A new plain layer's record: a blank 1 × 1 image until something is loaded into it.
CgObject* attachNewRecord(core::ObjectNode* node) {
    // nothrow, so a failed allocation becomes error report 100010 and a null return instead of an
    // exception.
    CgObject* r = new (std::nothrow) CgObject();
    if (!r) {
        core::reportError(100010, 1, "");
        return nullptr;
    }
    // The record is attached to the node with its release before clearing, so if clearCgToBlank
    // fails the record still belongs to the node.
    node->payload = r;
    node->release = releaseCgPayload;
    if (clearCgToBlank(*r) < 0) return nullptr;
    return r;
}

// Step 2 of CG_LAYER: a missing node is created when the arguments allow it. node stays null when
// the command has nothing to do. 0, or -1 after a report.
int createMissing(const std::string& path, int kind, core::ObjectNode*& node, bool& fresh) {
    // Priority comes from A_PRIORITY applied to a base of 0, else from the number argument, else
    // 0; either argument counts as having a priority.
    core::Engine& e = core::engine();
    const int fileSlot = slotOf(A_FILE), shareSlot = slotOf(A_SHARE_WITH);
    const int prioritySlot = slotOf(A_PRIORITY), numberSlot = slotOf(A_NUMBER);
    const bool hasPriority = prioritySlot || numberSlot;
    const int64_t priority = prioritySlot ? script::applyOperator(argOp(prioritySlot), 0, argInt(prioritySlot))
                                          : (numberSlot ? argInt(numberSlot) : 0);
    // kind 1 is the layer-set case: file and share arguments are refused, and only a size or a
    // priority makes a new set.
    if (kind == 1) {
        if (fileSlot || shareSlot) return core::reportScriptError(101280, 1);
        const int widthSlot = slotOf(A_WIDTH), heightSlot = slotOf(A_HEIGHT);
        // Without width, height or priority nothing is created; node stays null and cmdCgLayer
        // returns 0.
        if (!widthSlot && !heightSlot && !hasPriority) return 0;
        int64_t w = widthSlot ? argInt(widthSlot) : 0, h = heightSlot ? argInt(heightSlot) : 0;
        // negative sizes are a pure group; sizes beyond the CG limits fail in the allocation
        w = w < 0 ? 0 : (w > INT32_MAX ? INT32_MAX : w);
        h = h < 0 ? 0 : (h > INT32_MAX ? INT32_MAX : h);
        if (!createCgObject(path, static_cast<int32_t>(w), static_cast<int32_t>(h), priority)) return -1;
        // The node is looked up again by path, because createCgObject's result is only tested for
        // success.
        node = findNode(path, 1);
        fresh = true;
        return 0;
    }
    // A plain layer that does not exist yet needs a file or a share argument; otherwise it is
    // ignored or reported, depending on the runtime default.
    if (!fileSlot && !shareSlot) {
        if (e.runtime.runtimeDefaults[RUNTIME_MISSING_LAYER_IS_ERROR] == 0) return 0;
        return core::reportScriptError(101230, 1, script::commandName(CG_LAYER), path);
    }
    // Creating a plain layer also needs a priority or a number argument, or it fails with 100240.
    if (!hasPriority) return core::reportScriptError(100240, 1, script::commandName(CG_LAYER));
    CgObject* shared = nullptr;
    if (shareSlot) {
        core::ObjectNode* other = findNamed(argText(shareSlot));
        if (!other) return core::reportScriptError(101250, 1, script::commandName(CG_LAYER), argText(shareSlot));
        shared = cgPayload(other);
    }
    node = core::createObject(e.trees.roots[core::CG_TREE], path, false, priority);
    if (!node) return -1;
    fresh = true;
    // A file argument wins over a share argument: the node gets its own blank record, which the
    // later load fills. Only a share without a file makes the node use the other node's record.
    if (fileSlot || !shared) return attachNewRecord(node) ? 0 : -1;
    node->payload = shared;
    node->release = releaseCgPayload;
    // Both nodes now hold the same record through releaseCgPayload; shareCount counts the extra
    // holder.
    shared->shareCount++;
    return 0;
}

// Step 4: the B channel of another object becomes this layer's alpha.
int alphaFromObject(CgObject& r, std::string_view name) {
    // A name that finds no object is not an error; the layer is left unchanged.
    core::ObjectNode* other = findNamed(name);
    if (!other) return 0;
    const CgObject& m = *cgPayload(other);
    // Both images must have pixels and the same size, or the command stops with a message.
    if (m.width != r.width || m.height != r.height || !m.basePixels.data() || !r.basePixels.data())
        return stopWithMessage("レイヤ画像とマスクレイヤ画像のサイズが異なります。");
    const uint64_t count = static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.height);
    uint32_t* p = r.basePixels.data();
    const uint32_t* q = m.basePixels.data();
    // Keeps the layer's low 24 bits and puts the mask's low byte into the top byte; for example, p
    // = 0x00112233 and q = 0x000000AB give 0xAB112233.
    for (uint64_t i = 0; i < count; i++) p[i] = (p[i] & 0x00FFFFFFu) | ((q[i] & 0xFFu) << 24);
    r.hasAlpha = 1;
    r.toneCacheFrame = 0;                   // the tone copy no longer matches
    // Drawing goes back to the base image; prepareTone rebuilds the tone copy on the next
    // composition.
    r.pixels = r.basePixels.data();
    return 0;
}

// Step 7: the loaded image re-framed to width × height: opaque black with the image's top-left
// part that fits. Sizes below 1 leave an empty layer.
int reframe(CgObject& r, int64_t w, int64_t h) {
    // Only the stored sizes change here; the pixel buffer is left as it is. For example, w = 0, h
    // = 50 gives width 0, height 50.
    if (w <= 0 || h <= 0) {
        r.width = r.loadedWidth = static_cast<int32_t>(w < 0 ? 0 : (w > INT32_MAX ? INT32_MAX : w));
        r.height = r.loadedHeight = static_cast<int32_t>(h < 0 ? 0 : (h > INT32_MAX ? INT32_MAX : h));
        return 0;
    }
    CgBuffer buffer;
    const int32_t nw = static_cast<int32_t>(w > INT32_MAX ? INT32_MAX : w);
    const int32_t nh = static_cast<int32_t>(h > INT32_MAX ? INT32_MAX : h);
    if (allocateCgPixels(buffer, nw, nh, nullptr) < 0) return -1;
    uint32_t* out = buffer.data();
    // Every pixel starts opaque black, so anything outside the copied part stays black.
    for (uint64_t i = 0; i < static_cast<uint64_t>(nw) * static_cast<uint64_t>(nh); i++) out[i] = 0xFF000000u;
    // Only the overlap is copied, row by row. For example, a 100 × 80 image reframed to 60 × 120
    // copies 60 × 80, and rows 80..119 stay black.
    const int32_t cw = std::min(nw, r.width), ch = std::min(nh, r.height);
    if (r.basePixels.data())
        for (int32_t y = 0; y < ch; y++)
            std::memcpy(out + static_cast<int64_t>(y) * nw, r.basePixels.data() + static_cast<int64_t>(y) * r.width,
                        static_cast<size_t>(cw) * 4);
    // The new buffer is moved into the record together with its sizes.
    replaceCgPixels(r, std::move(buffer), nw, nh);
    return 0;
}

// Step 6: a layer set's new size; with both sizes positive the buffer is made anew, cleared,
// marked whole and the children composed into it.
int resizeSet(core::ObjectNode* node, CgObject& r, int widthSlot, int heightSlot) {
    auto clamp = [](int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : (v > INT32_MAX ? INT32_MAX : v)); };
    // A size that is not given keeps the current one; a given size is clamped to 0..INT32_MAX.
    int32_t w = widthSlot ? clamp(argInt(widthSlot)) : r.width;
    int32_t h = heightSlot ? clamp(argInt(heightSlot)) : r.height;
    // This first mark covers the set's old area in its parent before the size changes; the second
    // mark, after the change, covers the new area.
    markLayerDirty(node);
    if (w > 0 && h > 0) {
        if (allocateCgPixels(r.basePixels, w, h, nullptr) < 0) return -1;
        // A zeroed buffer is fully transparent; the stale tone copy is dropped because its size no
        // longer matches.
        std::memset(r.basePixels.data(), 0, r.basePixels.wordCount * 4);
        r.pixels = r.basePixels.data();
        r.toneCache = CgBuffer();
    }
    // With a size below 1 the old buffer is kept, but the stored size becomes 0, so the set has no
    // area.
    r.width = r.loadedWidth = w;
    r.height = r.loadedHeight = h;
    if (w > 0 && h > 0) {
        r.dirtyRect = LayerRect{0, 0, w - 1, h - 1};
        r.dirtyRectValid = 1;
        r.changedThisFrame = 1;
        markLayerDirty(node);
        // The children are flattened into the fresh buffer at once; its result (-1 on failure) is
        // the command's result.
        return composeLayerSetInto(node);
    }
    return 0;
}

// CG_LAYER (1)
int cmdCgLayer() {
    core::Engine& e = core::engine();
    if (script::fetchArguments(CG_LAYER) < 0) return -1;
    std::string path;
    // objectPath builds the full name and returns its kind (1 for a set), or a negative value
    // after an error.
    const int kind = objectPath(A_NAME, A_NUMBER, path);
    if (kind < 0) return -1;
    core::ObjectNode* node = findNode(path, kind);
    bool fresh = false, changed = false;
    if (!node) {
        if (createMissing(path, kind, node, fresh) < 0) return -1;
        if (!node) return 0;
        changed = true;
    } else if (int slot = slotOf(A_PRIORITY)) {
        setPriority(node, script::applyOperator(argOp(slot), node->order, argInt(slot)));
        changed = true;
    }
    CgObject* r = cgPayload(node);
    // A node without a record, such as a tree group, cannot be set with CG_LAYER.
    if (!r) return core::reportScriptError(101250, 1, script::commandName(CG_LAYER), path);
    const bool isSet = r->isLayerSet != 0;

    const int fileSlot = slotOf(A_FILE);
    if (fileSlot) {
        if (isSet) return core::reportScriptError(101280, 1);
        // A new node has drawn nothing yet, so only an existing layer's old area is marked before
        // the load replaces its image and size.
        if (!fresh) markLayerDirty(node);
        if (loadCgImage(*r, argText(fileSlot)) < 0) {
            // A failed load stops the engine as well as failing the command.
            e.host.stopRequested = true;
            return -1;
        }
        changed = true;
    }
    if (int slot = slotOf(A_ALPHA_FROM)) {
        if (alphaFromObject(*r, argText(slot)) < 0) return -1;
        changed = true;
    }

    // step 5: mask name, visibility, opacity, position, tone, saturation; a change that moves or
    // hides the layer marks its current area first
    bool oldAreaMarked = fresh;
    // Marks the layer's current area at most once per command, before the first change that can
    // move or hide it; new nodes skip it.
    auto markOld = [&] {
        if (!oldAreaMarked) markNode(node);
        oldAreaMarked = true;
    };
    if (int slot = slotOf(A_MASK)) {
        r->maskLayerName = std::string(argText(slot));
        // The mask number is joined to the mask name the same way the layer's own number is joined
        // to its name.
        if (int n = slotOf(A_MASK_NUMBER)) r->maskLayerName = core::objectNameWithNumber(r->maskLayerName, argInt(n));
        changed = true;
    }
    if (int slot = slotOf(A_VISIBLE)) {
        markOld();
        r->visible = static_cast<uint8_t>(argInt(slot));
        changed = true;
    }
    if (int slot = slotOf(A_OPACITY)) {
        markOld();
        // Opacity is clamped to 0..256, whatever the operator gives.
        r->opacity = static_cast<int16_t>(script::applyOperatorClamped(argOp(slot), r->opacity, argInt(slot), 0, 256));
        changed = true;
    }
    if (int slot = slotOf(A_X)) {
        markOld();
        r->x = script::applyOperator(argOp(slot), r->x, argInt(slot));
        // Setting the whole-pixel x resets the hundredths to match; after this, A_X_HUNDREDTHS, if
        // given, applies to the new value.
        r->xHundredths = wrappingTimes100(r->x);
        changed = true;
    }
    if (int slot = slotOf(A_X_HUNDREDTHS)) {
        markOld();
        r->xHundredths = script::applyOperator(argOp(slot), r->xHundredths, argInt(slot));
        // Integer division truncates toward zero; for example, -150 hundredths gives x = -1.
        r->x = r->xHundredths / 100;
        changed = true;
    }
    if (int slot = slotOf(A_Y)) {
        markOld();
        r->y = script::applyOperator(argOp(slot), r->y, argInt(slot));
        r->yHundredths = wrappingTimes100(r->y);
        changed = true;
    }
    if (int slot = slotOf(A_Y_HUNDREDTHS)) {
        markOld();
        r->yHundredths = script::applyOperator(argOp(slot), r->yHundredths, argInt(slot));
        r->y = r->yHundredths / 100;
        changed = true;
    }
    // Tone and saturation do not move or hide the layer, so the area is not marked here; the mark
    // at the end covers them.
    if (int slot = slotOf(A_TONE)) {
        r->tone = static_cast<uint32_t>(script::applyOperatorClamped(argOp(slot), r->tone, argInt(slot), 0, TONE_MAX));
        changed = true;
    }
    if (int slot = slotOf(A_SATURATION)) {
        r->saturation = static_cast<uint32_t>(script::applyOperatorClamped(argOp(slot), r->saturation, argInt(slot), 0, 256));
        changed = true;
    }

    // steps 6 and 7: sizes
    const int widthSlot = slotOf(A_WIDTH), heightSlot = slotOf(A_HEIGHT);
    // Only an existing set is resized here, since a new set got its size when it was created. A
    // plain layer takes sizes only together with a file; without one they are ignored.
    if (isSet && !fresh && (widthSlot || heightSlot)) {
        if (resizeSet(node, *r, widthSlot, heightSlot) < 0) return -1;
        changed = true;
    } else if (!isSet && fileSlot && (widthSlot || heightSlot)) {
        // Reframing a loaded image needs both sizes, or it fails with 100243.
        if (!widthSlot || !heightSlot) return core::reportScriptError(100243, 1);
        if (reframe(*r, argInt(widthSlot), argInt(heightSlot)) < 0) return -1;
    }

    // step 8: the rest, most of them stored for the GPU renderer
    auto setInt = [&](int id, auto& field, int64_t lo, int64_t hi, bool clamped) {
        int slot = slotOf(id);
        if (!slot) return;
        using T = std::remove_reference_t<decltype(field)>;
        int64_t v = clamped ? script::applyOperatorClamped(argOp(slot), static_cast<int64_t>(field), argInt(slot), lo, hi)
                            : script::applyOperator(argOp(slot), static_cast<int64_t>(field), argInt(slot));
        field = static_cast<T>(v);
        changed = true;
    };
    setInt(A_MASK_PROGRESS, r->maskProgress, 0, 256, true);
    // Softness, blend mode and the stored byte take the raw argument; their operator is not
    // applied.
    if (int slot = slotOf(A_MASK_SOFTNESS)) {
        r->maskSoftness = static_cast<int16_t>(argInt(slot));
        changed = true;
    }
    if (int slot = slotOf(A_BLEND_MODE)) {
        r->blendMode = static_cast<uint8_t>(argInt(slot));   // stored as given; outside 0..18 drawn as 0
        changed = true;
    }
    if (int slot = slotOf(A_GPU_TARGET)) {
        // 1 makes this node the GPU target and 0 clears the target; any other value changes
        // nothing but still counts as a change.
        if (argInt(slot) == 1) e.gfx.gpuTargetLayer = node;
        if (argInt(slot) == 0) e.gfx.gpuTargetLayer = nullptr;
        changed = true;
    }
    setInt(A_SCALE_X, r->scaleX, 0, 0, false);
    setInt(A_SCALE_Y, r->scaleY, 0, 0, false);
    float* angles[3] = {&r->rotationAngle1, &r->rotationAngle2, &r->rotationAngle3};
    for (int k = 0; k < 3; k++) {
        int slot = slotOf(A_ROTATION1 + k);
        if (!slot) continue;
        const script::EvalState& st = ev();
        // Angles are evaluated as reals from the argument's raw text, not through argInt; a failed
        // evaluation ends the command with -1.
        double v = script::evalReal(st.argExprType[slot], st.argRaw[slot], st.argLength[slot]);
        if (script::lastEvaluationFailed()) return -1;
        *angles[k] = static_cast<float>(applyRealOperator(argOp(slot), *angles[k], v));
        changed = true;
    }
    setInt(A_ROTATION_CENTER_X, r->rotationCenterX, 0, 0, false);
    setInt(A_ROTATION_CENTER_Y, r->rotationCenterY, 0, 0, false);
    setInt(A_USER3, r->userValue3, 0, 0, false);
    setInt(A_USER4, r->userValue4, 0, 0, false);
    setInt(A_USER5, r->userValue5, 0, 0, false);
    setInt(A_GPU_SATURATION, r->gpuSaturation, 0, 256, true);
    setInt(A_GPU_TONE, r->gpuTone, 0, TONE_MAX, true);
    if (int slot = slotOf(A_STORED_BYTE)) {
        r->storedByte = static_cast<uint8_t>(argInt(slot));
        changed = true;
    }
    if (int slot = slotOf(A_CROSS_FADE_PARTNER)) {
        r->crossFadePartnerName = std::string(argText(slot));
        changed = true;
    }
    setInt(A_CROSS_FADE_RATIO, r->crossFadeRatio, 0, 256, true);
    // Clamped to 0..1, so reuseBuffer ends up 0 or 1.
    setInt(A_REUSE_BUFFER, r->reuseBuffer, 0, 1, true);
    setInt(A_USER1, r->userValue1, 0, 0, false);
    setInt(A_USER2, r->userValue2, 0, 0, false);
    // 24/25 (GPU layer), 27 (render now): there is no GPU renderer, so nothing is uploaded or drawn

    if (changed) {
        // Any change requests a GPU redraw and marks the layer's area as it is now, after all the
        // updates.
        e.gfx.gpuRedrawRequested = true;
        markNode(node);
    }
    return 0;
}

// CG_DELETE (3)
int cmdCgDelete() {
    if (script::fetchArguments(CG_DELETE) < 0) return -1;
    std::string path;
    const int kind = objectPath(A_NAME, A_NUMBER, path);
    if (kind < 0) return -1;
    core::ObjectNode* node = findNode(path, kind);
    // A missing node, or one without a record, is quietly ignored.
    if (!node || !cgPayload(node)) return 0;
    // The area is marked before deletion, so what lay underneath is drawn again.
    markNode(node);
    core::deleteSubtree(node);              // every release forgets its node (forgetCgNode)
    return 0;
}

// The child at `position` counted from the front (1 = front-most), or null.
core::ObjectNode* childFromFront(core::ObjectNode* node, int64_t position) {
    // The compositor draws children from first to last, so the last child is front-most; for
    // example, with 4 children, position 1 is childAt(4) and position 4 is childAt(1).
    if (position < 1 || position > node->childCount) return nullptr;
    return core::childAt(node, static_cast<int>(node->childCount - position + 1));
}

// The pixel of r's image at image coordinates (x, y), or false outside.
bool imagePixel(const CgObject& r, int64_t x, int64_t y, uint32_t& out) {
    // Reads r.pixels, which points at the tone copy when one is in use, so the value is the
    // displayed color.
    if (!r.pixels || x < 0 || y < 0 || x >= r.width || y >= r.height) return false;
    out = r.pixels[y * r.width + x];
    return true;
}

// Selectors 21..23: the layer's pixel under a point of a window's client area. -1 outside.
int windowPixel(core::ObjectNode* node, const CgObject& r, int selector, int64_t& out) {
    core::Engine& e = core::engine();
    const int windowSlot = slotOf(I_WINDOW);
    // The window index is checked against 0..MAX_WINDOWS-1 before it is used as an array index.
    int64_t window = argInt(windowSlot);
    if (window < 0 || window >= core::MAX_WINDOWS)
        return core::reportScriptError(101000, 1, script::commandName(CG_INFO), script::argumentName(CG_INFO, I_WINDOW),
                                       window, 0, core::MAX_WINDOWS - 1);
    const core::WindowRecord& w = e.host.windows[window];
    // A missing point coordinate falls back to the window's mouse position.
    int64_t px = slotOf(I_POINT_X) ? argInt(slotOf(I_POINT_X)) : w.mouseX;
    int64_t py = slotOf(I_POINT_Y) ? argInt(slotOf(I_POINT_Y)) : w.mouseY;
    out = -1;
    // A point outside the window's client area gives -1 without looking at any layer.
    if (px < 0 || py < 0 || px >= w.width || py >= w.height) return 0;
    // Subtracts the offset of the node and of each ancestor with a record, but not the root. For
    // example, a layer at (10, 20) in a set at (100, 0) turns window point (150, 30) into image
    // point (40, 10).
    for (core::ObjectNode* n = node; n && n->parent; n = n->parent) {
        if (const CgObject* nr = cgPayload(n)) {
            px -= nr->x;
            py -= nr->y;
        }
    }
    uint32_t p;
    if (!imagePixel(r, px, py, p)) return 0;
    // 21 gives the RGB bits, 22 the alpha byte, 23 the whole pixel.
    out = selector == 21 ? (p & 0xFFFFFF) : (selector == 22 ? (p >> 24) : p);
    return 0;
}

// Selector 25: one edge of the box of pixels whose alpha is above the threshold; -1 when none.
int64_t alphaBound(const CgObject& r, int edge, int64_t threshold) {
    // Scans the whole image; only an alpha strictly above the threshold counts. Edge 1..4 selects
    // top, bottom, left or right, and any other edge gives -1.
    if (!r.pixels) return -1;
    int64_t top = -1, bottom = -1, left = -1, right = -1;
    for (int64_t y = 0; y < r.height; y++)
        for (int64_t x = 0; x < r.width; x++) {
            if ((r.pixels[y * r.width + x] >> 24) <= threshold) continue;
            if (top < 0) top = y;
            bottom = y;
            if (left < 0 || x < left) left = x;
            if (x > right) right = x;
        }
    switch (edge) {
    case 1: return top;
    case 2: return bottom;
    case 3: return left;
    case 4: return right;
    default: return -1;
    }
}

// CG_INFO (4)
int cmdCgInfo() {
    if (script::fetchArguments(CG_INFO) < 0) return -1;
    const int resultSlot = slotOf(I_RESULT);
    std::string path;
    const int kind = objectPath(A_NAME, A_NUMBER, path);
    if (kind < 0) return -1;
    // Arguments are fetched and the name is checked even when no result variable is given; in that
    // case nothing is stored.
    if (!resultSlot) return 0;
    const script::ResultTarget target = script::resultTarget(resultSlot);
    const int32_t varNo = target.varNo;
    const int64_t element = target.element;
    const uint8_t varType = script::variableTypeOf(varNo);
    auto number = [&](int64_t v) { return script::storeIntResult(varNo, element, v); };
    auto text = [&](std::string_view s) { return script::storeTextResult(varNo, element, s.data(), s.size()); };

    core::ObjectNode* node = findNode(path, kind);
    const CgObject* r = cgPayload(node);
    if (!r) {
        // A missing layer stores a zero value that fits the variable's type: an empty text, 0.0 or
        // 0.
        if (varType == script::VAR_STRING) return text("");
        if (varType == script::VAR_REAL) return script::storeRealResult(varNo, element, 0.0);
        return number(0);
    }
    // the selectors in the order they are looked for (28 before 26 and 27, which are its inputs)
    static constexpr int ORDER[] = {2, 3, 4, 9, 10, 11, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                    28, 26, 27, 29, 30, 31, 21, 22, 23, 24, 25};
    // The first selector in ORDER that is present wins; with none present, the default case stores
    // 0.
    int selector = 0;
    for (int id : ORDER)
        if (slotOf(id)) {
            selector = id;
            break;
        }
    const int positionSlot = slotOf(I_POSITION);
    // Position counts children from the front and defaults to 1.
    const int64_t position = positionSlot ? argInt(positionSlot) : 1;
    switch (selector) {
    // Selector 2 asks whether the layer exists; it always stores 1 here, because a missing layer
    // was handled above.
    case 2: return number(1);
    case 3: return number(r->visible);
    case 4: return number(r->opacity);
    case 9: return number(r->maskProgress);
    case 10: return text(r->maskLayerName);
    case 11: return number(r->maskSoftness);
    case 5: return number(r->x);
    case 6: return number(r->y);
    case 7: return number(node->order);
    case 12: return number(r->blendMode);
    case 13: return number(r->width);
    case 14: return number(r->height);
    case 15: return number(r->scaleX);
    case 16: return number(r->scaleY);
    case 17: return number(r->userValue3);
    case 18: return number(r->userValue4);
    case 19: return number(r->userValue5);
    case 20: return number(r->contentKind);
    case 28: {
        const int s1 = slotOf(I_USER1), s2 = slotOf(I_USER2);
        if (!s1) return number(0);
        // Searches from the given position toward the back for the first child whose userValue1
        // matches (and userValue2 too when I_USER2 is given); it stores that position, or 0 if
        // none matches.
        for (int64_t p = position < 1 ? 1 : position; p <= node->childCount; p++) {
            const CgObject* cr = cgPayload(childFromFront(node, p));
            if (cr && cr->userValue1 == argInt(s1) && (!s2 || cr->userValue2 == argInt(s2))) return number(p);
        }
        return number(0);
    }
    case 26: return number(r->userValue1);
    case 27: return number(r->userValue2);
    case 29: return number(node->childCount);
    case 30: {
        core::ObjectNode* c = childFromFront(node, position);
        // A position out of range stores an empty text.
        return text(c ? std::string_view(c->name) : std::string_view());
    }
    case 31: {
        core::ObjectNode* c = childFromFront(node, position);
        const CgObject* cr = cgPayload(c);
        return number(cr ? cr->isLayerSet : 0);
    }
    case 21:
    case 22:
    case 23: {
        int64_t v = -1;
        if (windowPixel(node, *r, selector, v) < 0) return -1;
        return number(v);
    }
    case 24: {
        const int sx = slotOf(I_POINT_X), sy = slotOf(I_POINT_Y);
        // Selector 24 reads image coordinates, not window coordinates, and needs both point
        // arguments.
        if (!sx || !sy) return core::reportScriptError(101295, 1);
        uint32_t p;
        return number(imagePixel(*r, argInt(sx), argInt(sy), p) ? static_cast<int64_t>(p & 0xFFFFFF) : -1);
    }
    case 25: {
        const int ty = slotOf(I_POINT_Y);
        // The selector's own argument gives the edge, and I_POINT_Y doubles as the alpha
        // threshold, defaulting to 0.
        return number(alphaBound(*r, static_cast<int>(argInt(slotOf(25))), ty ? argInt(ty) : 0));
    }
    default: return number(0);
    }
}

}  // namespace

// Ties the handler table's size of 121 to the command count, so the two cannot drift apart.
static_assert(script::COMMAND_COUNT == 121);

// Fills only the three layer commands' entries; other entries are left for other registrations.
void registerLayerCommands(std::array<int (*)(), 121>& handlers) {
    handlers[CG_LAYER] = cmdCgLayer;
    handlers[CG_DELETE] = cmdCgDelete;
    handlers[CG_INFO] = cmdCgInfo;
}

}  // namespace gfx
