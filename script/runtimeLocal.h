// What the script runtime's loaders and evaluator share: little-endian reads and a reader that
// checks every field against the end of a file image before it reads it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "fs/fs.h"

namespace script {

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t readU32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t readI32(const uint8_t* p) { return static_cast<int32_t>(readU32(p)); }
inline uint64_t readU64(const uint8_t* p) { return readU32(p) | static_cast<uint64_t>(readU32(p + 4)) << 32; }
inline void writeU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Walks a file image; every read checks the remaining size first and sets `bad` instead of
// reading past the end. Reads after a failure return zeros.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool bad = false;

    ByteReader(const uint8_t* d, size_t s, size_t start = 0) : data(d), size(s), pos(start) {
        if (start > s) bad = true;
    }
    size_t remaining() const { return bad ? 0 : size - pos; }
    bool need(size_t n) {
        if (bad || size - pos < n) bad = true;
        return !bad;
    }
    uint8_t u8() { return need(1) ? data[pos++] : 0; }
    uint16_t u16() {
        if (!need(2)) return 0;
        pos += 2;
        return readU16(data + pos - 2);
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        pos += 4;
        return readU32(data + pos - 4);
    }
    const uint8_t* bytes(size_t n) {
        if (!need(n)) return nullptr;
        pos += n;
        return data + pos - n;
    }
    // A NUL-terminated text at the current position; null (and bad) when no NUL follows in the image.
    const char* text() {
        if (bad) return nullptr;
        const void* end = std::memchr(data + pos, 0, size - pos);
        if (!end) {
            bad = true;
            return nullptr;
        }
        const char* start = reinterpret_cast<const char*>(data + pos);
        pos = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1;
        return start;
    }
};

// The longest start of `text` of at most maxBytes bytes ending on a character boundary.
inline size_t characterCut(const uint8_t* text, size_t length, size_t maxBytes) {
    if (length <= maxBytes) return length;
    size_t pos = 0;
    while (pos < maxBytes) {
        size_t step = fs::isLeadByte(text[pos]) && pos + 1 < length ? 2 : 1;
        if (pos + step > maxBytes) break;
        pos += step;
    }
    return pos;
}

}  // namespace script
