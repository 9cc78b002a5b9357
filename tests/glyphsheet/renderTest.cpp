// The renderer with the fixture font: usable glyphs, similar-symbol fallbacks, conversion, placement
// and colours of a few cells.
#include <gtest/gtest.h>

#include "glyphsheet/glyphTestSupport.h"

using namespace glyph;
using glyphtest::Box;
using glyphtest::inkBox;

namespace {

class GlyphRender : public ::testing::Test {
protected:
    void SetUp() override {
        settings = glyphtest::fixtureSettings(dir.path);
        std::string error;
        ASSERT_EQ(context.prepare(settings, error), 0) << error;
    }
    glyphtest::TempDir dir;
    Settings settings;
    RenderContext context;
};

TEST_F(GlyphRender, UsableGlyphs) {
    EXPECT_TRUE(context.hasMissingSignature());
    struct Case {
        char32_t c;
        bool usable;
    } cases[] = {
        {0x4E00, true},    // a square
        {0xFF5E, true},
        {0x0041, false},   // in the map, but drawn like the missing-glyph box of U+0378
        {0x301C, false},   // not in the font
        {0x0378, false},
        {0x0020, true},    // blanks are usable without ink
        {0x3000, true},
    };
    for (const Case& c : cases) EXPECT_EQ(context.usable(c.c), c.usable) << std::hex << unsigned(c.c);
}

TEST_F(GlyphRender, SimilarSymbolsStandInForMissingOnes) {
    struct Case {
        char32_t c, drawn;
    } cases[] = {
        {0x301C, 0xFF5E},  // 〜 drawn as ～
        {0x223C, 0xFF5E},  // ∼: ～ is first in its row
        {0x007E, 0xFF5E},
        {0xFF5E, 0xFF5E},  // usable itself
        {0x2500, 0x2500},  // no usable symbol in its row: itself
        {0x0041, 0x0041},  // no row
        {0x2027, 0x2027},  // last row of the table, none usable
    };
    for (const Case& c : cases) EXPECT_EQ(context.resolve(c.c), c.drawn) << std::hex << unsigned(c.c);
    ASSERT_EQ(similarSymbols(0x2027), (std::vector<char32_t>{0x00B7, 0x30FB, 0x2022, 0xFF65}));
    EXPECT_TRUE(similarSymbols(0x4E00).empty());
}

TEST_F(GlyphRender, TraditionalCharactersBecomeSimplified) {
    struct Case {
        char32_t traditional, simplified;
    } cases[] = {{U'國', U'国'}, {U'說', U'说'}, {U'愛', U'爱'}, {U'體', U'体'}, {U'門', U'门'}, {U'一', U'一'}};
    for (const Case& c : cases) EXPECT_EQ(context.convert(c.traditional), c.simplified) << utf8(c.traditional);

    // through the code grid: Big5 B0EA is 國, drawn as 国 (in the fixture font)
    CellChars ch = context.cellChars(0xB0, 0xEA);
    EXPECT_TRUE(ch.defined);
    EXPECT_EQ(ch.decoded, U'國');
    EXPECT_EQ(ch.converted, U'国');
    EXPECT_EQ(ch.drawn, U'国');
    // A3C0 is not a Big5 character; A1E3 is ～
    EXPECT_FALSE(context.cellChars(0xA3, 0xC0).defined);
    EXPECT_EQ(context.cellChars(0xA1, 0xE3).drawn, U'～');
}

// Golden placement with the fixture's square (2..14 x 0..12 pixels at size 20, ascent 16, descent 4)
// and an outline of 1: the box with its outline is 14 pixels wide, so x = cell x + 8 - 1 and the
// square starts at cell x + 9; the baseline is at cell y + 21.
TEST_F(GlyphRender, CellPlacementAndColours) {
    struct Case {
        int lead, trail;
        Box ink;
    } cases[] = {
        {0xA4, 0x40, {14, 17, 27, 30}},    // 一, cell 0 at (6, 9)
        {0xA1, 0x43, {106, 18, 119, 31}},  // 。 cell 3 at (96, 9): 2 right, 1 down
        {0xA1, 0x41, {46, 18, 59, 31}},    // ， cell 1 at (36, 9)
        {0xA4, 0xA1, {45, 135, 56, 150}},  // 丑: missing, drawn as the box; cell 65 at (36, 129)
    };
    for (const Case& c : cases) {
        Page page;
        PageResult result;
        std::string error;
        ASSERT_EQ(context.renderPage(settings, c.lead, page, result, error), 0) << error;
        CellPlace place = cellPlace(settings, cellOfTrail(c.trail));
        EXPECT_EQ(inkBox(page, place.x, place.y, settings.cellWidth, settings.cellHeight), c.ink)
            << std::hex << c.lead << c.trail;
    }
    Page page;
    PageResult result;
    std::string error;
    ASSERT_EQ(context.renderPage(settings, 0xA4, page, result, error), 0);
    EXPECT_EQ(page.at(20, 24), (Rgba{255, 255, 255, 255}));  // inside the square
    EXPECT_EQ(page.at(14, 24), (Rgba{75, 75, 75, 224}));     // its outline
    EXPECT_EQ(page.at(13, 24), (Rgba{}));
    // cells 63 and 64 stay empty even though the page has codes on both sides of them
    for (int cell : {63, 64}) {
        CellPlace p = cellPlace(settings, cell);
        EXPECT_EQ(inkBox(page, p.x, p.y, 30, 30).x1, p.x - 1) << cell;
    }
    EXPECT_EQ(result.page, 4);
    EXPECT_EQ(result.valid, 157);
    ASSERT_EQ(result.preview.size(), size_t(PREVIEW_LINES));
    EXPECT_EQ(result.preview[0], "04: A440 一 -> 一 @ (0,0)");
    EXPECT_EQ(result.preview[11], "04: A44B 八 -> 八 @ (11,0)");
}

TEST_F(GlyphRender, BoldAndOutlineWidth) {
    settings.bold = true;
    settings.strokeWidth = 0;
    Page page;
    PageResult result;
    std::string error;
    ASSERT_EQ(context.renderPage(settings, 0xA4, page, result, error), 0);
    // no outline: the square alone (15..26), widened by the extra draws at +0.6 and +1.2
    Box ink = inkBox(page, 6, 9, 30, 30);
    EXPECT_EQ(ink.x0, 15);
    EXPECT_EQ(ink.x1, 28);
    EXPECT_EQ(page.at(27, 24), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(page.at(14, 24).a, 0);
}

TEST_F(GlyphRender, UndefinedCodesLeaveCellsEmpty) {
    Page page;
    PageResult result;
    std::string error;
    ASSERT_EQ(context.renderPage(settings, 0xA3, page, result, error), 0);
    CellPlace p = cellPlace(settings, cellOfTrail(0xC0));
    EXPECT_EQ(inkBox(page, p.x, p.y, 30, 30).x1, p.x - 1);
    EXPECT_LT(result.valid, 157);
}

TEST_F(GlyphRender, PresetSizeReachesTheFont) {
    Settings s;
    std::string error;
    ASSERT_EQ(parseCommandLine({"--preset", "c10", "--font-size", "30", "--font", glyphtest::fixtureFont()}, s, error), 0);
    ASSERT_EQ(applyPreset(s, error), 0);
    RenderContext c10;
    ASSERT_EQ(c10.prepare(s, error), 0) << error;
    EXPECT_EQ(c10.fontSize(), 10);
    Page page;
    PageResult result;
    ASSERT_EQ(c10.renderPage(s, 0xA4, page, result, error), 0);
    // the square at 10 pixels: 1..7 x 0..6, with the outline 8 wide; cell 26 at (8, 10)
    Box ink = inkBox(page, 8, 10, 26, 26);
    EXPECT_EQ(ink.x1 - ink.x0 + 1, 8);
    EXPECT_EQ(ink.y1 - ink.y0 + 1, 8);
}

TEST(GlyphRenderErrors, UnreadableFontAndUnknownNames) {
    glyphtest::TempDir dir;
    glyphtest::writeFile(dir.file("broken.ttf"), "not a font");
    struct Case {
        std::string font, encoding, opencc, message;
    } cases[] = {
        {dir.file("broken.ttf"), "big5", "t2s", "无法读取字体文件: " + dir.file("broken.ttf")},
        {glyphtest::fixtureFont(), "no-such-set", "t2s", "不支持的字符集: no-such-set"},
        {glyphtest::fixtureFont(), "big5", "no-such-config", "无法加载 OpenCC 配置: no-such-config"},
    };
    for (const Case& c : cases) {
        Settings s = glyphtest::fixtureSettings(dir.path);
        s.fontPath = c.font;
        s.encoding = c.encoding;
        s.openccConfig = c.opencc;
        RenderContext context;
        std::string error;
        EXPECT_LT(context.prepare(s, error), 0);
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
