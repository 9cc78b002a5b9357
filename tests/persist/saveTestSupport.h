// Save images made by hand for the save data tests: raw variable and CG records, blocks of each
// kind, and whole files with their table, so a test can damage exactly one field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fs/compression.h"

namespace savetest {

using Bytes = std::vector<uint8_t>;

inline void u32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}
inline uint32_t getU32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline void setU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// Whole-variable form of integers: type 1, the dimensions, the value size, the values.
inline Bytes rawInts(const std::vector<uint32_t>& dims, const std::vector<int64_t>& values, uint32_t type = 1) {
    Bytes b;
    u32(b, type);
    u32(b, static_cast<uint32_t>(dims.size()));
    for (uint32_t d : dims) u32(b, d);
    u32(b, static_cast<uint32_t>(values.size() * 8));
    for (int64_t v : values)
        for (int i = 0; i < 8; i++) b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    return b;
}
inline Bytes rawStrings(const std::vector<uint32_t>& dims, const std::vector<std::string>& texts) {
    Bytes values;
    for (const std::string& t : texts) {
        u32(values, static_cast<uint32_t>(t.size()));
        values.insert(values.end(), t.begin(), t.end());
    }
    Bytes b;
    u32(b, 3);
    u32(b, static_cast<uint32_t>(dims.size()));
    for (uint32_t d : dims) u32(b, d);
    u32(b, static_cast<uint32_t>(values.size()));
    b.insert(b.end(), values.begin(), values.end());
    return b;
}

inline Bytes blockHeader(uint8_t kind, uint16_t varNo, uint32_t payloadSize, uint32_t rawSize) {
    Bytes b{kind, 1, uint8_t(varNo), uint8_t(varNo >> 8)};
    u32(b, payloadSize);
    u32(b, rawSize);
    return b;
}
// A kind-0 block: header and the Snappy-compressed raw record.
inline Bytes snappyBlock(uint16_t varNo, const Bytes& raw) {
    Bytes packed(fs::ZTSnp_CompressedLength(static_cast<uint32_t>(raw.size())));
    uint32_t n = static_cast<uint32_t>(packed.size());
    fs::ZTSnp_Compress(raw.data(), static_cast<uint32_t>(raw.size()), packed.data(), &n);
    packed.resize(n);
    Bytes b = blockHeader(0, varNo, n, static_cast<uint32_t>(raw.size()));
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
}
// A kind-1 block: the raw CG record (descriptor of `descriptorSize` bytes with W and H at 136 and
// 140, pixel count field) compressed with zlib.
inline Bytes cgRaw(int32_t w, int32_t h, const Bytes& pixels, uint32_t descriptorSize = 1680, int64_t pixelField = -1) {
    Bytes b;
    u32(b, descriptorSize);
    u32(b, pixelField >= 0 ? uint32_t(pixelField) : uint32_t(pixels.size()));
    Bytes d(1680, 0);
    setU32(d, 136, uint32_t(w));
    setU32(d, 140, uint32_t(h));
    b.insert(b.end(), d.begin(), d.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}
inline Bytes zlibBlock(const Bytes& raw, uint8_t kind = 1) {
    Bytes packed(fs::zlbCompressBound(static_cast<uint32_t>(raw.size())));
    uint32_t n = static_cast<uint32_t>(packed.size());
    fs::zlbCompress(packed.data(), &n, raw.data(), static_cast<uint32_t>(raw.size()), 9);
    packed.resize(n);
    Bytes b = blockHeader(kind, 0, n, static_cast<uint32_t>(raw.size()));
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
}
// A group block of kind-0 members.
inline Bytes groupBlock(const std::vector<Bytes>& members, int64_t rawField = -1) {
    Bytes payload;
    uint32_t raw = 0;
    for (const Bytes& m : members) {
        payload.insert(payload.end(), m.begin(), m.end());
        raw += (m.size() >= 12 ? getU32(m, 8) : 0) + 12;   // a member cut inside its header adds its header only
    }
    Bytes b = blockHeader(2, 0, static_cast<uint32_t>(payload.size()), rawField >= 0 ? uint32_t(rawField) : raw);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A save file of the records in the order given, each table entry at its record.
inline Bytes saveImage(const std::vector<std::pair<uint32_t, Bytes>>& records) {
    Bytes b{'Z', 'T', 'S', 'D'};
    u32(b, 480);
    u32(b, static_cast<uint32_t>(records.size()));
    u32(b, 1024);
    b.resize(4112, 0);
    for (const auto& [block, bytes] : records) {
        if (block >= 1 && block <= 1024) setU32(b, 16 + 4 * (block - 1), static_cast<uint32_t>(b.size()));
        u32(b, block);
        b.insert(b.end(), bytes.begin(), bytes.end());
    }
    return b;
}

// One record of a save file as found by walking it: block number, offset, length.
struct RecordSpan {
    uint32_t block, offset, length;
    bool operator==(const RecordSpan&) const = default;
};
inline std::vector<RecordSpan> walkRecords(const Bytes& file) {
    std::vector<RecordSpan> out;
    size_t at = 4112;
    while (at + 16 <= file.size()) {
        const uint32_t length = 16 + getU32(file, at + 8);
        out.push_back({getU32(file, at), uint32_t(at), length});
        at += length;
    }
    return out;
}

}  // namespace savetest
