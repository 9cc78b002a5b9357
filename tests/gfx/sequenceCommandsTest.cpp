// CG_SEQUENCE_SET, CG_SEQUENCE_RELEASE and CG_SEQUENCE_INFO through scripts, on sequence files
// written byte by byte: frame clamping at both ends, frames of different sizes, alpha planes (of
// the frame's size, larger and smaller), sequences without alpha, frames that do not decode,
// damaged files (the previous sequence kept), release, the information selectors, the key setting
// and the errors of the three commands.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/objectTree.h"
#include "gfx/layers.h"
#include "gfx/sequenceFixtures.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

gfx::CgObject* record(const ScriptRun& run, const char* path = "W0/s") {
    return gfx::cgPayload(core::findObject(run.engine->trees.roots[core::CG_TREE], path, core::FIND_LEAF));
}

uint32_t pixelAt(const gfx::CgObject& r, int x, int y) { return r.basePixels.data()[y * r.width + x]; }

bool near(uint32_t colour, uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        int a = static_cast<int>((colour >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

// Four frames of distinct sizes and colours (0xRRGGBB): the frame shown is known by both.
struct FrameShape {
    int width, height;
    uint32_t rgb;
};
constexpr FrameShape FOUR[] = {{16, 16, 0xC83228}, {24, 8, 0x28C832}, {8, 8, 0x3228C8}, {32, 16, 0x808080}};

std::vector<seqtest::HandFrame> framesOf(const FrameShape* specs, size_t count, bool alpha) {
    std::vector<seqtest::HandFrame> frames;
    for (size_t i = 0; i < count; i++) {
        const FrameShape& s = specs[i];
        seqtest::HandFrame f;
        f.colour = seqtest::flatJpeg(s.width, s.height, static_cast<uint8_t>(s.rgb >> 16), static_cast<uint8_t>(s.rgb >> 8),
                                     static_cast<uint8_t>(s.rgb));
        if (alpha) f.alpha = seqtest::splitGreyJpeg(s.width, s.height, 8, 0, 255);
        frames.push_back(f);
    }
    return frames;
}

std::string fourFrames(bool alpha = false) { return seqtest::handMadeSequence(framesOf(FOUR, 4, alpha), alpha ? 1 : 0); }

ScriptRunOptions withFiles(std::vector<std::pair<std::string, std::string>> files) {
    ScriptRunOptions o;
    o.files = std::move(files);
    return o;
}

// Frame indices are clamped to 0..N-1: each line shows one frame and reads back its size and the
// colour of its first pixel; the layer is resized to every frame of another size.
TEST(SequenceCommands, FrameIndicesClampToTheFramesOfTheFile) {
    struct Case {
        const char* frame;
        int shown;
    };
    // each line shows another frame than the line before, so a frame that is not written shows
    const Case cases[] = {
        {"-1", 0}, {"1", 1}, {"0", 0}, {"3", 3},     // 3 = N-1, the last frame
        {"2", 2}, {"4", 3},                          // N: just past the end
        {"1", 1}, {"9", 3},                          // N+5
        {"0", 0}, {"0x7FFFFFFFFFFFFFFF", 3}, {"2", 2}, {"-0x7FFFFFFFFFFFFFFF", 0}, {"2", 2},
    };
    std::string script = "global int v[60] = 0\nSYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n"
                         "    CG_SEQUENCE_SET name=\"s\" file=\"anim.seq\"\n";
    int k = 0;
    for (const Case& c : cases) {
        script += std::string("    CG_SEQUENCE_SET name=\"s\" frame=") + c.frame + "\n";
        script += "    CG_INFO name=\"s\" result=v[" + std::to_string(k++) + "] width\n";
        script += "    CG_INFO name=\"s\" result=v[" + std::to_string(k++) + "] height\n";
        script += "    CG_INFO name=\"s\" result=v[" + std::to_string(k++) + "] imageColor pointX=0 pointY=0\n";
        script += "    CG_INFO name=\"s\" result=v[" + std::to_string(k++) + "] imageColor pointX=7 pointY=7\n";
    }
    script += "    EXIT\n";
    ScriptRun run;
    ASSERT_TRUE(run.run(script, withFiles({{"anim.seq", fourFrames()}}))) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("frame=") + c.frame);
        const FrameShape& s = FOUR[c.shown];
        EXPECT_EQ(run.intVariable("v", k), s.width);
        EXPECT_EQ(run.intVariable("v", k + 1), s.height);
        for (int p = 2; p < 4; p++)
            EXPECT_TRUE(near(static_cast<uint32_t>(run.intVariable("v", k + p)), s.rgb, 4))
                << std::hex << run.intVariable("v", k + p) << " expected " << s.rgb;
        k += 4;
    }
    const gfx::CgObject* r = record(run);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->loadedWidth, FOUR[2].width);   // the buffer was replaced, not only re-labelled
    EXPECT_EQ(r->basePixels.wordCount, uint64_t(8 * 8 + 8 + 1));
}

