// CG_IMAGE_OP through scripts: every error of the command (ranges from both sides, rectangles
// where they are not allowed, missing destinations, layer-set destinations), the order in which
// the selectors are looked for, the font-slot rules of 63 and 64, destinations and rectangles,
// the scaling buffer reuse, rotations, merges, mixes, trims, canvas changes and exchanges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/filters.h"
#include "gfx/pixelOps.h"
#include "gfx/rotate.h"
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
        {"    CG_IMAGE_OP source=\"src\" fontSlot=6 negative=1\n", 0},   // 57 comes before 63 and decides: the slot stays
        {"    CG_IMAGE_OP source=\"src\" fontSlot=7 copy=1 destination=\"d\"\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ScriptRun run;                      // the current slot lives in the engine: each run starts at 0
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

namespace {

using imageoptest::pattern;
using imageoptest::PictureFile;

// A picture's rectangle x0..x1, y0..y1 (inclusive).
Picture crop(const Picture& p, int x0, int y0, int x1, int y1) {
    Picture out{x1 - x0 + 1, y1 - y0 + 1, {}};
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) out.px.push_back(p.at(x, y));
    return out;
}

// A test-side CG object holding a picture, for computing expected results with the pixel routines.
void fill(gfx::CgObject& r, const Picture& p, uint8_t hasAlpha) {
    ASSERT_EQ(gfx::allocateCgPixels(r.basePixels, p.width, p.height, nullptr), 0);
    std::copy(p.px.begin(), p.px.end(), r.basePixels.data());
    r.pixels = r.basePixels.data();
    r.width = r.loadedWidth = p.width;
    r.height = r.loadedHeight = p.height;
    r.hasAlpha = hasAlpha;
}

// What one object looks like after a command: found or not, its image, place and drawing fields.
struct Snapshot {
    bool found = false;
    Picture image;
    int64_t x = 0, y = 0, order = 0;
    int opacity = 0, visible = 0, hasAlpha = 0;
    bool operator==(const Snapshot& o) const {
        return found == o.found && image == o.image && x == o.x && y == o.y && order == o.order &&
               opacity == o.opacity && visible == o.visible && hasAlpha == o.hasAlpha;
    }
};
Snapshot snapshot(const ScriptRun& run, const std::string& path) {
    Snapshot s;
    core::ObjectNode* n = imageoptest::node(run, path);
    const gfx::CgObject* r = gfx::cgPayload(n);
    if (!r) return s;
    s = Snapshot{true, imageOf(r), r->x, r->y, n->order, r->opacity, r->visible, r->hasAlpha};
    return s;
}

// ---- the order of the selectors

// For each pair of selectors next to each other in the search order (63 and 64 aside), a command
// with both gives exactly what the earlier one gives alone, and that differs from what the later
// one gives alone. Every command has a source with alpha, two destinations and distinct places.
TEST(ImageOpCommand, TheEarlierSelectorDecides) {
    struct Case {
        const char* shared;
        const char* first;
        const char* later;
    };
    const Case cases[] = {
        {"width=32 height=24", "scaleNearest=1", "scaleBilinear=1"},
        {"width=32 height=24", "scaleBilinear=1", "scaleBicubic=1"},
        {"width=32 height=24", "scaleBicubic=1", "scaleParallel=1"},
        {"width=32 height=24", "scaleParallel=1", "scaleWeighted=1"},
        {"width=8 height=6 value=90", "scaleWeighted=1", "rotate=1"},
        {"value=45", "rotate=1", "rotateSmooth=1"},
        {"value=45", "rotateSmooth=1", "saturation=1"},
        {"value=200", "saturation=1", "tone=1"},
        {"value=0x406080", "tone=1", "sepia=1"},
        {"value=100", "sepia=1", "brightness=1"},
        {"value=100", "brightness=1", "threshold=1"},
        {"value=1", "threshold=1", "flipVertical=1"},
        {"value=1", "flipVertical=1", "mirror=1"},
        {"value=1", "mirror=1", "mosaic=1"},
        {"value=3", "mosaic=1", "blur=1"},
        {"value=3", "blur=1", "blurHorizontal=1"},
        {"value=3", "blurHorizontal=1", "blurVertical=1"},
        {"value=3", "blurVertical=1", "boxBlur=1"},
        {"value=3", "boxBlur=1", "softShadow=1"},
        {"value=3", "softShadow=1", "boxShadow=1"},
        {"value=3", "boxShadow=1", "scatter=1"},
        {"value=1 value2=89", "scatter=1", "waveHorizontal=1"},   // scatter 1: no pass, no random draw
        {"value=2 value2=30", "waveHorizontal=1", "waveVertical=1"},
        {"value=2 value2=30", "waveVertical=1", "wave=1"},
        {"value=2 value2=30", "wave=1", "swirl=1"},
        {"value=1", "swirl=1", "negative=1"},
        {"value=1", "negative=1", "fill=1"},
        {"value=0x80FF0000", "fill=1", "setAlpha=1"},
        {"value=0x80FF0000", "setAlpha=1", "fillAlpha=1"},
        {"value=2 value2=10", "fillAlpha=1", "alphaRamp=1"},
        {"value=2 value2=10", "alphaRamp=1", "merge=1"},
        {"x0=3 y0=2", "merge=1", "mergeOpacity=1"},
        {"value=128", "mergeOpacity=1", "mix=1"},
        {"value=128", "mix=1", "noop=1"},
        {"", "noop=1", "keepDifferent=1"},
        {"", "keepDifferent=1", "keepEqual=1"},
        {"value=15 value2=0", "keepEqual=1", "trimAlpha=1"},
        {"value=15 value2=0 x0=2 y0=1 x1=3 y1=2", "trimAlpha=1", "resizeCanvas=1"},
        {"x0=2 y0=1 x1=3 y1=2", "resizeCanvas=1", "copyAll=1"},
        {"x0=2 y0=1 x1=9 y1=7", "copyAll=1", "copy=1"},
        {"", "copy=1", "exchange=1"},
        {"", "exchange=1", "exchangeAll=1"},
        {"", "exchangeAll=1", "gpuUpload=1"},
    };
    const char* const variants[3] = {"both", "first", "later"};
    std::string lines;
    for (size_t k = 0; k < std::size(cases); k++)
        for (int v = 0; v < 3; v++) {
            std::string p = "c";
            p += std::to_string(k);
            p += variants[v];
            lines += "    CG_LAYER name=\"" + p + "s\" file=\"spot\" priority=1 x=5 y=6\n";
            lines += "    CG_LAYER name=\"" + p + "d\" file=\"src\" priority=2 x=7 y=8 opacity=128\n";
            lines += "    CG_LAYER name=\"" + p + "e\" file=\"other\" priority=3 x=9 y=10 visible=0\n";
            std::string args = cases[k].shared;
            if (v != 2) args += std::string(" ") + cases[k].first;
            if (v != 1) args += std::string(" ") + cases[k].later;
            lines += "    CG_IMAGE_OP source=\"" + p + "s\" destination=\"" + p + "d\" destination2=\"" + p + "e\" " +
                     args + "\n";
        }
    ScriptRun run;
    ASSERT_TRUE(run.run(script(lines), imageoptest::standardPictures())) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    for (size_t k = 0; k < std::size(cases); k++) {
        SCOPED_TRACE(std::string(cases[k].first) + " before " + cases[k].later);
        bool laterDiffers = false;
        for (const char* object : {"s", "d", "e"}) {
            const std::string p = "W0/c" + std::to_string(k);
            const Snapshot both = snapshot(run, p + "both" + object), first = snapshot(run, p + "first" + object);
            const Snapshot later = snapshot(run, p + "later" + object);
            EXPECT_TRUE(both == first) << "object " << object;
            laterDiffers = laterDiffers || !(later == first);
        }
        EXPECT_TRUE(laterDiffers) << "the case cannot tell the two selectors apart";
    }
}

// ---- destinations and rectangles

// Each case runs one command and compares the image of one object with a part of the pattern.
TEST(ImageOpCommand, DestinationsAndRectangles) {
    struct Case {
        const char* args;
        const char* path;
        int x0, y0, x1, y1;                 // the part of the pattern expected; x1 < 0: the blank 1 x 1 image
    };
    const Case cases[] = {
        {"copy=1 destination=\"a\"", "W0/a", 0, 0, 15, 11},                           // created, whole image
        {"copy=1 destination=\"n\" destinationNumber=3", "W0/n.3", 0, 0, 15, 11},     // name with its number
        {"copy=1 destination=\"b\" x0=2 y0=3 x1=5 y1=4", "W0/b", 2, 3, 5, 4},
        {"copy=1 destination=\"c\" x0=-3 y0=-2 x1=100 y1=100", "W0/c", 0, 0, 15, 11},  // clamped to the image
        {"copy=1 destination=\"e\" x0=15", "W0/e", 15, 0, 15, 11},                     // the last column
        {"copy=1 destination=\"f\" x0=16", "W0/f", 0, 0, -1, -1},                      // outside: nothing copied
        {"copy=1 destination=\"g\" y1=0", "W0/g", 0, 0, 15, 0},
        {"copy=1 destination=\"h\" y1=-1", "W0/h", 0, 0, -1, -1},
        {"scaleNearest=1 destination=\"i\" x0Hundredths=200 y0Hundredths=300 x1Hundredths=500 y1Hundredths=400 "
         "width=4 height=2", "W0/i", 2, 3, 5, 4},
        {"scaleNearest=1 destination=\"j\" x0=2 y0=3 x1=5 y1=4 widthHundredths=400 heightHundredths=250", "W0/j", 2, 3, 5, 4},
        {"negative=1 destination=\"k\" x0=1 x1=1 y0=1 y1=1 value=0\n"                 // a filter into k, then k back
         "    CG_IMAGE_OP source=\"k\" negative=1", "W0/k", 1, 1, 1, 1},
        {"copy=1 destination=\"src\"", "W0/src", 0, 0, 15, 11},                        // onto itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScriptRun run;
        ASSERT_TRUE(run.run(script(op(c.args)), imageoptest::standardPictures())) << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        core::ObjectNode* n = imageoptest::node(run, c.path);
        ASSERT_NE(gfx::cgPayload(n), nullptr);
        const Picture expected = c.x1 < 0 ? imageoptest::solid(1, 1, 0) : crop(pattern(), c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(imageOf(gfx::cgPayload(n)), expected);
        EXPECT_EQ(imageOf(record(run, "W0/src")), pattern());   // the source is never changed by these
        if (std::string(c.path) != "W0/src") {
            EXPECT_EQ(n->order, 1);                                  // a new destination has priority 1
            EXPECT_EQ(n->isGroup, 0);
        }
    }
}

// A layer-set source is flattened first: the copy shows its children as composed.
TEST(ImageOpCommand, LayerSetSourceIsFlattened) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    CG_LAYER name=\"set/\" width=16 height=12 priority=1\n"
                        "    CG_LAYER name=\"set/a\" file=\"src\" priority=1\n"
                        "    CG_IMAGE_OP source=\"set/\" copy=1 destination=\"flat\"\n"
                        "    EXIT\n",
                        imageoptest::standardPictures()))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(imageOf(record(run, "W0/flat")), pattern());
}

