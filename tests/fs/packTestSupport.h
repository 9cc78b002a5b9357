// Packs for the pack source tests, made by the ztpack library and written into a game folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fs.h"
#include "support/testSupport.h"
#include "tools/ztpack/ztpack.h"

namespace packtest {

struct File {
    std::string name;                       // engine name
    std::string data;
    int compress = -1;                      // -1 the tool's rule, 0 stored, 1 zlib
};

inline std::vector<uint8_t> makePack(const std::vector<File>& files, bool recovery = false,
                                     const fs::PackSettings& settings = fs::PackSettings()) {
    std::vector<ztpack::InputFile> inputs;
    for (const File& f : files) {
        ztpack::InputFile in;
        in.name = f.name;
        in.data.assign(f.data.begin(), f.data.end());
        in.compress = f.compress;
        inputs.push_back(std::move(in));
    }
    ztpack::CreateOptions options;
    options.recovery = recovery;
    options.settings = settings;
    std::vector<uint8_t> out;
    std::string err;
    if (ztpack::buildPack(inputs, options, out, err) < 0) ADD_FAILURE() << err;
    return out;
}

inline std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The position of entry k's fields in a pack made by makePack (names decoded with the defaults).
struct EntryAt {
    size_t record = 0;                      // the name length byte
    size_t tail = 0;                        // the compression byte
    uint64_t dataOffset = 0;
    uint32_t storedSize = 0, unpackedSize = 0;
};
inline EntryAt entryAt(const std::vector<uint8_t>& pack, size_t k) {
    fs::PackScramble s;
    fs::buildPackScramble(fs::PackSettings(), s);
    size_t pos = fs::PACK_HEADER_SIZE;
    for (size_t i = 0;; i++) {
        size_t length = fs::decodeNameLength(s, pack[pos + 4]);
        if (i == k) {
            EntryAt e;
            e.record = pos + 4;
            e.tail = pos + 5 + length + 1;
            e.unpackedSize = fs::readLe32(&pack[e.tail + 1]);
            e.storedSize = fs::readLe32(&pack[e.tail + 5]);
            e.dataOffset = fs::readLe64(&pack[e.tail + 9]);
            return e;
        }
        pos += fs::ENTRY_FIXED_SIZE + length;
    }
}

// Loads a name through the standard search; the contents, or "<error N>" with the report number.
inline std::string load(core::Engine* e, const std::string& name) {
    fs::ResourceLookup lookup;
    e->errors.lastReportNumber = 0;
    if (fs::loadResource(lookup, name) != 0) return "<error " + std::to_string(e->errors.lastReportNumber) + ">";
    return std::string(reinterpret_cast<const char*>(lookup.data.get()), static_cast<size_t>(lookup.size));
}

// Text that zlib shrinks (so the tool's rule compresses it).
inline std::string compressible(size_t size, char seed = 'a') {
    std::string s;
    for (size_t i = 0; s.size() < size; i++) s += std::string("line ") + char(seed + i % 7) + " of the script\n";
    s.resize(size);
    return s;
}

}  // namespace packtest
