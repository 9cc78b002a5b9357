// Fuzz target: the JPEG decoder (libjpeg-turbo from memory), through gfx::decodeCgImage with the transparent fill and the blank CG
// after a failure.
#include "imageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzing::decodeImageInput(data, size, fs::TYPE_JPG);
}
