// The alpha-merging copy between CG objects (the merge selectors of the image operation command):
// the destination keeps its own alpha, which grows by the source's share.
#include <algorithm>

#include "gfx/cgBuffer.h"
#include "gfx/pixelOps.h"
#include "gfx/pixelTables.h"

namespace gfx {
namespace {

inline uint8_t clampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// One pixel at opacity o. The source share c = 256·A_s / A exceeds 256 when the new alpha is
// below the source's (partial opacity), so the colours are clamped.
inline void mergePixel(const PixelTables& t, uint8_t* d, const uint8_t* s, int o) {
    const int ad = d[3], as = s[3];
    const int a = (ad + ((o * (as - t.mul255[ad][as])) >> 8)) & 0xFF;
    const int64_t c = t.div256[a][as];
    for (int k = 0; k < 3; k++) {
        const int64_t diff = s[k] - d[k];
        d[k] = clampByte(o == 256 ? d[k] + ((c * diff) >> 8) : d[k] + ((c * o * diff) >> 16));
    }
    d[3] = static_cast<uint8_t>(a);
}

// The clipped overlap of src placed at (x, y) on dst; false when empty or either has no pixels.
struct Overlap {
    int dstX, dstY, srcX, srcY, width, height;
};
bool overlapOf(const CgObject& dst, const CgObject& src, int x, int y, Overlap& r) {
    if (!dst.basePixels.data() || !src.basePixels.data()) return false;
    if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0) return false;
    // the recorded sizes must fit the buffers the pixels are read from and written to
    if (static_cast<uint64_t>(dst.width) * static_cast<uint64_t>(dst.height) > dst.basePixels.wordCount) return false;
    if (static_cast<uint64_t>(src.width) * static_cast<uint64_t>(src.height) > src.basePixels.wordCount) return false;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + src.width, dst.width);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + src.height, dst.height);
    if (x1 <= x0 || y1 <= y0) return false;
    r = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x0 - x), static_cast<int>(y0 - y),
         static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    return true;
}

template <class RowFn> void mergeRows(CgObject& dst, const CgObject& src, int x, int y, RowFn row) {
    dst.hasAlpha = 1;
    Overlap r;
    if (!overlapOf(dst, src, x, y, r)) return;
    for (int j = 0; j < r.height; j++) {
        uint32_t* d = dst.basePixels.data() + static_cast<uint64_t>(r.dstY + j) * static_cast<uint64_t>(dst.width) + r.dstX;
        const uint32_t* s = src.basePixels.data() + static_cast<uint64_t>(r.srcY + j) * static_cast<uint64_t>(src.width) + r.srcX;
        row(d, s, r.width);
    }
}

}  // namespace

void mergeRow(const PixelTables& tables, uint32_t* dst, const uint32_t* src, int count, int opacity) {
    const int o = std::clamp(opacity, 0, 256);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    for (int i = 0; i < count; i++) mergePixel(tables, d + 4 * i, s + 4 * i, o);
}

void mergeRowFaded(const PixelTables& tables, uint32_t* dst, const uint32_t* src, int count, int factor) {
    const int f = std::clamp(factor, 0, 256);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    for (int i = 0; i < count; i++) {
        d[4 * i + 3] = static_cast<uint8_t>((f * d[4 * i + 3]) >> 8);
        mergePixel(tables, d + 4 * i, s + 4 * i, 256);
    }
}

void mergeCgOnto(CgObject& dst, const CgObject& src, int x, int y, int opacity) {
    const PixelTables& t = *buildPixelTables();
    mergeRows(dst, src, x, y, [&](uint32_t* d, const uint32_t* s, int n) { mergeRow(t, d, s, n, opacity); });
}

void mergeCgOntoFaded(CgObject& dst, const CgObject& src, int x, int y, int factor) {
    const PixelTables& t = *buildPixelTables();
    mergeRows(dst, src, x, y, [&](uint32_t* d, const uint32_t* s, int n) { mergeRowFaded(t, d, s, n, factor); });
}

}  // namespace gfx
