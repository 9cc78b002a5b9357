// What the resamplers share: the 8.8 fixed-point sample positions of the interpolating scalers
// and the routines of each method.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/scale.h"

namespace gfx {

// Floor division and the matching non-negative remainder.
inline int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
inline int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Sample positions along one axis: destination index i samples source pixel `index[i]` (not yet
// clamped) and the next one with weight `fraction[i]` (0..255) for the next.
struct AxisSamples {
    std::vector<int64_t> index;
    std::vector<uint16_t> fraction;
};
// Positions for `count` destination pixels over the source extent start..end (hundredths) with a
// destination size of `size` hundredths: P(i) = 256·floor(start / 100) + (start mod 100)·256 / 100
// + (i·256·(end - start)) / (size - 100), the divisor 100 when it is not positive.
void interpolationAxis(int64_t start, int64_t end, int64_t size, int32_t count, AxisSamples& out);
// Sharpened weight: clamp((f - 128)·1.25 + 128, 0, 255), truncating toward zero.
constexpr uint16_t sharpenedWeight(int f) {
    int v = ((f - 128) * 5) / 4 + 128;
    return static_cast<uint16_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// ---- the methods; dst holds dstWidth × dstHeight pixels (already checked to be 1..8192)
void scaleNearest(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, const ScaleRequest& request,
                  uint32_t* dst, int32_t dstWidth, int32_t dstHeight);
void scaleBilinear(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, const ScaleRequest& request,
                   uint32_t* dst, int32_t dstWidth, int32_t dstHeight, PixelWorkerPool* pool);
void scaleBicubic(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, const ScaleRequest& request,
                  uint32_t* dst, int32_t dstWidth, int32_t dstHeight);
// 0, or -1 after a report (no memory for the intermediate image).
int scaleLanczos(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, uint32_t* dst, int32_t dstWidth,
                 int32_t dstHeight);

}  // namespace gfx