// A source that does not exist: nothing happens, no destination is made, no error.
TEST(ImageOpCommand, MissingSourceDoesNothing) {
    ScriptRun run;
    ASSERT_TRUE(run.run(script("    CG_IMAGE_OP source=\"ghost\" copy=1 destination=\"never\" value=999999\n"
                               "    CG_IMAGE_OP source=\"ghost\" brightness=1 value=999\n"),
                        imageoptest::standardPictures()))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(record(run, "W0/never"), nullptr);
}

// ---- scaling into a destination's existing buffer

// A destination keeps its buffer when the new size equals its loaded size (width and height
// compared, not their product), or when reuseBuffer is 1 and the new size is smaller both ways.
// The words allocated tell which happened; the pixels always equal a scale into a new layer.
TEST(ImageOpCommand, ScalingReusesADestinationBuffer) {
    struct Case {
        const char* steps;                  // commands on layer L (which starts as the 16 x 12 pattern)
        int width, height;
        uint64_t words;
    };
    const uint64_t kept = 16 * 12 + 16 + 1;
    auto fresh = [](int w, int h) { return uint64_t(w) * uint64_t(h) + uint64_t(w) + 1; };
    const Case cases[] = {
        {"reuse 8 6", 8, 6, kept},                     // smaller both ways
        {"reuse 15 11", 15, 11, kept},                 // just smaller
        {"reuse 16 6", 16, 6, fresh(16, 6)},           // as wide: not smaller both ways
        {"reuse 8 12", 8, 12, fresh(8, 12)},
        {"reuse 17 12", 17, 12, fresh(17, 12)},        // larger
        {"keep 8 6", 8, 6, fresh(8, 6)},               // reuseBuffer 0: a new buffer
        {"reuse 8 6;keep 8 6", 8, 6, kept},            // the loaded size again: the same buffer
        {"reuse 8 6;keep 6 8", 6, 8, fresh(6, 8)},     // the same product is not the same size
        {"reuse 8 6;keep 9 6", 9, 6, fresh(9, 6)},
        {"reuse 8 6;reuse 4 3", 4, 3, kept},           // smaller than the loaded 8 x 6 again
    };
    std::string lines;
    for (size_t k = 0; k < std::size(cases); k++) {
        const std::string name = "L" + std::to_string(k);
        lines += "    CG_LAYER name=\"" + name + "\" file=\"src\" priority=2\n";
        std::string steps = cases[k].steps;
        for (size_t pos = 0; pos < steps.size();) {
            size_t end = steps.find(';', pos);
            if (end == std::string::npos) end = steps.size();
            const std::string step = steps.substr(pos, end - pos);
            int w = 0, h = 0;
            char mode[8] = {};
            ASSERT_EQ(std::sscanf(step.c_str(), "%7s %d %d", mode, &w, &h), 3);
            lines += "    CG_LAYER name=\"" + name + "\" reuseBuffer=" + (std::string(mode) == "reuse" ? "1" : "0") + "\n";
            lines += "    CG_IMAGE_OP source=\"src\" scaleBilinear=1 destination=\"" + name + "\" width=" +
                     std::to_string(w) + " height=" + std::to_string(h) + "\n";
            pos = end + 1;
        }
        lines += "    CG_IMAGE_OP source=\"src\" scaleBilinear=1 destination=\"R" + std::to_string(k) + "\" width=" +
                 std::to_string(cases[k].width) + " height=" + std::to_string(cases[k].height) + "\n";
    }
    ScriptRun run;
    ASSERT_TRUE(run.run(script(lines), imageoptest::standardPictures())) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    for (size_t k = 0; k < std::size(cases); k++) {
        SCOPED_TRACE(cases[k].steps);
        const gfx::CgObject* r = record(run, "W0/L" + std::to_string(k));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->width, cases[k].width);
        EXPECT_EQ(r->height, cases[k].height);
        EXPECT_EQ(r->loadedWidth, cases[k].width);
        EXPECT_EQ(r->loadedHeight, cases[k].height);
        EXPECT_EQ(r->basePixels.wordCount, cases[k].words);
        EXPECT_EQ(r->pixels, r->basePixels.data());
        EXPECT_EQ(imageOf(r), imageOf(record(run, "W0/R" + std::to_string(k))));
    }
}

