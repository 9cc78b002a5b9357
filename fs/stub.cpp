// Placeholder until the file sources land.
#include "fs/compression.h"
#include "fs/fs.h"

namespace fs {
void releaseFileSources(FsState&) {}
void forgetFolderListings() {}
int findResource(ResourceLookup&, std::string_view) { return 0; }
int findResourceWithMemory(ResourceLookup&, std::string_view) { return 0; }
int locateResource(ResourceLookup&, std::string_view, bool) { return 0; }
int readResource(ResourceLookup&, std::string_view) { return -3; }
int loadResource(ResourceLookup&, std::string_view) { return -1; }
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
uint32_t murmurHash2(const void*, size_t) { return 0; }
int zlbUncompress(uint8_t*, uint32_t*, const uint8_t*, uint32_t) { return -3; }
int zlbCompress(uint8_t*, uint32_t*, const uint8_t*, uint32_t, int) { return -4; }
uint32_t zlbCompressBound(uint32_t n) { return n + 64; }
uint32_t ZTSnp_CompressedLength(uint32_t n) { return n + 64; }
int ZTSnp_Compress(const uint8_t*, uint32_t, uint8_t*, uint32_t*) { return 1; }
int ZTSnp_Uncompress(const uint8_t*, uint32_t, uint8_t*, uint32_t*) { return 1; }
int ZTSnp_UncompressedLength(const uint8_t*, uint32_t, uint32_t*) { return 1; }
const char* compressionLibraryVersions() { return ""; }
}  // namespace fs
