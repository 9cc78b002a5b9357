// The 19 blend modes as per-channel formulas B(s, d); the tables are filled from these.
#include <algorithm>
#include <cmath>

#include "gfx/pixelTables.h"

namespace gfx {
namespace {

int clampByte(int v) { return std::clamp(v, 0, 255); }

// Soft light with real arithmetic and truncation: the strength X depends on d, and the shift on
// whether the source lightens a destination above 32.
int softLight(int s, int d) {
    // The strong branch is taken only for a lightening source over a dark destination (d ≤ 32),
    // and there the shift stays 15. s = 128 adds nothing, so the result is d.
    bool strongLight = s >= 128 && d <= 32;
    double root = std::sqrt(static_cast<double>(256 - d));
    // For example, s = 255 and d = 0 gives root 16 and x = 16384 − 16·768 = 4096; then (127·4096)
    // >> 15 = 15, so the result is 15.
    int x = strongLight ? static_cast<int>(16384.0 - root * (768 - 8 * d)) : static_cast<int>(16384.0 - root);
    int shift = (s >= 128 && d > 32) ? 16 : 15;
    return clampByte(d + (((s - 128) * x) >> shift));
}

int vividLight(int s, int d) {
    // With s = 0 the division below would be by zero, so this returns 0.
    if (s == 0) return 0;
    // A dark source burns with twice its value. For example, s = 64 and d = 200 gives (32640 −
    // 65025 + 51000) / 128 = 145.
    if (s < 128) return std::max(0, (510 * s - 65025 + 255 * d) / (2 * s));
    if (s < 255) return std::min(255, 255 * d / (510 - 2 * s));
    return 255;
}

}  // namespace

int blendChannel(int mode, int s, int d) {
    switch (mode) {
    case BLEND_NORMAL: return s;
    case BLEND_ADD: return std::min(255, d + s);
    case BLEND_SUBTRACT: return std::max(0, s - d);
    case BLEND_MULTIPLY: return s * d / 255;
    case BLEND_DIVIDE:
        if (d == 0) return s > 0 ? 255 : 0;
        return std::min(255, 255 * s / d);
    case BLEND_SCREEN: return s + d - s * d / 255;
    case BLEND_LIGHTEN: return std::max(s, d);
    case BLEND_DARKEN: return std::min(s, d);
    case BLEND_DIFFERENCE: return s > d ? s - d : d - s;
    case BLEND_EXCLUSION: return s + d - 2 * (s * d / 255);
    case BLEND_OVERLAY:
        if (d < 128) return 2 * s * d / 255;
        if (d == 128) return s;
        // At d = 255 and s = 255 this is 2 + 253 = 255, so the upper half stays within a byte.
        return 2 * s * (256 - d) / 255 + 2 * d - 257;
    // s is at most 255, so the divisor is at least 1. s = 255 and d = 1 gives 256, clamped to 255.
    case BLEND_COLOR_DODGE: return std::min(255, 256 * d / (256 - s));
    // s + 1 is at least 1, so s = 0 still divides safely.
    case BLEND_COLOR_BURN: return std::max(0, 255 - 256 * (255 - d) / (s + 1));
    case BLEND_LINEAR_BURN: return std::max(0, s + d - 255);
    case BLEND_HARD_LIGHT:
        if (s < 128) return 2 * s * d / 255;
        if (s == 128) return d;
        return 2 * d * (256 - s) / 255 + 2 * s - 257;
    case BLEND_SOFT_LIGHT: return softLight(s, d);
    case BLEND_VIVID_LIGHT: return vividLight(s, d);
    case BLEND_LINEAR_LIGHT: return clampByte(d + 2 * s - 256);
    case BLEND_PIN_LIGHT: return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * s - 255);
    // Any mode number outside the listed ones leaves the destination channel unchanged.
    default: return d;
    }
}

}  // namespace gfx