// The alpha flag decides hasAlpha at every frame shown; alpha planes of the frame's size, a larger
// one and a smaller one fill exactly the area they share with the frame.
TEST(SequenceCommands, AlphaPlanesAndSequencesWithoutAlpha) {
    seqtest::HandFrame same{seqtest::flatJpeg(16, 16, 10, 20, 30), seqtest::splitGreyJpeg(16, 16, 8, 0, 255)};
    seqtest::HandFrame larger{seqtest::flatJpeg(8, 8, 10, 20, 30), seqtest::splitGreyJpeg(16, 16, 8, 64, 0)};
    seqtest::HandFrame smaller{seqtest::flatJpeg(16, 16, 10, 20, 30), seqtest::splitGreyJpeg(8, 8, 8, 32, 32)};
    seqtest::HandFrame wideShort{seqtest::flatJpeg(8, 8, 10, 20, 30), seqtest::splitGreyJpeg(16, 4, 8, 64, 0)};
    const std::string withAlpha = seqtest::handMadeSequence({same, larger, smaller, wideShort}, 1);
    const std::string opaque = seqtest::handMadeSequence(framesOf(FOUR, 1, false), 0);
    struct Point {
        int x, y;
        uint32_t alpha;
    };
    struct Case {
        const char* what;
        const char* lines;
        int width, height;
        uint8_t hasAlpha;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"plane of the frame's size", "CG_SEQUENCE_SET name=\"s\" file=\"a.seq\" frame=0", 16, 16, 1,
         {{0, 0, 0}, {7, 15, 0}, {8, 0, 255}, {15, 15, 255}}},
        {"larger plane: only the common area", "CG_SEQUENCE_SET name=\"s\" file=\"a.seq\" frame=1", 8, 8, 1,
         {{0, 0, 64}, {7, 7, 64}}},
        {"smaller plane: the rest stays opaque", "CG_SEQUENCE_SET name=\"s\" file=\"a.seq\" frame=2", 16, 16, 1,
         {{0, 0, 32}, {7, 7, 32}, {8, 0, 255}, {0, 8, 255}, {15, 15, 255}}},
        {"wider, shorter plane: its rows stay in their rows", "CG_SEQUENCE_SET name=\"s\" file=\"a.seq\" frame=3", 8, 8, 1,
         {{0, 0, 64}, {7, 3, 64}, {0, 4, 255}, {7, 7, 255}}},
        {"no alpha after a layer with alpha",
         "CG_SEQUENCE_SET name=\"s\" file=\"a.seq\" frame=0\n    CG_SEQUENCE_SET name=\"s\" file=\"o.seq\" frame=0", 16, 16, 0,
         {{0, 0, 255}, {7, 15, 255}, {15, 15, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRun run;
        ASSERT_TRUE(run.run(std::string("SYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n    ") + c.lines +
                                "\n    EXIT\n",
                            withFiles({{"a.seq", withAlpha}, {"o.seq", opaque}})))
            << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        const gfx::CgObject* r = record(run);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->width, c.width);
        EXPECT_EQ(r->height, c.height);
        EXPECT_EQ(r->hasAlpha, c.hasAlpha);
        for (const Point& p : c.points) EXPECT_EQ(pixelAt(*r, p.x, p.y) >> 24, p.alpha) << "x " << p.x << " y " << p.y;
        for (int y = 0; y < r->height; y++)     // flat 8-pixel blocks of the planes come back exact
            for (int x = 0; x < r->width; x++) {
                const uint32_t a = pixelAt(*r, x, y) >> 24;
                ASSERT_TRUE(a == 0 || a == 32 || a == 64 || a == 255) << "x " << x << " y " << y << " alpha " << a;
            }
    }
}

// A colour frame that is greyscale, or not a JPEG at all, writes nothing: the layer keeps the
// frame shown before. A good frame after it is shown as usual.
TEST(SequenceCommands, FramesThatDoNotDecodeWriteNothing) {
    seqtest::HandFrame good{seqtest::flatJpeg(16, 8, 200, 40, 40), {}};
    seqtest::HandFrame grey{seqtest::splitGreyJpeg(24, 24, 8, 90, 90), {}};
    seqtest::HandFrame junk{std::vector<uint8_t>(300, 0x5C), {}};
    seqtest::HandFrame empty{{}, {}};
    seqtest::HandFrame cut{seqtest::noiseJpeg(32, 16), {}};   // the scan cut short
    cut.colour.resize(cut.colour.size() - 64);
    const std::string file = seqtest::handMadeSequence({good, grey, junk, empty, cut, good}, 0);
    for (int bad = 1; bad <= 4; bad++) {
        SCOPED_TRACE("frame " + std::to_string(bad));
        ScriptRun run;
        ASSERT_TRUE(run.run("global int v[4] = 0\nSYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n"
                            "    CG_SEQUENCE_SET name=\"s\" file=\"f.seq\" frame=0\n"
                            "    CG_SEQUENCE_SET name=\"s\" frame=" + std::to_string(bad) + "\n"
                            "    CG_INFO name=\"s\" result=v[0] width\n    CG_INFO name=\"s\" result=v[1] height\n"
                            "    CG_INFO name=\"s\" result=v[2] imageColor pointX=15 pointY=7\n"
                            "    CG_SEQUENCE_SET name=\"s\" frame=5\n    CG_INFO name=\"s\" result=v[3] width\n    EXIT\n",
                            withFiles({{"f.seq", file}})))
            << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        EXPECT_EQ(run.intVariable("v", 0), 16);
        EXPECT_EQ(run.intVariable("v", 1), 8);
        EXPECT_TRUE(near(static_cast<uint32_t>(run.intVariable("v", 2)), 0xC82828, 4)) << std::hex << run.intVariable("v", 2);
        EXPECT_EQ(run.intVariable("v", 3), 16);
    }
}

// Damaged files: each case patches one field of a good two-frame file. Outside the file (or the
// tables): 104010 and the sequence loaded before stays with the frame it showed; the inside
// neighbours of every boundary load.
TEST(SequenceCommands, DamagedFilesKeepThePreviousSequence) {
    const std::string good = seqtest::handMadeSequence(framesOf(FOUR, 2, true), 1, 5, 6, 7);
    const uint32_t size = static_cast<uint32_t>(good.size());
    const uint32_t tableEnd = 32 + 12 * 2;
    const uint32_t offset1 = seqtest::getU32(good, 36), colour1 = seqtest::getU32(good, 44), alpha1 = seqtest::getU32(good, 52);
    auto patched = [&](std::vector<std::pair<size_t, uint32_t>> fields, size_t keep = SIZE_MAX) {
        std::string s = good;
        for (const auto& [at, v] : fields) seqtest::setU32(s, at, v);
        if (keep != SIZE_MAX) s.resize(keep);
        return s;
    };
    struct Case {
        const char* what;
        std::string file;
        bool loads;
        uint32_t frameCount;                // after the load (when it loads)
    };
    const Case cases[] = {
        {"header cut to 31 bytes", good.substr(0, 31), false, 0},
        {"header of 32 bytes, no frames", patched({{8, 0}}, 32), true, 0},
        {"tables end one byte past the file", patched({{8, 2}}, tableEnd - 1), false, 0},
        {"frame count whose tables pass the file", patched({{8, 3}}), false, 0},
        {"frame count whose table size wraps 32 bits", patched({{8, 0xFFFFFFFFu}}), false, 0},
        {"frame count 0x15555556: 12N wraps to 8", patched({{8, 0x15555556u}}), false, 0},
        {"offset inside the tables", patched({{32, tableEnd - 1}}), false, 0},
        {"offset at the end of the tables", patched({{32, tableEnd}}), true, 2},
        {"offset at the end of the file", patched({{36, size}}), false, 0},
        {"colour one byte past the end", patched({{44, size - offset1 - alpha1 + 1}}), false, 0},
        {"colour up to the end", patched({{44, size - offset1 - alpha1}}), true, 2},
        {"alpha one byte past the end", patched({{52, size - offset1 - colour1 + 1}}), false, 0},
        {"offset + size wraps 32 bits", patched({{36, 0xFFFFFFF0u}, {44, 0x20}}), false, 0},
        {"colour + alpha size wrap 32 bits", patched({{44, 0xFFFFFFFFu}, {52, 2}}), false, 0},
        {"file cut by one byte", good.substr(0, good.size() - 1), false, 0},
        {"the whole file", good, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRun run;
        ASSERT_TRUE(run.run("SYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n"
                            "    CG_SEQUENCE_SET name=\"s\" file=\"four.seq\" frame=2\n"
                            "    CG_SEQUENCE_SET name=\"s\" file=\"bad.seq\"\n    EXIT\n",
                            withFiles({{"four.seq", fourFrames()}, {"bad.seq", c.file}})))
            << run.report();
        const gfx::CgObject* r = record(run);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->sequence, nullptr);
        EXPECT_EQ(run.exitReached, c.loads) << run.report();
        EXPECT_EQ(run.hasError(104010), !c.loads) << run.report();
        EXPECT_EQ(r->sequence->header.frameCount, c.loads ? c.frameCount : 4u);
        EXPECT_EQ(r->width, FOUR[2].width);   // the frame shown stays
        if (!c.loads) {
            EXPECT_NE(run.stderrText.find("bad.seq"), std::string::npos) << run.stderrText;
        }
    }
}

// Release frees the sequence and keeps the last frame; a frame asked for afterwards changes
// nothing, and the information reads the no-sequence value again.
TEST(SequenceCommands, ReleaseKeepsTheLastFrame) {
    ScriptRun run;
    ASSERT_TRUE(run.run("global int v[3] = 9\nSYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n"
                        "    CG_SEQUENCE_SET name=\"s\" file=\"four.seq\" frame=1\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[0] frameCount\n"
                        "    CG_SEQUENCE_RELEASE name=\"s\"\n"
                        "    CG_SEQUENCE_SET name=\"s\" frame=3\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[1] frameCount\n"
                        "    CG_SEQUENCE_RELEASE name=\"s\"\n"           // a second release is harmless
                        "    CG_INFO name=\"s\" result=v[2] width\n    EXIT\n",
                        withFiles({{"four.seq", fourFrames()}})))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("v", 0), 4);
    EXPECT_EQ(run.intVariable("v", 1), 0);
    EXPECT_EQ(run.intVariable("v", 2), FOUR[1].width);
    const gfx::CgObject* r = record(run);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sequence, nullptr);
    EXPECT_TRUE(near(pixelAt(*r, 0, 0) & 0xFFFFFF, FOUR[1].rgb, 4));
}

