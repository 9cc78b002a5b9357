// The golden message window: a script draws two lines of mixed one- and two-byte text with an
// outline (font slot 1 repeated by the thickness) and a gradient fill (slot 0) into a translucent
// window picture through the image operation's text selectors, and the window must equal
// tests/data/golden/text-message.png exactly. Beside it a few pixels are checked against the rules,
// so a wrong reference cannot hide a fault. The reference is made by the engine
// (ZETHRA_UPDATE_GOLDEN=1 writes it) and was checked by eye.
#include <gtest/gtest.h>

#include <string>

#include "imageOpTestSupport.h"

namespace {

using imageoptest::Picture;
using testsupport::ScriptRun;

constexpr int W = 128, H = 40;
constexpr uint32_t INSIDE = 0xC0203050, FRAME = 0xFFA0B0D0;

// The window: translucent inside, a one-pixel opaque frame.
Picture windowPicture() {
    Picture p = imageoptest::solid(W, H, INSIDE);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (x == 0 || y == 0 || x == W - 1 || y == H - 1) p.px[size_t(y) * W + x] = FRAME;
    return p;
}

const char* const LINES[] = {"Hello, 世界!", "窗口 text 文字"};

TEST(TextGolden, MessageWindowWithOutlineAndGradient) {
    std::string script = "SYSTEM_START:\n"
                         "    CG_LAYER name=\"msg\" file=\"window\" priority=1\n"
                         "    FONT_SET slot=1 faceName=\"WenQuanYi Zen Hei\" size=14 glyphHeight=14 color=0x101828"
                         " gradient=0 blendOver=1\n"
                         "    FONT_SET faceName=\"WenQuanYi Zen Hei\" size=14 glyphHeight=14 color=0xFFFFFF"
                         " gradientColor=0xFFB030 gradient=1 blendOver=1\n";
    int y = 5;
    for (const char* line : LINES) {
        const std::string at = std::string(" text=\"") + line + "\" x0=6 y0=" + std::to_string(y) + "\n";
        script += "    CG_IMAGE_OP source=\"msg\" fontSlot=1 drawText=1 value=1" + at;
        script += "    CG_IMAGE_OP source=\"msg\" fontSlot=0 drawText=1 value=0" + at;
        y += 18;
    }
    script += "    EXIT\n";
    ScriptRun run;
    ASSERT_TRUE(run.run(script, imageoptest::withPictures({{"window", windowPicture(), true}}))) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    ASSERT_TRUE(run.errorNumbers.empty()) << run.report();
    const Picture image = imageoptest::imageOf(imageoptest::record(run, "W0/msg"));
    ASSERT_EQ(image.width, W);
    ASSERT_EQ(image.height, H);

    // the frame and the inside away from the text are untouched
    EXPECT_EQ(image.at(0, 0), FRAME);
    EXPECT_EQ(image.at(W - 1, H - 1), FRAME);
    EXPECT_EQ(image.at(W - 3, 3), INSIDE);
    // fully covered pixels take the colour exactly: the outline's dark colour, and for the fill the
    // gradient of its glyph row i (0..13): R 0xFF, G 255 - 79·i/13, B 255 - 207·i/13
    int outline = 0, upper = 0, lower = 0, offGradient = 0;
    for (int yy = 1; yy < H - 1; yy++)
        for (int x = 1; x < W - 1; x++) {
            const uint32_t p = image.at(x, yy);
            if (p == 0xFF101828u) outline++;
            if ((p >> 24) != 0xFF || (p >> 16 & 0xFF) != 0xFF) continue;
            int row = -1;
            for (int i = 0; i < 14; i++)
                if ((p >> 8 & 0xFF) == uint32_t(255 - 79 * i / 13) && (p & 0xFF) == uint32_t(255 - 207 * i / 13)) row = i;
            if (row < 0)
                offGradient++;
            else
                (row < 7 ? upper : lower)++;
        }
    EXPECT_GT(outline, 20);
    EXPECT_GT(upper, 5);
    EXPECT_GT(lower, 5);
    EXPECT_EQ(offGradient, 0);
    imageoptest::expectGolden(image, "text-message");
}

}  // namespace
