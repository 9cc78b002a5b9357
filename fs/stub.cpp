// Placeholder until the file sources land.
#include "fs/compression.h"
#include "fs/fs.h"
#include "host/engine.h"
#include "script/errors.h"

namespace fs {
void releaseFileSources(FsState&) {}
void forgetFolderListings() {}
int findResource(ResourceLookup&, std::string_view) { return 0; }
int findResourceWithMemory(ResourceLookup&, std::string_view) { return 0; }
int locateResource(ResourceLookup&, std::string_view, bool) { return 0; }
int readResource(ResourceLookup&, std::string_view) { return -3; }
// The name's backslashes, and any in the game folder, become slashes. For example, "ztbin\ztc.zbn"
// is read as gameFolder + "ztbin/ztc.zbn". Files over MAX_FILE_SIZE or unreadable files report
// 104060 and return that report's result.
int loadResource(ResourceLookup& lookup, std::string_view name) {
    std::string path = host::engine().fs.gameFolder + std::string(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    size_t size = 0;
    if (platform::readWholeFile(path, lookup.data, size, MAX_FILE_SIZE) < 0)
        return script::reportError(104060, 1, name);
    lookup.size = static_cast<int32_t>(size);
    lookup.source = LOOSE_FILE;
    return 0;
}
int loadResourceWithMemory(ResourceLookup&, std::string_view) { return -1; }
int resolveResourceName(ResourceLookup&, std::string&, std::string_view, int) { return 1; }
int memoryCacheAdd(int, std::string_view, int) { return 0; }
int findPackEntry(ResourceLookup&, std::string_view) { return 0; }
int readPackEntry(ResourceLookup&, std::string_view) { return -3; }
std::string looseFilePath(std::string_view) { return ""; }
void lowercasePath(std::string&) {}
int fileTypeFromExtension(std::string_view) { return 0; }
bool hasExtension(std::string_view, std::string_view) { return false; }
uint32_t crc32(const void*, size_t) { return 0; }
// MurmurHash2 with seed 0, so h starts as the length. The same hash keys the pack index and checks
// entry integrity. An empty input stays 0 through every step and hashes to 0.
uint32_t murmurHash2(const void* bytes, size_t length) {
    const uint32_t m = 0x5bd1e995;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    uint32_t h = static_cast<uint32_t>(length);
    while (length >= 4) {
        // Words are assembled little-endian whatever the host order. The top byte is widened
        // before its shift so that a value of 0x80 or more does not shift into an int's sign bit.
        uint32_t k = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        length -= 4;
    }
    // The 1 to 3 leftover bytes are folded in by falling through, with a single multiply at the
    // end.
    switch (length) {
    case 3: h ^= static_cast<uint32_t>(data[2]) << 16; [[fallthrough]];
    case 2: h ^= static_cast<uint32_t>(data[1]) << 8; [[fallthrough]];
    case 1: h ^= data[0]; h *= m;
    }
    // The final shifts and multiply spread the last bytes across all bits.
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
int zlbUncompress(uint8_t*, uint32_t*, const uint8_t*, uint32_t) { return -3; }
int zlbCompress(uint8_t*, uint32_t*, const uint8_t*, uint32_t, int) { return -4; }
uint32_t zlbCompressBound(uint32_t n) { return n + 64; }
uint32_t ZTSnp_CompressedLength(uint32_t n) { return n + 64; }
int ZTSnp_Compress(const uint8_t*, uint32_t, uint8_t*, uint32_t*) { return 1; }
int ZTSnp_Uncompress(const uint8_t*, uint32_t, uint8_t*, uint32_t*) { return 1; }
int ZTSnp_UncompressedLength(const uint8_t*, uint32_t, uint32_t*) { return 1; }
const char* compressionLibraryVersions() { return ""; }
}  // namespace fs