// ---- rotations

// hasAlpha of an opaque image: kept (0) for multiples of 180 degrees, 1 for other angles.
TEST(ImageOpCommand, RotationSetsAlphaUnlessAMultipleOf180) {
    struct Case {
        const char* args;
        int hasAlpha;
    };
    const Case cases[] = {
        {"rotate=1 value=180", 0}, {"rotate=1 value=90", 1},       {"rotate=1 value=-180", 0},
        {"rotate=2 value=360", 0}, {"rotate=2 value=0", 0},        {"rotate=2 value=1", 1},
        {"rotate=1 value=179", 1}, {"rotateSmooth=1 value=540", 0}, {"rotateSmooth=1 value=270", 1},
        {"rotate=1 value=180.75", 0},      // a real value is truncated: 180
        {"rotate=1 value=179.99", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScriptRun run;
        ASSERT_TRUE(run.run(script(op(c.args)), imageoptest::standardPictures())) << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        const gfx::CgObject* r = record(run, "W0/src");
        EXPECT_EQ(r->hasAlpha, c.hasAlpha);
        EXPECT_EQ(r->width, 16);
        EXPECT_EQ(r->height, 12);
    }
}

// The selectors reach the rotation with their sampler and angle; a negative angle turns the other
// way; a destination of another shape gets a buffer of the source's size.
TEST(ImageOpCommand, RotationsIntoSourceAndDestination) {
    ScriptRun run;
    ASSERT_TRUE(run.run(script("    CG_LAYER name=\"tall\" file=\"src\" priority=2\n"
                               "    CG_IMAGE_OP source=\"src\" scaleNearest=1 width=12 height=16 destination=\"tall\"\n" +
                               op("rotate=1 value=-90 destination=\"a\"") + op("rotate=2 value=270 destination=\"b\"") +
                               op("rotateSmooth=1 value=30 destination=\"c\"") + op("rotate=1 value=30 destination=\"tall\"")),
                        imageoptest::standardPictures()))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const Picture src = pattern();
    auto rotated = [&](int64_t degrees, int method) {
        Picture out{16, 12, std::vector<uint32_t>(src.px.size())};
        gfx::rotatePixels(src.px.data(), 16, 12, degrees, method, out.px.data());
        return out;
    };
    EXPECT_EQ(imageOf(record(run, "W0/a")), rotated(270, gfx::ROTATE_NEAREST));
    EXPECT_EQ(imageOf(record(run, "W0/b")), rotated(270, gfx::ROTATE_NEAREST));
    EXPECT_EQ(imageOf(record(run, "W0/c")), rotated(30, gfx::ROTATE_BILINEAR));
    EXPECT_NE(rotated(30, gfx::ROTATE_BILINEAR), rotated(30, gfx::ROTATE_NEAREST));
    const gfx::CgObject* tall = record(run, "W0/tall");
    EXPECT_EQ(imageOf(tall), rotated(30, gfx::ROTATE_NEAREST));
    EXPECT_EQ(tall->basePixels.wordCount, 16u * 12u + 16u + 1u);
    EXPECT_EQ(imageOf(record(run, "W0/src")), src);
}

// ---- merges

// The source is placed at (x0, y0) and only the part inside the destination is written.
TEST(ImageOpCommand, MergesClipToBothImages) {
    struct Case {
        int x, y;
    };
    const Case cases[] = {{10, 8}, {-10, -6}, {15, 11}, {-15, -11}, {16, 0}, {0, 12}, {-16, 0}, {0, -12}, {0, 0}};
    std::string lines;
    for (size_t k = 0; k < std::size(cases); k++) {
        std::string d = "d";
        d += std::to_string(k);
        lines += "    CG_LAYER name=\"" + d + "\" file=\"other\" priority=2\n";
        lines += op("merge=1 destination=\"" + d + "\" x0=" + std::to_string(cases[k].x) + " y0=" + std::to_string(cases[k].y));
    }
    ScriptRun run;
    ASSERT_TRUE(run.run(script(lines), imageoptest::standardPictures())) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const Picture src = pattern();
    Picture other = imageOf(record(run, "W0/src"));
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++) other.px[size_t(y * 16 + x)] = src.at(x, 11 - y);
    for (size_t k = 0; k < std::size(cases); k++) {
        SCOPED_TRACE(testing::Message() << "at " << cases[k].x << ", " << cases[k].y);
        Picture expected = other;
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 16; x++) {
                const int sx = x - cases[k].x, sy = y - cases[k].y;
                if (sx >= 0 && sx < 16 && sy >= 0 && sy < 12) expected.px[size_t(y * 16 + x)] = src.at(sx, sy);   // opaque: a copy
            }
        const gfx::CgObject* d = record(run, "W0/d" + std::to_string(k));
        EXPECT_EQ(imageOf(d), expected);
        EXPECT_EQ(d->hasAlpha, 1);
    }
}

