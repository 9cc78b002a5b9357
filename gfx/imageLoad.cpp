// The image loader: resolves a script's image name through the file sources, reads the file whole
// and hands it to the decoder of its type; afterwards the transparent fill and the load record.
#include "gfx/imageLoad.h"

#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "gfx/imageDecoders.h"

namespace gfx {

namespace {

int runDecoder(CgObject& object, ImageBytes file, int fileType, const char* fileName) {
    switch (fileType) {
    case fs::TYPE_BMP: return decodeBmp(object, file, fileName);
    case fs::TYPE_PNG: return decodePng(object, file, fileName);
    case fs::TYPE_JPG: return decodeJpeg(object, file, fileName);
    case fs::TYPE_GIF: return decodeGif(object, file, fileName);
    case fs::TYPE_PSD: return decodePsd(object, file, fileName);
    case fs::TYPE_ZCG: return decodeZcg(object, file, fileName);
    case fs::TYPE_PSB: return decodePsb(object, file, fileName);
    case fs::TYPE_WEBP: return decodeWebp(object, file, fileName);
    default: return core::reportError(ERROR_NOT_IMAGE, 1, fileName);
    }
}

// After a failure the object is made blank, as for a missing image, so that its sizes never
// disagree with a buffer the decoder left half written or sized for another image.
int failLoad(CgObject& object) {
    clearCgToBlank(object);
    return -1;
}

}  // namespace

int decodeCgImage(CgObject& object, const uint8_t* data, size_t size, int fileType, const char* fileName) {
    const char* name = fileName ? fileName : "";
    object.hasAlpha = 0;
    object.contentKind = CONTENT_IMAGE;
    object.gifFrames.clear();
    if (!data && size > 0) return failLoad(object);
    if (runDecoder(object, ImageBytes{data, size}, fileType, name) < 0) return failLoad(object);
    object.loadedWidth = object.width;
    object.loadedHeight = object.height;
    object.pixels = object.basePixels.data();
    normaliseTransparentPixels(object);
    object.toneCache = CgBuffer();
    object.lastLoadTime = platform::nowMs(core::engine().platform.clock);
    return 0;
}

int loadCgImage(CgObject& object, std::string_view name) {
    if (name.empty()) return clearCgToBlank(object);
    fs::ResourceLookup lookup;
    std::string found;
    int rc = fs::resolveResourceName(lookup, found, name, fs::IMAGE_KIND);
    if (rc < 0) return failLoad(object);
    if (rc == 1) return clearCgToBlank(object);   // no candidate exists: a blank CG, not an error
    if (fs::readResource(lookup, found) != 0) return failLoad(object);
    rc = decodeCgImage(object, lookup.data.get(), static_cast<size_t>(lookup.size), lookup.fileType, found.c_str());
    lookup.data.reset();                    // the file bytes go before the loader returns
    return rc;
}

}  // namespace gfx
