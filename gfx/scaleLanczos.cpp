// The two-lobed separable resampler (method 51): the whole source image, along the rows into an
// intermediate image of destination width × source height, then along the columns. Per axis
// (source size n, destination size m): ratio d = (m - 1) / (n - 1), m / n when n = 1, 1 / n when
// m = 1; destination index i is centred on c = i / d. With the kernel scale s = min(d, 1), taps
// floor(c - 2/s) .. ceil(c + 2/s) weigh trunc(65536·s·L(s·(c - j))), L(x) = sinc(x)·sinc(x/2) for
// |x| < 2, π at single precision. (Growing keeps the kernel at its own width: narrowed by d, it
// would fall between the source pixels and weigh them nothing, leaving black seams.)
// A channel is Σ w·p / (1 + Σ w), truncating; colours clamp to 0..255, alpha below 0 is 0 and
// above 252 is 255. Source indices past an edge are mirrored (-k, 2n - k - 1), then clamped.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/filtersLocal.h"
#include "gfx/scaleLocal.h"

namespace gfx {

namespace {

constexpr double SINGLE_PI = 3.1415927410125732;   // π as a single-precision number

double sinc(double x) { return x == 0 ? 1.0 : std::sin(SINGLE_PI * x) / (SINGLE_PI * x); }
double lobes(double x) { return std::fabs(x) < 2 ? sinc(x) * sinc(x / 2) : 0.0; }

// The taps of every destination index along one axis.
struct AxisTaps {
    std::vector<uint32_t> first;            // per destination index: its first tap; first[m] = tap count
    std::vector<int32_t> source;            // per tap: the source index (mirrored, clamped)
    std::vector<int64_t> weight;            // per tap
    std::vector<int64_t> divisor;           // per destination index: 1 + Σ weights
    std::vector<int32_t> nearest;           // per destination index: used when the divisor is not positive
};

int32_t mirrored(int64_t k, int64_t n) {
    if (k < 0) k = -k;
    if (k >= n) k = 2 * n - k - 1;
    return int32_t(std::clamp<int64_t>(k, 0, n - 1));
}

void buildTaps(int32_t n, int32_t m, AxisTaps& taps) {
    const double d = m == 1 ? 1.0 / n : n == 1 ? double(m) / n : double(m - 1) / double(n - 1);
    const double scale = std::min(d, 1.0);
    const double support = 2 / scale;
    taps.first.assign(size_t(m) + 1, 0);
    taps.divisor.assign(size_t(m), 1);
    taps.nearest.assign(size_t(m), 0);
    for (int32_t i = 0; i < m; i++) {
        taps.first[size_t(i)] = uint32_t(taps.source.size());
        const double c = i / d;
        const int64_t lo = int64_t(std::floor(c - support)), hi = int64_t(std::ceil(c + support));
        int64_t sum = 0;
        for (int64_t j = lo; j <= hi; j++) {
            int64_t w = static_cast<int64_t>(65536.0 * scale * lobes(scale * (c - double(j))));
            taps.source.push_back(mirrored(j, n));
            taps.weight.push_back(w);
            sum += w;
        }
        taps.divisor[size_t(i)] = 1 + sum;
        taps.nearest[size_t(i)] = mirrored(std::llround(c), n);
    }
    taps.first[size_t(m)] = uint32_t(taps.source.size());
}

uint32_t finishPixel(const int64_t sum[4], int64_t divisor) {
    int64_t b = std::clamp<int64_t>(sum[0] / divisor, 0, 255);
    int64_t g = std::clamp<int64_t>(sum[1] / divisor, 0, 255);
    int64_t r = std::clamp<int64_t>(sum[2] / divisor, 0, 255);
    int64_t a = sum[3] / divisor;
    a = a < 0 ? 0 : a > 252 ? 255 : a;
    return packPixel(uint32_t(b), uint32_t(g), uint32_t(r), uint32_t(a));
}

// One row of `taps.first.size() - 1` outputs from a source row.
void resampleRow(const AxisTaps& taps, const uint32_t* line, uint32_t* out) {
    const size_t count = taps.first.size() - 1;
    for (size_t i = 0; i < count; i++) {
        if (taps.divisor[i] <= 0) {
            out[i] = line[taps.nearest[i]];
            continue;
        }
        int64_t sum[4] = {0, 0, 0, 0};
        for (uint32_t t = taps.first[i]; t < taps.first[i + 1]; t++) {
            uint32_t p = line[taps.source[t]];
            int64_t w = taps.weight[t];
            sum[0] += w * (p & 0xFF);
            sum[1] += w * ((p >> 8) & 0xFF);
            sum[2] += w * ((p >> 16) & 0xFF);
            sum[3] += w * (p >> 24);
        }
        out[i] = finishPixel(sum, taps.divisor[i]);
    }
}

}  // namespace

int scaleLanczos(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, uint32_t* dst, int32_t dstWidth,
                 int32_t dstHeight) {
    AxisTaps across, down;
    buildTaps(srcWidth, dstWidth, across);
    buildTaps(srcHeight, dstHeight, down);
    CgBuffer middle;                        // dstWidth × srcHeight
    if (allocateCgPixels(middle, dstWidth, srcHeight, nullptr) < 0) return -1;
    for (int32_t y = 0; y < srcHeight; y++)
        resampleRow(across, src + int64_t(y) * srcWidth, middle.data() + int64_t(y) * dstWidth);
    // down the columns a whole row at a time, so every tap reads one intermediate row in order
    std::vector<int64_t> sums(size_t(dstWidth) * 4);
    for (int32_t j = 0; j < dstHeight; j++) {
        uint32_t* out = dst + int64_t(j) * dstWidth;
        if (down.divisor[size_t(j)] <= 0) {
            std::memcpy(out, middle.data() + int64_t(down.nearest[size_t(j)]) * dstWidth, size_t(dstWidth) * 4);
            continue;
        }
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32_t t = down.first[size_t(j)]; t < down.first[size_t(j) + 1]; t++) {
            const uint32_t* row = middle.data() + int64_t(down.source[t]) * dstWidth;
            const int64_t w = down.weight[t];
            for (int32_t x = 0; x < dstWidth; x++) {
                uint32_t p = row[x];
                int64_t* s = &sums[size_t(x) * 4];
                s[0] += w * (p & 0xFF);
                s[1] += w * ((p >> 8) & 0xFF);
                s[2] += w * ((p >> 16) & 0xFF);
                s[3] += w * (p >> 24);
            }
        }
        for (int32_t x = 0; x < dstWidth; x++) out[x] = finishPixel(&sums[size_t(x) * 4], down.divisor[size_t(j)]);
    }
    return 0;
}

}  // namespace gfx
