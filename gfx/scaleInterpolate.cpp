// The interpolating scalers: bilinear (methods 21 and 41, optionally sharpened) and bicubic (31).
// Bilinear per channel: h = (a·(256 - fx) + b·fx) >> 8 along the row, then
// (top·(256 - fy) + bottom·fy) >> 8 down the column. Each source row is interpolated along x once
// into a small cache and reused by every destination row that needs it; both loops are
// branch-free over plain arrays so the compiler vectorises them. Sample coordinates are clamped
// to the image.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/scaleLocal.h"

namespace gfx {

namespace {

constexpr std::array<uint16_t, 256> makeSharpenTable() {
    std::array<uint16_t, 256> t{};
    for (int f = 0; f < 256; f++) t[size_t(f)] = sharpenedWeight(f);
    return t;
}
constexpr std::array<uint16_t, 256> SHARPEN = makeSharpenTable();
static_assert(SHARPEN[0] == 0 && SHARPEN[128] == 128 && SHARPEN[255] == 255 && SHARPEN[100] == 93);

// Everything a bilinear row job needs; shared read-only by the workers.
struct BilinearPlan {
    const uint32_t* src = nullptr;
    int32_t srcWidth = 0;
    int32_t dstWidth = 0;
    uint32_t* dst = nullptr;
    bool scalarOnly = false;                // the plain loops even where vector ones exist
    std::vector<int32_t> left, right;       // per destination column: the two source columns (clamped)
    std::vector<uint32_t> columnWeight;     // per destination column: fx, the right column's weight
    std::vector<int32_t> pairIndex;         // per destination column: first of two adjacent source pixels
    std::vector<uint32_t> pairWeight;       // per destination column: their weights w0 | w1 << 16
    std::vector<int32_t> top, bottom;       // per destination row: the two source rows (clamped)
    std::vector<uint32_t> rowWeight;        // per destination row: fy
};

// One source row interpolated along x for columns [first, end): out[i] = (a·(256 - f) + b·f) >> 8
// per channel. The two channel pairs of a pixel are weighted in 16-bit lanes of one word; a lane
// never exceeds 255·256, so no carry crosses into the next channel.
void interpolateRowScalar(const BilinearPlan& plan, const uint32_t* row, uint32_t* out, int32_t first, int32_t end) {
    const int32_t* left = plan.left.data();
    const int32_t* right = plan.right.data();
    const uint32_t* weight = plan.columnWeight.data();
    for (int32_t i = first; i < end; i++) {
        uint32_t a = row[left[i]], b = row[right[i]];
        uint32_t wb = weight[i], wa = 256 - wb;
        uint32_t rb = (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb) >> 8) & 0x00FF00FFu;
        uint32_t ag = (((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb) & 0xFF00FF00u;
        out[i] = rb | ag;
    }
}

// Two interpolated rows blended down the column for bytes [first, end), in 16-bit arithmetic
// (t·(256 - f) + b·f <= 255·256 fits).
void blendRowsScalar(const uint8_t* u, const uint8_t* l, uint32_t weight, uint8_t* o, int64_t first, int64_t end) {
    const uint16_t wl = static_cast<uint16_t>(weight), wu = static_cast<uint16_t>(256 - weight);
    for (int64_t k = first; k < end; k++)
        o[k] = static_cast<uint8_t>(static_cast<uint16_t>(u[k] * wu + l[k] * wl) >> 8);
}

#if defined(__SSE2__)
// The same two loops four pixels at a time with SSE2 (part of every x86-64 processor). Each
// column reads its two source pixels with one 8-byte load at pairIndex (clamped columns use the
// weights 256 and 0 on the pair that holds their pixel, which gives the same value). Each channel
// pair (a, b) meets its weights (256 - f, f) in one multiply-add of 16-bit lanes, which gives
// a·(256 - f) + b·f exactly; the shifts and packs cannot saturate (values <= 255).
int32_t interpolateRowVector(const BilinearPlan& plan, const uint32_t* row, uint32_t* out) {
    if (plan.srcWidth < 2) return 0;
    const int32_t* pairAt = plan.pairIndex.data();
    const uint32_t* pair = plan.pairWeight.data();
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= plan.dstWidth; i += 4) {
        __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + pairAt[i]));
        __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + pairAt[i + 1]));
        __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + pairAt[i + 2]));
        __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + pairAt[i + 3]));
        __m128i q01 = _mm_shuffle_epi32(_mm_unpacklo_epi64(p0, p1), 0xD8);   // a0 a1 b0 b1
        __m128i q23 = _mm_shuffle_epi32(_mm_unpacklo_epi64(p2, p3), 0xD8);   // a2 a3 b2 b3
        __m128i a = _mm_unpacklo_epi64(q01, q23), b = _mm_unpackhi_epi64(q01, q23);
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair + i));
        __m128i ab01 = _mm_unpacklo_epi8(a, b), ab23 = _mm_unpackhi_epi8(a, b);   // a0 b0 per channel
        __m128i s0 = _mm_madd_epi16(_mm_unpacklo_epi8(ab01, zero), _mm_shuffle_epi32(w, 0x00));
        __m128i s1 = _mm_madd_epi16(_mm_unpackhi_epi8(ab01, zero), _mm_shuffle_epi32(w, 0x55));
        __m128i s2 = _mm_madd_epi16(_mm_unpacklo_epi8(ab23, zero), _mm_shuffle_epi32(w, 0xAA));
        __m128i s3 = _mm_madd_epi16(_mm_unpackhi_epi8(ab23, zero), _mm_shuffle_epi32(w, 0xFF));
        __m128i p01 = _mm_packs_epi32(_mm_srli_epi32(s0, 8), _mm_srli_epi32(s1, 8));
        __m128i p23 = _mm_packs_epi32(_mm_srli_epi32(s2, 8), _mm_srli_epi32(s3, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(p01, p23));
    }
    return i;
}

