// PNG and WebP adapters: round trips in the B,G,R,A layout, alpha detection, size limits,
// corrupt files and per-thread decoder state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fs/compression.h"
#include "fs/fs.h"
#include "gfx/codecs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A W x H image: colour gradients, and alpha varying by column when withAlpha (else 255).
Bytes makeImage(int width, int height, bool withAlpha, int pitch = 0) {
    // A pitch of 0 means tightly packed rows of width × 4 bytes.
    if (pitch == 0) pitch = width * 4;
    // Bytes past each row's pixels keep 0xEE, so padding is never mistaken for pixel data.
    Bytes out(static_cast<size_t>(pitch) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &out[static_cast<size_t>(y) * pitch + x * 4];
            // B, G and R follow different formulas, so a swapped channel shows up as changed
            // values.
            p[0] = static_cast<uint8_t>(x * 37 + y);
            p[1] = static_cast<uint8_t>(y * 53);
            p[2] = static_cast<uint8_t>(x * y * 7 + 3);
            // Alpha rises from 0 at the first column to 255 at the last. For width 13, column 6
            // gives 6 · 255 / 12 = 127. A width of 1 divides by 1 instead of 0.
            p[3] = withAlpha ? static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)) : 255;
        }
    }
    return out;
}

Bytes encodePng(const Bytes& image, int width, int height, bool alpha, int level = 6, int pitch = 0) {
    Bytes out;
    // A pitch of 0 is passed on as a tight width × 4.
    EXPECT_EQ(gfx::pngWriteFile(out, image.data(), width, height, pitch ? pitch : width * 4, alpha ? 1 : 0, level), 0);
    return out;
}

struct Decoded {
    // rc and alphaFlag start at −1, so a decode that never sets them cannot look successful.
    int rc = -1;
    int width = 0, height = 0, alphaFlag = -1;
    Bytes pixels;
};

// The preload reports the size and the alpha flag, the buffer is sized from them, and the load
// fills it with a stride of width × 4. ZTPNG_END runs even after a failed preload, so each call
// leaves no decoder state behind.
Decoded decodePng(const Bytes& file) {
    Decoded d;
    d.rc = gfx::ZTPNG_PRELOAD("test.png", file.data(), file.size(), &d.width, &d.height, &d.alphaFlag);
    if (d.rc == 0) {
        d.pixels.assign(static_cast<size_t>(d.width) * d.height * 4, 0);
        d.rc = gfx::ZTPNG_LOAD(d.alphaFlag, d.pixels.data(), d.height, d.width * 4);
    }
    gfx::ZTPNG_END();
    return d;
}

uint32_t readBe32(const Bytes& b, size_t at) {
    // Big-endian is PNG's byte order for chunk lengths, image sizes and CRCs.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void writeBe32(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

// Recomputes the CRC of the chunk whose length field starts at `at`.
void fixChunkCrc(Bytes& png, size_t at) {
    // A chunk is length (4), type (4), data (length) and CRC (4). The CRC covers type and data,
    // hence at + 4 and length + 4, and it is stored at at + 8 + length.
    uint32_t length = readBe32(png, at);
    writeBe32(png, at + 8 + length, fs::crc32(&png[at + 4], length + 4));
}

// Positions of the chunks (their length fields), in file order.
std::vector<size_t> chunkPositions(const Bytes& png) {
    std::vector<size_t> out;
    // Walking starts after the 8-byte signature and steps 12 + length per chunk. A chunk is listed
    // while at least its 12 bytes of framing fit in the file.
    for (size_t at = 8; at + 12 <= png.size(); at += 12 + readBe32(png, at)) out.push_back(at);
    return out;
}

TEST(Png, RoundTripWithAlpha) {
    // Every compression level must decode to identical bytes.
    for (int level : {0, 3, 5, 9}) {
        const Bytes image = makeImage(13, 7, true);
        Decoded d = decodePng(encodePng(image, 13, 7, true, level));
        ASSERT_EQ(d.rc, 0) << level;
        EXPECT_EQ(d.width, 13);
        EXPECT_EQ(d.height, 7);
        // alphaFlag is 0 for an image with alpha and 1 for one without, as the opaque cases in
        // this file show.
        EXPECT_EQ(d.alphaFlag, 0);
        EXPECT_TRUE(d.pixels == image) << level;
    }
}

TEST(Png, RoundTripWithoutAlpha) {
    // Rows carry 12 padding bytes, so the writer must honour the pitch. The decoded rows are
    // tight, 36 bytes each.
    const Bytes image = makeImage(9, 11, true, 9 * 4 + 12);     // padded rows; alpha is not written
    Bytes file = encodePng(image, 9, 11, false, 9, 9 * 4 + 12);
    Decoded d = decodePng(file);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.alphaFlag, 1);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 9; ++x) {
            const uint8_t* want = &image[static_cast<size_t>(y) * (9 * 4 + 12) + x * 4];
            const uint8_t* got = &d.pixels[static_cast<size_t>(y) * 36 + x * 4];
            ASSERT_EQ(got[0], want[0]);
            ASSERT_EQ(got[1], want[1]);
            ASSERT_EQ(got[2], want[2]);
            // The varying source alpha is dropped when alpha is not written, so every decoded
            // alpha is 255.
            ASSERT_EQ(got[3], 255) << x << "," << y;
        }
    }
}

