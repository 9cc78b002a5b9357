// ZCG decoder with files from our own writer: every method, the header and part checks with their
// message boxes, corrupt and short parts, damaged files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fs/compression.h"
#include "gfx/codecs.h"
#include "imageTestSupport.h"

namespace {

using imagetest::Bytes;
using imagetest::decode;
using imagetest::pixel;

// A W x H test image in the buffer layout, with a few alpha 0 pixels.
Bytes testImage(int width, int height) {
    // Each pixel takes four bytes, and the uint8_t casts wrap the index products modulo 256, so
    // the colours vary without overflow; every fifth pixel (0, 5, 10, ...) gets alpha 0.
    Bytes out(static_cast<size_t>(width) * height * 4);
    for (int i = 0; i < width * height; i++) {
        out[i * 4] = static_cast<uint8_t>(i * 7);
        out[i * 4 + 1] = static_cast<uint8_t>(i * 13 + 5);
        out[i * 4 + 2] = static_cast<uint8_t>(i * 3 + 100);
        out[i * 4 + 3] = i % 5 == 0 ? 0 : static_cast<uint8_t>(i * 11 + 1);
    }
    return out;
}

// Picks the part's encoding by method: 1 goes through fs::zlbCompress with argument 6, 2 through
// fs::ZTSnp_Compress, 3 through gfx::webpEncode, and any other value stores the part unchanged.
Bytes compress(int method, const Bytes& part, int width) {
    Bytes out;
    if (method == 1) {
        // The output is sized to the bound first and then trimmed to the length the compressor
        // writes back through n.
        uint32_t n = fs::zlbCompressBound(static_cast<uint32_t>(part.size()));
        out.resize(n);
        EXPECT_EQ(fs::zlbCompress(out.data(), &n, part.data(), static_cast<uint32_t>(part.size()), 6), 0);
        out.resize(n);
    } else if (method == 2) {
        uint32_t n = fs::ZTSnp_CompressedLength(static_cast<uint32_t>(part.size()));
        out.resize(n);
        fs::ZTSnp_Compress(part.data(), static_cast<uint32_t>(part.size()), out.data(), &n);
        out.resize(n);
    } else if (method == 3) {
        uint8_t* encoded = nullptr;
        // The part must hold whole rows: a 7-wide image split after 2 rows gives 56 bytes, which
        // is 2 rows, and 84 bytes, which is 3 rows.
        int rows = static_cast<int>(part.size() / 4 / static_cast<size_t>(width));
        size_t n = gfx::webpEncode(part.data(), &encoded, width, rows, 6, -1);   // lossless, exact
        EXPECT_GT(n, 0u);
        out.assign(encoded, encoded + n);
        // The encoder's buffer is copied into out before it is released with gfx::webpFree.
        gfx::webpFree(encoded);
    } else {
        out = part;
    }
    return out;
}

// The container: the image split after `splitRows` rows, each part stored with `method`.
struct ZcgFile {
    int width = 0, height = 0, method = 0;
    // decoded[p] is part p's raw byte length and stored[p] is its encoded length; the tests edit
    // either one to make the header disagree with the data.
    uint32_t decoded[2] = {}, stored[2] = {};
    Bytes parts[2];
    Bytes bytes() const {
        imagetest::Writer w;
        // The magic comes first, followed by width, height and method among zero words.
        w.text("ZCG").u8(0).u32(width).u32(height).u32(0).u32(method).u32(0).u32(0).u32(0);
        // The part table holds part 0's decoded and stored sizes, then two zero words, then part
        // 1's two sizes.
        w.u32(decoded[0]).u32(stored[0]).u32(0).u32(0).u32(decoded[1]).u32(stored[1]);
        // The parts follow the header back to back, so each part starts where the stored sizes
        // before it end.
        return w.raw(parts[0]).raw(parts[1]).b;
    }
};

ZcgFile zcgFile(const Bytes& image, int width, int height, int method, int splitRows) {
    ZcgFile f;
    f.width = width;
    f.height = height;
    f.method = method;
    // A 7 x 5 image split after 2 rows gives split = 2 * 7 * 4 = 56 bytes, and the second half
    // keeps the other 84.
    size_t split = static_cast<size_t>(splitRows) * width * 4;
    Bytes halves[2] = {Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(split)),
                       Bytes(image.begin() + static_cast<std::ptrdiff_t>(split), image.end())};
    for (int p = 0; p < 2; p++) {
        f.parts[p] = compress(method, halves[p], width);
        // The two decoded sizes add up to the whole image, width * height * 4.
        f.decoded[p] = static_cast<uint32_t>(halves[p].size());
        f.stored[p] = static_cast<uint32_t>(f.parts[p].size());
    }
    return f;
}

