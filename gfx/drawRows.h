// Drawing one layer's rows onto its parent's buffer: four kinds (opaque, with alpha, masked,
// masked with alpha) in each of the 19 blend modes, at full or partial opacity, and the mask weight
// table of a masked draw. Every form gives exactly the bits of the scalar formulas.
#pragma once

#include <cstdint>

#include "gfx/pixelTables.h"

namespace gfx {

constexpr int FULL_OPACITY = 256;           // opacity of a layer drawn without fading
constexpr int MASK_WEIGHT_COUNT = 256;      // entries of a mask weight table (one per mask value)
constexpr int ROW_KIND_COUNT = 4;

enum RowKind : uint8_t {
    ROW_OPAQUE = 0,                         // layer without alpha, no mask: B, G, R and A written
    ROW_ALPHA = 1,                          // layer with alpha, no mask: B, G, R (A kept)
    ROW_MASKED = 2,                         // layer without alpha, mask in use: B, G, R
    ROW_MASKED_ALPHA = 3,                   // layer with alpha, mask in use: B, G, R
};

enum RowForm : uint8_t { FORM_SCALAR = 0, FORM_AVX2 = 1 };

// What every row of one layer draw shares.
struct RowParams {
    const PixelTables* tables = nullptr;    // the built tables
    int opacity = FULL_OPACITY;             // 0..256
    const int32_t* weights = nullptr;       // the draw's maskWeights table, entries <= 256 (masked kinds)
};

// Draws `count` source pixels onto dst; mask is the mask CG's row (masked kinds; its B bytes
// select the weights), else unused. dst and src do not overlap.
using RowRoutine = void (*)(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count, const RowParams& p);

// ---- choosing a routine (mode outside 0..18 draws as mode 0; opacity >= 256 is full opacity)
// The routine of a kind, mode and opacity in the best form the tables' processor runs.
RowRoutine rowRoutine(const PixelTables& tables, RowKind kind, int mode, int opacity);
// The routine in the given form, or null when that form has no routine of its own for the case
// (the vector forms exist for the busy cases; the scalar form exists for every case).
RowRoutine rowRoutineInForm(RowForm form, RowKind kind, int mode, int opacity);

// ---- the four kinds as plain calls on one row (tables built on demand; opacity clamped to 0..256)
void drawRowsOpaque(uint32_t* dst, const uint32_t* src, int count, int mode, int opacity);
void drawRowsAlpha(uint32_t* dst, const uint32_t* src, int count, int mode, int opacity);
// The masked kinds take the weights from maskWeights (at most 256; the opacity is part of them).
void drawRowsMasked(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count, int mode,
                    const int32_t weights[MASK_WEIGHT_COUNT]);
void drawRowsMaskedAlpha(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count, int mode,
                         const int32_t weights[MASK_WEIGHT_COUNT]);

// Fills the weight per mask value from opacity o, progress p and softness v (each clamped to
// 0..256): softness 256 is a hard edge at 256 - p, softness 0 a uniform cross-fade. Entries of 1
// or less draw nothing.
void maskWeights(int32_t weights[MASK_WEIGHT_COUNT], int opacity, int progress, int softness);

}  // namespace gfx
