// Filters that move pixels: mirror, flip and copies (rectangles at the edges, copies to another
// object, the plug-in instance moving along), mosaic blocks anchored on the centre, scatter with
// a fixed random sequence, waves and swirl; and the rejected codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gfx/filters.h"
#include "support/testSupport.h"
#include "tests/gfx/filterFixtures.h"

namespace {

using namespace filtertest;

gfx::PixelRect whole(const gfx::CgObject& o) { return {0, 0, o.width - 1, o.height - 1}; }

// Pixel i of a w × h image holds the value i in B and 200 + i in A, so moves are easy to read.
Pixels numbered(int32_t width, int32_t height) {
    Pixels out;
    for (uint32_t i = 0; i < uint32_t(width * height); i++) out.push_back(px(i, 0, 0, 200 + i));
    return out;
}

TEST(FilterGeometry, MirrorFlipAndCopyOfRectangles) {
    struct Case {
        int code;
        gfx::PixelRect rect;
        int32_t width, height;
        std::vector<uint32_t> expected;     // B values (source indices) of the result
    } cases[] = {
        // a 3 × 2 image: 0 1 2 / 3 4 5
        {gfx::FILTER_MIRROR, {0, 0, 2, 1}, 3, 2, {2, 1, 0, 5, 4, 3}},
        {gfx::FILTER_FLIP, {0, 0, 2, 1}, 3, 2, {3, 4, 5, 0, 1, 2}},
        {gfx::FILTER_MIRROR, {1, 1, 2, 1}, 2, 1, {5, 4}},            // bottom right corner
        {gfx::FILTER_FLIP, {2, 0, 2, 1}, 1, 2, {5, 2}},              // last column
        {gfx::FILTER_COPY, {1, 0, 2, 1}, 2, 2, {1, 2, 4, 5}},
        {gfx::FILTER_COPY, {-5, -5, 0, 0}, 1, 1, {0}},               // clipped to the image
        {gfx::FILTER_COPY, {2, 1, 99, 99}, 1, 1, {5}},
    };
    for (const Case& c : cases) {
        gfx::CgObject o = makeObject(3, 2, numbered(3, 2));
        ASSERT_EQ(gfx::applyFilter(c.code, o, c.rect, gfx::FilterArgs{}, o), 0);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.loadedWidth, c.width);
        EXPECT_EQ(bluesOf(o), c.expected) << "code " << c.code << " rect " << c.rect.x0 << "," << c.rect.y0;
        for (uint32_t p : pixelsOf(o)) EXPECT_EQ(alphaOf(p), 200 + blueOf(p));   // alpha travels with its pixel
    }
}

TEST(FilterGeometry, EmptyRectangleOrNoPixelsChangesNothing) {
    gfx::CgObject o = makeObject(3, 2, numbered(3, 2));
    const uint32_t* before = o.basePixels.data();
    for (gfx::PixelRect r : {gfx::PixelRect{2, 0, 1, 1}, gfx::PixelRect{0, 1, 2, 0}, gfx::PixelRect{3, 0, 5, 1},
                              gfx::PixelRect{-3, 0, -1, 1}}) {
        EXPECT_EQ(gfx::applyFilter(gfx::FILTER_NEGATIVE, o, r, gfx::FilterArgs{}, o), 0);
        EXPECT_EQ(o.basePixels.data(), before);
        EXPECT_EQ(o.width, 3);
    }
    gfx::CgObject empty;
    EXPECT_EQ(gfx::applyFilter(gfx::FILTER_BOX_BLUR, empty, {0, 0, 5, 5}, gfx::FilterArgs{}, empty), 0);
    EXPECT_EQ(empty.width, 0);
}

