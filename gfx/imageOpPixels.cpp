// The image operation command's geometry and two-image operations: scaling (with the reuse of a
// destination's buffer), rotations, merges, the mix, keeping different or equal pixels, trimming
// and canvas changes.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "gfx/cgCommandsLocal.h"
#include "gfx/filters.h"
#include "gfx/gfx.h"
#include "gfx/imageOpLocal.h"
#include "gfx/pixelOps.h"
#include "gfx/rotate.h"
#include "gfx/scale.h"
#include "script/commands.h"

namespace gfx::imageop {

using namespace cgcmd;

namespace {

constexpr int64_t TRIM_FLAGS_MAX = 15;      // the four TrimSide bits
constexpr int64_t MIX_FACTOR_LIMIT = int64_t(1) << 31;   // beyond it every changed channel clamps anyway

int32_t toInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int64_t wrappingTimes100(int64_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) * 100u); }

bool usablePixels(const CgObject& r) {
    return r.basePixels.data() && r.width > 0 && r.height > 0 &&
           r.basePixels.wordCount >= uint64_t(r.width) * uint64_t(r.height);
}

// Whether `object`'s own buffer can take a width × height image with its spare row and pixel.
bool bufferHolds(const CgObject& object, int64_t width, int64_t height) {
    return object.basePixels.data() && object.basePixels.wordCount >= uint64_t(width) * uint64_t(height) + uint64_t(width) + 1;
}

// The object's buffer now holds a width × height image written in place: sizes, the drawn
// buffer and the tone copy follow.
void settleInPlace(CgObject& object, int32_t width, int32_t height) {
    std::memset(object.basePixels.data() + int64_t(width) * height, 0, (size_t(width) + 1) * 4);
    object.width = object.loadedWidth = width;
    object.height = object.loadedHeight = height;
    object.pixels = object.basePixels.data();
    object.toneCache = CgBuffer{};
    object.toneCacheFrame = 0;
}

// The pixels of the object were changed where they lie: the tone copy no longer matches.
void pixelsChanged(CgObject& object) {
    object.pixels = object.basePixels.data();
    object.toneCache = CgBuffer{};
    object.toneCacheFrame = 0;
}

int needDestination(const ImageOp& op) {
    if (op.destNode[0]) return 0;
    return core::reportScriptError(101298, 1, script::argumentName(CG_IMAGE_OP, op.selector));
}

// The destination size of the scaling selectors in pixels: arguments 22, 23 (default 100 × 16, 17) / 100.
int scaleSize(int pixelId, int hundredthId, int64_t& hundredths) {
    const int hundredthSlot = slotOf(hundredthId), pixelSlot = slotOf(pixelId);
    hundredths = hundredthSlot ? argInt(hundredthSlot) : wrappingTimes100(pixelSlot ? argInt(pixelSlot) : 0);
    const int64_t pixels = hundredths / 100;
    if (pixels < 1 || pixels > CG_MAX_WIDTH) return reportRange(pixelId, pixels, 1, CG_MAX_WIDTH);
    return 0;
}

}  // namespace

