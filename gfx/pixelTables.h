// The pixel lookup tables: fractions, products, clamps, quotients and one table per blend mode.
// They are built once per process before any drawing and are read-only afterwards, so worker
// threads read them without locks.
#pragma once

#include <cstdint>

namespace gfx {

constexpr int BLEND_MODE_COUNT = 19;        // blend modes 0..18

// The per-channel blend modes a layer selects (one byte per layer).
enum BlendMode : uint8_t {
    BLEND_NORMAL = 0, BLEND_ADD = 1, BLEND_SUBTRACT = 2, BLEND_MULTIPLY = 3, BLEND_DIVIDE = 4,
    BLEND_SCREEN = 5, BLEND_LIGHTEN = 6, BLEND_DARKEN = 7, BLEND_DIFFERENCE = 8, BLEND_EXCLUSION = 9,
    BLEND_OVERLAY = 10, BLEND_COLOR_DODGE = 11, BLEND_COLOR_BURN = 12, BLEND_LINEAR_BURN = 13,
    BLEND_HARD_LIGHT = 14, BLEND_SOFT_LIGHT = 15, BLEND_VIVID_LIGHT = 16, BLEND_LINEAR_LIGHT = 17,
    BLEND_PIN_LIGHT = 18,
};

struct PixelTables {
    int16_t fraction256[257][512];          // [a][k + 255] = (a·k) / 256, a 0..256, k -255..256 (truncating)
    int16_t fraction255[257][512];          // [a][k + 255] = (a·k) / 255
    uint8_t mul255[256][256];               // [x][y] = floor(x·y / 255)
    uint8_t addClamp[511];                  // [i] = min(i, 255)
    uint8_t subClamp[511];                  // [i] = max(0, i - 255)
    uint16_t div256[256][256];              // [a][b] = floor(b·256 / a); row 0 zeros
    uint8_t blend[BLEND_MODE_COUNT][256][256];  // [mode][s][d] = B(s, d); [3] is the multiply table
    bool vectorForms;                       // the processor runs the AVX2 row forms
};

// Builds the tables on the first call and returns them; later calls (any thread) return the same
// tables. Never fails.
const PixelTables* buildPixelTables();
// B(s, d) of blend mode `mode` (0..18) computed from its formula (used to fill the tables).
int blendChannel(int mode, int s, int d);

}  // namespace gfx
