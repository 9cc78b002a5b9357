// Placeholder: the compositor's dirty-area bookkeeping. Creating a layer set calls this hook; it
// does nothing until the compositor is written.
#include "gfx/imageLoad.h"

namespace gfx {

void markLayerDirty(core::ObjectNode*) {}

}  // namespace gfx
