// Golden frames: scripts compiled with ztcom build scenes from images this test writes, the zethra
// program runs them headless with the virtual clock and dumps frames, and each dump must equal its
// reference in tests/data/golden/ exactly. Beside each scene a few pixels are checked against the
// drawing formulas computed here, so a wrong reference cannot hide a fault.
//
// References are made by the engine (ZETHRA_UPDATE_GOLDEN=1 writes them) and checked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "fs/fs.h"
#include "gfx/cgBuffer.h"
#include "gfx/codecs.h"
#include "gfx/drawRows.h"
#include "gfx/imageLoad.h"
#include "gfx/pixelOps.h"
#include "gfx/pixelTables.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

constexpr int W = 128, H = 96;              // the smallest game size

// An image made here: BGRA words 0xAARRGGBB.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

std::string pngOf(const Image& img, bool alpha) {
    std::vector<uint8_t> out;
    EXPECT_EQ(gfx::pngWriteFile(out, reinterpret_cast<const uint8_t*>(img.px.data()), img.width, img.height,
                                img.width * 4, alpha ? 1 : 0, 6),
              0);
    return std::string(out.begin(), out.end());
}

// The scene images. bg: opaque gradient; sprite: orange with alpha rising by column; rule: a
// grey ramp along x (the B byte is x · 2); patch: a fixed colour for the blend modes.
uint32_t bgPixel(int x, int y) { return 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | 0x40u; }
Image bgImage() {
    Image i{W, H, {}};
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) i.px.push_back(bgPixel(x, y));
    return i;
}
uint32_t spriteAlpha(int x) { return uint32_t(x * 8 + 7); }   // 7..255 over 32 columns
uint32_t spritePixel(int x, int) { return spriteAlpha(x) << 24 | 0xFF8000u; }
Image spriteImage() {
    Image i{32, 32, {}};
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) i.px.push_back(spritePixel(x, y));
    return i;
}
Image solidImage(int w, int h, uint32_t p) { return Image{w, h, std::vector<uint32_t>(size_t(w) * h, p)}; }
Image ruleImage() {
    Image i{W, H, {}};
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) i.px.push_back(0xFF000000u | uint32_t(x * 2) * 0x010101u);
    return i;
}

// Channel c (0 B, 1 G, 2 R, 3 A) of a pixel.
int ch(uint32_t p, int c) { return int(p >> (8 * c) & 0xFF); }

// Mode 0 with alpha at full opacity, the two-term form: d·(256 − A) >> 8 + s·(A + 1) >> 8.
uint32_t overAlpha(uint32_t d, uint32_t s) {
    int a = ch(s, 3);
    uint32_t out = d & 0xFF000000u;
    for (int c = 0; c < 3; c++) out |= uint32_t(((ch(d, c) * (256 - a)) >> 8) + ((ch(s, c) * (a + 1)) >> 8)) << (8 * c);
    return out;
}

std::string dumpPath(const testsupport::TempDir& logs, int frame) {
    std::string name = "f";
    name += std::to_string(frame);
    name += ".png";
    return logs.file(name);
}

struct Frames {
    std::vector<Image> frames;
    std::string err;
};

// Compiles `script` for a 128 × 96 game, writes the images, runs the program for `lastFrame`
// frames and reads the dumps of `dumpFrames`.
Frames runScene(const std::string& script, const std::vector<std::pair<std::string, std::string>>& files,
                const std::vector<int>& dumpFrames, int lastFrame) {
    Frames out;
    testsupport::TempDir game, runtime, logs;
    ztcom::Settings settings;
    std::string errors;
    EXPECT_EQ(ztcom::parseSettings("width = 128\nheight = 96\n", "project.ini", settings, errors), 0) << errors;
    ztcom::Project project;
    EXPECT_EQ(ztcom::compileSources({{"main.zs", "main.zs", script}}, settings, project, errors), 0) << errors;
    EXPECT_EQ(ztcom::writeProject(project, game.path, ztcom::Options(), errors), 0) << errors;
    for (const auto& [name, bytes] : files) game.write(name, bytes);
    std::vector<std::string> args = {ZETHRA_BINARY, "--game", game.path, "--headless", "--virtual-clock", "--frames",
                                     std::to_string(lastFrame)};
    for (int f : dumpFrames) {
        args.push_back("--dump-frame");
        std::string dump = std::to_string(f);
        dump += '=';
        dump += dumpPath(logs, f);
        args.push_back(dump);
    }
    int status = testsupport::runProgramAndWait(args, runtime.path, logs.file("err.txt"));
    out.err = testsupport::readFile(logs.file("err.txt"));
    EXPECT_EQ(status, 0) << out.err;
    testsupport::EngineScope scope;          // the decoder reports through an engine
    for (int f : dumpFrames) {
        std::string png = testsupport::readFile(dumpPath(logs, f));
        gfx::CgObject object;
        Image img;
        if (!png.empty() && gfx::decodeCgImage(object, reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                               fs::TYPE_PNG, "dump") == 0) {
            img.width = object.width;
            img.height = object.height;
            img.px.assign(object.pixels, object.pixels + size_t(object.width) * object.height);
        }
        EXPECT_EQ(img.width, W) << "frame " << f << "\n" << out.err;
        out.frames.push_back(std::move(img));
    }
    return out;
}

