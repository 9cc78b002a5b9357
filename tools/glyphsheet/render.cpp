// The page renderer: code grid, per-thread render contexts (FreeType face, OpenCC converter, iconv
// decoder, glyph caches), glyph placement and blending, and the worker pool of a page set.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <iconv.h>
#include <unistd.h>
#include <opencc/opencc.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "tools/glyphsheet/glyphsheet.h"

namespace glyph {

namespace {

// Stores `message` in `error` and returns -1, so a failing step can report and return in one
// statement (`return fail(error, ...)`).
int fail(std::string& error, std::string message) {
    error = std::move(message);
    return -1;
}

// Characters that renderPage nudges 2 pixels right and 1 pixel down from the centred position;
// isLowerLeftPunctuation searches this list.
constexpr char32_t LOWER_LEFT_PUNCTUATION[] = {0x3001, 0x3002, 0xFF01, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F};

// Each row: the character, then the symbols tried in order when the font lacks it (0 ends a row).
constexpr char32_t SIMILAR_SYMBOL_FALLBACKS[][6] = {
    {0x301C, 0xFF5E, 0x223C, 0x007E},
    {0xFF5E, 0x301C, 0x223C, 0x007E},
    {0x223C, 0xFF5E, 0x301C, 0x007E},
    {0x007E, 0xFF5E, 0x301C, 0x223C},
    {0x2500, 0x2014, 0x2015, 0xFF0D, 0x30FC, 0xFE63},
    {0x2014, 0x2500, 0x2015, 0xFF0D, 0x30FC, 0xFE63},
    {0x2015, 0x2014, 0x2500, 0xFF0D, 0x30FC, 0xFE63},
    {0xFF0D, 0x2014, 0x2500, 0x2015, 0x30FC, 0xFE63},
    {0x30FC, 0x2014, 0x2500, 0x2015, 0xFF0D, 0xFE63},
    {0xFE63, 0xFF0D, 0x2014, 0x2500, 0x2015, 0x30FC},
    {0x30FB, 0x00B7, 0x2022, 0xFF65, 0x2027},
    {0x00B7, 0x30FB, 0x2022, 0xFF65, 0x2027},
    {0x2022, 0x30FB, 0x00B7, 0xFF65, 0x2027},
    {0xFF65, 0x30FB, 0x00B7, 0x2022, 0x2027},
    {0x2027, 0x00B7, 0x30FB, 0x2022, 0xFF65},
};

// Code points probed for the font's missing-glyph box, in order.
constexpr char32_t MISSING_PROBES[] = {0x0378, 0xE000, 0xFFFD};

// Characters that count as blank (drawn as nothing and always usable).
bool isWhitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Load flags of every glyph: outlines unhinted, so placement follows the design.
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// A coverage mask as FreeType renders it at the pen origin.
struct Mask {
    // `top` counts pixels upward from the baseline, so a caller places the mask's first row at
    // baseline y minus `top`.
    int left = 0, top = 0;           // bitmap_left, bitmap_top
    int width = 0, height = 0;
    // Row-major with no row padding: pixel (x, y) is `bits[y * width + x]`, unlike FreeType
    // bitmaps whose rows are `pitch` bytes apart.
    std::vector<uint8_t> bits;       // width * height
    bool anyInk() const {
        return std::any_of(bits.begin(), bits.end(), [](uint8_t v) { return v != 0; });
    }
};

// Copies row by row because FreeType's `pitch` can exceed `width`; the result is packed to exactly
// width bytes per row, which blendMask relies on when it sets pitch to width.
void copyBitmap(const FT_Bitmap& bm, int left, int top, Mask& out) {
    out.left = left;
    out.top = top;
    out.width = int(bm.width);
    out.height = int(bm.rows);
    out.bits.assign(size_t(out.width) * out.height, 0);
    for (int y = 0; y < out.height; y++)
        std::memcpy(&out.bits[size_t(y) * out.width], bm.buffer + ptrdiff_t(y) * bm.pitch, size_t(out.width));
}

// Size, bounding box of the nonzero pixels and bytes: equal signatures mean the same picture.
struct Signature {
    int width = 0, height = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<uint8_t> bits;
    // The defaulted comparison includes `bits`, so two signatures are equal only when sizes, box
    // and every coverage byte match.
    bool operator==(const Signature&) const = default;
};

// The box starts inverted (x0 = width, x1 = -1) and shrinks to the inked pixels. A mask with no
// ink keeps the inverted box, so it never equals an inked one.
Signature signatureOf(const Mask& m) {
    Signature s{m.width, m.height, m.width, m.height, -1, -1, m.bits};
    for (int y = 0; y < m.height; y++)
        for (int x = 0; x < m.width; x++)
            if (m.bits[size_t(y) * m.width + x]) {
                s.x0 = std::min(s.x0, x);
                s.y0 = std::min(s.y0, y);
                s.x1 = std::max(s.x1, x);
                s.y1 = std::max(s.y1, y);
            }
    return s;
}

// Blends `color` with coverage `mask` into the page, the mask's top-left pixel at (px, py);
// pixels outside the page are left out.
void blend(Page& page, const FT_Bitmap& bm, int px, int py, Rgba color) {
    for (int y = 0; y < int(bm.rows); y++) {
        int ty = py + y;
        if (ty < 0 || ty >= page.height) continue;
        const uint8_t* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < int(bm.width); x++) {
            int tx = px + x;
            if (tx < 0 || tx >= page.width || row[x] == 0) continue;
            // Source alpha is the colour's alpha scaled by coverage, rounded: alpha 255 with
            // coverage 128 gives (32640 + 127) / 255 = 128.
            unsigned sa = (unsigned(color.a) * row[x] + 127) / 255;
            if (sa == 0) continue;
            uint8_t* d = &page.rgba[(size_t(ty) * page.width + tx) * 4];
            unsigned da = d[3];
            // Source-over in straight (not premultiplied) alpha. On a transparent pixel (da = 0)
            // with sa = 128, outA255 = 32640, each channel becomes src * 128 * 255 / 32640 = src,
            // and the stored alpha is (32640 + 127) / 255 = 128.
            unsigned outA255 = sa * 255 + da * (255 - sa);  // out alpha times 255
            if (outA255 == 0) continue;
            const uint8_t src[3] = {color.r, color.g, color.b};
            for (int c = 0; c < 3; c++)
                d[c] = uint8_t((src[c] * sa * 255 + d[c] * da * (255 - sa) + outA255 / 2) / outA255);
            d[3] = uint8_t((outA255 + 127) / 255);
        }
    }
}

void blendMask(Page& page, const Mask& m, int px, int py, Rgba color) {
    // Presents a packed Mask as an FT_Bitmap with pitch = width so blend can read it. The
    // const_cast is only there to fill the FT_Bitmap field, and blend only reads the buffer.
    FT_Bitmap bm{};
    bm.rows = unsigned(m.height);
    bm.width = unsigned(m.width);
    bm.pitch = m.width;
    bm.buffer = const_cast<uint8_t*>(m.bits.data());
    blend(page, bm, px, py, color);
}

// Decodes the first UTF-8 sequence of `s`. It returns 0 for empty input, a stray continuation
// byte, a sequence longer than `n`, or a bad continuation byte; convert treats 0 as "no result".
char32_t firstCodePoint(const char* s, size_t n) {
    if (n == 0) return 0;
    auto b = reinterpret_cast<const unsigned char*>(s);
    if (b[0] < 0x80) return b[0];
    // The sequence length comes from the first byte alone: 0xF0 and above gives 4, 0xE0 gives 3,
    // 0xC0 gives 2, and 0x80–0xBF gives 0 (invalid).
    int len = b[0] >= 0xF0 ? 4 : b[0] >= 0xE0 ? 3 : b[0] >= 0xC0 ? 2 : 0;
    if (len == 0 || size_t(len) > n) return 0;
    // `0x7F >> len` keeps the payload bits of the lead byte. For bytes C3 A9: 0xC3 & 0x1F = 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = b[0] & (0x7F >> len);
    for (int i = 1; i < len; i++) {
        if ((b[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (b[i] & 0x3F);
    }
    return c;
}

// Two uppercase hex digits of the low byte only: 0x1A5 gives "A5".
std::string hex2(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

}  // namespace

std::atomic<long> pageWriteFailAfter{-1};

// ---- code grid

int pageOfLead(int lead) { return lead >= LEAD_FIRST && lead <= LEAD_LAST ? lead - LEAD_FIRST + 1 : -1; }

// Maps a trail ordinal to its byte. Ordinals 0–62 give 0x40–0x7E, and ordinal 63 onward restarts
// at 0xA1, so ordinal 63 is 0xA1.
int trailAt(int i) { return i < 63 ? 0x40 + i : 0xA1 + (i - 63); }

// Inverse of trailAt, except that the upper range is shifted by 2 cells. Trail 0x7E is cell 62 and
// trail 0xA1 is cell 65, so cells 63 and 64 never hold a character. Other bytes give -1.
int cellOfTrail(int trail) {
    if (trail >= 0x40 && trail <= 0x7E) return trail - 0x40;
    if (trail >= 0xA1 && trail <= 0xFE) return (trail - 0xA1 + 63) + 2;
    return -1;
}

// Cells fill rows left to right. With 10 columns, cell 23 is column 3, row 2, at pixel (3 *
// cellWidth + offsetX, 2 * cellHeight + offsetY).
CellPlace cellPlace(const Settings& s, int cell) {
    int column = cell % s.columns, row = cell / s.columns;
    return {column, row, column * s.cellWidth + s.offsetX, row * s.cellHeight + s.offsetY};
}

// Joins the parts with no separator between prefix and number: prefix "p" and page 3 give
// "<outputDir>/p3.png".
std::string pagePath(const Settings& s, int page) {
    return s.outputDir + "/" + s.filePrefix + std::to_string(page) + ".png";
}

bool isLowerLeftPunctuation(char32_t c) {
    return std::find(std::begin(LOWER_LEFT_PUNCTUATION), std::end(LOWER_LEFT_PUNCTUATION), c) !=
           std::end(LOWER_LEFT_PUNCTUATION);
}

// Returns the alternatives of the first row that starts with `c`, in the order they are tried.
// Short rows are zero-padded, so the copy stops at the first 0 or after five entries. A character
// with no row gets an empty list.
std::vector<char32_t> similarSymbols(char32_t c) {
    for (const auto& row : SIMILAR_SYMBOL_FALLBACKS)
        if (row[0] == c) {
            std::vector<char32_t> out;
            for (int i = 1; i < 6 && row[i]; i++) out.push_back(row[i]);
            return out;
        }
    return {};
}

// Encodes by magnitude alone, from 1 to 4 bytes: 0xE9 gives C3 A9.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// Outside the page it returns all-zero (transparent black) instead of reading past the buffer.
Rgba Page::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// ---- render context

struct RenderContext::State {
    // key: what the context was opened for
    std::string fontPath, encoding, openccConfig;
    // Together with the strings above, these form the key prepare compares to decide whether the
    // open font, converter and decoder can be reused.
    int faceIndex = -1, fontSize = 0;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    int strokerWidth = -1;
    // (handle)-1 means "not open", because opencc_open and iconv_open report failure with that
    // value. close and the callers test against it rather than against null.
    opencc_t converter = reinterpret_cast<opencc_t>(-1);
    iconv_t decoder = reinterpret_cast<iconv_t>(-1);
    // Indexed by code point up to 0x10FFFF. It stays empty when the face has no Unicode map, and
    // then inMap rejects every character.
    std::vector<bool> charMap;            // code points of the font's Unicode map
    bool hasSignature = false;
    Signature missing;
    // Remembers usable's verdict per character for the life of the open face; close clears it,
    // since it depends on the font.
    std::unordered_map<char32_t, bool> usableCache;
    // the outline and fill mask of the last character found usable, reused when it is drawn next
    char32_t lastMaskChar = 0;
    // A one-entry cache: usable fills it on a fresh successful test, renderPage consumes it when
    // it draws that same character next, and forgetLast drops it.
    bool lastMaskValid = false;
    Mask lastMask;
    // Owned by State until renderPage takes it (and sets this to null); forgetLast frees it
    // otherwise.
    FT_Glyph lastGlyph = nullptr;

    ~State() { close(); }
    void forgetLast() {
        if (lastGlyph) FT_Done_Glyph(lastGlyph);
        lastGlyph = nullptr;
        lastMaskValid = false;
    }
    // Releases the stroker and face before the FreeType library they were created from. It leaves
    // the key strings as they are, but with `face` null prepare's reuse test can no longer match.
    void close() {
        forgetLast();
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        if (converter != reinterpret_cast<opencc_t>(-1)) opencc_close(converter);
        if (decoder != reinterpret_cast<iconv_t>(-1)) iconv_close(decoder);
        stroker = nullptr;
        face = nullptr;
        library = nullptr;
        strokerWidth = -1;
        converter = reinterpret_cast<opencc_t>(-1);
        decoder = reinterpret_cast<iconv_t>(-1);
        charMap.clear();
        hasSignature = false;
        usableCache.clear();
        fontSize = 0;
    }
    // Characters at or above the map's size, including every character when the map is empty,
    // count as absent.
    bool inMap(char32_t c) const { return c < charMap.size() && charMap[c]; }
    // Renders the glyph of index `glyphIndex` at the origin; false when FreeType cannot.
    // With `outline`, also hands out the glyph's outline (the caller frees it).
    bool renderIndex(FT_UInt glyphIndex, Mask& out, FT_Glyph* outline = nullptr) {
        if (FT_Load_Glyph(face, glyphIndex, LOAD_FLAGS) != 0) return false;
        // The outline must be copied before FT_Render_Glyph, which turns the slot's outline into a
        // bitmap. Bitmap-only glyphs fail when an outline is asked for.
        if (outline && (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Get_Glyph(face->glyph, outline) != 0)) {
            *outline = nullptr;
            return false;
        }
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            if (outline) FT_Done_Glyph(*outline);
            if (outline) *outline = nullptr;
            return false;
        }
        copyBitmap(face->glyph->bitmap, face->glyph->bitmap_left, face->glyph->bitmap_top, out);
        return true;
    }
};

RenderContext::RenderContext() : st(std::make_unique<State>()) {}
RenderContext::~RenderContext() = default;

int RenderContext::fontSize() const { return st->fontSize; }
bool RenderContext::hasMissingSignature() const { return st->hasSignature; }

// Opens, or keeps, everything a page needs. A worker calls it before each page, and after the
// first page it returns at once unless a setting in the key has changed.
int RenderContext::prepare(const Settings& s, std::string& error) {
    State& t = *st;
    if (t.face && t.fontPath == s.fontPath && t.faceIndex == s.faceIndex && t.fontSize == s.fontSize &&
        t.openccConfig == s.openccConfig && t.encoding == s.encoding)
        return 0;
    // Everything from the previous key is released before reopening. Each later failure calls
    // close again, so a failed prepare leaves no half-open state and the next call starts over.
    t.close();
    if (FT_Init_FreeType(&t.library) != 0) return fail(error, "无法初始化 FreeType");
    if (FT_New_Face(t.library, s.fontPath.c_str(), s.faceIndex, &t.face) != 0) {
        t.face = nullptr;
        return fail(error, "无法读取字体文件: " + s.fontPath);
    }
    // Only scalable faces are accepted, since drawing works on outlines at the requested pixel
    // height.
    if (!FT_IS_SCALABLE(t.face) || FT_Set_Pixel_Sizes(t.face, 0, FT_UInt(s.fontSize)) != 0) {
        t.close();
        return fail(error, "字体无法按 " + std::to_string(s.fontSize) + " 像素绘制: " + s.fontPath);
    }
    if (FT_Stroker_New(t.library, &t.stroker) != 0) {
        t.close();
        return fail(error, "无法初始化 FreeType 描边");
    }
    t.converter = opencc_open(s.openccConfig.c_str());
    // When the config cannot be opened as given and is a bare name, it is retried with ".json"
    // appended: "s2t" becomes "s2t.json".
    if (t.converter == reinterpret_cast<opencc_t>(-1) && s.openccConfig.find('/') == std::string::npos &&
        !s.openccConfig.ends_with(".json"))
        t.converter = opencc_open((s.openccConfig + ".json").c_str());
    if (t.converter == reinterpret_cast<opencc_t>(-1)) {
        t.close();
        return fail(error, "无法加载 OpenCC 配置: " + s.openccConfig);
    }
    // UTF-32LE has a fixed byte order, so cellChars can assemble the code point byte by byte on
    // any host.
    t.decoder = iconv_open("UTF-32LE", s.encoding.c_str());
    if (t.decoder == reinterpret_cast<iconv_t>(-1)) {
        t.close();
        return fail(error, "不支持的字符集: " + s.encoding);
    }
    // FreeType selects the best Unicode map when it opens the face (UCS-4 before BMP-only).
    if (t.face->charmap && t.face->charmap->encoding == FT_ENCODING_UNICODE) {
        // Builds a lookup of every code point the map covers, so usable can reject absent
        // characters without asking FreeType each time.
        t.charMap.assign(0x110000, false);
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(t.face, &index); index != 0; c = FT_Get_Next_Char(t.face, c, &index))
            if (c < 0x110000) t.charMap[c] = true;
    }
    // Each probe is drawn through its glyph index, which is 0 when the font lacks it. The first
    // probe that draws ink becomes the picture usable compares against. When none does, no
    // signature is kept and that comparison is skipped.
    for (char32_t probe : MISSING_PROBES) {
        Mask m;
        if (t.renderIndex(FT_Get_Char_Index(t.face, probe), m) && m.anyInk()) {
            t.missing = signatureOf(m);
            t.hasSignature = true;
            break;
        }
    }
    // The key is recorded only after every step succeeded, so a failed prepare never matches on
    // the next call.
    t.fontPath = s.fontPath;
    t.faceIndex = s.faceIndex;
    t.fontSize = s.fontSize;
    t.openccConfig = s.openccConfig;
    t.encoding = s.encoding;
    return 0;
}

// Whitespace is always usable and draws nothing. Any other character must be in the Unicode map,
// draw some ink, and not be pixel-identical to the font's missing-glyph picture.
bool RenderContext::usable(char32_t c) {
    State& t = *st;
    if (!t.face) return false;
    if (isWhitespace(c)) return true;
    if (!t.inMap(c)) return false;
    if (auto it = t.usableCache.find(c); it != t.usableCache.end()) return it->second;
    Mask m;
    FT_Glyph outline = nullptr;
    bool ok = t.renderIndex(FT_Get_Char_Index(t.face, c), m, &outline) && m.anyInk() &&
              !(t.hasSignature && signatureOf(m) == t.missing);
    // The verdict is cached before the result is used, so each character is rendered for testing
    // at most once per open face.
    t.usableCache.emplace(c, ok);
    if (ok) {
        // A newly usable character replaces the one-entry cache, and its outline changes owner; a
        // rejected one's outline is freed here.
        t.forgetLast();
        t.lastMask = std::move(m);
        t.lastMaskChar = c;
        t.lastMaskValid = true;
        t.lastGlyph = outline;
    } else if (outline) {
        FT_Done_Glyph(outline);
    }
    return ok;
}

// Tries `c` first, then its similar symbols in table order. When none is usable it returns `c`
// unchanged, so the caller still draws what the font has for it.
char32_t RenderContext::resolve(char32_t c) {
    if (usable(c)) return c;
    for (char32_t alt : similarSymbols(c))
        if (usable(alt)) return alt;
    return c;
}

// Converts the one character through OpenCC and keeps only the first code point of the output.
// With no converter, a null result, or output that does not decode, `c` comes back unchanged.
char32_t RenderContext::convert(char32_t c) {
    State& t = *st;
    if (t.converter == reinterpret_cast<opencc_t>(-1)) return c;
    std::string in = utf8(c);
    char* out = opencc_convert_utf8(t.converter, in.data(), in.size());
    if (!out) return c;
    char32_t first = firstCodePoint(out, std::strlen(out));
    opencc_convert_utf8_free(out);
    return first ? first : c;
}

// Decodes the two-byte code lead:trail, then applies OpenCC and symbol fallback, giving decoded →
// converted → drawn. `defined` stays false when the pair does not decode to exactly the consumed
// input and at least one valid code point.
CellChars RenderContext::cellChars(int lead, int trail) {
    State& t = *st;
    CellChars out;
    if (t.decoder == reinterpret_cast<iconv_t>(-1)) return out;
    char in[2] = {char(lead), char(trail)};
    char32_t buf[4] = {};
    char* inp = in;
    size_t inLeft = 2;
    char* outp = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    // A null-input call returns the decoder to its initial shift state, so a previous pair cannot
    // affect this one.
    iconv(t.decoder, nullptr, nullptr, nullptr, nullptr);
    size_t rc = iconv(t.decoder, &inp, &inLeft, &outp, &outLeft);
    // Counts only whole 4-byte units written; only the first is used.
    size_t produced = (sizeof buf - outLeft) / 4;
    if (rc == size_t(-1) || inLeft != 0 || produced == 0) return out;
    const auto* b = reinterpret_cast<const uint8_t*>(buf);
    // Assembles the code point from little-endian bytes, matching the UTF-32LE target.
    char32_t decoded = char32_t(b[0]) | char32_t(b[1]) << 8 | char32_t(b[2]) << 16 | char32_t(b[3]) << 24;
    if (decoded == 0 || decoded >= 0x110000) return out;
    out.defined = true;
    out.decoded = decoded;
    out.converted = convert(decoded);
    out.drawn = resolve(out.converted);
    return out;
}

namespace {

// Renders an outline glyph shifted by (dx, dy) pixels (fractions kept) into a bitmap glyph.
bool renderShifted(FT_Glyph source, double dx, FT_BitmapGlyph& out) {
    FT_Glyph g = nullptr;
    // The glyph is copied because FT_Glyph_To_Bitmap with destroy = 1 replaces the glyph it is
    // given, and the source outline is drawn again by later passes.
    if (FT_Glyph_Copy(source, &g) != 0) return false;
    // The shift is in 26.6 fixed point and horizontal only: dx = 0.6 gives lround(38.4) = 38.
    FT_Vector shift{FT_Pos(std::lround(dx * 64)), 0};
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, &shift, 1) != 0) {
        FT_Done_Glyph(g);
        return false;
    }
    out = reinterpret_cast<FT_BitmapGlyph>(g);
    return true;
}

}  // namespace

