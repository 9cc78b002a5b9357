// CG buffers and the image fields of CG objects. A buffer holds 32-bit pixels, bytes B, G, R, A
// (straight alpha), rows top to bottom without padding, plus one spare row and one spare pixel
// that readers may touch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/sequences.h"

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

// A rectangle of a layer, x0..x1 and y0..y1 inclusive. Empty: x0 = y0 = RECT_EMPTY_LOW,
// x1 = y1 = RECT_EMPTY_HIGH, so that merging a rectangle into it as a bounding box gives that rectangle.
constexpr int64_t RECT_EMPTY_LOW = 999999999;
constexpr int64_t RECT_EMPTY_HIGH = -999999999;
struct LayerRect {
    int64_t x0 = RECT_EMPTY_LOW, y0 = RECT_EMPTY_LOW, x1 = RECT_EMPTY_HIGH, y1 = RECT_EMPTY_HIGH;
    bool empty() const { return x0 > x1 || y0 > y1; }
};

constexpr uint32_t TONE_UNCHANGED = 0x00808080u;
constexpr uint32_t SATURATION_UNCHANGED = 128;
constexpr int16_t OPACITY_FULL = 256;

// A CG object: the record on a node of the CG object tree. The node is a plain layer (its image is
// drawn) or a layer set (its children are composed into its buffer); two nodes may share a record.
struct CgObject {
    // ---- image (loader)
    int32_t width = 0, height = 0;          // size of the current pixel buffer
    int32_t loadedWidth = 0, loadedHeight = 0;  // size of the image as last loaded or created
    CgBuffer basePixels;                    // the image as loaded (owner)
    uint32_t* pixels = nullptr;             // the buffer that is drawn (basePixels or the tone copy)
    CgBuffer toneCache;                     // tone-converted copy; freed by every load
    uint8_t hasAlpha = 0;                   // the image carries meaningful alpha
    uint8_t contentKind = CONTENT_IMAGE;    // ContentKind; only CONTENT_IMAGE is drawn by software
    uint32_t emoteHandle = 0;               // plug-in player instance for CONTENT_EMOTE
    uint32_t lastLoadTime = 0;              // clock value of the last load
    std::vector<GifFrame> gifFrames;        // the images of a GIF (at most GIF_MAX_FRAMES); cleared by every load
    std::unique_ptr<ImageSequence> sequence;  // CG_SEQUENCE_SET's file; freed with the record or by CG_SEQUENCE_RELEASE

    // ---- layer (compositor and layer commands)
    uint8_t isLayerSet = 0;                 // 1: children are composed into this record's buffer
    uint8_t isWindowRoot = 0;               // 1 while the layer set is shown as a window's root
    uint32_t dirtyCountPrevious = 0;        // dirty rectangles added during the previous frame
    uint32_t dirtyCount = 0;                // dirty rectangles added this frame
    LayerRect presentRect;                  // what presentation copies to the screen (empty after each frame)
    LayerRect dirtyRect;                    // what must be recomposed, in this object's coordinates
    uint8_t dirtyRectValid = 0;             // dirtyRect holds a rectangle
    uint8_t presentWholePending = 0;        // the next merge into presentRect makes it the whole image
    uint8_t changedThisFrame = 0;           // something in this layer set changed this frame
    std::string maskLayerName;              // CG object whose B channel is this layer's transition mask
    uint64_t shareCount = 1;                // nodes that use this record
    int64_t userValue1 = 0, userValue2 = 0; // set by the layer command, not used by composition
    int64_t userValue3 = 0, userValue4 = 0, userValue5 = 0;
    int64_t x = 0, y = 0;                   // top-left corner in the parent's coordinates, pixels
    int64_t xHundredths = 0, yHundredths = 0;  // the same in hundredths of a pixel (100·x, 100·y)
    uint32_t saturation = SATURATION_UNCHANGED;  // 128 = unchanged
    uint32_t tone = TONE_UNCHANGED;         // 0x00808080 = unchanged
    uint8_t drawFlag = 1;                   // kept for the GPU renderer
    int16_t opacity = OPACITY_FULL;         // 0 (invisible) .. 256 (full)
    int16_t maskProgress = 256;             // transition progress 0..256
    int16_t maskSoftness = 0;               // transition edge softness 0..256 (256 = hard edge)
    uint8_t blendMode = 0;                  // 0..18 drawn; other values stored and drawn as 0
    uint8_t visible = 1;                    // 0 hides the layer
    uint64_t toneCacheFrame = 0;            // frame number at which toneCache was last made
    uint32_t toneCacheTone = TONE_UNCHANGED;           // the tone toneCache was made with
    uint32_t toneCacheSaturation = SATURATION_UNCHANGED;  // the saturation toneCache was made with
    uint8_t reuseBuffer = 0;                // scaling into this object keeps a larger existing buffer
    // stored for the GPU renderer and copied with the layer's attributes; software drawing ignores them
    int64_t scaleX = 10000, scaleY = 10000; // hundredths of a percent
    int64_t rotationCenterX = 0, rotationCenterY = 0;
    float rotationAngle1 = 0, rotationAngle2 = 0, rotationAngle3 = 0;  // hundredths of a degree
    uint32_t gpuSaturation = SATURATION_UNCHANGED;
    uint32_t gpuTone = TONE_UNCHANGED;
    uint8_t storedByte = 0;
    std::string crossFadePartnerName;       // layer the GPU renderer cross-fades this one with
    uint16_t crossFadeRatio = 0;            // 0..256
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
