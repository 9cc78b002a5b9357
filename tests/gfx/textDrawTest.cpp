// The glyph drawer driven from C++: measures of proportional and fixed-pitch faces, the fit rule
// (also turned), gradient corners for every direction and orientation, replace against blend-over
// around the ink, the outline repetitions, the default face rule, and the mends: size 0, an inner
// 0 of the row formula, rows beyond the cell, an empty font list, no face at all, a lone lead byte.
// The faces come from the Debian packages the setup step installs (DejaVu, WenQuanYi Zen Hei).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/objectTree.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "gfx/text.h"
#include "platform/platform.h"
#include "support/testSupport.h"

namespace {

constexpr const char* PROPORTIONAL = "DejaVu Sans";
constexpr const char* FIXED = "DejaVu Sans Mono";
constexpr const char* CJK = "WenQuanYi Zen Hei";

// Measures of the installed fonts (fonts-dejavu-core, fonts-wqy-zenhei), taken once and checked
// against the outlines: "i" is narrow, "." low, "W" wide.
constexpr int PROP_I_WIDTH = 7, PROP_DOT_WIDTH = 8, PROP_DOT_HEIGHT = 19, PROP_W_WIDTH_ONE_BIT = 8, CJK_ONE_HEIGHT = 31;

uint32_t rgb(uint32_t p) { return p & 0xFFFFFF; }
uint32_t alphaOf(uint32_t p) { return p >> 24; }

struct TextDraw : ::testing::Test {
    testsupport::EngineScope scope;
    int layerCount = 0;

    TextDraw() {
        EXPECT_EQ(core::createTrees(scope->trees), 0);
        EXPECT_NE(gfx::createCgObject("W0", 512, 512, 1), nullptr);
    }

    // A fresh plain layer filled with `fill`.
    core::ObjectNode* layer(int width, int height, uint32_t fill) {
        const std::string path = "W0/t" + std::to_string(layerCount++);
        gfx::CgObject* r = gfx::createLayer(path, layerCount, width, height);
        EXPECT_NE(r, nullptr);
        if (!r) return nullptr;
        std::fill(r->basePixels.data(), r->basePixels.data() + size_t(width) * height, fill);
        r->hasAlpha = 1;
        return core::findObject(scope->trees.roots[core::CG_TREE], path, core::FIND_LEAF);
    }
    static uint32_t pixel(core::ObjectNode* n, int x, int y) {
        const gfx::CgObject* r = gfx::cgPayload(n);
        return r->basePixels.data()[size_t(y) * r->width + x];
    }
    // Slot `slot` set to the face of that installed family.
    void useFace(int slot, const char* family) {
        const int count = gfx::fontCount();
        for (int i = 0; i < count; i++)
            if (scope->gfx.text.fonts[i].name == family) {
                gfx::fontSlot(slot).faceIndex = i;
                return;
            }
        FAIL() << family << " is not installed (tools/setup installs it)";
    }
    static std::string gbk(const char* utf8) { return platform::fromUtf8(utf8, 936); }
};

// The bounding box of the pixels whose alpha is at least `minAlpha`.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box inkBox(core::ObjectNode* n, uint32_t minAlpha) {
    const gfx::CgObject* r = gfx::cgPayload(n);
    Box b;
    for (int y = 0; y < r->height; y++)
        for (int x = 0; x < r->width; x++)
            if (alphaOf(r->basePixels.data()[size_t(y) * r->width + x]) >= minAlpha) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// What drawing leaves: whether any pixel of the layer changed.
bool changed(core::ObjectNode* n, uint32_t fill) {
    const gfx::CgObject* r = gfx::cgPayload(n);
    for (int i = 0; i < r->width * r->height; i++)
        if (r->basePixels.data()[i] != fill) return true;
    return false;
}

// The installed test faces are listed with the pitch and script bytes fontconfig gives them, the
// list sorted by name with every family once.
TEST_F(TextDraw, FontListHasTheTestFacesWithTheirBytes) {
    struct Case {
        const char* family;
        uint8_t pitch, notJapanese;
    };
    const Case cases[] = {{PROPORTIONAL, 1, 1}, {FIXED, 0, 1}, {CJK, 1, 0}};
    ASSERT_GT(gfx::fontCount(), 2);
    const std::vector<gfx::FontEntry>& fonts = scope->gfx.text.fonts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        auto at = std::find_if(fonts.begin(), fonts.end(), [&](const gfx::FontEntry& e) { return e.name == c.family; });
        ASSERT_NE(at, fonts.end());
        EXPECT_EQ(at->pitch, c.pitch);
        EXPECT_EQ(at->notJapanese, c.notJapanese);
    }
    for (size_t i = 1; i < fonts.size(); i++) EXPECT_LT(fonts[i - 1].name, fonts[i].name) << i;
}