// Clears the page to transparent, then draws each defined cell of this lead byte. Undefined codes
// are skipped and not counted. Whitespace is counted but draws nothing. The first failure to load
// a glyph outline ends the page with an error.
int RenderContext::renderPage(const Settings& s, int lead, Page& page, PageResult& result, std::string& error) {
    State& t = *st;
    if (!t.face) return fail(error, "字体未打开");
    page.width = s.pageWidth;
    page.height = s.pageHeight;
    page.rgba.assign(size_t(page.width) * page.height * 4, 0);
    result = PageResult{};
    result.lead = lead;
    result.page = pageOfLead(lead);
    // The stroker is reconfigured only when the width differs from the last page's. The radius is
    // the width in 26.6 units with round caps and joins.
    if (s.strokeWidth != t.strokerWidth) {
        FT_Stroker_Set(t.stroker, FT_Fixed(s.strokeWidth) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        t.strokerWidth = s.strokeWidth;
    }
    // Size metrics are 26.6 fixed point, and the descender is negative, hence the sign flip. These
    // give the line box used to centre every cell vertically, whatever the glyph.
    const double ascent = t.face->size->metrics.ascender / 64.0;
    const double descent = -t.face->size->metrics.descender / 64.0;
    for (int i = 0; i < TRAIL_COUNT; i++) {
        int trail = trailAt(i);
        CellChars ch = cellChars(lead, trail);
        if (!ch.defined) continue;
        CellPlace place = cellPlace(s, cellOfTrail(trail));
        char32_t c = ch.drawn;
        if (!isWhitespace(c)) {
            // the outline of the character just tested, else loaded now
            FT_Glyph glyph = nullptr;
            // Reuse is only possible when the last usable() call that rendered afresh was for this
            // very character. Taking `lastGlyph` and setting it to null moves ownership here, so
            // forgetLast cannot free it a second time.
            const bool reuse = t.lastMaskValid && t.lastMaskChar == c;
            if (reuse) {
                glyph = t.lastGlyph;
                t.lastGlyph = nullptr;
            } else if (FT_Load_Glyph(t.face, FT_Get_Char_Index(t.face, c), LOAD_FLAGS) != 0 ||
                       t.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Get_Glyph(t.face->glyph, &glyph) != 0) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
                return fail(error, std::string("无法绘制字符 ") + code + ": " + s.fontPath);
            }
            FT_BBox box;
            FT_Outline_Get_CBox(&reinterpret_cast<FT_OutlineGlyph>(glyph)->outline, &box);
            // the box drawn at (0, 0), y down, outline included
            const int sw = s.strokeWidth;
            // The ink box in whole pixels, widened by the stroke width on each side.
            double left = std::floor(box.xMin / 64.0) - sw, right = std::ceil(box.xMax / 64.0) + sw;
            // The pen x that centres that box in the cell. With cellWidth 24, an ink box of 1 to
            // 19 pixels and stroke width 1: left = 0, right = 20, so x = place.x + (24 - 20) / 2 -
            // 0 = place.x + 2.
            double x = place.x + (s.cellWidth - (right - left)) / 2.0 - left;
            // With cellHeight 24, ascent 18 and descent 4: baseline = place.y + (24 - 22) / 2 + 18
            // = place.y + 19.
            double baseline = place.y + (s.cellHeight - (ascent + descent)) / 2.0 + ascent;
            if (isLowerLeftPunctuation(c)) {
                x += 2;
                baseline += 1;
            }
            // The pen is snapped to whole pixels. Only the bold passes use the leftover fraction,
            // x - ix; the stroke and the main fill sit on the snapped pen.
            const int ix = int(std::floor(x + 0.5)), iy = int(std::floor(baseline + 0.5));
            if (s.bold) {
                // Bold is three copies in the glyph colour, offset 0, 0.6 and 1.2 pixels to the
                // right. The stroke and the main fill are blended after them, so they lie on top.
                for (double dx : {0.0, 0.6, 1.2}) {
                    FT_BitmapGlyph bg = nullptr;
                    if (renderShifted(glyph, x - ix + dx, bg)) {
                        // Bitmap `top` counts up from the baseline while page rows count down,
                        // hence iy - top.
                        blend(page, bg->bitmap, ix + bg->left, iy - bg->top, s.glyphColor);
                        FT_Done_Glyph(reinterpret_cast<FT_Glyph>(bg));
                    }
                }
            }
            if (sw > 0) {
                FT_Glyph stroked = nullptr;
                if (FT_Glyph_Copy(glyph, &stroked) == 0) {
                    // Stroking only the outer border (inside = 0) makes an outline ring around the
                    // glyph. It is drawn in the stroke colour before the fill so that the fill
                    // covers the ring's inner edge.
                    if (FT_Glyph_StrokeBorder(&stroked, t.stroker, 0, 1) == 0 &&
                        FT_Glyph_To_Bitmap(&stroked, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                        auto bg = reinterpret_cast<FT_BitmapGlyph>(stroked);
                        blend(page, bg->bitmap, ix + bg->left, iy - bg->top, s.strokeColor);
                    }
                    FT_Done_Glyph(stroked);
                }
            }
            // The cached mask and renderShifted(glyph, 0) both render the unshifted outline at the
            // origin, so both branches give the same pixels.
            if (reuse) {
                blendMask(page, t.lastMask, ix + t.lastMask.left, iy - t.lastMask.top, s.glyphColor);
            } else {
                FT_BitmapGlyph bg = nullptr;
                if (renderShifted(glyph, 0, bg)) {
                    blend(page, bg->bitmap, ix + bg->left, iy - bg->top, s.glyphColor);
                    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(bg));
                }
            }
            FT_Done_Glyph(glyph);
            // The outline was moved out and freed above, so the cached entry must not be reused.
            if (reuse) t.lastMaskValid = false;
        }
        result.valid++;
        // Preview lines come from the first defined cells in trail order, in the form "page: LLTT
        // decoded -> drawn @ (column,row)".
        if (int(result.preview.size()) < PREVIEW_LINES) {
            char head[32];
            std::snprintf(head, sizeof head, "%02d: %02X%02X ", result.page, lead, trail);
            result.preview.push_back(std::string(head) + utf8(ch.decoded) + " -> " + utf8(c) + " @ (" +
                                     std::to_string(place.column) + "," + std::to_string(place.row) + ")");
        }
    }
    // Drops whatever usable cached last, so the cache never carries over from one page to the
    // next.
    t.forgetLast();
    return 0;
}

