// CG buffers and the image fields of CG objects. A buffer holds 32-bit pixels, bytes B, G, R, A
// (straight alpha), rows top to bottom without padding, plus one spare row and one spare pixel
// that readers may touch. The layer fields of a CG object are added by the compositor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace core {
struct ObjectNode;
}

namespace gfx {

constexpr int CG_MAX_WIDTH = 8192;
constexpr int CG_MAX_HEIGHT = 8192;
constexpr uint32_t TRANSPARENT_FILL = 0x00808080u;   // every alpha-0 pixel after a load

// A pixel buffer: width × height pixels and the spare row and pixel after them.
struct CgBuffer {
    std::unique_ptr<uint32_t[]> words;      // (W × H + W + 1) words
    uint64_t wordCount = 0;                 // words allocated
    uint32_t* data() const { return words.get(); }
};

constexpr int GIF_MAX_FRAMES = 8192;       // frame records kept per CG object; later frames are parsed only

// One image of a GIF file as read by the decoder (position and size on the canvas, timing).
struct GifFrame {
    uint16_t left = 0, top = 0, width = 0, height = 0;  // pixels, as stored in the file
    uint16_t delay = 0;                     // hundredths of a second, from the control block before it
    uint8_t disposal = 0;                   // disposal method 0..7
    int16_t transparentIndex = -1;          // -1 without transparency
};

enum ContentKind : uint8_t { CONTENT_IMAGE = 0, CONTENT_TEXTURES = 1, CONTENT_EMOTE = 2 };

// A CG object: the record on a node of the CG object tree.
struct CgObject {
    int32_t width = 0, height = 0;          // size of the current pixel buffer
    int32_t loadedWidth = 0, loadedHeight = 0;  // size of the image as last loaded or created
    CgBuffer basePixels;                    // the image as loaded (owner)
    uint32_t* pixels = nullptr;             // the buffer that is drawn (basePixels or the tone copy)
    CgBuffer toneCache;                     // tone-converted copy; freed by every load
    uint8_t hasAlpha = 0;                   // the image carries meaningful alpha
    uint8_t contentKind = CONTENT_IMAGE;    // ContentKind
    uint32_t emoteHandle = 0;               // plug-in player instance for CONTENT_EMOTE
    uint32_t lastLoadTime = 0;              // clock value of the last load
    std::vector<GifFrame> gifFrames;        // the images of a GIF (at most GIF_MAX_FRAMES); cleared by every load
};

// Bytes of an allocation for W × H pixels: W × H × 4 + W × 4 + 4, in 64 bits.
constexpr uint64_t cgAllocationBytes(int64_t width, int64_t height) {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 + static_cast<uint64_t>(width) * 4 + 4;
}

// Resizes `buffer` (or fills an empty one) for width × height; contents not cleared. Width over
// 8192, a negative size or a height over 8192: the "ＣＧサイズが大きすぎます。" box and 100010.
// Out of memory: 100010 when fileName is given, else 104030. 0, or -1 after the report.
int allocateCgPixels(CgBuffer& buffer, int32_t width, int32_t height, const char* fileName);

}  // namespace gfx
