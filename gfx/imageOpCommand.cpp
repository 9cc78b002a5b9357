// CG_IMAGE_OP (2): one image operation on a CG object, chosen by the first selector argument
// present. This file resolves the source and the destinations, evaluates the values and the
// rectangle, picks the selector and runs the filters, fills, text, copies and exchanges; the
// geometry and the operations between two images are in imageOpPixels.cpp.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "gfx/cgCommandsLocal.h"
#include "gfx/filters.h"
#include "gfx/gfx.h"
#include "gfx/imageOpLocal.h"
#include "gfx/layers.h"
#include "gfx/text.h"
#include "script/commandSets.h"
#include "script/commands.h"
#include "script/eval.h"
#include "script/runtime.h"

namespace gfx::imageop {

using namespace cgcmd;

namespace {

constexpr int FONT_SLOT_LAST = 7;           // slots 0..7
constexpr int64_t NO_MAXIMUM = -1;

// The selectors in the order they are looked for. 63 and 64 do their work and let the search go on.
constexpr int SELECTOR_ORDER[] = {
    S_SCALE_NEAREST, S_SCALE_BILINEAR, S_SCALE_BICUBIC, S_SCALE_POOL, S_SCALE_WEIGHTED, S_ROTATE, S_ROTATE_SMOOTH,
    S_SATURATION, S_TONE, S_SEPIA, S_BRIGHTNESS, S_THRESHOLD, S_FLIP, S_MIRROR, S_MOSAIC, S_BLUR, S_BLUR_H,
    S_BLUR_V, S_BOX_BLUR, S_SOFT_SHADOW, S_BOX_SHADOW, S_SCATTER, S_WAVE_H, S_WAVE_V, S_WAVE, S_SWIRL,
    S_NEGATIVE, S_FILL, S_SET_ALPHA, S_FILL_ALPHA, S_ALPHA_RAMP, S_FONT_SLOT, S_DRAW_TEXT, S_MERGE,
    S_MERGE_FADED, S_MIX, S_NOTHING, S_KEEP_DIFFERENT, S_KEEP_EQUAL, S_TRIM, S_CANVAS, S_COPY_ALL, S_COPY,
    S_EXCHANGE, S_EXCHANGE_ALL, S_GPU_UPLOAD, S_GPU_RENDER,
};
static_assert(std::size(SELECTOR_ORDER) == 47, "every selector 24..70 is looked for once");

// The selectors that run one filter code on the source rectangle.
struct FilterSelector {
    int selector;
    int code;                               // FilterCode
    int64_t maximum;                        // the largest V, or NO_MAXIMUM
    int rectError;                          // error for rectangle arguments, 0 when they are allowed
};
constexpr FilterSelector FILTER_SELECTORS[] = {
    {S_SATURATION, FILTER_SATURATION, 256, 0},
    {S_TONE, FILTER_TONE, 0xFFFFFF, 0},
    {S_SEPIA, FILTER_SEPIA, 0xFFFFFF, 0},
    {S_BRIGHTNESS, FILTER_BRIGHTNESS, 256, 0},
    {S_THRESHOLD, FILTER_THRESHOLD, 256, 0},
    {S_FLIP, FILTER_FLIP, 1, 0},
    {S_MIRROR, FILTER_MIRROR, 1, 0},
    {S_MOSAIC, FILTER_MOSAIC, 256, 101283},
    {S_BLUR, FILTER_WEIGHTED_BLUR, 256, 0},
    {S_BLUR_H, FILTER_BOX_BLUR_H, 256, 0},
    {S_BLUR_V, FILTER_BOX_BLUR_V, 256, 0},
    {S_BOX_BLUR, FILTER_BOX_BLUR, 256, 0},
    {S_SOFT_SHADOW, FILTER_SOFT_SHADOW, 256, 0},
    {S_BOX_SHADOW, FILTER_BOX_SHADOW, 256, 0},
    {S_SCATTER, FILTER_SCATTER, 256, 101284},
    {S_WAVE_H, FILTER_WAVE_H, NO_MAXIMUM, 0},
    {S_WAVE_V, FILTER_WAVE_V, NO_MAXIMUM, 0},
    {S_WAVE, FILTER_WAVE_HV, NO_MAXIMUM, 0},
    {S_SWIRL, FILTER_SWIRL, NO_MAXIMUM, 0},
    {S_NEGATIVE, FILTER_NEGATIVE, 1, 0},
    {S_FILL, FILTER_FILL_COLOUR, NO_MAXIMUM, 0},
    {S_SET_ALPHA, FILTER_FILL_ALPHA, NO_MAXIMUM, 0},
    {S_FILL_ALPHA, FILTER_FILL_PIXEL, NO_MAXIMUM, 0},
    {S_ALPHA_RAMP, FILTER_ALPHA_RAMP, NO_MAXIMUM, 0},
    {S_COPY_ALL, FILTER_COPY_ATTRIBUTES, NO_MAXIMUM, 0},
    {S_COPY, FILTER_COPY, NO_MAXIMUM, 0},
};

const FilterSelector* filterSelector(int selector) {
    for (const FilterSelector& f : FILTER_SELECTORS)
        if (f.selector == selector) return &f;
    return nullptr;
}

int32_t toInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int64_t wrappingTimes100(int64_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) * 100u); }

