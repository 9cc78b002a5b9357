// One-bit glyph cells against FreeType's own rendered coverage bitmap: the bits renderGlyphBits
// sets must be exactly the pixels of that bitmap covered at least half (byte >= 128), placed with
// the baseline at the rounded-up ascender and the pen at column 0, cut at the cell's edges.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fonts.h"

namespace {

// The font file fontconfig matches for the family.
std::string fontFile(const char* family) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(nullptr, p, &result);
    std::string file;
    FcChar8* f = nullptr;
    if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<const char*>(f);
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return file;
}

// The expected cell: FreeType renders a coverage bitmap, thresholded at 128 and placed in the cell.
struct Expected {
    std::vector<uint8_t> cell;
    platform::GlyphInk ink;
};
Expected renderedBitmapCell(FT_Face face, int pixelHeight, bool bold, bool hinted, uint32_t codePoint, int side) {
    Expected out;
    out.cell.assign(static_cast<size_t>(side / 8) * side, 0);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight));
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinted ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codePoint), flags) != 0) return out;
    if (bold) FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& b = face->glyph->bitmap;
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int top = ascender - face->glyph->bitmap_top, left = face->glyph->bitmap_left;
    for (int r = 0; r < static_cast<int>(b.rows); r++)
        for (int c = 0; c < static_cast<int>(b.width); c++) {
            const int y = top + r, x = left + c;
            if (y < 0 || y >= side || x < 0 || x >= side || b.buffer[r * b.pitch + c] < 128) continue;
            out.cell[static_cast<size_t>(y) * (side / 8) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            if (out.ink.top < 0) out.ink.top = y;
            out.ink.bottom = y;
            out.ink.right = std::max(out.ink.right, x);
        }
    return out;
}

TEST(GlyphBits, CellsAreTheHalfCoveredPixelsOfTheRenderedBitmap) {
    struct Case {
        const char* family;
        int pixelHeight, side;              // a side smaller than the glyph cuts it at the right and bottom
        bool bold, hinted;
    };
    const Case cases[] = {
        {"DejaVu Sans", 96, 160, false, false},   // the oversampled cell of size 24
        {"DejaVu Sans", 96, 160, true, false},
        {"DejaVu Sans", 24, 64, false, true},     // a one-bit cell, hinted to the grid
        {"DejaVu Sans", 24, 64, true, true},
        {"DejaVu Sans Mono", 64, 96, false, false},
        {"DejaVu Sans", 96, 40, false, false},    // cut
        {"WenQuanYi Zen Hei", 96, 160, false, false},
        {"WenQuanYi Zen Hei", 33, 64, true, true},
        {"WenQuanYi Zen Hei", 128, 64, true, false},   // cut, bold
    };
    // Every printable ASCII character (descenders, negative side bearings, wide shapes, a space
    // without ink), the first hanzi, kana, a full-width letter, the last CJK ideograph and a code
    // point the faces lack (their missing-glyph shape). The rasteriser's coverage differs by a
    // unit here and there when an outline is rendered elsewhere than where a bitmap would put it,
    // which only such a sweep finds.
    std::vector<uint32_t> codePoints;
    for (uint32_t cp = ' '; cp <= '~'; cp++) codePoints.push_back(cp);
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 64; cp++) codePoints.push_back(cp);
    for (uint32_t cp : {0x3042u, 0x30F6u, 0xFF21u, 0x9FA5u, 0x10FFFDu}) codePoints.push_back(cp);
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const Case& c : cases) {
        const std::string file = fontFile(c.family);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0) << c.family;
        platform::FontFacePtr ours = platform::openFontFace(c.family);
        ASSERT_TRUE(ours) << c.family;
        for (uint32_t cp : codePoints) {
            SCOPED_TRACE(std::string(c.family) + " em " + std::to_string(c.pixelHeight) + " side " + std::to_string(c.side) +
                         (c.bold ? " bold" : "") + (c.hinted ? " hinted" : "") + " U+" + std::to_string(cp));
            const Expected want = renderedBitmapCell(face, c.pixelHeight, c.bold, c.hinted, cp, c.side);
            std::vector<uint8_t> cell(want.cell.size(), 0);
            platform::GlyphInk ink;
            ASSERT_EQ(platform::renderGlyphBits(*ours, c.pixelHeight, c.bold, c.hinted, cp, cell.data(), c.side, ink), 0);
            EXPECT_EQ(cell, want.cell);
            EXPECT_EQ(ink.top, want.ink.top);
            EXPECT_EQ(ink.bottom, want.ink.bottom);
            EXPECT_EQ(ink.right, want.ink.right);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

// Bits already in the cell stay set; the ink reported is that of the new glyph alone.
TEST(GlyphBits, RenderingOverInkKeepsItAndReportsOnlyTheNewInk) {
    platform::FontFacePtr face = platform::openFontFace("DejaVu Sans");
    ASSERT_TRUE(face);
    const int side = 64;
    std::vector<uint8_t> cell(side / 8 * side, 0);
    cell[0] = 0x80;                         // pixel (0, 0)
    cell[side / 8 * side - 1] = 0x01;       // the last pixel
    platform::GlyphInk ink;
    ASSERT_EQ(platform::renderGlyphBits(*face, 24, false, true, '.', cell.data(), side, ink), 0);
    EXPECT_EQ(cell[0] & 0x80, 0x80);
    EXPECT_EQ(cell.back() & 0x01, 0x01);
    EXPECT_GT(ink.top, 0);
    EXPECT_LT(ink.bottom, side - 1);
    EXPECT_LT(ink.right, side - 1);
}

}  // namespace
