// The compiler link of development mode: a game folder that is not packaged starts the script
// compiler installed in it (system/ZTCom/ZTCom, our ztcom or a link to it) with the argument "zt"
// and receives the compiled files through two shared-memory blocks, so an author edits text
// scripts and simply starts the game. Both sides include this file for the block layout.
//
// Block 1 (LINK_BLOCK_SIZE bytes, created and zeroed by the engine), u32 little-endian fields:
//   0   compiler: 1 = compilation finished, the fields below are set
//   4   engine:   1 = block 2 exists and may be filled
//   12  compiler: result, 1 = success
//   16  compiler: number of entries in block 2
//   20  compiler: size of block 2 in bytes (0 means 16)
//   128 engine:   COMPILER_LINK_MAGIC
//   132 engine:   the game folder, NUL-terminated (the compiler leaves the folder it compiled)
// Block 2 (created by the engine with the size the compiler asked for): entries back to back, each
// u32 name length L, L name bytes, u32 data size S, S data bytes.
//
// The blocks are per user and per link: their names carry the user id (the platform adds it) and
// the engine's process id, which the compiler finds in LINK_ENVIRONMENT; each is created
// exclusively with mode 0600 and removed after use.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace devtools {

constexpr size_t LINK_BLOCK_SIZE = 512;
constexpr size_t LINK_FINISHED = 0, LINK_FILES_READY = 4, LINK_RESULT = 12, LINK_FILE_COUNT = 16,
                 LINK_FILES_SIZE = 20, LINK_MAGIC = 128, LINK_FOLDER = 132;
constexpr uint32_t COMPILER_LINK_MAGIC = 555;
constexpr uint32_t MIN_LINK_FILES_SIZE = 16;           // a size of 0 asks for this
constexpr uint32_t MAX_LINK_FILES_SIZE = 1u << 30;     // larger requests are refused
constexpr const char* LINK_ENVIRONMENT = "ZETHRA_COMPILER_LINK";   // the engine's process id
constexpr const char* COMPILER_PATH = "system/ZTCom/ZTCom";        // below the game folder
constexpr const char* COMPILER_ERRORS_ENTRY = "ztcom-errors.txt";  // a failed compile's messages (UTF-8)
constexpr uint32_t LINK_POLL_MS = 10;

// A u32 field of a mapped block, which the other process writes and reads at the same time.
inline uint32_t linkField(const platform::SharedMemory& block, size_t offset) {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(block.address) + offset))
        .load(std::memory_order_acquire);
}
inline void setLinkField(const platform::SharedMemory& block, size_t offset, uint32_t value) {
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(block.address) + offset))
        .store(value, std::memory_order_release);
}

// The blocks' names for the link of the engine with process id linkId.
std::string linkBlockName(const std::string& linkId);
std::string linkFilesBlockName(const std::string& linkId);

// Start-up step: runs the link when the game folder is not packaged. 0: go on (the compiler's
// files are in the compiler file table, or the folder runs from its own compiled files); 1: end
// start-up (no compiler and nothing compiled: the license notice was shown; the compiler could not
// start, ended early or found errors, shown); -1: end start-up (the blocks could not be made or
// their contents do not fit; the communication message was shown).
int compilerLink();

}  // namespace devtools