// 34 merges at the source's opacity; 35 first fades the destination's alpha by its own opacity.
TEST(ImageOpCommand, MergeOpacities) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    CG_LAYER name=\"s\" file=\"spot\" priority=1 opacity=96\n"
                        "    CG_LAYER name=\"a\" file=\"spot\" priority=2 opacity=200\n"
                        "    CG_LAYER name=\"b\" file=\"spot\" priority=3 opacity=64\n"
                        "    CG_IMAGE_OP source=\"s\" merge=1 destination=\"a\" x0=3 y0=-2\n"
                        "    CG_IMAGE_OP source=\"s\" mergeOpacity=1 destination=\"b\" x0=3 y0=-2\n"
                        "    EXIT\n",
                        imageoptest::standardPictures()))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const Picture spot = imageoptest::asLoaded(imageoptest::spot());
    gfx::CgObject s, a, b;
    fill(s, spot, 1);
    fill(a, spot, 1);
    fill(b, spot, 1);
    gfx::mergeCgOnto(a, s, 3, -2, 96);
    gfx::mergeCgOntoFaded(b, s, 3, -2, 64);
    EXPECT_EQ(imageOf(record(run, "W0/a")), imageOf(&a));
    EXPECT_EQ(imageOf(record(run, "W0/b")), imageOf(&b));
    EXPECT_NE(imageOf(&a), imageOf(&b));
}

