// Pixel operations shared by the compositor, the filters and the image commands: the tone and
// saturation conversions and the alpha-merging copy between CG objects. The row drawing is in
// drawRows.h, the lookup tables in pixelTables.h.
#pragma once

#include <cstdint>

namespace gfx {

struct CgObject;
struct PixelTables;

// Tone conversion of `count` pixels (tone 0x00RRGGBB, neutral 0x00808080); src may equal dst.
void applyTone(const uint32_t* src, uint32_t* dst, uint64_t count, uint32_t tone);
// Saturation conversion of `count` pixels (0..256, clamped; neutral 128); src may equal dst.
void applySaturation(const uint32_t* src, uint32_t* dst, uint64_t count, int saturation);

// ---- alpha-merging copy: the source drawn onto a destination that keeps its own alpha
// One row at opacity 0..256 (clamped): new alpha A_d + o·(A_s - A_d·A_s/255), colours moved toward
// the source by its share of the new alpha, clamped to 0..255.
void mergeRow(const PixelTables& tables, uint32_t* dst, const uint32_t* src, int count, int opacity);
// One row whose destination alpha is first scaled by factor/256 (factor clamped to 0..256) and
// stored, then merged at full opacity.
void mergeRowFaded(const PixelTables& tables, uint32_t* dst, const uint32_t* src, int count, int factor);
// The whole source image drawn at (x, y) of the destination image (clipped; the base pixels of
// both); the destination's hasAlpha becomes 1. Tables built on demand.
void mergeCgOnto(CgObject& dst, const CgObject& src, int x, int y, int opacity);
// The same with the covered destination alpha first scaled by factor/256.
void mergeCgOntoFaded(CgObject& dst, const CgObject& src, int x, int y, int factor);

}  // namespace gfx
