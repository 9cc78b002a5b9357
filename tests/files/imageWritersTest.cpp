// The image encoders of FILE_OPERATION: the exact BMP layout, JPEG quality and colours, WebP
// lossless and lossy output and the size limit of its buffer, each file opened by ImageMagick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/filesTestSupport.h"
#include "support/testSupport.h"

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// width × height BGRA pixels: a different colour in every pixel
std::vector<uint8_t> pattern(int width, int height, bool opaque) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(10 + 40 * x);
            p[1] = uint8_t(20 + 50 * y);
            p[2] = uint8_t(200 - 30 * x - 20 * y);
            p[3] = opaque ? 255 : uint8_t(60 + 30 * x);
        }
    return px;
}

std::string written(const testsupport::TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.write(name, bytes);
    return dir.file(name);
}

TEST(ImageWriters, BmpLayout) {
    // widths 1..4 cover every row padding (3, 6, 9, 12 bytes of pixels)
    for (int width = 1; width <= 4; width++) {
        const int height = 2;
        const std::vector<uint8_t> px = pattern(width, height, false);
        std::vector<uint8_t> bmp;
        ASSERT_EQ(files::encodeBmp(px.data(), width, height, bmp), 0);
        const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
        ASSERT_EQ(bmp.size(), 54 + row * height) << width;
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(u32(bmp, 2), bmp.size());
        EXPECT_EQ(u32(bmp, 6), 0u);                       // the two reserved words
        EXPECT_EQ(u32(bmp, 10), 54u);
        EXPECT_EQ(u32(bmp, 14), 40u);
        EXPECT_EQ(u32(bmp, 18), uint32_t(width));
        EXPECT_EQ(u32(bmp, 22), uint32_t(height));        // positive: bottom-up
        EXPECT_EQ(bmp[26] | (bmp[27] << 8), 1);
        EXPECT_EQ(bmp[28] | (bmp[29] << 8), 24);
        for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(u32(bmp, at), 0u) << at;
        // the first stored row is the bottom one, blue-green-red, padding zero
        for (int y = 0; y < height; y++) {
            const uint8_t* stored = &bmp[54 + row * size_t(height - 1 - y)];
            for (int x = 0; x < width; x++)
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(stored[x * 3 + k], px[(size_t(y) * width + x) * 4 + k]) << width << " " << x << "," << y;
            for (size_t pad = size_t(width) * 3; pad < row; pad++) EXPECT_EQ(stored[pad], 0) << width;
        }
        testsupport::TempDir dir;
        const std::string path = written(dir, "p.bmp", bmp);
        EXPECT_EQ(filestest::identify(path), "BMP3 " + std::to_string(width) + " 2");
        EXPECT_EQ(filestest::rgbaPixels(path), filestest::toRgba(px.data(), px.size() / 4, true)) << width;
    }
    std::vector<uint8_t> none;
    EXPECT_EQ(files::encodeBmp(nullptr, 1, 1, none), -1);
    const std::vector<uint8_t> px = pattern(1, 1, true);
    EXPECT_EQ(files::encodeBmp(px.data(), 0, 1, none), -1);
}

TEST(ImageWriters, JpegQualityAndColours) {
    // flat 16x16 blocks (one colour per subsampled block) so the colours survive closely
    const int width = 64, height = 32;
    std::vector<uint8_t> px(size_t(width) * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* p = &px[(size_t(y) * width + x) * 4];
            const int block = (x / 16) + (y / 16) * 4;
            p[0] = uint8_t(block * 30);
            p[1] = uint8_t(255 - block * 25);
            p[2] = uint8_t(block % 2 ? 240 : 20);
            p[3] = 0;                                     // alpha is not written
        }
    testsupport::TempDir dir;
    const struct {
        int quality;
        const char* reported;
    } cases[] = {{90, "90"}, {1, "1"}, {100, "100"}};
    for (const auto& c : cases) {
        std::vector<uint8_t> jpeg;
        ASSERT_EQ(files::encodeJpeg(px.data(), width, height, c.quality, jpeg), 0);
        const std::string path = written(dir, "q.jpg", jpeg);
        EXPECT_EQ(filestest::identify(path), "JPEG 64 32");
        EXPECT_EQ(filestest::capture("/usr/bin/identify -format '%Q' '" + path + "'"), c.reported);
        if (c.quality < 90) continue;
        const std::vector<uint8_t> got = filestest::rgbaPixels(path);
        const std::vector<uint8_t> want = filestest::toRgba(px.data(), px.size() / 4, true);
        ASSERT_EQ(got.size(), want.size());
        // the middle of each block: the decoder's chroma smoothing reaches a few pixels from the edges
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                if (x % 16 < 4 || x % 16 > 11 || y % 16 < 4 || y % 16 > 11) continue;
                const size_t i = (size_t(y) * width + x) * 4;
                for (int k = 0; k < 4; k++) EXPECT_NEAR(got[i + k], want[i + k], 6) << x << "," << y << " " << k;
            }
    }
    std::vector<uint8_t> none;
    EXPECT_EQ(files::encodeJpeg(px.data(), 0, 1, 90, none), -1);
    EXPECT_EQ(files::encodeJpeg(px.data(), 70000, 1, 90, none), -1);   // past the format's limit: refused, no crash
}

TEST(ImageWriters, WebpLosslessLossyAndBufferLimit) {
    const int width = 5, height = 3;
    const std::vector<uint8_t> px = pattern(width, height, false);
    testsupport::TempDir dir;
    std::vector<uint8_t> lossless;
    ASSERT_EQ(files::encodeWebp(px.data(), width, height, -1, files::webpBufferSize(width, height), lossless), 0);
    const std::string path = written(dir, "l.webp", lossless);
    EXPECT_EQ(filestest::identify(path), "WEBP 5 3");
    EXPECT_EQ(filestest::rgbaPixels(path), filestest::toRgba(px.data(), px.size() / 4, false));   // exact, alpha too

    std::vector<uint8_t> lossy;
    ASSERT_EQ(files::encodeWebp(px.data(), width, height, 100, files::webpBufferSize(width, height), lossy), 0);
    EXPECT_EQ(filestest::identify(written(dir, "y.webp", lossy)), "WEBP 5 3");
    EXPECT_NE(lossy, lossless);                          // 100 is lossy, not the lossless mode

    // the buffer limit: exactly the encoded size passes, one byte less refuses
    std::vector<uint8_t> out;
    EXPECT_EQ(files::encodeWebp(px.data(), width, height, -1, lossless.size(), out), 0);
    EXPECT_EQ(out, lossless);
    EXPECT_EQ(files::encodeWebp(px.data(), width, height, -1, lossless.size() - 1, out), 1);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(files::encodeWebp(nullptr, width, height, -1, 1 << 20, out), -1);
}

}  // namespace
