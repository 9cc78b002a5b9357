// Image sequences on CG objects: a sequence file (many JPEG frames, each with an optional alpha
// plane) is loaded whole into a record owned by the CG object; showing a frame decodes it into the
// object's buffer. Loading undoes the scrambling of every frame in place.
#pragma once

#include <cstdint>
#include <string_view>

#include "gfx/sequenceFormat.h"
#include "platform/platform.h"

namespace core {
struct ObjectNode;
}

namespace gfx {

struct CgObject;

// The sequence of one CG object (CgObject::sequence): the header values and the whole file.
struct ImageSequence {
    SequenceHeader header;                  // frame count, alpha flag, values A, B, C
    platform::Buffer file;                  // the whole file, frame data unscrambled (owner)
    uint64_t fileSize = 0;                  // bytes of file
};

// Reads the sequence file `name` through the file sources, checks its header, tables and every
// frame's data against its size and makes it the object's sequence (the previous one is released
// only then). Not found: 104060; a pack failure 901040; unreadable or malformed: 104010 with the
// name, the previous sequence kept. 0, or -1 after the report.
int loadImageSequence(CgObject& object, std::string_view name);
// The same for a file already in memory (taken over; freed on failure); name is for messages.
int setImageSequence(CgObject& object, platform::Buffer file, uint64_t size, std::string_view name);
// Shows frame `frameIndex` (clamped to 0..N-1) of the sequence of the object on `node`: the colour
// JPEG becomes B, G, R with A = 255 (the buffer is replaced when the size differs), the alpha plane
// (alpha flag 1) fills A over the area both share, and the layer is marked dirty. Nothing happens
// without a sequence or frames; a frame whose colour JPEG does not decode with 3 components is not
// written. 0, or -1 after a reported allocation failure.
int showSequenceFrame(core::ObjectNode* node, int64_t frameIndex);
// Frees the object's sequence; the buffer keeps the last frame shown.
void releaseImageSequence(CgObject& object);

}  // namespace gfx