// ---- mix, keep different, keep equal

// destination = source + ((second - source)·V >> 8) per channel over the common area, clamped.
TEST(ImageOpCommand, MixOverTheCommonAreaClamped) {
    const int64_t factors[] = {0, 128, 256, 512, -256, 1000000000000};
    std::string lines = "    CG_LAYER name=\"tall\" file=\"tall\" priority=2\n";
    for (size_t k = 0; k < std::size(factors); k++)
        lines += op("mix=1 destination=\"m" + std::to_string(k) + "\" destination2=\"tall\" value=" + std::to_string(factors[k]));
    ScriptRun run;
    testsupport::ScriptRunOptions o = imageoptest::withPictures({{"src", pattern()}, {"tall", imageoptest::spot(8, 20), true}});
    ASSERT_TRUE(run.run(script(lines), o)) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const Picture a = pattern(), b = imageoptest::asLoaded(imageoptest::spot(8, 20));
    for (size_t k = 0; k < std::size(factors); k++) {
        SCOPED_TRACE(factors[k]);
        Picture expected{8, 12, {}};
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 8; x++) {
                uint32_t p = 0;
                for (int c = 0; c < 4; c++) {
                    const __int128 ca = imageoptest::channel(a.at(x, y), c), cb = imageoptest::channel(b.at(x, y), c);
                    __int128 v = ca + (((cb - ca) * factors[k]) >> 8);
                    v = v < 0 ? 0 : v > 255 ? 255 : v;
                    p |= uint32_t(v) << (8 * c);
                }
                expected.px.push_back(p);
            }
        const gfx::CgObject* m = record(run, "W0/m" + std::to_string(k));
        EXPECT_EQ(imageOf(m), expected);
        EXPECT_EQ(m->hasAlpha, 1);          // the second image carries alpha
    }
}

