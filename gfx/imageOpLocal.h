// What the files of the image operation command share: its argument ids, the record of one
// command's resolved objects and values, and the operations of each selector family.
#pragma once

#include <cstdint>

#include "gfx/cgBuffer.h"

namespace core {
struct ObjectNode;
}

namespace gfx::imageop {

constexpr int CG_IMAGE_OP = 2;
constexpr int MAX_DESTINATIONS = 3;

// Argument ids of CG_IMAGE_OP.
enum ImageOpArg : int {
    O_SOURCE = 0, O_DESTINATION = 1, O_DESTINATION2 = 2, O_DESTINATION3 = 3,
    O_SOURCE_NUMBER = 4, O_DESTINATION_NUMBER = 5,   // 6, 7: numbers of destinations 2 and 3
    O_VALUE = 9, O_VALUE2 = 10, O_TEXT = 11,
    O_X0 = 12, O_Y0 = 13, O_X1 = 14, O_Y1 = 15, O_WIDTH = 16, O_HEIGHT = 17,
    O_X0_HUNDREDTHS = 18, O_Y0_HUNDREDTHS = 19, O_X1_HUNDREDTHS = 20, O_Y1_HUNDREDTHS = 21,
    O_WIDTH_HUNDREDTHS = 22, O_HEIGHT_HUNDREDTHS = 23,
    // selectors
    S_SCALE_NEAREST = 24, S_SCALE_BILINEAR = 25, S_SCALE_BICUBIC = 26, S_SCALE_POOL = 27, S_SCALE_WEIGHTED = 28,
    S_ROTATE = 29, S_ROTATE_SMOOTH = 30, S_SATURATION = 31, S_TONE = 32, S_SEPIA = 33,
    S_MERGE = 34, S_MERGE_FADED = 35, S_MIX = 36, S_NOTHING = 37, S_KEEP_DIFFERENT = 38, S_KEEP_EQUAL = 39,
    S_TRIM = 40, S_CANVAS = 41, S_BRIGHTNESS = 42, S_THRESHOLD = 43, S_FLIP = 44, S_MIRROR = 45, S_MOSAIC = 46,
    S_BLUR = 47, S_BLUR_H = 48, S_BLUR_V = 49, S_BOX_BLUR = 50, S_SOFT_SHADOW = 51, S_BOX_SHADOW = 52,
    S_SCATTER = 53, S_WAVE_H = 54, S_WAVE_V = 55, S_WAVE = 56, S_NEGATIVE = 57, S_FILL = 58, S_SET_ALPHA = 59,
    S_FILL_ALPHA = 60, S_ALPHA_RAMP = 61, S_SWIRL = 62, S_FONT_SLOT = 63, S_DRAW_TEXT = 64, S_COPY_ALL = 65,
    S_COPY = 66, S_EXCHANGE = 67, S_EXCHANGE_ALL = 68, S_GPU_UPLOAD = 69, S_GPU_RENDER = 70,
};

// One command: the objects it works on and its evaluated values.
struct ImageOp {
    core::ObjectNode* sourceNode = nullptr;
    CgObject* source = nullptr;
    core::ObjectNode* destNode[MAX_DESTINATIONS] = {};   // null where that destination was not given
    CgObject* dest[MAX_DESTINATIONS] = {};
    int selector = 0;                       // the selector that decided
    int64_t selectorValue = 0;              // its own value
    int64_t value = 0, value2 = 0;          // V and V2 (0 when absent)
    int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;   // the pixel rectangle, defaults applied, not clamped
    int64_t hx0 = 0, hy0 = 0, hx1 = 0, hy1 = 0;  // the same in hundredths
    bool rectGiven = false;                 // any of arguments 12..15 and 18..21 was given
    bool marginGiven[4] = {};               // arguments 12, 13, 14, 15 themselves were given

    // The object a result goes to: the first destination, else the source itself.
    core::ObjectNode* targetNode() const { return destNode[0] ? destNode[0] : sourceNode; }
    CgObject& target() const { return destNode[0] ? *dest[0] : *source; }
};

// ---- helpers (imageOpCommand.cpp)
int reportRange(int argId, int64_t value, int64_t min, int64_t max);   // 101000 with the argument's name
// Makes `object` hold a copy of `from`'s image (whole, with its hasAlpha); a no-op when they are one record.
int copyWholeImage(const CgObject& from, CgObject& object);

// ---- operations (imageOpPixels.cpp); each 0, or -1 after a report
int runScale(ImageOp& op);                  // 24..28
int runRotate(ImageOp& op);                 // 29, 30
int runMerge(ImageOp& op);                  // 34, 35
int runMix(ImageOp& op);                    // 36
int runKeep(ImageOp& op);                   // 38, 39
int runTrim(ImageOp& op);                   // 40
int runCanvas(ImageOp& op);                 // 41

}  // namespace gfx::imageop
