// The per-pixel colour filters: brightness, threshold, negative, sepia, fills with their alpha
// flag, the alpha ramp, and tone and saturation routed through the layer conversions.
#include <gtest/gtest.h>

#include "gfx/filters.h"
#include "gfx/pixelOps.h"
#include "tests/gfx/filterFixtures.h"

namespace {

using namespace filtertest;

gfx::PixelRect whole(const gfx::CgObject& o) { return {0, 0, o.width - 1, o.height - 1}; }

// Runs `code` with p on a one-pixel image and returns the pixel.
uint32_t onePixel(int code, uint32_t pixel, int32_t p) {
    gfx::CgObject o = makeObject(1, 1, {pixel});
    gfx::FilterArgs args;
    args.value = p;
    EXPECT_EQ(gfx::applyFilter(code, o, whole(o), args, o), 0);
    return pixelsOf(o)[0];
}

TEST(FilterColour, PerPixelFormulas) {
    struct Case {
        int code;
        uint32_t in;
        int32_t p;
        uint32_t expected;
    } cases[] = {
        {gfx::FILTER_BRIGHTNESS, px(10, 200, 128, 77), 128, px(10, 200, 128, 77)},   // neutral
        {gfx::FILTER_BRIGHTNESS, px(10, 200, 128, 77), 0, px(0, 72, 0, 77)},         // clamped at 0, A kept
        {gfx::FILTER_BRIGHTNESS, px(10, 200, 128, 77), 255, px(137, 255, 255, 77)},  // clamped at 255
        {gfx::FILTER_BRIGHTNESS, px(10, 200, 128, 77), 100, px(0, 172, 100, 77)},
        {gfx::FILTER_THRESHOLD, px(1, 2, 3, 9), 0, px(255, 255, 255, 9)},            // p = 0: always white
        {gfx::FILTER_THRESHOLD, px(0, 0, 0, 9), 0, px(255, 255, 255, 9)},
        {gfx::FILTER_THRESHOLD, px(100, 100, 100, 40), 100, px(255, 255, 255, 40)},  // sum = 3p: white
        {gfx::FILTER_THRESHOLD, px(100, 100, 99, 40), 100, px(0, 0, 0, 40)},         // one below: black
        {gfx::FILTER_THRESHOLD, px(255, 255, 255, 40), 256, px(0, 0, 0, 40)},
        {gfx::FILTER_NEGATIVE, px(10, 200, 128, 77), 0, px(245, 55, 127, 77)},
        {gfx::FILTER_SEPIA, px(255, 255, 255, 5), 0, px(210, 254, 255, 5)},           // R clamped from 272
        {gfx::FILTER_SEPIA, px(0, 0, 0, 5), 0, px(0, 0, 17, 5)},                      // B, G floored at 0
        {gfx::FILTER_SEPIA, px(0, 0, 100, 5), 0, px(0, 29, 47, 5)},
        {gfx::FILTER_SEPIA, px(10, 200, 128, 5), 0, px(112, 156, 174, 5)},
        {gfx::FILTER_FILL_COLOUR, px(1, 2, 3, 4), 0x123456, 0xFF123456},
        {gfx::FILTER_FILL_ALPHA, px(1, 2, 3, 4), 0x1234AB, px(1, 2, 3, 0xAB)},         // only the low byte
        {gfx::FILTER_FILL_PIXEL, px(1, 2, 3, 4), int32_t(0x80FEDCBA), 0x80FEDCBA},
        // saturation at the top of its range: k = 127 and k = 128 (grey 110)
        {gfx::FILTER_SATURATION, px(70, 100, 160, 9), 255, px(30, 90, 209, 9)},
        {gfx::FILTER_SATURATION, px(70, 100, 160, 9), 256, px(30, 90, 210, 9)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onePixel(c.code, c.in, c.p), c.expected)
            << "code " << c.code << " in " << hex({c.in}) << " p " << c.p;
}

TEST(FilterColour, FillsSetTheAlphaFlagUnlessOpaqueOverTheWholeImage) {
    struct Case {
        int code;
        int32_t p;
        bool wholeImage;
        uint8_t hasAlphaBefore, expected;
    } cases[] = {
        {gfx::FILTER_FILL_COLOUR, 0x123456, true, 1, 1},      // variant 1 keeps the flag
        {gfx::FILTER_FILL_COLOUR, 0x123456, true, 0, 0},
        {gfx::FILTER_FILL_ALPHA, 0xFF, true, 1, 0},           // opaque over the whole image
        {gfx::FILTER_FILL_ALPHA, 0xFF, false, 0, 1},          // opaque but only a part
        {gfx::FILTER_FILL_ALPHA, 0x80, true, 0, 1},
        {gfx::FILTER_FILL_PIXEL, int32_t(0xFF000000), true, 1, 0},
        {gfx::FILTER_FILL_PIXEL, int32_t(0xFF000000), false, 0, 1},
        {gfx::FILTER_FILL_PIXEL, 0x7F000000, true, 0, 1},
    };
    for (const Case& c : cases) {
        gfx::CgObject o = makeObject(2, 2, noise(2, 2, 1), c.hasAlphaBefore);
        gfx::FilterArgs args;
        args.value = c.p;
        gfx::PixelRect rect = c.wholeImage ? whole(o) : gfx::PixelRect{0, 0, 1, 0};
        ASSERT_EQ(gfx::applyFilter(c.code, o, rect, args, o), 0);
        EXPECT_EQ(o.hasAlpha, c.expected) << "code " << c.code << " p " << std::hex << c.p << " whole " << c.wholeImage;
    }
}

TEST(FilterColour, AlphaRampBetweenTwoColumns) {
    struct Case {
        int32_t p1, p2;
        std::vector<uint32_t> alphas;       // per column of a 6-wide image whose A is 255
    } cases[] = {
        {1, 4, {0, 0, 85, 170, 255, 255}},     // transparent before p1, kept after p2
        {4, 1, {255, 255, 170, 85, 0, 0}},     // the ramp the other way round
        {3, 3, {0, 0, 0, 255, 255, 255}},      // equal columns: a hard step, no division
        {-10, -5, {255, 255, 255, 255, 255, 255}},
        {0, 5, {0, 51, 102, 153, 204, 255}},
    };
    for (const Case& c : cases) {
        gfx::CgObject o = makeObject(6, 1, Pixels(6, px(9, 8, 7, 255)));
        gfx::FilterArgs args;
        args.value = c.p1;
        args.value2 = c.p2;
        ASSERT_EQ(gfx::applyFilter(gfx::FILTER_ALPHA_RAMP, o, whole(o), args, o), 0);
        std::vector<uint32_t> alphas;
        for (uint32_t p : pixelsOf(o)) {
            alphas.push_back(alphaOf(p));
            EXPECT_EQ(p & 0xFFFFFF, 0x070809u);
        }
        EXPECT_EQ(alphas, c.alphas) << c.p1 << ".." << c.p2;
        EXPECT_EQ(o.hasAlpha, 1);
    }
}

TEST(FilterColour, AlphaRampScalesExistingAlphaAndUsesImageColumns) {
    // columns 2..5 of the image; the ramp runs from image column 1 to 4
    gfx::CgObject o = makeObject(6, 1, Pixels(6, px(0, 0, 0, 100)));
    gfx::FilterArgs args;
    args.value = 1;
    args.value2 = 4;
    ASSERT_EQ(gfx::applyFilter(gfx::FILTER_ALPHA_RAMP, o, {2, 0, 5, 0}, args, o), 0);
    ASSERT_EQ(o.width, 4);
    std::vector<uint32_t> alphas;
    for (uint32_t p : pixelsOf(o)) alphas.push_back(alphaOf(p));
    EXPECT_EQ(alphas, (std::vector<uint32_t>{33, 66, 100, 100}));   // 100·85/255, 100·170/255
}

TEST(FilterColour, ToneAndSaturationUseTheLayerConversions) {
    const Pixels image = noise(3, 2, 7);
    struct Case {
        int code;
        int32_t p;
    } cases[] = {{gfx::FILTER_TONE, 0x40C080}, {gfx::FILTER_SATURATION, 0}, {gfx::FILTER_SATURATION, 200}};
    for (const Case& c : cases) {
        gfx::CgObject o = makeObject(3, 2, image);
        gfx::FilterArgs args;
        args.value = c.p;
        ASSERT_EQ(gfx::applyFilter(c.code, o, {1, 0, 2, 1}, args, o), 0);
        Pixels expected = {image[1], image[2], image[4], image[5]};
        if (c.code == gfx::FILTER_TONE) gfx::applyTone(expected.data(), expected.data(), 4, uint32_t(c.p));
        else gfx::applySaturation(expected.data(), expected.data(), 4, c.p);
        EXPECT_EQ(pixelsOf(o), expected) << "code " << c.code;
    }
}

}  // namespace
