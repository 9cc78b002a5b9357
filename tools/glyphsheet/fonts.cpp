// Fonts on this system through fontconfig: the default font and the window's font map (names from
// each face's name table, read with FreeType).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "tools/glyphsheet/glyphsheet.h"

namespace glyph {

namespace {

// Stores the message and returns -1, so callers can write return fail(...).
int fail(std::string& error, std::string message) {
    error = std::move(message);
    return -1;
}

// The families wanted for the default font: the name games ask for, then the name Debian's
// fonts-noto-cjk gives the same design.
constexpr const char* DEFAULT_FONT_PATTERNS[] = {"Noto Sans SC:medium", "Noto Sans CJK SC:medium"};

// The cast to unsigned char keeps bytes of 0x80 and above from reaching tolower as negative
// values.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The extension is lowered first, so ".TTF" passes. Any other extension is refused.
bool fontExtension(const std::string& path) {
    std::string ext = lower(std::filesystem::path(path).extension().string());
    return ext == ".otf" || ext == ".ttc" || ext == ".ttf";
}

// UTF-16BE name bytes to UTF-8; unpaired surrogates are dropped.
std::string fromUtf16be(const FT_Byte* p, FT_UInt size) {
    std::string out;
    // Reads big-endian pairs. An odd trailing byte is ignored.
    for (FT_UInt i = 0; i + 1 < size; i += 2) {
        char32_t u = char32_t(p[i]) << 8 | p[i + 1];
        // A high surrogate followed by a low one combines into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < size) {
            char32_t lo = char32_t(p[i + 2]) << 8 | p[i + 3];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                out += utf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
            }
            // A high surrogate not followed by a low one is dropped alone, and the next unit is
            // read normally.
            continue;
        }
        // A low surrogate on its own, or a high surrogate in the last pair, is dropped here.
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        out += utf8(u);
    }
    return out;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    // An empty or all-whitespace string gives an empty result.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    std::string la = lower(a), lb = lower(b);
    // Ties in the lowered form fall back to raw bytes, so "Arial" and "arial" keep a fixed order.
    return la != lb ? la < lb : a < b;
}

bool hasCjkIdeograph(const std::string& s) {
    auto b = reinterpret_cast<const unsigned char*>(s.data());
    // Checks every offset for a three-byte UTF-8 sequence in U+4E00..U+9FFF. For example, E4 B8 80
    // decodes to 0x4000 + 0xE00 + 0 = 0x4E00. Strings under three bytes give false.
    for (size_t i = 0; i + 2 < s.size(); i++)
        if ((b[i] & 0xF0) == 0xE0 && (b[i + 1] & 0xC0) == 0x80 && (b[i + 2] & 0xC0) == 0x80) {
            char32_t c = char32_t(b[i] & 0x0F) << 12 | char32_t(b[i + 1] & 0x3F) << 6 | (b[i + 2] & 0x3F);
            if (c >= 0x4E00 && c <= 0x9FFF) return true;
        }
    return false;
}

}  // namespace

int defaultFont(FontRef& out, std::string& error) {
    if (!FcInit()) return fail(error, "无法初始化 fontconfig");
    for (const char* wanted : DEFAULT_FONT_PATTERNS) {
        // The family is the text before ':', for example "Noto Sans SC".
        std::string family(wanted, std::string_view(wanted).find(':'));
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(wanted));
        if (!pattern) continue;
        // Both substitution steps must run before FcFontMatch so that configuration rules and
        // defaults apply to the pattern.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) continue;
        // fontconfig always answers with some font: keep it only when it is of the family asked for
        bool familyFound = false;
        FcChar8* value = nullptr;
        // Checks every family value of the match, since a face may list several family names.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; i++)
            if (lower(reinterpret_cast<const char*>(value)) == lower(family)) familyFound = true;
        FcChar8* file = nullptr;
        int index = 0;
        if (familyFound && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            // Without an index, face 0 of the file is used.
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            // The path is copied before the match is destroyed, because fontconfig's string points
            // into the match.
            std::string path = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
            std::error_code ec;
            if (std::filesystem::is_regular_file(path, ec)) {
                out = FontRef{path, index};
                return 0;
            }
            // A listed file that no longer exists moves on to the next pattern.
            continue;
        }
        FcPatternDestroy(match);
    }
    return fail(error, "未找到 Noto Sans SC 字体，请安装后重试，或用 --font 指定字体文件");
}

