// Installed fonts through fontconfig (families, substitutes, matching) and FreeType (one-bit glyph
// rendering). Outlines only: embedded bitmap strikes are ignored so every size renders the same way.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_OUTLINE_H

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "platform/fonts.h"
#include "platform/platformLocal.h"

namespace platform {

struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int pixelHeight = 0;                    // the em the face is set to (0: not set yet)
    iconv_t decoder = reinterpret_cast<iconv_t>(-1);   // code page to UTF-32LE, opened on first use
    int decoderCodePage = -1;
};

void FontFaceDeleter::operator()(FontFace* f) const {
    if (!f) return;
    if (f->decoder != reinterpret_cast<iconv_t>(-1)) iconv_close(f->decoder);
    if (f->face) FT_Done_Face(f->face);
    if (f->library) FT_Done_FreeType(f->library);
    delete f;
}

namespace {

// The generic names that fontconfig's rules append as the last resort for any family.
constexpr std::string_view GENERIC[] = {"sans-serif", "serif", "monospace", "sans", "mono",
                                        "system-ui", "cursive", "fantasy", "emoji", "math"};

bool isGenericFamily(std::string_view name) {
    return std::find(std::begin(GENERIC), std::end(GENERIC), name) != std::end(GENERIC);
}

struct PatternOwner {
    FcPattern* p;
    ~PatternOwner() {
        if (p) FcPatternDestroy(p);
    }
};

// A pattern for the family after the configuration's substitutions (null when out of memory).
FcPattern* substitutedPattern(std::string_view nameUtf8) {
    FcPattern* p = FcPatternCreate();
    if (!p) return nullptr;
    if (!nameUtf8.empty()) {
        std::string name(nameUtf8);
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    }
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

}  // namespace

int listFontFamilies(std::vector<FontFamily>& out) {
    out.clear();
    if (!FcInit()) return -1;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, FC_SPACING, nullptr);
    FcFontSet* set = all && objects ? FcFontList(nullptr, all, objects) : nullptr;
    if (objects) FcObjectSetDestroy(objects);
    if (all) FcPatternDestroy(all);
    if (!set) return -1;
    for (int i = 0; i < set->nfont; i++) {
        FcPattern* p = set->fonts[i];
        FcChar8* family = nullptr;
        if (FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
        FcLangSet* langs = nullptr;
        const bool japanese = FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch && langs &&
                              FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
        const bool fixed = spacing == FC_MONO || spacing == FC_DUAL;
        const std::string name(reinterpret_cast<const char*>(family));
        auto at = std::find_if(out.begin(), out.end(), [&](const FontFamily& f) { return f.nameUtf8 == name; });
        if (at == out.end()) {
            out.push_back({name, japanese, fixed});
        } else {
            at->japanese = at->japanese || japanese;
            at->fixedPitch = at->fixedPitch && fixed;
        }
    }
    FcFontSetDestroy(set);
    std::sort(out.begin(), out.end(), [](const FontFamily& a, const FontFamily& b) { return a.nameUtf8 < b.nameUtf8; });
    return 0;
}

std::vector<std::string> familySubstitutes(std::string_view nameUtf8) {
    std::vector<std::string> names;
    if (nameUtf8.empty() || !FcInit()) return names;
    PatternOwner p{substitutedPattern(nameUtf8)};
    if (!p.p) return names;
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(p.p, FC_FAMILY, i, &family) == FcResultMatch; i++) {
        std::string_view name(reinterpret_cast<const char*>(family));
        if (isGenericFamily(name)) break;
        names.emplace_back(name);
    }
    return names;
}

FontFacePtr openFontFace(std::string_view familyUtf8) {
    if (!FcInit()) return nullptr;
    PatternOwner request{substitutedPattern(familyUtf8)};
    if (!request.p) return nullptr;
    FcResult result = FcResultNoMatch;
    PatternOwner match{FcFontMatch(nullptr, request.p, &result)};
    if (!match.p) return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match.p, FC_FILE, 0, &file) != FcResultMatch || !file) return nullptr;
    FcPatternGetInteger(match.p, FC_INDEX, 0, &index);
    FontFacePtr face(new FontFace());
    if (FT_Init_FreeType(&face->library) != 0) {
        face->library = nullptr;
        return nullptr;
    }
    if (FT_New_Face(face->library, reinterpret_cast<const char*>(file), index, &face->face) != 0) {
        face->face = nullptr;
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face->face)) return nullptr;
    return face;
}

