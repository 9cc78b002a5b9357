// Lookups in a mounted index of 200,000 entries: lookups per second for present and absent names,
// and the file calls one lookup of a present name makes. Goal: at most one open and one read
// (each read is one seek and one short read of the name record).
#include <cstdio>
#include <random>

#include "bench/benchSupport.h"
#include "bench/packBenchSupport.h"

int main() {
    constexpr int PACKS = 20, PER_PACK = 10000, LOOKUPS = 20000;
    packbench::Game game;
    std::vector<std::string> names;
    for (int p = 0; p < PACKS; p++) {
        std::vector<ztpack::InputFile> files;
        for (int i = 0; i < PER_PACK; i++) {
            char name[64];
            std::snprintf(name, sizeof name, "bg\\set%02d\\picture%05d.png", p, i);
            names.push_back(name);
            files.push_back({name, {uint8_t(i)}, 0, -1});
        }
        char packName[32];
        std::snprintf(packName, sizeof packName, "bg%02d.zpf", p);
        if (!game.writePack(packName, files)) return 1;
    }
    if (fs::mountPacks() != 0) return 1;
    std::mt19937 rng(7);
    std::vector<std::string> present, absent;
    for (int k = 0; k < LOOKUPS; k++) {
        present.push_back(names[rng() % names.size()]);
        absent.push_back("bg\\missing\\" + std::to_string(rng()) + ".png");
    }
    int failures = 0;
    fs::ResourceLookup lookup;
    double presentTime = bench::bestSeconds(3, [&] {
        for (const std::string& n : present)
            if (fs::findPackEntry(lookup, n) != fs::PACK_ENTRY) failures++;
    });
    double absentTime = bench::bestSeconds(3, [&] {
        for (const std::string& n : absent)
            if (fs::findPackEntry(lookup, n) != 0) failures++;
    });
    platform::sys.open = packbench::countingOpen;
    platform::sys.read = packbench::countingRead;
    packbench::gOpens = packbench::gReads = 0;
    for (const std::string& n : present)
        if (fs::findPackEntry(lookup, n) != fs::PACK_ENTRY) failures++;
    platform::resetSysCalls();
    if (failures) {
        std::printf("pack-lookup: %d failed lookups\n", failures);
        return 1;
    }
    double opens = double(packbench::gOpens) / LOOKUPS, reads = double(packbench::gReads) / LOOKUPS;
    std::printf("pack-lookup present names: %.0f lookups/s\n", LOOKUPS / presentTime);
    std::printf("pack-lookup absent names: %.0f lookups/s\n", LOOKUPS / absentTime);
    std::printf("pack-lookup file calls per present lookup: %.2f opens, %.2f reads\n", opens, reads);
    std::printf("pack-lookup ratio: %.2f (goal <= 1)\n", opens > reads ? opens : reads);
    return 0;
}
