// What the filter files share: the job record every filter routine works on and the routines of
// the filter table, grouped by file.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gfx/filters.h"

namespace gfx {

// One filter call: the source image, the rectangle (inside the image, not empty) and the output,
// a buffer of the rectangle's size. Routines fill `out` completely and set `hasAlpha`.
struct FilterJob {
    const uint32_t* src = nullptr;          // the whole source image
    int32_t srcWidth = 0, srcHeight = 0;
    PixelRect rect;                         // image coordinates, inclusive
    int32_t width = 0, height = 0;          // rectangle size = output size
    uint32_t* out = nullptr;                // width × height pixels, rows without padding
    const FilterArgs* args = nullptr;
    int variant = 0;                        // the table's variant byte (fills)
    bool wholeImage = false;                // the rectangle covers the whole source image
    uint8_t hasAlpha = 0;                   // in: the source's; out: the result's
};

using FilterRoutine = int (*)(FilterJob& job);   // 0, or -1 after a report

inline uint8_t clampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
inline uint32_t packPixel(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }
inline uint32_t channelOf(uint32_t pixel, int channel) { return (pixel >> (channel * 8)) & 0xFF; }
// Copies the rectangle of the source into the output (the start of most filters).
void copyRectToOut(FilterJob& job);
// The source pixel at image coordinates (x, y) clamped to the rectangle.
inline uint32_t rectPixelClamped(const FilterJob& job, int64_t x, int64_t y) {
    x = std::clamp<int64_t>(x, job.rect.x0, job.rect.x1);
    y = std::clamp<int64_t>(y, job.rect.y0, job.rect.y1);
    return job.src[y * job.srcWidth + x];
}

// ---- canvas.cpp
// A new buffer's size must be 1..8192 both ways, else the "ＣＧサイズが大きすぎます。" box and 100010.
int checkNewCgSize(int64_t width, int64_t height);

// ---- filterBlur.cpp
int filterWeightedBlur(FilterJob& job);     // 2
int filterBoxBlurH(FilterJob& job);         // 3
int filterBoxBlurV(FilterJob& job);         // 4
int filterBoxBlur(FilterJob& job);          // 5
int filterSoftShadow(FilterJob& job);       // 6
int filterBoxShadow(FilterJob& job);        // 7
// ---- filterColour.cpp
int filterBrightness(FilterJob& job);       // 1
int filterTone(FilterJob& job);             // 12
int filterThreshold(FilterJob& job);        // 19
int filterFill(FilterJob& job);             // 24, 25, 26 (variant 1, 2, 3)
int filterAlphaRamp(FilterJob& job);        // 27
int filterNegative(FilterJob& job);         // 28
int filterSaturation(FilterJob& job);       // 30
int filterSepia(FilterJob& job);            // 39
// ---- filterGeometry.cpp
int filterCopy(FilterJob& job);             // 8, 9
int filterScatter(FilterJob& job);          // 10
int filterMirror(FilterJob& job);           // 11
int filterMosaic(FilterJob& job);           // 20
int filterWave(FilterJob& job);             // 21, 22, 23 (variant 1 columns, 2 rows, 3 both)
int filterFlip(FilterJob& job);             // 38
int filterSwirl(FilterJob& job);            // 40

// The weighted blur kernel of radius r at distance |offset| from the centre: 512 on the centre
// plateau (2r / 8 + 1 either side), halved (truncating) per step outward, 0 from ten steps on.
inline int32_t weightedKernel(int32_t radius, int64_t offset) {
    int64_t d = offset < 0 ? -offset : offset;
    if (d > radius) return 0;
    int64_t plateau = (2 * int64_t(radius)) / 8 + 1;
    if (d <= plateau) return 512;
    int64_t steps = d - plateau;
    return steps >= 10 ? 0 : 512 >> steps;
}

}  // namespace gfx
