// The "frame" benchmark: composing a typical visual-novel frame at 1920 × 1080 through window 0's
// layer set: an opaque background, two character sprites with alpha (600 × 1000), a
// semi-transparent message window (1800 × 300) and 40 glyph-size layers with alpha. Measured: the
// whole frame on one and on two workers, and the frame after one sprite moved (its old and new area
// are recomposed). The peer is pixman on one thread compositing the same layers with the same
// operators (SRC for the background, OVER for the rest, premultiplied copies of the same pixels);
// its picture is compared with the engine's. Times are wall time, the fastest of many rounds; the
// whole frame is also measured with pixman and the engine taking turns (colder caches).
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/benchSupport.h"
#include "core/engine.h"
#include "core/objectTree.h"
#include "gfx/cgBuffer.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "gfx/pixelTables.h"
#include "gfx/workers.h"
#include "gfx/workersLocal.h"

namespace {

constexpr int WIDTH = 1920, HEIGHT = 1080, ROUNDS = 200;
constexpr int SPRITE_W = 600, SPRITE_H = 1000;
constexpr int WINDOW_W = 1800, WINDOW_H = 300;
constexpr int GLYPH = 32, GLYPHS = 40;
constexpr int MOVE = 8;                     // pixels the moved sprite goes right, then back

// One layer of the scene: its straight-alpha pixels as the engine holds them and where it lies.
struct LayerPicture {
    std::string name;
    int width = 0, height = 0, x = 0, y = 0;
    bool alpha = false;
    std::vector<uint32_t> pixels;           // B, G, R, A bytes (0xAARRGGBB words), straight alpha
};

uint32_t pack(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// An opaque background: a vertical gradient with some noise, so no row repeats another.
LayerPicture background(std::mt19937& rng) {
    LayerPicture p{"bg", WIDTH, HEIGHT, 0, 0, false, {}};
    p.pixels.resize(static_cast<size_t>(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++) {
            const int n = static_cast<int>(rng() & 15);
            p.pixels[static_cast<size_t>(y) * WIDTH + x] =
                pack(255, 60 + y * 180 / HEIGHT + n, 100 + x * 60 / WIDTH + n, 180 - y * 80 / HEIGHT + n);
        }
    return p;
}

// A character: an opaque figure (a head and a body) with a soft edge of a few pixels, transparent
// around it, as drawn sprites are; the transparent pixels keep a colour, as loaded images do.
LayerPicture sprite(const char* name, int x, int y, int hue, std::mt19937& rng) {
    LayerPicture p{name, SPRITE_W, SPRITE_H, x, y, true, {}};
    p.pixels.resize(static_cast<size_t>(SPRITE_W) * SPRITE_H);
    const double cx = SPRITE_W / 2.0, headY = 200, headR = 150;
    for (int yy = 0; yy < SPRITE_H; yy++)
        for (int xx = 0; xx < SPRITE_W; xx++) {
            // signed distance (pixels) outside the figure: a circle over a widening trapezoid
            const double dxh = xx - cx, dyh = yy - headY;
            double outside = std::sqrt(dxh * dxh + dyh * dyh) - headR;
            if (yy > 320) {
                const double half = 120 + (yy - 320) * 0.25;
                outside = std::min(outside, std::abs(xx - cx) - half);
            }
            const int a = outside <= -2 ? 255 : outside >= 2 ? 0 : static_cast<int>((2 - outside) * 255 / 4);
            const int n = static_cast<int>(rng() & 31);
            p.pixels[static_cast<size_t>(yy) * SPRITE_W + xx] =
                pack(a, (hue + n) & 255, (hue * 3 + yy / 8) & 255, (200 - n + xx / 8) & 255);
        }
    return p;
}

// The message window: a dark inside at alpha 0xC0 with an opaque light frame of 4 pixels.
LayerPicture messageWindow() {
    LayerPicture p{"message", WINDOW_W, WINDOW_H, 60, 760, true, {}};
    p.pixels.resize(static_cast<size_t>(WINDOW_W) * WINDOW_H);
    for (int y = 0; y < WINDOW_H; y++)
        for (int x = 0; x < WINDOW_W; x++) {
            const bool frame = x < 4 || y < 4 || x >= WINDOW_W - 4 || y >= WINDOW_H - 4;
            p.pixels[static_cast<size_t>(y) * WINDOW_W + x] =
                frame ? pack(255, 216, 224, 255) : pack(0xC0, 16, 24, 48 + y / 8);
        }
    return p;
}

// A glyph: white strokes with soft edges in a transparent 32 × 32 cell.
LayerPicture glyph(int index, std::mt19937& rng) {
    LayerPicture p{"g", GLYPH, GLYPH, 120 + (index % 20) * 40, 800 + (index / 20) * 48, true, {}};
    p.name.append(std::to_string(index));
    p.pixels.resize(GLYPH * GLYPH);
    const int stroke = static_cast<int>(rng() % 24) + 4;
    for (int y = 0; y < GLYPH; y++)
        for (int x = 0; x < GLYPH; x++) {
            const int d = std::min(std::abs(x - stroke), std::abs(y - (GLYPH - stroke)));
            const int a = d == 0 ? 255 : d == 1 ? 160 : d == 2 ? 40 : 0;
            p.pixels[static_cast<size_t>(y) * GLYPH + x] = pack(a, 250, 250, 250);
        }
    return p;
}

std::vector<LayerPicture> makeScene() {
    std::mt19937 rng(7);
    std::vector<LayerPicture> scene;
    scene.push_back(background(rng));
    scene.push_back(sprite("left", 220, 80, 40, rng));
    scene.push_back(sprite("right", 1100, 80, 140, rng));
    scene.push_back(messageWindow());
    for (int i = 0; i < GLYPHS; i++) scene.push_back(glyph(i, rng));
    return scene;
}

// ---- pixman: the same layers premultiplied, drawn with SRC and OVER on one thread

struct PixmanScene {
    std::vector<std::vector<uint32_t>> premultiplied;
    std::vector<pixman_image_t*> images;
    std::vector<uint32_t> targetPixels;
    pixman_image_t* target = nullptr;
};

uint32_t premultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    uint32_t out = a << 24;
    for (int c = 0; c < 24; c += 8) out |= ((((p >> c) & 0xFF) * a) / 255) << c;   // truncated, as the engine does
    return out;
}

bool makePixmanScene(const std::vector<LayerPicture>& scene, PixmanScene& ps) {
    for (const LayerPicture& layer : scene) {
        std::vector<uint32_t> pre(layer.pixels.size());
        for (size_t i = 0; i < pre.size(); i++) pre[i] = layer.alpha ? premultiply(layer.pixels[i]) : layer.pixels[i];
        ps.premultiplied.push_back(std::move(pre));
        ps.images.push_back(pixman_image_create_bits(layer.alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, layer.width,
                                                     layer.height, ps.premultiplied.back().data(), layer.width * 4));
        if (!ps.images.back()) return false;
    }
    ps.targetPixels.assign(static_cast<size_t>(WIDTH) * HEIGHT, 0);
    ps.target = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, ps.targetPixels.data(), WIDTH * 4);
    return ps.target != nullptr;
}

void pixmanCompose(const std::vector<LayerPicture>& scene, PixmanScene& ps) {
    for (size_t i = 0; i < scene.size(); i++) {
        const LayerPicture& l = scene[i];
        pixman_image_composite32(l.alpha ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, ps.images[i], nullptr, ps.target, 0, 0, 0,
                                 0, l.x, l.y, l.width, l.height);
    }
}

void freePixmanScene(PixmanScene& ps) {
    for (pixman_image_t* image : ps.images)
        if (image) pixman_image_unref(image);
    if (ps.target) pixman_image_unref(ps.target);
}

// ---- the engine: window 0's root W0 with one plain layer per picture

struct EngineScene {
    core::ObjectNode* rootNode = nullptr;
    gfx::CgObject* root = nullptr;
    std::vector<core::ObjectNode*> nodes;   // in scene order
};

int makeEngineScene(const std::vector<LayerPicture>& scene, EngineScene& es) {
    core::Engine& e = core::engine();
    es.root = gfx::createCgObject("W0", WIDTH, HEIGHT, 1);
    if (!es.root) return -1;
    es.rootNode = core::findObject(e.trees.roots[core::CG_TREE], "W0", core::FIND_GROUP);
    es.root->isWindowRoot = 1;
    e.host.windows[0].rootCg = es.rootNode;
    e.host.windows[0].width = WIDTH;
    e.host.windows[0].height = HEIGHT;
    e.host.windows[0].open = true;
    int64_t priority = 0;
    for (const LayerPicture& l : scene) {
        gfx::CgObject* object = gfx::createLayer("W0/" + l.name, priority++, l.width, l.height);
        if (!object) return -1;
        std::memcpy(object->basePixels.data(), l.pixels.data(), l.pixels.size() * 4);
        object->hasAlpha = l.alpha ? 1 : 0;
        object->x = l.x;
        object->y = l.y;
        object->xHundredths = 100 * l.x;
        object->yHundredths = 100 * l.y;
        es.nodes.push_back(core::findObject(e.trees.roots[core::CG_TREE], "W0/" + l.name, core::FIND_LEAF));
    }
    return 0;
}

// The whole frame: everything is dirty, composed, and the frame's dirty state reset.
int composeWhole(EngineScene& es) {
    gfx::LayerRect whole;
    whole.x0 = 0;
    whole.y0 = 0;
    whole.x1 = WIDTH - 1;
    whole.y1 = HEIGHT - 1;
    gfx::addDirtyRect(*es.root, whole);
    const int rc = gfx::composeWindow(0);
    gfx::resetFrameDirtyState();
    return rc;
}

// One sprite moves by dx: its old and its new area are marked, as the layer command does.
int moveAndCompose(EngineScene& es, size_t layer, int dx) {
    core::ObjectNode* node = es.nodes[layer];
    gfx::CgObject* object = gfx::cgPayload(node);
    gfx::markLayerDirty(node);
    object->x += dx;
    object->xHundredths = 100 * object->x;
    gfx::markLayerDirty(node);
    const int rc = gfx::composeWindow(0);
    gfx::resetFrameDirtyState();
    return rc;
}

// Compares the engine's frame with pixman's, B, G and R (alpha is 255 on both: the background is
// opaque and the other layers keep the destination's alpha). The engine blends a pixel with alpha
// as ((d·(256 − t)) >> 8) + ((s·(t + 1)) >> 8), two truncated terms, where pixman rounds
// d·(255 − t) / 255 and adds the premultiplied s·t / 255 (made here by truncation): the two agree
// within one unit for most pixels and within two for some of those blended with a partial alpha
// (in this scene about one pixel in 200, nearly all inside the message window). Pixels one and two
// units apart are counted; a larger difference fails.
bool crossCheck(const char* what, const EngineScene& es, const std::vector<LayerPicture>& scene, PixmanScene& ps) {
    pixmanCompose(scene, ps);
    long byOne = 0, byTwo = 0, more = 0;
    for (size_t i = 0; i < ps.targetPixels.size(); i++) {
        int largest = 0;
        for (int c = 0; c < 24; c += 8)
            largest = std::max(largest, std::abs(static_cast<int>((es.root->pixels[i] >> c) & 0xFF) -
                                                 static_cast<int>((ps.targetPixels[i] >> c) & 0xFF)));
        byOne += largest == 1;
        byTwo += largest == 2;
        more += largest > 2;
    }
    std::printf("frame cross-check %s: of %d pixels %ld differ from pixman by 1, %ld by 2, %ld by more\n", what,
                WIDTH * HEIGHT, byOne, byTwo, more);
    return more == 0;
}

int restartWorkers(int count) {
    gfx::PixelWorkerPool& pool = core::engine().gfx.workers;
    gfx::stopWorkers(pool);
    return gfx::startWorkerThreads(pool, count);
}

}  // namespace

