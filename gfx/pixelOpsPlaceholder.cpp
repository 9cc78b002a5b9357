// Placeholder: copies until the colour conversions are written.
#include "gfx/pixelOps.h"

namespace gfx {

void applyTone(const uint32_t* src, uint32_t* dst, uint64_t count, uint32_t) {
    for (uint64_t i = 0; i < count; i++) dst[i] = src[i];
}
void applySaturation(const uint32_t* src, uint32_t* dst, uint64_t count, int) {
    for (uint64_t i = 0; i < count; i++) dst[i] = src[i];
}

}  // namespace gfx
