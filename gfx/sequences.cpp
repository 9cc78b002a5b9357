// Image sequences: loading a sequence file into a CG object, showing one of its frames in the
// object's buffer, and releasing it. The file is checked whole before it replaces the previous
// sequence, so a damaged file never leaves an object without the sequence it had.
#include "gfx/sequences.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "gfx/filters.h"
#include "gfx/gfx.h"
#include "gfx/layers.h"

namespace gfx {

namespace {

constexpr int ERROR_FILE_MISSING = 104060, ERROR_FILE_UNREADABLE = 104010, ERROR_RECORD_MEMORY = 100010;

// The colour plane in the object's buffer as B, G, R, 255; a buffer of the plane's size replaces
// one of another size (the old and the new area both marked). 0, or -1 after an allocation report.
int writeColour(core::ObjectNode* node, CgObject& r, const JpegPlane& colour) {
    const uint64_t words = static_cast<uint64_t>(colour.width) * static_cast<uint64_t>(colour.height);
    if (colour.width != r.width || colour.height != r.height || !r.basePixels.data() || r.basePixels.wordCount < words) {
        markLayerDirty(node);
        CgBuffer buffer;
        if (allocateCgPixels(buffer, colour.width, colour.height, nullptr) < 0) return -1;
        replaceCgPixels(r, std::move(buffer), colour.width, colour.height);
        markLayerDirty(node);
    }
    std::memcpy(r.basePixels.data(), colour.bytes.data(), colour.bytes.size());
    r.pixels = r.basePixels.data();
    r.toneCacheFrame = 0;                   // the tone copy no longer matches
    return 0;
}

// The alpha plane into the A bytes over the area it shares with the image; a plane of another
// size writes only that common area.
void writeAlpha(CgObject& r, const JpegPlane& alpha) {
    const int32_t w = std::min(alpha.width, r.width), h = std::min(alpha.height, r.height);
    uint8_t* base = reinterpret_cast<uint8_t*>(r.basePixels.data());
    for (int32_t y = 0; y < h; y++) {
        uint8_t* row = base + static_cast<uint64_t>(y) * static_cast<uint64_t>(r.width) * 4;
        const uint8_t* a = alpha.bytes.data() + static_cast<uint64_t>(y) * static_cast<uint64_t>(alpha.width);
        for (int32_t x = 0; x < w; x++) row[static_cast<size_t>(x) * 4 + 3] = a[x];
    }
}

}  // namespace

int loadImageSequence(CgObject& object, std::string_view name) {
    fs::ResourceLookup lookup;
    std::string found;
    const int rc = fs::resolveResourceName(lookup, found, name, fs::EXACT_KIND);
    if (rc < 0) return -1;                  // reported (path or pack failure)
    if (rc == 1) return core::reportError(ERROR_FILE_MISSING, 1, found);
    if (fs::readResource(lookup, found) != 0) return -1;   // reported (104010 and its kin)
    const uint64_t size = lookup.size < 0 ? 0 : static_cast<uint64_t>(lookup.size);
    return setImageSequence(object, std::move(lookup.data), size, found);
}

int setImageSequence(CgObject& object, platform::Buffer file, uint64_t size, std::string_view name) {
    SequenceHeader header;
    if (checkSequenceFile(file.get(), size, header) < 0) return core::reportError(ERROR_FILE_UNREADABLE, 1, name);
    std::unique_ptr<ImageSequence> sequence(new (std::nothrow) ImageSequence());
    if (!sequence) return core::reportError(ERROR_RECORD_MEMORY, 1);
    const SequenceSettings& settings = core::engine().gfx.sequenceSettings;
    uint8_t* bytes = file.get();
    for (uint32_t i = 0; i < header.frameCount; i++) {
        const SequenceFrame f = sequenceFrameAt(bytes, header.frameCount, i);
        scrambleSequencePart(bytes + f.offset, f.colourSize, settings);
        scrambleSequencePart(bytes + f.offset + f.colourSize, f.alphaSize, settings);
    }
    sequence->header = header;
    sequence->fileSize = size;
    sequence->file = std::move(file);
    object.sequence = std::move(sequence);  // the previous sequence goes here
    return 0;
}

int showSequenceFrame(core::ObjectNode* node, int64_t frameIndex) {
    CgObject* r = cgPayload(node);
    if (!r || !r->sequence || !r->sequence->file) return 0;
    const ImageSequence& s = *r->sequence;
    const uint32_t count = s.header.frameCount;
    if (count == 0) return 0;
    const uint32_t index = static_cast<uint32_t>(std::clamp<int64_t>(frameIndex, 0, int64_t{count} - 1));
    const uint8_t* bytes = s.file.get();
    const SequenceFrame f = sequenceFrameAt(bytes, count, index);
    // decoded before anything changes: a frame that does not decode leaves the layer as it was
    JpegPlane colour;
    if (decodeJpegPlane(bytes + f.offset, static_cast<size_t>(f.colourSize), 3, colour) != PLANE_OK) return 0;
    const bool withAlpha = s.header.alphaFlag == 1;
    if (writeColour(node, *r, colour) < 0) return -1;
    r->hasAlpha = withAlpha ? 1 : 0;
    if (withAlpha) {
        JpegPlane alpha;
        if (decodeJpegPlane(bytes + f.offset + f.colourSize, static_cast<size_t>(f.alphaSize), 1, alpha) == PLANE_OK)
            writeAlpha(*r, alpha);
    }
    markLayerDirty(node);
    return 0;
}

void releaseImageSequence(CgObject& object) { object.sequence.reset(); }

}  // namespace gfx
