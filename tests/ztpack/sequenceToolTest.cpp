// `ztpack sequence`: the file it writes read back by hand (layout, alpha rule, header values, the
// key and the position restart of the alpha part), its options and errors, the frame readers, and
// a round trip in which the engine shows each frame of a written file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/objectTree.h"
#include "gfx/codecs.h"
#include "gfx/layers.h"
#include "gfx/sequenceFixtures.h"
#include "support/scriptHarness.h"
#include "support/testSupport.h"
#include "tools/ztpack/ztpack.h"

namespace {

using seqtest::getU32;

// Collects one tool run: the exit status, the out and err texts, and each (done, total) progress
// report.
struct Tool {
    int status = 0;
    std::string out, err;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
};
// Only reports of the sequence stage are kept; user points to the Tool being filled.
void noteProgress(void* user, const char* stage, uint64_t done, uint64_t total) {
    if (std::string(stage) == ztpack::SEQUENCE_STAGE) static_cast<Tool*>(user)->progress.push_back({done, total});
}
Tool run(std::vector<std::string> args) {
    Tool t;
    t.status = ztpack::runCommandLine(args, t.out, t.err, noteProgress, &t);
    return t;
}

// The colour of frame k at (x, y) as 0xRRGGBB: smooth ramps that JPEG keeps closely.
uint32_t frameColour(int k, int x, int y) {
    // Red grows with x, green with y, blue with the frame number, e.g. frame 1 at (2, 3) is R 52,
    // G 75, B 110; all stay below 256 for the sizes used here.
    return uint32_t(40 + 6 * x) << 16 | uint32_t(60 + 5 * y) << 8 | uint32_t(70 + 40 * k);
}

// Pixels are stored in B, G, R, A byte order; with alphaHalves columns 0-7 are transparent and the
// rest opaque.
std::vector<uint8_t> frameBgra(int k, int w, int h, bool alphaHalves) {
    std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint32_t c = frameColour(k, x, y);
            uint8_t* p = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
            p[3] = alphaHalves ? (x < 8 ? 0 : 255) : 255;
        }
    return bgra;
}

std::string pngFile(const std::vector<uint8_t>& bgra, int w, int h, bool alpha) {
    std::vector<uint8_t> out;
    EXPECT_EQ(gfx::pngWriteFile(out, bgra.data(), w, h, w * 4, alpha ? 1 : 0, 6), 0);
    return std::string(out.begin(), out.end());
}

std::string jpegFile(const std::vector<uint8_t>& bgra, int w, int h) {
    std::vector<uint8_t> out;
    EXPECT_EQ(ztpack::encodeJpeg(bgra.data(), w, h, 3, 98, out), 0);
    return std::string(out.begin(), out.end());
}

// An uncompressed BMP of `bits` (24 or 32) bits, bottom-up unless topDown; alpha bytes as given.
std::string bmpFile(const std::vector<uint8_t>& bgra, int w, int h, int bits, bool topDown, bool keepAlpha = true) {
    // Rows are padded to a multiple of 4 bytes, e.g. a 5-pixel 24-bit row is 15 bytes rounded up
    // to 16.
    const size_t pixelBytes = size_t(bits) / 8, rowBytes = (size_t(w) * pixelBytes + 3) / 4 * 4;
    std::string out = "BM";
    seqtest::putU32(out, uint32_t(54 + rowBytes * size_t(h)));
    seqtest::putU32(out, 0);
    seqtest::putU32(out, 54);
    seqtest::putU32(out, 40);
    seqtest::putU32(out, uint32_t(w));
    // A negative height marks rows stored top-down.
    seqtest::putU32(out, uint32_t(topDown ? -h : h));
    // One plane and the bit count; the six zero words that follow leave compression off.
    out += std::string("\x01\x00", 2);
    out += std::string(1, char(bits)) + std::string(1, '\0');
    for (int i = 0; i < 6; i++) seqtest::putU32(out, 0);
    for (int row = 0; row < h; row++) {
        // Bottom-up files store the image's last row first.
        const int y = topDown ? row : h - 1 - row;
        std::string line(rowBytes, '\0');
        for (int x = 0; x < w; x++) {
            const uint8_t* p = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
            for (size_t c = 0; c < 3; c++) line[size_t(x) * pixelBytes + c] = char(p[c]);
            // With keepAlpha false the fourth bytes are all zero, which the tool reads as a frame
            // without alpha.
            if (bits == 32) line[size_t(x) * 4 + 3] = keepAlpha ? char(p[3]) : '\0';
        }
        out += line;
    }
    return out;
}

