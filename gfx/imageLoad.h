// The image loader: fills a CG object's buffer from an image named by a script (BMP, PNG, JPEG,
// GIF, WebP, ZCG; PSB as a placeholder; PSD refused), and the CG objects of the CG object tree.
// Loading runs on the main thread; only the ZCG decoder hands its two halves to the worker pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gfx/cgBuffer.h"
#include "gfx/layers.h"

namespace core {
struct ObjectNode;
}

namespace gfx {

// ---- CG objects (current engine)
// Makes `object` a 1 × 1 image whose pixel is (0, 0, 0, 0): hasAlpha 0, loaded size 1 × 1, tone
// cache freed, load time recorded. 0, or -1 when even that allocation failed (reported).
int clearCgToBlank(CgObject& object);
// Overwrites every pixel whose alpha is 0 with TRANSPARENT_FILL (the whole width × height image).
void normaliseTransparentPixels(CgObject& object);
// Creates the layer set `path` (a full path in the CG object tree, such as "W0/menu") with order
// `priority`, attaches a new CG object with a zero-filled width × height buffer and marks it dirty.
// An existing layer set of that path is reused (its buffer reallocated). Null after a report.
CgObject* createCgObject(std::string_view path, int32_t width, int32_t height, int64_t priority);
// createCgObject for a layer set (layerSet) or a plain layer (a leaf of the tree); an existing
// node's old area is marked dirty before it is reordered and reallocated.
CgObject* makeCgObject(std::string_view path, int32_t width, int32_t height, int64_t priority, bool layerSet);
void releaseCgPayload(core::ObjectNode* node);   // payload release routine of CG object nodes

// ---- loading (current engine)
// Loads the image `name` (a script name: resolved with the image extension order). An empty name
// or a name no source knows gives the blank CG and success. 0, or -1 after a report; after a
// failure the object is blank, so its sizes always match its buffer.
int loadCgImage(CgObject& object, std::string_view name);
// Decodes a whole file of type `fileType` (fs::FileType) held in memory into `object`, then
// applies the transparent fill and records the load; fileName names it in messages. 0 or -1 (as above).
int decodeCgImage(CgObject& object, const uint8_t* data, size_t size, int fileType, const char* fileName);

}  // namespace gfx