int64_t blendRowsVector(const uint8_t* u, const uint8_t* l, uint32_t weight, uint8_t* o, int64_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wl = _mm_set1_epi16(static_cast<short>(weight)), wu = _mm_set1_epi16(static_cast<short>(256 - weight));
    int64_t k = 0;
    for (; k + 16 <= bytes; k += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + k));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + k));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), wu), _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wl));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), wu), _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wl));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k), _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
    return k;
}
#else
int32_t interpolateRowVector(const BilinearPlan&, const uint32_t*, uint32_t*) { return 0; }
int64_t blendRowsVector(const uint8_t*, const uint8_t*, uint32_t, uint8_t*, int64_t) { return 0; }
#endif

void interpolateRow(const BilinearPlan& plan, const uint32_t* row, uint32_t* out) {
    int32_t done = plan.scalarOnly ? 0 : interpolateRowVector(plan, row, out);
    interpolateRowScalar(plan, row, out, done, plan.dstWidth);
}

void blendRows(const BilinearPlan& plan, const uint32_t* upper, const uint32_t* lower, uint32_t weight, uint32_t* out) {
    const int64_t bytes = int64_t(plan.dstWidth) * 4;
    if (weight == 0) {                      // (t·256) >> 8 = t
        std::memcpy(out, upper, size_t(bytes));
        return;
    }
    const uint8_t* u = reinterpret_cast<const uint8_t*>(upper);
    const uint8_t* l = reinterpret_cast<const uint8_t*>(lower);
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    int64_t done = plan.scalarOnly ? 0 : blendRowsVector(u, l, weight, o, bytes);
    blendRowsScalar(u, l, weight, o, done, bytes);
}

