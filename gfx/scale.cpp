// scaleRect and scalePixels: size checks, the method dispatch, the nearest-neighbour scaler and
// the sample positions the interpolating scalers share.
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "gfx/filtersLocal.h"
#include "gfx/scaleLocal.h"

namespace gfx {

// Example: 640 × 480 to 320 × 240 gives srcX1 = 63900, srcY1 = 47900, dstWidth = 32000, dstHeight
// = 24000, with srcX0 = srcY0 = 0 from the defaults.
ScaleRequest wholeImageScale(int method, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
    ScaleRequest r;
    r.method = method;
    r.srcX1 = 100 * (srcWidth - 1);
    r.srcY1 = 100 * (srcHeight - 1);
    r.dstWidth = 100 * dstWidth;
    r.dstHeight = 100 * dstHeight;
    return r;
}

void interpolationAxis(int64_t start, int64_t end, int64_t size, int32_t count, AxisSamples& out) {
    // The divisor is the destination size less one pixel, so the last index lands on end. With 320
    // columns from 0..63900, the divisor is 31900, and i = 319 gives 319·256·63900 / 31900 =
    // 163584, which is index 639 with fraction 0. Sizes of one pixel or less use 100.
    int64_t divisor = size - 100 > 0 ? size - 100 : 100;
    // Converts hundredths to 8.8 fixed point, e.g. start 150 gives 256 + 128 = 384, i.e. 1.5.
    int64_t base = floorDiv(start, 100) * 256 + floorMod(start, 100) * 256 / 100;
    int64_t span = end - start;
    out.index.resize(size_t(count));
    out.fraction.resize(size_t(count));
    for (int32_t i = 0; i < count; i++) {
        int64_t position = base + (int64_t(i) * 256 * span) / divisor;
        out.index[size_t(i)] = position >> 8;
        out.fraction[size_t(i)] = static_cast<uint16_t>(position & 255);
    }
}

// Nearest neighbour: step = ((x1 - x0 + 1)·65536) / W in whole pixels; destination column i reads
// x0 + ((i·step) >> 16); columns and rows whose source lies outside the image are 0.
void scaleNearest(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, const ScaleRequest& request,
                  uint32_t* dst, int32_t dstWidth, int32_t dstHeight) {
    const int64_t x0 = floorDiv(request.srcX0, 100), x1 = floorDiv(request.srcX1, 100);
    const int64_t y0 = floorDiv(request.srcY0, 100), y1 = floorDiv(request.srcY1, 100);
    // Example: columns 0..639 into 320 pixels give a step of 131072, so column i reads source
    // column 2i. Any column outside the image is marked -1 and written as 0.
    const int64_t stepX = ((x1 - x0 + 1) * 65536) / dstWidth, stepY = ((y1 - y0 + 1) * 65536) / dstHeight;
    std::vector<int64_t> column(static_cast<size_t>(dstWidth));
    int64_t accumulated = 0;
    for (int32_t i = 0; i < dstWidth; i++, accumulated += stepX) {
        int64_t c = x0 + (accumulated >> 16);
        column[size_t(i)] = (c >= 0 && c < srcWidth) ? c : -1;
    }
    accumulated = 0;
    for (int32_t j = 0; j < dstHeight; j++, accumulated += stepY) {
        int64_t r = y0 + (accumulated >> 16);
        uint32_t* out = dst + int64_t(j) * dstWidth;
        // A source row outside the image makes the whole destination row transparent.
        if (r < 0 || r >= srcHeight) {
            std::memset(out, 0, size_t(dstWidth) * 4);
            continue;
        }
        const uint32_t* row = src + r * srcWidth;
        for (int32_t i = 0; i < dstWidth; i++) {
            int64_t c = column[size_t(i)];
            out[i] = c >= 0 ? row[c] : 0;
        }
    }
}

int scalePixels(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, const ScaleRequest& request, uint32_t* dst,
                PixelWorkerPool* pool) {
    // The method is validated before the size, so an unknown code is reported even when the size
    // is also bad.
    switch (request.method) {
    case SCALE_NEAREST: case SCALE_BILINEAR: case SCALE_BICUBIC: case SCALE_BILINEAR_POOL: case SCALE_LANCZOS:
        break;
    default:
        return core::reportError(101000, 1, "CG_IMAGE_OP", "method", request.method, SCALE_NEAREST, SCALE_LANCZOS);
    }
    const int32_t dstWidth = request.dstWidth / 100, dstHeight = request.dstHeight / 100;
    if (checkNewCgSize(dstWidth, dstHeight) < 0) return -1;
    // The destination is still filled to its full checked size, all zeros.
    if (!src || srcWidth <= 0 || srcHeight <= 0) {   // nothing to sample: a transparent result
        std::memset(dst, 0, size_t(dstWidth) * size_t(dstHeight) * 4);
        return 0;
    }
    switch (request.method) {
    case SCALE_NEAREST:
        scaleNearest(src, srcWidth, srcHeight, request, dst, dstWidth, dstHeight);
        return 0;
    case SCALE_BILINEAR:
        scaleBilinear(src, srcWidth, srcHeight, request, dst, dstWidth, dstHeight, nullptr);
        return 0;
    case SCALE_BILINEAR_POOL:
        scaleBilinear(src, srcWidth, srcHeight, request, dst, dstWidth, dstHeight, pool);
        return 0;
    case SCALE_BICUBIC:
        scaleBicubic(src, srcWidth, srcHeight, request, dst, dstWidth, dstHeight);
        return 0;
    default:
        // Only SCALE_LANCZOS reaches here; it takes neither the rectangle nor the pool.
        return scaleLanczos(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
    }
}

int scaleRect(const CgObject& source, const ScaleRequest& request, CgObject& target) {
    const int32_t dstWidth = request.dstWidth / 100, dstHeight = request.dstHeight / 100;
    if (checkNewCgSize(dstWidth, dstHeight) < 0) return -1;
    // A source whose word count does not cover width × height is scaled as if empty, which gives a
    // transparent result.
    const bool usable = source.basePixels.data() && source.width > 0 && source.height > 0 &&
                        source.basePixels.wordCount >= uint64_t(source.width) * uint64_t(source.height);
    CgBuffer buffer;
    // Allocated and filled before target is touched, so on any failure target keeps its pixels.
    if (allocateCgPixels(buffer, dstWidth, dstHeight, nullptr) < 0) return -1;
    PixelWorkerPool* pool = core::hasEngine() ? &core::engine().gfx.workers : nullptr;
    int rc = scalePixels(usable ? source.basePixels.data() : nullptr, usable ? source.width : 0,
                         usable ? source.height : 0, request, buffer.data(), pool);
    if (rc < 0) return rc;
    // Zeroes the dstWidth + 1 words after the last row, so the buffer allocateCgPixels returns
    // must hold that many words beyond the image.
    std::memset(buffer.data() + int64_t(dstWidth) * dstHeight, 0, (size_t(dstWidth) + 1) * 4);
    // Read before replaceCgPixels because target may be the same object as source.
    const uint8_t hasAlpha = source.hasAlpha;
    replaceCgPixels(target, std::move(buffer), dstWidth, dstHeight);
    target.hasAlpha = hasAlpha;
    return 0;
}

}  // namespace gfx
