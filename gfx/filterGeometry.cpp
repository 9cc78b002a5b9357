// Filters that move pixels: copies, scatter, mirror, flip, mosaic, waves and swirl. Every source
// lookup is clamped to the rectangle.
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>
#include <vector>

#include "gfx/filtersLocal.h"

namespace gfx {

namespace {

// The 24 orderings of a 2 × 2 block in lexicographic order: position k takes the colour of
// position ORDERINGS[i][k] (positions: top left, top right, bottom left, bottom right).
consteval std::array<std::array<uint8_t, 4>, 24> makeOrderings() {
    std::array<std::array<uint8_t, 4>, 24> table{};
    std::array<uint8_t, 4> order{0, 1, 2, 3};
    for (auto& row : table) {
        row = order;
        std::next_permutation(order.begin(), order.end());
    }
    return table;
}
constexpr std::array<std::array<uint8_t, 4>, 24> ORDERINGS = makeOrderings();
static_assert(ORDERINGS[0][3] == 3 && ORDERINGS[23][0] == 3 && ORDERINGS[23][3] == 0);

constexpr int32_t MAX_SCATTER_PASSES = 128;

uint32_t& outAt(FilterJob& job, int64_t x, int64_t y) { return job.out[y * job.width + x]; }

// floor(sqrt(v)) for 0 <= v < 2^62.
int64_t integerSqrt(int64_t v) {
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v) r--;
    while ((r + 1) * (r + 1) <= v) r++;
    return r;
}

}  // namespace

// 8, 9: the rectangle as it is (applyFilter moves the rest).
int filterCopy(FilterJob& job) {
    copyRectToOut(job);
    return 0;
}

// 10: p / 2 passes; in each, every whole 2 × 2 block (from the rectangle's top left corner) gets
// its four colours reordered by one of the 24 orderings drawn from the random source; A stays.
// Even passes walk the blocks from the top left, odd passes from the bottom right. At most
// MAX_SCATTER_PASSES passes (the command allows p <= 256).
int filterScatter(FilterJob& job) {
    copyRectToOut(job);
    const RandomSource& random = job.args->random;
    assert(random.next && "scatter needs a random source");
    const int32_t passes = std::min(job.args->value / 2, MAX_SCATTER_PASSES);
    const int64_t blocksX = job.width / 2, blocksY = job.height / 2, blockCount = blocksX * blocksY;
    for (int32_t pass = 0; pass < passes && blockCount > 0; pass++) {
        for (int64_t n = 0; n < blockCount; n++) {
            int64_t block = (pass % 2 == 0) ? n : blockCount - 1 - n;
            int64_t x = (block % blocksX) * 2, y = (block / blocksX) * 2;
            uint32_t* at[4] = {&outAt(job, x, y), &outAt(job, x + 1, y), &outAt(job, x, y + 1), &outAt(job, x + 1, y + 1)};
            uint32_t choice = random.next ? random.next(random.context) % 24 : 0;
            uint32_t colour[4];
            for (int k = 0; k < 4; k++) colour[k] = *at[k] & 0x00FFFFFFu;
            for (int k = 0; k < 4; k++) *at[k] = (*at[k] & 0xFF000000u) | colour[ORDERINGS[choice][k]];
        }
    }
    return 0;
}

// 11: left-right mirror of the rectangle.
int filterMirror(FilterJob& job) {
    for (int64_t y = 0; y < job.height; y++)
        for (int64_t x = 0; x < job.width; x++)
            outAt(job, x, y) = job.src[(job.rect.y0 + y) * job.srcWidth + job.rect.x1 - x];
    return 0;
}

// 38: top-bottom flip of the rectangle.
int filterFlip(FilterJob& job) {
    for (int64_t y = 0; y < job.height; y++)
        for (int64_t x = 0; x < job.width; x++)
            outAt(job, x, y) = job.src[(job.rect.y1 - y) * job.srcWidth + job.rect.x0 + x];
    return 0;
}

