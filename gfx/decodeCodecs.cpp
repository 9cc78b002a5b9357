// The decoders that hand the file to a codec adapter (PNG, WebP) or only recognise it (PSD, and
// PSB while no E-mote plug-in is installed).
#include <cstring>

#include "core/errors.h"
#include "gfx/codecs.h"
#include "gfx/imageDecoders.h"

namespace gfx {

namespace {

constexpr const char* FILE_CHECK_ERROR = "File Check Error.";
constexpr int PSB_PLACEHOLDER_SIZE = 2;     // width and height of the CG a PSB file gets

}  // namespace

// ZTPNG_END runs after every preload, whatever happened in between.
int decodePng(CgObject& object, ImageBytes file, const char* fileName) {
    int width = 0, height = 0, alphaFlag = 1;
    int rc = ZTPNG_PRELOAD(fileName, file.data, file.size, &width, &height, &alphaFlag);
    if (rc != PNG_OK) {
        ZTPNG_END();
        if (rc == PNG_UNDECODABLE) return core::reportError(ERROR_PNG, 1, fileName);
        if (rc == PNG_TOO_LARGE) return core::reportError(ERROR_IMAGE_SIZE, 1, fileName);
        return -1;
    }
    if (allocateImage(object, width, height, fileName) < 0) {
        ZTPNG_END();
        return -1;
    }
    object.hasAlpha = alphaFlag == 0 ? 1 : 0;   // flag 0 means the file has alpha
    rc = ZTPNG_LOAD(alphaFlag, reinterpret_cast<uint8_t*>(object.basePixels.data()), height, width * 4);
    ZTPNG_END();
    if (rc != PNG_OK) return core::reportError(ERROR_PNG, 1, fileName);
    return 0;
}

// The library is linked in, so WebP files are always readable here; the width and height are
// checked before the buffer is made.
int decodeWebp(CgObject& object, ImageBytes file, const char* fileName) {
    if (file.size < 12 || std::memcmp(file.data, "RIFF", 4) != 0 || std::memcmp(file.data + 8, "WEBP", 4) != 0) {
        showImageMessage(FILE_CHECK_ERROR);
        return -1;
    }
    object.hasAlpha = 1;
    int width = 0, height = 0;
    if (webpGetInfo(file.data, file.size, &width, &height) != 1) {
        showImageMessage(FILE_CHECK_ERROR);
        return -1;
    }
    if (width > CG_MAX_WIDTH || height > CG_MAX_HEIGHT) return core::reportError(ERROR_IMAGE_SIZE, 1, fileName);
    if (allocateImage(object, width, height, fileName) < 0) return -1;
    if (webpDecode(file.data, reinterpret_cast<uint8_t*>(object.basePixels.data()), file.size, width, height) != 1) {
        showImageMessage(FILE_CHECK_ERROR);
        return -1;
    }
    return 0;
}

int decodePsd(CgObject&, ImageBytes, const char* fileName) { return core::reportError(ERROR_PSD, 1, fileName); }

// Without the E-mote plug-in the CG is a transparent 2 × 2 image and the load succeeds.
int decodePsb(CgObject& object, ImageBytes, const char* fileName) {
    if (allocateImage(object, PSB_PLACEHOLDER_SIZE, PSB_PLACEHOLDER_SIZE, fileName) < 0) return -1;
    std::memset(object.basePixels.data(), 0, object.basePixels.wordCount * 4);
    return 0;
}

}  // namespace gfx
