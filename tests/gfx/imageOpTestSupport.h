// Helpers of the image operation tests: small test pictures written as PNG files into the game
// folder, script runs that load them into layers, reading a layer's image back, and the comparison
// of an image with a reference PNG in tests/data/golden/ (ZETHRA_UPDATE_GOLDEN=1 writes it instead).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/objectTree.h"
#include "fs/fs.h"
#include "gfx/cgBuffer.h"
#include "gfx/codecs.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "support/scriptHarness.h"
#include "support/testSupport.h"

namespace imageoptest {

// An image as 0xAARRGGBB words, rows top to bottom.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Picture& o) const { return width == o.width && height == o.height && px == o.px; }
};

inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
inline int channel(uint32_t p, int c) { return int(p >> (8 * c) & 0xFF); }   // 0 B, 1 G, 2 R, 3 A

// The main test picture: 16 × 12, opaque, every pixel different (R by column, G by row, B mixed).
inline Picture pattern(int width = 16, int height = 12) {
    Picture p{width, height, {}};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            p.px.push_back(argb(255, uint32_t(x * 255 / std::max(1, width - 1)), uint32_t(y * 255 / std::max(1, height - 1)),
                                uint32_t((x * 37 + y * 59) & 0xFF)));
    return p;
}
// A picture with a soft round spot: alpha falls from 255 in the middle to 0 at the edges.
inline Picture spot(int width = 16, int height = 12) {
    Picture p{width, height, {}};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int dx = 2 * x - (width - 1), dy = 2 * y - (height - 1);
            int d2 = dx * dx + dy * dy, r2 = (height - 1) * (height - 1);
            uint32_t a = d2 >= r2 ? 0 : uint32_t(255 - 255 * d2 / r2);
            p.px.push_back(argb(a, 40, uint32_t(120 + x * 8), uint32_t(200 - y * 10)));
        }
    return p;
}
inline Picture solid(int width, int height, uint32_t pixel) {
    return Picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), pixel)};
}

inline std::string pngOf(const Picture& p, bool alpha) {
    std::vector<uint8_t> out;
    EXPECT_EQ(gfx::pngWriteFile(out, reinterpret_cast<const uint8_t*>(p.px.data()), p.width, p.height, p.width * 4,
                                alpha ? 1 : 0, 6),
              0);
    return std::string(out.begin(), out.end());
}

// Options that put the pictures into the game folder as NAME.png (alpha kept when `alpha`).
struct PictureFile {
    std::string name;
    Picture picture;
    bool alpha = false;
};
inline testsupport::ScriptRunOptions withPictures(const std::vector<PictureFile>& files) {
    testsupport::ScriptRunOptions o;
    o.frameLimit = 10;
    for (const PictureFile& f : files) o.files.push_back({f.name + ".png", pngOf(f.picture, f.alpha)});
    return o;
}
// The usual pictures: src (the pattern), other (the pattern turned upside down), spot (with alpha).
inline testsupport::ScriptRunOptions standardPictures() {
    Picture flipped = pattern();
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++) flipped.px[size_t(y) * 16 + size_t(x)] = pattern().at(x, 11 - y);
    return withPictures({{"src", pattern()}, {"other", flipped}, {"spot", spot(), true}});
}

inline core::ObjectNode* node(const testsupport::ScriptRun& run, const std::string& path, bool set = false) {
    return core::findObject(run.engine->trees.roots[core::CG_TREE], path, set ? core::FIND_GROUP : core::FIND_LEAF);
}
inline gfx::CgObject* record(const testsupport::ScriptRun& run, const std::string& path, bool set = false) {
    return gfx::cgPayload(node(run, path, set));
}
// The image a record holds (empty when it has none).
inline Picture imageOf(const gfx::CgObject* r) {
    Picture p;
    if (!r || !r->basePixels.data() || r->width <= 0 || r->height <= 0) return p;
    p.width = r->width;
    p.height = r->height;
    p.px.assign(r->basePixels.data(), r->basePixels.data() + size_t(r->width) * size_t(r->height));
    return p;
}
// A picture as loaded: alpha-0 pixels become 0x00808080.
inline Picture asLoaded(Picture p) {
    for (uint32_t& q : p.px)
        if ((q >> 24) == 0) q = gfx::TRANSPARENT_FILL;
    return p;
}

// Pictures side by side in a grid of `columns`, each in a cell of the largest size plus a 2-pixel
// gap; the background is transparent black.
inline Picture tile(const std::vector<Picture>& parts, int columns) {
    int cw = 0, chh = 0;
    for (const Picture& p : parts) {
        cw = std::max(cw, p.width);
        chh = std::max(chh, p.height);
    }
    cw += 2;
    chh += 2;
    const int rows = (int(parts.size()) + columns - 1) / columns;
    Picture out = solid(cw * columns, chh * rows, 0);
    for (size_t k = 0; k < parts.size(); k++) {
        const int ox = int(k % size_t(columns)) * cw + 1, oy = int(k / size_t(columns)) * chh + 1;
        for (int y = 0; y < parts[k].height; y++)
            for (int x = 0; x < parts[k].width; x++) out.px[size_t(oy + y) * size_t(out.width) + size_t(ox + x)] = parts[k].at(x, y);
    }
    return out;
}

// `image` equals tests/data/golden/NAME.png (alpha-0 pixels compared by alpha only).
inline void expectGolden(const Picture& image, const std::string& name) {
    const std::string path = std::string(ZETHRA_SOURCE_DIR) + "/tests/data/golden/" + name + ".png";
    ASSERT_GT(image.width, 0) << name;
    if (std::getenv("ZETHRA_UPDATE_GOLDEN")) {
        std::string png = pngOf(image, true);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        return;
    }
    std::string png = testsupport::readFile(path);
    ASSERT_FALSE(png.empty()) << "no reference " << path << " (ZETHRA_UPDATE_GOLDEN=1 writes it)";
    testsupport::EngineScope scope;          // the decoder reports through an engine
    gfx::CgObject ref;
    ASSERT_EQ(gfx::decodeCgImage(ref, reinterpret_cast<const uint8_t*>(png.data()), png.size(), fs::TYPE_PNG, "ref"), 0);
    ASSERT_EQ(ref.width, image.width) << name;
    ASSERT_EQ(ref.height, image.height) << name;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            uint32_t a = image.at(x, y), b = ref.pixels[size_t(y) * size_t(ref.width) + size_t(x)];
            bool same = a == b || ((a >> 24) == 0 && (b >> 24) == 0);
            if (!same && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(differing, 0) << name << ": first difference at (" << firstX << ", " << firstY << ")";
}

}  // namespace imageoptest
