// What the pack files of fs/ share: an open pack and bounded reads inside it.
#pragma once

#include <cstdint>
#include <string_view>

#include "fs/fs.h"

namespace fs {

// An open pack: positions are relative to base; length is the pack's byte count (file end - base).
struct PackFile {
    platform::File file;
    uint64_t base = 0;
    uint64_t length = 0;
};

int openPack(const PackInfo& pack, PackFile& out);             // 0 or -errno (also when base lies past the end)
long readPackAt(PackFile& pack, uint64_t position, void* dest, size_t size);
                                                               // bytes read (fewer at the pack's end) or -errno
// Checks stored bytes against their hash and repairs one damaged block from the recovery record
// at recordPosition: 0 intact, 1 repaired in place, -1 damaged beyond repair (nothing reported).
int verifyAndRepair(PackFile& pack, uint64_t recordPosition, uint8_t* bytes, size_t length,
                    uint32_t expectedHash, std::string_view name);

}  // namespace fs