// Selectors 3..6 read the frame count and the header values (A, B, C signed 32-bit); without a
// sequence (never loaded, or the layer deleted and made anew) the result is 0, 0.0 or "" by the
// variable's type; the first selector given decides.
TEST(SequenceCommands, InformationSelectorsAndTheNoSequenceValue) {
    const std::string file = seqtest::handMadeSequence(framesOf(FOUR, 3, false), 0, 7, 0xFFFFFFFBu, 0x7FFFFFFFu);
    ScriptRun run;
    ASSERT_TRUE(run.run("global int v[8] = 99\nglobal real f = 1.5\nglobal str t = \"x\"\nglobal int n = 99\n"
                        "SYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=n frameCount\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=f frameCount\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=t valueA\n"
                        "    CG_SEQUENCE_SET name=\"s\" file=\"i.seq\"\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[0] frameCount\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[1] valueA\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[2] valueB\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[3] valueC\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[4] valueC valueA\n"     // 4 comes before 6
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[5]\n"                  // no selector
                        "    CG_DELETE name=\"s\"\n    CG_LAYER name=\"s\" file=\"\" priority=1\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[6] frameCount\n    EXIT\n",
                        withFiles({{"i.seq", file}})))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("n"), 0);
    EXPECT_EQ(run.realVariable("f"), 0.0);
    EXPECT_EQ(run.textVariable("t"), "");
    const int64_t expected[7] = {3, 7, -5, 0x7FFFFFFF, 7, 0, 0};
    for (int k = 0; k < 7; k++) EXPECT_EQ(run.intVariable("v", k), expected[k]) << "v[" << k << "]";
}

