// Resampling of CG pixels (scaleRect): nearest neighbour, bilinear (optionally sharpened, also on
// the worker pool), bicubic and the two-lobed separable resampler. Used by the image operation
// command and by the window presentation. Exact integer arithmetic: the pool and the caller-thread
// bilinear scalers give the same bits.
#pragma once

#include <cstdint>

#include "gfx/cgBuffer.h"
#include "gfx/workers.h"

namespace gfx {

// Method codes.
enum ScaleMethod : int {
    SCALE_NEAREST = 10,                     // nearest neighbour; outside the image: 0
    SCALE_BILINEAR = 21,                    // bilinear in 8.8 fixed point
    SCALE_BICUBIC = 31,                     // 4 × 4 cubic convolution
    SCALE_BILINEAR_POOL = 41,               // bilinear, rows split over the worker pool
    SCALE_LANCZOS = 51,                     // two-lobed separable resampler of the whole image
};

// What to resample. The source rectangle is in hundredths of a pixel with x1, y1 the last pixel
// (a whole W × H image is 0, 0, 100·(W - 1), 100·(H - 1)); the destination size is in hundredths
// and gives dstWidth / 100 × dstHeight / 100 pixels. Method 51 ignores the rectangle.
struct ScaleRequest {
    int method = SCALE_NEAREST;
    int32_t srcX0 = 0, srcY0 = 0, srcX1 = 0, srcY1 = 0;   // hundredths of a pixel, inclusive
    int32_t dstWidth = 0, dstHeight = 0;    // hundredths of a pixel
    bool sharpen = false;                   // bilinear: weights f -> clamp((f - 128)·1.25 + 128, 0, 255)
    bool scalarOnly = false;                // bilinear: the plain loops only (the vector ones give the same bits)
};

// The request for resampling a whole W × H image to W2 × H2 pixels with `method`.
ScaleRequest wholeImageScale(int method, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

// Resamples src (srcWidth × srcHeight, rows without padding) into dst, which holds
// (dstWidth / 100) × (dstHeight / 100) pixels without padding. Method 41 splits its rows over
// `pool` (null: the caller runs them). A destination outside 1..8192 pixels either way gets the
// "ＣＧサイズが大きすぎます。" box and 100010; other method codes 101000. 0, or -1 after a report.
int scalePixels(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, const ScaleRequest& request, uint32_t* dst,
                PixelWorkerPool* pool);
// Resamples source's pixels into a new buffer that replaces target's (target may be source);
// method 41 uses the current engine's worker pool. target's hasAlpha is set to source's.
// 0, or -1 after a report (target unchanged).
int scaleRect(const CgObject& source, const ScaleRequest& request, CgObject& target);

}  // namespace gfx
