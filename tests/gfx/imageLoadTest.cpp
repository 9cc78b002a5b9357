// The image loader on files made by other programs (ImageMagick with libpng, libjpeg-turbo and
// libwebp; see fixtures/make-fixtures), compared with ImageMagick's own decoding; name
// resolution, the blank CG, failures and damaged files of every format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "gfx/codecs.h"
#include "imageTestSupport.h"

namespace {

using imagetest::Bytes;
using imagetest::decode;
using imagetest::fixture;
using imagetest::pixel;

struct FixtureCase {
    const char* file;
    int fileType;
    int tolerance;                          // per channel, for lossy formats
    int hasAlpha;
};

constexpr FixtureCase FIXTURES[] = {
    {"png-palette.png", fs::TYPE_PNG, 0, 0},
    {"png-grey.png", fs::TYPE_PNG, 0, 0},
    {"png-grey-alpha.png", fs::TYPE_PNG, 0, 1},
    {"png-16bit.png", fs::TYPE_PNG, 0, 1},
    {"png-interlaced.png", fs::TYPE_PNG, 0, 1},
    {"png-transparent.png", fs::TYPE_PNG, 0, 1},
    {"jpeg-colour.jpg", fs::TYPE_JPG, 3, 0},
    {"jpeg-grey.jpg", fs::TYPE_JPG, 3, 0},
    {"gif-opaque.gif", fs::TYPE_GIF, 0, 0},
    {"gif-transparent.gif", fs::TYPE_GIF, 0, 1},
    {"gif-interlaced.gif", fs::TYPE_GIF, 0, 0},
    {"bmp-1.bmp", fs::TYPE_BMP, 0, 0},
    {"bmp-4.bmp", fs::TYPE_BMP, 0, 0},
    {"bmp-8.bmp", fs::TYPE_BMP, 0, 0},
    {"bmp-24.bmp", fs::TYPE_BMP, 0, 0},
    {"bmp-32-alpha.bmp", fs::TYPE_BMP, 0, 1},
    {"webp-lossless.webp", fs::TYPE_WEBP, 0, 1},
    {"webp-lossy.webp", fs::TYPE_WEBP, 0, 1},
};

// Compares the decoded object with an R, G, B, A reference of refWidth x refHeight placed at
// (left, top); pixels outside it must be transparent. Transparent pixels must hold the fill.
void expectMatches(const gfx::CgObject& object, const Bytes& ref, int refWidth, int refHeight, int left, int top,
                   int tolerance, const char* name) {
    int bad = 0;
    for (int y = 0; y < object.height; y++) {
        for (int x = 0; x < object.width; x++) {
            uint32_t got = pixel(object, x, y);
            int rx = x - left, ry = y - top;
            bool inside = rx >= 0 && ry >= 0 && rx < refWidth && ry < refHeight;
            const uint8_t* r = inside ? &ref[(static_cast<size_t>(ry) * refWidth + rx) * 4] : nullptr;
            bool ok;
            if (!r || r[3] == 0) {
                ok = got == gfx::TRANSPARENT_FILL;
            } else {
                int channels[4] = {int(got >> 16 & 255), int(got >> 8 & 255), int(got & 255), int(got >> 24)};
                ok = true;
                for (int c = 0; c < 4; c++) ok = ok && std::abs(channels[c] - r[c]) <= tolerance;
            }
            if (!ok && bad++ < 5) ADD_FAILURE() << name << " pixel " << x << "," << y << " is " << std::hex << got;
        }
    }
}

TEST(ImageLoad, FixturesMatchTheirReference) {
    testsupport::EngineScope scope;
    for (const FixtureCase& c : FIXTURES) {
        SCOPED_TRACE(c.file);
        gfx::CgObject object;
        imagetest::Decoded d = decode(object, fixture(c.file), c.fileType, c.file);
        ASSERT_EQ(d.rc, 0) << d.printed;
        EXPECT_EQ(object.width, 16);
        EXPECT_EQ(object.height, 12);
        EXPECT_EQ(object.hasAlpha, c.hasAlpha);
        imagetest::expectConsistent(object);
        Bytes ref = fixture(std::string(c.file) + ".rgba");
        ASSERT_EQ(ref.size(), 16u * 12 * 4);
        expectMatches(object, ref, 16, 12, 0, 0, c.tolerance, c.file);
    }
}

// The first of three frames is 9 x 7 at (3, 2): only it is drawn, the rest of the canvas is clear,
// and every frame is recorded.
TEST(ImageLoad, GifShowsItsFirstFrameOnTheCanvas) {
    testsupport::EngineScope scope;
    gfx::CgObject object;
    imagetest::Decoded d = decode(object, fixture("gif-frames.gif"), fs::TYPE_GIF);
    ASSERT_EQ(d.rc, 0) << d.printed;
    ASSERT_EQ(object.width, 16);
    ASSERT_EQ(object.height, 12);
    expectMatches(object, fixture("gif-frames.gif.rgba"), 9, 7, 3, 2, 0, "gif-frames.gif");
    ASSERT_EQ(object.gifFrames.size(), 3u);
    const int expected[3][4] = {{3, 2, 9, 7}, {0, 0, 16, 12}, {12, 8, 4, 4}};
    for (int i = 0; i < 3; i++) {
        const gfx::GifFrame& f = object.gifFrames[i];
        EXPECT_EQ((std::vector<int>{f.left, f.top, f.width, f.height}),
                  (std::vector<int>{expected[i][0], expected[i][1], expected[i][2], expected[i][3]}));
        EXPECT_EQ(f.delay, 10);
    }
}

TEST(ImageLoad, RefusedFiles) {
    const struct {
        const char* file;
        int fileType;
        int error;
    } cases[] = {
        {"jpeg-cmyk.jpg", fs::TYPE_JPG, 100210},
        {"bmp-8-rle.bmp", fs::TYPE_BMP, 100090},
        {"png-grey.png", fs::TYPE_PSD, 100220},
        {"png-grey.png", fs::TYPE_WAV, 100030},
        {"png-grey.png", fs::TYPE_OTHER, 100030},
        {"png-grey.png", fs::TYPE_JPG, 100210},
        {"jpeg-grey.jpg", fs::TYPE_PNG, 100200},
        {"jpeg-grey.jpg", fs::TYPE_GIF, 100215},
        {"jpeg-grey.jpg", fs::TYPE_BMP, 100070},
    };
    testsupport::EngineScope scope;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        gfx::CgObject object;
        ASSERT_EQ(decode(object, fixture("png-palette.png"), fs::TYPE_PNG).rc, 0);   // a previous image
        imagetest::Decoded d = decode(object, fixture(c.file), c.fileType);
        EXPECT_EQ(d.rc, -1);
        EXPECT_EQ(d.errorNumber, c.error) << d.printed;
        EXPECT_EQ(scope->host.stopRequested.load(), 1);
        imagetest::expectBlank(object);    // no leftover of the previous image
    }
}

