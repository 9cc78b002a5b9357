// Mounting 200,000 entries in 100 packs: the time of mountPacks (scan, registration, index reads,
// duplicate test, sort) and the memory it keeps and uses. Goal: at most one second.
#include <cstdio>

#include "bench/benchSupport.h"
#include "bench/packBenchSupport.h"

int main() {
    // 100 packs of 2,000 names give the 200,000 entries that the size check below expects.
    constexpr int PACKS = 100, PER_PACK = 2000;
    packbench::Game game;
    for (int p = 0; p < PACKS; p++) {
        std::vector<ztpack::InputFile> files;
        for (int i = 0; i < PER_PACK; i++) {
            char name[64];
            std::snprintf(name, sizeof name, "cg\\pack%03d\\image%05d.png", p, i);
            files.push_back({name, {uint8_t(i)}, 0, -1});
        }
        char packName[32];
        std::snprintf(packName, sizeof packName, "data%03d.zpf", p);
        if (!game.writePack(packName, files)) return 1;
    }
    // VmHWM is a high-water mark, so the difference shows only how far mounting pushes the peak
    // beyond what building the packs already reached; both reads are 0 where /proc is missing.
    long before = packbench::peakMemoryKiB();
    int failures = 0;
    double seconds = bench::bestSeconds(5, [&] {
        if (fs::mountPacks() != 0) failures++;
    });
    long after = packbench::peakMemoryKiB();
    const fs::PackState& packs = game.engine->fs.packs;
    // After five mounts the index must hold exactly 200,000 entries, so a repeated mount may not
    // add duplicates.
    if (failures || packs.entryHash.size() != size_t(PACKS) * PER_PACK) {
        std::printf("pack-mount: mounting failed\n");
        return 1;
    }
    // Capacities count four bytes per element; with capacity equal to size this is 3 × 200,000 × 4
    // bytes, about 2.29 MiB.
    double indexMiB = double(packs.entryHash.capacity() + packs.entryPack.capacity() + packs.entryRecordOffset.capacity()) *
                      4 / (1 << 20);
    std::printf("pack-mount entries: %zu in %zu packs\n", packs.entryHash.size(), packs.packs.size());
    std::printf("pack-mount time: %.1f ms\n", seconds * 1000);
    std::printf("pack-mount index memory: %.2f MiB\n", indexMiB);
    std::printf("pack-mount peak memory growth: %.2f MiB\n", double(after - before) / 1024);
    // Dividing by the one-second goal makes the ratio the time in seconds.
    std::printf("pack-mount ratio: %.2f (goal <= 1)\n", seconds / 1.0);
    return 0;
}