// Widths and heights: a fixed-pitch face gives size/2 for a one-byte and size for a two-byte
// character (a lone lead byte counts as one byte); a proportional face measures the ink (divided
// by 4 also without anti-aliasing) and never more than the size and the glyph height.
TEST_F(TextDraw, MeasuredWidthsOfProportionalAndFixedFaces) {
    struct Case {
        const char* family;
        std::string text;
        int size, glyphHeight, antiAliasing;
        int width, height;
    };
    const Case cases[] = {
        {FIXED, "A", 20, 20, 1, 10, 20},
        {FIXED, gbk("永"), 20, 20, 1, 20, 20},
        {FIXED, "\x82", 20, 20, 1, 10, 20},              // a lone lead byte: one byte
        {FIXED, "A", 21, 30, 1, 10, 30},
        {FIXED, gbk("永"), 21, 30, 0, 21, 30},
        {PROPORTIONAL, "W", 20, 20, 1, 20, 20},          // ink reaches past the size: clamped
        {PROPORTIONAL, "i", 20, 20, 1, PROP_I_WIDTH, 20},
        {PROPORTIONAL, ".", 20, 40, 1, PROP_DOT_WIDTH, PROP_DOT_HEIGHT},
        {PROPORTIONAL, "W", 20, 20, 0, PROP_W_WIDTH_ONE_BIT, 20},   // one-bit: still divided by 4
        {CJK, gbk("永"), 24, 24, 1, 24, 24},
        {CJK, gbk("一"), 24, 40, 1, 24, CJK_ONE_HEIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " size " + std::to_string(c.size) + " aa " + std::to_string(c.antiAliasing));
        useFace(0, c.family);
        gfx::FontSlot& s = gfx::fontSlot(0);
        s.size = c.size;
        s.glyphHeight = c.glyphHeight;
        s.antiAliasing = static_cast<uint8_t>(c.antiAliasing);
        int32_t w = -1, h = -1;
        ASSERT_NE(gfx::rasterizeGlyph(c.text.c_str(), w, h), nullptr);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(s.measuredWidth, c.width);
        EXPECT_EQ(s.measuredHeight, c.height);
    }
}