TEST(ImageLoad, TruncatedJpegIsRefused) {
    testsupport::EngineScope scope;
    Bytes file = fixture("jpeg-colour.jpg");
    file.resize(file.size() - 40);
    gfx::CgObject object;
    imagetest::Decoded d = decode(object, file, fs::TYPE_JPG);
    EXPECT_EQ(d.rc, -1);
    EXPECT_EQ(d.errorNumber, 100210);
    imagetest::expectBlank(object);
}

// A PNG wider than a CG may be: the allocation refuses it with its message box.
TEST(ImageLoad, PngWiderThanACg) {
    testsupport::EngineScope scope;
    Bytes pixels(8193 * 4, 0x7F);
    Bytes png;
    ASSERT_EQ(gfx::pngWriteFile(png, pixels.data(), 8193, 1, 8193 * 4, 1, 6), 0);
    gfx::CgObject object;
    imagetest::Decoded d = decode(object, png, fs::TYPE_PNG);
    EXPECT_EQ(d.rc, -1);
    EXPECT_EQ(d.errorNumber, 100010);
    EXPECT_TRUE(imagetest::showedMessage(d, "ＣＧサイズが大きすぎます。X=8193, Y=1")) << d.printed;
    imagetest::expectBlank(object);
}

// A lossless WebP header announcing 1 x 10000 pixels: refused before any buffer is made.
TEST(ImageLoad, WebpHeightCheckedBeforeAllocating) {
    testsupport::EngineScope scope;
    uint32_t bits = 0 | (10000u - 1) << 14;   // width - 1 = 0, height - 1 = 9999, no alpha, version 0
    imagetest::Writer w;
    w.text("RIFF").u32(4 + 8 + 5 + 1).text("WEBP").text("VP8L").u32(5).u8(0x2F).u32(bits).u8(0);
    gfx::CgObject object;
    imagetest::Decoded d = decode(object, w.b, fs::TYPE_WEBP);
    EXPECT_EQ(d.rc, -1);
    EXPECT_EQ(d.errorNumber, 100091) << d.printed;
    EXPECT_EQ(d.printed.find("zethra: message:"), std::string::npos) << d.printed;

    Bytes notWebp = fixture("webp-lossy.webp");
    notWebp[8] = 'X';
    d = decode(object, notWebp, fs::TYPE_WEBP);
    EXPECT_EQ(d.rc, -1);
    EXPECT_TRUE(imagetest::showedMessage(d, "File Check Error.")) << d.printed;
}

