// Fuzz target: the GIF decoder and its LZW decoder, through gfx::decodeCgImage with the transparent fill and the blank CG
// after a failure.
#include "imageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzing::decodeImageInput(data, size, fs::TYPE_GIF);
}