// Opens the face with its own FreeType library. Family, full and typographic family names are
// returned in first-seen order without duplicates, and a failure returns an empty list.
std::vector<std::string> nameTableNames(const std::string& path, int faceIndex) {
    std::vector<std::string> names;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return names;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), faceIndex, &face) == 0) {
        FT_UInt count = FT_Get_Sfnt_Name_Count(face);
        for (FT_UInt i = 0; i < count; i++) {
            FT_SfntName n;
            if (FT_Get_Sfnt_Name(face, i, &n) != 0) continue;
            if (n.name_id != TT_NAME_ID_FONT_FAMILY && n.name_id != TT_NAME_ID_FULL_NAME &&
                n.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY)
                continue;
            std::string text;
            // Unicode-platform names and Microsoft Unicode, UCS-4 and symbol encodings are decoded
            // as UTF-16BE.
            if (n.platform_id == TT_PLATFORM_APPLE_UNICODE ||
                (n.platform_id == TT_PLATFORM_MICROSOFT &&
                 (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_UCS_4 ||
                  n.encoding_id == TT_MS_ID_SYMBOL_CS))) {
                text = fromUtf16be(n.string, n.string_len);
            } else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN) {
                // For Mac Roman, only printable ASCII bytes are kept and the rest are dropped.
                for (FT_UInt k = 0; k < n.string_len; k++)
                    if (n.string[k] >= 0x20 && n.string[k] < 0x80) text += char(n.string[k]);
            } else {
                continue;  // legacy code pages: the same names come in Unicode too
            }
            text = trimmed(text);
            if (!text.empty() && std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
        }
        // The face is released before the library that owns it.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return names;
}

std::vector<SystemFont> systemFontMap() {
    std::vector<SystemFont> out;
    if (!FcInit()) return out;
    FcPattern* pattern = FcPatternCreate();
    // Lists every font with only file, index, full name and family requested.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return out;
    // faces in file order, so which file claims a name first does not depend on fontconfig's cache
    struct Face {
        std::string path;
        int index;
        std::string listedName;
    };
    std::vector<Face> faces;
    for (int i = 0; i < set->nfont; i++) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        std::string path = reinterpret_cast<const char*>(file);
        if (!fontExtension(path)) continue;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        int index = 0;
        if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        if (index < 0 || index > 0xFFFF) continue;  // variable-font instances share their face
        FcChar8* name = nullptr;
        std::string listed;
        // The full name is preferred, with the family as a fallback.
        if (FcPatternGetString(set->fonts[i], FC_FULLNAME, 0, &name) == FcResultMatch ||
            FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
            listed = reinterpret_cast<const char*>(name);
        faces.push_back({path, index, listed});
    }
    FcFontSetDestroy(set);
    // Sorting by path and index puts duplicates side by side, so unique can drop a face listed
    // more than once.
    std::sort(faces.begin(), faces.end(),
              [](const Face& a, const Face& b) { return a.path != b.path ? a.path < b.path : a.index < b.index; });
    faces.erase(std::unique(faces.begin(), faces.end(),
                            [](const Face& a, const Face& b) { return a.path == b.path && a.index == b.index; }),
                faces.end());
    std::map<std::string, FontRef> byName;
    for (const Face& f : faces) {
        std::vector<std::string> names;
        // The listed name comes first, then the name-table names. emplace keeps an existing key,
        // so a name shared by a.ttf and b.ttf maps to a.ttf.
        if (!trimmed(f.listedName).empty()) names.push_back(trimmed(f.listedName));
        for (std::string& n : nameTableNames(f.path, f.index)) names.push_back(std::move(n));
        for (const std::string& n : names) byName.emplace(n, FontRef{f.path, f.index});
    }
    for (auto& [name, font] : byName) out.push_back({name, font});
    // The map iterates in byte order, so the result is re-sorted ignoring case.
    std::sort(out.begin(), out.end(), [](const SystemFont& a, const SystemFont& b) { return lessIgnoringCase(a.name, b.name); });
    return out;
}

std::vector<std::string> fontListNames(const std::vector<SystemFont>& map, bool all) {
    std::vector<std::string> names;
    for (const SystemFont& f : map) names.push_back(f.name);
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    if (all) return names;
    std::vector<std::string> cjk;
    for (const std::string& n : names)
        if (hasCjkIdeograph(n)) cjk.push_back(n);
    // Without all, only names holding a CJK ideograph are kept. If none has one, the full sorted
    // list is returned.
    return cjk.empty() ? names : cjk;
}

}  // namespace glyph