// Three u32 tables of count entries follow the 32-byte header: frame offsets, colour part sizes,
// alpha part sizes.
struct Written {
    std::string bytes;
    uint32_t count = 0, alphaFlag = 0;
    uint32_t offset(uint32_t i) const { return getU32(bytes, 32 + 4 * i); }
    uint32_t colourSize(uint32_t i) const { return getU32(bytes, 32 + 4 * (count + i)); }
    uint32_t alphaSize(uint32_t i) const { return getU32(bytes, 32 + 4 * (2 * count + i)); }
};
Written readWritten(const std::string& path) {
    Written w;
    w.bytes = testsupport::readFile(path);
    // A file shorter than the header leaves count at 0, so callers see no frames rather than read
    // past the end.
    if (w.bytes.size() < 32) return w;
    w.count = getU32(w.bytes, 8);
    w.alphaFlag = getU32(w.bytes, 12);
    return w;
}

// The alpha rule: alpha planes for every frame when --alpha is given or any frame has alpha, none
// otherwise; a PNG with an alpha channel that is opaque everywhere counts as without alpha.
TEST(SequenceTool, AlphaPlanesByTheRule) {
    const std::vector<uint8_t> opaque = frameBgra(0, 16, 8, false), halves = frameBgra(1, 16, 8, true);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> frames;
        bool alphaOption;
        uint32_t flag;
    };
    const Case cases[] = {
        {"opaque frames", {{"a.png", pngFile(opaque, 16, 8, false)}, {"b.jpg", jpegFile(opaque, 16, 8)}}, false, 0},
        {"an alpha channel, all opaque", {{"a.png", pngFile(opaque, 16, 8, true)}}, false, 0},
        {"opaque frames and --alpha", {{"a.png", pngFile(opaque, 16, 8, false)}, {"b.bmp", bmpFile(opaque, 16, 8, 24, false)}},
         true, 1},
        {"the last frame has alpha", {{"a.jpg", jpegFile(opaque, 16, 8)}, {"b.png", pngFile(halves, 16, 8, true)}}, false, 1},
        {"a 32-bit BMP with alpha", {{"a.bmp", bmpFile(halves, 16, 8, 32, false)}}, false, 1},
        {"a 32-bit BMP with zero fourth bytes", {{"a.bmp", bmpFile(halves, 16, 8, 32, false, false)}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        for (const auto& [name, data] : c.frames) dir.write("frames/" + name, data);
        std::vector<std::string> args = {"sequence", dir.file("out.seq"), dir.file("frames")};
        if (c.alphaOption) args.push_back("--alpha");
        Tool t = run(args);
        ASSERT_EQ(t.status, 0) << t.err;
        const Written w = readWritten(dir.file("out.seq"));
        ASSERT_EQ(w.count, c.frames.size());
        EXPECT_EQ(w.alphaFlag, c.flag);
        // A frame has a non-empty alpha part exactly when the header's alpha flag is 1.
        for (uint32_t i = 0; i < w.count; i++) EXPECT_EQ(w.alphaSize(i) > 0, c.flag == 1) << "frame " << i;
        EXPECT_EQ(t.progress.size(), c.frames.size());
        // The last progress report is (n, n) for n frames, one report per frame.
        EXPECT_EQ(t.progress.back(), std::make_pair(uint64_t(c.frames.size()), uint64_t(c.frames.size())));
    }
}

// The layout read by hand: signature, count, values, the offsets running back to back from the end
// of the tables to the end of the file, and every part scrambled from its own position 0 (the
// start of each colour and alpha JPEG unscrambles to the marker FF D8) with the key given.
TEST(SequenceTool, LayoutValuesAndKey) {
    const std::vector<uint8_t> halves = frameBgra(0, 16, 8, true);
    uint8_t custom[16];
    // Key bytes 0xF0, 0xE9, 0xE2 and so on, written below as 32 lowercase hex digits.
    for (int i = 0; i < 16; i++) custom[i] = uint8_t(0xF0 - 7 * i);
    std::string customHex;
    for (uint8_t b : custom) {
        static const char digits[] = "0123456789abcdef";
        customHex += digits[b >> 4];
        customHex += digits[b & 15];
    }
    struct Case {
        std::vector<std::string> options;
        const uint8_t* key;
        uint32_t a, b, c;
    };
    const Case cases[] = {
        {{}, seqtest::DEFAULT_KEY, 0, 0, 0},
        {{"--value-a", "-2147483648", "--value-b", "4294967295", "--value-c", "17", "--sequence-key", customHex},
         custom, 0x80000000u, 0xFFFFFFFFu, 17},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        dir.write("f/01.png", pngFile(halves, 16, 8, true));
        dir.write("f/02.png", pngFile(frameBgra(1, 16, 8, false), 16, 8, false));
        // A third format and a smaller size (12 x 4, top-down) show that offsets follow each
        // part's own length.
        dir.write("f/03.bmp", bmpFile(frameBgra(2, 12, 4, false), 12, 4, 24, true));
        std::vector<std::string> args = {"sequence", dir.file("o.seq"), dir.file("f")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Tool t = run(args);
        ASSERT_EQ(t.status, 0) << t.err;
        EXPECT_NE(t.out.find("3 frames, with alpha planes"), std::string::npos) << t.out;
        const Written w = readWritten(dir.file("o.seq"));
        ASSERT_EQ(w.count, 3u);
        EXPECT_EQ(w.bytes.substr(0, 4), "ZSEQ");
        EXPECT_EQ(getU32(w.bytes, 16), c.a);
        EXPECT_EQ(getU32(w.bytes, 20), c.b);
        EXPECT_EQ(getU32(w.bytes, 24), c.c);
        EXPECT_EQ(getU32(w.bytes, 28), 0u);
        // The tables end at 32 + 12 * 3 = 68, where the first frame's colour part must begin.
        uint64_t expectedOffset = 32 + 12 * 3;
        for (uint32_t i = 0; i < 3; i++) {
            SCOPED_TRACE("frame " + std::to_string(i));
            ASSERT_EQ(w.offset(i), expectedOffset);
            expectedOffset += uint64_t(w.colourSize(i)) + w.alphaSize(i);
            // All three frames have alpha parts because 01.png has alpha, so offset + colourSize
            // is each alpha part's start; both parts begin with FF D8 once XORed with key bytes 0
            // and 1.
            for (uint32_t start : {w.offset(i), w.offset(i) + w.colourSize(i)}) {
                EXPECT_EQ(uint8_t(w.bytes[start]) ^ c.key[0], 0xFF);
                EXPECT_EQ(uint8_t(w.bytes[start + 1]) ^ c.key[1], 0xD8);
            }
        }
        EXPECT_EQ(expectedOffset, w.bytes.size());
    }
}

// Options at and beyond their limits, and the failures, each with its status and a message that
// says what is wrong.
TEST(SequenceTool, OptionsAndErrors) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> px = frameBgra(0, 8, 8, false);
    dir.write("good/a.png", pngFile(px, 8, 8, false));
    dir.write("good/notes.txt", "not a frame");
    dir.write("empty/readme.txt", "no frames here");
    dir.write("badpng/a.png", "\x89PNG\r\n\x1a\n broken");
    std::string bmp8 = bmpFile(px, 8, 8, 24, false);
    // Byte 28 is the BMP bit count; 8 bits per pixel is refused.
    bmp8[28] = 8;
    dir.write("bmp8/a.bmp", bmp8);
    std::string shortBmp = bmpFile(px, 8, 8, 24, false);
    // One byte short of the pixel data the header promises.
    shortBmp.resize(shortBmp.size() - 1);
    dir.write("shortbmp/a.bmp", shortBmp);
    std::string tooWideBmp = bmpFile(px, 8, 8, 24, false);
    // Offset 18 is the BMP width; 8193 is one above the 8192 limit.
    seqtest::setU32(tooWideBmp, 18, 8193);
    dir.write("widebmp/a.bmp", tooWideBmp);
    struct Case {
        std::vector<std::string> extra;
        std::string folder;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--quality", "1"}, "good", 0, "skipped notes.txt"},
        {{"--quality", "100"}, "good", 0, "1 frames, without alpha"},
        {{"--quality", "0"}, "good", 2, "--quality takes 1..100"},
        {{"--quality", "101"}, "good", 2, "--quality takes 1..100"},
        {{"--value-a", "-2147483649"}, "good", 2, "--value-a takes"},
        {{"--value-c", "4294967296"}, "good", 2, "--value-c takes"},
        {{"--value-b", "12x"}, "good", 2, "--value-b takes"},
        {{"--sequence-key", "5a1ce347920b6df821b47e39c58013a"}, "good", 2, "32 hex digits"},
        {{"--value-a"}, "good", 2, "--value-a needs a value"},
        {{}, "empty", 1, "holds no .png, .jpg, .jpeg or .bmp frames"},
        {{}, "missing", 1, "is not a readable folder"},
        {{}, "badpng", 1, "a.png: not a readable PNG file"},
        {{}, "bmp8", 1, "a.bmp: BMP frames must be uncompressed 24- or 32-bit"},
        {{}, "shortbmp", 1, "a.bmp: the BMP pixel data runs past the end"},
        {{}, "widebmp", 1, "a.bmp: BMP width or height outside 1..8192"},
    };
    // Status 2 marks a bad command line, 1 a folder or frame that cannot be read, 0 success with
    // notes such as skipped files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + (c.extra.empty() ? "" : " " + c.extra[0]));
        std::vector<std::string> args = {"sequence", dir.file("o.seq"), dir.file(c.folder)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Tool t = run(args);
        EXPECT_EQ(t.status, c.status) << t.err;
        EXPECT_NE((t.out + t.err).find(c.says), std::string::npos) << t.out << t.err;
    }
    Tool t = run({"sequence", dir.file("o.seq")});
    EXPECT_EQ(t.status, 2);
    EXPECT_NE(t.err.find("sequence takes OUT and DIR"), std::string::npos) << t.err;
    // the quality reaches the encoder: the lowest writes a smaller file than the highest
    ASSERT_EQ(run({"sequence", dir.file("low.seq"), dir.file("good"), "--quality", "1"}).status, 0);
    ASSERT_EQ(run({"sequence", dir.file("high.seq"), dir.file("good"), "--quality", "100"}).status, 0);
    // Quality 1 must give a smaller file than quality 100, which shows the option reaches the JPEG
    // encoder.
    EXPECT_LT(testsupport::readFile(dir.file("low.seq")).size(), testsupport::readFile(dir.file("high.seq")).size());
}

// BMP frames: bottom-up and top-down rows give the same image, and a 32-bit file keeps its alpha.
TEST(SequenceTool, BmpFramesReadTheRightWayUp) {
    const std::vector<uint8_t> px = frameBgra(1, 16, 5, true);
    struct Case {
        int bits;
        bool topDown;
        bool alpha;
    };
    for (const Case& c : {Case{24, false, false}, Case{24, true, false}, Case{32, false, true}, Case{32, true, true}}) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.topDown ? " top-down" : " bottom-up"));
        const std::string file = bmpFile(px, 16, 5, c.bits, c.topDown);
        ztpack::FrameImage f;
        std::string err;
        // The upper-case extension is accepted as BMP.
        ASSERT_EQ(ztpack::readFrameImage("x.BMP", reinterpret_cast<const uint8_t*>(file.data()), file.size(), f, err), 0) << err;
        ASSERT_EQ(f.width, 16);
        ASSERT_EQ(f.height, 5);
        EXPECT_EQ(f.hasAlpha, c.alpha);
        // 24-bit frames read back with every alpha byte 255; 32-bit frames keep the transparent
        // left half.
        for (size_t i = 0; i < px.size(); i++)
            ASSERT_EQ(f.bgra[i], (i % 4 == 3 && !c.alpha) ? 255 : px[i]) << "byte " << i;
    }
}