// Destination rows [firstRow, endRow): each needs two interpolated source rows; a two-row cache
// keeps the ones the previous destination row used.
void bilinearRows(const BilinearPlan& plan, int32_t firstRow, int32_t endRow) {
    std::vector<uint32_t> cache(size_t(plan.dstWidth) * 2);
    uint32_t* slot[2] = {cache.data(), cache.data() + plan.dstWidth};
    int32_t cachedRow[2] = {-1, -1};
    auto rowFor = [&](int32_t sourceRow, int32_t keep) -> const uint32_t* {
        for (int s = 0; s < 2; s++)
            if (cachedRow[s] == sourceRow) return slot[s];
        int s = cachedRow[0] == keep ? 1 : 0;   // never evict the other row of this pair
        interpolateRow(plan, plan.src + int64_t(sourceRow) * plan.srcWidth, slot[s]);
        cachedRow[s] = sourceRow;
        return slot[s];
    };
    for (int32_t j = firstRow; j < endRow; j++) {
        int32_t t = plan.top[size_t(j)], b = plan.bottom[size_t(j)];
        const uint32_t* upper = rowFor(t, b);
        const uint32_t* lower = rowFor(b, t);
        blendRows(plan, upper, lower, plan.rowWeight[size_t(j)], plan.dst + int64_t(j) * plan.dstWidth);
    }
}

// The two clamped source indices and the (sharpened) weight of each destination index.
void bilinearAxis(const AxisSamples& samples, int32_t srcSize, bool sharpen, std::vector<int32_t>& first,
                  std::vector<int32_t>& second, std::vector<uint32_t>& weight) {
    size_t count = samples.index.size();
    first.resize(count);
    second.resize(count);
    weight.resize(count);
    for (size_t i = 0; i < count; i++) {
        int64_t index = samples.index[i];
        first[i] = int32_t(std::clamp<int64_t>(index, 0, srcSize - 1));
        second[i] = int32_t(std::clamp<int64_t>(index + 1, 0, srcSize - 1));
        weight[i] = sharpen ? SHARPEN[samples.fraction[i]] : samples.fraction[i];
    }
}

// Cubic convolution kernel k(t) = 1 - 2t² + |t|³ (|t| <= 1), 4 - 8|t| + 5t² - |t|³ (1 < |t| < 2),
// at t = j / 256 for j = 0..512 (k(2) = 0), times 256, rounded to the nearest integer.
std::array<int32_t, 513> cubicKernelTable() {
    std::array<int32_t, 513> table{};
    for (int j = 0; j <= 512; j++) {
        double t = j / 256.0;
        double k = t <= 1 ? 1 - 2 * t * t + t * t * t : t < 2 ? 4 - 8 * t + 5 * t * t - t * t * t : 0;
        table[size_t(j)] = static_cast<int32_t>(std::lround(k * 256));
    }
    return table;
}

// The four tap weights of fraction f (0..255) for the taps at -1, 0, +1, +2.
std::array<int32_t, 4> cubicWeights(const std::array<int32_t, 513>& kernel, int f) {
    return {kernel[size_t(256 + f)], kernel[size_t(f)], kernel[size_t(256 - f)], kernel[size_t(512 - f)]};
}

}  // namespace

