// Placeholder until the codec adapters land.
#include "gfx/codecs.h"

namespace gfx {
// Each entry ignores its arguments and writes no out value: a PNG preload answers PNG_UNDECODABLE,
// a load PNG_FAILED, a PNG write 1, the WebP queries 0, and the version text is empty.
int ZTPNG_PRELOAD(const char*, const uint8_t*, size_t, int*, int*, int*) { return PNG_UNDECODABLE; }
int ZTPNG_LOAD(int, uint8_t*, int, int) { return PNG_FAILED; }
void ZTPNG_END() {}
int pngWriteFile(std::vector<uint8_t>&, const uint8_t*, int, int, int, int, int) { return 1; }
int webpGetInfo(const uint8_t*, size_t, int*, int*) { return 0; }
int webpDecode(const uint8_t*, uint8_t*, size_t, int, int) { return 0; }
size_t webpEncode(const uint8_t*, uint8_t**, int, int, int, int) { return 0; }
void webpFree(uint8_t*) {}
const char* codecLibraryVersions() { return ""; }
}  // namespace gfx
