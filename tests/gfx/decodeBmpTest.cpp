// BMP decoder on hand-made files: header checks and their numbers, palettes clamped to 256 entries
// and to the bytes present, pixel data that must lie inside the file, the size limits.
#include <gtest/gtest.h>

#include "imageTestSupport.h"

namespace {

using imagetest::Bytes;
using imagetest::decode;
using imagetest::pixel;

struct BmpFields {
    int32_t width = 2, height = 2;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    int64_t pixelOffset = -1;               // -1: right after the palette
    std::vector<uint32_t> palette = {};
    Bytes pixels = {};                      // used when pixelsGiven, else zero rows of the right size
    bool pixelsGiven = false;
    const char* signature = "BM";
};

Bytes bmpFile(const BmpFields& s) {
    uint32_t offset = s.pixelOffset >= 0 ? static_cast<uint32_t>(s.pixelOffset)
                                         : static_cast<uint32_t>(54 + s.palette.size() * 4);
    int64_t rowBytes = (int64_t(s.width < 0 ? 0 : s.width) * s.bits + 31) / 32 * 4;
    int64_t rows = s.height < 0 ? -int64_t(s.height) : s.height;
    Bytes pixels = s.pixelsGiven ? s.pixels : Bytes(static_cast<size_t>(rowBytes * rows), 0);
    imagetest::Writer w;
    w.text(s.signature).u32(static_cast<uint32_t>(offset + pixels.size())).u32(0).u32(offset);
    w.u32(40).u32(static_cast<uint32_t>(s.width)).u32(static_cast<uint32_t>(s.height)).u16(1).u16(s.bits);
    w.u32(s.compression).u32(0).u32(0).u32(0).u32(s.colorsUsed).u32(0);
    for (uint32_t c : s.palette) w.u32(c);
    while (w.b.size() < offset) w.u8(0);
    w.raw(pixels);
    return w.b;
}

TEST(DecodeBmp, HeaderChecks) {
    const struct {
        const char* what;
        BmpFields fields;
        int error;
    } cases[] = {
        {"signature", {.signature = "MB"}, 100070},
        {"pixel offset below 11", {.pixelOffset = 10}, 100080},
        {"pixel data past the end", {.pixelOffset = 60}, 100080},
        {"width 0", {.width = 0}, 100091},
        {"negative width", {.width = -2}, 100091},
        {"width 8193", {.width = 8193, .height = 1}, 100091},
        {"height 0", {.height = 0}, 100091},
        {"height 8193", {.width = 1, .height = 8193}, 100091},
        {"top-down file", {.height = -2}, 100092},
        {"16 bits", {.bits = 16}, 100090},
        {"2 bits", {.bits = 2}, 100090},
        {"4 bits run-length", {.bits = 4, .compression = 2}, 100090},
        {"24 bits with bit fields", {.compression = 3}, 100090},
        {"32 bits, unusual bit fields", {.bits = 32, .compression = 3}, 100090},
    };
    testsupport::EngineScope scope;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gfx::CgObject object;
        Bytes file = bmpFile(c.fields);
        if (std::string(c.what) == "pixel data past the end") file.resize(file.size() - 1);
        imagetest::Decoded d = decode(object, file, fs::TYPE_BMP);
        EXPECT_EQ(d.rc, -1);
        EXPECT_EQ(d.errorNumber, c.error) << d.printed;
        EXPECT_EQ(d.printed.find("zethra: message:"), std::string::npos) << d.printed;
        imagetest::expectBlank(object);
    }
}

// An 8-bit file whose header claims 5000 colours: the palette holds what the file holds (here 3
// entries, the third being the pixel bytes), and indices past it read opaque black.
TEST(DecodeBmp, PaletteClampedToTheFile) {
    testsupport::EngineScope scope;
    BmpFields s{.width = 4, .height = 1, .bits = 8, .colorsUsed = 5000, .palette = {0x00112233, 0x00445566}};
    s.pixels = {0, 1, 2, 200};
    s.pixelsGiven = true;
    gfx::CgObject object;
    imagetest::Decoded d = decode(object, bmpFile(s), fs::TYPE_BMP);
    ASSERT_EQ(d.rc, 0) << d.printed;
    EXPECT_EQ(pixel(object, 0, 0), 0xFF112233u);
    EXPECT_EQ(pixel(object, 1, 0), 0xFF445566u);
    EXPECT_EQ(pixel(object, 2, 0), 0xFF020100u);   // entry 2 is the pixel row itself: 00 01 02 C8
    EXPECT_EQ(pixel(object, 3, 0), 0xFF000000u);
    EXPECT_EQ(object.hasAlpha, 0);
}