// 38 keeps the source's pixels where they differ (0 where equal), 39 where they are equal (0
// elsewhere); pixels of the destination outside the source stay.
TEST(ImageOpCommand, KeepDifferentAndKeepEqual) {
    Picture half = pattern();
    for (int y = 0; y < 12; y++)
        for (int x = 8; x < 16; x++) half.px[size_t(y * 16 + x)] ^= 0x00FFFFFFu;
    Picture wide = imageoptest::solid(20, 6, 0xFF102030u);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 16; x++) wide.px[size_t(y * 20 + x)] = x % 3 ? pattern().at(x, y) : 0xFF000000u;
    ScriptRun run;
    testsupport::ScriptRunOptions o = imageoptest::withPictures({{"src", pattern()}, {"half", half}, {"wide", wide}});
    ASSERT_TRUE(run.run(script("    CG_LAYER name=\"kd\" file=\"half\" priority=2\n"
                               "    CG_LAYER name=\"ke\" file=\"half\" priority=2\n"
                               "    CG_LAYER name=\"wd\" file=\"wide\" priority=2\n"
                               "    CG_LAYER name=\"we\" file=\"wide\" priority=2\n" +
                               op("keepDifferent=1 destination=\"kd\"") + op("keepEqual=1 destination=\"ke\"") +
                               op("keepDifferent=1 destination=\"wd\"") + op("keepEqual=1 destination=\"we\"")),
                        o))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const Picture src = pattern();
    auto expected = [&](const Picture& d, bool keepDifferent) {
        Picture out = d;
        for (int y = 0; y < std::min(d.height, 12); y++)
            for (int x = 0; x < std::min(d.width, 16); x++) {
                const bool equal = d.at(x, y) == src.at(x, y);
                out.px[size_t(y * d.width + x)] = equal != keepDifferent ? src.at(x, y) : 0;
            }
        return out;
    };
    EXPECT_EQ(imageOf(record(run, "W0/kd")), expected(half, true));
    EXPECT_EQ(imageOf(record(run, "W0/ke")), expected(half, false));
    EXPECT_EQ(imageOf(record(run, "W0/wd")), expected(wide, true));
    EXPECT_EQ(imageOf(record(run, "W0/we")), expected(wide, false));
    EXPECT_EQ(imageOf(record(run, "W0/we")).at(19, 5), 0xFF102030u);
    for (const char* p : {"W0/kd", "W0/ke", "W0/wd", "W0/we"}) EXPECT_EQ(record(run, p)->hasAlpha, 1) << p;
}

// ---- trim and canvas