// A glyph is drawn only when its whole area (turned for orientations 1 and 3) lies inside the
// layer; the width comes back either way.
TEST_F(TextDraw, FitRuleAtTheLayerEdgesAlsoTurned) {
    constexpr int W = 100, H = 60;
    constexpr uint32_t FILL = 0x12345678;
    struct Case {
        int orientation, size, glyphHeight, x, y;
        bool drawn;
    };
    const Case cases[] = {
        {0, 20, 20, 80, 0, true},   {0, 20, 20, 81, 0, false},  {0, 20, 20, W - 10, 0, false},
        {0, 20, 20, 0, 40, true},   {0, 20, 20, 0, 41, false},  {0, 20, 20, -1, 0, false},
        {0, 20, 20, 0, -1, false},  {2, 20, 20, 80, 40, true},  {2, 20, 20, 81, 40, false},
        {0, 20, 40, W - 30, 20, true},                              // unturned, 20 wide: fits
        {1, 20, 40, W - 30, 0, false},                              // turned, 40 wide: does not
        {1, 20, 40, W - 40, 40, true},  {1, 20, 40, W - 39, 0, false}, {1, 20, 40, 0, 41, false},
        {3, 20, 40, W - 40, 40, true},  {3, 20, 40, W - 39, 0, false}, {3, 20, 40, 0, 41, false},
        {8, 20, 40, W - 20, 20, true},  {8, 20, 40, W - 19, 20, false}, // placed as orientation 0
    };
    useFace(0, FIXED);
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        gfx::FontSlot& s = gfx::fontSlot(0);
        s.orientation = static_cast<uint8_t>(c.orientation);
        s.size = c.size;
        s.glyphHeight = c.glyphHeight;
        core::ObjectNode* n = layer(W, H, FILL);
        EXPECT_EQ(gfx::drawSlotGlyph("x", 0, c.x, c.y, *n), c.size / 2);
        EXPECT_EQ(changed(n, FILL), c.drawn);
        if (c.drawn) {   // replace mode writes the whole area: its far corner too
            const bool turned = c.orientation == 1 || c.orientation == 3;
            const int aw = turned ? c.glyphHeight : c.size, ah = turned ? c.size : c.glyphHeight;
            EXPECT_NE(pixel(n, c.x + aw - 1, c.y + ah - 1), FILL);
        }
    }
}

// The corner table as seen on the screen: whatever the orientation, direction d puts the same
// colours in the same screen corners (the remapping makes the gradient follow the text).
TEST_F(TextDraw, GradientCornersFollowTheTextForEveryOrientation) {
    constexpr uint32_t C1 = 0xFF0000, C2 = 0x00FF01, M = 0x807F00;   // M truncates toward zero
    const uint32_t corners[9][4] = {
        {C1, C1, C1, C1}, {C1, C1, C2, C2}, {C2, C2, C1, C1}, {C1, C2, C1, C2}, {C2, C1, C2, C1},
        {C1, M, M, C2},   {M, C1, C2, M},   {C2, M, M, C1},   {M, C2, C1, M},
    };
    useFace(0, FIXED);
    for (int orientation : {0, 1, 2, 3, 4, 8}) {
        for (int direction = 0; direction <= 8; direction++) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + " direction " + std::to_string(direction));
            gfx::FontSlot& s = gfx::fontSlot(0);
            s.size = 20;
            s.glyphHeight = 30;
            s.colour = C1;
            s.gradientEndColour = C2;
            s.gradientDirection = static_cast<uint8_t>(direction);
            s.orientation = static_cast<uint8_t>(orientation);
            core::ObjectNode* n = layer(60, 60, 0);
            gfx::drawSlotGlyph("x", 0, 5, 5, *n);
            const bool turned = orientation == 1 || orientation == 3;
            const int right = 5 + (turned ? 30 : 20) - 1, bottom = 5 + (turned ? 20 : 30) - 1;
            EXPECT_EQ(rgb(pixel(n, 5, 5)), corners[direction][0]);
            EXPECT_EQ(rgb(pixel(n, right, 5)), corners[direction][1]);
            EXPECT_EQ(rgb(pixel(n, 5, bottom)), corners[direction][2]);
            EXPECT_EQ(rgb(pixel(n, right, bottom)), corners[direction][3]);
        }
    }
}

