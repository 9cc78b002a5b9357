// rotatePixels against a plain per-pixel reading of the rotation rules: every destination pixel's
// 16.16 sample position computed on its own and tested against the image, for the three samplers,
// many angles (negative and beyond 360 too) and even, odd and one-pixel sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/rotate.h"

namespace {

// Every pixel is opaque, and its colour comes from multiplying its index, so a sample taken from a
// neighbouring pixel is likely to show as a mismatch.
std::vector<uint32_t> numbered(int w, int h) {
    std::vector<uint32_t> v(size_t(w) * size_t(h));
    for (size_t i = 0; i < v.size(); i++) v[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return v;
}

// The rules read one pixel at a time.
std::vector<uint32_t> reference(const std::vector<uint32_t>& src, int w, int h, int64_t degrees, int method) {
    std::vector<uint32_t> out(size_t(w) * size_t(h), 0);
    // The % operator keeps the dividend's sign, so -1 % 360 is -1, which is lifted to 359.
    int64_t theta = degrees % 360;
    if (theta < 0) theta += 360;
    auto at = [&](int64_t r, int64_t c) { return src[size_t(r * w + c)]; };
    // Angles 0 and 180 skip the trigonometry. For 180 in a 7 × 5 image, destination (0, 0) takes
    // row 4, column 6.
    if (theta == 0) return src;
    if (theta == 180) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) out[size_t(y * w + x)] = at(h - 1 - y, w - 1 - x);
        return out;
    }
    const double rad = double(theta) * 3.1415926535 / 180.0;
    // The int64 cast truncates the 16.16 cosine and sine toward zero.
    const int64_t C = int64_t(std::cos(rad) * 65536.0), S = int64_t(std::sin(rad) * 65536.0);
    // Integer halving puts the centre of an odd size below the middle, e.g. w = 7 gives B = 3.
    const int64_t B = w / 2, D = h / 2;
    for (int64_t y = 0; y < h; y++)
        for (int64_t x = 0; x < w; x++) {
            // Inverse mapping: each destination pixel is rotated about (B, D) into a 16.16 source
            // position. Pixels whose position falls outside the image keep the zero that out
            // starts with.
            const int64_t col = B * 65536 + C * (x - B) - S * (y - D);
            const int64_t row = D * 65536 + S * (x - B) + C * (y - D);
            // The sign is tested on the fixed-point value itself, so any position left of or above
            // the image, even -1/65536, counts as outside.
            if (col < 0 || row < 0 || (col >> 16) >= w || (row >> 16) >= h) continue;
            const int64_t c = col >> 16, r = row >> 16;
            if (method != gfx::ROTATE_BILINEAR) {
                out[size_t(y * w + x)] = at(r, c);
                continue;
            }
            // The second sample lies one destination step away (C along columns, S along rows),
            // not one source pixel away. If it falls outside, the pixel stays 0.
            const int64_t c2 = (col + C) >> 16, r2 = (row + S) >> 16;
            if (c2 < 0 || r2 < 0 || c2 >= w || r2 >= h) continue;
            // The top 8 bits of each 16-bit fraction give weights from 0 to 255.
            const int64_t fx = (col >> 8) & 255, fy = (row >> 8) & 255;
            uint32_t p = 0;
            // All four 8-bit channels, alpha included, are interpolated on their own. The right
            // shift of a negative difference rounds down.
            for (int k = 0; k < 32; k += 8) {
                auto ch = [&](int64_t rr, int64_t cc) { return int64_t(at(rr, cc) >> k & 255); };
                int64_t top = ch(r, c) + (((ch(r, c2) - ch(r, c)) * fx) >> 8);
                int64_t bottom = ch(r2, c) + (((ch(r2, c2) - ch(r2, c)) * fx) >> 8);
                p |= uint32_t(top + (((bottom - top) * fy) >> 8)) << k;
            }
            out[size_t(y * w + x)] = p;
        }
    return out;
}

// Prefilling dst with a marker value means any pixel rotatePixels leaves unwritten differs from
// the reference's zero.
TEST(Rotate, EverySamplerMatchesThePerPixelRules) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{16, 12}, {7, 5}, {12, 16}, {1, 9}, {1, 1}};
    const int64_t angles[] = {0, 1, 30, 45, 89, 90, 91, 135, 179, 180, 181, 200, 270, 333, 359,
                              360, 720 + 45, -1, -90, -180, -359, -3600 - 30};
    const int methods[] = {gfx::ROTATE_NEAREST, gfx::ROTATE_NEAREST_SCAN, gfx::ROTATE_BILINEAR};
    for (const Size& s : sizes) {
        const std::vector<uint32_t> src = numbered(s.w, s.h);
        for (int64_t angle : angles)
            for (int method : methods) {
                std::vector<uint32_t> dst(src.size(), 0x12345678u);
                gfx::rotatePixels(src.data(), s.w, s.h, angle, method, dst.data());
                const std::vector<uint32_t> expected = reference(src, s.w, s.h, angle, method);
                int differing = 0, first = -1;
                for (size_t i = 0; i < dst.size(); i++)
                    if (dst[i] != expected[i] && differing++ == 0) first = int(i);
                EXPECT_EQ(differing, 0) << s.w << "x" << s.h << " angle " << angle << " method " << method
                                        << " first at " << first;
            }
    }
}

// Quarter turns come out exact (the sine of 90 degrees is 65536): a 90-degree turn of an odd
// square maps pixel (x, y) from (y, w - 1 - x), with nothing lost.
TEST(Rotate, QuarterTurnOfAnOddSquareIsExact) {
    const int n = 5;
    const std::vector<uint32_t> src = numbered(n, n);
    std::vector<uint32_t> dst(src.size());
    gfx::rotatePixels(src.data(), n, n, 90, gfx::ROTATE_NEAREST, dst.data());
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) EXPECT_EQ(dst[size_t(y * n + x)], src[size_t((x) * n + (n - 1 - y))]) << x << "," << y;
}

TEST(Rotate, AnglesReduceToZeroTo359) {
    struct Case {
        int64_t degrees;
        int32_t reduced;
        bool keepsPixels;
    };
    const Case cases[] = {{0, 0, true},      {359, 359, false}, {360, 0, true},     {361, 1, false},
                          {-1, 359, false},  {-180, 180, true}, {-360, 0, true},    {540, 180, true},
                          {INT64_MIN, 352, false}};   // INT64_MIN % 360 = -8
    // In these cases, rotationKeepsPixels holds only for angles that reduce to 0 or 180.
    for (const Case& c : cases) {
        EXPECT_EQ(gfx::normaliseDegrees(c.degrees), c.reduced) << c.degrees;
        EXPECT_EQ(gfx::rotationKeepsPixels(c.degrees), c.keepsPixels) << c.degrees;
    }
}

}  // namespace
