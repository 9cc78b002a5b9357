// The tone and saturation conversions of layer pixels (B, G, R changed, A copied).
#include "gfx/pixelOps.h"

namespace gfx {

void applyTone(const uint32_t* src, uint32_t* dst, uint64_t count, uint32_t tone) {
    // one table per colour: x + (((255 - x)·u) >> 7) - ((x·w) >> 7), u the lift above 128, w the
    // drop below it
    uint8_t table[3][256];
    for (int c = 0; c < 3; c++) {
        const int t = static_cast<int>((tone >> (8 * c)) & 0xFF);
        const int u = t >= 128 ? t - 128 : 0, w = t <= 128 ? 128 - t : 0;
        for (int x = 0; x < 256; x++) table[c][x] = static_cast<uint8_t>(x + (((255 - x) * u) >> 7) - ((x * w) >> 7));
    }
    for (uint64_t i = 0; i < count; i++) {
        const uint32_t p = src[i];
        dst[i] = (p & 0xFF000000u) | (static_cast<uint32_t>(table[2][(p >> 16) & 0xFF]) << 16) |
                 (static_cast<uint32_t>(table[1][(p >> 8) & 0xFF]) << 8) | table[0][p & 0xFF];
    }
}

void applySaturation(const uint32_t* src, uint32_t* dst, uint64_t count, int saturation) {
    // 0..256: the layer command and the filter both allow 256 (k = 128, channels moved by their
    // whole distance from the grey)
    const int v = saturation < 0 ? 0 : saturation > 256 ? 256 : saturation;
    for (uint64_t i = 0; i < count; i++) {
        const uint32_t p = src[i];
        int x[3] = {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF)};
        const int g = (x[0] + x[1] + x[2]) / 3;
        if (v < 128) {
            for (int& c : x) c += ((g - c) * (128 - v)) >> 7;
        } else if (v > 128) {
            // lower the factor until no channel leaves 0..255, so the hue stays
            int k = v - 128;
            for (int c : x) {
                if (c == g) continue;
                const int moved = c + ((k * (c - g)) >> 7);
                if (moved > 255 && (255 - c) * 128 / (c - g) < k) k = (255 - c) * 128 / (c - g);
                if (moved < 0 && (-128 * c) / (c - g) < k) k = (-128 * c) / (c - g);
            }
            for (int& c : x) c += (k * (c - g)) >> 7;
        }
        dst[i] = (p & 0xFF000000u) | (static_cast<uint32_t>(x[2]) << 16) | (static_cast<uint32_t>(x[1]) << 8) |
                 static_cast<uint32_t>(x[0]);
    }
}

}  // namespace gfx
