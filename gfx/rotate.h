// Rotation of a whole image about its centre into an image of the same size (the image operation
// command's rotations): 16.16 fixed-point sample positions from a cosine and sine truncated to
// 1/65536, nearest or bilinear sampling, (0, 0, 0, 0) where the turned image does not reach.
#pragma once

#include <cstdint>

namespace gfx {

// Sampling of rotatePixels.
enum RotateMethod : int {
    ROTATE_NEAREST = 11,                    // the pixel at the integer parts of the position; span solved per row
    ROTATE_NEAREST_SCAN = 12,               // the same pixels; each position of the row tested on its own
    ROTATE_BILINEAR = 30,                   // four pixels: the position's and the next destination pixel's
};

// The angle reduced to 0..359 degrees (a negative angle turns the other way round).
int32_t normaliseDegrees(int64_t degrees);
// True when the rotation keeps every pixel (a multiple of 180 degrees, negative ones too).
bool rotationKeepsPixels(int64_t degrees);

// Rotates src (width × height, rows without padding) by `degrees` about (width / 2, height / 2)
// into dst (width × height, must not overlap src). 0 degrees copies, 180 reverses; other angles
// sample src at column B·65536 + C·(x − B) − S·(y − D), row D·65536 + S·(x − B) + C·(y − D) with
// B = width / 2, D = height / 2, C = cos·65536 and S = sin·65536 truncated. Unknown methods sample
// as ROTATE_NEAREST.
void rotatePixels(const uint32_t* src, int32_t width, int32_t height, int64_t degrees, int method, uint32_t* dst);

}  // namespace gfx
