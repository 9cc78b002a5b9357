// The .zpf pack format, shared by the engine's pack source and the pack tool ztpack: header and
// index entry layout, the name scrambling settings (name key and length permutation), the recovery
// record, the block that marks a pack appended to the executable and the built-size slot.
// All integers in a pack are little-endian; positions are relative to the start of the pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

// ---- pack file
constexpr char PACK_MAGIC[4] = {'Z', 'P', 'F', '\0'};
constexpr uint32_t PACK_HEADER_SIZE = 32;   // magic, version, entryCount, indexSize, 16 reserved bytes
constexpr int32_t MIN_PACK_VERSION = 234;   // older packs are refused (104120)
constexpr int32_t PACK_VERSION = 234;       // what ztpack writes by default
constexpr uint32_t ENTRY_FIXED_SIZE = 27;   // index entry bytes besides the name
constexpr uint32_t MAX_ENTRY_SIZE = ENTRY_FIXED_SIZE + 255;   // with the longest name
constexpr uint32_t ENTRY_TAIL_SIZE = 21;    // compression, unpackedSize, storedSize, dataOffset, dataHash
constexpr size_t MAX_PACK_NAME = 255;       // name bytes (the length is one byte)
enum PackCompression : uint8_t { PACK_STORED = 0, PACK_ZLIB = 1 };
// Deflate cannot expand data more than about 1032:1; a compressed entry that claims more is damaged.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

// ---- recovery record (after the stored bytes): parityLength, blockCount, blockCount u16 checks, parity
constexpr uint32_t RECOVERY_BLOCK_SIZE = 1024;

// ---- pack appended to the executable: at the built size S, "ZTER", packOffset, previewSize, 0, preview
constexpr char APPENDED_MAGIC[4] = {'Z', 'T', 'E', 'R'};
constexpr uint32_t APPENDED_HEADER_SIZE = 16;
constexpr uint32_t MAX_PREVIEW_SIZE = 64u << 20;   // bytes of a screen-saver preview bitmap read at most

// ---- the built-size slot: a patchable record in its own ELF section of the engine program.
// builtSize is the length of the program as built; NO_APPENDED_DATA marks a program without
// appended data, 0 a damaged program. ztpack finds the section (or the marker) and patches it.
constexpr char BUILT_SIZE_SECTION[] = ".zethra_size";
constexpr char BUILT_SIZE_MARKER[16] = {'Z', 'E', 'T', 'H', 'R', 'A', '-', 'S', 'I', 'Z', 'E', '-', 'S', 'L', 'O', 'T'};
constexpr uint32_t NO_APPENDED_DATA = 4;
struct BuiltSizeSlot {
    char marker[16];                        // BUILT_SIZE_MARKER
    uint32_t builtSize;                     // little-endian
    uint32_t reserved;
};
static_assert(sizeof(BuiltSizeSlot) == 24);

// ---- name scrambling settings (zethra.ini keys packNameKey and packLengthSwaps; ztpack options
// --name-key and --length-swaps). A stored name byte is NOT(byte XOR nameKey); the length byte is
// 255 - T[L], T being the identity with the listed pairs exchanged.
constexpr int MAX_LENGTH_SWAPS = 128;
constexpr uint8_t DEFAULT_PACK_NAME_KEY = 0xB3;
constexpr uint8_t DEFAULT_LENGTH_SWAPS[][2] = {{1, 254}, {9, 33}, {12, 200}, {18, 77},
                                               {25, 140}, {40, 91}, {57, 230}, {100, 163}};
constexpr int DEFAULT_LENGTH_SWAP_COUNT = sizeof(DEFAULT_LENGTH_SWAPS) / sizeof(DEFAULT_LENGTH_SWAPS[0]);

struct PackSettings {
    uint8_t nameKey = DEFAULT_PACK_NAME_KEY;
    int lengthSwapCount = DEFAULT_LENGTH_SWAP_COUNT;
    uint8_t lengthSwaps[MAX_LENGTH_SWAPS][2] = {{1, 254}, {9, 33}, {12, 200}, {18, 77},
                                                 {25, 140}, {40, 91}, {57, 230}, {100, 163}};
};

// The tables built from the settings (once, before packs are mounted).
struct PackScramble {
    uint8_t nameKey = DEFAULT_PACK_NAME_KEY;
    uint8_t lengthTable[256] = {};          // T (an involution: its own inverse)
};

// Builds T; -1 when a byte appears in two pairs (the permutation would not be one).
int buildPackScramble(const PackSettings& settings, PackScramble& out);
// Reads "A-B A-B ..." (decimal bytes, pairs separated by spaces or commas); -1 on a malformed list.
int parseLengthSwaps(std::string_view text, PackSettings& out);
// A zethra.ini key: 1 taken (value stored), 0 not a pack key, -1 bad value.
int setPackSetting(PackSettings& settings, std::string_view key, std::string_view value);

inline uint8_t decodeNameLength(const PackScramble& s, uint8_t code) { return s.lengthTable[255 - code]; }
inline uint8_t encodeNameLength(const PackScramble& s, uint8_t length) { return static_cast<uint8_t>(255 - s.lengthTable[length]); }
inline uint8_t decodeNameByte(const PackScramble& s, uint8_t stored) { return static_cast<uint8_t>(~stored ^ s.nameKey); }
inline uint8_t encodeNameByte(const PackScramble& s, uint8_t plain) { return static_cast<uint8_t>(~(plain ^ s.nameKey)); }

// ---- little-endian fields
inline uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t readLe64(const uint8_t* p) { return uint64_t(readLe32(p)) | uint64_t(readLe32(p + 4)) << 32; }
inline void writeLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void writeLe64(uint8_t* p, uint64_t v) {
    writeLe32(p, static_cast<uint32_t>(v));
    writeLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// ---- recovery
inline uint64_t recoveryBlockCount(uint64_t length) { return (length + RECOVERY_BLOCK_SIZE - 1) / RECOVERY_BLOCK_SIZE; }
inline uint64_t recoveryRecordSize(uint64_t length) { return 8 + 2 * recoveryBlockCount(length) + RECOVERY_BLOCK_SIZE; }
// Appends the recovery record of the stored bytes to out (parityLength 1024, block checks, parity).
void appendRecoveryRecord(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out);
// Restores one damaged block from its checks and the parity (blockCount = recoveryBlockCount(length),
// parity RECOVERY_BLOCK_SIZE bytes). 1 when the hash matches afterwards, -1 otherwise (the bytes
// may then be changed). Never writes beyond length.
int repairFromRecovery(uint8_t* bytes, size_t length, const uint8_t* blockChecks, uint64_t blockCount,
                       const uint8_t* parity, uint32_t expectedHash);

}  // namespace fs