void scaleBilinear(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, const ScaleRequest& request,
                   uint32_t* dst, int32_t dstWidth, int32_t dstHeight, PixelWorkerPool* pool) {
    BilinearPlan plan;
    plan.src = src;
    plan.srcWidth = srcWidth;
    plan.dstWidth = dstWidth;
    plan.dst = dst;
    AxisSamples samples;
    interpolationAxis(request.srcX0, request.srcX1, request.dstWidth, dstWidth, samples);
    bilinearAxis(samples, srcWidth, request.sharpen, plan.left, plan.right, plan.columnWeight);
    // the vector loop's form: two adjacent pixels inside the row and their weights
    plan.pairIndex.resize(plan.left.size());
    plan.pairWeight.resize(plan.left.size());
    for (size_t i = 0; i < plan.left.size() && srcWidth >= 2; i++) {
        uint32_t f = plan.columnWeight[i];
        if (plan.left[i] != plan.right[i]) {
            plan.pairIndex[i] = plan.left[i];
            plan.pairWeight[i] = (256 - f) | f << 16;
        } else if (plan.left[i] < srcWidth - 1) {   // clamped at the left edge: (a, next)
            plan.pairIndex[i] = plan.left[i];
            plan.pairWeight[i] = 256;
        } else {                                    // clamped at the right edge: (previous, a)
            plan.pairIndex[i] = plan.left[i] - 1;
            plan.pairWeight[i] = 256u << 16;
        }
    }
    plan.scalarOnly = request.scalarOnly;
    interpolationAxis(request.srcY0, request.srcY1, request.dstHeight, dstHeight, samples);
    bilinearAxis(samples, srcHeight, request.sharpen, plan.top, plan.bottom, plan.rowWeight);
    if (!pool) {
        bilinearRows(plan, 0, dstHeight);
        return;
    }
    runOnWorkers(*pool, JOB_SCALE_BILINEAR_POOL, dstHeight,
                 [&plan](int, int firstRow, int endRow) { bilinearRows(plan, firstRow, endRow); });
}

// Bicubic: the interpolation positions of the bilinear scaler, 4 × 4 taps around them (clamped
// to the image), each channel Σ wy·Σ wx·p divided by Σ wx·Σ wy, rounded to nearest and clamped.
void scaleBicubic(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, const ScaleRequest& request,
                  uint32_t* dst, int32_t dstWidth, int32_t dstHeight) {
    const std::array<int32_t, 513> kernel = cubicKernelTable();
    AxisSamples xs, ys;
    interpolationAxis(request.srcX0, request.srcX1, request.dstWidth, dstWidth, xs);
    interpolationAxis(request.srcY0, request.srcY1, request.dstHeight, dstHeight, ys);
    std::vector<std::array<int32_t, 4>> columnTap(static_cast<size_t>(dstWidth)), columnWeight(static_cast<size_t>(dstWidth));
    for (int32_t i = 0; i < dstWidth; i++) {
        columnWeight[size_t(i)] = cubicWeights(kernel, xs.fraction[size_t(i)]);
        for (int k = 0; k < 4; k++)
            columnTap[size_t(i)][size_t(k)] = int32_t(std::clamp<int64_t>(xs.index[size_t(i)] - 1 + k, 0, srcWidth - 1));
    }
    for (int32_t j = 0; j < dstHeight; j++) {
        std::array<int32_t, 4> rowWeight = cubicWeights(kernel, ys.fraction[size_t(j)]);
        const uint32_t* rows[4];
        for (int k = 0; k < 4; k++)
            rows[k] = src + std::clamp<int64_t>(ys.index[size_t(j)] - 1 + k, 0, srcHeight - 1) * srcWidth;
        int64_t rowSum = int64_t(rowWeight[0]) + rowWeight[1] + rowWeight[2] + rowWeight[3];
        uint32_t* out = dst + int64_t(j) * dstWidth;
        for (int32_t i = 0; i < dstWidth; i++) {
            const std::array<int32_t, 4>& tap = columnTap[size_t(i)];
            const std::array<int32_t, 4>& wx = columnWeight[size_t(i)];
            int64_t divisor = (int64_t(wx[0]) + wx[1] + wx[2] + wx[3]) * rowSum;
            uint32_t pixel = 0;
            for (int c = 0; c < 4; c++) {
                int64_t sum = 0;
                for (int r = 0; r < 4; r++) {
                    int64_t h = 0;
                    for (int k = 0; k < 4; k++) h += int64_t(wx[size_t(k)]) * ((rows[r][tap[size_t(k)]] >> (8 * c)) & 0xFF);
                    sum += rowWeight[size_t(r)] * h;
                }
                int64_t value = floorDiv(2 * sum + divisor, 2 * divisor);
                pixel |= uint32_t(std::clamp<int64_t>(value, 0, 255)) << (8 * c);
            }
            out[i] = pixel;
        }
    }
}

}  // namespace gfx