TEST(Png, TransparencyChunkCountsAsAlpha) {
    Bytes image = makeImage(4, 2, false);
    image[0] = 10, image[1] = 20, image[2] = 30;              // pixel (0,0): B 10, G 20, R 30
    Bytes file = encodePng(image, 4, 2, false);
    // 33 = 8 signature bytes + 12 bytes of chunk framing + 13 bytes of IHDR data, which is the
    // offset just past IHDR.
    ASSERT_GE(file.size(), 33u);
    // insert tRNS (R, G, B as 16-bit values) right after IHDR
    Bytes trns = {0, 0, 0, 6, 't', 'R', 'N', 'S', 0, 30, 0, 20, 0, 10, 0, 0, 0, 0};
    file.insert(file.begin() + 33, trns.begin(), trns.end());
    fixChunkCrc(file, 33);
    Decoded d = decodePng(file);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.alphaFlag, 0);
    EXPECT_EQ(d.pixels[3], 0);                               // the keyed colour is transparent
    // Pixel 1 has B 37, so its colour differs from the key and it stays opaque.
    EXPECT_EQ(d.pixels[7], 255);
}

void appendChunk(Bytes& png, const char* type, const Bytes& data) {
    size_t at = png.size();
    png.resize(at + 12 + data.size());
    writeBe32(png, at, static_cast<uint32_t>(data.size()));
    std::copy(type, type + 4, png.begin() + static_cast<long>(at) + 4);
    std::copy(data.begin(), data.end(), png.begin() + static_cast<long>(at) + 8);
    fixChunkCrc(png, at);
}

