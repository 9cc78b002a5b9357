// The blurs and shadows: the weighted kernel on an impulse, box averages clipped to the
// rectangle, which channels are blurred, and the shadows' black colour and alpha flag.
#include <gtest/gtest.h>

#include "gfx/filters.h"
#include "tests/gfx/filterFixtures.h"

namespace {

using namespace filtertest;

// The object is copied in, the filter writes back into that same copy with args.value set to p,
// and the copy is returned after a zero result is checked.
gfx::CgObject run(int code, gfx::CgObject o, int32_t p, gfx::PixelRect rect) {
    gfx::FilterArgs args;
    args.value = p;
    EXPECT_EQ(gfx::applyFilter(code, o, rect, args, o), 0);
    return o;
}
gfx::CgObject run(int code, gfx::CgObject o, int32_t p) {
    // The rectangle's corners are inclusive, so the whole image runs from 0 to width - 1 and
    // height - 1.
    gfx::PixelRect rect{0, 0, o.width - 1, o.height - 1};
    return run(code, std::move(o), p, rect);
}

TEST(FilterBlur, WeightedKernelOnAnImpulse) {
    // radius 8: weights 512 within 3 of the centre, then 256, 128, 64, 32, 16; the window is cut
    // at the image edge and the sum divided by the weights left inside
    std::vector<uint32_t> row(17, 0);
    row[8] = 255;
    gfx::CgObject o = run(gfx::FILTER_WEIGHTED_BLUR, makeObject(17, 1, blues(row)), 8);
    std::vector<uint32_t> b = bluesOf(o);
    struct Case {
        int x;
        uint32_t expected;
    } cases[] = {
        {0, 1},    // 16·255 / 2544
        {4, 15},   // 256·255 / 4336
        {5, 29},   // 512·255 / 4464
        {8, 28},   // 512·255 / 4576
        {12, 15},
        {13, 8},   // 128·255 / 4080
        {16, 1},
    };
    // x 12 mirrors x 4: its window of 4..16 keeps offsets -8..4, with weights 496 + 3584 + 256 =
    // 4336, and the impulse sits at offset 4 with weight 256, giving 15; x 16 mirrors x 0.
    for (const Case& c : cases) EXPECT_EQ(b[size_t(c.x)], c.expected) << "x " << c.x;
}

TEST(FilterBlur, WeightedBlurRunsAlongColumnsToo) {
    std::vector<uint32_t> column(17, 0);
    column[8] = 255;
    // A column of the same 17 pixels must give the same values as the row.
    gfx::CgObject o = run(gfx::FILTER_WEIGHTED_BLUR, makeObject(1, 17, blues(column)), 8);
    std::vector<uint32_t> b = bluesOf(o);
    EXPECT_EQ(b[8], 28u);
    EXPECT_EQ(b[4], 15u);
    EXPECT_EQ(b[0], 1u);
}

// With radius 1 at x 0 the window is clipped to pixels 0..1, giving (0 + 30) / 2 = 15; at radius 2
// it is 0..2, giving 90 / 3 = 30.
TEST(FilterBlur, BoxAveragesAreClippedToTheRectangle) {
    struct Case {
        int code;
        int32_t width, height;
        std::vector<uint32_t> in;
        int32_t p;
        gfx::PixelRect rect;
        std::vector<uint32_t> expected;
    } cases[] = {
        {gfx::FILTER_BOX_BLUR_H, 5, 1, {0, 30, 60, 90, 120}, 1, {0, 0, 4, 0}, {15, 30, 60, 90, 105}},
        {gfx::FILTER_BOX_BLUR_H, 5, 1, {0, 30, 60, 90, 120}, 0, {0, 0, 4, 0}, {15, 30, 60, 90, 105}},  // radius at least 1
        {gfx::FILTER_BOX_BLUR_H, 5, 1, {0, 30, 60, 90, 120}, 2, {0, 0, 4, 0}, {30, 45, 60, 75, 90}},
        {gfx::FILTER_BOX_BLUR_H, 5, 1, {0, 30, 60, 90, 120}, 1, {1, 0, 3, 0}, {45, 60, 75}},          // window cut at the rectangle
        {gfx::FILTER_BOX_BLUR_H, 1, 5, {0, 30, 60, 90, 120}, 1, {0, 0, 0, 4}, {0, 30, 60, 90, 120}},   // rows of one pixel
        {gfx::FILTER_BOX_BLUR_V, 1, 5, {0, 30, 60, 90, 120}, 1, {0, 0, 0, 4}, {15, 30, 60, 90, 105}},
        {gfx::FILTER_BOX_BLUR_V, 5, 1, {0, 30, 60, 90, 120}, 1, {0, 0, 4, 0}, {0, 30, 60, 90, 120}},
        {gfx::FILTER_BOX_BLUR, 3, 3, {0, 0, 0, 0, 90, 0, 0, 0, 0}, 1, {0, 0, 2, 2}, {22, 15, 22, 15, 10, 15, 22, 15, 22}},
        {gfx::FILTER_BOX_BLUR, 1, 1, {77}, 50, {0, 0, 0, 0}, {77}},
        {gfx::FILTER_WEIGHTED_BLUR, 1, 1, {77}, 50, {0, 0, 0, 0}, {77}},
    };
    // In the 3 x 3 case a corner averages a 2 x 2 window (90 / 4 = 22), an edge 6 pixels (15) and
    // the centre 9 (10); with rectangle {1, 0, 3, 0} only its three pixels come back, and x 1
    // averages just 30 and 60.
    for (const Case& c : cases) {
        gfx::CgObject o = run(c.code, makeObject(c.width, c.height, blues(c.in)), c.p, c.rect);
        EXPECT_EQ(bluesOf(o), c.expected) << "code " << c.code << " p " << c.p << " size " << c.width << "x" << c.height;
    }
}

TEST(FilterBlur, AlphaIsBlurredOnlyWhenTheImageCarriesAlpha) {
    const Pixels in = {px(0, 0, 0, 0), px(0, 0, 0, 90), px(0, 0, 0, 0)};
    for (int code : {gfx::FILTER_BOX_BLUR_H, gfx::FILTER_WEIGHTED_BLUR}) {
        // The last argument of makeObject sets the alpha flag; with 0 the whole pixel, alpha
        // included, comes out unchanged.
        gfx::CgObject opaque = run(code, makeObject(3, 1, in, 0), 1);
        EXPECT_EQ(pixelsOf(opaque), in) << "code " << code;
        gfx::CgObject alpha = run(code, makeObject(3, 1, in, 1), 1);
        std::vector<uint32_t> a;
        for (uint32_t p : pixelsOf(alpha)) a.push_back(alphaOf(p));
        // With radius 1 the alphas 0, 90, 0 average to 90 / 2 = 45 at the ends and 90 / 3 = 30 in
        // the middle, and both filters give the same result.
        EXPECT_EQ(a, (std::vector<uint32_t>{45, 30, 45})) << "code " << code;
        EXPECT_EQ(alpha.hasAlpha, 1);
    }
}

TEST(FilterBlur, ShadowsAreBlackWithBlurredAlpha) {
    const Pixels in = {px(10, 20, 30, 0), px(40, 50, 60, 255), px(70, 80, 90, 0)};
    struct Case {
        int code;
        Pixels expected;
    } cases[] = {
        {gfx::FILTER_BOX_SHADOW, {px(0, 0, 0, 127), px(0, 0, 0, 85), px(0, 0, 0, 127)}},
        {gfx::FILTER_SOFT_SHADOW, {px(0, 0, 0, 127), px(0, 0, 0, 85), px(0, 0, 0, 127)}},  // radius 1: three equal weights
    };
    for (const Case& c : cases) {
        // The input carries no alpha flag, yet the shadow sets it; the ends get 255 / 2 = 127, the
        // middle 255 / 3 = 85, and every colour channel becomes 0.
        gfx::CgObject o = run(c.code, makeObject(3, 1, in, 0), 1);
        EXPECT_EQ(pixelsOf(o), c.expected) << "code " << c.code << ": " << hex(pixelsOf(o));
        EXPECT_EQ(o.hasAlpha, 1);
    }
}

}  // namespace