namespace {

// Where the half-covered pixels of a rendering go: the cell, its geometry and the ink seen so far.
struct CellTarget {
    uint8_t* cell;
    int side, stride;
    int base;                               // outline row y lands on cell row base - 1 - y
    int left;                               // outline column x lands on cell column left + x
    GlyphInk* ink;
};

// Sets the bits of pixels [x0, x1) of one cell row (0 <= x0 < x1 <= side).
void setBits(uint8_t* bits, int x0, int x1) {
    const int first = x0 >> 3, last = (x1 - 1) >> 3;
    const uint8_t head = static_cast<uint8_t>(0xFFu >> (x0 & 7)), tail = static_cast<uint8_t>(0xFF00u >> (((x1 - 1) & 7) + 1));
    if (first == last) {
        bits[first] |= head & tail;
        return;
    }
    bits[first] |= head;
    if (last > first + 1) std::memset(bits + first + 1, 0xFF, static_cast<size_t>(last - first - 1));
    bits[last] |= tail;
}

// The smooth rasteriser's spans of one outline row: runs of pixels with their coverage (0..255).
// A pixel is ink when covered at least half, as a rendered bitmap's byte with its top bit set.
void collectSpans(int y, int count, const FT_Span* spans, void* user) {
    CellTarget& t = *static_cast<CellTarget*>(user);
    const int row = t.base - 1 - y;
    if (row < 0 || row >= t.side) return;
    uint8_t* bits = t.cell + static_cast<size_t>(row) * t.stride;
    int right = -1;                         // the rightmost ink of these spans
    for (int i = 0; i < count; i++) {
        const int x0 = t.left + spans[i].x;
        if (spans[i].len == 1 && x0 >= 0 && x0 < t.side) {
            // most spans are single edge pixels of any coverage: set without a branch on it
            const unsigned ink = spans[i].coverage >> 7;
            bits[x0 >> 3] |= static_cast<uint8_t>(ink << (7 - (x0 & 7)));
            right = ink && x0 > right ? x0 : right;
            continue;
        }
        if (spans[i].coverage < 128) continue;
        const int from = std::max(x0, 0), to = std::min(x0 + spans[i].len, t.side);
        if (from >= to) continue;
        setBits(bits, from, to);
        right = std::max(right, to - 1);
    }
    if (right < 0) return;
    t.ink->right = std::max(t.ink->right, right);
    // the rows come bottom up
    if (t.ink->top < 0 || row < t.ink->top) t.ink->top = row;
    t.ink->bottom = std::max(t.ink->bottom, row);
}

// The glyph rendered into a bitmap of coverage bytes, then thresholded into the cell: for the
// outlines the rasteriser must render with oversampling (overlapping contours).
int renderThroughBitmap(FontFace& f, FT_GlyphSlot slot, uint8_t* cell, int side, GlyphInk& ink) {
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return -1;
    const FT_Bitmap& b = slot->bitmap;
    if (b.rows == 0 || b.width == 0) return 0;
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.pitch < 0) return -1;
    const int ascender = static_cast<int>((f.face->size->metrics.ascender + 63) >> 6);
    const int stride = side / 8, top = ascender - slot->bitmap_top, left = slot->bitmap_left;
    const int width = static_cast<int>(b.width), groups = (width + 7) / 8;
    uint8_t packed[512];                    // one row of the glyph, MSB first (an em of 1024 at most)
    if (groups > static_cast<int>(sizeof packed)) return -1;
    for (int r = 0; r < static_cast<int>(b.rows); r++) {
        const int y = top + r;
        if (y < 0 || y >= side) continue;
        const uint8_t* src = b.buffer + static_cast<size_t>(r) * b.pitch;
        int lastGroup = -1;
        for (int g = 0; g < groups; g++) {
            uint64_t word = 0;
            std::memcpy(&word, src + 8 * g, static_cast<size_t>(std::min(8, width - 8 * g)));
            // the top bit of each byte (coverage >= 128) gathered into one byte, first pixel highest
            packed[g] = static_cast<uint8_t>((((word & 0x8080808080808080ull) >> 7) * 0x8040201008040201ull) >> 56);
            if (packed[g]) lastGroup = g;
        }
        if (lastGroup < 0) continue;
        uint8_t* bits = cell + static_cast<size_t>(y) * stride;
        bool any = false;
        for (int g = 0; g <= lastGroup; g++) {
            if (!packed[g]) continue;
            const int x0 = left + 8 * g;
            const int at = x0 >= 0 ? x0 / 8 : -((-x0 + 7) / 8);
            const unsigned w = (unsigned(packed[g]) << 8) >> (x0 - at * 8);
            const uint8_t high = static_cast<uint8_t>(w >> 8), low = static_cast<uint8_t>(w & 0xFF);
            if (at >= 0 && at < stride && high) {
                bits[at] |= high;
                ink.right = std::max(ink.right, at * 8 + 7 - __builtin_ctz(high));
                any = true;
            }
            if (at + 1 >= 0 && at + 1 < stride && low) {
                bits[at + 1] |= low;
                ink.right = std::max(ink.right, (at + 1) * 8 + 7 - __builtin_ctz(low));
                any = true;
            }
        }
        if (!any) continue;
        if (ink.top < 0) ink.top = y;
        ink.bottom = y;
    }
    return 0;
}

}  // namespace