gfx::CgObject* shown(const testsupport::ScriptRun& run) {
    // The payload of the CG leaf "W0/s", the layer the script below creates and fills with a
    // frame.
    return gfx::cgPayload(core::findObject(run.engine->trees.roots[core::CG_TREE], "W0/s", core::FIND_LEAF));
}

// The round trip: frames of three formats and two sizes written by the tool, shown by the engine
// one at a time; colours within JPEG tolerance, alpha exact where the plane is flat (8-pixel blocks
// entirely 0 or entirely 255), and 255 for the frames without alpha.
TEST(SequenceTool, EngineShowsEveryWrittenFrame) {
    testsupport::TempDir src;
    struct Frame {
        const char* name;
        int w, h;
        bool alpha;
    };
    // Three formats and two sizes; only f0.png has alpha, which gives every frame of the sequence
    // an alpha plane.
    const Frame frames[] = {{"f0.png", 16, 16, true}, {"f1.bmp", 24, 8, false}, {"f2.jpg", 16, 16, false}};
    for (int k = 0; k < 3; k++) {
        const Frame& f = frames[k];
        const std::vector<uint8_t> px = frameBgra(k, f.w, f.h, f.alpha);
        const std::string name = f.name;
        src.write(std::string("frames/") + f.name, name.ends_with(".png") ? pngFile(px, f.w, f.h, true)
                                                   : name.ends_with(".bmp") ? bmpFile(px, f.w, f.h, 24, false)
                                                                            : jpegFile(px, f.w, f.h));
    }
    // value-b 12 comes back through CG_SEQUENCE_INFO into the script variable b.
    Tool t = run({"sequence", src.file("anim.seq"), src.file("frames"), "--value-b", "12"});
    ASSERT_EQ(t.status, 0) << t.err;
    const std::string file = testsupport::readFile(src.file("anim.seq"));
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(frames[k].name);
        testsupport::ScriptRun run;
        testsupport::ScriptRunOptions options;
        options.files = {{"anim.seq", file}};
        // Each run shows one frame, chosen by the frame= argument, in a fresh engine.
        ASSERT_TRUE(run.run("global int b = 0\nSYSTEM_START:\n    CG_LAYER name=\"s\" file=\"\" priority=1\n"
                            "    CG_SEQUENCE_SET name=\"s\" file=\"anim.seq\" frame=" + std::to_string(k) + "\n"
                            "    CG_SEQUENCE_INFO name=\"s\" result=b valueB\n    EXIT\n",
                            options))
            << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        EXPECT_EQ(run.intVariable("b"), 12);
        const gfx::CgObject* r = shown(run);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->width, frames[k].w);
        ASSERT_EQ(r->height, frames[k].h);
        EXPECT_EQ(r->hasAlpha, 1);          // the sequence has alpha planes because f0.png has alpha
        int worst = 0;
        for (int y = 0; y < r->height; y++)
            for (int x = 0; x < r->width; x++) {
                // Alpha sits in the top byte of each pixel and the colour channels in the low 24
                // bits, compared channel by channel with frameColour.
                const uint32_t p = r->basePixels.data()[y * r->width + x], c = frameColour(k, x, y);
                for (int s = 0; s < 24; s += 8) worst = std::max(worst, std::abs(int((p >> s) & 255) - int((c >> s) & 255)));
                // Alpha is checked exactly because the plane changes only at column 8, a block
                // edge, so each 8-pixel block is flat.
                const uint32_t alpha = frames[k].alpha ? (x < 8 ? 0 : 255) : 255;
                ASSERT_EQ(p >> 24, alpha) << "x " << x << " y " << y;
            }
        // 12 is the largest channel difference allowed after JPEG coding.
        EXPECT_LE(worst, 12);
    }
}

}  // namespace