TEST(FilterGeometry, CopyToAnotherObjectMovesThePlayerInstance) {
    for (int code : {gfx::FILTER_COPY, gfx::FILTER_COPY_ATTRIBUTES}) {
        gfx::CgObject src = makeObject(3, 2, numbered(3, 2), 1);
        src.contentKind = gfx::CONTENT_EMOTE;
        src.emoteHandle = 7;
        gfx::CgObject dst = makeObject(1, 1, {0});
        ASSERT_EQ(gfx::applyFilter(code, src, {0, 1, 1, 1}, gfx::FilterArgs{}, dst), 0);
        EXPECT_EQ(bluesOf(dst), (std::vector<uint32_t>{3, 4}));
        EXPECT_EQ(dst.hasAlpha, 1);
        EXPECT_EQ(dst.contentKind, gfx::CONTENT_EMOTE);
        EXPECT_EQ(dst.emoteHandle, 7u);
        EXPECT_EQ(src.contentKind, gfx::CONTENT_IMAGE);
        EXPECT_EQ(src.emoteHandle, 0u);
        EXPECT_EQ(src.width, 3);            // the source keeps its pixels
        EXPECT_EQ(bluesOf(src), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(dst.pixels, dst.basePixels.data());
    }
}

TEST(FilterGeometry, MosaicBlocksHaveAnEdgeOnTheCentre) {
    struct Case {
        int32_t width, p;
        std::vector<uint32_t> in, expected;
    } cases[] = {
        {5, 2, {10, 20, 30, 41, 50}, {15, 15, 35, 35, 50}},              // centre 2: edges at 0, 2, 4
        {8, 3, {3, 10, 20, 30, 40, 50, 60, 70}, {3, 20, 20, 20, 50, 50, 50, 70}},   // centre 4: edges at 1, 4, 7
        {3, 0, {1, 2, 3}, {1, 2, 3}},                                    // block size at least 1
        {4, 100, {10, 20, 30, 41}, {15, 15, 35, 35}},                    // one block either side of the centre
    };
    for (const Case& c : cases) {
        gfx::CgObject o = makeObject(c.width, 1, blues(c.in));
        gfx::FilterArgs args;
        args.value = c.p;
        ASSERT_EQ(gfx::applyFilter(gfx::FILTER_MOSAIC, o, whole(o), args, o), 0);
        EXPECT_EQ(bluesOf(o), c.expected) << "width " << c.width << " p " << c.p;
    }
}

TEST(FilterGeometry, MosaicAveragesColoursOfTwoDimensionalBlocksAndKeepsAlpha) {
    // 4 × 4, p = 2: centre (2, 2), four 2 × 2 blocks
    Pixels in;
    for (uint32_t i = 0; i < 16; i++) in.push_back(px(i * 10, 255 - i, i, i));
    gfx::CgObject o = makeObject(4, 4, in);
    gfx::FilterArgs args;
    args.value = 2;
    ASSERT_EQ(gfx::applyFilter(gfx::FILTER_MOSAIC, o, whole(o), args, o), 0);
    Pixels out = pixelsOf(o);
    // top left block: pixels 0, 1, 4, 5 -> B (0 + 10 + 40 + 50) / 4 = 25, G (255+254+251+250)/4 = 252, R 2
    EXPECT_EQ(out[0], px(25, 252, 2, 0));
    EXPECT_EQ(out[5], px(25, 252, 2, 5));
    // bottom right block: 10, 11, 14, 15 -> B 125, G 242, R 12
    EXPECT_EQ(out[15], px(125, 242, 12, 15));
}

// A random source that replays a list.
struct Replay {
    std::vector<uint32_t> values;
    size_t next = 0;
    static uint32_t draw(void* context) {
        Replay* r = static_cast<Replay*>(context);
        return r->values[r->next++ % r->values.size()];
    }
};

TEST(FilterGeometry, ScatterReordersColoursOfWholeBlocks) {
    // 2 × 2: draw 23 is the reversed ordering; 24 + 23 the same; 0 the identity
    struct Case {
        int32_t p;
        uint32_t draw;
        std::vector<uint32_t> expected;
        size_t draws;
    } cases[] = {
        {2, 23, {3, 2, 1, 0}, 1},
        {3, 47, {3, 2, 1, 0}, 1},           // 3 / 2 = 1 pass; 47 mod 24 = 23
        {2, 0, {0, 1, 2, 3}, 1},
        {2, 1, {0, 1, 3, 2}, 1},            // ordering 1 swaps the bottom pair
        {1, 23, {0, 1, 2, 3}, 0},           // 1 / 2 = 0 passes
        {0, 23, {0, 1, 2, 3}, 0},
        {-4, 23, {0, 1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        gfx::CgObject o = makeObject(2, 2, numbered(2, 2));
        Replay replay{{c.draw}};
        gfx::FilterArgs args;
        args.value = c.p;
        args.random = {Replay::draw, &replay};
        ASSERT_EQ(gfx::applyFilter(gfx::FILTER_SCATTER, o, whole(o), args, o), 0);
        EXPECT_EQ(bluesOf(o), c.expected) << "p " << c.p << " draw " << c.draw;
        EXPECT_EQ(replay.next, c.draws);
        std::vector<uint32_t> alphas;
        for (uint32_t p : pixelsOf(o)) alphas.push_back(alphaOf(p));
        EXPECT_EQ(alphas, (std::vector<uint32_t>{200, 201, 202, 203})) << "alpha stays in place";
    }
}

TEST(FilterGeometry, ScatterPassesAlternateDirection) {
    // 5 × 3 holds two whole blocks (columns 0-1 and 2-3 of rows 0-1); column 4 and row 2 stay.
    // Two passes with draws 1, 0, 1, 0: forward the left block gets 1, backward the right one does,
    // so each block is swapped once (two forward passes would swap the left one twice).
    gfx::CgObject o = makeObject(5, 3, numbered(5, 3));
    Replay replay{{1, 0}};
    gfx::FilterArgs args;
    args.value = 4;
    args.random = {Replay::draw, &replay};
    ASSERT_EQ(gfx::applyFilter(gfx::FILTER_SCATTER, o, whole(o), args, o), 0);
    EXPECT_EQ(bluesOf(o), (std::vector<uint32_t>{0, 1, 2, 3, 4, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(replay.next, 4u);
}

TEST(FilterGeometry, WavesShiftByTruncatedSinesClampedToTheRectangle) {
    // a 4 × 4 image; rows are taken from the rectangle y 1..3 (image rows), so the phase sees y + 1
    struct Case {
        int code;
        int32_t amplitude, phase;
        gfx::PixelRect rect;
        std::vector<uint32_t> expected;
    } cases[] = {
        {gfx::FILTER_WAVE_H, 0, 0, {0, 0, 3, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        // sin(90°) = 1: row 0 shifts by 2; sin(91..93°) < 1: rows 1..3 shift by 1
        {gfx::FILTER_WAVE_H, 2, 90, {0, 0, 3, 3}, {2, 3, 3, 3, 5, 6, 7, 7, 9, 10, 11, 11, 13, 14, 15, 15}},
        {gfx::FILTER_WAVE_H, -2, 90, {0, 0, 3, 3}, {0, 0, 0, 1, 4, 4, 5, 6, 8, 8, 9, 10, 12, 12, 13, 14}},
        // image rows 1..3 with phase 89: row 1 is at 90° and shifts by 2
        {gfx::FILTER_WAVE_H, 2, 89, {0, 1, 3, 3}, {6, 7, 7, 7, 9, 10, 11, 11, 13, 14, 15, 15}},
        // cos(0°) = 1: column 0 takes the row below; cos(1..3°) < 1: no shift
        {gfx::FILTER_WAVE_V, 1, 0, {0, 0, 3, 3}, {4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 12, 13, 14, 15}},
        {gfx::FILTER_WAVE_HV, 1, 0, {0, 0, 3, 3}, {4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 12, 13, 14, 15}},
        {gfx::FILTER_WAVE_HV, 2, 90, {0, 0, 3, 3}, {2, 3, 3, 3, 5, 6, 7, 7, 9, 10, 11, 11, 13, 14, 15, 15}},
    };
    for (const Case& c : cases) {
        gfx::CgObject o = makeObject(4, 4, numbered(4, 4));
        gfx::FilterArgs args;
        args.value = c.amplitude;
        args.value2 = c.phase;
        ASSERT_EQ(gfx::applyFilter(c.code, o, c.rect, args, o), 0);
        EXPECT_EQ(bluesOf(o), c.expected) << "code " << c.code << " a " << c.amplitude << " q " << c.phase;
    }
}

TEST(FilterGeometry, SwirlTurnsAroundTheCentre) {
    // 3 × 3 image, p = 1800 (180° at the centre), R = 3: distance 0 turns 180°, distance 1 turns
    // 120° (cos -128, sin 222 in 1/256); the corners are at distance 1 too.
    gfx::CgObject o = makeObject(3, 3, numbered(3, 3));
    gfx::FilterArgs args;
    args.value = 1800;
    ASSERT_EQ(gfx::applyFilter(gfx::FILTER_SWIRL, o, whole(o), args, o), 0);
    std::vector<uint32_t> b = bluesOf(o);
    struct Case {
        int x, y;
        uint32_t from;                      // index of the source pixel
    } cases[] = {
        {1, 1, 4},   // the centre maps to itself
        {2, 1, 3},   // (1, 0) turned: x = 1 + (-128 >> 8) = 0, y = 1 + (222 >> 8) = 1
        {0, 1, 1},   // (-1, 0): x = 1 + (128 >> 8) = 1, y = 1 + (-222 >> 8) = 0
        {2, 2, 3},   // (1, 1): x = 1 + (-350 >> 8) = -1, clamped to 0; y = 1 + (94 >> 8) = 1
    };
    for (const Case& c : cases) EXPECT_EQ(b[size_t(c.y * 3 + c.x)], c.from) << c.x << "," << c.y;
}

TEST(FilterGeometry, SwirlOnALargeImageRoundsTheTablesAndFloorsTheOffsets) {
    // On a large image the rounding of the 1/256 tables and the floor of negative offsets move
    // pixels; a model built from the same rules in floating point must agree on every pixel.
    const int32_t w = 61, h = 47;
    for (int32_t tenths : {900, -2345, 3599}) {
        gfx::CgObject o = makeObject(w, h, numbered(w, h));
        gfx::FilterArgs args;
        args.value = tenths;
        ASSERT_EQ(gfx::applyFilter(gfx::FILTER_SWIRL, o, whole(o), args, o), 0);
        const Pixels result = pixelsOf(o);
        const int64_t radius = int64_t((std::hypot(double(w), double(h)) + 1) / 2) + 1;
        const int64_t cx = w / 2, cy = h / 2;
        int moved = 0, wrong = 0;
        for (int64_t y = 0; y < h; y++)
            for (int64_t x = 0; x < w; x++) {
                const int64_t dx = x - cx, dy = y - cy;
                const int64_t d = int64_t(std::floor(std::sqrt(double(dx * dx + dy * dy))));
                int64_t sx = x, sy = y;
                if (d < radius) {
                    const double radians = double(tenths * (radius - d) / radius % 3600) * M_PI / 1800;
                    const double c = std::round(std::cos(radians) * 256), s = std::round(std::sin(radians) * 256);
                    sx = cx + int64_t(std::floor((double(dx) * c - double(dy) * s) / 256));
                    sy = cy + int64_t(std::floor((double(dx) * s + double(dy) * c) / 256));
                }
                sx = std::clamp<int64_t>(sx, 0, w - 1);
                sy = std::clamp<int64_t>(sy, 0, h - 1);
                const uint32_t expected = numbered(w, h)[size_t(sy * w + sx)];
                moved += sx != x || sy != y;
                if (result[size_t(y * w + x)] != expected && wrong++ < 5)
                    ADD_FAILURE() << "p " << tenths << " at " << x << "," << y << ": source " << (result[size_t(y * w + x)] & 0xFFFFFF)
                                  << ", expected " << sy * w + sx;
            }
        EXPECT_EQ(wrong, 0) << "p " << tenths;
        EXPECT_GT(moved, w * h / 2) << "p " << tenths;
    }
}

TEST(FilterGeometry, SwirlOfZeroIsTheIdentity) {
    gfx::CgObject o = makeObject(7, 5, noise(7, 5, 3));
    gfx::FilterArgs args;
    ASSERT_EQ(gfx::applyFilter(gfx::FILTER_SWIRL, o, whole(o), args, o), 0);
    EXPECT_EQ(pixelsOf(o), noise(7, 5, 3));
}

TEST(FilterGeometry, EveryFilterOnOnePixelAndThinImages) {
    // every code with small, odd and extreme values on images one pixel wide or high, into another
    // object: the result has the rectangle's size and the source is untouched
    const int codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 38, 39, 40};
    struct Size {
        int32_t w, h;
    } sizes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 3}};
    Replay replay{{5, 17, 23, 2}};
    for (int code : codes)
        for (Size size : sizes)
            for (int32_t p : {0, 1, 7, -3, 1000000, INT32_MIN, INT32_MAX}) {
                const Pixels image = noise(size.w, size.h, uint32_t(code));
                gfx::CgObject src = makeObject(size.w, size.h, image, 1);
                gfx::CgObject dst;
                gfx::FilterArgs args;
                args.value = p;
                args.value2 = p == INT32_MIN ? INT32_MAX : -p;
                args.random = {Replay::draw, &replay};
                ASSERT_EQ(gfx::applyFilter(code, src, {0, 0, size.w - 1, size.h - 1}, args, dst), 0);
                EXPECT_EQ(dst.width, size.w) << "code " << code << " p " << p;
                EXPECT_EQ(dst.height, size.h);
                EXPECT_EQ(pixelsOf(src), image) << "code " << code << " p " << p;
            }
}

TEST(FilterGeometry, UnknownCodesAreReported) {
    testsupport::EngineScope scope;
    gfx::CgObject o = makeObject(2, 1, numbered(2, 1));
    for (int code : {0, 13, 29, 31, 37, 41, -1, 1000}) {
        EXPECT_LT(gfx::applyFilter(code, o, whole(o), gfx::FilterArgs{}, o), 0) << code;
        EXPECT_EQ(scope->errors.lastReportNumber, 101000);
        EXPECT_EQ(bluesOf(o), (std::vector<uint32_t>{0, 1}));
    }
}

}  // namespace
