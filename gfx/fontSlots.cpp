// The font list, the default face rule, the eight font slots and their prepared fonts, and the
// rasteriser: one character into a one-bit cell (1 = background, 0 = ink) with its measure, kept in
// the glyph cache keyed by face, font height, cell side, bold and character.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "gfx/text.h"
#include "gfx/textLocal.h"
#include "platform/platform.h"

namespace gfx {

namespace {

// The faces a game expects first, in order of preference (UTF-8; compared in the game code page).
constexpr const char* DEFAULT_FACES_UTF8[] = {"ＭＳ ゴシック", "標準ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "標準明朝"};

TextState& textState() { return core::engine().gfx.text; }

int findFace(const std::vector<FontEntry>& fonts, std::string_view name) {
    for (size_t i = 0; i < fonts.size(); i++)
        if (fonts[i].name == name) return static_cast<int>(i);
    return -1;
}

int defaultFaceIndex(const TextState& t, int codePage) {
    for (const char* utf8 : DEFAULT_FACES_UTF8) {
        int at = findFace(t.fonts, platform::fromUtf8(utf8, codePage));
        if (at >= 0) return at;
    }
    for (const char* utf8 : DEFAULT_FACES_UTF8) {
        for (const std::string& substitute : t.substitutes(utf8)) {
            int at = findFace(t.fonts, platform::fromUtf8(substitute, codePage));
            if (at >= 0) return at;
        }
    }
    return 0;
}

// The face opened for `name` (opened on first use); -1 when nothing can be opened for it.
int faceHandle(TextState& t, const std::string& name) {
    for (size_t i = 0; i < t.faces.size(); i++)
        if (t.faces[i].name == name) return t.faces[i].face ? static_cast<int>(i) : -1;
    OpenedFace opened;
    opened.name = name;
    opened.face = t.openFace(core::gameTextToUtf8(name));
    const bool ok = opened.face != nullptr;
    t.faces.push_back(std::move(opened));
    return ok ? static_cast<int>(t.faces.size() - 1) : -1;
}

}  // namespace

CharacterCode decodeCharacter(const char* character) {
    const auto* p = reinterpret_cast<const uint8_t*>(character);
    if (fs::isLeadByte(p[0]) && p[1] != 0) return {static_cast<uint32_t>(p[0] << 8 | p[1]), 2};
    return {p[0], 1};
}

void ensureFontList() {
    TextState& t = textState();
    if (t.fontsListed) return;
    std::vector<platform::FontFamily> families;
    t.listFamilies(families);   // a failure leaves the list empty: faces then come from the fallback
    const int codePage = core::engine().host.gameCodePage;
    std::vector<FontEntry> fonts;
    fonts.reserve(families.size());
    for (const platform::FontFamily& f : families)
        fonts.push_back({platform::fromUtf8(f.nameUtf8, codePage), uint8_t(f.japanese ? 0 : 1), uint8_t(f.fixedPitch ? 0 : 1)});
    setFontList(std::move(fonts));
}

void setFontList(std::vector<FontEntry> fonts) {
    TextState& t = textState();
    t.fontsListed = true;
    t.fonts = std::move(fonts);
    const int face = defaultFaceIndex(t, core::engine().host.gameCodePage);
    for (FontSlot& s : t.slots) {
        s = FontSlot();
        s.faceIndex = face;
    }
    t.currentSlot = 0;
}

int fontCount() {
    ensureFontList();
    return static_cast<int>(textState().fonts.size());
}

FontSlot& fontSlot(int slot) {
    ensureFontList();
    return textState().slots[slot >= 0 && slot < FONT_SLOT_COUNT ? slot : 0];
}

void selectFontSlot(int slot) { textState().currentSlot = slot >= 0 && slot < FONT_SLOT_COUNT ? slot : 0; }
int currentFontSlot() { return textState().currentSlot; }

std::string_view slotFaceName(const FontSlot& s) {
    const TextState& t = textState();
    return s.faceIndex >= 0 && static_cast<size_t>(s.faceIndex) < t.fonts.size() ? std::string_view(t.fonts[s.faceIndex].name)
                                                                                   : std::string_view();
}

int prepareSlotFont(FontSlot& s, int32_t fontHeight) {
    const std::string_view face = slotFaceName(s);
    if (s.prepared && s.preparedSize == s.size && s.preparedGlyphHeight == s.glyphHeight && s.preparedBold == s.bold &&
        s.preparedFontHeight == fontHeight && s.preparedFace == face)
        return s.faceHandle >= 0 ? 0 : -1;
    s.prepared = true;
    s.preparedSize = s.size;
    s.preparedGlyphHeight = s.glyphHeight;
    s.preparedBold = s.bold;
    s.preparedFontHeight = fontHeight;
    s.preparedFace.assign(face);
    s.faceHandle = faceHandle(textState(), s.preparedFace);
    // reported once per preparation; the game goes on and the glyphs measure 0
    if (s.faceHandle < 0) return core::reportError(102040, 0);
    return 0;
}

namespace {

// Renders the code point into a cell of `cell` × `cell` pixels with the character cell's top at
// row 0 (the baseline at the ascender) and keeps the rows that hold ink. A failed render gives a
// cell without ink.
void renderCell(platform::FontFace& face, int32_t fontHeight, int32_t cell, bool bold, bool hinted, uint32_t codePoint,
                std::vector<uint8_t>& ink, std::vector<uint8_t>& store, GlyphCell& out) {
    out = GlyphCell();
    out.cell = cell;
    const int stride = cell / 8;
    ink.assign(static_cast<size_t>(stride) * cell, 0);   // 1 = ink while rendering
    platform::GlyphInk bounds;
    if (platform::renderGlyphBits(face, fontHeight, bold, hinted, codePoint, ink.data(), cell, bounds) < 0 || bounds.top < 0)
        return;
    const int inkTop = bounds.top, inkBottom = bounds.bottom, inkRight = bounds.right;
    out.inkTop = inkTop;
    out.inkBottom = inkBottom;
    out.inkRight = inkRight;
    const size_t first = static_cast<size_t>(inkTop) * stride, count = static_cast<size_t>(inkBottom - inkTop + 1) * stride;
    out.rowsOffset = store.size();
    store.resize(store.size() + count);
    uint8_t* rows = store.data() + out.rowsOffset;
    for (size_t i = 0; i < count; i++) rows[i] = static_cast<uint8_t>(~ink[first + i]);
}

}  // namespace

const GlyphCell* rasterizeGlyph(const char* character, int32_t& width, int32_t& height) {
    ensureFontList();
    TextState& t = textState();
    FontSlot& s = t.slots[t.currentSlot];
    width = height = 0;
    s.measuredWidth = s.measuredHeight = 0;
    if (s.size <= 0) return nullptr;
    const bool antiAliased = s.antiAliasing == 1;
    const int32_t fontHeight = antiAliased ? 4 * s.size : s.size;
    const int32_t cell = glyphCellSide(s.size);
    if (prepareSlotFont(s, fontHeight) < 0) return nullptr;

    const int codePage = core::engine().host.gameCodePage;
    if (t.glyphCodePage != codePage || t.glyphBytes > GLYPH_CACHE_BYTES_MAX) {
        t.glyphs.clear();
        t.glyphRows.clear();                // keeps its capacity for the glyphs to come
        t.glyphBytes = 0;
        t.glyphCodePage = codePage;
    }
    const CharacterCode c = decodeCharacter(character);
    // face 16 bits, font height 11 (at most 1024), cell 11 (at most 1088), bold, two-byte, code 16
    const uint64_t key = uint64_t(uint32_t(s.faceHandle) & 0xFFFF) << 48 | uint64_t(uint32_t(fontHeight) & 0x7FF) << 37 |
                         uint64_t(uint32_t(cell) & 0x7FF) << 26 | uint64_t(s.bold ? 1 : 0) << 25 |
                         uint64_t(c.length == 2 ? 1 : 0) << 24 | (c.code & 0xFFFF);
    auto found = t.glyphs.find(key);
    if (found != t.glyphs.end()) {
        t.counters.glyphCacheHits++;
    } else {
        GlyphCell made;
        // one-bit glyphs are hinted to their pixel grid; oversampled ones keep the designed outline
        platform::FontFace& face = *t.faces[s.faceHandle].face;
        char bytes[2];
        size_t length = 0;
        if (c.length == 2) bytes[length++] = static_cast<char>(c.code >> 8);
        bytes[length++] = static_cast<char>(c.code & 0xFF);
        const uint32_t codePoint = platform::characterCodePoint(face, std::string_view(bytes, length), codePage);
        renderCell(face, fontHeight, cell, s.bold != 0, !antiAliased, codePoint, t.scratch, t.glyphRows, made);
        t.counters.glyphsRasterised++;
        t.glyphBytes += static_cast<size_t>(made.inkBottom - made.inkTop + 1) * (cell / 8) + sizeof(GlyphCell) + sizeof(uint64_t);
        found = t.glyphs.emplace(key, std::move(made)).first;
    }
    const GlyphCell& g = found->second;

    const uint8_t pitch = s.faceIndex >= 0 && static_cast<size_t>(s.faceIndex) < t.fonts.size() ? t.fonts[s.faceIndex].pitch : 1;
    if (pitch == 1) {
        const int32_t right = g.inkRight < 0 ? 0 : g.inkRight;
        const int32_t top = g.inkBottom < g.inkTop ? cell : g.inkTop;
        width = std::min(s.size, right / 4 + 4);
        height = std::min(s.glyphHeight, (cell - top) / 4 + 4);
    } else {
        width = c.length == 2 ? s.size : s.size / 2;
        height = s.glyphHeight;
    }
    s.measuredWidth = width;
    s.measuredHeight = height;
    return &g;
}

}  // namespace gfx