// The dump equals tests/data/golden/NAME.png (ZETHRA_UPDATE_GOLDEN=1 writes it instead).
void expectGolden(const Image& frame, const std::string& name) {
    const std::string path = std::string(ZETHRA_SOURCE_DIR) + "/tests/data/golden/" + name + ".png";
    if (std::getenv("ZETHRA_UPDATE_GOLDEN")) {
        std::vector<uint8_t> out;
        ASSERT_EQ(gfx::pngWriteFile(out, reinterpret_cast<const uint8_t*>(frame.px.data()), frame.width, frame.height,
                                    frame.width * 4, 1, 9),
                  0);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
        return;
    }
    std::string png = testsupport::readFile(path);
    ASSERT_FALSE(png.empty()) << "no reference " << path;
    testsupport::EngineScope scope;
    gfx::CgObject ref;
    ASSERT_EQ(gfx::decodeCgImage(ref, reinterpret_cast<const uint8_t*>(png.data()), png.size(), fs::TYPE_PNG, "ref"), 0);
    ASSERT_EQ(ref.width, frame.width);
    ASSERT_EQ(ref.height, frame.height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++) {
            // the loader turns alpha-0 pixels into 0x00808080; compare those by alpha only
            uint32_t a = frame.at(x, y), b = ref.pixels[y * ref.width + x];
            bool same = a == b || ((a >> 24) == 0 && (b >> 24) == 0);
            if (!same && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(differing, 0) << name << ": first difference at (" << firstX << ", " << firstY << ")";
}

std::vector<std::pair<std::string, std::string>> sceneFiles() {
    return {{"bg.png", pngOf(bgImage(), false)},
            {"sprite.png", pngOf(spriteImage(), true)},
            {"rule.png", pngOf(ruleImage(), false)},
            {"white.png", pngOf(solidImage(W, H, 0xFFF0F0F0u), false)},
            {"patch.png", pngOf(solidImage(6, 6, 0xFFC08040u), false)}};
}

}  // namespace

// An opaque background, an alpha sprite, a nested layer set that clips its child, a 0 × 0 group
// that offsets its child, and a layer at opacity 100.
// Reference: the red-green gradient background (R = 2x, G = 2y, B = 0x40); the orange sprite at
// (10, 20) fading in from its left edge; the box at (60, 10)–(99, 39) shows the sprite's lower
// right part from (60, 10) to (86, 36) (the sprite sits at (−5, −5) inside it); the group at
// (80, 50) shows the sprite at (84, 54); a light grey 40 × 20 patch at (8, 70) at opacity 100.
TEST(GoldenFrames, LayersSetsGroupsAndOpacity) {
    Frames f = runScene("SYSTEM_START:\n"
                        "    CG_LAYER name=\"bg\" file=\"bg\" priority=1\n"
                        "    CG_LAYER name=\"sp\" file=\"sprite\" priority=2 x=10 y=20\n"
                        "    CG_LAYER name=\"box/\" width=40 height=30 priority=3 x=60 y=10\n"
                        "    CG_LAYER name=\"box/sp\" file=\"sprite\" priority=1 x=-5 y=-5\n"
                        "    CG_LAYER name=\"grp/\" width=0 height=0 priority=4 x=80 y=50\n"
                        "    CG_LAYER name=\"grp/sp\" file=\"sprite\" priority=1 x=4 y=4\n"
                        "    CG_LAYER name=\"fade\" file=\"white\" width=40 height=20 priority=5 x=8 y=70 opacity=100\n"
                        "    WAIT frames=100\n",
                        sceneFiles(), {2}, 2);
    ASSERT_EQ(f.frames.size(), 1u);
    const Image& img = f.frames[0];
    ASSERT_EQ(img.width, W) << f.err;
    expectGolden(img, "layers");
    EXPECT_EQ(img.at(0, 0), bgPixel(0, 0));
    EXPECT_EQ(img.at(127, 95), bgPixel(127, 95));
    for (auto [x, y] : {std::pair{10, 20}, {25, 30}, {41, 51}})
        EXPECT_EQ(img.at(x, y), overAlpha(bgPixel(x, y), spritePixel(x - 10, y - 20))) << x << "," << y;
    // in the box: sprite column x − 55; the box ends at x = 99, the sprite at 86
    EXPECT_EQ(img.at(60, 10), overAlpha(bgPixel(60, 10), spritePixel(5, 5)));
    EXPECT_EQ(img.at(86, 36), overAlpha(bgPixel(86, 36), spritePixel(31, 31)));
    EXPECT_EQ(img.at(87, 36), bgPixel(87, 36));
    EXPECT_EQ(img.at(59, 10), bgPixel(59, 10));
    // in the group: sprite at (84, 54)
    EXPECT_EQ(img.at(84, 54), overAlpha(bgPixel(84, 54), spritePixel(0, 0)));
    EXPECT_EQ(img.at(83, 54), bgPixel(83, 54));
    // opacity 100 without alpha: d + ((100·(s − d)) >> 8), alpha included
    for (auto [x, y] : {std::pair{8, 70}, {47, 89}}) {
        uint32_t d = bgPixel(x, y), e = 0;
        for (int c = 0; c < 4; c++) e |= uint32_t(ch(d, c) + ((100 * (ch(0xFFF0F0F0u, c) - ch(d, c))) >> 8)) << (8 * c);
        EXPECT_EQ(img.at(x, y), e) << x << "," << y;
    }
    EXPECT_EQ(img.at(48, 70), bgPixel(48, 70));
}

// Every blend mode 0..18: a 6 × 6 patch of 0xC08040 over the background, mode m at
// (4 + 7·(m mod 10), 4 + 7·(m / 10)) plus one more in the second row at opacity 128 in mode 1.
// Reference: two rows of small squares over the gradient, each coloured by its mode.
TEST(GoldenFrames, EveryBlendMode) {
    std::string script = "SYSTEM_START:\n    CG_LAYER name=\"bg\" file=\"bg\" priority=1\n";
    for (int m = 0; m < 19; m++)
        script += "    CG_LAYER name=\"m" + std::to_string(m) + "\" file=\"patch\" priority=2 x=" +
                  std::to_string(4 + 7 * (m % 10)) + " y=" + std::to_string(4 + 7 * (m / 10)) + " blendMode=" +
                  std::to_string(m) + "\n";
    script += "    CG_LAYER name=\"half\" file=\"patch\" priority=2 x=80 y=40 blendMode=1 opacity=128\n";
    script += "    WAIT frames=100\n";
    Frames f = runScene(script, sceneFiles(), {2}, 2);
    ASSERT_EQ(f.frames.size(), 1u);
    const Image& img = f.frames[0];
    ASSERT_EQ(img.width, W) << f.err;
    expectGolden(img, "blend");
    const uint32_t s = 0xFFC08040u;
    for (int m = 0; m < 19; m++) {
        int x = 4 + 7 * (m % 10) + 3, y = 4 + 7 * (m / 10) + 2;
        uint32_t d = bgPixel(x, y), e = 0;
        for (int c = 0; c < 4; c++) e |= uint32_t(gfx::blendChannel(m, ch(s, c), ch(d, c))) << (8 * c);
        EXPECT_EQ(img.at(x, y) & 0xFFFFFF, e & 0xFFFFFF) << "mode " << m;   // dumps carry no alpha
    }
    // mode 1 (add, clamped) at opacity 128: d + ((128·(min(s + d, 255) − d)) >> 8)
    uint32_t d = bgPixel(81, 41), e = 0;
    for (int c = 0; c < 4; c++) {
        int b = std::min(ch(s, c) + ch(d, c), 255);
        e |= uint32_t(ch(d, c) + ((128 * (b - ch(d, c))) >> 8)) << (8 * c);
    }
    EXPECT_EQ(img.at(81, 41), e);
}

// Rule-mask transitions of a light layer over the background: a hard edge (softness 256) and a
// soft one (softness 64), each at several progress values, one value per frame.
// Reference: the light layer covers the columns whose rule value (2x) reaches the edge 256 − p,
// so it grows from the bright end of the rule (x = 127) to the left as progress rises: nothing at
// 0, x >= 96 at 64, x >= 64 at 128, x >= 32 at 192, everything at 256. The soft frames show a
// ramp instead of a sharp edge; softness 0 is an even cross-fade (weight 101) over the gradient.
TEST(GoldenFrames, RuleMaskTransitions) {
    struct Step {
        int softness, progress;
    };
    const Step steps[] = {{256, 0}, {256, 64}, {256, 128}, {256, 192}, {256, 256}, {64, 64}, {64, 128}, {64, 192}, {0, 100}};
    std::string script = "SYSTEM_START:\n"
                         "    CG_LAYER name=\"bg\" file=\"bg\" priority=1\n"
                         "    CG_LAYER name=\"rule\" file=\"rule\" priority=0 visible=0\n"
                         "    CG_LAYER name=\"fg\" file=\"white\" priority=2 mask=\"rule\"\n";
    std::vector<int> dumps;
    int frame = 1;
    for (const Step& s : steps) {
        script += "    CG_LAYER name=\"fg\" maskSoftness=" + std::to_string(s.softness) +
                  " maskProgress=" + std::to_string(s.progress) + "\n    WAIT frames=1\n";
        dumps.push_back(frame++);
    }
    script += "    WAIT frames=100\n";
    Frames f = runScene(script, sceneFiles(), dumps, frame);
    ASSERT_EQ(f.frames.size(), std::size(steps));
    for (size_t k = 0; k < std::size(steps); k++) {
        const Step& s = steps[k];
        SCOPED_TRACE("softness " + std::to_string(s.softness) + " progress " + std::to_string(s.progress));
        const Image& img = f.frames[k];
        ASSERT_EQ(img.width, W) << f.err;
        expectGolden(img, "mask-" + std::to_string(s.softness) + "-" + std::to_string(s.progress));
        int32_t weights[gfx::MASK_WEIGHT_COUNT];
        gfx::maskWeights(weights, 256, s.progress, s.softness);
        for (int x : {0, 31, 64, 100, 127}) {
            const int y = 50, m = x * 2;
            uint32_t d = bgPixel(x, y), e = d;
            if (s.progress >= 256) {
                e = 0xFFF0F0F0u;
            } else if (s.progress > 0 && weights[m] > 1) {
                e = d & 0xFF000000u;
                for (int c = 0; c < 3; c++) e |= uint32_t(ch(d, c) + ((weights[m] * (0xF0 - ch(d, c))) >> 8)) << (8 * c);
            }
            EXPECT_EQ(img.at(x, y), e) << "x " << x;
        }
        if (s.softness == 256 && s.progress == 128) {
            // the hard edge at rule value 256 − p = 128 (x = 64): the light layer right of it only
            EXPECT_EQ(img.at(0, 10), bgPixel(0, 10));
            EXPECT_EQ(img.at(63, 10), bgPixel(63, 10));
            EXPECT_EQ(img.at(64, 10), 0xFFF0F0F0u);
            EXPECT_EQ(img.at(127, 10), 0xFFF0F0F0u);
        }
    }
}

// Tone and saturation: the sprite with a warm tone, the background patch grey (saturation 0).
// Reference: on the left the gradient turned grey over (0, 0)–(63, 47), a toned sprite at (70, 10)
// that looks paler and redder than the plain one at (70, 50).
TEST(GoldenFrames, ToneAndSaturation) {
    Frames f = runScene("SYSTEM_START:\n"
                        "    CG_LAYER name=\"bg\" file=\"bg\" priority=1\n"
                        "    CG_LAYER name=\"grey\" file=\"bg\" width=64 height=48 priority=2 saturation=0\n"
                        "    CG_LAYER name=\"warm\" file=\"sprite\" priority=3 x=70 y=10 tone=0xC08060\n"
                        "    CG_LAYER name=\"plain\" file=\"sprite\" priority=3 x=70 y=50\n"
                        "    WAIT frames=100\n",
                        sceneFiles(), {2}, 2);
    ASSERT_EQ(f.frames.size(), 1u);
    const Image& img = f.frames[0];
    ASSERT_EQ(img.width, W) << f.err;
    expectGolden(img, "tone");
    for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {30, 20}}) {
        uint32_t p = bgPixel(x, y);
        int g = (ch(p, 0) + ch(p, 1) + ch(p, 2)) / 3;   // saturation 0: every colour becomes the grey
        EXPECT_EQ(img.at(x, y), 0xFF000000u | uint32_t(g) * 0x010101u) << x << "," << y;
    }
    EXPECT_EQ(img.at(64, 47), bgPixel(64, 47));
    // tone 0xC08060: R moves toward 255 by (255 − x)·64 >> 7, G unchanged, B toward 0 by x·32 >> 7
    for (int x : {0, 15, 31}) {
        uint32_t s = spritePixel(x, 0);
        int r = ch(s, 2) + (((255 - ch(s, 2)) * 64) >> 7), gr = ch(s, 1), b = ch(s, 0) - ((ch(s, 0) * 32) >> 7);
        uint32_t toned = (s & 0xFF000000u) | uint32_t(r) << 16 | uint32_t(gr) << 8 | uint32_t(b);
        EXPECT_EQ(img.at(70 + x, 10), overAlpha(bgPixel(70 + x, 10), toned)) << x;
        EXPECT_EQ(img.at(70 + x, 50), overAlpha(bgPixel(70 + x, 50), s)) << x;
    }
}