// A PNG file from raw rows (each without its filter byte) in any colour type and bit depth.
Bytes buildPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, const std::vector<Bytes>& rows,
               const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
    // The fixed 8-byte PNG signature.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // IHDR has 13 data bytes. The compression, filter and interlace bytes stay 0.
    Bytes ihdr(13, 0);
    writeBe32(ihdr, 0, width);
    writeBe32(ihdr, 4, height);
    ihdr[8] = depth;
    ihdr[9] = colorType;
    appendChunk(png, "IHDR", ihdr);
    for (const auto& [type, data] : extra) appendChunk(png, type, data);
    Bytes raw;
    for (const Bytes& row : rows) {
        // Filter type 0 before each row leaves the raw bytes unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // The output buffer is sized by the compression bound and then cut to the length zlbCompress
    // reports.
    Bytes packed(fs::zlbCompressBound(static_cast<uint32_t>(raw.size())));
    uint32_t length = static_cast<uint32_t>(packed.size());
    EXPECT_EQ(fs::zlbCompress(packed.data(), &length, raw.data(), static_cast<uint32_t>(raw.size()), 6), 0);
    packed.resize(length);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

// Grey is copied into B, G and R. 16-bit samples keep their high byte, so R 0x80, G 0x40, B 0x20
// become 0x20, 0x40, 0x80 in B, G, R order. In the 1-bit palette row, 0x40 holds the indices 0 and
// 1, which pick the entries (1, 2, 3) and (4, 5, 6), stored reversed as B, G, R. The tRNS entries
// 0xff and 0x40 give the alphas of palette entries 0 and 1.
TEST(Png, OtherPixelFormats) {
    const struct {
        const char* what;
        Bytes file;
        int alphaFlag;
        Bytes pixels;                                         // B, G, R, A of the two pixels
    } cases[] = {
        {"grey 8", buildPng(2, 1, 8, 0, {{0x10, 0xf0}}), 1, {0x10, 0x10, 0x10, 255, 0xf0, 0xf0, 0xf0, 255}},
        {"grey+alpha 8", buildPng(2, 1, 8, 4, {{0x10, 0xff, 0x60, 0x80}}), 0, {0x10, 0x10, 0x10, 255, 0x60, 0x60, 0x60, 0x80}},
        {"rgb 16", buildPng(2, 1, 16, 2, {{0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0xff, 0xff, 0, 0, 0x10, 0x10}}), 1,
         {0x20, 0x40, 0x80, 255, 0x10, 0x00, 0xff, 255}},
        {"rgba 16", buildPng(2, 1, 16, 6, {{0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0xff, 0xff, 0, 0, 0x10, 0x10, 0xff, 0xff, 0x80, 0x80}}), 0,
         {0x20, 0x40, 0x80, 255, 0xff, 0x10, 0x00, 0x80}},
        {"palette + tRNS", buildPng(2, 1, 8, 3, {{0, 1}}, {{"PLTE", {0xff, 0, 0, 0, 0, 0xff}}, {"tRNS", {0xff, 0x40}}}), 0,
         {0, 0, 0xff, 255, 0xff, 0, 0, 0x40}},
        {"palette 1-bit", buildPng(2, 1, 1, 3, {{0x40}}, {{"PLTE", {1, 2, 3, 4, 5, 6}}}), 1, {3, 2, 1, 255, 6, 5, 4, 255}},
    };
    for (const auto& c : cases) {
        Decoded d = decodePng(c.file);
        ASSERT_EQ(d.rc, 0) << c.what;
        EXPECT_EQ(d.alphaFlag, c.alphaFlag) << c.what;
        // Comparing the printed forms makes a failure list every byte.
        EXPECT_EQ(testing::PrintToString(d.pixels), testing::PrintToString(c.pixels)) << c.what;
    }
}

// Width sits at offset 16 and height at 20 (8 + 4 + 4), and the CRC is refixed so the preload
// reaches the size check. 32768 × 16384 × 4 bytes is exactly 2^31 and is refused, while one row
// fewer is accepted. 32769 × 1 is refused despite its tiny byte count.
TEST(Png, OversizedDimensionsGive102) {
    const Bytes image = makeImage(2, 2, true);
    const Bytes file = encodePng(image, 2, 2, true);
    const struct {
        uint32_t width, height;
        int expected;
    } cases[] = {
        {32769, 1, gfx::PNG_TOO_LARGE},
        {1, 40000, gfx::PNG_TOO_LARGE},
        {32768, 32768, gfx::PNG_TOO_LARGE},                   // over 2 GiB of pixels
        {32768, 16384, gfx::PNG_TOO_LARGE},
        {32768, 16383, gfx::PNG_OK},                          // the header alone is fine
        {32768, 1, gfx::PNG_OK},
    };
    for (const auto& c : cases) {
        Bytes patched = file;
        writeBe32(patched, 16, c.width);
        writeBe32(patched, 20, c.height);
        fixChunkCrc(patched, 8);
        int w = 0, h = 0, a = 0;
        EXPECT_EQ(gfx::ZTPNG_PRELOAD("big.png", patched.data(), patched.size(), &w, &h, &a), c.expected)
            << c.width << "x" << c.height;
        gfx::ZTPNG_END();
    }
}

TEST(Png, MisuseFails) {
    int w = 0, h = 0, a = 0;
    const uint8_t notPng[] = "GIF89a....";
    // A non-PNG signature fails, and so does a null pointer with a nonzero size.
    EXPECT_EQ(gfx::ZTPNG_PRELOAD("x", notPng, sizeof notPng, &w, &h, &a), gfx::PNG_UNDECODABLE);
    gfx::ZTPNG_END();
    EXPECT_EQ(gfx::ZTPNG_PRELOAD("x", nullptr, 100, &w, &h, &a), gfx::PNG_UNDECODABLE);
    gfx::ZTPNG_END();
    uint8_t dest[64];
    // The load fails without a preload on this thread, with a height of 3 for a 2-row image, and
    // with a stride of 7 below 2 × 4.
    EXPECT_EQ(gfx::ZTPNG_LOAD(0, dest, 2, 8), gfx::PNG_FAILED);   // no preload
    const Bytes file = encodePng(makeImage(2, 2, true), 2, 2, true);
    ASSERT_EQ(gfx::ZTPNG_PRELOAD("x", file.data(), file.size(), &w, &h, &a), 0);
    EXPECT_EQ(gfx::ZTPNG_LOAD(a, dest, 3, 8), gfx::PNG_FAILED);  // wrong height
    gfx::ZTPNG_END();
    ASSERT_EQ(gfx::ZTPNG_PRELOAD("x", file.data(), file.size(), &w, &h, &a), 0);
    EXPECT_EQ(gfx::ZTPNG_LOAD(a, dest, 2, 7), gfx::PNG_FAILED);  // rows too short
    gfx::ZTPNG_END();
    gfx::ZTPNG_END();                                         // a second end is harmless

    Bytes out;
    const Bytes image = makeImage(2, 2, true);
    // Width 0, a pitch of 7 below 8, and a null image are each refused, and none of them writes to
    // out.
    EXPECT_NE(gfx::pngWriteFile(out, image.data(), 0, 2, 8, 1, 5), 0);
    EXPECT_NE(gfx::pngWriteFile(out, image.data(), 2, 2, 7, 1, 5), 0);
    EXPECT_NE(gfx::pngWriteFile(out, nullptr, 2, 2, 8, 1, 5), 0);
    EXPECT_TRUE(out.empty());
}

TEST(Png, PrefixesAndChangedBytesFailOrGiveTheSamePixels) {
    const Bytes file = encodePng(makeImage(6, 5, true), 6, 5, true, 9);
    const Decoded good = decodePng(file);
    ASSERT_EQ(good.rc, 0);
    // the file is IHDR, sRGB (ancillary), IDAT, IEND
    const std::vector<size_t> chunks = chunkPositions(file);
    ASSERT_EQ(chunks.size(), 4u);
    const size_t srgbStart = chunks[1], idatStart = chunks[2], iendStart = chunks[3];
    ASSERT_EQ(std::string(file.begin() + long(iendStart) + 4, file.begin() + long(iendStart) + 8), "IEND");
    // a prefix decodes exactly when the last IDAT chunk is whole (the end chunk is not needed)
    for (size_t n = 0; n < file.size(); ++n) {
        Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
        Decoded d = decodePng(prefix);
        // Every prefix that ends before IEND's length field fails, including those that cut IDAT's
        // CRC. From iendStart on, decoding succeeds with IEND incomplete or absent.
        if (n < iendStart) {
            EXPECT_NE(d.rc, 0) << "prefix " << n;
        } else {
            EXPECT_EQ(d.rc, 0) << "prefix " << n;
            EXPECT_EQ(d.pixels, good.pixels) << "prefix " << n;
        }
    }
    // a changed byte of the signature or of a critical chunk fails (its CRC no longer fits); one of
    // the ancillary chunk or of the end chunk leaves the pixels as they were
    for (size_t i = 0; i < file.size(); ++i) {
        Bytes bad = file;
        bad[i] ^= 0x5a;
        Decoded d = decodePng(bad);
        // Only the sRGB chunk's data and CRC bytes count as harmless, not its length or type.
        // Every byte from IEND's length field on is harmless.
        const bool harmless = (i >= srgbStart + 8 && i < idatStart) || i >= iendStart;
        if (harmless) {
            EXPECT_EQ(d.rc, 0) << "byte " << i;
            EXPECT_EQ(d.pixels, good.pixels) << "byte " << i;
        } else {
            EXPECT_NE(d.rc, 0) << "byte " << i;
        }
    }
    // damage inside the compressed pixels with the chunk's CRC made right again
    for (size_t at : chunkPositions(file)) {
        if (std::string(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8) != "IDAT") continue;
        uint32_t length = readBe32(file, at);
        for (uint32_t k = 0; k < length; ++k) {
            Bytes bad = file;
            bad[at + 8 + k] ^= 0xa5;
            fixChunkCrc(bad, at);
            // The result is not checked. The loop runs the decoder over damaged compressed data
            // whose CRCs still match.
            decodePng(bad);
        }
    }
}

// A whole decode runs on another thread between this thread's preload and load. That thread's END
// must not disturb the state this thread still holds.
TEST(Png, DecoderStateIsPerThread) {
    const Bytes imageA = makeImage(5, 4, true), imageB = makeImage(8, 3, false);
    const Bytes fileA = encodePng(imageA, 5, 4, true), fileB = encodePng(imageB, 8, 3, false);
    int w = 0, h = 0, a = 0;
    ASSERT_EQ(gfx::ZTPNG_PRELOAD("a.png", fileA.data(), fileA.size(), &w, &h, &a), 0);
    Decoded other;
    std::thread t([&] { other = decodePng(fileB); });          // preload, load and end on another thread
    t.join();
    Bytes pixels(static_cast<size_t>(w) * h * 4);
    ASSERT_EQ(gfx::ZTPNG_LOAD(a, pixels.data(), h, w * 4), 0);
    gfx::ZTPNG_END();
    EXPECT_TRUE(pixels == imageA);
    EXPECT_EQ(other.rc, 0);
    EXPECT_EQ(other.width, 8);
    EXPECT_TRUE(other.pixels == imageB);
}

// ---- WebP

Bytes encodeWebp(const Bytes& image, int width, int height, int quality, int method = 6) {
    uint8_t* output = nullptr;
    // The encoder allocates output, which must be released with webpFree. The method comes before
    // the quality, and −1 is the quality the lossless tests pass.
    size_t size = gfx::webpEncode(image.data(), &output, width, height, method, quality);
    EXPECT_GT(size, 0u);
    Bytes out(output, output + size);
    gfx::webpFree(output);
    return out;
}

int decodeWebp(const Bytes& file, Bytes& pixels, int& w, int& h) {
    // webpGetInfo returns 0 on failure, and webpDecode returns 1 on success, so decodeWebp returns
    // 0 for an unreadable header.
    if (!gfx::webpGetInfo(file.data(), file.size(), &w, &h)) return 0;
    pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    return gfx::webpDecode(file.data(), pixels.data(), file.size(), w, h);
}

TEST(Webp, LosslessRoundTripIsExact) {
    for (bool alpha : {true, false}) {
        for (int method : {0, 6}) {
            const Bytes image = makeImage(17, 9, alpha);
            Bytes pixels;
            int w = 0, h = 0;
            ASSERT_EQ(decodeWebp(encodeWebp(image, 17, 9, -1, method), pixels, w, h), 1);
            EXPECT_EQ(w, 17);
            EXPECT_EQ(h, 9);
            // The comparison is byte for byte, alpha included. Without alpha every source alpha is
            // 255.
            EXPECT_TRUE(pixels == image) << alpha << " " << method;
        }
    }
}

TEST(Webp, LossyRoundTripIsClose) {
    const Bytes image = makeImage(32, 32, true);
    Bytes pixels;
    int w = 0, h = 0;
    Bytes file = encodeWebp(image, 32, 32, 90);
    ASSERT_EQ(decodeWebp(file, pixels, w, h), 1);
    ASSERT_EQ(pixels.size(), image.size());
    long diff = 0;
    // Only the alpha bytes, every fourth from offset 3, are summed, because colours may shift
    // under lossy coding.
    for (size_t i = 3; i < image.size(); i += 4) diff += std::abs(int(pixels[i]) - int(image[i]));
    // The average alpha error per pixel must stay below 3.
    EXPECT_LT(diff / (32 * 32), 3);                           // alpha stays (nearly) intact
    // Quality 10 must produce a smaller file than quality 90.
    EXPECT_LT(encodeWebp(image, 32, 32, 10).size(), file.size());
}

TEST(Webp, MisuseFails) {
    const Bytes image = makeImage(4, 4, true);
    const Bytes file = encodeWebp(image, 4, 4, -1);
    Bytes dest(4 * 4 * 4);
    // A width of 5 for a 4-wide image fails, and so does a null destination.
    EXPECT_EQ(gfx::webpDecode(file.data(), dest.data(), file.size(), 5, 4), 0);   // wrong size
    EXPECT_EQ(gfx::webpDecode(file.data(), nullptr, file.size(), 4, 4), 0);
    int w = 0, h = 0;
    const uint8_t garbage[] = "RIFF\x10\0\0\0WEBPVP8 ";
    EXPECT_EQ(gfx::webpGetInfo(garbage, sizeof garbage, &w, &h), 0);
    EXPECT_EQ(gfx::webpGetInfo(nullptr, 10, &w, &h), 0);
    // output starts non-null so the test can show that a failed encode sets it to nullptr.
    uint8_t* output = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(gfx::webpEncode(image.data(), &output, 0, 4, 6, 90), 0u);
    EXPECT_EQ(output, nullptr);
    const Bytes wide = makeImage(20000, 1, true);
    EXPECT_EQ(gfx::webpEncode(wide.data(), &output, 20000, 1, 6, 90), 0u);   // beyond the format's limit
}

TEST(Webp, CorruptFilesNeverCrash) {
    for (int quality : {-1, 80}) {
        const Bytes file = encodeWebp(makeImage(6, 5, true), 6, 5, quality);
        // Every strict prefix, down to the empty one, must be refused.
        for (size_t n = 0; n < file.size(); ++n) {
            Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
            Bytes pixels;
            int w = 0, h = 0;
            EXPECT_EQ(decodeWebp(prefix, pixels, w, h), 0) << "prefix " << n;
        }
        for (size_t i = 0; i < file.size(); ++i) {
            for (uint8_t flip : {0x01, 0xff}) {
                Bytes bad = file;
                bad[i] ^= flip;
                Bytes pixels;
                int w = 0, h = 0;
                int rc = decodeWebp(bad, pixels, w, h);
                // the container's tags are checked; past them the bit stream has no check sum, so a
                // changed byte may decode to other pixels (this part only runs for the sanitizers)
                if (i < 4 || (i >= 8 && i < 12)) {
                    EXPECT_EQ(rc, 0) << "byte " << i;
                }
            }
        }
    }
}

TEST(Codecs, TwoThreadsDecodeAtOnce) {
    const Bytes imageA = makeImage(64, 48, true), imageB = makeImage(40, 70, false);
    // imageB's alpha is all 255, so writing it with alpha still decodes to identical bytes.
    const Bytes pngA = encodePng(imageA, 64, 48, true), pngB = encodePng(imageB, 40, 70, true);
    const Bytes webpA = encodeWebp(imageA, 64, 48, -1), webpB = encodeWebp(imageB, 40, 70, -1);
    // Each thread decodes its own images 30 times in both formats and counts every failed or
    // mismatched result.
    auto work = [](const Bytes* image, const Bytes* png, const Bytes* webp, int* failures) {
        for (int round = 0; round < 30; ++round) {
            Decoded d = decodePng(*png);
            if (d.rc != 0 || d.pixels != *image) ++*failures;
            Bytes pixels;
            int w = 0, h = 0;
            if (decodeWebp(*webp, pixels, w, h) != 1 || pixels != *image) ++*failures;
        }
    };
    int failuresA = 0, failuresB = 0;
    std::thread ta(work, &imageA, &pngA, &webpA, &failuresA);
    std::thread tb(work, &imageB, &pngB, &webpB, &failuresB);
    ta.join();
    tb.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
}

TEST(Codecs, LibraryVersions) {
    std::string text = gfx::codecLibraryVersions();
    // Only the library names and the leading "1." of each version are checked.
    EXPECT_NE(text.find("libpng 1."), std::string::npos) << text;
    EXPECT_NE(text.find("libwebp 1."), std::string::npos) << text;
}

}  // namespace
