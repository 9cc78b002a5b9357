// Placeholder until the font slots land: nothing is drawn and every advance is 0.
#include "gfx/text.h"

namespace gfx {

namespace {
int slotInUse = 0;
}

void selectFontSlot(int slot) { slotInUse = slot; }
int currentFontSlot() { return slotInUse; }

int drawSlotGlyph(const char*, int, int32_t, int32_t, core::ObjectNode&) { return 0; }

}  // namespace gfx