// 24..28: the source rectangle (hundredths, not clamped) resampled to the destination size.
int runScale(ImageOp& op) {
    int64_t widthHundredths = 0, heightHundredths = 0;
    if (scaleSize(O_WIDTH, O_WIDTH_HUNDREDTHS, widthHundredths) < 0) return -1;
    if (scaleSize(O_HEIGHT, O_HEIGHT_HUNDREDTHS, heightHundredths) < 0) return -1;
    ScaleRequest request;
    if (op.selector == S_SCALE_NEAREST) {
        request.method = SCALE_NEAREST;
    } else {
        // methods 21, 31, 41, 51: the only values with a resampler behind them
        if (op.selectorValue != 1) return reportRange(op.selector, op.selectorValue, 1, 1);
        request.method = (op.selector - S_SCALE_BILINEAR + 2) * 10 + 1;
    }
    request.srcX0 = toInt32(op.hx0);
    request.srcY0 = toInt32(op.hy0);
    request.srcX1 = toInt32(op.hx1);
    request.srcY1 = toInt32(op.hy1);
    request.dstWidth = toInt32(widthHundredths);
    request.dstHeight = toInt32(heightHundredths);
    const int32_t width = request.dstWidth / 100, height = request.dstHeight / 100;

    CgObject& target = op.target();
    // a destination keeps its buffer when the image has its loaded size, or when it asked to keep
    // a larger one (reuseBuffer) and the image is smaller both ways
    const bool sameSize = target.loadedWidth == width && target.loadedHeight == height;
    const bool smaller = target.reuseBuffer == 1 && width < target.loadedWidth && height < target.loadedHeight;
    if (op.destNode[0] && &target != op.source && (sameSize || smaller) && bufferHolds(target, width, height)) {
        const CgObject& s = *op.source;
        const bool usable = usablePixels(s);
        PixelWorkerPool* pool = &core::engine().gfx.workers;
        if (scalePixels(usable ? s.basePixels.data() : nullptr, usable ? s.width : 0, usable ? s.height : 0, request,
                        target.basePixels.data(), pool) < 0)
            return -1;
        settleInPlace(target, width, height);
        target.hasAlpha = s.hasAlpha;
        return 0;
    }
    return scaleRect(*op.source, request, target);
}

// 29, 30: the whole image turned by V degrees into an image of the same size.
int runRotate(ImageOp& op) {
    if (op.rectGiven) return core::reportScriptError(101282, 1, script::argumentName(CG_IMAGE_OP, op.selector));
    int method = ROTATE_BILINEAR;
    if (op.selector == S_ROTATE) {
        if (op.selectorValue < 1 || op.selectorValue > 2) return reportRange(op.selector, op.selectorValue, 1, 2);
        method = op.selectorValue == 1 ? ROTATE_NEAREST : ROTATE_NEAREST_SCAN;
    }
    CgObject& s = *op.source;
    if (!usablePixels(s)) return 0;
    const int32_t width = s.width, height = s.height;
    const uint8_t hasAlpha = rotationKeepsPixels(op.value) ? s.hasAlpha : 1;
    CgObject& target = op.target();
    if (&target != &s && target.width == width && target.height == height && bufferHolds(target, width, height)) {
        rotatePixels(s.basePixels.data(), width, height, op.value, method, target.basePixels.data());
        settleInPlace(target, width, height);
    } else {
        CgBuffer buffer;
        if (allocateCgPixels(buffer, width, height, nullptr) < 0) return -1;
        rotatePixels(s.basePixels.data(), width, height, op.value, method, buffer.data());
        std::memset(buffer.data() + int64_t(width) * height, 0, (size_t(width) + 1) * 4);
        replaceCgPixels(target, std::move(buffer), width, height);
    }
    target.hasAlpha = hasAlpha;
    return 0;
}

// 34, 35: the source drawn onto the destination at (x0, y0), clipped to both images.
int runMerge(ImageOp& op) {
    if (needDestination(op) < 0) return -1;
    CgObject& d = *op.dest[0];
    const CgObject* s = op.source;
    CgObject copy;                          // merging an object onto itself reads a copy
    if (s == &d) {
        if (copyWholeImage(d, copy) < 0) return -1;
        s = &copy;
    }
    const int x = toInt32(op.x0), y = toInt32(op.y0);
    if (op.selector == S_MERGE)
        mergeCgOnto(d, *s, x, y, op.source->opacity);
    else
        mergeCgOntoFaded(d, *s, x, y, d.opacity);
    pixelsChanged(d);
    return 0;
}