TEST(ImageOpCommand, TrimAndCanvas) {
    struct Case {
        const char* args;
        const char* path;
        int width, height;
        int fromX, fromY;                   // where the pattern's (0, 0) pixel lands; -1: not checked
    };
    const Case cases[] = {
        {"resizeCanvas=1 x0=2 y0=1 x1=3 y1=4", "W0/src", 21, 17, 2, 1},
        {"resizeCanvas=1 x0=2", "W0/src", 18, 12, 2, 0},              // margins not given are 0
        {"resizeCanvas=1 x1=1", "W0/src", 17, 12, 0, 0},
        {"resizeCanvas=1 x0=-2 y0=-1", "W0/src", 14, 11, -2, -1},      // negative margins crop
        {"resizeCanvas=1 y1=1 destination=\"c\"", "W0/c", 16, 13, 0, 0},
        {"trimAlpha=1 value=15 value2=0 destination=\"t\"", "W0/t", 16, 12, 0, 0},   // opaque: nothing to trim
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScriptRun run;
        ASSERT_TRUE(run.run(script(op(c.args)), imageoptest::standardPictures())) << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        const Picture img = imageOf(record(run, c.path));
        ASSERT_EQ(img.width, c.width);
        ASSERT_EQ(img.height, c.height);
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                const int sx = x - c.fromX, sy = y - c.fromY;
                const uint32_t want = (sx >= 0 && sx < 16 && sy >= 0 && sy < 12) ? pattern().at(sx, sy) : gfx::TRANSPARENT_FILL;
                ASSERT_EQ(img.at(x, y), want) << x << "," << y;
            }
        if (std::string(c.path) != "W0/src") {
            EXPECT_EQ(imageOf(record(run, "W0/src")), pattern());
        }
    }
}

// The trim of the image with a round spot: each flag moves its own side to the spot's bounding
// box above the threshold V2; the result equals trimByAlpha on the same image.
TEST(ImageOpCommand, TrimSidesAndThreshold) {
    struct Case {
        int flags, threshold;
    };
    const Case cases[] = {{15, 0}, {1, 0}, {2, 0}, {4, 0}, {8, 0}, {15, 200}, {15, 254}, {15, 255}, {0, 0}};
    std::string lines;
    for (size_t k = 0; k < std::size(cases); k++)
        lines += "    CG_IMAGE_OP source=\"spot\" trimAlpha=1 destination=\"t" + std::to_string(k) +
                 "\" value=" + std::to_string(cases[k].flags) + " value2=" + std::to_string(cases[k].threshold) + "\n";
    ScriptRun run;
    ASSERT_TRUE(run.run(script("    CG_LAYER name=\"spot\" file=\"spot\" priority=2\n" + lines), imageoptest::standardPictures()))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    for (size_t k = 0; k < std::size(cases); k++) {
        SCOPED_TRACE(testing::Message() << "flags " << cases[k].flags << " threshold " << cases[k].threshold);
        gfx::CgObject expected;
        fill(expected, imageoptest::asLoaded(imageoptest::spot()), 1);
        ASSERT_EQ(gfx::trimByAlpha(expected, cases[k].threshold, cases[k].flags), 0);
        EXPECT_EQ(imageOf(record(run, "W0/t" + std::to_string(k))), imageOf(&expected));
    }
    EXPECT_LT(record(run, "W0/t0")->width, 16);                // the spot's corners are transparent
    EXPECT_EQ(record(run, "W0/t7")->width, 16);                // nothing above 255: unchanged
    EXPECT_EQ(imageOf(record(run, "W0/spot")), imageoptest::asLoaded(imageoptest::spot()));
}

// ---- fills

