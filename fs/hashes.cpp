// The shared hashes: CRC-32 (through libdeflate) and 32-bit MurmurHash2 with seed 0.
#include <libdeflate.h>

#include "fs/fs.h"

namespace fs {

uint32_t crc32(const void* bytes, size_t length) {
    if (length == 0) return 0;
    return libdeflate_crc32(0, bytes, length);
}

// The published MurmurHash2 (32-bit), seed 0. Blocks are read little-endian byte by byte so the
// result does not depend on alignment or on the processor's byte order.
uint32_t murmurHash2(const void* bytes, size_t length) {
    constexpr uint32_t m = 0x5bd1e995;
    constexpr int r = 24;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t h = static_cast<uint32_t>(length);   // seed 0 xor length
    while (length >= 4) {
        uint32_t k = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        p += 4;
        length -= 4;
    }
    switch (length) {
    case 3: h ^= static_cast<uint32_t>(p[2]) << 16; [[fallthrough]];
    case 2: h ^= static_cast<uint32_t>(p[1]) << 8; [[fallthrough]];
    case 1: h ^= p[0]; h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

}  // namespace fs
