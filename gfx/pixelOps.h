// Pixel operations shared by the compositor, the filters and the image commands. This file holds
// the colour conversions the filters need; the row drawing and the tables build on it.
#pragma once

#include <cstdint>

namespace gfx {

// Tone conversion of `count` pixels (tone 0x00RRGGBB, neutral 0x00808080); src may equal dst.
void applyTone(const uint32_t* src, uint32_t* dst, uint64_t count, uint32_t tone);
// Saturation conversion of `count` pixels (0..255, neutral 128); src may equal dst.
void applySaturation(const uint32_t* src, uint32_t* dst, uint64_t count, int saturation);

}  // namespace gfx
