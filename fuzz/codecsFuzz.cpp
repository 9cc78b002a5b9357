// Fuzz target: the PNG and WebP decoders. Images over MAX_PIXELS are refused before the pixel
// buffer is made, so a header announcing a huge image costs nothing.
#include <cstdint>
#include <vector>

#include "gfx/codecs.h"

namespace {
constexpr int64_t MAX_PIXELS = int64_t(4096) * 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int width = 0, height = 0, alphaFlag = 0;
    if (gfx::ZTPNG_PRELOAD("fuzz.png", data, size, &width, &height, &alphaFlag) == gfx::PNG_OK) {
        if (width > 0 && height > 0 && int64_t(width) * height <= MAX_PIXELS) {
            std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
            (void)gfx::ZTPNG_LOAD(alphaFlag, pixels.data(), height, width * 4);
        }
    }
    gfx::ZTPNG_END();

    width = height = 0;
    if (gfx::webpGetInfo(data, size, &width, &height) == 1 && width > 0 && height > 0 &&
        int64_t(width) * height <= MAX_PIXELS) {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        (void)gfx::webpDecode(data, pixels.data(), size, width, height);
    }
    return 0;
}
