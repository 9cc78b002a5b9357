// Text drawing: the installed font list, eight font slots, a glyph drawer and the font commands.
// The image operation's text selectors (63 and 64) and the commands reach the drawer only through
// this header. Glyphs are rasterised into a one-bit cell (1 = background, 0 = ink), four times
// oversampled when anti-aliased, and kept in a glyph cache so warm drawing skips the rasteriser.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fonts.h"

namespace core {
struct ObjectNode;
}

namespace gfx {

constexpr int FONT_SLOT_COUNT = 8;          // slots 0..7
constexpr int FONT_SIZE_MAX = 256;          // largest size and glyph height, pixels
constexpr int FONT_COLOUR_MAX = 0xFFFFFF;   // colours are 0xRRGGBB
constexpr int FONT_SETTING_MAX = 8;         // largest gradient direction and orientation
constexpr size_t GLYPH_CACHE_BYTES_MAX = size_t(16) << 20;   // cached cell rows; the cache empties beyond this

// One entry of the font list (indexes 1..count in the commands).
struct FontEntry {
    std::string name;                       // face name in the game code page
    uint8_t notJapanese = 1;                // 0 when the face supports Japanese
    uint8_t pitch = 1;                      // 1 proportional, 0 fixed pitch
};

// A font slot's settings and the font it was last prepared for.
struct FontSlot {
    int32_t faceIndex = 0;                  // 0-based into the font list
    uint8_t antiAliasing = 1;               // 1 = anti-aliased drawer; any other value = one-bit drawer
    int32_t colour = 0xFFFFFF;              // gradient start, 0xRRGGBB
    int32_t gradientEndColour = 0xFFFFFF;   // 0xRRGGBB, -1 = the start colour
    uint8_t gradientDirection = 1;          // 0..8 (0 = none)
    uint8_t orientation = 0;                // 0..8 (1..3 turned; others as 0)
    uint8_t blendOver = 0;                  // 1 blends over the target, 0 replaces it
    int32_t size = 20;                      // character width and font height, pixels (0..256)
    int32_t glyphHeight = 20;               // rows drawn, pixels (0..256)
    uint8_t bold = 0;                       // 0..1
    // ---- the prepared font (rebuilt when one of these differs)
    bool prepared = false;
    int32_t preparedSize = 0, preparedGlyphHeight = 0, preparedFontHeight = 0;
    uint8_t preparedBold = 0;
    std::string preparedFace;               // face name it was prepared for
    int32_t faceHandle = -1;                // index into TextState::faces, -1 when the font failed
    // ---- the last measure
    int32_t measuredWidth = 0, measuredHeight = 0;
};

// One rasterised character: the rows of its cell that hold ink (all other rows are background).
struct GlyphCell {
    int32_t cell = 0;                       // side of the square cell, pixels
    int32_t inkTop = 0, inkBottom = -1;     // first and last row with ink (inkTop > inkBottom: none)
    int32_t inkRight = -1;                  // rightmost ink column, -1 without ink
    size_t rowsOffset = 0;                  // in TextState::glyphRows: rows inkTop..inkBottom, cell / 8 bytes
                                            // each, most significant bit = left
};

// A face opened for a face name (shared by every slot that uses the name).
struct OpenedFace {
    std::string name;                       // face name in the game code page
    platform::FontFacePtr face;             // null when nothing could be opened
};

struct TextCounters {
    uint64_t glyphsRasterised = 0;          // cache misses that went to the rasteriser
    uint64_t glyphCacheHits = 0;
};

struct TextState {
    // ---- for the run (the font list is read on first use)
    bool fontsListed = false;
    std::vector<FontEntry> fonts;
    std::array<FontSlot, FONT_SLOT_COUNT> slots{};
    int currentSlot = 0;                    // the slot drawSlotGlyph uses next
    std::vector<OpenedFace> faces;          // grows by one per distinct face name
    // ---- glyph cache (emptied whole when it passes GLYPH_CACHE_BYTES_MAX or the code page changes)
    std::unordered_map<uint64_t, GlyphCell> glyphs;
    std::vector<uint8_t> glyphRows;         // the cached cell rows of every glyph, one after another
    size_t glyphBytes = 0;
    int glyphCodePage = 0;
    std::vector<uint8_t> scratch;           // the whole cell while a glyph is rendered
    TextCounters counters;
    // ---- the platform calls (tests replace them to stand in for the installed fonts)
    int (*listFamilies)(std::vector<platform::FontFamily>&) = platform::listFontFamilies;
    std::vector<std::string> (*substitutes)(std::string_view) = platform::familySubstitutes;
    platform::FontFacePtr (*openFace)(std::string_view) = platform::openFontFace;
};

// ---- font list and slots
// Reads the installed families (once per run) and chooses every slot's default face.
void ensureFontList();
// Replaces the font list (the start-up enumeration, or a test's own list), then resets every slot
// to its defaults with the default face: the first of the five standard Japanese face names
// present (exact bytes), else the first of them that the font configuration substitutes by a face
// of the list, else entry 0.
void setFontList(std::vector<FontEntry> fonts);
int fontCount();                            // entries of the font list (reads it on first use)
FontSlot& fontSlot(int slot);               // slot 0..7 (others give slot 0)

// The slot that drawSlotGlyph uses next (0..7). It returns to 0 after every FONT_SET and after an
// image operation without a selector.
void selectFontSlot(int slot);
int currentFontSlot();

// ---- rasterising and drawing
// Rasterises one character (`character` points at its first byte; a lead byte followed by a
// non-NUL byte takes both) with the current slot's settings and measures it. Size 0, or a font
// that cannot be made, gives 0 × 0 and a null cell. The cell stays valid until the next call.
const GlyphCell* rasterizeGlyph(const char* character, int32_t& width, int32_t& height);

// Draws one character with the current slot's face, size, colours, gradient, orientation, bold,
// anti-aliasing and blend mode into the CG object on `target`, repeated for `thickness` as the
// outline rule says, and marks the layer changed. A glyph that does not fit the layer entirely is
// not drawn. Returns the advance width in pixels (also when nothing was drawn).
int drawSlotGlyph(const char* character, int thickness, int32_t x, int32_t y, core::ObjectNode& target);

// ---- commands
// Registers FONT_SET (26), FONT_INFO (27) and TEXT (108) into a command handler table.
void registerTextCommands(std::array<int (*)(), 121>& handlers);

}  // namespace gfx
