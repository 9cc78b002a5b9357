// Fuzz target: the zlib and Snappy decoders into a fixed 1 MiB buffer.
#include <cstdint>
#include <memory>

#include "fs/compression.h"

namespace {
constexpr uint32_t OUT_SIZE = 1u << 20;
uint8_t* gOut = nullptr;                    // made on the first call, kept for the run
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gOut) gOut = new uint8_t[OUT_SIZE];
    if (size > UINT32_MAX) return 0;
    uint32_t n = static_cast<uint32_t>(size);
    uint32_t length = OUT_SIZE;
    (void)fs::zlbUncompress(gOut, &length, data, n);
    length = OUT_SIZE;
    (void)fs::ZTSnp_Uncompress(data, n, gOut, &length);
    uint32_t declared = 0;
    (void)fs::ZTSnp_UncompressedLength(data, n, &declared);
    return 0;
}
