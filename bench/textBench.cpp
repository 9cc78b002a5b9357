// Text benchmark: 1,000 anti-aliased 24-pixel glyphs (printable ASCII and GB2312 hanzi, alternating)
// drawn into a layer through font slot 0, with the glyph cache emptied before every round (cold)
// and kept (warm), against FreeType loading and rendering the same glyphs from the same face at the
// same size (FT_Load_Char with FT_LOAD_RENDER, no cache).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchSupport.h"
#include "core/engine.h"
#include "core/objectTree.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "gfx/text.h"
#include "platform/platform.h"

namespace {

constexpr int GLYPHS = 1000, SIZE = 24, COLUMNS = 40;
constexpr const char* FAMILY = "WenQuanYi Zen Hei";
constexpr int COLD_ROUNDS = 5, WARM_ROUNDS = 30, PEER_ROUNDS = 5;

// The glyphs as game text (code page 936): even positions ASCII '!'..'~', odd ones successive
// hanzi of the first GB2312 level (0xB0A1 on).
std::vector<std::string> glyphTexts() {
    std::vector<std::string> out;
    int lead = 0xB0, trail = 0xA1;
    for (int i = 0; i < GLYPHS; i++) {
        if (i % 2 == 0) {
            out.push_back(std::string(1, char('!' + (i / 2) % 94)));
            continue;
        }
        out.push_back(std::string{char(lead), char(trail)});
        if (++trail > 0xFE) {
            trail = 0xA1;
            lead++;
        }
    }
    return out;
}

uint32_t codePointOf(const std::string& utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    if (p[0] < 0x80) return p[0];
    if (p[0] >= 0xE0) return (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    return (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
}

std::string fontFile() {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(FAMILY));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(nullptr, p, &result);
    std::string file;
    FcChar8* f = nullptr;
    if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<const char*>(f);
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return file;
}

}  // namespace

int main() {
    core::Engine* engine = core::createEngine();
    core::makeCurrent(engine);
    const std::vector<std::string> texts = glyphTexts();
    if (core::createTrees(engine->trees) < 0 || !gfx::createCgObject("W0", COLUMNS * SIZE, (GLYPHS / COLUMNS) * SIZE, 1)) {
        std::printf("text: the layer set could not be made\n");
        return 1;
    }

    gfx::ensureFontList();
    int face = -1;
    for (int i = 0; i < gfx::fontCount(); i++)
        if (engine->gfx.text.fonts[i].name == FAMILY) face = i;
    if (face < 0) {
        std::printf("text: %s is not installed (tools/setup installs fonts-wqy-zenhei)\n", FAMILY);
        return 1;
    }
    gfx::FontSlot& slot = gfx::fontSlot(0);
    slot.faceIndex = face;
    slot.size = SIZE;
    slot.glyphHeight = SIZE;
    slot.antiAliasing = 1;
    gfx::CgObject* target = gfx::createLayer("W0/text", 1, COLUMNS * SIZE, (GLYPHS / COLUMNS) * SIZE);
    core::ObjectNode* node = core::findObject(engine->trees.roots[core::CG_TREE], "W0/text", core::FIND_LEAF);
    if (!target || !node) {
        std::printf("text: the layer could not be made\n");
        return 1;
    }
    auto drawAll = [&] {
        for (int i = 0; i < GLYPHS; i++)
            gfx::drawSlotGlyph(texts[i].c_str(), 0, (i % COLUMNS) * SIZE, (i / COLUMNS) * SIZE, *node);
    };
    const double cold = bench::bestCpuSeconds(COLD_ROUNDS, [&] {
        engine->gfx.text.glyphs.clear();
        engine->gfx.text.glyphRows.clear();
        engine->gfx.text.glyphBytes = 0;
        drawAll();
    });
    drawAll();
    const double warm = bench::bestCpuSeconds(WARM_ROUNDS, drawAll);
    // cross-check: every glyph left ink in its square
    int ours = 0;
    for (int i = 0; i < GLYPHS; i++) {
        bool ink = false;
        for (int y = 0; y < SIZE && !ink; y++)
            for (int x = 0; x < SIZE && !ink; x++) {
                const size_t at = size_t((i / COLUMNS) * SIZE + y) * target->width + (i % COLUMNS) * SIZE + x;
                ink = (target->basePixels.data()[at] >> 24) != 0;
            }
        ours += ink;
    }

    // the peer: the same face file, the same glyphs as code points
    std::vector<uint32_t> codePoints;
    for (const std::string& t : texts) codePoints.push_back(codePointOf(platform::toUtf8(t, 936)));
    FT_Library library;
    FT_Face ftFace;
    const std::string file = fontFile();
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &ftFace) != 0) {
        std::printf("text: FreeType could not open %s\n", file.c_str());
        return 1;
    }
    FT_Set_Pixel_Sizes(ftFace, 0, SIZE);
    // the glyph area is SIZE rows from the top of the character cell: ink that FreeType puts
    // entirely below it (an underscore) is not drawn there
    const int ascender = static_cast<int>((ftFace->size->metrics.ascender + 63) >> 6);
    int theirs = 0, theirsInArea = 0;
    const double peer = bench::bestCpuSeconds(PEER_ROUNDS, [&] {
        theirs = theirsInArea = 0;
        for (uint32_t cp : codePoints) {
            if (FT_Load_Char(ftFace, cp, FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap& b = ftFace->glyph->bitmap;
            int firstInkRow = -1;
            for (unsigned r = 0; r < b.rows && firstInkRow < 0; r++)
                for (unsigned k = 0; k < b.width; k++)
                    if (b.buffer[r * unsigned(b.pitch) + k] != 0) {
                        firstInkRow = int(r);
                        break;
                    }
            theirs += firstInkRow >= 0;
            theirsInArea += firstInkRow >= 0 && ascender - ftFace->glyph->bitmap_top + firstInkRow < SIZE;
        }
    });
    FT_Done_Face(ftFace);
    FT_Done_FreeType(library);

    const double perGlyph = 1e6 / GLYPHS;
    std::printf("text-cold zethra: %.3f us/glyph (cache emptied each round)\n", cold * perGlyph);
    std::printf("text-warm zethra: %.3f us/glyph\n", warm * perGlyph);
    std::printf("text freetype: %.3f us/glyph (FT_Load_Char, FT_LOAD_RENDER, %s %d px)\n", peer * perGlyph, FAMILY, SIZE);
    std::printf("text ink check: zethra %d of %d glyphs with ink in their square, freetype %d with ink, %d of them "
                "inside the %d rows below the cell top\n",
                ours, GLYPHS, theirs, theirsInArea, SIZE);
    std::printf("text-warm ratio: %.3f (goal <= 0.25)\n", warm / peer);
    std::printf("text-cold ratio: %.3f (goal <= 3)\n", cold / peer);
    core::destroyEngine(engine);
    return ours == theirsInArea && theirs == GLYPHS ? 0 : 1;
}
