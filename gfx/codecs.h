// PNG and WebP codec adapters with the call shapes the image loader and the image writer use.
// Pixels cross in the CG buffer layout: B, G, R, A bytes, straight alpha, rows top to bottom.
// Safe to call from several threads at once (decoder state is per thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

enum PngResult { PNG_OK = 0, PNG_UNDECODABLE = 101, PNG_TOO_LARGE = 102, PNG_FAILED = 103 };
constexpr int MAX_CODEC_DIMENSION = 32768;  // widest or tallest image the decoders accept

// Reads the header of a whole PNG file held in memory (its length is given for safety).
// alphaFlag out: 0 when the image has an alpha channel (or a tRNS chunk), 1 when it has none.
// 101 undecodable, 102 wider or taller than MAX_CODEC_DIMENSION or over 2 GiB of pixels.
// `data` stays in use until ZTPNG_LOAD or ZTPNG_END on the same thread.
int ZTPNG_PRELOAD(const char* fileName, const uint8_t* data, size_t dataSize, int* width, int* height, int* alphaFlag);
// Decodes the image of the last preload on this thread into dest (rowBytes >= width * 4);
// 0, 101 for damaged pixel data, 103 without a preload or for a wrong height or short rows.
int ZTPNG_LOAD(int alphaFlag, uint8_t* dest, int height, int rowBytes);
void ZTPNG_END();                           // releases this thread's decoder state; after every preload
// Encodes a complete PNG file into out (the caller writes it); alpha channel when writeAlpha;
// level 0..9 (0..3 fast, 4..9 smaller); pitchBytes between rows. 0 or nonzero.
int pngWriteFile(std::vector<uint8_t>& out, const uint8_t* bgra, int width, int height, int pitchBytes,
                 int writeAlpha, int level);

int webpGetInfo(const uint8_t* data, size_t size, int* width, int* height);   // 1 success, 0 failure
int webpDecode(const uint8_t* data, uint8_t* dest, size_t size, int width, int height);  // 1 success, 0 failure
// Encodes; quality 0..100 lossy, -1 lossless. *output is malloc'd (free with webpFree); returns its length, 0 on failure.
size_t webpEncode(const uint8_t* bgra, uint8_t** output, int width, int height, int method, int quality);
void webpFree(uint8_t* output);

const char* codecLibraryVersions();         // "libpng x, libwebp y" for the notices

}  // namespace gfx