// The errors of the three commands; each line must stop the game with its number and name the file
// or the object.
TEST(SequenceCommands, ErrorsOfTheSequenceCommands) {
    struct Case {
        const char* line;
        int error;
        const char* named;
    };
    const Case cases[] = {
        {"CG_SEQUENCE_SET name=\"ghost\" frame=0", 101250, "W0/ghost"},
        {"CG_SEQUENCE_SET name=\"ghost\" number=2 file=\"four.seq\"", 101250, "W0/ghost.2"},
        {"CG_SEQUENCE_RELEASE name=\"ghost\"", 101250, "W0/ghost"},
        {"CG_SEQUENCE_INFO name=\"ghost\" result=v frameCount", 101250, "W0/ghost"},
        {"CG_SEQUENCE_SET name=\"s\" file=\"none.seq\"", 104060, "none.seq"},
        {"CG_SEQUENCE_SET name=\"s\" file=\"sub/four.seq\"", 104060, "sub\\four.seq"},
        {"CG_LAYER name=\"set/\" width=4 height=4 priority=2\n    CG_SEQUENCE_SET name=\"set/\" file=\"four.seq\"", 101280, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptRun run;
        ASSERT_TRUE(run.run(std::string("global int v = 0\nSYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n    ") +
                                c.line + "\n    EXIT\n",
                            withFiles({{"four.seq", fourFrames()}})))
            << run.report();
        EXPECT_FALSE(run.exitReached);
        EXPECT_TRUE(run.hasError(c.error)) << run.report();
        EXPECT_NE(run.stderrText.find(c.named), std::string::npos) << run.stderrText;
    }
}

// Without argument 0 the commands do nothing (no error, no object touched); a name given with '/'
// as separator finds the file in a sub-folder.
TEST(SequenceCommands, NoNameDoesNothingAndSeparatorsAreTurned) {
    ScriptRun run;
    ASSERT_TRUE(run.run("global int v[2] = 9\nSYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n"
                        "    CG_SEQUENCE_SET file=\"none.seq\" frame=0\n"
                        "    CG_SEQUENCE_RELEASE\n"
                        "    CG_SEQUENCE_INFO result=v[0] frameCount\n"
                        "    CG_SEQUENCE_SET name=\"s\" file=\"Anim/Four.SEQ\" frame=9\n"
                        "    CG_SEQUENCE_INFO name=\"s\" result=v[1] frameCount\n    EXIT\n",
                        withFiles({{"anim/four.seq", fourFrames()}})))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("v", 0), 9);
    EXPECT_EQ(run.intVariable("v", 1), 4);
    EXPECT_EQ(record(run)->width, FOUR[3].width);
}

