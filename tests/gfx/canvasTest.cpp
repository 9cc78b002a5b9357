// Canvas operations: resizing by margins (growing, cropping, the invalid-size message, the size
// limit) and trimming to the alpha bounding box by side flags.
#include <gtest/gtest.h>

#include "gfx/filters.h"
#include "platform/platformTestSupport.h"
#include "support/testSupport.h"
#include "tests/gfx/filterFixtures.h"

namespace {

using namespace filtertest;

// The expected lists put F wherever resizeCanvas creates canvas area that the old image does not
// cover.
constexpr uint32_t F = gfx::TRANSPARENT_FILL;

// 5 × 4, B = the pixel's index; A = 0 except 200 at (1, 1), 100 at (3, 2) and 50 at (4, 3).
Pixels numberedAlpha() {
    // Pixel i sits at (i % 5, i / 5), so 6 is (1, 1), 13 is (3, 2) and 19 is (4, 3). Storing the
    // index in B lets any cropped window be checked pixel by pixel.
    Pixels out;
    for (uint32_t i = 0; i < 20; i++) out.push_back(px(i, 0, 0, i == 6 ? 200 : i == 13 ? 100 : i == 19 ? 50 : 0));
    return out;
}

// Each margin is added to its side, so the new width is 2 + left + right. For example, {1, 0, 0,
// 1} gives 3 × 3 with the old image one column in, and {-3, 2, 0, 0} gives 2 − 3 + 2 = 1. In the
// expected values hasAlpha is 1 exactly in the cases whose result contains F, which are the cases
// where new area appears.
TEST(Canvas, ResizeByMargins) {
    // a 2 × 2 image 1 2 / 3 4 (opaque); margins left, right, top, bottom
    const Pixels image = {px(1, 0, 0, 255), px(2, 0, 0, 255), px(3, 0, 0, 255), px(4, 0, 0, 255)};
    struct Case {
        int32_t left, right, top, bottom;
        int32_t width, height;
        Pixels expected;
        uint8_t hasAlpha;
    } cases[] = {
        {1, 0, 0, 1, 3, 3, {F, image[0], image[1], F, image[2], image[3], F, F, F}, 1},
        {0, 0, 0, 0, 2, 2, image, 0},
        {-1, 0, 0, 0, 1, 2, {image[1], image[3]}, 0},                 // crop only: alpha flag kept
        {0, -1, -1, 0, 1, 1, {image[2]}, 0},
        {-1, 2, 0, 0, 3, 2, {image[1], F, F, image[3], F, F}, 1},
        {-3, 2, 0, 0, 1, 2, {F, F}, 1},                                // the old image lies outside
        {0, 0, 1, -2, 2, 1, {F, F}, 1},                                // moved down past the new bottom
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh 2 × 2 object with hasAlpha 0, so the hasAlpha check shows
        // whether the resize itself set it.
        gfx::CgObject o = makeObject(2, 2, image, 0);
        ASSERT_EQ(gfx::resizeCanvas(o, c.left, c.right, c.top, c.bottom), 0);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.loadedWidth, c.width);
        EXPECT_EQ(o.loadedHeight, c.height);
        // After the resize, pixels must point at the object's own buffer again. The loaded size
        // must follow the new size as well.
        EXPECT_EQ(o.pixels, o.basePixels.data());
        EXPECT_EQ(hex(pixelsOf(o)), hex(c.expected)) << c.left << " " << c.right << " " << c.top << " " << c.bottom;
        EXPECT_EQ(o.hasAlpha, c.hasAlpha);
    }
}

// Any result of zero or less fails, e.g. {-5, 1, 0, 0} gives 2 − 5 + 1 = −2. With 32-bit
// wraparound, 2 + INT32_MIN + INT32_MIN would come to 2, so the last case fails only if the sum is
// not wrapped.
TEST(Canvas, ResizeToNothingShowsTheMessageAndKeepsTheImage) {
    testsupport::EngineScope scope;
    struct Case {
        int32_t left, right, top, bottom;
    } cases[] = {{-2, 0, 0, 0}, {0, -2, 0, 0}, {0, 0, -1, -1}, {-5, 1, 0, 0}, {0, 0, 0, -3}, {INT32_MIN, INT32_MIN, 0, 0}};
    for (const Case& c : cases) {
        gfx::CgObject o = makeObject(2, 2, noise(2, 2, 1), 0);
        // The buffer address is kept to show that a failed resize neither reallocates nor frees
        // the image.
        const uint32_t* before = o.basePixels.data();
        platformtest::StderrCapture err;
        EXPECT_LT(gfx::resizeCanvas(o, c.left, c.right, c.top, c.bottom), 0);
        EXPECT_NE(err.text.find("リサイズ後のサイズが不正です。"), std::string::npos) << err.text;
        EXPECT_EQ(o.basePixels.data(), before);
        EXPECT_EQ(o.width, 2);
        EXPECT_EQ(pixelsOf(o), noise(2, 2, 1));
    }
}

