// Image sequence files for tests, written byte by byte here (not with the shared format code), so
// that a misreading common to the engine and ztpack shows up; frames are JPEGs of flat colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ztpack/ztpack.h"

namespace seqtest {

// The documented default sequenceKey, 5a1ce347920b6df821b47e39c58013af, written out.
constexpr uint8_t DEFAULT_KEY[16] = {0x5A, 0x1C, 0xE3, 0x47, 0x92, 0x0B, 0x6D, 0xF8,
                                     0x21, 0xB4, 0x7E, 0x39, 0xC5, 0x80, 0x13, 0xAF};

inline void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<char>(v >> (8 * i)));
}
inline void setU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
inline uint32_t getU32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= uint32_t(static_cast<uint8_t>(in[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
}

struct HandFrame {
    std::vector<uint8_t> colour;            // a JPEG, not scrambled
    std::vector<uint8_t> alpha;             // a JPEG or empty
};

// Header, the three tables, then each frame's colour and alpha bytes XORed with key[p % 16].
inline std::string handMadeSequence(const std::vector<HandFrame>& frames, uint32_t alphaFlag, uint32_t a = 0,
                                    uint32_t b = 0, uint32_t c = 0, const uint8_t* key = DEFAULT_KEY) {
    std::string out = "ZSEQ";
    putU32(out, 1);
    putU32(out, static_cast<uint32_t>(frames.size()));
    putU32(out, alphaFlag);
    putU32(out, a);
    putU32(out, b);
    putU32(out, c);
    putU32(out, 0);
    uint32_t offset = static_cast<uint32_t>(32 + 12 * frames.size());
    for (const HandFrame& f : frames) {
        putU32(out, offset);
        offset += static_cast<uint32_t>(f.colour.size() + f.alpha.size());
    }
    for (const HandFrame& f : frames) putU32(out, static_cast<uint32_t>(f.colour.size()));
    for (const HandFrame& f : frames) putU32(out, static_cast<uint32_t>(f.alpha.size()));
    for (const HandFrame& f : frames) {
        for (size_t p = 0; p < f.colour.size(); p++) out.push_back(static_cast<char>(f.colour[p] ^ key[p % 16]));
        for (size_t p = 0; p < f.alpha.size(); p++) out.push_back(static_cast<char>(f.alpha[p] ^ key[p % 16]));
    }
    return out;
}

// A width × height colour JPEG of one colour.
inline std::vector<uint8_t> flatJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b, int quality = 95) {
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = b;
        bgra[i + 1] = g;
        bgra[i + 2] = r;
        bgra[i + 3] = 255;
    }
    std::vector<uint8_t> out;
    ztpack::encodeJpeg(bgra.data(), width, height, 3, quality, out);
    return out;
}

// A width × height colour JPEG of noise: most of its bytes are scan data, so cutting its last
// bytes cuts the scan, not the tables.
inline std::vector<uint8_t> noiseJpeg(int width, int height, uint32_t seed = 7) {
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < bgra.size(); i++) {
        seed = seed * 1103515245u + 12345u;
        bgra[i] = static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint8_t> out;
    ztpack::encodeJpeg(bgra.data(), width, height, 3, 95, out);
    return out;
}

// A width × height greyscale JPEG: value `left` in the columns below `split`, `right` from there on.
inline std::vector<uint8_t> splitGreyJpeg(int width, int height, int split, uint8_t left, uint8_t right) {
    std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = x < split ? left : right;
    std::vector<uint8_t> out;
    ztpack::encodeJpeg(grey.data(), width, height, 1, 95, out);
    return out;
}

}  // namespace seqtest