uint32_t engineRandom(void* context) { return script::nextRandom(*static_cast<script::RandomGenerator*>(context)); }

// A layer set's buffer made from its children, and the whole set marked for recomposition.
int flattenLayerSet(core::ObjectNode* node, CgObject& r) {
    if (composeLayerSetInto(node) < 0) return -1;
    if (r.width > 0 && r.height > 0) {
        r.dirtyRect = LayerRect{0, 0, r.width - 1, r.height - 1};
        r.dirtyRectValid = 1;
        r.changedThisFrame = 1;
    }
    markLayerDirty(node);
    return 0;
}

// Step 2: each destination given is found or created as a plain layer of priority 1.
int resolveDestinations(ImageOp& op) {
    for (int k = 0; k < MAX_DESTINATIONS; k++) {
        const int nameId = O_DESTINATION + k, numberId = O_DESTINATION_NUMBER + k;
        if (!slotOf(nameId)) continue;
        std::string path;
        const int kind = objectPath(nameId, numberId, path);
        if (kind < 0) return -1;
        if (kind == 1) return core::reportScriptError(101291, 1, script::commandName(CG_IMAGE_OP), path);
        core::ObjectNode* node = findNode(path, kind);
        if (!cgPayload(node)) {
            if (node) return core::reportScriptError(101250, 1, script::commandName(CG_IMAGE_OP), path);
            if (!createLayer(path, 1, 1, 1)) return -1;
            node = findNode(path, kind);
        }
        markLayerDirty(node);
        op.destNode[k] = node;
        op.dest[k] = cgPayload(node);
    }
    return 0;
}

// An integer expression argument (its own type decides how it is evaluated); 0 when absent.
int evaluateValue(int id, int64_t& out) {
    out = 0;
    const int slot = slotOf(id);
    if (!slot) return 0;
    const script::EvalState& st = ev();
    out = script::evalInteger(st.argExprType[slot], st.argRaw[slot], st.argLength[slot]);
    return script::lastEvaluationFailed() ? -1 : 0;
}

// Step 3: V, V2 and the rectangle with its defaults (the whole image; hundredths 100 × pixels).
int evaluateValues(ImageOp& op) {
    if (evaluateValue(O_VALUE, op.value) < 0 || evaluateValue(O_VALUE2, op.value2) < 0) return -1;
    const int64_t defaults[4] = {0, 0, int64_t(op.source->width) - 1, int64_t(op.source->height) - 1};
    int64_t* pixels[4] = {&op.x0, &op.y0, &op.x1, &op.y1};
    int64_t* hundredths[4] = {&op.hx0, &op.hy0, &op.hx1, &op.hy1};
    for (int k = 0; k < 4; k++) {
        const int pixelSlot = slotOf(O_X0 + k), hundredthSlot = slotOf(O_X0_HUNDREDTHS + k);
        *pixels[k] = pixelSlot ? argInt(pixelSlot) : defaults[k];
        *hundredths[k] = hundredthSlot ? argInt(hundredthSlot) : wrappingTimes100(*pixels[k]);
        op.marginGiven[k] = pixelSlot != 0;
        op.rectGiven = op.rectGiven || pixelSlot || hundredthSlot;
    }
    return 0;
}

