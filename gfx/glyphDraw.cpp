// The glyph drawer: corner colours of the gradient, the anti-aliased drawer (4 × 4 cell blocks
// counted with the coverage table) and the one-bit drawer, the four orientations, the fit rule
// and the outline repetitions of the thickness.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "core/engine.h"
#include "core/objectTree.h"
#include "gfx/layers.h"
#include "gfx/text.h"
#include "gfx/textLocal.h"

namespace gfx {

namespace {

// Text alpha of an ink count: min(18·n, 255); with 4 × 4 blocks only 0..16 occur (16 gives 255).
constexpr std::array<uint8_t, 32> GLYPH_ALPHA = [] {
    std::array<uint8_t, 32> a{};
    for (int n = 0; n < 32; n++) a[n] = static_cast<uint8_t>(std::min(18 * n, 255));
    return a;
}();

// For a byte of eight cell pixels (1 = background, 0 = ink): the ink count of its four high bits
// in the high byte and of its four low bits in the low byte. Four rows summed count two 4 × 4 blocks.
constexpr std::array<uint16_t, 256> COVERAGE = [] {
    std::array<uint16_t, 256> c{};
    for (int b = 0; b < 256; b++) {
        int high = 0, low = 0;
        for (int bit = 0; bit < 4; bit++) {
            high += (b >> (4 + bit) & 1) == 0;
            low += (b >> bit & 1) == 0;
        }
        c[b] = static_cast<uint16_t>(high << 8 | low);
    }
    return c;
}();

// A cell row without ink (the widest cell: size 256 gives 1088 pixels).
constexpr int MAX_CELL_BYTES = glyphCellSide(FONT_SIZE_MAX) / 8;
constexpr std::array<uint8_t, MAX_CELL_BYTES> BLANK_ROW = [] {
    std::array<uint8_t, MAX_CELL_BYTES> r{};
    r.fill(0xFF);
    return r;
}();

// The gradient direction as seen on the screen for each orientation (0..3; rows for directions 1..8).
constexpr uint8_t DIRECTION_BY_ORIENTATION[4][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8},
    {0, 3, 4, 2, 1, 8, 5, 6, 7},
    {0, 2, 1, 4, 3, 7, 8, 5, 6},
    {0, 4, 3, 1, 2, 6, 7, 8, 5},
};

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(int32_t colour) { return {colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF}; }
uint32_t packRgb(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b); }

// a + (b − a)·num / den, truncating toward zero; a zero span (den 0) stays at a.
int lerp(int a, int b, int num, int den) { return den == 0 ? a : a + (b - a) * num / den; }
Rgb lerpRgb(Rgb a, Rgb b, int num, int den) {
    return {lerp(a.r, b.r, num, den) & 0xFF, lerp(a.g, b.g, num, den) & 0xFF, lerp(a.b, b.b, num, den) & 0xFF};
}

}  // namespace

GlyphCorners glyphCorners(int32_t colour, int32_t endColour, int direction, int orientation) {
    const Rgb c1 = rgbOf(colour), c2 = endColour == -1 ? c1 : rgbOf(endColour);
    const Rgb m = {c1.r + (c2.r - c1.r) / 2, c1.g + (c2.g - c1.g) / 2, c1.b + (c2.b - c1.b) / 2};
    const uint32_t C1 = packRgb(c1), C2 = packRgb(c2), M = packRgb(m);
    const int row = orientation >= 0 && orientation <= 3 ? orientation : 0;
    const int d = direction >= 0 && direction <= 8 ? DIRECTION_BY_ORIENTATION[row][direction] : 0;
    switch (d) {
    case 1: return {C1, C1, C2, C2};
    case 2: return {C2, C2, C1, C1};
    case 3: return {C1, C2, C1, C2};
    case 4: return {C2, C1, C2, C1};
    case 5: return {C1, M, M, C2};
    case 6: return {M, C1, C2, M};
    case 7: return {C2, M, M, C1};
    case 8: return {M, C2, C1, M};
    default: return {C1, C1, C1, C1};
    }
}

