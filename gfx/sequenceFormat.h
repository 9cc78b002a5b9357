// The image sequence file, shared by the engine (CG_SEQUENCE_SET) and ztpack (`ztpack sequence`):
// the header and table layout, the checks every reader makes before it touches a frame, the
// position-based scrambling of the frame data and its key setting, and the JPEG plane decoder both
// use. All integers are little-endian 32-bit words; offsets count from the start of the file.
//
//   0  8 bytes    signature (written as "ZSEQ", 1, 0, 0, 0; not checked by the engine)
//   8  u32        frame count N
//  12  u32        alpha flag: 1 = every frame has an alpha plane
//  16  u32 × 3    header values A, B, C (returned by CG_SEQUENCE_INFO; no fixed meaning)
//  28  u32        reserved (written as 0)
//  32  u32 × N    frame data offsets
//      u32 × N    colour data sizes
//      u32 × N    alpha data sizes (0 for a frame without one)
//  then per frame: the colour JPEG (3 components) at its offset, directly followed by its alpha
//  JPEG (1 component). Both are scrambled: byte p of a part is XORed with key[p % 16], p counting
//  from the start of that part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gfx {

constexpr uint32_t SEQUENCE_HEADER_SIZE = 32;      // bytes before the offset table
constexpr uint32_t SEQUENCE_TABLE_ENTRY_SIZE = 4;  // bytes of one table entry
constexpr uint32_t SEQUENCE_KEY_SIZE = 16;         // scrambling values, one per position of the cycle
constexpr char SEQUENCE_SIGNATURE[8] = {'Z', 'S', 'E', 'Q', 1, 0, 0, 0};

// ---- scrambling setting (zethra.ini key sequenceKey; ztpack option --sequence-key): 32 hex digits
using SequenceKey = std::array<uint8_t, SEQUENCE_KEY_SIZE>;
constexpr SequenceKey DEFAULT_SEQUENCE_KEY = {0x5A, 0x1C, 0xE3, 0x47, 0x92, 0x0B, 0x6D, 0xF8,
                                              0x21, 0xB4, 0x7E, 0x39, 0xC5, 0x80, 0x13, 0xAF};
struct SequenceSettings {
    SequenceKey key = DEFAULT_SEQUENCE_KEY;
};
// Exactly 32 hex digits (either case, spaces around allowed) into key; -1 leaves key unchanged.
int parseSequenceKey(std::string_view text, SequenceKey& key);
// A zethra.ini key: 1 taken (value stored), 0 not a sequence key, -1 bad value.
int setSequenceSetting(SequenceSettings& settings, std::string_view key, std::string_view value);
// XORs byte p of bytes[0..size) with key[p % 16]; its own inverse, so it scrambles and unscrambles.
void scrambleSequencePart(uint8_t* bytes, uint64_t size, const SequenceSettings& settings);

// ---- the header and tables
struct SequenceHeader {
    uint32_t frameCount = 0;                // N
    uint32_t alphaFlag = 0;                 // 1: every frame has an alpha plane
    uint32_t values[3] = {};                // A, B, C as stored
};
// Where one frame's parts lie in the file.
struct SequenceFrame {
    uint64_t offset = 0;                    // first byte of the colour JPEG
    uint64_t colourSize = 0;                // bytes of the colour JPEG
    uint64_t alphaSize = 0;                 // bytes of the alpha JPEG that follows it (0: none)
};
// Checks a whole sequence file held in memory: the header is complete, the three tables lie inside
// the file, and every frame's colour and alpha data lie inside it after the tables. All sums are
// 64-bit. 0 with header filled, or -1 (nothing is read outside [data, data + size)).
int checkSequenceFile(const uint8_t* data, uint64_t size, SequenceHeader& header);
// Frame `index` of a checked file (index < frameCount; not checked again).
SequenceFrame sequenceFrameAt(const uint8_t* data, uint32_t frameCount, uint32_t index);

// ---- JPEG planes (libjpeg-turbo from memory)
// A decoded plane: 4 bytes per pixel (B, G, R, 255) for a colour JPEG, 1 byte per pixel for a
// greyscale one; rows top to bottom without padding.
struct JpegPlane {
    int32_t width = 0, height = 0;
    int components = 0;                     // 3 or 1 (the JPEG's own component count)
    std::vector<uint8_t> bytes;
};
enum JpegPlaneResult : int {
    PLANE_OK = 0,
    PLANE_DAMAGED = -1,                     // not a JPEG, damaged, or it ends early
    PLANE_WRONG_COMPONENTS = -2,            // not the component count asked for (or CMYK, YCCK)
    PLANE_TOO_LARGE = -3,                   // wider than CG_MAX_WIDTH or taller than CG_MAX_HEIGHT
    PLANE_NO_MEMORY = -4,
};
// Decodes a JPEG held in memory. components: 3 accepts only colour, 1 only greyscale, 0 either.
// Nothing is reported; out is complete only for PLANE_OK.
int decodeJpegPlane(const uint8_t* data, size_t size, int components, JpegPlane& out);

}  // namespace gfx