// The rectangle clamped to the source image (empty when it lies outside).
PixelRect clampedRect(const ImageOp& op) {
    const int64_t w = op.source->width, h = op.source->height;
    PixelRect r;
    r.x0 = int32_t(std::clamp<int64_t>(op.x0, 0, std::max<int64_t>(w, 0)));
    r.y0 = int32_t(std::clamp<int64_t>(op.y0, 0, std::max<int64_t>(h, 0)));
    r.x1 = int32_t(std::clamp<int64_t>(op.x1, -1, w - 1));
    r.y1 = int32_t(std::clamp<int64_t>(op.y1, -1, h - 1));
    return r;
}

// 63: the font slot the drawing selectors use.
int selectSlot(int64_t slot) {
    if (slot < 0 || slot > FONT_SLOT_LAST) return reportRange(S_FONT_SLOT, slot, 0, FONT_SLOT_LAST);
    selectFontSlot(static_cast<int>(slot));
    return 0;
}

// 64: the text of argument 11 drawn into the source, one character at a time from (x0, y0).
int drawText(ImageOp& op) {
    const int slot = slotOf(O_TEXT);
    if (!slot) return 0;
    // a copy: drawing may evaluate nothing, but the argument buffers belong to the fetch
    const std::string text(argText(slot));
    int64_t x = op.x0;
    const int32_t y = toInt32(op.y0);
    const int thickness = toInt32(op.value);
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        const size_t length = (lead >= 0x81 && lead <= 0xFE && i + 1 < text.size()) ? 2 : 1;
        // a lone lead byte at the end is drawn as a one-byte character: hand it over alone
        const char single[2] = {text[i], '\0'};
        const char* character = length == 2 ? text.data() + i : single;
        x += drawSlotGlyph(character, thickness, toInt32(x), y, *op.sourceNode);
        i += length;
    }
    markNode(op.sourceNode);
    return 0;
}

// A filter selector: its range and rectangle checks, then the filter into the target.
int runFilter(ImageOp& op, const FilterSelector& f) {
    if (f.maximum != NO_MAXIMUM && (op.value < 0 || op.value > f.maximum)) return reportRange(O_VALUE, op.value, 0, f.maximum);
    if (f.rectError && op.rectGiven) return core::reportScriptError(f.rectError, 1);
    if ((f.code == FILTER_COPY || f.code == FILTER_COPY_ATTRIBUTES) && !op.destNode[0])
        return core::reportScriptError(101296, 1, script::argumentName(CG_IMAGE_OP, op.selector));
    FilterArgs args;
    // colours and pixels keep their low 32 bits; levels, radii, amplitudes and columns are clamped
    const bool pixelValue = op.selector == S_FILL || op.selector == S_SET_ALPHA || op.selector == S_FILL_ALPHA;
    args.value = pixelValue ? static_cast<int32_t>(static_cast<uint32_t>(op.value)) : toInt32(op.value);
    args.value2 = toInt32(op.value2);
    args.random = RandomSource{engineRandom, &core::engine().runtime.random};
    if (applyFilter(f.code, *op.source, clampedRect(op), args, op.target()) < 0) return -1;
    // the fills: a selector value above 1 says the image now carries alpha
    if (op.selector >= S_FILL && op.selector <= S_ALPHA_RAMP && op.selectorValue > 1) op.source->hasAlpha = 1;
    return 0;
}

// 67, 68: source and destination trade names, priorities and positions (68: also the drawing fields).
int runExchange(ImageOp& op) {
    if (op.rectGiven) return core::reportScriptError(101281, 1);
    if (!op.destNode[0]) return core::reportScriptError(101297, 1);
    core::ObjectNode* a = op.sourceNode;
    core::ObjectNode* b = op.destNode[0];
    if (a == b) return 0;
    CgObject& ra = *op.source;
    CgObject& rb = *op.dest[0];
    markNode(a);
    markNode(b);
    core::exchangeObjectNames(a, b);
    swapPriorities(a, b);
    std::swap(ra.x, rb.x);
    std::swap(ra.y, rb.y);
    std::swap(ra.xHundredths, rb.xHundredths);
    std::swap(ra.yHundredths, rb.yHundredths);
    if (op.selector == S_EXCHANGE_ALL) {
        std::swap(ra.visible, rb.visible);
        std::swap(ra.opacity, rb.opacity);
        std::swap(ra.maskProgress, rb.maskProgress);
        std::swap(ra.maskSoftness, rb.maskSoftness);
        std::swap(ra.blendMode, rb.blendMode);
    }
    markNode(a);
    markNode(b);
    return 0;
}