// A full palette: the last entry is read, from the default count (0), from 256 and from a count past
// 256 whose extra entries are in the file but not taken.
TEST(DecodeBmp, PaletteIndex255IsTheLastEntry) {
    testsupport::EngineScope scope;
    for (uint32_t claimed : {0u, 256u, 257u}) {
        SCOPED_TRACE(claimed);
        BmpFields s{.width = 4, .height = 1, .bits = 8, .colorsUsed = claimed};
        for (uint32_t i = 0; i < (claimed > 256 ? claimed : 256); i++) s.palette.push_back(0x00010203u * (i & 0x3F) + i);
        s.pixels = {0, 1, 254, 255};
        s.pixelsGiven = true;
        gfx::CgObject object;
        imagetest::Decoded d = decode(object, bmpFile(s), fs::TYPE_BMP);
        ASSERT_EQ(d.rc, 0) << d.printed;
        EXPECT_EQ(pixel(object, 0, 0), 0xFF000000u | s.palette[0]);
        EXPECT_EQ(pixel(object, 1, 0), 0xFF000000u | s.palette[1]);
        EXPECT_EQ(pixel(object, 2, 0), 0xFF000000u | s.palette[254]);
        EXPECT_EQ(pixel(object, 3, 0), 0xFF000000u | s.palette[255]);
        EXPECT_NE(s.palette[255] & 0xFFFFFF, 0u);
    }
}

// Rows are bottom-up and padded to 4 bytes; 1- and 4-bit pixels start at the high bits.
TEST(DecodeBmp, RowOrderAndPacking) {
    testsupport::EngineScope scope;
    gfx::CgObject object;
    BmpFields one{.width = 9, .height = 2, .bits = 1, .palette = {0x000000FF, 0x0000FF00}};
    one.pixels = {0x80, 0x80, 0, 0, /* top row: */ 0x7F, 0x00, 0, 0};
    one.pixelsGiven = true;
    ASSERT_EQ(decode(object, bmpFile(one), fs::TYPE_BMP).rc, 0);
    EXPECT_EQ(pixel(object, 0, 1), 0xFF00FF00u);
    EXPECT_EQ(pixel(object, 1, 1), 0xFF0000FFu);
    EXPECT_EQ(pixel(object, 8, 1), 0xFF00FF00u);
    EXPECT_EQ(pixel(object, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(object, 1, 0), 0xFF00FF00u);

    BmpFields four{.width = 3, .height = 1, .bits = 4, .palette = {0, 0x00AAAAAA, 0x00BBBBBB, 0x00CCCCCC}};
    four.pixels = {0x12, 0x30, 0, 0};
    four.pixelsGiven = true;
    ASSERT_EQ(decode(object, bmpFile(four), fs::TYPE_BMP).rc, 0);
    EXPECT_EQ(pixel(object, 0, 0), 0xFFAAAAAAu);
    EXPECT_EQ(pixel(object, 1, 0), 0xFFBBBBBBu);
    EXPECT_EQ(pixel(object, 2, 0), 0xFFCCCCCCu);
}

// 32-bit pixels keep their alpha; alpha 0 pixels become the transparent fill.
TEST(DecodeBmp, ThirtyTwoBitsKeepAlpha) {
    testsupport::EngineScope scope;
    BmpFields s{.width = 3, .height = 1, .bits = 32};
    s.pixels = {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255};
    s.pixelsGiven = true;
    gfx::CgObject object;
    ASSERT_EQ(decode(object, bmpFile(s), fs::TYPE_BMP).rc, 0);
    EXPECT_EQ(object.hasAlpha, 1);
    EXPECT_EQ(pixel(object, 0, 0), gfx::TRANSPARENT_FILL);
    EXPECT_EQ(pixel(object, 1, 0), 0x80060504u);
    EXPECT_EQ(pixel(object, 2, 0), 0xFF090807u);
}

TEST(DecodeBmp, LargestSizes) {
    testsupport::EngineScope scope;
    for (auto [w, h] : {std::pair{8192, 1}, std::pair{1, 8192}}) {
        gfx::CgObject object;
        imagetest::Decoded d = decode(object, bmpFile(BmpFields{.width = w, .height = h}), fs::TYPE_BMP);
        ASSERT_EQ(d.rc, 0) << d.printed;
        EXPECT_EQ(object.width, w);
        EXPECT_EQ(object.height, h);
        EXPECT_EQ(pixel(object, w - 1, h - 1), 0xFF000000u);
    }
}

TEST(DecodeBmp, DamagedFiles) {
    testsupport::EngineScope scope;
    BmpFields s{.width = 5, .height = 3, .bits = 8, .palette = {0x00102030, 0x00405060, 0x00708090}};
    s.pixels = Bytes(24, 1);
    s.pixelsGiven = true;
    imagetest::decodeDamaged(bmpFile(s), fs::TYPE_BMP);
    imagetest::decodeDamaged(imagetest::fixture("bmp-1.bmp"), fs::TYPE_BMP);
}

}  // namespace
