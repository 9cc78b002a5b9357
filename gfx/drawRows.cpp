// The scalar row forms of the four drawing kinds, the routine tables and the mask weights.
// Per channel, with B = B(s, d) of the layer's mode:
//   opaque        o = 256: d <- B;  else d <- d + ((o·(B - d)) >> 8)          (A as a colour)
//   alpha         w = A_s + 1, or (o·(A_s + 1)) >> 8;  d <- d + ((w·(B - d)) >> 8)
//                 mode 0: t = A_s, or (o·A_s) >> 8;  d <- ((d·(256 - t)) >> 8) + ((s·(t + 1)) >> 8)
//   masked        w = W[m] > 1:  d <- d + ((w·(B - d)) >> 8)
//   masked alpha  w = W[m] > 1:  d <- d + ((w·(A_s + 1)·(B - d)) >> 16)
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "gfx/drawRowsLocal.h"

namespace gfx {
namespace {

// Mode 0's B is the source itself; other modes look up their 256×256 table by source and
// destination byte.
template <int MODE> inline int blendOf(const PixelTables& t, int s, int d) {
    if constexpr (MODE == BLEND_NORMAL) {
        return s;
    } else {
        return t.blend[MODE][s][d];
    }
}

// A pixel viewed as its four bytes B, G, R, A; byte 3 is the alpha.
inline uint8_t* bytesOf(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
inline const uint8_t* bytesOf(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }

// Mode 0 copies whole pixels, A included. Other modes run the table over all four bytes, so the
// destination's A is blended too.
template <int MODE> void opaqueFull(uint32_t* dst, const uint32_t* src, const uint32_t*, int count, const RowParams& p) {
    if (count <= 0) return;
    if constexpr (MODE == BLEND_NORMAL) {
        std::memcpy(dst, src, static_cast<size_t>(count) * 4);
    } else {
        uint8_t* d = bytesOf(dst);
        const uint8_t* s = bytesOf(src);
        const auto& table = p.tables->blend[MODE];
        for (int64_t i = 0, n = static_cast<int64_t>(count) * 4; i < n; i++) d[i] = table[s[i]][d[i]];
    }
}

template <int MODE> void opaquePartial(uint32_t* dst, const uint32_t* src, const uint32_t*, int count, const RowParams& p) {
    uint8_t* d = bytesOf(dst);
    const uint8_t* s = bytesOf(src);
    const int o = p.opacity;
    for (int64_t i = 0, n = static_cast<int64_t>(count) * 4; i < n; i++) {
        int b = blendOf<MODE>(*p.tables, s[i], d[i]);
        // The shift floors negative products, for example o = 128, d = 201, b = 100 gives -12928
        // >> 8 = -51, so d becomes 150.
        d[i] = static_cast<uint8_t>(d[i] + ((o * (b - d[i])) >> 8));
    }
}

// The alpha kind at either opacity: full is known at compile time so the weight costs nothing.
template <int MODE, bool FULL> void alphaRow(uint32_t* dst, const uint32_t* src, const uint32_t*, int count, const RowParams& p) {
    uint8_t* d = bytesOf(dst);
    const uint8_t* s = bytesOf(src);
    const int o = p.opacity;
    // Only B, G, R are written; the destination's A byte is left as it is.
    for (int i = 0; i < count; i++, d += 4, s += 4) {
        const int a = s[3];
        if constexpr (MODE == BLEND_NORMAL) {
            const int t = FULL ? a : (o * a) >> 8;
            // A_s = 255 gives (d·1 >> 8) + (s·256 >> 8) = s exactly, and A_s = 0 gives d + (s >>
            // 8) = d.
            for (int c = 0; c < 3; c++) d[c] = static_cast<uint8_t>(((d[c] * (256 - t)) >> 8) + ((s[c] * (t + 1)) >> 8));
        } else {
            const int w = FULL ? a + 1 : (o * (a + 1)) >> 8;
            for (int c = 0; c < 3; c++) {
                int b = blendOf<MODE>(*p.tables, s[c], d[c]);
                d[c] = static_cast<uint8_t>(d[c] + ((w * (b - d[c])) >> 8));
            }
        }
    }
}

template <int MODE> void maskedRow(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count, const RowParams& p) {
    uint8_t* d = bytesOf(dst);
    const uint8_t* s = bytesOf(src);
    for (int i = 0; i < count; i++, d += 4, s += 4) {
        // The weight index is the mask pixel's low (B) byte. Weights of 1 or less leave the pixel
        // untouched, A included.
        const int w = p.weights[mask[i] & 0xFF];
        if (w <= 1) continue;
        for (int c = 0; c < 3; c++) {
            int b = blendOf<MODE>(*p.tables, s[c], d[c]);
            d[c] = static_cast<uint8_t>(d[c] + ((w * (b - d[c])) >> 8));
        }
    }
}

template <int MODE> void maskedAlphaRow(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count, const RowParams& p) {
    uint8_t* d = bytesOf(dst);
    const uint8_t* s = bytesOf(src);
    for (int i = 0; i < count; i++, d += 4, s += 4) {
        const int w = p.weights[mask[i] & 0xFF];
        if (w <= 1) continue;
        // At w = 256 and A_s = 255, w2 = 65536, so the channel becomes B exactly.
        const int w2 = w * (s[3] + 1);
        for (int c = 0; c < 3; c++) {
            int b = blendOf<MODE>(*p.tables, s[c], d[c]);
            d[c] = static_cast<uint8_t>(d[c] + ((w2 * (b - d[c])) >> 16));
        }
    }
}

// [mode][kind·2 + partial]; the masked kinds have one version for both opacities.
using ModeRoutines = std::array<RowRoutine, 2 * ROW_KIND_COUNT>;

// One ModeRoutines row per blend mode, built at compile time; the duplicated masked entries let
// the kind·2 + partial index work for every kind.
template <size_t... M> consteval std::array<ModeRoutines, BLEND_MODE_COUNT> makeScalarTable(std::index_sequence<M...>) {
    return {{ModeRoutines{opaqueFull<M>, opaquePartial<M>, alphaRow<M, true>, alphaRow<M, false>, maskedRow<M>,
                          maskedRow<M>, maskedAlphaRow<M>, maskedAlphaRow<M>}...}};
}

constexpr std::array<ModeRoutines, BLEND_MODE_COUNT> SCALAR_ROUTINES =
    makeScalarTable(std::make_index_sequence<BLEND_MODE_COUNT>{});

// Any mode outside the table draws as mode 0.
int validMode(int mode) { return mode >= 0 && mode < BLEND_MODE_COUNT ? mode : BLEND_NORMAL; }

void drawOne(RowKind kind, uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count, int mode,
             int opacity, const int32_t* weights) {
    // The tables are built on demand here. rowRoutine may pick a vector form, which gives the same
    // bits as the scalar one.
    const PixelTables* tables = buildPixelTables();
    RowParams p;
    p.tables = tables;
    p.opacity = std::clamp(opacity, 0, FULL_OPACITY);
    p.weights = weights;
    rowRoutine(*tables, kind, mode, p.opacity)(dst, src, mask, count, p);
}

}  // namespace

RowRoutine scalarRowRoutine(RowKind kind, int mode, bool full) {
    // Example: ROW_ALPHA (1) at partial opacity is index 3, alphaRow<M, false>.
    return SCALAR_ROUTINES[validMode(mode)][kind * 2 + (full ? 0 : 1)];
}

RowRoutine rowRoutineInForm(RowForm form, RowKind kind, int mode, int opacity) {
    const bool full = opacity >= FULL_OPACITY;
    // May return null, because the AVX2 form covers only some cases; the scalar form has every
    // case.
    if (form == FORM_AVX2) return avx2RowRoutine(kind, validMode(mode), full);
    return scalarRowRoutine(kind, mode, full);
}

RowRoutine rowRoutine(const PixelTables& tables, RowKind kind, int mode, int opacity) {
    const bool full = opacity >= FULL_OPACITY;
    // The vector form is used only when the tables enable it and a routine exists for the case;
    // otherwise the scalar one is used.
    if (tables.vectorForms) {
        RowRoutine vector = avx2RowRoutine(kind, validMode(mode), full);
        if (vector) return vector;
    }
    return scalarRowRoutine(kind, mode, full);
}

void drawRowsOpaque(uint32_t* dst, const uint32_t* src, int count, int mode, int opacity) {
    drawOne(ROW_OPAQUE, dst, src, nullptr, count, mode, opacity, nullptr);
}
void drawRowsAlpha(uint32_t* dst, const uint32_t* src, int count, int mode, int opacity) {
    drawOne(ROW_ALPHA, dst, src, nullptr, count, mode, opacity, nullptr);
}
void drawRowsMasked(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count, int mode,
                    const int32_t weights[MASK_WEIGHT_COUNT]) {
    drawOne(ROW_MASKED, dst, src, mask, count, mode, FULL_OPACITY, weights);
}
void drawRowsMaskedAlpha(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count, int mode,
                         const int32_t weights[MASK_WEIGHT_COUNT]) {
    drawOne(ROW_MASKED_ALPHA, dst, src, mask, count, mode, FULL_OPACITY, weights);
}

void maskWeights(int32_t weights[MASK_WEIGHT_COUNT], int opacity, int progress, int softness) {
    const int o = std::clamp(opacity, 0, 256), p = std::clamp(progress, 0, 256), v = std::clamp(softness, 0, 256);
    for (int m = 0; m < MASK_WEIGHT_COUNT; m++) {
        int w;
        // Hard edge: p = 64 gives weight 0 for m < 192 and o for the rest.
        if (v == 256)
            w = m < 256 - p ? 0 : 256;
        else
            w = std::min(255, m * v / 2 + (v / 2) * p + p - 128 * v) + 1;   // may be 0 or negative
        // Opacity scales each weight; weights of 0 or below stay at or below 1, so they draw
        // nothing.
        weights[m] = (w * o) >> 8;
    }
}

}  // namespace gfx
