// What the save data files of persist/ share: the file layout, the engine's save state, the block
// builders, the file and slot images and the loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <memory>
#include <utility>
#include <exception>
#include <vector>

#include "persist/saves.h"
#include "platform/platform.h"

namespace gfx {
struct CgObject;
}

namespace persist {

// ---- file layout (all integers little-endian)
constexpr uint8_t SAVE_MAGIC[4] = {'Z', 'T', 'S', 'D'};
constexpr uint32_t SAVE_VERSION = 480;
constexpr int BLOCK_COUNT = 1024;           // block numbers 1..1024
constexpr int ARCHIVE_BLOCK = 1024;         // the memory slot archive
constexpr int LAST_SLOT_BLOCK = 1022;       // memory slots keep blocks 1..1022
constexpr size_t FILE_HEADER_SIZE = 16;     // magic, version, record count, table size
constexpr size_t RECORDS_OFFSET = FILE_HEADER_SIZE + BLOCK_COUNT * 4;   // 4112: the first record
constexpr size_t BLOCK_HEADER_SIZE = 12;    // kind, 1, variable number, payload size, raw size
constexpr size_t RECORD_HEADER_SIZE = 4 + BLOCK_HEADER_SIZE;   // block number, then the block header
constexpr uint32_t CG_DESCRIPTOR_SIZE = 1680;   // the CG object's record in a CG block
constexpr uint32_t CG_WIDTH_OFFSET = 136, CG_HEIGHT_OFFSET = 140;   // int32 in the descriptor
constexpr int32_t MAX_SAVED_CG_SIDE = 8192; // pixels, width and height
constexpr uint32_t MAX_VALUE_SIZE = 40000000;   // bytes of a variable record's values
constexpr uint32_t MAX_SAVED_STRING = 4096; // bytes of one loaded text
constexpr int MAX_RECORD_DIMENSIONS = 8;

enum BlockKind : uint8_t { BLOCK_VARIABLE = 0, BLOCK_CG = 1, BLOCK_GROUP = 2 };
enum VarTypeCode : uint32_t { TYPE_INT = 1, TYPE_REAL = 2, TYPE_STRING = 3 };

// ---- memory slots
constexpr int SLOT_COUNT = 501;             // slots 0..500
constexpr int ARCHIVED_SLOTS = 500;         // the archive covers 0..499
constexpr int64_t ARCHIVE_REQUEST = 99999;  // DATA_SAVE slot value that builds the archive
constexpr size_t MIN_SLOT_SIZE = 51200;     // bytes a slot's buffer holds at least
constexpr size_t SCRATCH_MIN_SIZE = 1u << 20;   // raw record buffer, grows on demand
constexpr uint64_t MAX_SAVE_FILE_SIZE = 1ull << 31;   // larger files are not read
constexpr uint32_t ZLIB_MAX_RATIO = 1032;   // deflate expands at most this much
constexpr uint32_t SNAPPY_MAX_RATIO = 22;   // a Snappy copy of 64 bytes costs 3

// Byte buffers whose growth leaves the new bytes uninitialised: every byte is written before it
// is read, and a megabyte of pixels need not be cleared first.
template <class T> struct UninitAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitAllocator<U>; };
    UninitAllocator() = default;
    template <class U> UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... args) { ::new (static_cast<void*>(p)) U(std::forward<A>(args)...); }
};
using ByteBuffer = std::vector<uint8_t, UninitAllocator<uint8_t>>;

