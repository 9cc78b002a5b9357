// Installed fonts: the families fontconfig knows, the names it substitutes for a family, and faces
// opened with FreeType that render one glyph at a time as a one-bit bitmap. Names are UTF-8 here;
// the engine keeps them in the game code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One installed font family.
struct FontFamily {
    std::string nameUtf8;                   // the family's first (primary) name
    bool japanese = false;                  // one of its faces lists the language "ja"
    bool fixedPitch = false;                // every face is monospaced or dual-width
};

// Every installed family once, sorted by the bytes of the name (so the order does not depend on
// the enumeration). Replaces `out`; 0, or -1 when fontconfig cannot be initialised (out empty).
int listFontFamilies(std::vector<FontFamily>& out);

// The families that fontconfig's rules put in front of the generic fallback for `nameUtf8`, in
// their order, the name itself first: the configured substitutes ("aliases") for that name.
std::vector<std::string> familySubstitutes(std::string_view nameUtf8);

// A face opened with FreeType (it owns its library instance).
struct FontFace;
struct FontFaceDeleter {
    void operator()(FontFace* face) const;
};
using FontFacePtr = std::unique_ptr<FontFace, FontFaceDeleter>;

// The face fontconfig matches for the family (its own face, a substitute, or the default font for
// an empty or unknown name). Null when no font file can be matched or opened.
FontFacePtr openFontFace(std::string_view familyUtf8);

// The rows and columns of a rendered glyph that hold ink (-1 without ink).
struct GlyphInk {
    int top = -1, bottom = -1;              // first and last row with ink
    int right = -1;                         // rightmost column with ink
};

// Renders `codepoint` at an em of `pixelHeight` pixels as one bit per pixel into `cell`, a square
// of `side` pixels (`side` / 8 bytes per row, most significant bit first), setting the bit of
// every pixel the outline covers at least half: the character cell's top at row 0 (the baseline
// at the face's ascender, rounded up) and the pen at column 0. Bits already set stay set; ink
// outside the square is cut. `bold` thickens the outline by a 24th of the em; `hinted` fits the
// outline to the pixel grid (for glyphs drawn at this size; oversampled ones keep the designed
// outline). `ink` receives where the new bits lie. A code point the face lacks gives its
// missing-glyph shape. 0, or -1 when FreeType fails.
int renderGlyphBits(FontFace& face, int pixelHeight, bool bold, bool hinted, uint32_t codepoint, uint8_t* cell, int side,
                    GlyphInk& ink);

// The Unicode code point of one character of code-page text (one or two bytes); U+FFFD when the
// code page has none for it. The face keeps the converter open between calls.
uint32_t characterCodePoint(FontFace& face, std::string_view bytes, int codePage);

}  // namespace platform
