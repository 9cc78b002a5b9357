// Installed fonts through fontconfig (families, substitutes, matching) and FreeType (one-bit glyph
// rendering). Outlines only: embedded bitmap strikes are ignored so every size renders the same way.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>

#include "platform/fonts.h"

namespace platform {

struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int pixelHeight = 0;                    // the em the face is set to (0: not set yet)
};

void FontFaceDeleter::operator()(FontFace* f) const {
    if (!f) return;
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

int renderMonoGlyph(FontFace& f, int pixelHeight, bool bold, uint32_t codepoint, MonoGlyph& out) {
    out = MonoGlyph();
    if (!f.face || pixelHeight <= 0) return -1;
    if (f.pixelHeight != pixelHeight) {
        if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) return -1;
        f.pixelHeight = pixelHeight;
    }
    const FT_UInt index = FT_Get_Char_Index(f.face, codepoint);
    if (FT_Load_Glyph(f.face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return -1;
    FT_GlyphSlot slot = f.face->glyph;
    if (bold) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return -1;
    const FT_Bitmap& b = slot->bitmap;
    if (b.rows != 0 && (b.pixel_mode != FT_PIXEL_MODE_MONO || b.pitch < 0)) return -1;
    out.bits = b.buffer;
    out.width = static_cast<int>(b.width);
    out.rows = static_cast<int>(b.rows);
    out.pitch = b.pitch;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.ascender = static_cast<int>((f.face->size->metrics.ascender + 63) >> 6);
    if (!out.bits) out.width = out.rows = 0;
    return 0;
}

}  // namespace platform
