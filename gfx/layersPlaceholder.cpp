// Placeholder: the compositor's entry points. They keep the frame loop's calls in place and do
// nothing until the compositor replaces this file.
#include "core/objectTree.h"
#include "gfx/layers.h"

namespace gfx {

void markLayerDirty(core::ObjectNode*) {}
void markLayerSetDirty(core::ObjectNode*) {}
void addDirtyRect(CgObject&, const LayerRect&) {}
void setPriority(core::ObjectNode* node, int64_t priority) { core::setObjectOrder(node, priority); }
void swapPriorities(core::ObjectNode*, core::ObjectNode*) {}
int composeWindow(int) { return 0; }
int composeLayerSetInto(core::ObjectNode*) { return 0; }
void resetFrameDirtyState() {}

}  // namespace gfx
