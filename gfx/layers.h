// Layers and composition. A layer is a node of the CG object tree with its CgObject record; a
// layer set composes its children, back to front, into its own buffer. Each shown window has a
// layer set as its root; once per frame the area that changed is recomposed and handed to the
// window's presentation.
#pragma once

#include <cstdint>
#include <string_view>

#include "gfx/cgBuffer.h"

namespace core {
struct ObjectNode;
}

namespace gfx {

// The record on a node of the CG object tree, or null for a node without one.
CgObject* cgPayload(core::ObjectNode* node);

// ---- dirty-area bookkeeping
// Adds the whole image of the layer on `node`, offset by its position and those of the enclosing
// layer sets, to the dirty rectangle of every enclosing layer set up to the tree root.
void markLayerDirty(core::ObjectNode* node);
// Adds the areas of every visible, drawable child (recursively) to the layer set on `node`, then
// carries its dirty rectangle up through every enclosing layer set.
void markLayerSetDirty(core::ObjectNode* node);
// Clips `rect` to the layer set and merges it into its dirty rectangle.
void addDirtyRect(CgObject& layerSet, const LayerRect& rect);

// ---- z-order
// Re-inserts `node` among its siblings before the first one with a greater priority.
void setPriority(core::ObjectNode* node, int64_t priority);
void swapPriorities(core::ObjectNode* a, core::ObjectNode* b);

// ---- composition
// Composes the root of window `windowIndex` (0..3) over its dirty area. Nothing happens when the
// window has no root, the root is hidden or nothing changed. 0, or -1 after a report (the
// composition of that window ended for this frame).
int composeWindow(int windowIndex);
// Composes the children of the layer set on `node` into its own buffer over its whole area
// (flattening); afterwards its hasAlpha is 0. 0, or -1 after a report.
int composeLayerSetInto(core::ObjectNode* node);
// End of a frame: for every layer set and window root, the dirty counts move on and the dirty and
// present rectangles and the changed flag are cleared.
void resetFrameDirtyState();

// ---- layers made from code (benchmarks, tests) and the end of nodes
// Creates (or reuses) the plain layer at the full path `path` (such as "W0/bg") with order
// `priority` and a zero-filled width × height image without alpha, and marks its area dirty. The
// caller fills `pixels` (it is basePixels) and sets hasAlpha. Null after a report.
CgObject* createLayer(std::string_view path, int64_t priority, int32_t width = 1, int32_t height = 1);
// Makes the layer set on `node` the root of window `windowIndex` (0..3): the previous root loses
// its mark, the new one is composed and presented whole in the next frame. A root whose width or
// height is 0 or less shows "サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。", is
// detached, sets the stop flag and gives -1.
int attachWindowRoot(int windowIndex, core::ObjectNode* node);
// Clears every engine field that points at `node` (window roots); called for every CG node as it
// is released, so no pointer outlives its node. Subsystems that keep CG node pointers add their
// fields here.
void forgetCgNode(core::ObjectNode* node);

}  // namespace gfx