TEST(ImageLoad, PsbIsATransparentPlaceholder) {
    testsupport::EngineScope scope;
    gfx::CgObject object;
    imagetest::Decoded d = decode(object, Bytes{'8', 'B', 'P', 'S'}, fs::TYPE_PSB);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(object.width, 2);
    EXPECT_EQ(object.height, 2);
    EXPECT_EQ(object.contentKind, gfx::CONTENT_IMAGE);
    for (int i = 0; i < 4; i++) EXPECT_EQ(object.basePixels.data()[i], gfx::TRANSPARENT_FILL);
}

// Names go through the file sources: the extension order, loose files, the blank CG for a name
// no source knows, and the blank CG after a failure.
TEST(ImageLoad, LoadByName) {
    testsupport::EngineScope scope;
    scope.dir.write("bg/Sky.png", fixture("png-grey.png"));
    scope.dir.write("bg/sky.bmp", fixture("bmp-24.bmp"));
    scope.dir.write("bg/broken.gif", std::string("GIF89a"));
    scope.dir.write("bg/photo.jpg", fixture("jpeg-colour.jpg"));
    gfx::CgObject object;
    scope->platform.clock.virtualNow = 1234;
    ASSERT_EQ(gfx::loadCgImage(object, "BG/SKY"), 0);   // .png comes first in the default order
    EXPECT_EQ(object.width, 16);
    EXPECT_EQ(object.lastLoadTime, 1234u);
    EXPECT_EQ(pixel(object, 0, 0) >> 24, 255u);
    scope->fs.imageExtensionOrder[0] = 2;   // .bmp first
    ASSERT_EQ(gfx::loadCgImage(object, "bg\\sky"), 0);
    Bytes ref = fixture("bmp-24.bmp.rgba");
    EXPECT_EQ(pixel(object, 1, 0), 0xFF000000u | ref[4] << 16 | ref[5] << 8 | ref[6]);
    ASSERT_EQ(gfx::loadCgImage(object, "bg/photo.jpg"), 0);
    EXPECT_EQ(object.hasAlpha, 0);

    object.toneCache.words.reset(new uint32_t[4]);
    object.toneCache.wordCount = 4;
    ASSERT_EQ(gfx::loadCgImage(object, "bg/missing"), 0);
    imagetest::expectBlank(object);
    EXPECT_EQ(object.toneCache.data(), nullptr);
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
    ASSERT_EQ(gfx::loadCgImage(object, ""), 0);
    imagetest::expectBlank(object);
    uint8_t order[7];
    std::copy(std::begin(scope->fs.imageExtensionOrder), std::end(scope->fs.imageExtensionOrder), order);
    std::fill(std::begin(scope->fs.imageExtensionOrder), std::end(scope->fs.imageExtensionOrder), 0);
    ASSERT_EQ(gfx::loadCgImage(object, "bg/sky"), 0);   // no extension to try: blank, no error
    imagetest::expectBlank(object);
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
    std::copy(order, order + 7, scope->fs.imageExtensionOrder);

    ASSERT_EQ(gfx::loadCgImage(object, "bg/sky"), 0);
    {
        platformtest::StderrCapture quiet;
        EXPECT_EQ(gfx::loadCgImage(object, "bg/broken.gif"), -1);
    }
    EXPECT_EQ(scope->errors.lastReportNumber, 100215);
    imagetest::expectBlank(object);
}

// Damaged files of every format: no crash, no read outside the file, and a failure always leaves
// the blank CG.
TEST(ImageLoad, DamagedFilesOfEveryFormat) {
    testsupport::EngineScope scope;
    for (const char* file : {"png-interlaced.png", "png-palette.png", "jpeg-colour.jpg", "jpeg-grey.jpg", "gif-frames.gif",
                             "gif-interlaced.gif", "bmp-4.bmp", "bmp-32-alpha.bmp", "webp-lossless.webp", "webp-lossy.webp"}) {
        SCOPED_TRACE(file);
        int type = fs::fileTypeFromExtension(file);
        Bytes bytes = fixture(file);
        imagetest::decodeDamaged(bytes, type);
    }
}

}  // namespace
