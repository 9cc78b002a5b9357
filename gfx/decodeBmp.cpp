// BMP decoder: uncompressed bottom-up files of 1, 4, 8, 24 and 32 bits (32-bit files also with the
// usual B, G, R, A bit fields). Palettes of up to 256 entries, read only from bytes in the file.
#include <cstring>

#include "core/errors.h"
#include "gfx/imageDecoders.h"

namespace gfx {

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr size_t INFO_HEADER_SIZE = 40;     // the smallest information header read
constexpr uint32_t MIN_PIXEL_OFFSET = 11;   // smaller pixel offsets are refused as they always were
constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

uint16_t u16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Bit fields of a 32-bit file are read only when they name the bytes B, G, R (and A) in order,
// which is the layout the buffer has anyway.
bool standardBitFields(ImageBytes file, uint32_t infoSize) {
    size_t at = FILE_HEADER_SIZE + INFO_HEADER_SIZE;          // masks follow a 40-byte header, or lie in a longer one
    if (at + 12 > file.size) return false;
    const uint8_t* m = file.data + at;
    if (u32At(m) != 0x00FF0000u || u32At(m + 4) != 0x0000FF00u || u32At(m + 8) != 0x000000FFu) return false;
    if (infoSize >= 56 && at + 16 <= file.size) {
        uint32_t alphaMask = u32At(m + 12);
        return alphaMask == 0xFF000000u || alphaMask == 0;
    }
    return true;
}

}  // namespace

int decodeBmp(CgObject& object, ImageBytes file, const char* fileName) {
    if (file.size < 2 || file.data[0] != 'B' || file.data[1] != 'M') return core::reportError(ERROR_BMP_SIGNATURE, 1, fileName);
    if (file.size < FILE_HEADER_SIZE + INFO_HEADER_SIZE) return core::reportError(ERROR_BMP_SIGNATURE, 1, fileName);
    const uint8_t* h = file.data;
    uint32_t pixelOffset = u32At(h + 10);
    if (pixelOffset < MIN_PIXEL_OFFSET) return core::reportError(ERROR_BMP_PIXEL_OFFSET, 1, fileName);
    uint32_t infoSize = u32At(h + 14);
    int32_t width = static_cast<int32_t>(u32At(h + 18));
    int32_t height = static_cast<int32_t>(u32At(h + 22));
    uint16_t bits = u16At(h + 28);
    uint32_t compression = u32At(h + 30);
    uint32_t colorsUsed = u32At(h + 46);

    if (width <= 0 || width > CG_MAX_WIDTH) return core::reportError(ERROR_IMAGE_SIZE, 1, fileName);
    if (height < 0) return core::reportError(ERROR_BMP_TOP_DOWN, 1, fileName);
    if (height == 0 || height > CG_MAX_HEIGHT) return core::reportError(ERROR_IMAGE_SIZE, 1, fileName);
    if (infoSize < INFO_HEADER_SIZE) return core::reportError(ERROR_BMP_FORMAT, 1, fileName);
    bool formatOk = false;
    switch (bits) {
    case 1: case 4: case 8: case 24: formatOk = compression == BI_RGB; break;
    case 32: formatOk = compression == BI_RGB || (compression == BI_BITFIELDS && standardBitFields(file, infoSize)); break;
    default: break;
    }
    if (!formatOk) return core::reportError(ERROR_BMP_FORMAT, 1, fileName);

    uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (static_cast<uint64_t>(pixelOffset) + rowBytes * static_cast<uint64_t>(height) > file.size)
        return core::reportError(ERROR_BMP_PIXEL_OFFSET, 1, fileName);

    // The palette: 256 entries, those the file names and holds taken from it, the rest opaque black.
    uint32_t palette[256];
    for (uint32_t& c : palette) c = 0xFF000000u;
    if (bits <= 8) {
        uint64_t count = colorsUsed == 0 ? (1u << bits) : colorsUsed;
        if (count > 256) count = 256;
        uint64_t paletteStart = FILE_HEADER_SIZE + static_cast<uint64_t>(infoSize);
        uint64_t present = paletteStart < file.size ? (file.size - paletteStart) / 4 : 0;
        if (count > present) count = present;
        for (uint64_t i = 0; i < count; i++) palette[i] = u32At(file.data + paletteStart + i * 4) | 0xFF000000u;
    }

    if (allocateImage(object, width, height, fileName) < 0) return -1;
    uint32_t* out = object.basePixels.data();
    for (int32_t j = 0; j < height; j++) {
        const uint8_t* src = file.data + pixelOffset + rowBytes * static_cast<uint64_t>(j);
        uint32_t* dst = out + static_cast<uint64_t>(height - 1 - j) * static_cast<uint64_t>(width);
        switch (bits) {
        case 1:
            for (int32_t x = 0; x < width; x++) dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (int32_t x = 0; x < width; x++) dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
            break;
        case 8:
            for (int32_t x = 0; x < width; x++) dst[x] = palette[src[x]];
            break;
        case 24:
            for (int32_t x = 0; x < width; x++)
                dst[x] = src[x * 3] | src[x * 3 + 1] << 8 | src[x * 3 + 2] << 16 | 0xFF000000u;
            break;
        default:
            std::memcpy(dst, src, static_cast<size_t>(width) * 4);
            break;
        }
    }
    if (bits == 32) object.hasAlpha = 1;
    return 0;
}

}  // namespace gfx
