// What the text files of gfx/ share: character decoding, the cell geometry and slot preparation.
#pragma once

#include <cstdint>
#include <string_view>

#include "gfx/text.h"

namespace gfx {

struct CgObject;

// One character of a byte text: its bytes as a number (lead byte high) and how many there are.
struct CharacterCode {
    uint32_t code;
    int length;                             // 1 or 2
};
// A lead byte followed by a non-NUL byte is a two-byte character; anything else (also a lone lead
// byte before the end of the text) is one byte.
CharacterCode decodeCharacter(const char* character);

// Side of the square one-bit cell for a font size: ⌊4·size/32⌋·32 + 64 pixels (a multiple of 32).
constexpr int32_t glyphCellSide(int32_t size) { return (4 * size / 32) * 32 + 64; }

// The face name of a slot's face index, empty when the font list has no such entry.
std::string_view slotFaceName(const FontSlot& slot);
// Opens the slot's face again when size, glyph height, bold, font height or face changed since the
// last preparation. 0, or -1 when no face can be opened (102040 reported once per preparation).
int prepareSlotFont(FontSlot& slot, int32_t fontHeight);

// The four corner colours (0xRRGGBB) of a glyph as drawn before it is turned.
struct GlyphCorners {
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
};
// Corners for start colour, end colour (-1 = the start colour) and gradient direction 0..8, the
// direction first remapped for the orientation so that the gradient follows the text on screen.
GlyphCorners glyphCorners(int32_t colour, int32_t endColour, int direction, int orientation);
// Draws a rasterised glyph with the slot's settings at (x, y) when it fits the image entirely.
void drawCellGlyph(const GlyphCell& glyph, const FontSlot& slot, int32_t x, int32_t y, CgObject& target);

}  // namespace gfx
