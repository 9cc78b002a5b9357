// The font list, the default face rule, the eight font slots and their prepared fonts, and the
// rasteriser: one character into a one-bit cell (1 = background, 0 = ink) with its measure, kept in
// the glyph cache keyed by face, font height, bold and character.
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

// The first code point of a UTF-8 text (U+FFFD when it is empty or malformed).
uint32_t firstCodePoint(std::string_view utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    if (n == 0) return 0xFFFD;
    if (p[0] < 0x80) return p[0];
    int extra = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : p[0] >= 0xC0 ? 1 : -1;
    if (extra < 0 || n < static_cast<size_t>(extra) + 1) return 0xFFFD;
    uint32_t cp = p[0] & (0x3F >> extra);
    for (int i = 1; i <= extra; i++) cp = (cp << 6) | (p[i] & 0x3F);
    return cp;
}

}  // namespace

CharacterCode decodeCharacter(const char* character) {
    const auto* p = reinterpret_cast<const uint8_t*>(character);
    if (fs::isLeadByte(p[0]) && p[1] != 0) return {static_cast<uint32_t>(p[0] << 8 | p[1]), 2};
    return {p[0], 1};
}

uint32_t characterCodePoint(CharacterCode c, int codePage) {
    if (c.code < 0x80) return c.code;
    char bytes[2];
    size_t length = 0;
    if (c.length == 2) bytes[length++] = static_cast<char>(c.code >> 8);
    bytes[length++] = static_cast<char>(c.code & 0xFF);
    return firstCodePoint(platform::toUtf8(std::string_view(bytes, length), codePage));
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

int floorDiv8(int v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); }

// Renders the code point into a cell of `cell` × `cell` pixels with the character cell's top at
// row 0 (the baseline at the ascender) and keeps the rows that hold ink. A failed render gives a
// cell without ink.
void renderCell(platform::FontFace& face, int32_t fontHeight, int32_t cell, bool bold, uint32_t codePoint,
                std::vector<uint8_t>& ink, GlyphCell& out) {
    out = GlyphCell();
    out.cell = cell;
    platform::MonoGlyph g;
    if (platform::renderMonoGlyph(face, fontHeight, bold, codePoint, g) < 0 || g.rows == 0) return;
    const int stride = cell / 8;
    ink.assign(static_cast<size_t>(stride) * cell, 0);   // 1 = ink while rendering
    const int top = g.ascender - g.top;
    const int usedBytes = (g.width + 7) / 8;
    const uint8_t lastMask = static_cast<uint8_t>(0xFF00 >> (g.width - (usedBytes - 1) * 8));
    for (int r = 0; r < g.rows; r++) {
        const int y = top + r;
        if (y < 0 || y >= cell) continue;
        const uint8_t* src = g.bits + static_cast<size_t>(r) * g.pitch;
        uint8_t* dst = ink.data() + static_cast<size_t>(y) * stride;
        for (int k = 0; k < usedBytes; k++) {
            const uint8_t v = k == usedBytes - 1 ? src[k] & lastMask : src[k];
            if (!v) continue;
            const int x0 = g.left + 8 * k;
            const int at = floorDiv8(x0);
            const unsigned w = (unsigned(v) << 8) >> (x0 - at * 8);
            if (at >= 0 && at < stride) dst[at] |= static_cast<uint8_t>(w >> 8);
            if (at + 1 >= 0 && at + 1 < stride) dst[at + 1] |= static_cast<uint8_t>(w & 0xFF);
        }
    }
    int inkTop = -1, inkBottom = -1, inkRight = -1;
    for (int y = 0; y < cell; y++) {
        const uint8_t* row = ink.data() + static_cast<size_t>(y) * stride;
        for (int b = stride - 1; b >= 0; b--) {
            if (!row[b]) continue;
            if (inkTop < 0) inkTop = y;
            inkBottom = y;
            inkRight = std::max(inkRight, b * 8 + 7 - __builtin_ctz(row[b]));
            break;
        }
    }
    if (inkTop < 0) return;
    out.inkTop = inkTop;
    out.inkBottom = inkBottom;
    out.inkRight = inkRight;
    const size_t first = static_cast<size_t>(inkTop) * stride, count = static_cast<size_t>(inkBottom - inkTop + 1) * stride;
    out.rows.resize(count);
    for (size_t i = 0; i < count; i++) out.rows[i] = static_cast<uint8_t>(~ink[first + i]);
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
        renderCell(*t.faces[s.faceHandle].face, fontHeight, cell, s.bold != 0, characterCodePoint(c, codePage), t.scratch, made);
        t.counters.glyphsRasterised++;
        t.glyphBytes += made.rows.size() + sizeof(GlyphCell) + sizeof(uint64_t);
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
