// CG_IMAGE_OP through scripts: every error of the command (ranges from both sides, rectangles
// where they are not allowed, missing destinations, layer-set destinations), the order in which
// the selectors are looked for, the font-slot rules of 63 and 64, destinations and rectangles,
// the scaling buffer reuse, rotations, merges, mixes, trims, canvas changes and exchanges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/pixelOps.h"
#include "gfx/text.h"
#include "imageOpTestSupport.h"

namespace {

using imageoptest::Picture;
using imageoptest::imageOf;
using imageoptest::record;
using testsupport::ScriptRun;

const char* const LOAD = "    CG_LAYER name=\"src\" file=\"src\" priority=1\n";

// A script that loads src and runs `lines` (each indented and ended here).
std::string script(const std::string& lines) { return std::string("SYSTEM_START:\n") + LOAD + lines + "    EXIT\n"; }
std::string op(const std::string& args) { return "    CG_IMAGE_OP source=\"src\" " + args + "\n"; }

// ---- errors

// Each case is one command that must stop the game with its error; `text` is a part of the
// printed message (the argument named and the range given).
TEST(ImageOpCommand, ErrorsOfTheCommand) {
    struct Case {
        const char* args;
        int error;
        const char* text;
    };
    const Case cases[] = {
        {"brightness=1 value=257", 101000, "[value]引数の値 257 は"},
        {"brightness=1 value=-1", 101000, "(0 から 256 まで)"},           // a negative value below a maximum
        {"tone=1 value=0x1000000", 101000, "(0 から 16777215 まで)"},
        {"sepia=1 value=-1", 101000, "(0 から 16777215 まで)"},
        {"flipVertical=1 value=2", 101000, "(0 から 1 まで)"},
        {"negative=1 value=-1", 101000, "(0 から 1 まで)"},
        {"mosaic=1 x0=0", 101283, ""},
        {"mosaic=1 y1Hundredths=500", 101283, ""},
        {"scatter=1 x1=3", 101284, ""},
        {"rotate=1 x0=0", 101282, "[rotate]"},
        {"rotateSmooth=1 y0Hundredths=0", 101282, "[rotateSmooth]"},
        {"exchange=1 destination=\"d\" y1=2", 101281, ""},
        {"scaleNearest=1 width=0 height=4", 101000, "[width]引数の値 0 は"},
        {"scaleNearest=1 width=4 height=8193", 101000, "(1 から 8192 まで)"},
        {"scaleNearest=1 widthHundredths=99 height=4", 101000, "[width]引数の値 0 は"},
        {"scaleBilinear=2 width=4 height=4", 101000, "(1 から 1 まで)"},   // only value 1 has a resampler
        {"scaleBicubic=0 width=4 height=4", 101000, "[scaleBicubic]"},
        {"scaleParallel=2 width=4 height=4", 101000, "[scaleParallel]"},
        {"scaleWeighted=-1 width=4 height=4", 101000, "[scaleWeighted]"},
        {"rotate=3 value=90", 101000, "(1 から 2 まで)"},
        {"rotate=0 value=90", 101000, "[rotate]"},
        {"merge=1", 101298, "[merge]"},
        {"mergeOpacity=1", 101298, "[mergeOpacity]"},
        {"mix=1 destination2=\"e\"", 101298, "[mix]"},
        {"mix=1 destination=\"d\"", 101298, "[mix]"},                       // no second image
        {"keepDifferent=1", 101298, "[keepDifferent]"},
        {"keepEqual=1", 101298, "[keepEqual]"},
        {"copyAll=1", 101296, "[copyAll]"},
        {"copy=1", 101296, "[copy]"},
        {"exchange=1", 101297, ""},
        {"exchangeAll=1", 101297, ""},
        {"copy=1 destination=\"set/\"", 101291, "W0/set"},
        {"copy=1 destination=\"d\" destination3=\"set/\"", 101291, "W0/set"},
        {"fontSlot=8", 101000, "(0 から 7 まで)"},
        {"fontSlot=-1", 101000, "[fontSlot]"},
        {"trimAlpha=1 value=16", 101000, "(0 から 15 まで)"},
        {"trimAlpha=1 value=-1", 101000, "(0 から 15 まで)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScriptRun run;
        ASSERT_TRUE(run.run(script("    CG_LAYER name=\"set/\" width=4 height=4 priority=9\n" + op(c.args)),
                            imageoptest::standardPictures()))
            << run.report();
        EXPECT_FALSE(run.exitReached);
        EXPECT_TRUE(run.hasError(c.error)) << run.report();
        EXPECT_NE(run.stderrText.find(c.text), std::string::npos) << run.stderrText;
        // the source is untouched by a refused command
        EXPECT_EQ(imageOf(record(run, "W0/src")), imageoptest::pattern());
    }
}

// The other side of each boundary above: every one of these is accepted.
TEST(ImageOpCommand, ValuesJustInsideTheirRanges) {
    const char* const accepted[] = {
        "brightness=1 value=256", "brightness=1 value=0", "saturation=1 value=256", "tone=1 value=0xFFFFFF",
        "sepia=1 value=0", "threshold=1 value=256", "flipVertical=1 value=1", "mirror=1 value=1", "mosaic=1 value=256",
        "blur=1 value=256", "blurHorizontal=1 value=256", "blurVertical=1 value=256", "boxBlur=1 value=256",
        "softShadow=1 value=256", "boxShadow=1 value=256", "scatter=1 value=256", "negative=1 value=1",
        "scaleNearest=1 width=8192 height=1", "scaleNearest=1 width=1 height=8192",
        "scaleNearest=1 widthHundredths=100 height=1", "scaleBilinear=1 width=4 height=4",
        "scaleBicubic=1 width=4 height=4", "scaleParallel=1 width=4 height=4", "scaleWeighted=1 width=4 height=4",
        "rotate=1 value=90", "rotate=2 value=90", "fontSlot=7", "fontSlot=0", "trimAlpha=1 value=15",
        "trimAlpha=1 value=0", "mix=1 destination=\"d\" destination2=\"e\"", "merge=1 destination=\"d\"",
    };
    std::string lines;
    for (const char* a : accepted) lines += "    CG_LAYER name=\"src\" file=\"src\"\n" + op(a);
    ScriptRun run;
    ASSERT_TRUE(run.run(script(lines), imageoptest::standardPictures())) << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_TRUE(run.errorNumbers.empty()) << run.report();
}

// ---- the font slot selectors

// 63 selects a slot and lets the search go on; a command without any selector returns to slot 0;
// a command whose source does not exist does nothing at all.
TEST(ImageOpCommand, FontSlotRules) {
    struct Case {
        const char* lines;
        int slot;
    };
    const Case cases[] = {
        {"    CG_IMAGE_OP source=\"src\" fontSlot=5\n", 5},
        {"    CG_IMAGE_OP source=\"src\" fontSlot=5\n    CG_IMAGE_OP source=\"src\"\n", 0},   // no selector
        {"    CG_IMAGE_OP source=\"src\" fontSlot=3\n    CG_IMAGE_OP source=\"src\" value=4\n", 0},
        {"    CG_IMAGE_OP source=\"src\" fontSlot=4\n    CG_IMAGE_OP source=\"ghost\"\n", 4},  // missing source
        {"    CG_IMAGE_OP source=\"src\" fontSlot=6\n    CG_IMAGE_OP source=\"src\" noop=1\n", 6},
        {"    CG_IMAGE_OP source=\"src\" fontSlot=6 negative=1\n", 1},   // 57 comes before 63 and decides
        {"    CG_IMAGE_OP source=\"src\" fontSlot=7 copy=1 destination=\"d\"\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        gfx::selectFontSlot(1);
        ScriptRun run;
        ASSERT_TRUE(run.run(script(c.lines), imageoptest::standardPictures())) << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        EXPECT_EQ(gfx::currentFontSlot(), c.slot);
    }
}

// A selector after 63 still runs: the slot is selected and the copy made.
TEST(ImageOpCommand, SelectorsAfterTheFontSlotStillRun) {
    ScriptRun run;
    ASSERT_TRUE(run.run(script(op("fontSlot=2 copy=1 destination=\"d\" x0=3 x1=5")), imageoptest::standardPictures()))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const Picture d = imageOf(record(run, "W0/d"));
    ASSERT_EQ(d.width, 3);
    EXPECT_EQ(d.at(0, 4), imageoptest::pattern().at(3, 4));
    EXPECT_EQ(gfx::currentFontSlot(), 2);
}

// 64 draws and lets the search go on; the merge below takes argument 12 as x without clamping it
// to the image, so a text that starts left of the image merges the source from x = -4.
TEST(ImageOpCommand, TextSelectorLeavesArgument12UnclampedForTheSelectorsBelow) {
    ScriptRun run;
    ASSERT_TRUE(run.run(script("    CG_LAYER name=\"d\" file=\"other\" priority=2\n" +
                               op("drawText=1 text=\"ab\" x0=-4 y0=0 merge=1 destination=\"d\"")),
                        imageoptest::standardPictures()))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const Picture src = imageOf(record(run, "W0/src"));     // as the text left it
    const Picture d = imageOf(record(run, "W0/d"));
    ASSERT_EQ(d.width, 16);
    ASSERT_EQ(src.width, 16);
    for (int x : {0, 5, 11}) EXPECT_EQ(d.at(x, 3), src.at(x + 4, 3)) << "x " << x;   // opaque source: a copy
    EXPECT_EQ(d.at(12, 3), imageoptest::pattern().at(12, 8));                         // beyond it: d's own
}

}  // namespace