// 2 + (CG_MAX_WIDTH − 1) is one past the limit, and the message prints X=8193. CG_MAX_WIDTH − 2
// lands exactly on the limit and succeeds.
TEST(Canvas, ResizePastTheSizeLimitIsReported) {
    testsupport::EngineScope scope;
    gfx::CgObject o = makeObject(2, 2, noise(2, 2, 1), 0);
    platformtest::StderrCapture err;
    EXPECT_LT(gfx::resizeCanvas(o, 0, gfx::CG_MAX_WIDTH - 1, 0, 0), 0);
    EXPECT_EQ(scope->errors.lastReportNumber, 100010);
    EXPECT_NE(err.text.find("ＣＧサイズが大きすぎます。X=8193, Y=2"), std::string::npos) << err.text;
    EXPECT_EQ(o.width, 2);
    // Two INT32_MAX margins must be refused too, not wrapped around into a small height.
    EXPECT_LT(gfx::resizeCanvas(o, 0, 0, INT32_MAX, INT32_MAX), 0);   // no overflow on the way
    EXPECT_EQ(o.height, 2);
    ASSERT_EQ(gfx::resizeCanvas(o, 0, gfx::CG_MAX_WIDTH - 2, 0, 0), 0);
    EXPECT_EQ(o.width, gfx::CG_MAX_WIDTH);
}

// Flagged sides lose the rows or columns whose alpha never exceeds the threshold. At threshold 50
// only the 200 at (1, 1) and the 100 at (3, 2) count, giving the window (1, 1)–(3, 2) with all
// four sides. TRIM_TOP alone keeps rows 1 to 3.
TEST(Canvas, TrimByAlphaOnTheFlaggedSides) {
    const Pixels image = numberedAlpha();
    struct Case {
        int flags;
        int32_t threshold;
        int32_t x0, y0, x1, y1;             // expected window of the old image
    } cases[] = {
        {15, 50, 1, 1, 3, 2},
        {gfx::TRIM_TOP, 50, 0, 1, 4, 3},
        {gfx::TRIM_BOTTOM, 50, 0, 0, 4, 2},
        {gfx::TRIM_LEFT | gfx::TRIM_RIGHT, 50, 1, 0, 3, 3},
        {15, 49, 1, 1, 4, 3},               // the threshold itself does not count: 50 > 49 does
        {15, -1, 0, 0, 4, 3},               // everything counts
        {0, 50, 0, 0, 4, 3},                // no side flagged
    };
    for (const Case& c : cases) {
        // Each case trims a fresh copy whose hasAlpha is 1, and the flag must survive the trim.
        gfx::CgObject o = makeObject(5, 4, image, 1);
        ASSERT_EQ(gfx::trimByAlpha(o, c.threshold, c.flags), 0);
        Pixels expected;
        // The window is copied row by row out of the original, so both the size and the pixel
        // order are checked.
        for (int32_t y = c.y0; y <= c.y1; y++)
            for (int32_t x = c.x0; x <= c.x1; x++) expected.push_back(image[size_t(y * 5 + x)]);
        EXPECT_EQ(o.width, c.x1 - c.x0 + 1) << "flags " << c.flags << " threshold " << c.threshold;
        EXPECT_EQ(o.height, c.y1 - c.y0 + 1) << "flags " << c.flags << " threshold " << c.threshold;
        EXPECT_EQ(pixelsOf(o), expected) << "flags " << c.flags;
        EXPECT_EQ(o.hasAlpha, 1);
    }
}

// Every alpha is 200, so thresholds of 200 and above leave no pixel above the threshold. The trim
// then returns 0 and keeps the same buffer and size, even when repeated on the same object.
TEST(Canvas, TrimWithNoPixelAboveTheThresholdKeepsTheImage) {
    gfx::CgObject o = makeObject(3, 2, Pixels(6, px(1, 2, 3, 200)), 1);
    const uint32_t* before = o.basePixels.data();
    for (int32_t threshold : {200, 255, 1000}) {
        ASSERT_EQ(gfx::trimByAlpha(o, threshold, 15), 0);
        EXPECT_EQ(o.basePixels.data(), before);
        EXPECT_EQ(o.width, 3);
        EXPECT_EQ(o.height, 2);
    }
    // One pixel with alpha 9 over threshold 8 is its own bounding box, so the size stays 1.
    gfx::CgObject one = makeObject(1, 1, {px(0, 0, 0, 9)}, 1);
    ASSERT_EQ(gfx::trimByAlpha(one, 8, 15), 0);
    EXPECT_EQ(one.width, 1);
    // A default object with no pixels is accepted and returns 0.
    gfx::CgObject empty;
    EXPECT_EQ(gfx::trimByAlpha(empty, 0, 15), 0);
}

}  // namespace
