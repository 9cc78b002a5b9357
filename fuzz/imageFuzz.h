// Shared body of the image decoder fuzz targets: one engine per process, each input decoded as a
// file of one type into a CG object that lives for the run (so reloads reuse its buffer).
#pragma once

#include <cstdint>

#include "fuzzEngine.h"
#include "gfx/imageLoad.h"

namespace fuzzing {

inline constinit core::Engine* imageEngine = nullptr;     // made on the first input, kept for the run
inline constinit gfx::CgObject* imageObject = nullptr;

inline int decodeImageInput(const uint8_t* data, size_t size, int fileType) {
    core::Engine& e = engineOnce(imageEngine);
    resetRun(e);
    if (!imageObject) imageObject = new gfx::CgObject();
    (void)gfx::decodeCgImage(*imageObject, data, size, fileType, "fuzz");
    return 0;
}

}  // namespace fuzzing
