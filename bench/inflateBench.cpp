// Whole-buffer inflate of zlib streams: the engine's adapter against zlib's own uncompress on the
// same bytes, in one run. Goal: the adapter costs at most 0.6 of zlib's time.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/benchSupport.h"
#include "fs/compression.h"

namespace {

// Data that compresses like game files do: runs, repeated phrases and some noise.
std::vector<uint8_t> sampleData(size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size);
    std::mt19937 rng(1234);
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
    const size_t SIZE = 32u << 20;
    std::vector<uint8_t> data = sampleData(SIZE);
    uLongf packedSize = compressBound(SIZE);
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, data.data(), SIZE, 6) != Z_OK) return 1;
    std::vector<uint8_t> out(SIZE);

    int failures = 0;
    double zlibTime = bench::bestSeconds(5, [&] {
        uLongf n = SIZE;
        if (uncompress(out.data(), &n, packed.data(), packedSize) != Z_OK || n != SIZE) failures++;
    });
    double engineTime = bench::bestSeconds(5, [&] {
        uint32_t n = SIZE;
        if (fs::zlbUncompress(out.data(), &n, packed.data(), uint32_t(packedSize)) != 0 || n != SIZE) failures++;
    });
    if (failures) {
        std::printf("inflate: %d failed runs\n", failures);
        return 1;
    }
    double mb = double(SIZE) / (1 << 20);
    std::printf("inflate zlib: %.1f MiB/s\n", mb / zlibTime);
    std::printf("inflate engine: %.1f MiB/s\n", mb / engineTime);
    std::printf("inflate ratio: %.2f (goal <= 0.6)\n", engineTime / zlibTime);
    return 0;
}
