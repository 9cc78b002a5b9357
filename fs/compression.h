// zlib and Snappy adapters with the call shapes the pack reader, the image decoder and the save
// data use. Whole-buffer inflate runs on libdeflate, compression on zlib, Snappy on libsnappy.
// Every routine is safe to call from several threads at once on separate buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fs {

// Result codes of the zlib calls (those of zlib's uncompress / compress2).
enum ZlbResult { ZLB_OK = 0, ZLB_MEM_ERROR = -4, ZLB_BUF_ERROR = -5, ZLB_DATA_ERROR = -3, ZLB_STREAM_ERROR = -2 };

// Inflates a zlib stream. destLength: in, room; out, bytes written.
// 0 success; -3 not a valid zlib stream; -5 the destination is too small.
int zlbUncompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source, uint32_t sourceLength);
// Compresses into a zlib stream at level 0..9. 0 success; -4 out of memory; -5 destination too small.
int zlbCompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source, uint32_t sourceLength, int level);
uint32_t zlbCompressBound(uint32_t sourceLength);   // room that always suffices for zlbCompress

// Snappy raw blocks (no framing).
uint32_t ZTSnp_CompressedLength(uint32_t sourceLength);   // largest compressed length for the input
int ZTSnp_Compress(const uint8_t* source, uint32_t sourceLength, uint8_t* dest, uint32_t* destLength);
// 0 success; nonzero when the data is invalid or its declared length exceeds *destLength.
int ZTSnp_Uncompress(const uint8_t* source, uint32_t sourceLength, uint8_t* dest, uint32_t* destLength);
int ZTSnp_UncompressedLength(const uint8_t* source, uint32_t sourceLength, uint32_t* outLength);  // 0 or nonzero

const char* compressionLibraryVersions();   // "libdeflate x, zlib y, snappy z" for the notices

}  // namespace fs
