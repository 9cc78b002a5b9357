// Fonts on the system: name tables, the window's font list and the default font.
#include <gtest/gtest.h>

#include "glyphsheet/glyphTestSupport.h"

using namespace glyph;

namespace {

TEST(GlyphFonts, NameTableNames) {
    // Reads every name of face 0 in the fixture font's name table, including the family, the CJK
    // family and the full name.
    std::vector<std::string> names = nameTableNames(glyphtest::fixtureFont(), 0);
    for (const char* wanted : {"Glyph Fixture", "字形样例", "Glyph Fixture Regular"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    // A path that does not exist gives an empty list instead of an error.
    EXPECT_TRUE(nameTableNames("/no/such/font.ttf", 0).empty());
}

TEST(GlyphFonts, ListShowsCjkNamesUnlessAllAreWanted) {
    auto map = [](std::vector<std::string> names) {
        std::vector<SystemFont> out;
        // Every entry gets the same path and face, so only the names differ between cases.
        for (std::string& n : names) out.push_back({n, {"/f.ttf", 0}});
        return out;
    };
    struct Case {
        std::vector<std::string> names;
        bool all;
        std::vector<std::string> shown;
    } cases[] = {
        {{"b Sans", "宋体", "A Serif", "黑体 Bold"}, false, {"宋体", "黑体 Bold"}},
        {{"b Sans", "宋体", "A Serif"}, true, {"A Serif", "b Sans", "宋体"}},
        {{"b Sans", "A Serif", "ｆｕｌｌ"}, false, {"A Serif", "b Sans", "ｆｕｌｌ"}},  // none CJK: all
        {{}, false, {}},
    };
    // Without all, only CJK names are kept, in their input order; with all, or when none is CJK
    // (full-width Latin does not count), every name is shown, sorted.
    for (const Case& c : cases) EXPECT_EQ(fontListNames(map(c.names), c.all), c.shown);
}

TEST(GlyphFonts, SystemMapHasTheInstalledCjkFont) {
    std::vector<SystemFont> fonts = systemFontMap();
    ASSERT_FALSE(fonts.empty());
    // No two neighbouring entries share a name.
    for (size_t i = 1; i < fonts.size(); i++) EXPECT_NE(fonts[i - 1].name, fonts[i].name);
    auto sc = std::find_if(fonts.begin(), fonts.end(), [](const SystemFont& f) { return f.name == "Noto Sans CJK SC"; });
    ASSERT_NE(sc, fonts.end());
    // the face of a collection that carries the name
    std::vector<std::string> names = nameTableNames(sc->font.path, sc->font.faceIndex);
    EXPECT_NE(std::find(names.begin(), names.end(), "Noto Sans CJK SC"), names.end());
    for (const SystemFont& f : fonts) {
        std::string ext = std::filesystem::path(f.font.path).extension().string();
        // Lowering the extension lets upper-case file names pass the check too.
        for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(ext == ".otf" || ext == ".ttc" || ext == ".ttf") << f.font.path;
    }
}

TEST(GlyphFonts, DefaultFontIsNotoSansSc) {
    FontRef font;
    std::string error;
    ASSERT_EQ(defaultFont(font, error), 0) << error;
    std::vector<std::string> names = nameTableNames(font.path, font.faceIndex);
    // Any name of the default face containing "SC" is enough.
    bool sc = std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.find("SC") != std::string::npos; });
    EXPECT_TRUE(sc) << font.path << " " << font.faceIndex;
}

}  // namespace