namespace {

// Where glyph pixel (row i, column j) lands: the first pixel of row i and the step to column j + 1.
struct Placement {
    uint32_t* origin;                       // layer pixel (x, y)
    ptrdiff_t stride;                       // pixels per layer row
    int orientation, rows, columns;
    uint32_t* rowStart(int i, ptrdiff_t& step) const {
        switch (orientation) {
        case 1: step = stride; return origin + (rows - 1 - i);
        case 2: step = -1; return origin + (rows - 1 - i) * stride + (columns - 1);
        case 3: step = -stride; return origin + (columns - 1) * stride + i;
        default: step = 1; return origin + i * stride;
        }
    }
};

// The colours of the columns of one glyph row, recomputed only when the row's end colours change.
struct RowColours {
    std::array<uint32_t, FONT_SIZE_MAX> column{};
    uint32_t left = 0xFFFFFFFFu, right = 0xFFFFFFFFu;
    void update(const GlyphCorners& k, int i, int rows, int columns) {
        const Rgb l = lerpRgb(rgbOf(int32_t(k.topLeft)), rgbOf(int32_t(k.bottomLeft)), i, rows - 1);
        const Rgb r = lerpRgb(rgbOf(int32_t(k.topRight)), rgbOf(int32_t(k.bottomRight)), i, rows - 1);
        const uint32_t lp = packRgb(l), rp = packRgb(r);
        if (lp == left && rp == right) return;
        left = lp;
        right = rp;
        if (lp == rp) {
            std::fill(column.begin(), column.begin() + columns, lp);
            return;
        }
        for (int j = 0; j < columns; j++) column[j] = packRgb(lerpRgb(l, r, j, columns - 1));
    }
};

// Cell row `row` of the glyph: its ink row, or a background row.
const uint8_t* cellRow(const uint8_t* store, const GlyphCell& g, int row) {
    if (row < g.inkTop || row > g.inkBottom) return BLANK_ROW.data();
    return store + g.rowsOffset + static_cast<size_t>(row - g.inkTop) * static_cast<size_t>(g.cell / 8);
}

// The cell row that glyph row i takes: ⌊100·i / ⌊100·glyph height / size⌋⌋, an inner 0 counting as 1.
int sourceRow(int i, int glyphHeight, int size) {
    const int ratio = std::max(1, 100 * glyphHeight / size);
    return 100 * i / ratio;
}

uint32_t blendOver(uint32_t d, uint32_t colour, int alpha) {
    const int u = alpha + 1, b = static_cast<int>(d >> 24);
    const int a = (u + b - ((u * b) >> 8) - 1) & 0xFF;
    uint32_t out = uint32_t(a) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int dc = static_cast<int>(d >> shift & 0xFF), c = static_cast<int>(colour >> shift & 0xFF);
        out |= uint32_t((dc - (u * (dc - c)) / (a + 1)) & 0xFF) << shift;
    }
    return out;
}

// Glyph row i's pixels from the ink counts of the 4 × 4 blocks; BLEND: over what is there.
template <bool BLEND>
void drawAntiAliasedAs(const uint8_t* store, const GlyphCell& g, const GlyphCorners& k, int rows, int columns,
                       const Placement& p) {
    RowColours colours;
    for (int i = 0; i < rows; i++) {
        const int base = 4 * sourceRow(i, rows, columns);
        if (base >= g.cell) break;   // rows beyond the cell are not drawn (later rows lie further down)
        const uint8_t *r0 = cellRow(store, g, base), *r1 = cellRow(store, g, base + 1), *r2 = cellRow(store, g, base + 2),
                      *r3 = cellRow(store, g, base + 3);
        colours.update(k, i, rows, columns);
        const uint32_t* column = colours.column.data();
        ptrdiff_t step;
        uint32_t* d = p.rowStart(i, step);
        auto put = [&](int count, uint32_t colour) {
            const int alpha = GLYPH_ALPHA[count];
            *d = BLEND ? blendOver(*d, colour, alpha) : uint32_t(alpha) << 24 | colour;
            d += step;
        };
        const int pairs = columns / 2;
        for (int b = 0; b < pairs; b++) {
            const unsigned sum = COVERAGE[r0[b]] + COVERAGE[r1[b]] + COVERAGE[r2[b]] + COVERAGE[r3[b]];
            put(static_cast<int>(sum >> 8), column[2 * b]);
            put(static_cast<int>(sum & 0xFF), column[2 * b + 1]);
        }
        if (columns & 1) {                  // an odd last column: the left half of its block
            const unsigned sum = COVERAGE[r0[pairs]] + COVERAGE[r1[pairs]] + COVERAGE[r2[pairs]] + COVERAGE[r3[pairs]];
            put(static_cast<int>(sum >> 8), column[columns - 1]);
        }
    }
}