// ---- page set

int renderPages(const Settings& s, const ReportFn& report, std::string& error, const std::atomic<bool>* stop) {
    // Renders every page on a pool of workers and reports results strictly in page order. It
    // returns -1 on the first failure in page order, on a stop request, or when no thread can be
    // started.
    if (checkSettings(s, error) < 0) return -1;
    std::error_code ec;
    std::filesystem::create_directories(s.outputDir, ec);
    if (ec || !std::filesystem::is_directory(s.outputDir, ec)) return fail(error, "无法创建输出目录: " + s.outputDir);
    int threads = std::clamp(s.workers, 1, MAX_WORKERS);
    // Each worker holds a page, its PNG rows and the packed file (about 3 page sizes): large pages
    // run on fewer workers, so that they take at most half of the memory.
    const double workerBytes = 3.0 * double(s.pageWidth) * double(s.pageHeight) * 4;
    // With 8 GiB of memory and 4096 × 4096 pages, each worker needs 3 × 64 MiB = 192 MiB. Half the
    // memory, 4096 MiB, fits 21.3 workers, so more than 21 threads are cut to 21.
    const long physPages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (physPages > 0 && pageSize > 0) {
        double fit = double(physPages) * double(pageSize) / 2 / workerBytes;
        if (fit < threads) threads = std::max(1, int(fit));
    }
    report("使用字体: " + s.fontPath);
    report("并行线程: " + std::to_string(threads));

    struct Slot {
        bool done = false;
        int rc = 0;
        std::string error;
        PageResult result;
    };
    // One slot per page. A worker fills it once, under the mutex, and the reporting loop reads it
    // in index order.
    std::vector<Slot> slots(PAGE_COUNT);
    std::mutex mutex;
    std::condition_variable changed;
    // Hands out page indices in increasing order, so every page below a failing one has already
    // been taken and will be finished.
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    // Lets the reporting loop tell that a page will never arrive: every started worker has ended
    // without filling its slot.
    int workersEnded = 0;

    auto work = [&] {
        // Because the context persists, prepare opens the font only for a worker's first page and
        // is a no-op afterwards.
        RenderContext context;  // this thread's own, kept between its pages
        PageWriter writer;
        Page page;
        for (;;) {
            // The flags are checked only before taking a page, so a page already taken is always
            // finished and written.
            if (failed.load() || (stop && stop->load())) break;
            int i = next.fetch_add(1);
            if (i >= PAGE_COUNT) break;
            Slot local;
            int lead = LEAD_FIRST + i;
            const std::string path = pagePath(s, pageOfLead(lead));
            try {
                local.rc = context.prepare(s, local.error);
                if (local.rc == 0) local.rc = context.renderPage(s, lead, page, local.result, local.error);
                local.result.path = path;
                if (local.rc == 0) local.rc = writer.write(page, path, local.error);
            } catch (const std::bad_alloc&) {
                // a page of up to 16384 x 16384 pixels on many workers may not fit in memory
                local.rc = fail(local.error, "内存不足: " + path);
                // The page buffer is released so the memory returns to the other workers, which
                // finish their current pages before stopping.
                page.rgba = {};
            }
            // Setting `failed` stops every worker from taking new pages; the error itself reaches
            // the caller through the slot.
            if (local.rc < 0) failed = true;
            std::lock_guard lock(mutex);
            local.done = true;
            slots[i] = std::move(local);
            changed.notify_all();
        }
        std::lock_guard lock(mutex);
        workersEnded++;
        changed.notify_all();
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    int started = 0;
    {
        // hold the lock so no worker counts itself ended before `started` is final
        std::lock_guard lock(mutex);
        for (; started < threads; started++) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // the system gives no more threads: run on those it gave
            }
        }
    }
    if (started == 0) return fail(error, "无法创建工作线程");

    // results in page order, each reported as soon as it and every page before it are done
    int rc = 0;
    std::vector<std::string> preview;
    for (int i = 0; i < PAGE_COUNT && rc == 0; i++) {
        std::unique_lock lock(mutex);
        // Wakes on each slot update and each worker exit, and proceeds when page i is ready or no
        // worker is left to produce it.
        changed.wait(lock, [&] { return slots[i].done || workersEnded == started; });
        // Every worker ended without producing page i, which only happens after a stop request,
        // since a failure leaves its own slot filled first.
        if (!slots[i].done) {
            rc = fail(error, "已停止");
            break;
        }
        Slot& slot = slots[i];
        // A finished slot is never written again, so it is read after the lock is released.
        lock.unlock();
        // The loop meets slots in page order, so the error returned is the one of the
        // lowest-numbered failed page.
        if (slot.rc < 0) {
            rc = fail(error, slot.error);
            break;
        }
        const PageResult& r = slot.result;
        report("输出 " + r.path + " lead=0x" + hex2(r.lead) + " page=" + std::to_string(r.page) +
               " valid=" + std::to_string(r.valid));
        for (const std::string& line : r.preview)
            if (int(preview.size()) < PREVIEW_LINES) preview.push_back(line);
    }
    // Stops the workers from taking more pages before they are joined.
    if (rc < 0) failed = true;
    for (std::thread& th : pool) th.join();
    if (rc < 0) return rc;
    // The mapping summary and preview are reported only after every page succeeded.
    report("页号映射: page = lead_byte - 0xA1 + 1");
    report("槽位映射: slot = Big5 第二字节在 [0x40-0x7E, 0xA1-0xFE] 中的顺序位置，但第 64/65 格留空");
    report("前几个映射示例:");
    for (const std::string& line : preview) report(line);
    return 0;
}

// Runs the "c20" preset, then "c10", each as a full page set, and stops at the first failure or
// stop request. Only the font, target, workers, bold and stroke settings come from `base`;
// everything else is left to the Settings defaults and applyPreset.
int replaceAllFonts(const Settings& base, const ReportFn& report, std::string& error, const std::atomic<bool>* stop) {
    report("开始替换字体，目标目录: " + base.targetDir);
    for (const char* preset : {"c20", "c10"}) {
        Settings s;
        s.preset = preset;
        s.fontPath = base.fontPath;
        s.faceIndex = base.faceIndex;
        s.targetDir = base.targetDir;
        s.workers = base.workers;
        s.bold = base.bold;
        s.strokeWidth = base.strokeWidth;
        s.strokeColor = base.strokeColor;
        if (applyPreset(s, error) < 0) return -1;
        report(std::string("开始生成 ") + preset + " 位图字体");
        if (renderPages(s, report, error, stop) < 0) return -1;
    }
    report("字体替换完成");
    return 0;
}

}  // namespace glyph
