// zlib and Snappy adapters: whole-buffer inflate on libdeflate (one decompressor per thread),
// compression on zlib's compress2, Snappy raw blocks on libsnappy's C interface.
#include <libdeflate.h>
#include <snappy-c.h>
#include <snappy-stubs-public.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "fs/compression.h"

namespace fs {

namespace {

// Hands the thread's decompressor back to libdeflate when the owning unique_ptr is reset or
// destroyed.
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Each thread inflates with its own decompressor (the ZCG decoder inflates on two workers).
constinit thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> threadDecompressor;

// Backing store for compressionLibraryVersions: one buffer per thread, so the returned pointer
// stays valid until that thread calls it again, and the text is cut to 127 bytes plus the NUL.
constinit thread_local char versionText[128] = {};

// Saturates 64-bit lengths for the 32-bit interface, e.g. a bound of 5,000,000,000 becomes
// 4,294,967,295.
uint32_t clampToU32(uint64_t n) { return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n); }

}  // namespace

int zlbUncompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source, uint32_t sourceLength) {
    // A null buffer is accepted only with a zero length; a null destLength can never be reported,
    // so it is refused first.
    if (!destLength || (!dest && *destLength > 0) || (!source && sourceLength > 0)) return ZLB_STREAM_ERROR;
    // Allocated on the first call in each thread and kept for later calls; a failed allocation
    // leaves it empty, so the next call tries again.
    if (!threadDecompressor) threadDecompressor.reset(libdeflate_alloc_decompressor());
    if (!threadDecompressor) return ZLB_MEM_ERROR;
    // Stands in for null buffers so libdeflate always receives a valid address when the length is
    // zero.
    uint8_t empty = 0;
    size_t written = 0;
    libdeflate_result r = libdeflate_zlib_decompress(threadDecompressor.get(), source ? source : &empty, sourceLength,
                                                     dest ? dest : &empty, *destLength, &written);
    switch (r) {
    case LIBDEFLATE_SUCCESS: *destLength = static_cast<uint32_t>(written); return ZLB_OK;
    // On any failure destLength is set to 0, so callers never read a partial length.
    case LIBDEFLATE_INSUFFICIENT_SPACE: *destLength = 0; return ZLB_BUF_ERROR;
    default: *destLength = 0; return ZLB_DATA_ERROR;   // bad data (a short output cannot occur here)
    }
}

int zlbCompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source, uint32_t sourceLength, int level) {
    if (!destLength || (!dest && *destLength > 0) || (!source && sourceLength > 0)) return ZLB_STREAM_ERROR;
    // Checked here rather than left to zlib so that level 0 never reaches the libdeflate path with
    // a bad value.
    if (level < 0 || level > 9) return ZLB_STREAM_ERROR;
    // compress2 takes no null buffers even for empty input
    uint8_t empty = 0;
    if (level == 0) {
        // stored blocks: libdeflate writes them at memory speed, zlib a block at a time
        libdeflate_compressor* c = libdeflate_alloc_compressor(0);
        if (!c) return ZLB_MEM_ERROR;
        const size_t written = libdeflate_zlib_compress(c, source ? source : &empty, sourceLength, dest ? dest : &empty, *destLength);
        libdeflate_free_compressor(c);
        // libdeflate reports a destination that is too small by returning 0, since a zlib stream
        // is never empty.
        if (written == 0) return ZLB_BUF_ERROR;
        *destLength = static_cast<uint32_t>(written);
        return ZLB_OK;
    }
    // compress2 takes the room in uLongf and writes back the produced length, which never exceeds
    // the 32-bit room it was given.
    uLongf room = *destLength;
    int rc = compress2(dest ? dest : &empty, &room, source ? source : &empty, sourceLength, level);
    if (rc == Z_OK) *destLength = static_cast<uint32_t>(room);
    // zlib's own code is passed through: Z_MEM_ERROR and Z_BUF_ERROR have the same values as
    // ZLB_MEM_ERROR and ZLB_BUF_ERROR.
    return rc;
}

uint32_t zlbCompressBound(uint32_t sourceLength) { return clampToU32(compressBound(sourceLength)); }

uint32_t ZTSnp_CompressedLength(uint32_t sourceLength) { return clampToU32(snappy_max_compressed_length(sourceLength)); }

int ZTSnp_Compress(const uint8_t* source, uint32_t sourceLength, uint8_t* dest, uint32_t* destLength) {
    if (!destLength || !dest || (!source && sourceLength > 0)) return SNAPPY_INVALID_INPUT;
    char empty = 0;
    size_t room = *destLength;
    snappy_status s = snappy_compress(source ? reinterpret_cast<const char*>(source) : &empty, sourceLength,
                                      reinterpret_cast<char*>(dest), &room);
    if (s == SNAPPY_OK) *destLength = static_cast<uint32_t>(room);
    return s;
}

int ZTSnp_Uncompress(const uint8_t* source, uint32_t sourceLength, uint8_t* dest, uint32_t* destLength) {
    if (!destLength || !source || (!dest && *destLength > 0)) return SNAPPY_INVALID_INPUT;
    size_t declared = 0;
    const char* in = reinterpret_cast<const char*>(source);
    if (snappy_uncompressed_length(in, sourceLength, &declared) != SNAPPY_OK) return SNAPPY_INVALID_INPUT;
    // For example, a block declaring 5000 bytes with *destLength 4096 returns at once, leaving
    // dest untouched.
    if (declared > *destLength) return SNAPPY_BUFFER_TOO_SMALL;   // refused before anything is written
    char empty = 0;
    // The room is the declared length, not *destLength, so the library writes at most what the
    // header promised.
    size_t room = declared;
    // snappy_uncompress checks every tag against the input and the declared length
    snappy_status s = snappy_uncompress(in, sourceLength, dest ? reinterpret_cast<char*>(dest) : &empty, &room);
    if (s != SNAPPY_OK) return s;
    *destLength = static_cast<uint32_t>(room);
    return SNAPPY_OK;
}

int ZTSnp_UncompressedLength(const uint8_t* source, uint32_t sourceLength, uint32_t* outLength) {
    if (!source || !outLength) return SNAPPY_INVALID_INPUT;
    size_t n = 0;
    if (snappy_uncompressed_length(reinterpret_cast<const char*>(source), sourceLength, &n) != SNAPPY_OK) return SNAPPY_INVALID_INPUT;
    // On 64-bit builds the header can declare more than a uint32_t holds; such a length is treated
    // as invalid input.
    if (n > UINT32_MAX) return SNAPPY_INVALID_INPUT;
    *outLength = static_cast<uint32_t>(n);
    return SNAPPY_OK;
}

const char* compressionLibraryVersions() {
    std::string text = std::string("libdeflate ") + LIBDEFLATE_VERSION_STRING + ", zlib " + zlibVersion() + ", snappy " +
                       std::to_string(SNAPPY_MAJOR) + "." + std::to_string(SNAPPY_MINOR) + "." +
                       std::to_string(SNAPPY_PATCHLEVEL);
    size_t n = std::min(text.size(), sizeof(versionText) - 1);
    std::memcpy(versionText, text.data(), n);
    versionText[n] = '\0';
    return versionText;
}

}  // namespace fs