void expectImage(const gfx::CgObject& object, const Bytes& image) {
    for (int i = 0; i < object.width * object.height; i++) {
        const uint8_t* p = &image[static_cast<size_t>(i) * 4];
        // The bytes pack from lowest to highest, so p[0] is the low byte; a pixel with alpha 0 is
        // expected as gfx::TRANSPARENT_FILL whatever its colour bytes hold.
        uint32_t want = p[3] == 0 ? gfx::TRANSPARENT_FILL : uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
        ASSERT_EQ(object.basePixels.data()[i], want) << "pixel " << i;
    }
}

TEST(DecodeZcg, EveryMethod) {
    testsupport::EngineScope scope;
    Bytes image = testImage(7, 5);
    for (int method = 0; method <= 3; method++) {
        SCOPED_TRACE(method);
        gfx::CgObject object;
        // The same 7 x 5 image is split after 2 rows for every method, so only the encoding
        // changes from one pass to the next.
        imagetest::Decoded d = decode(object, zcgFile(image, 7, 5, method, 2).bytes(), fs::TYPE_ZCG);
        ASSERT_EQ(d.rc, 0) << d.printed;
        EXPECT_EQ(object.width, 7);
        EXPECT_EQ(object.height, 5);
        EXPECT_EQ(object.hasAlpha, 1);
        expectImage(object, image);
    }
}

// Corrupt or short parts: the message names the part, except that Snappy names part 1 for both.
TEST(DecodeZcg, PartFailures) {
    const struct {
        int method, part;
        bool shortPart;                     // valid data of one row less than the header says
        const char* message;
    } cases[] = {
        {1, 0, false, "Uncompress Status Error 1."}, {1, 1, false, "Uncompress Status Error 2."},
        {2, 0, false, "Uncompress Status Error 1."}, {2, 1, false, "Uncompress Status Error 1."},
        {3, 0, false, "Uncompress Status Error 1."}, {3, 1, false, "Uncompress Status Error 2."},
        {1, 1, true, "Uncompress Status Error 2."},  {2, 1, true, "Uncompress Status Error 1."},
        {3, 0, true, "Uncompress Status Error 1."},
    };
    testsupport::EngineScope scope;
    // A 6 x 6 image split after 3 rows makes each part 72 bytes.
    Bytes image = testImage(6, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " part " << c.part + 1 << (c.shortPart ? " short" : ""));
        ZcgFile f = zcgFile(image, 6, 6, c.method, 3);
        if (c.shortPart) {
            // Two rows (48 bytes) are encoded in place of the three the header still claims;
            // stored is updated, so only the decoded length is wrong.
            Bytes rows(image.begin(), image.begin() + 2 * 6 * 4);
            f.parts[c.part] = compress(c.method, rows, 6);
            f.stored[c.part] = static_cast<uint32_t>(f.parts[c.part].size());
        } else {
            Bytes& p = f.parts[c.part];
            // Every third byte from a third of the way in is XORed with 0x5A, and then the first
            // byte is inverted.
            for (size_t i = p.size() / 3; i < p.size(); i += 3) p[i] ^= 0x5A;
            p[0] ^= 0xFF;
        }
        gfx::CgObject object;
        imagetest::Decoded d = decode(object, f.bytes(), fs::TYPE_ZCG);
        // A failed part must return -1, show its message and leave the object blank.
        EXPECT_EQ(d.rc, -1);
        EXPECT_TRUE(imagetest::showedMessage(d, c.message)) << d.printed;
        imagetest::expectBlank(object);
    }
}

