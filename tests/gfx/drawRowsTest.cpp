// The four row-drawing kinds: hand-checked pixels, the edge cases, every routine against the
// formulas on random rows, and the vector forms against the scalar forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <random>
#include <vector>

#include "gfx/drawRows.h"

namespace {

using namespace gfx;

uint32_t px(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}
int channel(uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }
int floorShift(double x, double by) { return static_cast<int>(std::floor(x / by)); }

// One destination pixel after a draw, from the kinds' formulas (B read from the mode table, which
// the table test checks against the modes' formulas).
uint32_t expectedPixel(RowKind kind, int mode, int o, const int32_t* weights, uint32_t dst, uint32_t src, uint32_t mask) {
    const PixelTables& t = *buildPixelTables();
    const int as = channel(src, 3);
    int out[4];
    for (int c = 0; c < 4; c++) out[c] = channel(dst, c);
    const int colours = kind == ROW_OPAQUE ? 4 : 3;
    for (int c = 0; c < colours; c++) {
        const int s = channel(src, c), d = channel(dst, c), b = t.blend[mode][s][d];
        switch (kind) {
        case ROW_OPAQUE: out[c] = o == 256 ? b : d + floorShift(o * (b - d), 256); break;
        case ROW_ALPHA:
            if (mode == 0) {
                const int tt = o == 256 ? as : floorShift(o * as, 256);
                out[c] = floorShift(d * (256 - tt), 256) + floorShift(s * (tt + 1), 256);
            } else {
                const int w = o == 256 ? as + 1 : floorShift(o * (as + 1), 256);
                out[c] = d + floorShift(w * (b - d), 256);
            }
            break;
        case ROW_MASKED: {
            const int w = weights[mask & 0xFF];
            if (w > 1) out[c] = d + floorShift(w * (b - d), 256);
            break;
        }
        case ROW_MASKED_ALPHA: {
            const int w = weights[mask & 0xFF];
            if (w > 1) out[c] = d + floorShift(static_cast<double>(w) * (as + 1) * (b - d), 65536);
            break;
        }
        }
    }
    return px(out[3], out[2], out[1], out[0]);
}

std::vector<uint32_t> randomRow(std::mt19937& rng, int n) {
    std::vector<uint32_t> row(static_cast<size_t>(n) + 1);   // a spare pixel, as CG buffers have
    for (uint32_t& p : row) {
        p = rng();
        const uint32_t pick = rng() % 8;   // the alphas with special paths turn up often
        if (pick == 0) p &= 0x00FFFFFFu;
        if (pick == 1) p |= 0xFF000000u;
    }
    return row;
}

// A row as a drawn sprite has them: runs of 1..20 pixels that are all transparent, all opaque or
// of any alpha, so that whole groups of eight pixels share alpha 0 or 255.
std::vector<uint32_t> spriteRow(std::mt19937& rng, int n) {
    std::vector<uint32_t> row = randomRow(rng, n);
    for (int i = 0; i < n;) {
        const uint32_t kind = rng() % 3, run = rng() % 20 + 1;
        for (uint32_t k = 0; k < run && i < n; k++, i++) {
            if (kind == 0) row[static_cast<size_t>(i)] &= 0x00FFFFFFu;
            if (kind == 1) row[static_cast<size_t>(i)] |= 0xFF000000u;
        }
    }
    return row;
}

RowParams paramsFor(int opacity, const int32_t* weights) {
    RowParams p;
    p.tables = buildPixelTables();
    p.opacity = opacity;
    p.weights = weights;
    return p;
}

TEST(DrawRows, HandCheckedPixels) {
    const uint32_t dst = px(0x40, 200, 100, 0), src = px(0x80, 100, 50, 255);
    struct Case { const char* what; RowKind kind; int mode, opacity; uint32_t want; };
    const Case cases[] = {
        // B: 0 + ((128·255)>>8) + ... two-term: ((0·128)>>8) + ((255·129)>>8) = 128
        //    G: ((100·128)>>8) + ((50·129)>>8) = 50 + 25 = 75;  R: 100 + 50 = 150
        {"alpha, mode 0, full", ROW_ALPHA, 0, 256, px(0x40, 150, 75, 128)},
        // t = (128·128)>>8 = 64: B (255·65)>>8 = 64; G ((100·192)>>8) + ((50·65)>>8) = 75 + 12;
        // R 150 + 25
        {"alpha, mode 0, o = 128", ROW_ALPHA, 0, 128, px(0x40, 175, 87, 64)},
        // add: B(s, d) = 255, 150, 255; w = 129: B 0 + ((129·255)>>8) = 128, G 100 + ((129·50)>>8) = 125,
        // R 200 + ((129·55)>>8) = 227
        {"alpha, mode 1, full", ROW_ALPHA, 1, 256, px(0x40, 227, 125, 128)},
        {"opaque, mode 0, full", ROW_OPAQUE, 0, 256, src},
        // d + ((64·(s - d))>>8): A 0x40 + 16 = 0x50, R 200 - 25, G 100 - 13 (floor of -12.5), B 63
        {"opaque, mode 0, o = 64", ROW_OPAQUE, 0, 64, px(0x50, 175, 87, 63)},
        // multiply on all four bytes: A (128·64)/255 = 32, R 78, G 19, B 0
        {"opaque, mode 3, full", ROW_OPAQUE, 3, 256, px(32, 78, 19, 0)},
    };
    for (const Case& c : cases) {
        uint32_t d[2] = {dst, 0x12345678u}, s[2] = {src, 0x9ABCDEF0u};
        if (c.kind == ROW_OPAQUE) drawRowsOpaque(d, s, 1, c.mode, c.opacity);
        else drawRowsAlpha(d, s, 1, c.mode, c.opacity);
        EXPECT_EQ(d[0], c.want) << c.what << std::hex << ": got " << d[0];
        EXPECT_EQ(d[1], 0x12345678u) << c.what << ": wrote past the row";
    }
}

TEST(DrawRows, NormalModeEdgeCases) {
    // opaque source: the colour becomes the source's exactly, the destination alpha stays
    for (int v : {0, 1, 127, 128, 254, 255}) {
        uint32_t d = px(0x33, 255 - v, v, 9), s = px(255, v, 255 - v, 200);
        drawRowsAlpha(&d, &s, 1, 0, 256);
        EXPECT_EQ(d, px(0x33, v, 255 - v, 200)) << v;
        // a transparent source leaves it as it was
        uint32_t d2 = px(0x33, v, 1, 255), s2 = px(0, 255 - v, 254, 0);
        drawRowsAlpha(&d2, &s2, 1, 0, 256);
        EXPECT_EQ(d2, px(0x33, v, 1, 255)) << v;
    }
    // the opaque copy keeps the source alpha too
    uint32_t d = 0, s = 0x01020304u;
    drawRowsOpaque(&d, &s, 1, 0, 256);
    EXPECT_EQ(d, 0x01020304u);
}

TEST(DrawRows, MultiplyOnTransparentFillStillMovesTheDestinationOneUnit) {
    // w = A_s + 1 = 1, B = floor(128·d / 255): d + ((B - d) >> 8) = d - 1 for d > 0
    for (int dv : {0, 1, 2, 100, 254, 255}) {
        uint32_t d = px(0x77, dv, dv, dv), s = 0x00808080u;
        drawRowsAlpha(&d, &s, 1, 3, 256);
        const int want = dv > 0 ? dv - 1 : 0;
        EXPECT_EQ(d, px(0x77, want, want, want)) << dv;
    }
}

TEST(DrawRows, MaskWeights) {
    int32_t w[MASK_WEIGHT_COUNT];
    // hard edge: 0 below 256 - p, 256 from there on, then scaled by the opacity
    maskWeights(w, 256, 100, 256);
    EXPECT_EQ(w[155], 0);
    EXPECT_EQ(w[156], 256);
    maskWeights(w, 128, 100, 256);
    EXPECT_EQ(w[255], 128);
    // softness 0: a uniform cross-fade of min(255, p) + 1
    for (int p : {0, 1, 100, 255, 256}) {
        maskWeights(w, 256, p, 0);
        for (int m = 0; m < 256; m++) ASSERT_EQ(w[m], std::min(255, p) + 1) << p << " " << m;
    }
    // soft edge: min(255, m·v/2 + (v/2)·p + p - 128·v) + 1, no lower bound
    maskWeights(w, 256, 64, 16);
    EXPECT_EQ(w[0], 8 * 64 + 64 - 2048 + 1);                    // -1471
    EXPECT_EQ(w[200], std::min(255, 1600 + 512 + 64 - 2048) + 1);  // 129
    EXPECT_EQ(w[255], 256);
    maskWeights(w, 100, 64, 16);
    EXPECT_EQ(w[0], (-1471 * 100) >> 8);                        // floored: -575
    EXPECT_EQ(w[200], (129 * 100) >> 8);
}

TEST(DrawRows, MaskedDrawsFollowTheMask) {
    int32_t w[MASK_WEIGHT_COUNT];
    const uint32_t src[4] = {px(200, 10, 20, 30), px(255, 40, 50, 60), px(0, 70, 80, 90), px(128, 1, 2, 3)};
    const uint32_t dst0[4] = {px(9, 100, 100, 100), px(9, 200, 0, 50), px(9, 0, 0, 0), px(9, 255, 255, 255)};
    const uint32_t mask[4] = {0xFF000000u, 0xFF0000FFu, 0x000000FFu, 0xFFFFFF80u};
    // hard edge at progress 0 draws nothing
    maskWeights(w, 256, 0, 256);
    for (RowKind kind : {ROW_MASKED, ROW_MASKED_ALPHA}) {
        uint32_t d[4];
        std::memcpy(d, dst0, sizeof d);
        if (kind == ROW_MASKED) drawRowsMasked(d, src, mask, 4, 0, w);
        else drawRowsMaskedAlpha(d, src, mask, 4, 0, w);
        EXPECT_EQ(std::memcmp(d, dst0, sizeof d), 0) << int(kind);
    }
    // progress 256 draws the layer as if unmasked (the destination alpha kept)
    maskWeights(w, 256, 256, 256);
    for (int mode : {0, 1, 3, 15}) {
        uint32_t masked[4], plain[4];
        std::memcpy(masked, dst0, sizeof masked);
        std::memcpy(plain, dst0, sizeof plain);
        drawRowsMaskedAlpha(masked, src, mask, 4, mode, w);
        if (mode == 0) {
            // mode 0 unmasked uses the two-term form; the masked kind keeps the general one
            for (int i = 0; i < 4; i++) {
                for (int c = 0; c < 3; c++) {
                    const int d = channel(dst0[i], c), s = channel(src[i], c), a = channel(src[i], 3);
                    EXPECT_EQ(channel(masked[i], c), d + ((((a + 1) * (s - d))) >> 8)) << i << " " << c;
                }
            }
        } else {
            drawRowsAlpha(plain, src, 4, mode, 256);
            EXPECT_EQ(std::memcmp(masked, plain, sizeof plain), 0) << "mode " << mode;
        }
        uint32_t opaque[4];
        std::memcpy(opaque, dst0, sizeof opaque);
        drawRowsMasked(opaque, src, mask, 4, mode, w);
        for (int i = 0; i < 4; i++) {
            uint32_t want = dst0[i];
            drawRowsOpaque(&want, &src[i], 1, mode, 256);
            EXPECT_EQ(opaque[i], (want & 0x00FFFFFFu) | (dst0[i] & 0xFF000000u)) << "mode " << mode << " pixel " << i;
        }
    }
    // a weight of 1 or less leaves the pixel; the mask's B byte selects the weight
    for (int m = 0; m < 256; m++) w[m] = m == 0xFF ? 128 : 1;
    uint32_t d[4];
    std::memcpy(d, dst0, sizeof d);
    drawRowsMasked(d, src, mask, 4, 0, w);
    EXPECT_EQ(d[0], dst0[0]);
    EXPECT_EQ(d[3], dst0[3]);
    EXPECT_EQ(d[1], px(9, 120, 25, 55));   // halfway: 200 + ((128·(40 - 200)) >> 8) ...
    EXPECT_EQ(d[2], px(9, 35, 40, 45));
}

TEST(DrawRows, EveryRoutineMatchesTheFormulasOnRandomRows) {
    std::mt19937 rng(1234);
    int32_t weights[MASK_WEIGHT_COUNT];
    maskWeights(weights, 200, 120, 40);   // weights from negative through 1 to 201
    const PixelTables& tables = *buildPixelTables();
    const int n = 61;
    for (int kind = 0; kind < ROW_KIND_COUNT; kind++)
        for (int mode = 0; mode < BLEND_MODE_COUNT; mode++)
            for (int o : {256, 255, 128, 1, 0}) {
                std::vector<uint32_t> dst = randomRow(rng, n), src = randomRow(rng, n), mask = randomRow(rng, n);
                std::vector<uint32_t> want = dst;
                for (int i = 0; i < n; i++)
                    want[i] = expectedPixel(static_cast<RowKind>(kind), mode, kind >= ROW_MASKED ? 256 : o, weights,
                                            dst[i], src[i], mask[i]);
                RowParams p = paramsFor(o, weights);
                rowRoutine(tables, static_cast<RowKind>(kind), mode, o)(dst.data(), src.data(), mask.data(), n, p);
                for (int i = 0; i <= n; i++)
                    ASSERT_EQ(dst[i], want[i]) << "kind " << kind << " mode " << mode << " o " << o << " pixel " << i
                                               << std::hex << " src " << src[i];
            }
}

TEST(DrawRows, VectorFormsGiveTheScalarBits) {
    if (!buildPixelTables()->vectorForms) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(99);
    int32_t weights[MASK_WEIGHT_COUNT];
    maskWeights(weights, 256, 90, 30);
    int formsCompared = 0;
    for (int kind = 0; kind < ROW_KIND_COUNT; kind++)
        for (int mode = 0; mode < BLEND_MODE_COUNT; mode++)
            for (int o : {256, 255, 200, 128, 1, 0}) {
                RowRoutine vector = rowRoutineInForm(FORM_AVX2, static_cast<RowKind>(kind), mode, o);
                if (!vector) continue;
                formsCompared++;
                RowRoutine scalar = rowRoutineInForm(FORM_SCALAR, static_cast<RowKind>(kind), mode, o);
                for (int n : {1, 7, 8, 9, 16, 83, 1000, -1000}) {
                    // a negative length: the same length with a source of sprite-like runs
                    const bool runs = n < 0;
                    n = std::abs(n);
                    std::vector<uint32_t> a = randomRow(rng, n), mask = randomRow(rng, n);
                    std::vector<uint32_t> src = runs ? spriteRow(rng, n) : randomRow(rng, n);
                    std::vector<uint32_t> b = a;
                    RowParams p = paramsFor(o, weights);
                    vector(a.data(), src.data(), mask.data(), n, p);
                    scalar(b.data(), src.data(), mask.data(), n, p);
                    for (int i = 0; i <= n; i++)
                        ASSERT_EQ(a[i], b[i]) << "kind " << kind << " mode " << mode << " o " << o << " n " << n
                                              << (runs ? " (runs)" : "") << " pixel " << i << std::hex << " src " << src[i];
                }
            }
    EXPECT_GT(formsCompared, 0);
}

TEST(DrawRows, ModeOutOfRangeDrawsAsNormal) {
    uint32_t a = px(10, 20, 30, 40), b = a;
    const uint32_t s = px(128, 200, 100, 50);
    drawRowsAlpha(&a, &s, 1, 19, 256);
    drawRowsAlpha(&b, &s, 1, 0, 256);
    EXPECT_EQ(a, b);
    drawRowsAlpha(&a, &s, 1, -1, 300);   // opacity above 256 is full opacity
    drawRowsAlpha(&b, &s, 1, 0, 256);
    EXPECT_EQ(a, b);
}

}  // namespace
