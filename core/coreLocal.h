// What only core/ shares (and its tests): path scanning that steps over two-byte characters, and
// the library credits of the license notice.
#pragma once

#include <cstddef>
#include <span>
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

// One library the program may link, with the section the license notice shows for it.
struct LibraryCredit {
    std::string_view module;                // pkg-config module; empty: linked by the toolchain itself
    std::string_view sonames;               // its shared objects' file names up to ".so", space-separated
    std::string_view notice;                // the notice section; empty for the system's C library (none asked)
};
std::span<const LibraryCredit> libraryCredits();    // every library a build may link
std::span<const std::string_view> linkedModules();  // the pkg-config modules this build links (from CMake)

}  // namespace core
