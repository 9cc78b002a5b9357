// The decoders behind the image loader, one per file format. Each one checks the file's sizes and
// offsets against its length before reading, sets the object's width and height, allocates the
// buffer and fills it in the CG buffer layout; the loader applies the transparent fill afterwards.
// Each returns 0, or -1 after it reported the failure (numbered error or message box).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/cgBuffer.h"

namespace gfx {

// The bytes of one image file.
struct ImageBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Error numbers of the image loader.
enum ImageError : int {
    ERROR_CG_MEMORY = 100010,               // CG too large or out of memory
    ERROR_NOT_IMAGE = 100030,               // file type without a decoder
    ERROR_BMP_SIGNATURE = 100070,           // not "BM" (or no complete header)
    ERROR_BMP_PIXEL_OFFSET = 100080,        // pixel data not inside the file
    ERROR_BMP_FORMAT = 100090,              // bit count or compression not read
    ERROR_IMAGE_SIZE = 100091,              // width or height out of range
    ERROR_BMP_TOP_DOWN = 100092,            // negative BMP height
    ERROR_PNG = 100200,
    ERROR_JPEG = 100210,
    ERROR_GIF = 100215,
    ERROR_PSD = 100220,
    ERROR_NO_MEMORY = 104030,               // out of memory without a CG file name
};

constexpr uint32_t ZCG_HEADER_SIZE = 56;    // bytes before the first part
constexpr int ZCG_MAX_METHOD = 3;           // 0 stored, 1 zlib, 2 Snappy, 3 WebP

// Sets width and height of `object`, allocates its base buffer and points `pixels` at it.
int allocateImage(CgObject& object, int32_t width, int32_t height, const char* fileName);
// A message box with an empty caption; `utf8Format` is converted to the message code page.
void showImageMessage(const char* utf8Format);
void showImageMessage(const char* utf8Format, const char* text);

int decodeBmp(CgObject& object, ImageBytes file, const char* fileName);
int decodePng(CgObject& object, ImageBytes file, const char* fileName);
int decodeJpeg(CgObject& object, ImageBytes file, const char* fileName);
// GIF: the first image on its canvas; object.gifFrames gets a record per image (at most GIF_MAX_FRAMES).
int decodeGif(CgObject& object, ImageBytes file, const char* fileName);
int decodeWebp(CgObject& object, ImageBytes file, const char* fileName);
int decodeZcg(CgObject& object, ImageBytes file, const char* fileName);   // halves on the worker pool
int decodePsd(CgObject& object, ImageBytes file, const char* fileName);   // always refused (100220)
int decodePsb(CgObject& object, ImageBytes file, const char* fileName);   // the 2 × 2 placeholder

}  // namespace gfx
