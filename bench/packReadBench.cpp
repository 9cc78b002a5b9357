// Reading compressed pack entries (find, open, read, inflate, one allocation each) against zlib's
// own uncompress of the same compressed bytes in memory, in one run. Goal: at most 0.6 of zlib's time.
#include <zlib.h>

#include <cstdio>
#include <random>

#include "bench/benchSupport.h"
#include "bench/packBenchSupport.h"

namespace {

// Data that compresses like game files do: runs, repeated phrases and some noise.
std::vector<uint8_t> sampleData(size_t size, uint32_t seed) {
    std::vector<uint8_t> out;
    out.reserve(size);
    std::mt19937 rng(seed);
    const char* words[] = {"SYSTEM_START ", "CG_LAYER ", "bg\\sky.png ", "0xFFFFFF ", "\r\n", "WAIT 30 "};
    while (out.size() < size) {
        int kind = rng() % 4;
        if (kind == 0) {
            out.insert(out.end(), rng() % 64, uint8_t(rng()));
        } else if (kind == 1) {
            for (int i = rng() % 32; i > 0; i--) out.push_back(uint8_t(rng()));
        } else {
            const char* w = words[rng() % 6];
            while (*w) out.push_back(uint8_t(*w++));
        }
    }
    out.resize(size);
    return out;
}

}  // namespace

int main() {
    constexpr int ENTRIES = 48;
    constexpr size_t SIZE = 512 << 10;
    packbench::Game game;
    std::vector<ztpack::InputFile> files;
    for (int i = 0; i < ENTRIES; i++) files.push_back({"ztbin\\entry" + std::to_string(i) + ".zbn", sampleData(SIZE, i), 1, -1});
    if (!game.writePack("data.zpf", files) || fs::mountPacks() != 0) return 1;

    // the same compressed bytes for zlib, taken from the pack
    std::vector<std::vector<uint8_t>> packed;
    for (const ztpack::InputFile& f : files) {
        uLongf n = compressBound(f.data.size());
        std::vector<uint8_t> z(n);
        if (compress2(z.data(), &n, f.data.data(), f.data.size(), 6) != Z_OK) return 1;
        z.resize(n);
        packed.push_back(std::move(z));
    }
    int failures = 0;
    std::vector<uint8_t> out(SIZE);
    double zlibTime = bench::bestSeconds(5, [&] {
        for (const auto& z : packed) {
            uLongf n = SIZE;
            if (uncompress(out.data(), &n, z.data(), z.size()) != Z_OK || n != SIZE) failures++;
        }
    });
    double packTime = bench::bestSeconds(5, [&] {
        for (const ztpack::InputFile& f : files) {
            fs::ResourceLookup lookup;
            if (fs::loadResource(lookup, f.name) != 0 || lookup.size != int32_t(SIZE)) failures++;
        }
    });
    if (failures) {
        std::printf("pack-read: %d failed reads\n", failures);
        return 1;
    }
    double mb = double(SIZE) * ENTRIES / (1 << 20);
    std::printf("pack-read zlib uncompress: %.1f MiB/s\n", mb / zlibTime);
    std::printf("pack-read pack entries: %.1f MiB/s\n", mb / packTime);
    std::printf("pack-read ratio: %.2f (goal <= 0.6)\n", packTime / zlibTime);
    return 0;
}
