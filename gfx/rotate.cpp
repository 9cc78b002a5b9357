// rotatePixels: the span of each destination row that the turned image covers, solved from the
// row's linear sample positions, and the nearest and bilinear samplers inside it.
#include "gfx/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

namespace {

constexpr double ROTATION_PI = 3.1415926535;   // the value the angle conversion has always used
constexpr int64_t ONE = 65536;                 // 1.0 in 16.16 fixed point

int64_t floorDiv(int64_t n, int64_t d) {
    int64_t q = n / d;
    if (n % d != 0 && ((n < 0) != (d < 0))) q--;
    return q;
}
int64_t ceilDiv(int64_t n, int64_t d) { return -floorDiv(-n, d); }

// Narrows [x0, x1] to the x where lo <= a·x + b <= hi.
void clipLinear(int64_t a, int64_t b, int64_t lo, int64_t hi, int64_t& x0, int64_t& x1) {
    if (a == 0) {
        if (b < lo || b > hi) x1 = x0 - 1;
        return;
    }
    if (a > 0) {
        x0 = std::max(x0, ceilDiv(lo - b, a));
        x1 = std::min(x1, floorDiv(hi - b, a));
    } else {
        x0 = std::max(x0, ceilDiv(hi - b, a));
        x1 = std::min(x1, floorDiv(lo - b, a));
    }
}

// One channel of the bilinear sample: top row, bottom row, then between them.
uint32_t blendChannel(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, int shift, int fx, int fy) {
    const int a = int(p00 >> shift & 0xFF), b = int(p01 >> shift & 0xFF);
    const int c = int(p10 >> shift & 0xFF), d = int(p11 >> shift & 0xFF);
    const int top = a + (((b - a) * fx) >> 8);
    const int bottom = c + (((d - c) * fx) >> 8);
    return uint32_t((top + (((bottom - top) * fy) >> 8)) & 0xFF) << shift;
}

}  // namespace

int32_t normaliseDegrees(int64_t degrees) {
    int64_t r = degrees % 360;
    return static_cast<int32_t>(r < 0 ? r + 360 : r);
}

bool rotationKeepsPixels(int64_t degrees) { return degrees % 180 == 0; }

void rotatePixels(const uint32_t* src, int32_t width, int32_t height, int64_t degrees, int method, uint32_t* dst) {
    if (width <= 0 || height <= 0) return;
    const int64_t w = width, h = height;
    const int32_t theta = normaliseDegrees(degrees);
    if (theta == 0) {
        std::memcpy(dst, src, size_t(w * h) * 4);
        return;
    }
    if (theta == 180) {
        for (int64_t y = 0; y < h; y++)
            for (int64_t x = 0; x < w; x++) dst[y * w + x] = src[(h - 1 - y) * w + (w - 1 - x)];
        return;
    }
    const double radians = static_cast<double>(theta) * ROTATION_PI / 180.0;
    const int64_t C = static_cast<int64_t>(std::cos(radians) * double(ONE));   // truncated toward zero
    const int64_t S = static_cast<int64_t>(std::sin(radians) * double(ONE));
    const int64_t B = w / 2, D = h / 2;
    const int64_t colMax = w * ONE - 1, rowMax = h * ONE - 1;   // the last position inside the image
    for (int64_t y = 0; y < h; y++) {
        uint32_t* out = dst + y * w;
        std::memset(out, 0, size_t(w) * 4);
        // the positions along the row are linear in x: column = col0 + C·x, row = row0 + S·x
        const int64_t col0 = B * ONE - C * B - S * (y - D);
        const int64_t row0 = D * ONE - S * B + C * (y - D);
        int64_t x0 = 0, x1 = w - 1;
        if (method == ROTATE_NEAREST_SCAN) {
            for (int64_t x = 0; x < w; x++) {
                const int64_t col = col0 + C * x, row = row0 + S * x;
                if (col < 0 || col > colMax || row < 0 || row > rowMax) continue;
                out[x] = src[(row >> 16) * w + (col >> 16)];
            }
            continue;
        }
        clipLinear(C, col0, 0, colMax, x0, x1);
        clipLinear(S, row0, 0, rowMax, x0, x1);
        for (int64_t x = x0; x <= x1; x++) {
            const int64_t col = col0 + C * x, row = row0 + S * x;
            const int64_t c = col >> 16, r = row >> 16;
            if (method != ROTATE_BILINEAR) {
                out[x] = src[r * w + c];
                continue;
            }
            const int64_t c2 = (col + C) >> 16, r2 = (row + S) >> 16;
            if (c2 < 0 || c2 >= w || r2 < 0 || r2 >= h) continue;   // all four pixels must be inside
            const uint32_t p00 = src[r * w + c], p01 = src[r * w + c2], p10 = src[r2 * w + c], p11 = src[r2 * w + c2];
            const int fx = int(col >> 8 & 0xFF), fy = int(row >> 8 & 0xFF);
            out[x] = blendChannel(p00, p01, p10, p11, 0, fx, fy) | blendChannel(p00, p01, p10, p11, 8, fx, fy) |
                     blendChannel(p00, p01, p10, p11, 16, fx, fy) | blendChannel(p00, p01, p10, p11, 24, fx, fy);
        }
    }
}

}  // namespace gfx
