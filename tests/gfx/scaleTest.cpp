// The resamplers: hand-checked pixels for nearest, bilinear (with and without sharpening, with
// fractional and negative starts), bicubic and the two-lobed resampler (shrinking, growing, a
// destination of one pixel); one-pixel images; rectangles at the image edges; the pool bilinear
// against the caller-thread one bit for bit; size limits and rejected methods.
#include <gtest/gtest.h>

#include "gfx/scale.h"
#include "platform/platformTestSupport.h"
#include "support/testSupport.h"
#include "tests/gfx/filterFixtures.h"

namespace {

using namespace filtertest;

struct Rect {
    int32_t x0, y0, x1, y1;                 // hundredths
};

// Scales the w × h image to dw × dh pixels from the given source rectangle.
Pixels scale(int method, int32_t w, int32_t h, const Pixels& in, Rect r, int32_t dw, int32_t dh, bool sharpen = false,
             gfx::PixelWorkerPool* pool = nullptr) {
    gfx::ScaleRequest q;
    q.method = method;
    q.srcX0 = r.x0;
    q.srcY0 = r.y0;
    q.srcX1 = r.x1;
    q.srcY1 = r.y1;
    q.dstWidth = dw * 100;
    q.dstHeight = dh * 100;
    q.sharpen = sharpen;
    Pixels out(size_t(dw) * size_t(dh), 0xDEADBEEF);
    EXPECT_EQ(gfx::scalePixels(in.data(), w, h, q, out.data(), pool), 0);
    return out;
}
Rect wholeRect(int32_t w, int32_t h) { return {0, 0, 100 * (w - 1), 100 * (h - 1)}; }

std::vector<uint32_t> blueValues(const Pixels& p) {
    std::vector<uint32_t> out;
    for (uint32_t v : p) out.push_back(blueOf(v));
    return out;
}

TEST(Scale, NearestNeighbour) {
    struct Case {
        int32_t w, h;
        std::vector<uint32_t> in;
        Rect rect;
        int32_t dw, dh;
        std::vector<uint32_t> expected;
    } cases[] = {
        {2, 1, {10, 20}, wholeRect(2, 1), 4, 1, {10, 10, 20, 20}},       // step 0.5
        {4, 1, {10, 20, 30, 40}, wholeRect(4, 1), 2, 1, {10, 30}},       // step 2
        {3, 1, {10, 20, 30}, wholeRect(3, 1), 2, 1, {10, 20}},           // step 1.5: columns 0, 1
        {2, 2, {10, 20, 30, 40}, wholeRect(2, 2), 2, 4, {10, 20, 10, 20, 30, 40, 30, 40}},
        {3, 1, {10, 20, 30}, {100, 0, 200, 0}, 1, 1, {20}},              // destination of one pixel
        {1, 1, {77}, wholeRect(1, 1), 3, 2, {77, 77, 77, 77, 77, 77}},   // one-pixel image
    };
    for (const Case& c : cases)
        EXPECT_EQ(blueValues(scale(gfx::SCALE_NEAREST, c.w, c.h, blues(c.in), c.rect, c.dw, c.dh)), c.expected)
            << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh;
}

TEST(Scale, NearestClearsWhatFallsOutsideTheImage) {
    // rectangle from column -1 to 2 of a 2 × 2 image: columns -1 and 2 are outside
    const Pixels image = blues({10, 20, 30, 40});
    Pixels out = scale(gfx::SCALE_NEAREST, 2, 2, image, {-100, 100, 200, 200}, 4, 2);
    EXPECT_EQ(hex(out), hex({0, image[2], image[3], 0, 0, 0, 0, 0}));   // rows 1 and 2: row 2 is outside
    Pixels whole = scale(gfx::SCALE_NEAREST, 2, 2, blues({10, 20, 30, 40}), {-100, 0, 200, 100}, 4, 2);
    EXPECT_EQ(hex(whole), hex({0, image[0], image[1], 0, 0, image[2], image[3], 0}));
}

TEST(Scale, BilinearHandChecked) {
    struct Case {
        int32_t w, h;
        std::vector<uint32_t> in;
        Rect rect;
        int32_t dw, dh;
        bool sharpen;
        std::vector<uint32_t> expected;
    } cases[] = {
        // positions 64·i: weights 0, 64, 128, 192, then the last pixel
        {2, 1, {0, 255}, wholeRect(2, 1), 5, 1, false, {0, 63, 127, 191, 255}},
        // sharpened: 64 -> 48, 128 -> 128, 192 -> 208
        {2, 1, {0, 255}, wholeRect(2, 1), 5, 1, true, {0, 47, 127, 207, 255}},
        {1, 2, {0, 255}, wholeRect(1, 2), 1, 5, false, {0, 63, 127, 191, 255}},
        {1, 2, {0, 255}, wholeRect(1, 2), 1, 5, true, {0, 47, 127, 207, 255}},
        // 2 × 2 to 3 × 3: centre top 127, bottom 255, then (127·128 + 255·128) >> 8
        {2, 2, {0, 255, 255, 255}, wholeRect(2, 2), 3, 3, false, {0, 127, 255, 127, 191, 255, 255, 255, 255}},
        // start at x 0.5 (fraction 128), one destination pixel (divisor 100)
        {2, 1, {0, 255}, {50, 0, 100, 0}, 1, 1, false, {127}},
        // start at x -0.5: pixel -1 is clamped to 0
        {2, 1, {100, 255}, {-50, 0, 50, 0}, 2, 1, false, {100, 177}},
        // the last column: its right neighbour is itself
        {3, 1, {0, 30, 90}, {200, 0, 200, 0}, 2, 1, false, {90, 90}},
        {1, 1, {77}, wholeRect(1, 1), 4, 3, false, std::vector<uint32_t>(12, 77)},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got = blueValues(scale(gfx::SCALE_BILINEAR, c.w, c.h, blues(c.in), c.rect, c.dw, c.dh, c.sharpen));
        EXPECT_EQ(got, c.expected) << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh << " sharpen " << c.sharpen;
    }
}

TEST(Scale, BilinearTreatsAlphaLikeAColour) {
    Pixels out = scale(gfx::SCALE_BILINEAR, 2, 1, {px(0, 10, 20, 0), px(255, 110, 220, 255)}, wholeRect(2, 1), 3, 1);
    EXPECT_EQ(out[1], px(127, 60, 120, 127));
}

TEST(Scale, PoolBilinearEqualsCallerBilinearBitForBit) {
    gfx::PixelWorkerPool pool;
    ASSERT_EQ(gfx::startWorkers(pool, 4), 0);
    struct Case {
        int32_t w, h;
        Rect rect;
        int32_t dw, dh;
    } cases[] = {
        {37, 23, wholeRect(37, 23), 91, 57},
        {37, 23, wholeRect(37, 23), 11, 7},
        {37, 23, {150, 275, 3333, 2012}, 64, 40},       // fractional rectangle
        {37, 23, {-250, -120, 4000, 2500}, 50, 33},     // past every edge
        {37, 23, {3600, 2200, 200, 100}, 20, 20},       // reversed: a mirrored result
        {1, 1, wholeRect(1, 1), 9, 9},
        {37, 23, wholeRect(37, 23), 1, 1},
        {5, 300, wholeRect(5, 300), 3, 1000},
    };
    for (const Case& c : cases)
        for (bool sharpen : {false, true}) {
            Pixels image = noise(c.w, c.h, uint32_t(c.dw));
            Pixels one = scale(gfx::SCALE_BILINEAR, c.w, c.h, image, c.rect, c.dw, c.dh, sharpen);
            Pixels many = scale(gfx::SCALE_BILINEAR_POOL, c.w, c.h, image, c.rect, c.dw, c.dh, sharpen, &pool);
            EXPECT_EQ(one, many) << c.dw << "x" << c.dh << " sharpen " << sharpen;
            EXPECT_EQ(std::count(one.begin(), one.end(), 0xDEADBEEF), 0);
        }
    gfx::stopWorkers(pool);
}

TEST(Scale, BilinearVectorLoopsGiveTheScalarBits) {
    struct Case {
        int32_t w, h;
        Rect rect;
        int32_t dw, dh;
    } cases[] = {
        {64, 9, wholeRect(64, 9), 97, 13},            // growing; a tail after the groups of four
        {64, 9, wholeRect(64, 9), 17, 5},             // shrinking
        {33, 7, {-730, -300, 4100, 900}, 123, 31},    // clamped at both edges of both axes
        {33, 7, {3200, 600, 0, 0}, 45, 9},            // reversed
        {2, 2, wholeRect(2, 2), 37, 3},
        {1, 3, wholeRect(1, 3), 13, 7},               // one column: no pair to load
        {255, 1, {5050, 0, 12345, 0}, 301, 1},
    };
    for (const Case& c : cases)
        for (bool sharpen : {false, true}) {
            Pixels image = noise(c.w, c.h, uint32_t(c.w * 31 + c.dw));
            gfx::ScaleRequest q;
            q.method = gfx::SCALE_BILINEAR;
            q.srcX0 = c.rect.x0;
            q.srcY0 = c.rect.y0;
            q.srcX1 = c.rect.x1;
            q.srcY1 = c.rect.y1;
            q.dstWidth = c.dw * 100;
            q.dstHeight = c.dh * 100;
            q.sharpen = sharpen;
            Pixels vector(size_t(c.dw * c.dh)), scalar(size_t(c.dw * c.dh));
            ASSERT_EQ(gfx::scalePixels(image.data(), c.w, c.h, q, vector.data(), nullptr), 0);
            q.scalarOnly = true;
            ASSERT_EQ(gfx::scalePixels(image.data(), c.w, c.h, q, scalar.data(), nullptr), 0);
            EXPECT_EQ(vector, scalar) << c.w << "x" << c.h << " -> " << c.dw << "x" << c.dh << " sharpen " << sharpen;
        }
}

TEST(Scale, BicubicHandChecked) {
    struct Case {
        int32_t w;
        std::vector<uint32_t> in;
        int32_t dw;
        std::vector<uint32_t> expected;
    } cases[] = {
        // halfway weights -32, 160, 160, -32: (160·100 - 32·200) / 256 = 37.5, rounded up
        {3, {0, 100, 200}, 5, {0, 38, 100, 163, 200}},   // 162.5 rounds up too
        // an undershoot below 0 is clamped
        {4, {0, 0, 255, 0}, 7, {0, 0, 0, 159, 255, 159, 0}},
        {2, {200, 200}, 5, {200, 200, 200, 200, 200}},  // flat stays flat
        {1, {77}, 3, {77, 77, 77}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blueValues(scale(gfx::SCALE_BICUBIC, c.w, 1, blues(c.in), wholeRect(c.w, 1), c.dw, 1)), c.expected)
            << c.w << " -> " << c.dw;
}

// Images of one row still go through the column pass (1 -> 1, weight 65536 over 65537), which
// takes one more unit off every non-zero colour.
TEST(Scale, SeparableResamplerHandChecked) {
    struct Case {
        int32_t w;
        std::vector<uint32_t> in;
        int32_t dw;
        std::vector<uint32_t> expected;
    } cases[] = {
        // same size: the only weight is 65536, divided by 65537
        {4, {0, 1, 128, 255}, 4, {0, 0, 126, 253}},
        // shrinking 5 -> 3 (ratio 1/2): taps -2086, 18781, 32768, 18781, -2086 at even offsets
        {5, {0, 50, 100, 150, 200}, 3, {17, 97, 192}},
        // growing 2 -> 3: the middle sample weighs -4173, 37562, 37562, -4173 (edges mirrored)
        {2, {0, 200}, 3, {0, 86, 198}},
        // growing 2 -> 4
        {2, {0, 255}, 4, {0, 55, 168, 253}},
        {4, {0, 0, 255, 255}, 9, {0, 0, 0, 23, 126, 229, 254, 254, 253}},
        {2, {200, 200}, 5, {198, 198, 198, 198, 198}},   // no black seams between the source pixels
        // one destination pixel: ratio 1/3, centred on the first pixel, edges mirrored
        {3, {0, 90, 180}, 1, {81}},
        {1, {77}, 4, {75, 75, 75, 75}},
    };
    for (const Case& c : cases) {
        Pixels out = scale(gfx::SCALE_LANCZOS, c.w, 1, blues(c.in), wholeRect(c.w, 1), c.dw, 1);
        EXPECT_EQ(blueValues(out), c.expected) << c.w << " -> " << c.dw;
        // 255 -> 254 in each pass, raised back to 255
        for (uint32_t p : out) EXPECT_EQ(alphaOf(p), 255u);
    }
}

TEST(Scale, SeparableResamplerTreatsColumnsLikeRows) {
    Pixels across = scale(gfx::SCALE_LANCZOS, 3, 1, blues({0, 90, 180}), wholeRect(3, 1), 1, 1);
    Pixels down = scale(gfx::SCALE_LANCZOS, 1, 3, blues({0, 90, 180}), wholeRect(1, 3), 1, 1);
    EXPECT_EQ(blueValues(across), (std::vector<uint32_t>{81}));
    EXPECT_EQ(blueValues(down), (std::vector<uint32_t>{81}));    // a destination height of 1 too
    Pixels grown = scale(gfx::SCALE_LANCZOS, 1, 2, blues({0, 255}), wholeRect(1, 2), 1, 4);
    EXPECT_EQ(blueValues(grown), (std::vector<uint32_t>{0, 56, 168, 253}));   // rows first: 255 -> 254
}

TEST(Scale, SeparableResamplerAlphaRule) {
    // each pass: a = floor(a·65536 / 65537), then above 252 becomes 255
    struct Case {
        uint32_t in, expected;
    } cases[] = {{255, 255}, {253, 251}, {252, 250}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        Pixels out = scale(gfx::SCALE_LANCZOS, 1, 1, {px(0, 0, 0, c.in)}, wholeRect(1, 1), 1, 1);
        EXPECT_EQ(alphaOf(out[0]), c.expected) << c.in;
    }
}

TEST(Scale, SizesOutsideTheLimitsAreReported) {
    testsupport::EngineScope scope;
    const Pixels image = noise(2, 2, 1);
    struct Case {
        int method;
        int32_t dw, dh;                     // hundredths
    } cases[] = {
        {gfx::SCALE_LANCZOS, 819300, 100}, {gfx::SCALE_LANCZOS, 100, 819300}, {gfx::SCALE_BILINEAR, 0, 100},
        {gfx::SCALE_NEAREST, 100, 99}, {gfx::SCALE_BICUBIC, -500, 100},
    };
    for (const Case& c : cases) {
        gfx::ScaleRequest q = gfx::wholeImageScale(c.method, 2, 2, 1, 1);
        q.dstWidth = c.dw;
        q.dstHeight = c.dh;
        uint32_t sink[4] = {};
        platformtest::StderrCapture err;
        EXPECT_LT(gfx::scalePixels(image.data(), 2, 2, q, sink, nullptr), 0);
        EXPECT_EQ(scope->errors.lastReportNumber, 100010);
        EXPECT_NE(err.text.find("ＣＧサイズが大きすぎます。"), std::string::npos) << err.text;
    }
}

TEST(Scale, OtherMethodCodesAreRejected) {
    testsupport::EngineScope scope;
    gfx::CgObject src = makeObject(2, 2, noise(2, 2, 1), 1);
    gfx::CgObject dst = makeObject(1, 1, {5});
    for (int method : {0, 11, 20, 22, 30, 40, 50, 52, -10}) {
        gfx::ScaleRequest q = gfx::wholeImageScale(method, 2, 2, 4, 4);
        EXPECT_LT(gfx::scaleRect(src, q, dst), 0) << method;
        EXPECT_EQ(scope->errors.lastReportNumber, 101000);
        EXPECT_EQ(dst.width, 1);
        EXPECT_EQ(pixelsOf(dst), Pixels{5});
    }
}

TEST(Scale, ScaleRectReplacesTheTargetsPixels) {
    gfx::CgObject src = makeObject(2, 1, blues({0, 255}), 1);
    gfx::CgObject dst = makeObject(1, 1, {5}, 0);
    ASSERT_EQ(gfx::scaleRect(src, gfx::wholeImageScale(gfx::SCALE_BILINEAR, 2, 1, 5, 2), dst), 0);
    EXPECT_EQ(dst.width, 5);
    EXPECT_EQ(dst.height, 2);
    EXPECT_EQ(dst.loadedWidth, 5);
    EXPECT_EQ(dst.hasAlpha, 1);
    EXPECT_EQ(dst.pixels, dst.basePixels.data());
    EXPECT_EQ(bluesOf(dst), (std::vector<uint32_t>{0, 63, 127, 191, 255, 0, 63, 127, 191, 255}));
    // in place, with the worker pool method
    ASSERT_EQ(gfx::scaleRect(src, gfx::wholeImageScale(gfx::SCALE_BILINEAR_POOL, 2, 1, 3, 1), src), 0);
    EXPECT_EQ(bluesOf(src), (std::vector<uint32_t>{0, 127, 255}));
    EXPECT_EQ(src.hasAlpha, 1);
}

}  // namespace