// A moved layer and deleted layers: frame 1 shows two sprites and a set holding a third; frame 2
// the first moved right by 40 (alone in its frame, so only its old and new areas are dirty);
// frame 3 the second sprite and the set deleted.
// Reference f1: sprites at (10, 10), (10, 50) and (70, 50); f2: sprites at (50, 10), (10, 50)
// and (70, 50); f3: only the moved sprite; everything else is the plain gradient.
TEST(GoldenFrames, MovedAndDeletedLayers) {
    Frames f = runScene("SYSTEM_START:\n"
                        "    CG_LAYER name=\"bg\" file=\"bg\" priority=1\n"
                        "    CG_LAYER name=\"a\" file=\"sprite\" priority=2 x=10 y=10\n"
                        "    CG_LAYER name=\"b\" file=\"sprite\" priority=2 x=10 y=50\n"
                        "    CG_LAYER name=\"s/\" width=40 height=40 priority=3 x=60 y=40\n"
                        "    CG_LAYER name=\"s/c\" file=\"sprite\" priority=1 x=10 y=10\n"
                        "    WAIT frames=1\n"
                        "    CG_LAYER name=\"a\" x+=40\n"
                        "    WAIT frames=1\n"
                        "    CG_DELETE name=\"b\"\n"
                        "    CG_DELETE name=\"s/\"\n"
                        "    WAIT frames=100\n",
                        sceneFiles(), {1, 2, 3}, 3);
    ASSERT_EQ(f.frames.size(), 3u);
    for (const Image& img : f.frames) ASSERT_EQ(img.width, W) << f.err;
    expectGolden(f.frames[0], "move-1");
    expectGolden(f.frames[1], "move-2");
    expectGolden(f.frames[2], "move-3");
    auto sprite = [](int x, int y, int ox, int oy) { return overAlpha(bgPixel(x, y), spritePixel(x - ox, y - oy)); };
    EXPECT_EQ(f.frames[0].at(20, 20), sprite(20, 20, 10, 10));
    EXPECT_EQ(f.frames[0].at(20, 60), sprite(20, 60, 10, 50));
    EXPECT_EQ(f.frames[0].at(80, 60), sprite(80, 60, 70, 50));
    EXPECT_EQ(f.frames[1].at(20, 20), bgPixel(20, 20));         // the old place redrawn
    EXPECT_EQ(f.frames[1].at(60, 20), sprite(60, 20, 50, 10));
    EXPECT_EQ(f.frames[1].at(20, 60), sprite(20, 60, 10, 50));
    EXPECT_EQ(f.frames[1].at(80, 60), sprite(80, 60, 70, 50));
    EXPECT_EQ(f.frames[2].at(20, 60), bgPixel(20, 60));
    EXPECT_EQ(f.frames[2].at(80, 60), bgPixel(80, 60));
    EXPECT_EQ(f.frames[2].at(60, 20), sprite(60, 20, 50, 10));
}