// 20: blocks of s = max(1, p) whose grid puts a block edge on the rectangle's centre
// (width / 2, height / 2); each block's B, G, R become its average (truncating); A unchanged.
int filterMosaic(FilterJob& job) {
    copyRectToOut(job);
    const int64_t size = std::max<int32_t>(1, job.args->value);
    auto nextEdge = [size](int64_t start, int64_t centre) {   // the block edge after `start`
        int64_t phase = centre % size;
        if (start < phase) return phase;
        return start + size;
    };
    for (int64_t y0 = 0; y0 < job.height;) {
        int64_t y1 = std::min<int64_t>(nextEdge(y0, job.height / 2), job.height);
        for (int64_t x0 = 0; x0 < job.width;) {
            int64_t x1 = std::min<int64_t>(nextEdge(x0, job.width / 2), job.width);
            int64_t sum[3] = {0, 0, 0};
            for (int64_t y = y0; y < y1; y++)
                for (int64_t x = x0; x < x1; x++)
                    for (int c = 0; c < 3; c++) sum[c] += channelOf(outAt(job, x, y), c);
            int64_t count = (y1 - y0) * (x1 - x0);
            uint32_t colour = packPixel(uint32_t(sum[0] / count), uint32_t(sum[1] / count), uint32_t(sum[2] / count), 0);
            for (int64_t y = y0; y < y1; y++)
                for (int64_t x = x0; x < x1; x++) outAt(job, x, y) = (outAt(job, x, y) & 0xFF000000u) | colour;
            x0 = x1;
        }
        y0 = y1;
    }
    return 0;
}

// 21, 22, 23: pixel (x, y) (image coordinates) takes the source at column
// x + trunc(a·sin((y + q)·π/180)) (variant 1), at row y + trunc(a·cos((x + q)·π/180)) (variant 2),
// or both (3); a = p, q = the second value in degrees.
int filterWave(FilterJob& job) {
    const double amplitude = job.args->value;
    const int64_t phase = job.args->value2;
    const bool shiftColumns = job.variant & 1, shiftRows = job.variant & 2;
    std::vector<int64_t> columnShift(size_t(job.height), 0), rowShift(size_t(job.width), 0);
    for (int64_t y = 0; y < job.height && shiftColumns; y++) {
        double degrees = static_cast<double>(job.rect.y0 + y + phase);
        columnShift[size_t(y)] = static_cast<int64_t>(amplitude * std::sin(degrees * std::numbers::pi / 180));
    }
    for (int64_t x = 0; x < job.width && shiftRows; x++) {
        double degrees = static_cast<double>(job.rect.x0 + x + phase);
        rowShift[size_t(x)] = static_cast<int64_t>(amplitude * std::cos(degrees * std::numbers::pi / 180));
    }
    for (int64_t y = 0; y < job.height; y++)
        for (int64_t x = 0; x < job.width; x++) {
            int64_t sx = job.rect.x0 + x + columnShift[size_t(y)];
            int64_t sy = job.rect.y0 + y + rowShift[size_t(x)];
            outAt(job, x, y) = rectPixelClamped(job, sx, sy);
        }
    return 0;
}

// 40: each pixel at distance d from the centre (width / 2, height / 2) is turned by
// p·(R - d) / R tenths of a degree, R = (hypot(width, height) + 1) / 2 + 1: it takes the source at
// centre + ((dx·cos - dy·sin) >> 8, (dx·sin + dy·cos) >> 8) with cosine and sine scaled by 256
// (rounded), tabulated per distance.
int filterSwirl(FilterJob& job) {
    const int64_t radius = static_cast<int64_t>((std::hypot(double(job.width), double(job.height)) + 1) / 2) + 1;
    const int64_t tenths = job.args->value;
    std::vector<int32_t> cosine(static_cast<size_t>(radius)), sine(static_cast<size_t>(radius));
    for (int64_t d = 0; d < radius; d++) {
        int64_t angle = (tenths * (radius - d)) / radius % 3600;
        double radians = static_cast<double>(angle) * std::numbers::pi / 1800;
        cosine[size_t(d)] = static_cast<int32_t>(std::lround(std::cos(radians) * 256));
        sine[size_t(d)] = static_cast<int32_t>(std::lround(std::sin(radians) * 256));
    }
    const int64_t cx = job.width / 2, cy = job.height / 2;
    for (int64_t y = 0; y < job.height; y++) {
        int64_t dy = y - cy;
        for (int64_t x = 0; x < job.width; x++) {
            int64_t dx = x - cx;
            int64_t d = integerSqrt(dx * dx + dy * dy);
            int64_t sx = x, sy = y;
            if (d < radius) {
                int64_t c = cosine[size_t(d)], s = sine[size_t(d)];
                sx = cx + ((dx * c - dy * s) >> 8);
                sy = cy + ((dx * s + dy * c) >> 8);
            }
            outAt(job, x, y) = rectPixelClamped(job, job.rect.x0 + sx, job.rect.y0 + sy);
        }
    }
    return 0;
}

}  // namespace gfx