// A fill selector's own value above 1 gives the source hasAlpha 1; the filled object's own
// hasAlpha is the fill's.
TEST(ImageOpCommand, FillSelectorValueMarksAlpha) {
    struct Case {
        const char* args;
        int sourceAlpha;
        const char* other;                  // another object to look at, or ""
        int otherAlpha;
    };
    const Case cases[] = {
        {"fill=1 value=0x336699", 0, "", 0},
        {"fill=2 value=0x336699", 1, "", 0},
        {"fillAlpha=1 value=0xFF336699", 0, "", 0},
        {"fillAlpha=2 value=0xFF336699", 1, "", 0},
        {"setAlpha=1 value=0x80", 1, "", 0},
        {"alphaRamp=1 value=2 value2=9", 1, "", 0},
        {"fill=2 value=0x336699 destination=\"f\"", 1, "W0/f", 0},
        {"fillAlpha=1 value=0xFF336699 x0=2 destination=\"g\"", 0, "W0/g", 1},   // a part: not the whole image
        {"fillAlpha=1 value=0xFF336699 destination=\"h\"", 0, "W0/h", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScriptRun run;
        ASSERT_TRUE(run.run(script(op(c.args)), imageoptest::standardPictures())) << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        EXPECT_EQ(record(run, "W0/src")->hasAlpha, c.sourceAlpha);
        if (c.other[0]) {
            EXPECT_EQ(record(run, c.other)->hasAlpha, c.otherAlpha);
        }
    }
}

// ---- exchanges

// Names, priorities and positions trade places (68 also the drawing fields); both objects are
// found by their new names, also among many siblings and across layer sets.
TEST(ImageOpCommand, ExchangesKeepBothObjectsFindable) {
    struct Case {
        const char* selector;
        const char* bPath;                  // where b lives
        bool drawingFields;
    };
    const Case cases[] = {{"exchange", "b", false}, {"exchangeAll", "b", true}, {"exchange", "g/b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " with " + c.bPath);
        std::string lines = "    CG_LAYER name=\"g/\" width=4 height=4 priority=50\n";
        for (int k = 0; k < 40; k++) lines += "    CG_LAYER name=\"n" + std::to_string(k) + "\" file=\"\" priority=60\n";
        lines += "    CG_LAYER name=\"a\" file=\"src\" priority=1 x=5 y=6 opacity=100 maskSoftness=3\n";
        lines += std::string("    CG_LAYER name=\"") + c.bPath + "\" file=\"other\" priority=7 x=9 y=10 opacity=200 visible=0\n";
        lines += std::string("    CG_IMAGE_OP source=\"a\" destination=\"") + c.bPath + "\" " + c.selector + "=1\n";
        lines += "    CG_INFO name=\"a\" result=v[0] priority\n";
        lines += std::string("    CG_INFO name=\"") + c.bPath + "\" result=v[1] priority\n";
        ScriptRun run;
        ASSERT_TRUE(run.run("global int v[2] = 0\n" + script(lines), imageoptest::standardPictures())) << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        const bool sameParent = std::string(c.bPath) == "b";
        // the node that was a (the pattern) now has b's name, and the other way round
        const std::string newA = sameParent ? "W0/b" : "W0/b", newB = sameParent ? "W0/a" : "W0/g/a";
        const gfx::CgObject* wasA = record(run, newA);
        const gfx::CgObject* wasB = record(run, newB);
        ASSERT_NE(wasA, nullptr);
        ASSERT_NE(wasB, nullptr);
        EXPECT_EQ(imageOf(wasA), pattern());
        EXPECT_EQ(wasA->x, 9);
        EXPECT_EQ(wasA->y, 10);
        EXPECT_EQ(imageoptest::node(run, newA)->order, 7);
        EXPECT_EQ(wasB->x, 5);
        EXPECT_EQ(wasB->yHundredths, 600);
        EXPECT_EQ(imageoptest::node(run, newB)->order, 1);
        EXPECT_EQ(wasA->opacity, c.drawingFields ? 200 : 100);
        EXPECT_EQ(wasA->visible, c.drawingFields ? 0 : 1);
        EXPECT_EQ(wasB->maskSoftness, c.drawingFields ? 3 : 0);
        if (sameParent) {
            EXPECT_EQ(run.intVariable("v", 0), 1);   // "a" is now the node with priority 1
            EXPECT_EQ(run.intVariable("v", 1), 7);
        }
        for (int k = 0; k < 40; k++) EXPECT_NE(record(run, "W0/n" + std::to_string(k)), nullptr) << k;
    }
}

// 37, 69 and 70 change nothing and report nothing (69 and 70 need the GPU renderer).
TEST(ImageOpCommand, SelectorsThatDoNothing) {
    const char* const args[] = {"noop=1", "noop=1 destination=\"d\"", "gpuUpload=1", "gpuUpload=1 destination=\"d\"",
                                "gpuRender=1 destination=\"d\""};
    for (const char* a : args) {
        SCOPED_TRACE(a);
        ScriptRun run;
        ASSERT_TRUE(run.run(script("    CG_LAYER name=\"d\" file=\"other\" priority=2\n" + op(a)), imageoptest::standardPictures()))
            << run.report();
        EXPECT_TRUE(run.exitReached) << run.report();
        EXPECT_TRUE(run.errorNumbers.empty()) << run.report();
        EXPECT_EQ(imageOf(record(run, "W0/src")), pattern());
        EXPECT_EQ(record(run, "W0/d")->width, 16);
    }
}

}  // namespace
