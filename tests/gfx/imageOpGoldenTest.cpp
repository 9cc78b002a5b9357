// Golden images of the image operation command, one per selector family: a script applies the
// family's selectors to small pictures made here, and the results, side by side, must equal the
// reference in tests/data/golden/ exactly. References are made by the engine
// (ZETHRA_UPDATE_GOLDEN=1 writes them) and checked by eye.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imageOpTestSupport.h"

namespace {

using imageoptest::Picture;
using testsupport::ScriptRun;

// Runs `lines` after loading src (opaque pattern), spot (alpha) and other, then tiles the images
// of the objects named in `results` (in that order) `columns` to a row.
Picture family(const std::string& lines, const std::vector<std::string>& results, int columns) {
    ScriptRun run;
    const std::string script = "SYSTEM_START:\n"
                               "    CG_LAYER name=\"src\" file=\"src\" priority=1\n"
                               "    CG_LAYER name=\"spot\" file=\"spot\" priority=2\n"
                               "    CG_LAYER name=\"other\" file=\"other\" priority=3\n" +
                               lines + "    EXIT\n";
    EXPECT_TRUE(run.run(script, imageoptest::standardPictures())) << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_TRUE(run.errorNumbers.empty()) << run.report();
    std::vector<Picture> parts;
    for (const std::string& name : results) {
        parts.push_back(imageoptest::imageOf(imageoptest::record(run, "W0/" + name)));
        EXPECT_GT(parts.back().width, 0) << name;
    }
    return imageoptest::tile(parts, columns);
}

// One command per result: source, result object name and the selector's arguments.
struct Step {
    const char* source;
    const char* result;
    const char* args;
};
std::string commands(const std::vector<Step>& steps, std::vector<std::string>& results) {
    std::string lines;
    for (const Step& s : steps) {
        lines += std::string("    CG_IMAGE_OP source=\"") + s.source + "\" destination=\"" + s.result + "\" " + s.args + "\n";
        results.push_back(s.result);
    }
    return lines;
}

// Filters on the pattern (and the shadows on the spot): brightness up, grey, tone, sepia,
// threshold, flip, mirror, mosaic, the four blurs, two shadows, scatter, three waves, swirl, negative.
TEST(ImageOpGolden, Filters) {
    std::vector<std::string> results;
    const std::string lines = commands({{"src", "f1", "brightness=1 value=180"},
                                        {"src", "f2", "saturation=1 value=0"},
                                        {"src", "f3", "tone=1 value=0x604020"},
                                        {"src", "f4", "sepia=1 value=0"},
                                        {"src", "f5", "threshold=1 value=128"},
                                        {"src", "f6", "flipVertical=1"},
                                        {"src", "f7", "mirror=1"},
                                        {"src", "f8", "mosaic=1 value=4"},
                                        {"src", "f9", "blur=1 value=3"},
                                        {"src", "f10", "blurHorizontal=1 value=3"},
                                        {"src", "f11", "blurVertical=1 value=3"},
                                        {"src", "f12", "boxBlur=1 value=2"},
                                        {"spot", "f13", "softShadow=1 value=2"},
                                        {"spot", "f14", "boxShadow=1 value=2"},
                                        {"src", "f15", "scatter=1 value=4"},
                                        {"src", "f16", "waveHorizontal=1 value=2 value2=0"},
                                        {"src", "f17", "waveVertical=1 value=2 value2=30"},
                                        {"src", "f18", "wave=1 value=2 value2=60"},
                                        {"src", "f19", "swirl=1 value=900"},
                                        {"src", "f20", "negative=1"},
                                        {"src", "f21", "brightness=1 value=40 x0=4 y0=3 x1=11 y1=8"}},
                                       results);
    imageoptest::expectGolden(family(lines, results, 6), "imageop-filters");
}

// Scaling: up to 24 × 18 with each resampler, down to 8 × 6 and 7 × 5, and a part in hundredths.
TEST(ImageOpGolden, Scaling) {
    std::vector<std::string> results;
    const std::string lines = commands({{"src", "s1", "scaleNearest=1 width=24 height=18"},
                                        {"src", "s2", "scaleBilinear=1 width=24 height=18"},
                                        {"src", "s3", "scaleBicubic=1 width=24 height=18"},
                                        {"src", "s4", "scaleParallel=1 width=24 height=18"},
                                        {"src", "s5", "scaleWeighted=1 width=24 height=18"},
                                        {"spot", "s6", "scaleBilinear=1 width=24 height=18"},
                                        {"src", "s7", "scaleNearest=1 width=8 height=6"},
                                        {"src", "s8", "scaleBicubic=1 width=7 height=5"},
                                        {"src", "s9", "scaleWeighted=1 width=7 height=5"},
                                        {"src", "s10", "scaleBilinear=1 x0Hundredths=250 y0Hundredths=150 "
                                                       "x1Hundredths=1050 y1Hundredths=750 widthHundredths=2000 "
                                                       "heightHundredths=1800"}},
                                       results);
    imageoptest::expectGolden(family(lines, results, 5), "imageop-scaling");
}

// Rotations: nearest (both spans) and bilinear at 30 degrees, quarter and half turns, a negative
// angle, and the spot with alpha.
TEST(ImageOpGolden, Rotations) {
    std::vector<std::string> results;
    const std::string lines = commands({{"src", "r1", "rotate=1 value=30"},
                                        {"src", "r2", "rotate=2 value=30"},
                                        {"src", "r3", "rotateSmooth=1 value=30"},
                                        {"src", "r4", "rotate=1 value=90"},
                                        {"src", "r5", "rotate=1 value=180"},
                                        {"src", "r6", "rotateSmooth=1 value=-45"},
                                        {"spot", "r7", "rotateSmooth=1 value=135"},
                                        {"spot", "r8", "rotate=1 value=-100"}},
                                       results);
    imageoptest::expectGolden(family(lines, results, 4), "imageop-rotations");
}

// Merges: the spot onto the pattern (inside and across the corner), onto a faded destination,
// the mix of the pattern and its flipped copy, and keeping different or equal pixels.
TEST(ImageOpGolden, Merges) {
    const std::string lines = "    CG_LAYER name=\"m1\" file=\"src\" priority=4\n"
                              "    CG_LAYER name=\"m2\" file=\"src\" priority=4\n"
                              "    CG_LAYER name=\"m3\" file=\"other\" priority=4 opacity=128\n"
                              "    CG_LAYER name=\"m5\" file=\"other\" priority=4\n"
                              "    CG_LAYER name=\"m6\" file=\"other\" priority=4\n"
                              "    CG_IMAGE_OP source=\"other\" brightness=1 value=200 x0=0 y0=0 x1=15 y1=5 destination=\"half\"\n"
                              "    CG_IMAGE_OP source=\"half\" merge=1 destination=\"m5\"\n"
                              "    CG_IMAGE_OP source=\"half\" merge=1 destination=\"m6\"\n"
                              "    CG_IMAGE_OP source=\"spot\" merge=1 destination=\"m1\" x0=2 y0=1\n"
                              "    CG_IMAGE_OP source=\"spot\" merge=1 destination=\"m2\" x0=-7 y0=5\n"
                              "    CG_IMAGE_OP source=\"spot\" mergeOpacity=1 destination=\"m3\" x0=0 y0=0\n"
                              "    CG_IMAGE_OP source=\"src\" mix=1 destination=\"m4\" destination2=\"other\" value=96\n"
                              "    CG_IMAGE_OP source=\"other\" keepDifferent=1 destination=\"m5\"\n"
                              "    CG_IMAGE_OP source=\"other\" keepEqual=1 destination=\"m6\"\n";
    imageoptest::expectGolden(family(lines, {"m1", "m2", "m3", "m4", "m5", "m6"}, 3), "imageop-merges");
}

// Fills: colour, alpha, colour with alpha, the alpha ramp, and a colour into a part.
TEST(ImageOpGolden, Fills) {
    std::vector<std::string> results;
    const std::string lines = commands({{"src", "p1", "fill=1 value=0x3366CC"},
                                        {"src", "p2", "setAlpha=1 value=0x80"},
                                        {"src", "p3", "fillAlpha=1 value=0x80FF8000"},
                                        {"src", "p4", "alphaRamp=1 value=2 value2=13"},
                                        {"src", "p5", "alphaRamp=1 value=12 value2=3"},
                                        {"src", "p6", "fill=1 value=0x20A040 x0=4 y0=3 x1=11 y1=8"}},
                                       results);
    imageoptest::expectGolden(family(lines, results, 6), "imageop-fills");
}

// Trim and canvas: the spot trimmed on every side, on the right and bottom only, above a high
// threshold; the pattern on a larger canvas and cropped by negative margins.
TEST(ImageOpGolden, TrimAndCanvas) {
    std::vector<std::string> results;
    const std::string lines = commands({{"spot", "t1", "trimAlpha=1 value=15 value2=0"},
                                        {"spot", "t2", "trimAlpha=1 value=5 value2=0"},
                                        {"spot", "t3", "trimAlpha=1 value=15 value2=200"},
                                        {"src", "t4", "resizeCanvas=1 x0=2 y0=3 x1=1 y1=2"},
                                        {"src", "t5", "resizeCanvas=1 x0=-3 y0=-2 x1=-1 y1=-4"}},
                                       results);
    imageoptest::expectGolden(family(lines, results, 5), "imageop-trim-canvas");
}

// Exchange: a layer set holds the pattern at the left and its flipped copy at the right; after
// the exchange the flattened set shows them the other way round (positions and order traded).
TEST(ImageOpGolden, Exchange) {
    const std::string lines = "    CG_LAYER name=\"stage/\" width=36 height=14 priority=9\n"
                              "    CG_LAYER name=\"stage/a\" file=\"src\" priority=1 x=1 y=1\n"
                              "    CG_LAYER name=\"stage/b\" file=\"other\" priority=2 x=19 y=1\n"
                              "    CG_IMAGE_OP source=\"stage/\" copy=1 destination=\"before\"\n"
                              "    CG_IMAGE_OP source=\"stage/a\" exchange=1 destination=\"stage/b\"\n"
                              "    CG_IMAGE_OP source=\"stage/\" copy=1 destination=\"after\"\n";
    imageoptest::expectGolden(family(lines, {"before", "after"}, 1), "imageop-exchange");
}

}  // namespace
