// Small CG objects for the filter, canvas and scaler tests: built from pixel lists, read back as
// pixel lists, pixels written as B, G, R, A.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/cgBuffer.h"

namespace filtertest {

using Pixels = std::vector<uint32_t>;

constexpr uint32_t px(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }
constexpr uint32_t blueOf(uint32_t p) { return p & 0xFF; }
constexpr uint32_t alphaOf(uint32_t p) { return p >> 24; }

// A width × height object holding `pixels` (row by row).
inline gfx::CgObject makeObject(int32_t width, int32_t height, const Pixels& pixels, uint8_t hasAlpha = 0) {
    gfx::CgObject o;
    EXPECT_EQ(pixels.size(), size_t(width) * size_t(height));
    EXPECT_EQ(gfx::allocateCgPixels(o.basePixels, width, height, nullptr), 0);
    for (size_t i = 0; i < pixels.size(); i++) o.basePixels.data()[i] = pixels[i];
    o.pixels = o.basePixels.data();
    o.width = o.loadedWidth = width;
    o.height = o.loadedHeight = height;
    o.hasAlpha = hasAlpha;
    return o;
}

// Pixels whose blue channel holds the listed values (G = R = 0, A = 255).
inline Pixels blues(const std::vector<uint32_t>& values) {
    Pixels out;
    for (uint32_t v : values) out.push_back(px(v, 0, 0, 255));
    return out;
}

inline Pixels pixelsOf(const gfx::CgObject& o) {
    return Pixels(o.basePixels.data(), o.basePixels.data() + size_t(o.width) * size_t(o.height));
}

inline std::vector<uint32_t> bluesOf(const gfx::CgObject& o) {
    std::vector<uint32_t> out;
    for (uint32_t p : pixelsOf(o)) out.push_back(blueOf(p));
    return out;
}

inline std::string hex(const Pixels& pixels) {
    std::string s;
    char buf[16];
    for (uint32_t p : pixels) {
        std::snprintf(buf, sizeof buf, "%08X ", p);
        s += buf;
    }
    return s;
}

// A deterministic image of w × h varied pixels (all four channels).
inline Pixels noise(int32_t width, int32_t height, uint32_t seed) {
    Pixels out(size_t(width) * size_t(height));
    uint32_t s = seed * 2654435761u + 1;
    for (uint32_t& p : out) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        p = s;
    }
    return out;
}

}  // namespace filtertest
