// Per-pixel colour filters: brightness, tone, threshold, fills, the alpha ramp, negative,
// saturation and sepia. Each works on its own copy of the rectangle.
#include "gfx/filtersLocal.h"
#include "gfx/pixelOps.h"

namespace gfx {

namespace {

uint64_t outCount(const FilterJob& job) { return uint64_t(job.width) * uint64_t(job.height); }

}  // namespace

// 1: each colour x + p - 128 clamped to 0..255; A copied.
int filterBrightness(FilterJob& job) {
    copyRectToOut(job);
    int64_t shift = int64_t(job.args->value) - 128;
    for (uint64_t i = 0, n = outCount(job); i < n; i++) {
        uint32_t p = job.out[i];
        job.out[i] = packPixel(clampByte(channelOf(p, 0) + shift), clampByte(channelOf(p, 1) + shift),
                               clampByte(channelOf(p, 2) + shift), channelOf(p, 3));
    }
    return 0;
}

// 12: the layer tone conversion with p as the tone value.
int filterTone(FilterJob& job) {
    copyRectToOut(job);
    applyTone(job.out, job.out, outCount(job), static_cast<uint32_t>(job.args->value));
    return 0;
}

// 19: B = G = R = 255 where B + G + R >= 3p, else 0; A unchanged.
int filterThreshold(FilterJob& job) {
    copyRectToOut(job);
    int64_t limit = 3 * int64_t(job.args->value);
    for (uint64_t i = 0, n = outCount(job); i < n; i++) {
        uint32_t p = job.out[i];
        int64_t sum = int64_t(channelOf(p, 0)) + channelOf(p, 1) + channelOf(p, 2);
        job.out[i] = (p & 0xFF000000u) | (sum >= limit ? 0x00FFFFFFu : 0u);
    }
    return 0;
}

// 24, 25, 26: variant 1 the colour p with A = 255 (hasAlpha kept); variant 2 every A = the low
// byte of p; variant 3 every pixel = p. Variants 2 and 3 set hasAlpha, except when the alpha is
// 255 over the whole image.
int filterFill(FilterJob& job) {
    uint32_t p = static_cast<uint32_t>(job.args->value);
    uint64_t n = outCount(job);
    if (job.variant == 1) {
        for (uint64_t i = 0; i < n; i++) job.out[i] = (p & 0x00FFFFFFu) | 0xFF000000u;
        return 0;
    }
    uint32_t alpha = job.variant == 2 ? (p & 0xFF) : (p >> 24);
    if (job.variant == 2) {
        copyRectToOut(job);
        for (uint64_t i = 0; i < n; i++) job.out[i] = (job.out[i] & 0x00FFFFFFu) | alpha << 24;
    } else {
        for (uint64_t i = 0; i < n; i++) job.out[i] = p;
    }
    job.hasAlpha = (alpha == 255 && job.wholeImage) ? 0 : 1;
    return 0;
}

// 27: A scaled by a ramp from 0 at column p1 to 255 at column p2 (image columns): A <- A·ramp / 255
// with ramp = 255·(distance from p1) / |p2 - p1|; beyond p1 (the transparent side) A = 0, beyond
// p2 A is kept. Equal columns give a hard step: A = 0 before p1, kept from p1 on. hasAlpha = 1.
int filterAlphaRamp(FilterJob& job) {
    copyRectToOut(job);
    int64_t p1 = job.args->value, p2 = job.args->value2;
    for (int32_t x = 0; x < job.width; x++) {
        int64_t column = int64_t(job.rect.x0) + x;
        int64_t ramp;                       // 0..255
        if (p1 == p2) {
            ramp = column < p1 ? 0 : 255;
        } else if (p1 < p2) {
            ramp = column <= p1 ? 0 : column >= p2 ? 255 : (255 * (column - p1)) / (p2 - p1);
        } else {
            ramp = column >= p1 ? 0 : column <= p2 ? 255 : (255 * (p1 - column)) / (p1 - p2);
        }
        if (ramp == 255) continue;
        for (int32_t y = 0; y < job.height; y++) {
            uint32_t& q = job.out[int64_t(y) * job.width + x];
            uint32_t a = (q >> 24) * static_cast<uint32_t>(ramp) / 255;
            q = (q & 0x00FFFFFFu) | a << 24;
        }
    }
    job.hasAlpha = 1;
    return 0;
}

// 28: B, G, R <- 255 - x; A copied.
int filterNegative(FilterJob& job) {
    copyRectToOut(job);
    for (uint64_t i = 0, n = outCount(job); i < n; i++) job.out[i] ^= 0x00FFFFFFu;
    return 0;
}

// 30: the layer saturation conversion with p.
int filterSaturation(FilterJob& job) {
    copyRectToOut(job);
    applySaturation(job.out, job.out, outCount(job), job.args->value);
    return 0;
}

// 39: Y = 117·B + 601·G + 306·R, c = 1024·Y; B = max(0, (c - 46347025) / 2^20),
// G = max(0, (c - 287585) / 2^20), R = min(255, (c + 18748416) >> 20); A copied.
int filterSepia(FilterJob& job) {
    copyRectToOut(job);
    for (uint64_t i = 0, n = outCount(job); i < n; i++) {
        uint32_t p = job.out[i];
        int64_t c = (117 * int64_t(channelOf(p, 0)) + 601 * int64_t(channelOf(p, 1)) + 306 * int64_t(channelOf(p, 2))) * 1024;
        int64_t b = std::max<int64_t>(0, (c - 46347025) / (1 << 20));
        int64_t g = std::max<int64_t>(0, (c - 287585) / (1 << 20));
        int64_t r = std::min<int64_t>(255, (c + 18748416) >> 20);
        job.out[i] = packPixel(uint32_t(b), uint32_t(g), uint32_t(r), channelOf(p, 3));
    }
    return 0;
}

}  // namespace gfx