int runSelector(ImageOp& op) {
    switch (op.selector) {
    case S_SCALE_NEAREST: case S_SCALE_BILINEAR: case S_SCALE_BICUBIC: case S_SCALE_POOL: case S_SCALE_WEIGHTED:
        return runScale(op);
    case S_ROTATE: case S_ROTATE_SMOOTH: return runRotate(op);
    case S_MERGE: case S_MERGE_FADED: return runMerge(op);
    case S_MIX: return runMix(op);
    case S_KEEP_DIFFERENT: case S_KEEP_EQUAL: return runKeep(op);
    case S_TRIM: return runTrim(op);
    case S_CANVAS: return runCanvas(op);
    case S_EXCHANGE: case S_EXCHANGE_ALL: return runExchange(op);
    case S_NOTHING: return 0;
    case S_GPU_UPLOAD: case S_GPU_RENDER: return 0;   // only the GPU renderer does these; there is none
    default:
        if (const FilterSelector* f = filterSelector(op.selector)) return runFilter(op, *f);
        return 0;
    }
}

// CG_IMAGE_OP (2)
int cmdCgImageOp() {
    if (script::fetchArguments(CG_IMAGE_OP) < 0) return -1;
    ImageOp op;
    std::string path;
    const int kind = objectPath(O_SOURCE, O_SOURCE_NUMBER, path);
    if (kind < 0) return -1;
    op.sourceNode = findNode(path, kind);
    op.source = cgPayload(op.sourceNode);
    if (!op.source) return 0;
    if (op.source->isLayerSet && flattenLayerSet(op.sourceNode, *op.source) < 0) return -1;
    if (resolveDestinations(op) < 0) return -1;
    if (evaluateValues(op) < 0) return -1;

    bool anySelector = false;
    for (int id : SELECTOR_ORDER) {
        const int slot = slotOf(id);
        if (!slot) continue;
        anySelector = true;
        if (id == S_FONT_SLOT) {
            if (selectSlot(argInt(slot)) < 0) return -1;
            continue;
        }
        if (id == S_DRAW_TEXT) {
            if (drawText(op) < 0) return -1;
            continue;
        }
        op.selector = id;
        op.selectorValue = argInt(slot);
        break;
    }
    if (!anySelector) {
        selectFontSlot(0);
        return 0;
    }
    if (!op.selector) return 0;
    core::ObjectNode* target = op.targetNode();
    markNode(target);                       // the area it covers now, before its size may change
    const int rc = runSelector(op);
    markNode(target);
    return rc < 0 ? -1 : 0;
}

}  // namespace

int reportRange(int argId, int64_t value, int64_t min, int64_t max) {
    return core::reportScriptError(101000, 1, script::commandName(CG_IMAGE_OP), script::argumentName(CG_IMAGE_OP, argId),
                                   value, min, max);
}

int copyWholeImage(const CgObject& from, CgObject& object) {
    if (&from == &object) return 0;
    const bool usable = from.basePixels.data() && from.width > 0 && from.height > 0 &&
                        from.basePixels.wordCount >= uint64_t(from.width) * uint64_t(from.height);
    if (!usable) return 0;
    CgBuffer buffer;
    if (allocateCgPixels(buffer, from.width, from.height, nullptr) < 0) return -1;
    const uint64_t count = uint64_t(from.width) * uint64_t(from.height);
    std::memcpy(buffer.data(), from.basePixels.data(), count * 4);
    std::memset(buffer.data() + count, 0, (size_t(from.width) + 1) * 4);
    const uint8_t hasAlpha = from.hasAlpha;
    replaceCgPixels(object, std::move(buffer), from.width, from.height);
    object.hasAlpha = hasAlpha;
    return 0;
}

}  // namespace gfx::imageop

namespace gfx {

void registerImageOpCommand(std::array<int (*)(), 121>& handlers) { handlers[imageop::CG_IMAGE_OP] = imageop::cmdCgImageOp; }

}  // namespace gfx
