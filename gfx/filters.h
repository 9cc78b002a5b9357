// Image filters and canvas operations on CG objects: the filter table of the image operation
// command (blurs, colour changes, geometry, fills, copies), the canvas resize and the trim to the
// alpha bounding box. Every routine reads the object's base pixels and installs a new buffer; the
// object is unchanged when it fails before that. Exact integer arithmetic throughout.
#pragma once

#include <cstdint>

#include "gfx/cgBuffer.h"

namespace gfx {

// Filter codes (applyFilter); the numbers the image operation command uses.
enum FilterCode : int {
    FILTER_BRIGHTNESS = 1,                  // each colour + p - 128, clamped
    FILTER_WEIGHTED_BLUR = 2,               // radius max(1, p), weighted kernel, rows then columns
    FILTER_BOX_BLUR_H = 3,                  // moving average along rows, radius max(1, p)
    FILTER_BOX_BLUR_V = 4,                  // the same along columns
    FILTER_BOX_BLUR = 5,                    // rows then columns
    FILTER_SOFT_SHADOW = 6,                 // black, alpha = weighted blur of alpha
    FILTER_BOX_SHADOW = 7,                  // black, alpha = box blur of alpha
    FILTER_COPY_ATTRIBUTES = 8,             // copy of the rectangle and the layer attributes
    FILTER_COPY = 9,                        // copy of the rectangle
    FILTER_SCATTER = 10,                    // p / 2 passes of random 2 x 2 colour reorderings
    FILTER_MIRROR = 11,                     // left-right
    FILTER_TONE = 12,                       // applyTone with p
    FILTER_THRESHOLD = 19,                  // white where B + G + R >= 3p, else black
    FILTER_MOSAIC = 20,                     // blocks of max(1, p), a block edge on the centre
    FILTER_WAVE_H = 21,                     // columns shifted by a sine of the row
    FILTER_WAVE_V = 22,                     // rows shifted by a cosine of the column
    FILTER_WAVE_HV = 23,                    // both
    FILTER_FILL_COLOUR = 24,                // every pixel 0xRRGGBB, A = 255
    FILTER_FILL_ALPHA = 25,                 // every A = low byte of p
    FILTER_FILL_PIXEL = 26,                 // every pixel p (0xAARRGGBB)
    FILTER_ALPHA_RAMP = 27,                 // A scaled by a ramp between two columns
    FILTER_NEGATIVE = 28,                   // colours 255 - x
    FILTER_SATURATION = 30,                 // applySaturation with p
    FILTER_FLIP = 38,                       // top-bottom
    FILTER_SEPIA = 39,                      // fixed sepia weights
    FILTER_SWIRL = 40,                      // rotation falling from p / 10 degrees at the centre
};
constexpr int FILTER_CODE_LIMIT = 41;       // codes are below this

// An inclusive rectangle of pixels; empty when x1 < x0 or y1 < y0.
struct PixelRect {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// Where random choices come from: the engine's generator in a game, a fixed sequence in tests.
struct RandomSource {
    uint32_t (*next)(void* context) = nullptr;   // the next 32-bit random value
    void* context = nullptr;
};

// The values of one filter call.
struct FilterArgs {
    int32_t value = 0;                      // p: level, radius, colour, tone, amplitude, first ramp column
    int32_t value2 = 0;                     // wave phase in degrees; second ramp column
    RandomSource random;                    // scatter only
};

// ---- filters
// Applies filter `code` to `rect` (clipped to the image) of source's pixels; the result, a buffer
// of the clipped rectangle's size, replaces target's pixels (target may be source). Wave, ramp
// and swirl take x and y as image coordinates. An empty rectangle, or a source without pixels,
// changes nothing. 0, or -1 after a report (an unknown code, no memory).
int applyFilter(int code, CgObject& source, PixelRect rect, const FilterArgs& args, CgObject& target);
// Filter 8's second half: copies the layer attributes (position, visibility, opacity, blend mode,
// mask, tone, saturation, user values and the values kept for the GPU renderer) of `from` onto
// `to`. Image, size, z-order and the dirty bookkeeping stay (defined with the compositor).
void copyLayerAttributes(const CgObject& from, CgObject& to);

// ---- canvas
// Grows or shrinks the canvas by the four margins (negative margins crop): the new pixels are
// TRANSPARENT_FILL and the old image sits at (left, top). hasAlpha becomes 1 unless every margin
// is <= 0. A new width or height <= 0 shows "リサイズ後のサイズが不正です。" and fails.
// 0, or -1 after the message or an allocation report.
int resizeCanvas(CgObject& object, int32_t left, int32_t right, int32_t top, int32_t bottom);
// Trim sides: each set flag moves that side to the bounding box of the pixels whose A > threshold.
enum TrimSide : int { TRIM_RIGHT = 1, TRIM_LEFT = 2, TRIM_BOTTOM = 4, TRIM_TOP = 8 };
// Crops the object to that bounding box on the flagged sides. With no pixel above the threshold
// (or no flag) the image stays as it is. 0, or -1 after an allocation report.
int trimByAlpha(CgObject& object, int32_t threshold, int sideFlags);
// Installs `buffer` (width × height) as object's pixels: basePixels and pixels point at it, the
// tone copy is freed, width, height and the loaded size become the new size.
void replaceCgPixels(CgObject& object, CgBuffer&& buffer, int32_t width, int32_t height);

}  // namespace gfx
