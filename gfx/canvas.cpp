// Canvas operations: installing a new pixel buffer, resizing the canvas by margins and trimming
// to the bounding box of the pixels above an alpha threshold.
#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "gfx/filtersLocal.h"
#include "platform/platform.h"

namespace gfx {

namespace {

// The buffer must hold at least width × height words before any row is read from it.
bool hasPixels(const CgObject& object) {
    return object.basePixels.data() && object.width > 0 && object.height > 0 &&
           object.basePixels.wordCount >= uint64_t(object.width) * uint64_t(object.height);
}

// Copies the w × h block at (sx, sy) of the object's image to (dx, dy) of `to` (toWidth wide).
void copyBlock(const CgObject& from, int64_t sx, int64_t sy, uint32_t* to, int64_t toWidth, int64_t dx, int64_t dy,
               int64_t w, int64_t h) {
    // Callers keep the block inside both images; each row is copied as w pixels of 4 bytes.
    for (int64_t y = 0; y < h; y++)
        std::memcpy(to + (dy + y) * toWidth + dx, from.basePixels.data() + (sy + y) * from.width + sx, size_t(w) * 4);
}

}  // namespace

int checkNewCgSize(int64_t width, int64_t height) {
    if (width >= 1 && height >= 1 && width <= CG_MAX_WIDTH && height <= CG_MAX_HEIGHT) return 0;
    // The size is clamped to the 32-bit range so it fits the %d fields of the message.
    int64_t shownWidth = std::clamp<int64_t>(width, INT32_MIN, INT32_MAX), shownHeight = std::clamp<int64_t>(height, INT32_MIN, INT32_MAX);
    core::showSystemMessage(nullptr, platform::fromUtf8("ＣＧサイズが大きすぎます。X=%d, Y=%d", core::MESSAGE_CODE_PAGE).c_str(),
                              shownWidth, shownHeight);
    return core::reportError(100010, 1);
}

// The tone cache was made from the old pixels, so it is dropped. The drawn pointer moves to the
// new base buffer.
void replaceCgPixels(CgObject& object, CgBuffer&& buffer, int32_t width, int32_t height) {
    object.basePixels = std::move(buffer);
    object.pixels = object.basePixels.data();
    object.toneCache = CgBuffer{};
    object.width = object.loadedWidth = width;
    object.height = object.loadedHeight = height;
}

int resizeCanvas(CgObject& object, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    // An object without pixels counts as 0 × 0, so the margins alone set the new size.
    const int64_t oldWidth = hasPixels(object) ? object.width : 0, oldHeight = hasPixels(object) ? object.height : 0;
    // Negative margins crop. For example, a width of 100 with left −10 and right 20 gives 110.
    const int64_t width = oldWidth + left + right, height = oldHeight + top + bottom;
    if (width <= 0 || height <= 0) {
        core::showSystemMessage(nullptr, platform::fromUtf8("リサイズ後のサイズが不正です。", core::MESSAGE_CODE_PAGE).c_str());
        return -1;
    }
    if (checkNewCgSize(width, height) < 0) return -1;
    const int32_t newWidth = int32_t(width), newHeight = int32_t(height);
    CgBuffer buffer;
    if (allocateCgPixels(buffer, newWidth, newHeight, nullptr) < 0) return -1;
    uint32_t* out = buffer.data();
    // The fill also covers the spare row and pixel after the image.
    std::fill(out, out + (uint64_t(width) * uint64_t(height) + uint64_t(width) + 1), TRANSPARENT_FILL);
    // the part of the old image that lands inside the new canvas
    int64_t dx0 = std::max<int64_t>(left, 0), dy0 = std::max<int64_t>(top, 0);
    // In the 100-wide example with left −10, dx0 = 0 and dx1 = min(90, 110) = 90. The copy then
    // starts at source column 10.
    int64_t dx1 = std::min<int64_t>(left + oldWidth, width), dy1 = std::min<int64_t>(top + oldHeight, height);
    if (dx1 > dx0 && dy1 > dy0)
        copyBlock(object, dx0 - left, dy0 - top, out, width, dx0, dy0, dx1 - dx0, dy1 - dy0);
    replaceCgPixels(object, std::move(buffer), newWidth, newHeight);
    // Added margins are transparent fill, so the image now carries alpha.
    if (left > 0 || right > 0 || top > 0 || bottom > 0) object.hasAlpha = 1;
    return 0;
}

int trimByAlpha(CgObject& object, int32_t threshold, int sideFlags) {
    // Only the four low flag bits choose sides; with none set, nothing is trimmed.
    if (!hasPixels(object) || (sideFlags & 0xF) == 0) return 0;
    const int64_t w = object.width, h = object.height;
    const uint32_t* px = object.basePixels.data();
    int64_t top = h, bottom = -1, leftmost = w, rightmost = -1;
    for (int64_t y = 0; y < h; y++) {
        const uint32_t* row = px + y * w;
        int64_t first = -1, last = -1;
        for (int64_t x = 0; x < w; x++)
            if (int64_t(row[x] >> 24) > threshold) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        top = std::min(top, y);
        bottom = y;
        leftmost = std::min(leftmost, first);
        rightmost = std::max(rightmost, last);
    }
    if (bottom < 0) return 0;               // no pixel above the threshold: nothing to trim to
    // A side that is not chosen keeps the full extent of the image.
    int64_t x0 = (sideFlags & TRIM_LEFT) ? leftmost : 0, x1 = (sideFlags & TRIM_RIGHT) ? rightmost : w - 1;
    int64_t y0 = (sideFlags & TRIM_TOP) ? top : 0, y1 = (sideFlags & TRIM_BOTTOM) ? bottom : h - 1;
    int64_t newWidth = x1 - x0 + 1, newHeight = y1 - y0 + 1;
    // When the size is unchanged, the old buffer is kept and nothing is copied.
    if (newWidth == w && newHeight == h) return 0;
    CgBuffer buffer;
    if (allocateCgPixels(buffer, int32_t(newWidth), int32_t(newHeight), nullptr) < 0) return -1;
    copyBlock(object, x0, y0, buffer.data(), newWidth, 0, 0, newWidth, newHeight);
    // The copy fills only the image itself, so the spare row and pixel are zeroed here.
    std::memset(buffer.data() + newWidth * newHeight, 0, size_t(newWidth + 1) * 4);
    replaceCgPixels(object, std::move(buffer), int32_t(newWidth), int32_t(newHeight));
    return 0;
}

}  // namespace gfx