// Resizes v; false when the memory is not there (nothing thrown).
inline bool resizeBuffer(ByteBuffer& v, size_t size) {
    try {
        v.resize(size);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

struct MemorySlot {
    ByteBuffer bytes;             // capacity: bytes.size()
    uint32_t usedSize = 0;                  // bytes of the save image
    uint32_t readPosition = 0;
};

struct SaveState {
    // ---- per run: cleared at start-up, freed with the engine
    ByteBuffer prepared[BLOCK_COUNT + 1];   // block bytes (header + payload) by number; empty: none
                                            // (a released block keeps its capacity for the next save)
    MemorySlot slots[SLOT_COUNT];
    // ---- scratch kept between commands (their capacity is reused, so a save touches no fresh pages)
    ByteBuffer scratch;                     // raw records; at least SCRATCH_MIN_SIZE once used
    ByteBuffer fileImage;                   // the save file being written
};

SaveState& saveState();                     // the current engine's (made on first use)

// ---- little-endian helpers
inline uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void writeU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
void appendU32(ByteBuffer& out, uint32_t v);

// ---- preparing blocks (saveBlocks.cpp). Each builds one block (header + payload) into out.
// 0, or -1 after a report (message box for memory and compression failures).
int buildVariableBlock(int number, bool whole, int64_t element, ByteBuffer& out);
// Every defined user variable of storage class `scope` (1..4) and type `type` (1..3), in number order.
int buildGroupBlock(int scope, int type, ByteBuffer& out);
int buildCgBlock(const gfx::CgObject& cg, ByteBuffer& out);
// Block 1024 from slots 0..499; on a compression failure the "圧縮エラー." box and -1.
int buildSlotArchive(ByteBuffer& out);

// A bounded view of a save image: a file read on demand or bytes in memory. read() is false for
// any range outside the image (or a short read).
struct ImageSource {
    const uint8_t* bytes = nullptr;         // the image in memory, or
    platform::File* file = nullptr;         // the open file
    uint64_t size = 0;                      // bytes of the image
    bool read(uint64_t offset, void* dest, size_t n) const;
};

// ---- images (saveFile.cpp)
// A new file of the prepared blocks 1..1024 in block order.
int buildNewFileImage(const SaveState& s, ByteBuffer& out);
// The existing file `old` with the prepared blocks appended, or recreated with the prepared blocks
// replacing their records; *wroteAny set to the blocks written. Checks magic (108030), version
// (108040) and every record against the file (900000; a block number outside 1..1024: the DNO box).
int mergeFileImage(const SaveState& s, const uint8_t* old, size_t oldSize, ByteBuffer& out);
// The same over a source: only the header, the table, the record headers and the records that are
// kept are read (a save that replaces every block reads a few hundred bytes of the old file).
int mergeImage(const SaveState& s, const ImageSource& old, ByteBuffer& out);
// The image of a memory slot: the prepared blocks 1..1022; the buffer grows as needed.
int writeSlotImage(const SaveState& s, MemorySlot& slot);
// The path of a save file name: lowercase, '/' as '\', at most 32 bytes (102160), no folder part
// (102150), ".sd" added unless present. Engine form in enginePath, operating-system form in osPath.
int saveFilePath(std::string_view name, std::string& enginePath, std::string& osPath);
// Writes image to osPath through a temporary file and a rename; creates the relative save folder
// (one level). 102140 on failure (the old file stays). 0 or -1.
int writeSaveFile(const std::string& osPath, const std::string& enginePath, const ByteBuffer& image);
// Reports 102140 for the file with the error number and its text (the message file's for 0..36,
// else the system's own); returns -1.
int reportSaveFailure(const std::string& enginePath, int err);

// ---- loading (saveLoad.cpp)
struct LoadTarget {
    int32_t varNo = -1;                     // target variable (-1 with a CG target)
    int64_t element = 0;
    bool whole = false;                     // the reference named the whole variable
    bool cg = false;                        // the target is the CG object at cgPath
    std::string cgPath;                     // full path in the CG object tree
    int cgKind = 0;                         // 0 leaf, 1 group
};
// Loads block `block` of a save image (a file's or a slot's bytes; `path` names a file for the
// invalid-save-file message, empty for a slot) into the target. Returns 0, 1 when a group was
// loaded (the task yields), -1 after a report.
int loadBlock(const uint8_t* image, size_t size, int block, const LoadTarget& target, const std::string& path);
// Loads block `block` from a save file: reads only the header, the table and the record.
int loadBlockFromFile(const std::string& osPath, const std::string& enginePath, int block, const LoadTarget& target);

}  // namespace persist
