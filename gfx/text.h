// Text drawing: eight font slots, a glyph drawer and the font commands. The image operation's text
// selectors (63 and 64) and the commands reach the drawer only through this header.
#pragma once

#include <cstdint>

namespace core {
struct ObjectNode;
}

namespace gfx {

// The slot that drawSlotGlyph uses next (0..7). It returns to 0 after every FONT_SET and after an
// image operation without a selector.
void selectFontSlot(int slot);
int currentFontSlot();

// Draws one character (`character` points at its first byte; a lead byte followed by a byte takes
// both) with the current slot's face, size, colours, gradient, orientation, bold, anti-aliasing and
// blend mode into the CG object on `target`, repeated for `thickness` as the outline rule says,
// and marks the layer changed. A glyph that does not fit the layer entirely is not drawn. Returns
// the advance width in pixels (also when nothing was drawn).
int drawSlotGlyph(const char* character, int thickness, int32_t x, int32_t y, core::ObjectNode& target);

}  // namespace gfx
