// GIF decoder on hand-made files: frames clipped to the canvas, the canvas outside the first image
// cleared, transparency and hasAlpha, short colour tables, bad LZW codes, the block structure and
// the frame table limit.
#include <gtest/gtest.h>

#include "imageTestSupport.h"

namespace {

using imagetest::Bytes;
using imagetest::decode;
using imagetest::pixel;

// LZW data with minimum code size 2 that never grows past 3-bit codes: a clear code before every
// two literals. `codes` may carry raw codes (>= 4) to damage the stream.
Bytes lzwData(const std::vector<int>& indices, bool endCode = true) {
    std::vector<int> codes;
    for (size_t i = 0; i < indices.size(); i++) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(indices[i]);
    }
    if (endCode) codes.push_back(5);
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        acc |= uint32_t(c) << bits;
        bits += 3;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) out.push_back(static_cast<uint8_t>(acc));
    return out;
}

struct Image {
    int left = 0, top = 0, width = 2, height = 2;
    std::vector<int> indices = {0, 1, 2, 3};
    bool interlaced = false;
    std::vector<uint32_t> localColours = {};   // 0x00RRGGBB
    Bytes rawData = {};                     // used instead of the encoded indices when not empty
    int minCodeSize = 2;
};

struct Gif {
    imagetest::Writer w;
    explicit Gif(int width, int height, std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}) {
        w.text("GIF89a").u16(width).u16(height);
        if (colours.empty()) {
            w.u8(0).u8(0).u8(0);
        } else {
            int bits = 0;
            while ((2u << bits) < colours.size()) bits++;
            w.u8(0x80 | bits).u8(0).u8(0);
            colourTable(colours, bits);
        }
    }
    void colourTable(const std::vector<uint32_t>& colours, int bits) {
        for (size_t i = 0; i < (size_t(2) << bits); i++) {
            uint32_t c = i < colours.size() ? colours[i] : 0;
            w.u8(c >> 16).u8(c >> 8).u8(c);
        }
    }
    Gif& control(bool transparent, int index, int delay = 0) {
        w.u8(0x21).u8(0xF9).u8(4).u8(transparent ? 1 : 0).u16(delay).u8(index).u8(0);
        return *this;
    }
    Gif& image(const Image& im) {
        w.u8(0x2C).u16(im.left).u16(im.top).u16(im.width).u16(im.height);
        int flags = im.interlaced ? 0x40 : 0;
        if (!im.localColours.empty()) flags |= 0x80;   // 2 entries
        w.u8(flags);
        if (!im.localColours.empty()) colourTable(im.localColours, 0);
        w.u8(im.minCodeSize);
        Bytes data = im.rawData.empty() ? lzwData(im.indices) : im.rawData;
        for (size_t at = 0; at < data.size(); at += 255) {
            size_t n = std::min<size_t>(255, data.size() - at);
            w.u8(static_cast<uint32_t>(n));
            w.raw(Bytes(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n)));
        }
        w.u8(0);
        return *this;
    }
    Bytes end() {
        w.u8(0x3B);
        return w.b;
    }
};

constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF;

