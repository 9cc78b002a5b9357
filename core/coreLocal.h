// What only core/ shares: path scanning that steps over two-byte characters.
#pragma once

#include <cstddef>
#include <string_view>

#include "fs/fs.h"

namespace core {

// Position of the first "/" at or after `pos` that is not the trail byte of a two-byte
// character, or path.size() when there is none.
inline size_t nextSeparator(std::string_view path, size_t pos) {
    while (pos < path.size()) {
        uint8_t b = static_cast<uint8_t>(path[pos]);
        if (b == '/') return pos;
        pos += fs::isLeadByte(b) ? 2 : 1;
    }
    return path.size();
}

}  // namespace core
