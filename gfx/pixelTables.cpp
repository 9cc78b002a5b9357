// The process-wide pixel lookup tables, filled once under a once-flag.
#include "gfx/pixelTables.h"

#include <mutex>

namespace gfx {
namespace {

constinit PixelTables tableStore{};         // zero until built; read-only afterwards
constinit std::once_flag tablesOnce;

void fillTables(PixelTables& t) {
    // the order of building: fractions, products, the mode tables, then the quotients
    for (int a = 0; a <= 256; a++)
        for (int k = -255; k <= 256; k++) {
            t.fraction256[a][k + 255] = static_cast<int16_t>((a * k) / 256);
            t.fraction255[a][k + 255] = static_cast<int16_t>((a * k) / 255);
        }
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++) t.mul255[x][y] = static_cast<uint8_t>(x * y / 255);
    for (int i = 0; i < 511; i++) {
        t.addClamp[i] = static_cast<uint8_t>(i < 255 ? i : 255);
        t.subClamp[i] = static_cast<uint8_t>(i > 255 ? i - 255 : 0);
    }
    for (int mode = 0; mode < BLEND_MODE_COUNT; mode++)
        for (int s = 0; s < 256; s++)
            for (int d = 0; d < 256; d++) t.blend[mode][s][d] = static_cast<uint8_t>(blendChannel(mode, s, d));
    for (int b = 0; b < 256; b++) t.div256[0][b] = 0;
    for (int a = 1; a < 256; a++)
        for (int b = 0; b < 256; b++) t.div256[a][b] = static_cast<uint16_t>(b * 256 / a);
    __builtin_cpu_init();
    t.vectorForms = __builtin_cpu_supports("avx2") != 0;
}

}  // namespace

const PixelTables* buildPixelTables() {
    std::call_once(tablesOnce, [] { fillTables(tableStore); });
    return &tableStore;
}

}  // namespace gfx