// Inside the glyph: each row's end colours, then the columns, in integer steps truncating toward
// zero; a span of one pixel keeps the top-left colour.
TEST_F(TextDraw, GradientInteriorSteps) {
    struct Case {
        int direction, size, glyphHeight, x, y;   // x, y inside the glyph (orientation 0)
        uint32_t colour, endColour, expected;
    };
    const Case cases[] = {
        {3, 20, 30, 10, 7, 0x000000, 0x0000FF, 255 * 10 / 19},        // left to right
        {1, 20, 30, 3, 15, 0x000000, 0x00FF00, (255 * 15 / 29) << 8},  // top to bottom
        {4, 20, 30, 10, 0, 0x000000, 0x0000FF, 255 - 255 * 10 / 19},   // right to left (down from C2)
        {5, 1, 1, 0, 0, 0x102030, 0xFFFFFF, 0x102030},                 // no span: the top-left corner
    };
    useFace(0, FIXED);
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        gfx::FontSlot& s = gfx::fontSlot(0);
        s.size = c.size;
        s.glyphHeight = c.glyphHeight;
        s.colour = static_cast<int32_t>(c.colour);
        s.gradientEndColour = static_cast<int32_t>(c.endColour);
        s.gradientDirection = static_cast<uint8_t>(c.direction);
        core::ObjectNode* n = layer(40, 40, 0);
        gfx::drawSlotGlyph("x", 0, 0, 0, *n);
        EXPECT_EQ(rgb(pixel(n, c.x, c.y)), c.expected);
    }
}

// Around the ink: anti-aliased replace leaves transparent pixels, one-bit replace opaque black,
// blend-over leaves the layer as it was; the ink itself is the text colour.
TEST_F(TextDraw, ReplaceAndBlendOverAroundTheInk) {
    constexpr uint32_t FILL = 0xFF336699, COLOUR = 0xFFEE00;
    struct Case {
        int antiAliasing, blendOver;
        uint32_t around;
        bool mixed;          // anti-aliased edges: pixels between the ink and what is around it
    };
    const Case cases[] = {
        {1, 0, COLOUR, true}, {1, 1, FILL, true}, {0, 0, 0xFF000000, false}, {0, 1, FILL, false},
    };
    useFace(0, PROPORTIONAL);
    for (const Case& c : cases) {
        SCOPED_TRACE("anti-aliasing " + std::to_string(c.antiAliasing) + " blend-over " + std::to_string(c.blendOver));
        gfx::FontSlot& s = gfx::fontSlot(0);
        s.size = 40;
        s.glyphHeight = 40;
        s.colour = COLOUR;
        s.gradientDirection = 0;
        s.antiAliasing = static_cast<uint8_t>(c.antiAliasing);
        s.blendOver = static_cast<uint8_t>(c.blendOver);
        core::ObjectNode* n = layer(60, 60, FILL);
        gfx::drawSlotGlyph("I", 0, 10, 10, *n);
        EXPECT_EQ(pixel(n, 10, 10), c.around);        // the glyph's top-left corner holds no ink
        EXPECT_EQ(pixel(n, 5, 5), FILL);              // outside the glyph: untouched
        int full = 0, mixed = 0;
        for (int y = 10; y < 50; y++)
            for (int x = 10; x < 50; x++) {
                const uint32_t p = pixel(n, x, y);
                if (p == (0xFF000000u | COLOUR)) full++;
                else if (p != FILL && p != 0xFF000000u && p != COLOUR) mixed++;
            }
        EXPECT_GT(full, 20);                          // the stem of the I
        EXPECT_EQ(mixed > 0, c.mixed);
    }
}