TEST(DecodeGif, FirstImageClippedOnAClearedCanvas) {
    testsupport::EngineScope scope;
    Gif g(4, 3);
    g.image({.left = 2, .top = 1, .width = 3, .height = 3, .indices = {0, 1, 2, 3, 0, 1, 2, 3, 0}});
    g.image({.left = 0, .top = 0, .width = 4, .height = 3, .indices = std::vector<int>(12, 3)});   // not drawn
    gfx::CgObject object;
    imagetest::Decoded d = decode(object, g.end(), fs::TYPE_GIF);
    ASSERT_EQ(d.rc, 0) << d.printed;
    const uint32_t F = gfx::TRANSPARENT_FILL;
    const uint32_t expected[3][4] = {{F, F, F, F}, {F, F, RED, GREEN}, {F, F, WHITE, RED}};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(pixel(object, x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(object.hasAlpha, 0);          // no control block asked for transparency
    EXPECT_EQ(object.gifFrames.size(), 2u);
}

// The first image's control block makes its index transparent; hasAlpha follows the last control
// block of the file.
TEST(DecodeGif, TransparencyAndHasAlpha) {
    testsupport::EngineScope scope;
    gfx::CgObject object;
    {
        Gif g(2, 2);
        g.control(true, 1, 7).image({}).control(false, 0).image({});
        ASSERT_EQ(decode(object, g.end(), fs::TYPE_GIF).rc, 0);
        EXPECT_EQ(pixel(object, 0, 0), RED);
        EXPECT_EQ(pixel(object, 1, 0), gfx::TRANSPARENT_FILL);
        EXPECT_EQ(object.hasAlpha, 0);
        ASSERT_EQ(object.gifFrames.size(), 2u);
        EXPECT_EQ(object.gifFrames[0].transparentIndex, 1);
        EXPECT_EQ(object.gifFrames[0].delay, 7);
        EXPECT_EQ(object.gifFrames[1].transparentIndex, -1);
    }
    {
        Gif g(2, 2);
        g.image({}).control(true, 0).image({});
        ASSERT_EQ(decode(object, g.end(), fs::TYPE_GIF).rc, 0);
        EXPECT_EQ(pixel(object, 0, 0), RED);   // the transparency belongs to the second image
        EXPECT_EQ(object.hasAlpha, 1);
    }
}

// A two-entry local table is padded to 256 entries of opaque black.
TEST(DecodeGif, ShortColourTablesArePadded) {
    testsupport::EngineScope scope;
    Gif g(2, 2, {});
    g.image({.indices = {0, 1, 2, 3}, .localColours = {0x123456, 0x654321}});
    gfx::CgObject object;
    ASSERT_EQ(decode(object, g.end(), fs::TYPE_GIF).rc, 0);
    EXPECT_EQ(pixel(object, 0, 0), 0xFF123456u);
    EXPECT_EQ(pixel(object, 1, 0), 0xFF654321u);
    EXPECT_EQ(pixel(object, 0, 1), 0xFF000000u);
    EXPECT_EQ(pixel(object, 1, 1), 0xFF000000u);
}

// Rows of an interlaced image arrive in the passes 0, 4, 2, 1 with steps 8, 8, 4, 2.
TEST(DecodeGif, InterlacedRows) {
    testsupport::EngineScope scope;
    Gif g(1, 6);
    // file order of the rows: 0, 4, 2, 1, 3, 5
    g.image({.width = 1, .height = 6, .indices = {0, 1, 2, 3, 0, 1}, .interlaced = true});
    gfx::CgObject object;
    ASSERT_EQ(decode(object, g.end(), fs::TYPE_GIF).rc, 0);
    const uint32_t expected[6] = {RED, WHITE, BLUE, RED, GREEN, GREEN};
    for (int y = 0; y < 6; y++) EXPECT_EQ(pixel(object, 0, y), expected[y]) << y;
}

TEST(DecodeGif, Failures) {
    const struct {
        const char* what;
        Bytes file;
        int error;
    } cases[] = {
        {"bad LZW code", [] { Gif g(2, 2); return g.image({.rawData = {0x3C, 0x00}}).end(); }(), 100215},   // a clear code, then code 7
        {"data ends before the image", [] { Gif g(2, 2); return g.image({.rawData = lzwData({0, 1, 2})}).end(); }(), 100215},
        {"LZW code size 9", [] { Gif g(2, 2); return g.image({.minCodeSize = 9}).end(); }(), 100215},
        {"no trailer", [] { Gif g(2, 2); g.image({}); return g.w.b; }(), 100215},
        {"no image", [] { Gif g(2, 2); return g.end(); }(), 100215},
        {"unknown block", [] { Gif g(2, 2); g.image({}); g.w.u8(0x99); return g.end(); }(), 100215},
        {"not a GIF", Bytes{'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, 100215},
        {"canvas 8193 wide", [] { Gif g(8193, 1); return g.image({}).end(); }(), 100091},
        {"canvas 0 high", [] { Gif g(4, 0); return g.image({}).end(); }(), 100091},
    };
    testsupport::EngineScope scope;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gfx::CgObject object;
        imagetest::Decoded d = decode(object, c.file, fs::TYPE_GIF);
        EXPECT_EQ(d.rc, -1);
        EXPECT_EQ(d.errorNumber, c.error) << d.printed;
        imagetest::expectBlank(object);
    }
}

// Comments, plain text and application blocks are skipped; frames past the table's size are read
// but not recorded.
TEST(DecodeGif, ExtensionsAndManyFrames) {
    testsupport::EngineScope scope;
    Gif g(2, 2);
    g.w.u8(0x21).u8(0xFF).u8(11).text("NETSCAPE2.0").u8(3).u8(1).u16(0).u8(0);
    g.w.u8(0x21).u8(0xFE).u8(5).text("hello").u8(0);
    g.image({});
    g.w.u8(0x21).u8(0x01).u8(12).raw(Bytes(12, 0)).u8(1).u8('x').u8(0);
    for (int i = 1; i < gfx::GIF_MAX_FRAMES + 10; i++) g.image({.width = 1, .height = 1, .indices = {3}});
    gfx::CgObject object;
    imagetest::Decoded d = decode(object, g.end(), fs::TYPE_GIF);
    ASSERT_EQ(d.rc, 0) << d.printed;
    EXPECT_EQ(object.gifFrames.size(), size_t(gfx::GIF_MAX_FRAMES));
    EXPECT_EQ(pixel(object, 1, 1), WHITE);
}

TEST(DecodeGif, DamagedFiles) {
    testsupport::EngineScope scope;
    Gif g(3, 3);
    g.control(true, 2).image({.width = 3, .height = 3, .indices = {0, 1, 2, 3, 0, 1, 2, 3, 0}, .interlaced = true});
    imagetest::decodeDamaged(g.end(), fs::TYPE_GIF);
    imagetest::decodeDamaged(imagetest::fixture("gif-transparent.gif"), fs::TYPE_GIF);
}

}  // namespace