// 36: destination = source + ((second − source)·V >> 8) per channel over the area both images
// share, each channel clamped to 0..255.
int runMix(ImageOp& op) {
    if (needDestination(op) < 0) return -1;
    if (!op.destNode[1])                    // the second image is not optional either
        return core::reportScriptError(101298, 1, script::argumentName(CG_IMAGE_OP, op.selector));
    const CgObject& a = *op.source;
    const CgObject& b = *op.dest[1];
    if (!usablePixels(a) || !usablePixels(b)) return 0;
    const int32_t width = std::min(a.width, b.width), height = std::min(a.height, b.height);
    const int64_t factor = std::clamp(op.value, -MIX_FACTOR_LIMIT, MIX_FACTOR_LIMIT);
    CgBuffer buffer;
    if (allocateCgPixels(buffer, width, height, nullptr) < 0) return -1;
    uint32_t* out = buffer.data();
    for (int64_t y = 0; y < height; y++) {
        const uint32_t* pa = a.basePixels.data() + y * a.width;
        const uint32_t* pb = b.basePixels.data() + y * b.width;
        for (int64_t x = 0; x < width; x++) {
            uint32_t p = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int64_t ca = pa[x] >> shift & 0xFF, cb = pb[x] >> shift & 0xFF;
                const int64_t c = std::clamp<int64_t>(ca + (((cb - ca) * factor) >> 8), 0, 255);
                p |= uint32_t(c) << shift;
            }
            out[y * width + x] = p;
        }
    }
    std::memset(out + int64_t(width) * height, 0, (size_t(width) + 1) * 4);
    const uint8_t hasAlpha = (a.hasAlpha || b.hasAlpha) ? 1 : 0;
    replaceCgPixels(*op.dest[0], std::move(buffer), width, height);
    op.dest[0]->hasAlpha = hasAlpha;
    return 0;
}

// 38, 39: over the area both share, the destination keeps the source's pixels that differ from
// its own (38) or that equal them (39); the others become 0.
int runKeep(ImageOp& op) {
    if (needDestination(op) < 0) return -1;
    CgObject& d = *op.dest[0];
    const CgObject& s = *op.source;
    d.hasAlpha = 1;
    if (!usablePixels(d) || !usablePixels(s)) return 0;
    const bool keepDifferent = op.selector == S_KEEP_DIFFERENT;
    const int64_t width = std::min(d.width, s.width), height = std::min(d.height, s.height);
    for (int64_t y = 0; y < height; y++) {
        uint32_t* pd = d.basePixels.data() + y * d.width;
        const uint32_t* ps = s.basePixels.data() + y * s.width;
        for (int64_t x = 0; x < width; x++) {
            const bool equal = pd[x] == ps[x];
            pd[x] = (equal != keepDifferent) ? ps[x] : 0;
        }
    }
    pixelsChanged(d);
    return 0;
}

// 40: the target trimmed to the pixels whose alpha is above V2, on the sides flagged in V.
int runTrim(ImageOp& op) {
    if (op.value < 0 || op.value > TRIM_FLAGS_MAX) return reportRange(O_VALUE, op.value, 0, TRIM_FLAGS_MAX);
    CgObject& target = op.target();
    if (copyWholeImage(*op.source, target) < 0) return -1;
    return trimByAlpha(target, toInt32(op.value2), static_cast<int>(op.value));
}

// 41: the target's canvas grown or cut by the margins x0 (left), x1 (right), y0 (top), y1 (bottom).
int runCanvas(ImageOp& op) {
    CgObject& target = op.target();
    const int32_t left = op.marginGiven[0] ? toInt32(op.x0) : 0, top = op.marginGiven[1] ? toInt32(op.y0) : 0;
    const int32_t right = op.marginGiven[2] ? toInt32(op.x1) : 0, bottom = op.marginGiven[3] ? toInt32(op.y1) : 0;
    if (copyWholeImage(*op.source, target) < 0) return -1;
    return resizeCanvas(target, left, right, top, bottom);
}

}  // namespace gfx::imageop