// Blend-over against the rule, pixel by pixel: the text alpha of each pixel is what replace mode
// writes; a' = u + b - (u·b >> 8) - 1 and d - u·(d - c) / (a' + 1) with u = alpha + 1.
TEST_F(TextDraw, BlendOverFollowsTheAlphaRule) {
    constexpr uint32_t BACK = 0x80204060, COLOUR = 0xC08010;
    useFace(0, CJK);
    gfx::FontSlot& s = gfx::fontSlot(0);
    s.size = 24;
    s.glyphHeight = 24;
    s.colour = COLOUR;
    s.gradientDirection = 0;
    const std::string ch = gbk("永");
    core::ObjectNode* replaced = layer(30, 30, 0);
    gfx::drawSlotGlyph(ch.c_str(), 0, 2, 2, *replaced);
    s.blendOver = 1;
    core::ObjectNode* blended = layer(30, 30, BACK);
    gfx::drawSlotGlyph(ch.c_str(), 0, 2, 2, *blended);
    int partial = 0;
    for (int y = 2; y < 26; y++)
        for (int x = 2; x < 26; x++) {
            const int alpha = static_cast<int>(alphaOf(pixel(replaced, x, y)));
            partial += alpha > 0 && alpha < 255;
            const int u = alpha + 1, b = BACK >> 24;
            const int a = (u + b - ((u * b) >> 8) - 1) & 0xFF;
            uint32_t expected = uint32_t(a) << 24;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int d = BACK >> shift & 0xFF, c = COLOUR >> shift & 0xFF;
                expected |= uint32_t((d - u * (d - c) / (a + 1)) & 0xFF) << shift;
            }
            ASSERT_EQ(pixel(blended, x, y), expected) << x << "," << y << " alpha " << alpha;
        }
    EXPECT_GT(partial, 10);
}

// The thickness repeats the glyph: 1..10 at ±t around it, above 10 at +s = t - 10 right and down.
TEST_F(TextDraw, ThicknessRepetitions) {
    struct Case {
        int thickness, left, right, top, bottom;   // growth of the ink box against thickness 0
    };
    const Case cases[] = {{0, 0, 0, 0, 0}, {-3, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {3, 3, 3, 3, 3},
                          {10, 10, 10, 10, 10}, {11, 0, 1, 0, 1}, {13, 0, 3, 0, 3}};
    useFace(0, PROPORTIONAL);
    gfx::FontSlot& s = gfx::fontSlot(0);
    s.size = 20;
    s.glyphHeight = 20;
    s.blendOver = 1;
    core::ObjectNode* plain = layer(80, 80, 0);
    gfx::drawSlotGlyph("I", 0, 30, 30, *plain);
    const Box base = inkBox(plain, 1);
    ASSERT_GE(base.right, base.left);
    for (const Case& c : cases) {
        SCOPED_TRACE("thickness " + std::to_string(c.thickness));
        core::ObjectNode* n = layer(80, 80, 0);
        gfx::drawSlotGlyph("I", c.thickness, 30, 30, *n);
        const Box b = inkBox(n, 1);
        EXPECT_EQ(base.left - b.left, c.left);
        EXPECT_EQ(b.right - base.right, c.right);
        EXPECT_EQ(base.top - b.top, c.top);
        EXPECT_EQ(b.bottom - base.bottom, c.bottom);
    }
}

// A repetition that does not fit is skipped while the others are drawn: at the right edge the
// first one, (x + t, y), lies outside; the result equals the other four drawn one by one.
TEST_F(TextDraw, ThicknessRepetitionOutsideTheLayerIsSkipped) {
    useFace(0, PROPORTIONAL);
    gfx::FontSlot& s = gfx::fontSlot(0);
    s.blendOver = 1;
    core::ObjectNode* outlined = layer(40, 40, 0);
    EXPECT_GT(gfx::drawSlotGlyph("I", 2, 20, 10, *outlined), 0);   // 22 + 20 > 40
    core::ObjectNode* single = layer(40, 40, 0);
    const int at[4][2] = {{20, 8}, {20, 10}, {20, 12}, {18, 10}};
    for (const auto& p : at) gfx::drawSlotGlyph("I", 0, p[0], p[1], *single);
    int differing = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) differing += pixel(outlined, x, y) != pixel(single, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(changed(outlined, 0));
}

// Size 0 measures 0 and draws nothing; an inner 0 of the row formula counts as 1; anti-aliased
// rows whose cell rows lie beyond the cell are not drawn.
TEST_F(TextDraw, SizeZeroAndTheRowFormula) {
    constexpr uint32_t FILL = 0x12345678;
    struct Case {
        int size, glyphHeight, antiAliasing;
        int width;               // returned (fixed pitch: size / 2)
        int rowsWritten;         // rows of the area that changed (then one more that did not)
    };
    const Case cases[] = {
        {0, 20, 1, 0, 0},
        {256, 2, 1, 128, 2},     // 100·2/256 = 0 counts as 1: rows 0 and 1 (cell rows 0 and 400)
        {256, 2, 0, 128, 2},
        {256, 5, 1, 128, 3},     // ratio 1: row 3 would start at cell row 1200, beyond the 1088-pixel cell
        {256, 5, 0, 128, 5},     // one-bit: cell row 400 is inside
    };
    useFace(0, FIXED);
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " glyph height " + std::to_string(c.glyphHeight) + " aa " +
                     std::to_string(c.antiAliasing));
        gfx::FontSlot& s = gfx::fontSlot(0);
        s.size = c.size;
        s.glyphHeight = c.glyphHeight;
        s.antiAliasing = static_cast<uint8_t>(c.antiAliasing);
        core::ObjectNode* n = layer(300, 8, FILL);
        EXPECT_EQ(gfx::drawSlotGlyph("x", 0, 0, 0, *n), c.width);
        for (int row = 0; row < 8; row++) EXPECT_EQ(pixel(n, 0, row) != FILL, row < c.rowsWritten) << "row " << row;
    }
}