void drawAntiAliased(const uint8_t* store, const GlyphCell& g, const GlyphCorners& k, const FontSlot& s, const Placement& p) {
    if (s.blendOver == 1)
        drawAntiAliasedAs<true>(store, g, k, s.glyphHeight, s.size, p);
    else
        drawAntiAliasedAs<false>(store, g, k, s.glyphHeight, s.size, p);
}

void drawOneBit(const uint8_t* store, const GlyphCell& g, const GlyphCorners& k, const FontSlot& s, const Placement& p) {
    const int rows = s.glyphHeight, columns = s.size;
    RowColours colours;
    for (int i = 0; i < rows; i++) {
        const int source = sourceRow(i, rows, columns);
        if (source >= g.cell) break;   // rows beyond the cell are not drawn
        const uint8_t* row = cellRow(store, g, source);
        colours.update(k, i, rows, columns);
        ptrdiff_t step;
        uint32_t* d = p.rowStart(i, step);
        for (int j = 0; j < columns; j++, d += step) {
            const bool ink = (row[j >> 3] >> (7 - (j & 7)) & 1) == 0;
            if (ink)
                *d = 0xFF000000u | colours.column[j];
            else if (s.blendOver != 1)
                *d = 0xFF000000u;
        }
    }
}

// Whether a glyph of the slot drawn at (x, y) lies entirely inside the image.
bool glyphFits(const FontSlot& s, const CgObject& r, int64_t x, int64_t y) {
    const bool turned = s.orientation == 1 || s.orientation == 3;
    const int64_t w = turned ? s.glyphHeight : s.size, h = turned ? s.size : s.glyphHeight;
    return x >= 0 && y >= 0 && x + w <= r.width && y + h <= r.height;
}

}  // namespace

void drawCellGlyph(const GlyphCell& g, const FontSlot& s, int32_t x, int32_t y, CgObject& target) {
    if (s.size <= 0 || s.glyphHeight <= 0 || !glyphFits(s, target, x, y)) return;
    const GlyphCorners k = glyphCorners(s.colour, s.gradientEndColour, s.gradientDirection, s.orientation);
    const int orientation = s.orientation <= 3 ? s.orientation : 0;
    const Placement p{target.basePixels.data() + static_cast<ptrdiff_t>(y) * target.width + x, target.width, orientation,
                      s.glyphHeight, s.size};
    const uint8_t* store = core::engine().gfx.text.glyphRows.data();
    if (s.antiAliasing == 1)
        drawAntiAliased(store, g, k, s, p);
    else
        drawOneBit(store, g, k, s, p);
}

int drawSlotGlyph(const char* character, int thickness, int32_t x, int32_t y, core::ObjectNode& target) {
    int32_t width = 0, height = 0;
    const GlyphCell* g = rasterizeGlyph(character, width, height);
    CgObject* r = cgPayload(&target);
    if (!g || !r || !r->basePixels.data() || r->width <= 0 || r->height <= 0 ||
        r->basePixels.wordCount < static_cast<uint64_t>(r->width) * static_cast<uint64_t>(r->height))
        return width;
    const FontSlot& s = fontSlot(currentFontSlot());
    struct At {
        int64_t x, y;
    };
    At at[5];
    int count = 0;
    if (thickness <= 0) {
        at[count++] = {x, y};
    } else if (thickness <= 10) {
        const int64_t t = thickness;
        at[count++] = {x + t, y};
        at[count++] = {x, y - t};
        at[count++] = {x, y};
        at[count++] = {x, y + t};
        at[count++] = {x - t, y};
    } else {
        const int64_t t = int64_t(thickness) - 10;
        at[count++] = {x + t, y};
        at[count++] = {x, y + t};
        at[count++] = {x + t, y + t};
    }
    bool drawn = false;
    for (int n = 0; n < count; n++) {
        if (s.size <= 0 || s.glyphHeight <= 0 || !glyphFits(s, *r, at[n].x, at[n].y)) continue;
        drawCellGlyph(*g, s, static_cast<int32_t>(at[n].x), static_cast<int32_t>(at[n].y), *r);
        drawn = true;
    }
    if (drawn) {
        if (r->isLayerSet)
            markLayerSetDirty(&target);
        else
            markLayerDirty(&target);
    }
    return width;
}

}  // namespace gfx
