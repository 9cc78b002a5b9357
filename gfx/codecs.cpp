// PNG and WebP adapters: libpng's simplified reader and writer (pixels as B,G,R,A) and libwebp's
// BGRA decoder and encoder. PNG decoding keeps its state per thread between preload and load.
// The simplified writer knows two settings: levels 0..3 write fast (zlib level 3, no row filters),
// 4..9 with libpng's defaults (zlib level 6, adaptive filters).
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "gfx/codecs.h"

namespace gfx {

namespace {

// The PNG being decoded on this thread, from ZTPNG_PRELOAD to ZTPNG_LOAD or ZTPNG_END.
// `opaque` is non-null while a preload is pending.
constinit thread_local png_image pngState = {};

constinit thread_local char versionText[128] = {};

constexpr int PNG_FAST_LEVEL = 3;           // levels up to this write with libpng's fast settings
constexpr uint64_t MAX_IMAGE_BYTES = 0x7fffffff;   // width * height * 4 must fit an int32

void releasePngState() {
    if (pngState.opaque) png_image_free(&pngState);
    pngState = png_image{};
}

bool dimensionsAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= MAX_CODEC_DIMENSION && height <= MAX_CODEC_DIMENSION &&
           width * height * 4 <= MAX_IMAGE_BYTES;
}

}  // namespace

int ZTPNG_PRELOAD(const char* fileName, const uint8_t* data, size_t dataSize, int* width, int* height, int* alphaFlag) {
    releasePngState();
    if (!data || dataSize < 8 || !width || !height || !alphaFlag) return PNG_UNDECODABLE;
    pngState.version = PNG_IMAGE_VERSION;
    // the reader keeps `data`; the caller holds it until ZTPNG_LOAD or ZTPNG_END
    if (!png_image_begin_read_from_memory(&pngState, data, dataSize)) {
        releasePngState();
        return PNG_UNDECODABLE;
    }
    if (!dimensionsAllowed(pngState.width, pngState.height)) {
        releasePngState();
        return PNG_TOO_LARGE;
    }
    *width = static_cast<int>(pngState.width);
    *height = static_cast<int>(pngState.height);
    *alphaFlag = (pngState.format & PNG_FORMAT_FLAG_ALPHA) ? 0 : 1;   // a tRNS chunk counts as alpha
    return PNG_OK;
}

int ZTPNG_LOAD(int alphaFlag, uint8_t* dest, int height, int rowBytes) {
    if (!pngState.opaque) return PNG_FAILED;
    uint64_t minRow = static_cast<uint64_t>(pngState.width) * 4;
    if (!dest || height != static_cast<int>(pngState.height) || rowBytes < 0 || static_cast<uint64_t>(rowBytes) < minRow) {
        releasePngState();
        return PNG_FAILED;
    }
    pngState.format = PNG_FORMAT_BGRA;      // an image without alpha gets alpha 255
    // 16-bit samples without gAMA or sRGB are encoded like 8-bit ones, not linear light
    // (begin_read clears the flags, so they are set here)
    pngState.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    int ok = png_image_finish_read(&pngState, nullptr, dest, rowBytes, nullptr);
    releasePngState();
    return ok ? PNG_OK : PNG_UNDECODABLE;
}

void ZTPNG_END() { releasePngState(); }

int pngWriteFile(std::vector<uint8_t>& out, const uint8_t* bgra, int width, int height, int pitchBytes,
                 int writeAlpha, int level) {
    out.clear();
    if (!bgra || !dimensionsAllowed(width > 0 ? width : 0, height > 0 ? height : 0) ||
        pitchBytes < width * 4)
        return PNG_FAILED;
    try {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.flags = level <= PNG_FAST_LEVEL ? PNG_IMAGE_FLAG_FAST : 0;
        const uint8_t* pixels = bgra;
        int stride = pitchBytes;
        std::vector<uint8_t> bgr;
        if (writeAlpha) {
            image.format = PNG_FORMAT_BGRA;
        } else {
            // the writer takes no filler byte: drop alpha into a packed B,G,R copy
            image.format = PNG_FORMAT_BGR;
            stride = width * 3;
            bgr.resize(static_cast<size_t>(stride) * static_cast<size_t>(height));
            for (int y = 0; y < height; ++y) {
                const uint8_t* src = bgra + static_cast<size_t>(y) * static_cast<size_t>(pitchBytes);
                uint8_t* dst = bgr.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
                for (int x = 0; x < width; ++x) {
                    dst[x * 3] = src[x * 4];
                    dst[x * 3 + 1] = src[x * 4 + 1];
                    dst[x * 3 + 2] = src[x * 4 + 2];
                }
            }
            pixels = bgr.data();
        }
        png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
        out.resize(size);
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, stride, nullptr) || size > out.size()) {
            out.clear();
            return PNG_FAILED;
        }
        out.resize(size);
        return PNG_OK;
    } catch (const std::bad_alloc&) {
        out.clear();
        return PNG_FAILED;
    }
}

int webpGetInfo(const uint8_t* data, size_t size, int* width, int* height) {
    if (!data || size == 0 || !width || !height) return 0;
    int w = 0, h = 0;
    if (!WebPGetInfo(data, size, &w, &h) || !dimensionsAllowed(w > 0 ? w : 0, h > 0 ? h : 0)) return 0;
    *width = w;
    *height = h;
    return 1;
}

int webpDecode(const uint8_t* data, uint8_t* dest, size_t size, int width, int height) {
    int w = 0, h = 0;
    if (!dest || !webpGetInfo(data, size, &w, &h) || w != width || h != height) return 0;
    size_t destSize = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    return WebPDecodeBGRAInto(data, size, dest, destSize, width * 4) ? 1 : 0;
}

size_t webpEncode(const uint8_t* bgra, uint8_t** output, int width, int height, int method, int quality) {
    if (!output) return 0;
    *output = nullptr;
    if (!bgra || !dimensionsAllowed(width > 0 ? width : 0, height > 0 ? height : 0)) return 0;
    if (width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) return 0;   // refused before any pixel is read
    WebPConfig config;
    if (!WebPConfigInit(&config)) return 0;
    config.method = std::clamp(method, 0, 6);
    if (quality < 0) {
        config.lossless = 1;
        config.exact = 1;                    // lossless keeps the colour under transparent pixels too
        config.quality = 100;
    } else {
        config.quality = static_cast<float>(std::min(quality, 100));
    }
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return 0;
    picture.use_argb = config.lossless;
    picture.width = width;
    picture.height = height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    size_t length = 0;
    if (WebPPictureImportBGRA(&picture, bgra, width * 4)) {
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &writer;
        if (WebPEncode(&config, &picture)) {
            *output = writer.mem;
            length = writer.size;
        }
    }
    WebPPictureFree(&picture);
    if (!*output) WebPMemoryWriterClear(&writer);
    return length;
}

void webpFree(uint8_t* output) { WebPFree(output); }

const char* codecLibraryVersions() {
    int v = WebPGetDecoderVersion();
    std::string text = std::string("libpng ") + png_get_libpng_ver(nullptr) + ", libwebp " + std::to_string((v >> 16) & 0xff) +
                       "." + std::to_string((v >> 8) & 0xff) + "." + std::to_string(v & 0xff);
    size_t n = std::min(text.size(), sizeof(versionText) - 1);
    std::memcpy(versionText, text.data(), n);
    versionText[n] = '\0';
    return versionText;
}

}  // namespace gfx