// With no font listed the slots take the empty face name, which fontconfig answers with its
// default font; with no font at all glyphs measure 0, nothing is drawn and 102040 is reported
// once per preparation.
TEST_F(TextDraw, EmptyFontListAndNoFontAtAll) {
    gfx::setFontList({});
    EXPECT_EQ(gfx::fontCount(), 0);
    core::ObjectNode* n = layer(40, 40, 0);
    EXPECT_GT(gfx::drawSlotGlyph("A", 0, 0, 0, *n), 0);
    EXPECT_TRUE(changed(n, 0));

    scope->gfx.text.faces.clear();
    scope->gfx.text.openFace = [](std::string_view) { return platform::FontFacePtr(); };
    gfx::setFontList({});
    core::ObjectNode* none = layer(40, 40, 0);
    EXPECT_EQ(gfx::drawSlotGlyph("A", 0, 0, 0, *none), 0);
    EXPECT_FALSE(changed(none, 0));
    EXPECT_EQ(scope->errors.lastReportNumber, 102040);
    scope->errors.lastReportNumber = 0;
    EXPECT_EQ(gfx::drawSlotGlyph("B", 0, 0, 0, *none), 0);
    EXPECT_EQ(scope->errors.lastReportNumber, 0);   // not reported again until a setting changes
    int32_t w = -1, h = -1;
    EXPECT_EQ(gfx::rasterizeGlyph("A", w, h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// A text ending in a lone lead byte draws that byte as a one-byte character.
TEST_F(TextDraw, LoneLeadByteDrawsAsOneByte) {
    useFace(0, FIXED);
    const std::string pair = gbk("永");
    const char lone[2] = {pair[0], '\0'};
    core::ObjectNode* n = layer(40, 40, 0);
    EXPECT_EQ(gfx::drawSlotGlyph(lone, 0, 0, 0, *n), 10);
    EXPECT_TRUE(changed(n, 0));
    EXPECT_EQ(gfx::drawSlotGlyph(pair.c_str(), 0, 0, 0, *n), 20);
}

// The default face: the first of the standard names present, else the first of them that the
// font configuration substitutes by a listed face, else entry 0; every slot takes it.
TEST_F(TextDraw, DefaultFaceRule) {
    struct Case {
        std::vector<std::string> names;
        bool fakeSubstitutes;
        int expected;
    };
    const Case cases[] = {
        {{"A Face", "B Face"}, false, 0},
        {{"A Face", gbk("ＭＳ 明朝"), gbk("標準明朝")}, false, 1},
        {{"A Face", gbk("標準明朝"), gbk("ＭＳ Ｐゴシック")}, false, 2},
        {{"A Face", gbk("ＭＳ ゴシック"), gbk("標準ゴシック")}, false, 1},
        {{"Mincho B", "Gothic A"}, true, 1},          // the first standard name with a substitute wins
        {{"A Face", "Mincho B"}, true, 1},            // a later name's substitute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        scope->gfx.text.substitutes = c.fakeSubstitutes ? +[](std::string_view name) {
            if (name == "ＭＳ ゴシック") return std::vector<std::string>{std::string(name), "Gothic A"};
            if (name == "標準明朝") return std::vector<std::string>{std::string(name), "Mincho B"};
            return std::vector<std::string>{std::string(name)};
        } : platform::familySubstitutes;
        std::vector<gfx::FontEntry> list;
        for (const std::string& name : c.names) list.push_back({name, 1, 1});
        gfx::setFontList(list);
        EXPECT_EQ(gfx::fontSlot(0).faceIndex, c.expected);
        EXPECT_EQ(gfx::fontSlot(7).faceIndex, c.expected);
    }
}

// fontconfig's substitutes for a name start with the name and stop before the generic fallback.
TEST_F(TextDraw, SubstitutesStopBeforeTheGenericFallback) {
    for (const char* name : {"ＭＳ ゴシック", "DejaVu Sans", "No Such Face"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> names = platform::familySubstitutes(name);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names[0], name);
        for (const std::string& n : names) EXPECT_TRUE(n != "sans-serif" && n != "serif" && n != "monospace") << n;
    }
    EXPECT_TRUE(platform::familySubstitutes("").empty());
}

// The glyph cache: a second draw of the same character takes the cached cell and draws the same
// pixels; bold, another size or another character go to the rasteriser again.
TEST_F(TextDraw, GlyphCacheKeepsWhatTheRasteriserMade) {
    useFace(0, CJK);
    const std::string ch = gbk("永");
    gfx::TextCounters& counters = scope->gfx.text.counters;
    core::ObjectNode* cold = layer(30, 30, 0);
    gfx::drawSlotGlyph(ch.c_str(), 0, 0, 0, *cold);
    EXPECT_EQ(counters.glyphsRasterised, 1u);
    core::ObjectNode* warm = layer(30, 30, 0);
    gfx::drawSlotGlyph(ch.c_str(), 0, 0, 0, *warm);
    EXPECT_EQ(counters.glyphsRasterised, 1u);
    EXPECT_EQ(counters.glyphCacheHits, 1u);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) ASSERT_EQ(pixel(cold, x, y), pixel(warm, x, y)) << x << "," << y;
    gfx::fontSlot(0).bold = 1;
    gfx::drawSlotGlyph(ch.c_str(), 0, 0, 0, *warm);
    EXPECT_EQ(counters.glyphsRasterised, 2u);
    gfx::fontSlot(0).size = 22;
    gfx::drawSlotGlyph(ch.c_str(), 0, 0, 0, *warm);
    gfx::drawSlotGlyph(gbk("一").c_str(), 0, 0, 0, *warm);
    EXPECT_EQ(counters.glyphsRasterised, 4u);
}

// Bold thickens the strokes: more ink than the regular weight.
TEST_F(TextDraw, BoldHasMoreInk) {
    useFace(0, PROPORTIONAL);
    auto inkSum = [&](int bold) {
        gfx::fontSlot(0).bold = static_cast<uint8_t>(bold);
        core::ObjectNode* n = layer(30, 30, 0);
        gfx::drawSlotGlyph("l", 0, 0, 0, *n);
        long sum = 0;
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 30; x++) sum += alphaOf(pixel(n, x, y));
        return sum;
    };
    const long regular = inkSum(0), bold = inkSum(1);
    EXPECT_GT(regular, 0);
    EXPECT_GT(bold, regular * 5 / 4);
}

}  // namespace
