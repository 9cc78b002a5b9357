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

// A rendered glyph: `rows` rows of `pitch` bytes, one bit per pixel, most significant bit first,
// 1 = ink. Valid until the next render with the same face.
struct MonoGlyph {
    const uint8_t* bits = nullptr;
    int width = 0, rows = 0, pitch = 0;     // pixels, rows, bytes per row (positive)
    int left = 0;                           // pixels from the pen to the bitmap's left edge
    int top = 0;                            // pixels from the baseline up to the bitmap's top row
    int ascender = 0;                       // pixels from the top of the character cell to the baseline
};

// Renders `codepoint` at an em of `pixelHeight` pixels without anti-aliasing; `bold` thickens the
// outline by a 24th of the em. A code point the face lacks gives its missing-glyph shape. 0, or -1
// when FreeType fails (out empty).
int renderMonoGlyph(FontFace& face, int pixelHeight, bool bold, uint32_t codepoint, MonoGlyph& out);

}  // namespace platform