int main() {
    core::Engine* engine = core::createEngine();
    core::makeCurrent(engine);
    engine->gfx.tables = gfx::buildPixelTables();
    std::vector<LayerPicture> scene = makeScene();
    PixmanScene ps;
    EngineScene es;
    int status = 0;
    if (core::createTrees(engine->trees) < 0 || !makePixmanScene(scene, ps) || makeEngineScene(scene, es) < 0 ||
        restartWorkers(1) < 0) {
        std::printf("frame: the scene could not be made\n");
        status = 1;
    }
    const size_t moved = 1;                 // the left sprite
    double full1 = 0, full2 = 0, update1 = 0, update2 = 0, pixman = 0, coldFull1 = 0, coldPixman = 0;
    if (status == 0) {
        // the pictures first: the whole frame, then the frame after a move, against pixman's
        if (composeWhole(es) < 0 || !crossCheck("whole frame", es, scene, ps)) status = 1;
        if (moveAndCompose(es, moved, MOVE) < 0) status = 1;
        scene[moved].x += MOVE;
        if (!crossCheck("after a sprite moved", es, scene, ps)) status = 1;
        if (moveAndCompose(es, moved, -MOVE) < 0) status = 1;
        scene[moved].x -= MOVE;

        // Each job repeated, keeping its fastest run, as the other benchmarks measure: the pictures
        // stay in the processor's caches from one run to the next.
        int direction = MOVE;
        auto update = [&] {
            moveAndCompose(es, moved, direction);
            direction = -direction;
        };
        pixman = bench::bestSeconds(ROUNDS, [&] { pixmanCompose(scene, ps); });
        if (restartWorkers(1) < 0) status = 1;
        full1 = bench::bestSeconds(ROUNDS, [&] { composeWhole(es); });
        update1 = bench::bestSeconds(ROUNDS, update);
        // pixman and the engine taking turns: each starts with caches the other one filled
        coldPixman = coldFull1 = 1e9;
        for (int round = 0; round < ROUNDS; round++) {
            coldPixman = std::min(coldPixman, bench::bestSeconds(1, [&] { pixmanCompose(scene, ps); }));
            coldFull1 = std::min(coldFull1, bench::bestSeconds(1, [&] { composeWhole(es); }));
        }
        if (restartWorkers(2) < 0) status = 1;
        full2 = bench::bestSeconds(ROUNDS, [&] { composeWhole(es); });
        update2 = bench::bestSeconds(ROUNDS, update);
        if (!crossCheck("whole frame, 2 workers", es, scene, ps)) status = 1;
    }
    gfx::stopWorkers(engine->gfx.workers);
    freePixmanScene(ps);
    core::destroyEngine(engine);
    if (status != 0) return status;

    std::printf("frame-full engine 1 worker: %.3f ms\n", full1 * 1e3);
    std::printf("frame-full pixman 1 thread: %.3f ms\n", pixman * 1e3);
    std::printf("frame-full engine 2 workers: %.3f ms\n", full2 * 1e3);
    std::printf("frame-full-turns engine 1 worker: %.3f ms (taking turns with pixman)\n", coldFull1 * 1e3);
    std::printf("frame-full-turns pixman 1 thread: %.3f ms (taking turns with the engine)\n", coldPixman * 1e3);
    std::printf("frame-full-turns engine / pixman: %.2f (no goal)\n", coldFull1 / coldPixman);
    std::printf("frame-update engine 1 worker: %.3f ms\n", update1 * 1e3);
    std::printf("frame-update engine 2 workers: %.3f ms\n", update2 * 1e3);
    std::printf("frame-workers speed-up: %.2f x (goal >= 1.70)\n", full1 / full2);
    std::printf("frame-full-2workers: %.3f ms (goal < 1 ms)\n", full2 * 1e3);
    std::printf("frame-full ratio: %.2f (goal <= 0.6)\n", full1 / pixman);
    std::printf("frame-workers ratio: %.2f (goal <= 0.59)\n", full2 / full1);
    std::printf("frame-update ratio: %.2f (goal <= 0.35)\n", update1 / full1);
    return 0;
}
