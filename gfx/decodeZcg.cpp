// ZCG decoder: the engine's own container of a B, G, R, A image in two parts, stored (method 0),
// zlib (1), Snappy (2) or WebP (3). The two parts are decoded at the same time on workers 0 and 1
// into disjoint halves of the buffer; the message boxes are shown afterwards on the calling thread.
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/compression.h"
#include "gfx/codecs.h"
#include "gfx/imageDecoders.h"
#include "gfx/workers.h"

namespace gfx {

namespace {

constexpr const char* FILE_CHECK_ERROR = "File Check Error.";
constexpr const char* PART_ERROR[2] = {"Uncompress Status Error 1.", "Uncompress Status Error 2."};

uint32_t u32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// One part: where its stored bytes are and where its decoded bytes go.
struct ZcgPart {
    const uint8_t* source = nullptr;
    uint32_t storedSize = 0;
    uint8_t* dest = nullptr;
    uint32_t decodedSize = 0;
    bool ok = false;                        // written by the worker that decodes the part
};

// Decodes one part; runs on a worker, so it touches nothing but the part and its bytes. A part
// that decodes to fewer or more bytes than its header says counts as failed.
void decodePart(ZcgPart& part, int method, int width) {
    switch (method) {
    case 0:
        std::memcpy(part.dest, part.source, part.decodedSize);
        part.ok = true;
        break;
    case 1: {
        uint32_t length = part.decodedSize;
        part.ok = fs::zlbUncompress(part.dest, &length, part.source, part.storedSize) == 0 && length == part.decodedSize;
        break;
    }
    case 2: {
        uint32_t length = part.decodedSize;
        part.ok = fs::ZTSnp_Uncompress(part.source, part.storedSize, part.dest, &length) == 0 && length == part.decodedSize;
        break;
    }
    default: {
        int w = 0, h = 0;
        part.ok = webpGetInfo(part.source, part.storedSize, &w, &h) == 1 && w == width &&
                  static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 == part.decodedSize &&
                  webpDecode(part.source, part.dest, part.storedSize, w, h) == 1;
        break;
    }
    }
}

}  // namespace

int decodeZcg(CgObject& object, ImageBytes file, const char* fileName) {
    if (file.size < ZCG_HEADER_SIZE || std::memcmp(file.data, "ZCG\0", 4) != 0) {
        showImageMessage(FILE_CHECK_ERROR);
        return -1;
    }
    const uint8_t* h = file.data;
    int32_t width = static_cast<int32_t>(u32At(h + 4));
    int32_t height = static_cast<int32_t>(u32At(h + 8));
    uint32_t method = u32At(h + 16);
    if (width < 1 || width > CG_MAX_WIDTH || height < 1 || height > CG_MAX_HEIGHT)
        return core::reportError(ERROR_IMAGE_SIZE, 1, fileName);
    if (method > ZCG_MAX_METHOD) {
        showImageMessage(FILE_CHECK_ERROR);
        return -1;
    }
    // The parts must fill the image exactly and their stored bytes must lie inside the file.
    uint64_t imageBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    ZcgPart parts[2];
    if (method == 0) {
        if (ZCG_HEADER_SIZE + imageBytes > file.size) {
            showImageMessage(FILE_CHECK_ERROR);
            return -1;
        }
        uint32_t firstHalf = static_cast<uint32_t>(height / 2) * static_cast<uint32_t>(width) * 4;
        parts[0] = {h + ZCG_HEADER_SIZE, firstHalf, nullptr, firstHalf};
        parts[1] = {h + ZCG_HEADER_SIZE + firstHalf, static_cast<uint32_t>(imageBytes - firstHalf), nullptr,
                    static_cast<uint32_t>(imageBytes - firstHalf)};
    } else {
        uint32_t decoded1 = u32At(h + 32), stored1 = u32At(h + 36);
        uint32_t decoded2 = u32At(h + 48), stored2 = u32At(h + 52);
        if (static_cast<uint64_t>(decoded1) + decoded2 != imageBytes ||
            ZCG_HEADER_SIZE + static_cast<uint64_t>(stored1) + stored2 > file.size) {
            showImageMessage(FILE_CHECK_ERROR);
            return -1;
        }
        parts[0] = {h + ZCG_HEADER_SIZE, stored1, nullptr, decoded1};
        parts[1] = {h + ZCG_HEADER_SIZE + stored1, stored2, nullptr, decoded2};
    }

    if (allocateImage(object, width, height, fileName) < 0) return -1;
    object.hasAlpha = 1;
    uint8_t* base = reinterpret_cast<uint8_t*>(object.basePixels.data());
    parts[0].dest = base;
    parts[1].dest = base + parts[0].decodedSize;
    int m = static_cast<int>(method);
    runTwoParts(core::engine().gfx.workers, JOB_ZCG_PART + m, [&parts, m, width](int part) {
        if (part == 0 || part == 1) decodePart(parts[part], m, width);
    });
    for (int p = 0; p < 2; p++) {
        if (parts[p].ok) continue;
        // Snappy failures always name part 1, as they always have
        showImageMessage(PART_ERROR[m == 2 ? 0 : p]);
        return -1;
    }
    return 0;
}

}  // namespace gfx
