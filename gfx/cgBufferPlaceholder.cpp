// Placeholder: a plain allocation until the CG buffer module is written.
#include "gfx/cgBuffer.h"

#include <new>

namespace gfx {

int allocateCgPixels(CgBuffer& buffer, int32_t width, int32_t height, const char*) {
    if (width < 0 || height < 0 || width > CG_MAX_WIDTH || height > CG_MAX_HEIGHT) return -1;
    uint64_t words = cgAllocationBytes(width, height) / 4;
    buffer.words.reset(new (std::nothrow) uint32_t[words]);
    if (!buffer.words) return -1;
    buffer.wordCount = words;
    return 0;
}

}  // namespace gfx
