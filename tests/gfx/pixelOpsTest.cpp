// Tone, saturation and the alpha-merging copy on small images with hand-checked pixels.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/cgBuffer.h"
#include "gfx/pixelOps.h"
#include "gfx/pixelTables.h"

namespace {

using namespace gfx;

uint32_t px(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}
int channel(uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

TEST(PixelOps, ToneMovesEachChannelByItsOwnComponent) {
    const uint32_t src[3] = {px(0x12, 0, 128, 255), px(0xFF, 100, 100, 100), px(0, 255, 0, 64)};
    uint32_t dst[3];
    applyTone(src, dst, 3, 0x00808080u);   // neutral
    for (int i = 0; i < 3; i++) EXPECT_EQ(dst[i], src[i]);
    // red 0xFF: u = 127, x + (((255 - x)·127) >> 7); green 0x00: w = 128, x - x = 0; blue 0x40:
    // w = 64, x - ((x·64) >> 7)
    applyTone(src, dst, 3, 0x00FF0040u);
    EXPECT_EQ(dst[0], px(0x12, 0 + ((255 * 127) >> 7), 0, 255 - ((255 * 64) >> 7)));
    EXPECT_EQ(dst[1], px(0xFF, 100 + ((155 * 127) >> 7), 0, 50));
    EXPECT_EQ(dst[2], px(0, 255, 0, 32));
    // in place
    uint32_t same[1] = {px(7, 10, 20, 30)};
    applyTone(same, same, 1, 0x00C08080u);   // red u = 64: 10 + ((245·64) >> 7) = 132
    EXPECT_EQ(same[0], px(7, 132, 20, 30));
}

TEST(PixelOps, SaturationGreysBoostsAndKeepsTheHue) {
    const uint32_t src[4] = {px(0x80, 200, 100, 30), px(9, 0, 0, 0), px(1, 250, 10, 10), px(2, 77, 77, 77)};
    uint32_t dst[4];
    applySaturation(src, dst, 4, 128);
    for (int i = 0; i < 4; i++) EXPECT_EQ(dst[i], src[i]) << i;
    applySaturation(src, dst, 4, 0);   // grey g = floor(330 / 3) = 110
    EXPECT_EQ(dst[0], px(0x80, 110, 110, 110));
    EXPECT_EQ(dst[2], px(1, 90, 90, 90));
    applySaturation(src, dst, 1, 64);   // halfway: x + (((g - x)·64) >> 7)
    EXPECT_EQ(dst[0], px(0x80, 155, 105, 70));
    // v = 255: k = 127 would push red of 200 past 255 ((127·90) >> 7 = 89) and blue below 0;
    // red allows k = (55·128) / 90 = 78, blue (-128·30) / -80 = 48: k = 48 for all three
    applySaturation(src, dst, 1, 255);
    EXPECT_EQ(dst[0], px(0x80, 200 + ((48 * 90) >> 7), 100 + ((48 * -10) >> 7), 30 + ((48 * -80) >> 7)));
    applySaturation(src + 2, dst + 2, 2, 255);
    for (int i = 2; i < 4; i++)
        for (int c = 0; c < 3; c++) {
            EXPECT_GE(channel(dst[i], c), 0);
            EXPECT_LE(channel(dst[i], c), 255);
        }
    EXPECT_EQ(dst[3], src[3]);   // grey stays grey
    // every pixel: channels stay in range and keep their order
    for (uint32_t r = 0; r < 256; r += 15)
        for (uint32_t g = 0; g < 256; g += 15)
            for (uint32_t b = 0; b < 256; b += 15)
                for (int v : {129, 200, 255}) {
                    const uint32_t in = px(0, r, g, b);
                    uint32_t out;
                    applySaturation(&in, &out, 1, v);
                    const int ri = channel(out, 2), gi = channel(out, 1), bi = channel(out, 0);
                    if (r < g) {
                        ASSERT_LE(ri, gi) << r << " " << g << " " << b << " v " << v;
                    }
                    if (r > g) {
                        ASSERT_GE(ri, gi) << r << " " << g << " " << b << " v " << v;
                    }
                    if (g < b) {
                        ASSERT_LE(gi, bi) << r << " " << g << " " << b << " v " << v;
                    }
                    if (g > b) {
                        ASSERT_GE(gi, bi) << r << " " << g << " " << b << " v " << v;
                    }
                }
}

// The top of the range: 256 is allowed by the layer command and the filter and gives k = 128, so a
// channel moves by exactly its distance from the grey; 255 gives k = 127, one unit short on the
// channels above the grey. Expected values from the formula: x + ((k·(x - g)) >> 7).
TEST(PixelOps, SaturationTopOfTheRange) {
    struct Case {
        int v;
        uint32_t in, expected;
    } cases[] = {
        // g = 110: red 120 + ((127·10) >> 7) = 129, blue 100 + ((127·-10) >> 7) = 90
        {255, px(7, 120, 110, 100), px(7, 129, 110, 90)},
        {256, px(7, 120, 110, 100), px(7, 130, 110, 90)},
        // g = 110: red 160 + ((127·50) >> 7) = 209, blue 70 + ((127·-40) >> 7) = 30
        {255, px(0xFF, 160, 100, 70), px(0xFF, 209, 90, 30)},
        {256, px(0xFF, 160, 100, 70), px(0xFF, 210, 90, 30)},
        // both limited by the channels (k = 48, see above): 256 gives the same as 255
        {255, px(0x80, 200, 100, 30), px(0x80, 233, 96, 0)},
        {256, px(0x80, 200, 100, 30), px(0x80, 233, 96, 0)},
        // above the range: taken as 256
        {257, px(7, 120, 110, 100), px(7, 130, 110, 90)},
    };
    for (const Case& c : cases) {
        uint32_t out = 0;
        applySaturation(&c.in, &out, 1, c.v);
        EXPECT_EQ(out, c.expected) << "v " << c.v << " in " << std::hex << c.in << " out " << out;
    }
}

CgObject imageOf(int w, int h, uint32_t fill) {
    CgObject cg;
    cg.width = cg.loadedWidth = w;
    cg.height = cg.loadedHeight = h;
    cg.basePixels.wordCount = static_cast<uint64_t>(w) * h + w + 1;
    cg.basePixels.words = std::make_unique<uint32_t[]>(cg.basePixels.wordCount);
    for (uint64_t i = 0; i < cg.basePixels.wordCount; i++) cg.basePixels.words[i] = fill;
    cg.pixels = cg.basePixels.data();
    return cg;
}

TEST(PixelOps, MergeHandCheckedPixels) {
    const PixelTables& t = *buildPixelTables();
    struct Case { const char* what; uint32_t dst, src; int opacity; uint32_t want; };
    const Case cases[] = {
        // A = 128 + 128 - 64 = 192; c = 128·256 / 192 = 170; R 0 + ((170·255) >> 8) = 169
        {"half over half", px(128, 0, 255, 100), px(128, 255, 0, 100), 256, px(192, 169, 85, 100)},
        {"opaque source", px(50, 1, 2, 3), px(255, 9, 8, 7), 256, px(255, 9, 8, 7)},
        {"transparent source", px(50, 1, 2, 3), px(0, 9, 8, 7), 256, px(50, 1, 2, 3)},
        {"onto transparent", px(0, 1, 2, 3), px(77, 200, 100, 50), 256, px(77, 200, 100, 50)},
        {"zero opacity", px(60, 1, 2, 3), px(255, 9, 8, 7), 0, px(60, 1, 2, 3)},
        // o = 64 onto transparent: A = (64·255) >> 8 = 63 < A_s, c = floor(255·256/63) = 1036, so the
        // colours overshoot: R 0 + ((1036·64·200) >> 16) = 202, G 257 clamped to 255, B 255 - 258
        // clamped to 0 (not wrapped)
        {"partial, share above one", px(0, 0, 0, 255), px(255, 200, 255, 0), 64, px(63, 202, 255, 0)},
    };
    for (const Case& c : cases) {
        uint32_t d = c.dst;
        mergeRow(t, &d, &c.src, 1, c.opacity);
        EXPECT_EQ(d, c.want) << c.what << std::hex << ": got " << d;
    }
    // faded: A_d ← (128·200) >> 8 = 100 stored, then merged: 100 + 0 → unchanged colours
    uint32_t d = px(200, 10, 20, 30), s = px(0, 99, 99, 99);
    mergeRowFaded(t, &d, &s, 1, 128);
    EXPECT_EQ(d, px(100, 10, 20, 30));
}

TEST(PixelOps, MergeCgClipsAndMarksAlpha) {
    CgObject dst = imageOf(4, 3, px(0, 0, 0, 0)), src = imageOf(2, 2, px(255, 1, 2, 3));
    mergeCgOnto(dst, src, 3, -1, 256);   // only the source's bottom-left pixel lands, at (3, 0)
    EXPECT_EQ(dst.hasAlpha, 1);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(dst.basePixels.words[y * 4 + x], x == 3 && y == 0 ? px(255, 1, 2, 3) : 0u) << x << " " << y;
    EXPECT_EQ(dst.basePixels.words[12], 0u);   // the spare row untouched
    mergeCgOnto(dst, src, 4, 0, 256);          // off the image: nothing
    mergeCgOnto(dst, src, -2, 0, 256);
    mergeCgOnto(dst, src, 1 << 30, 1 << 30, 256);
    EXPECT_EQ(dst.basePixels.words[1], 0u);
    CgObject empty;
    mergeCgOnto(dst, empty, 0, 0, 256);
    mergeCgOnto(empty, src, 0, 0, 256);
    // sizes that disagree with the buffer: nothing written
    CgObject lying = imageOf(1, 1, 0);
    lying.width = 100;
    mergeCgOnto(lying, src, 0, 0, 256);
    EXPECT_EQ(lying.basePixels.words[0], 0u);

    CgObject faded = imageOf(2, 1, px(200, 10, 20, 30));
    CgObject clear = imageOf(1, 1, px(0, 0, 0, 0));
    mergeCgOntoFaded(faded, clear, 1, 0, 128);   // only the covered pixel is faded
    EXPECT_EQ(faded.basePixels.words[0], px(200, 10, 20, 30));
    EXPECT_EQ(faded.basePixels.words[1], px(100, 10, 20, 30));
}

}  // namespace