TEST(DecodeZcg, HeaderChecks) {
    testsupport::EngineScope scope;
    Bytes image = testImage(4, 4);
    const char* FILE_CHECK = "File Check Error.";
    struct Case {
        const char* what;
        Bytes file;
        // A null message means the case expects error number 100091 instead of a message box.
        const char* message;                // or null for error 100091
    };
    std::vector<Case> cases;
    auto variant = [&](const char* what, int method, auto change, const char* message) {
        // Each variant starts from a 4 x 4 image split after 2 rows; change can edit fields before
        // serialising or edit the bytes after.
        ZcgFile f = zcgFile(image, 4, 4, method, 2);
        Bytes b = change(f);
        cases.push_back({what, b, message});
    };
    variant("magic", 1, [](ZcgFile& f) { Bytes b = f.bytes(); b[3] = '!'; return b; }, FILE_CHECK);
    variant("header cut", 1, [](ZcgFile& f) { Bytes b = f.bytes(); b.resize(55); return b; }, FILE_CHECK);
    variant("method 4", 1, [](ZcgFile& f) { f.method = 4; return f.bytes(); }, FILE_CHECK);
    // With method 0 the parts are raw, so dropping the last byte leaves the second part one byte
    // short of its stored size.
    variant("stored image cut", 0, [](ZcgFile& f) { Bytes b = f.bytes(); b.pop_back(); return b; }, FILE_CHECK);
    // The decoded sizes then add up to 60 instead of the image's 64 bytes.
    variant("parts smaller than the image", 1, [](ZcgFile& f) { f.decoded[1] -= 4; return f.bytes(); }, FILE_CHECK);
    variant("parts larger than the image", 2, [](ZcgFile& f) { f.decoded[0] += 4; return f.bytes(); }, FILE_CHECK);
    variant("part past the file", 1, [](ZcgFile& f) { f.stored[1] += 1; return f.bytes(); }, FILE_CHECK);
    // The two sizes add up to exactly 2^32, which is 0 in 32-bit arithmetic; the case still
    // expects the file check message.
    variant("huge part sizes", 1, [](ZcgFile& f) { f.stored[0] = f.stored[1] = 0x80000000u; return f.bytes(); }, FILE_CHECK);
    variant("width 0", 1, [](ZcgFile& f) { f.width = 0; return f.bytes(); }, nullptr);
    // The writer stores -4 as the u32 0xFFFFFFFC.
    variant("negative height", 1, [](ZcgFile& f) { f.height = -4; return f.bytes(); }, nullptr);
    // 8193 is one past 8192 on a side, and the next case tests the same bound for the height.
    variant("width 8193", 1, [](ZcgFile& f) { f.width = 8193; return f.bytes(); }, nullptr);
    variant("height 8193", 1, [](ZcgFile& f) { f.height = 8193; return f.bytes(); }, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gfx::CgObject object;
        imagetest::Decoded d = decode(object, c.file, fs::TYPE_ZCG);
        EXPECT_EQ(d.rc, -1);
        if (c.message) EXPECT_TRUE(imagetest::showedMessage(d, c.message)) << d.printed;
        else EXPECT_EQ(d.errorNumber, 100091) << d.printed;
        imagetest::expectBlank(object);
    }
}

TEST(DecodeZcg, DamagedFiles) {
    testsupport::EngineScope scope;
    Bytes image = testImage(5, 4);
    for (int method = 0; method <= 3; method++) {
        SCOPED_TRACE(method);
        // A 5 x 4 image split after 1 row gives parts of 20 and 60 bytes for every method.
        imagetest::decodeDamaged(zcgFile(image, 5, 4, method, 1).bytes(), fs::TYPE_ZCG);
    }
}

}  // namespace
