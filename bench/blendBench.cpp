// The "blend" benchmark: drawing a 1920 × 1080 layer with the row routines, each job against the
// nearest pixman job on buffers of the same size (pixman composites premultiplied ARGB, so its
// layer carries the same alphas premultiplied), then the scaling jobs.
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/benchSupport.h"
#include "bench/blendJobs.h"
#include "gfx/drawRows.h"
#include "gfx/workersLocal.h"

namespace {

// Each job below is timed as the fastest of 200 runs on a full 1920 × 1080 picture.
constexpr int WIDTH = 1920, HEIGHT = 1080, ROUNDS = 200;

struct Buffers {
    std::vector<uint32_t> layer, target;          // straight alpha, as CG buffers hold them
    std::vector<uint32_t> pixmanLayer, pixmanTarget;   // the same pixels premultiplied
};

// The straight-alpha buffers get WIDTH + 1 words past the picture; the loop fills only the first
// WIDTH × HEIGHT, so the rest stays zero until the target's alphas are forced at the partial job.
Buffers makeBuffers() {
    Buffers b;
    const size_t n = static_cast<size_t>(WIDTH) * HEIGHT;
    b.layer.resize(n + WIDTH + 1);
    b.target.resize(n + WIDTH + 1);
    b.pixmanLayer.resize(n);
    b.pixmanTarget.resize(n);
    // A fixed seed gives every run the same pixels, so the timings compare like with like.
    std::mt19937 rng(42);
    for (size_t i = 0; i < n; i++) {
        // every alpha from 0 to 255: neither side gets whole runs it may skip
        const uint32_t a = rng() & 0xFF, colour = rng() & 0x00FFFFFFu;
        b.layer[i] = a << 24 | colour;
        uint32_t pre = a << 24;
        // Each colour byte is multiplied by alpha and truncated; for example, a byte of 200 at
        // alpha 128 gives 200 · 128 / 255 = 100.
        for (int c = 0; c < 24; c += 8) pre |= (((colour >> c) & 0xFF) * a / 255) << c;
        b.pixmanLayer[i] = pre;
        // Both targets start from the same opaque pixel, so each side blends over identical
        // destinations.
        b.target[i] = b.pixmanTarget[i] = 0xFF000000u | (rng() & 0x00FFFFFFu);   // opaque target
    }
    return b;
}

// The image draws on the vector's own pixels with a stride of WIDTH · 4 bytes, so the vector must
// outlive it; a null result is caught by the check in runBlendJobs.
pixman_image_t* imageOf(std::vector<uint32_t>& pixels) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, pixels.data(), WIDTH * 4);
}

// Draws rows first to end − 1, passing the same row offset y · WIDTH into target and layer and no
// third buffer.
void drawLayer(gfx::RowRoutine routine, const gfx::RowParams& p, Buffers& b, int first, int end) {
    for (int y = first; y < end; y++) {
        const size_t row = static_cast<size_t>(y) * WIDTH;
        routine(b.target.data() + row, b.layer.data() + row, nullptr, WIDTH, p);
    }
}

// The ratio is ours over theirs, so a value at or below the goal means the row routine met its
// bound.
void printJob(const char* name, const char* ours, double oursSeconds, const char* theirs, double theirsSeconds, double goal) {
    std::printf("%s %s: %.3f ms\n", name, ours, oursSeconds * 1e3);
    std::printf("%s %s: %.3f ms\n", name, theirs, theirsSeconds * 1e3);
    std::printf("%s ratio: %.2f (goal <= %.2f)\n", name, oursSeconds / theirsSeconds, goal);
}

}  // namespace