// sequenceKey in zethra.ini decides how frames are unscrambled: a file made with that key shows,
// one made with another key decodes to nothing.
TEST(SequenceCommands, TheKeySettingOfTheGame) {
    uint8_t other[16];
    for (int i = 0; i < 16; i++) other[i] = static_cast<uint8_t>(0x11 * i + 3);
    std::string hex;
    for (uint8_t b : other) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    std::string upper = hex;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string spaced = hex.substr(0, 14) + " " + hex.substr(14);   // a space inside: refused
    const std::string byOther = seqtest::handMadeSequence(framesOf(FOUR, 1, false), 0, 0, 0, 0, other);
    const std::string byDefault = seqtest::handMadeSequence(framesOf(FOUR, 1, false), 0);
    struct Case {
        const char* what;
        std::string ini;
        const std::string* file;
        int width;                          // 1: the blank layer stayed, the frame did not decode
    };
    const Case cases[] = {
        {"default key, default file", "", &byDefault, 16},
        {"default key, file of another key", "", &byOther, 1},
        {"the other key, its file", "sequenceKey = " + hex + "\n", &byOther, 16},
        {"the other key in upper case", "sequenceKey = " + upper + "\n", &byOther, 16},
        {"the other key, a default file", "sequenceKey = " + hex + "\n", &byDefault, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRun run;
        std::vector<std::pair<std::string, std::string>> files = {{"k.seq", *c.file}};
        if (!c.ini.empty()) files.push_back({"zethra.ini", c.ini});
        ASSERT_TRUE(run.run("SYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n"
                            "    CG_SEQUENCE_SET name=\"s\" file=\"k.seq\" frame=0\n    EXIT\n",
                            withFiles(files)))
            << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        EXPECT_EQ(record(run)->width, c.width);
    }
    // a malformed key stops the start with a message naming the line
    ScriptRun bad;
    EXPECT_FALSE(bad.run("SYSTEM_START:\n    EXIT\n", withFiles({{"zethra.ini", "sequenceKey = " + spaced + "\n"}})));
    EXPECT_TRUE(bad.compiled);
    EXPECT_FALSE(bad.started);
    EXPECT_NE(bad.stderrText.find("sequenceKey"), std::string::npos) << bad.stderrText;
}

}  // namespace