int renderGlyphBits(FontFace& f, int pixelHeight, bool bold, bool hinted, uint32_t codepoint, uint8_t* cell, int side,
                    GlyphInk& ink) {
    ink = GlyphInk();
    if (!f.face || pixelHeight <= 0 || side <= 0 || side % 8 != 0) return -1;
    if (f.pixelHeight != pixelHeight) {
        if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) return -1;
        f.pixelHeight = pixelHeight;
    }
    const FT_UInt index = FT_Get_Char_Index(f.face, codepoint);
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinted ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
    if (FT_Load_Glyph(f.face, index, flags) != 0) return -1;
    FT_GlyphSlot slot = f.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return -1;
    if (bold) FT_GlyphSlot_Embolden(slot);
    // the anti-aliasing rasteriser is faster than the one-bit one at these sizes; pixels covered
    // at least half are ink
    if (slot->outline.flags & FT_OUTLINE_OVERLAP) return renderThroughBitmap(f, slot, cell, side, ink);
    // Its spans go straight into the cell: no coverage bitmap is cleared, written and read back.
    // The outline is moved as a rendered bitmap's would be (the rasteriser's coverage depends a
    // little on where the outline lies): its box widened to whole pixels starts at (0, 0).
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const FT_Pos left = box.xMin >> 6, bottom = box.yMin >> 6, right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6;
    if (left == right || bottom == top) return 0;
    FT_Outline_Translate(&slot->outline, -64 * left, -64 * bottom);
    const int ascender = static_cast<int>((f.face->size->metrics.ascender + 63) >> 6);
    CellTarget target{cell, side, side / 8, ascender - static_cast<int>(bottom), static_cast<int>(left), &ink};
    FT_Raster_Params params{};
    params.source = &slot->outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = collectSpans;
    params.user = &target;
    params.clip_box = {0, 0, right - left, top - bottom};
    return FT_Outline_Render(f.library, &slot->outline, &params) == 0 ? 0 : -1;
}

uint32_t characterCodePoint(FontFace& f, std::string_view bytes, int codePage) {
    if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80) return static_cast<unsigned char>(bytes[0]);
    if (f.decoderCodePage != codePage) {
        if (f.decoder != reinterpret_cast<iconv_t>(-1)) iconv_close(f.decoder);
        char name[24];
        f.decoder = iconvNameOf(codePage, name) ? iconv_open("UTF-32LE", name) : reinterpret_cast<iconv_t>(-1);
        f.decoderCodePage = codePage;
    }
    if (f.decoder == reinterpret_cast<iconv_t>(-1) || bytes.empty() || bytes.size() > 4) return 0xFFFD;
    iconv(f.decoder, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
    char in[4];
    std::memcpy(in, bytes.data(), bytes.size());
    unsigned char out[8] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = bytes.size(), outLeft = sizeof out;
    if (iconv(f.decoder, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft > sizeof out - 4)
        return 0xFFFD;
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

}  // namespace platform