int runBlendJobs() {
    Buffers b = makeBuffers();
    const gfx::PixelTables& tables = *gfx::buildPixelTables();
    std::printf("blend: %s row forms\n", tables.vectorForms ? "AVX2" : "scalar");
    pixman_image_t* layer = imageOf(b.pixmanLayer);
    pixman_image_t* target = imageOf(b.pixmanTarget);
    pixman_color_t half = {0, 0, 0, 0x8080};   // opacity 128 of 256
    pixman_image_t* halfMask = pixman_image_create_solid_fill(&half);
    if (!layer || !target || !halfMask) {
        std::printf("blend: pixman images could not be made\n");
        return 1;
    }
    gfx::RowParams full;
    full.tables = &tables;
    // The partial parameters copy the full ones, tables included, and change only the opacity.
    gfx::RowParams partial = full;
    partial.opacity = 128;
    // The last argument selects the routine for an opacity, where 256 is full and 128 is half.
    const gfx::RowRoutine alphaFull = gfx::rowRoutine(tables, gfx::ROW_ALPHA, gfx::BLEND_NORMAL, 256);
    const gfx::RowRoutine alphaHalf = gfx::rowRoutine(tables, gfx::ROW_ALPHA, gfx::BLEND_NORMAL, 128);
    const gfx::RowRoutine opaqueFull = gfx::rowRoutine(tables, gfx::ROW_OPAQUE, gfx::BLEND_NORMAL, 256);

    // layer with alpha at full opacity over an opaque target
    const double pixmanOver = bench::bestSeconds(ROUNDS, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, layer, nullptr, target, 0, 0, 0, 0, 0, 0, WIDTH, HEIGHT);
    });
    const double oneThread = bench::bestSeconds(ROUNDS, [&] { drawLayer(alphaFull, full, b, 0, HEIGHT); });
    printJob("blend-alpha-full", "drawRowsAlpha mode 0", oneThread, "pixman OVER", pixmanOver, 0.5);

    // the same on two workers
    gfx::PixelWorkerPool pool;
    if (gfx::startWorkerThreads(pool, 2) < 0) return 1;
    const double twoWorkers = bench::bestSeconds(ROUNDS, [&] {
        // The pool splits the HEIGHT rows, and each call draws only the range [first, end) it is
        // handed.
        gfx::runOnWorkers(pool, gfx::JOB_DRAW_ALPHA, HEIGHT,
                          [&](int, int first, int end) { drawLayer(alphaFull, full, b, first, end); });
    });
    gfx::stopWorkers(pool);
    std::printf("blend-alpha-2workers two workers: %.3f ms\n", twoWorkers * 1e3);
    std::printf("blend-alpha-2workers one thread: %.3f ms\n", oneThread * 1e3);
    std::printf("blend-alpha-2workers speed-up: %.2f x (goal >= 1.80)\n", oneThread / twoWorkers);
    // This is the inverse of the speed-up, so a goal of 1.80× becomes a ratio of at most 1 / 1.8 ≈
    // 0.56.
    std::printf("blend-alpha-2workers ratio: %.2f (goal <= %.2f)\n", twoWorkers / oneThread, 1 / 1.8);

    // the opaque copy against memcpy
    const double copy = bench::bestSeconds(ROUNDS, [&] {
        // The copy and the opaque draw below overwrite the target with the layer's pixels, alphas
        // included.
        std::memcpy(b.target.data(), b.layer.data(), static_cast<size_t>(WIDTH) * HEIGHT * 4);
    });
    const double opaque = bench::bestSeconds(ROUNDS, [&] { drawLayer(opaqueFull, full, b, 0, HEIGHT); });
    printJob("blend-opaque-copy", "drawRowsOpaque mode 0", opaque, "memcpy", copy, 1.2);

    // partial opacity against OVER through a solid mask
    for (size_t i = 0; i < b.target.size(); i++) b.target[i] |= 0xFF000000u;
    const double pixmanMasked = bench::bestSeconds(ROUNDS, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, layer, halfMask, target, 0, 0, 0, 0, 0, 0, WIDTH, HEIGHT);
    });
    const double half128 = bench::bestSeconds(ROUNDS, [&] { drawLayer(alphaHalf, partial, b, 0, HEIGHT); });
    printJob("blend-alpha-partial", "drawRowsAlpha mode 0, o = 128", half128, "pixman OVER, solid mask", pixmanMasked, 0.6);

    // The solid mask and both images are released, which leaves the vectors free to go.
    pixman_image_unref(halfMask);
    pixman_image_unref(target);
    pixman_image_unref(layer);
    return 0;
}

int main() {
    // Statuses are ORed together, so main returns 1 if either set of jobs fails.
    int status = runBlendJobs();
    status |= runScaleJobs();
    return status;
}
