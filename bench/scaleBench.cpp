// Scaling jobs of the "blend" benchmark: bilinear scaling of a 1280 × 720 image to 1920 × 1080
// (method 21, one thread) against pixman's bilinear filter (SRC, edges padded) on the same buffers.
#include <pixman.h>

#include <cstdio>
#include <vector>

#include "bench/benchSupport.h"
#include "bench/blendJobs.h"
#include "gfx/scale.h"

namespace {

constexpr int SRC_WIDTH = 1280, SRC_HEIGHT = 720;
constexpr int DST_WIDTH = 1920, DST_HEIGHT = 1080;
constexpr int ROUNDS = 25;

// Varied pixels with partial alpha, the same every run.
void fillSource(std::vector<uint32_t>& pixels) {
    uint32_t s = 0x9E3779B9u;
    for (uint32_t& p : pixels) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        p = s;
    }
}

}  // namespace

int runScaleJobs() {
    // the buffers carry the spare row and pixel every CG buffer has
    std::vector<uint32_t> source(size_t(SRC_WIDTH) * (SRC_HEIGHT + 1) + 1);
    std::vector<uint32_t> ours(size_t(DST_WIDTH) * (DST_HEIGHT + 1) + 1);
    std::vector<uint32_t> theirs(size_t(DST_WIDTH) * (DST_HEIGHT + 1) + 1);
    fillSource(source);

    const gfx::ScaleRequest request = gfx::wholeImageScale(gfx::SCALE_BILINEAR, SRC_WIDTH, SRC_HEIGHT, DST_WIDTH, DST_HEIGHT);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, SRC_WIDTH, SRC_HEIGHT, source.data(), SRC_WIDTH * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, DST_WIDTH, DST_HEIGHT, theirs.data(), DST_WIDTH * 4);
    if (!src || !dst) {
        std::printf("blend-scale-bilinear: pixman images could not be created\n");
        return 1;
    }
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(SRC_WIDTH) / DST_WIDTH),
                                pixman_double_to_fixed(double(SRC_HEIGHT) / DST_HEIGHT));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);

    int failed = 0;
    auto runOurs = [&] {
        failed |= gfx::scalePixels(source.data(), SRC_WIDTH, SRC_HEIGHT, request, ours.data(), nullptr) != 0;
    };
    auto runPixman = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, DST_WIDTH, DST_HEIGHT);
    };
    runOurs();                              // warm both up: page faults, caches
    runPixman();
    // alternate the two so a busy machine slows both alike; keep the best of each
    double oursBest = 1e9, pixmanBest = 1e9;
    for (int r = 0; r < ROUNDS; r++) {
        oursBest = std::min(oursBest, bench::bestSeconds(1, runOurs));
        pixmanBest = std::min(pixmanBest, bench::bestSeconds(1, runPixman));
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    // the same job with its rows on the worker pool (method 41), for the record
    gfx::PixelWorkerPool pool;
    double poolBest = 0;
    int workerCount = 0;
    if (gfx::startWorkers(pool, gfx::DEFAULT_MAX_WORKERS) == 0) {
        workerCount = pool.workerCount;
        gfx::ScaleRequest onPool = request;
        onPool.method = gfx::SCALE_BILINEAR_POOL;
        poolBest = bench::bestSeconds(ROUNDS, [&] {
            failed |= gfx::scalePixels(source.data(), SRC_WIDTH, SRC_HEIGHT, onPool, ours.data(), &pool) != 0;
        });
        gfx::stopWorkers(pool);
    }
    if (failed) {
        std::printf("blend-scale-bilinear: the scaler failed\n");
        return 1;
    }
    const double pixels = double(DST_WIDTH) * DST_HEIGHT;
    std::printf("blend-scale-bilinear zethra: %.3f ms (%.2f ns/pixel)\n", oursBest * 1e3, oursBest * 1e9 / pixels);
    std::printf("blend-scale-bilinear-pool zethra: %.3f ms (%d workers)\n", poolBest * 1e3, workerCount);
    std::printf("blend-scale-bilinear pixman: %.3f ms (%.2f ns/pixel)\n", pixmanBest * 1e3, pixmanBest * 1e9 / pixels);
    std::printf("blend-scale-bilinear ratio: %.2f (goal <= 1.0)\n", oursBest / pixmanBest);
    return 0;
}
