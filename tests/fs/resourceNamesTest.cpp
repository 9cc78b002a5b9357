// Script names to engine names and the extension candidates of resolveResourceName.
#include <gtest/gtest.h>

#include <algorithm>

#include "fs/fs.h"
#include "fs/packTestSupport.h"
#include "support/testSupport.h"

namespace {

// Each case pairs a script name with the engine name normalizeResourceName gives: ASCII letters
// lowered, '/' turned into '\', a leading ':' or separators dropped, "." removed and ".." taken
// with the segment before it. For example "./a/../bg/./sky" loses "./", then "a/..", then "./",
// leaving "bg\\sky".
TEST(ResourceNames, Normalize) {
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"BG/Sky", "bg\\sky"},
        {"BG\\Sky.PNG", "bg\\sky.png"},
        {"./a/../bg/./sky", "bg\\sky"},
        {"../../bg/sky", "bg\\sky"},                 // nothing to remove: the segment is dropped
        {"a/b/../../../c", "c"},
        {"a/b/..", "a\\b\\.."},                      // a final ".." is kept as it is
        {":bg/sky", "bg\\sky"},
        {":/bg/sky", "bg\\sky"},
        {"bg/", "bg"},
        {"bg/with space", "bg\\with space"},
        {"/Save/Thumb", "save\\thumb"},              // a leading separator names a game file
        {"\\Save\\Thumb", "save\\thumb"},
        {"\\\\bg//sky", "bg\\\\sky"},                 // all leading separators go; runs inside stay
        {"/../bg/sky", "bg\\sky"},
        {"/", ""},
        {"\x82\x41\x95\x5c\\IMG", "\x82\x41\x95\x5c\\img"},   // second bytes 'A' and '\' stay
        {"\x95\x5c/x", "\x95\x5c\\x"},
        {"Plain", "plain"},
        {"", ""},
        {"..", ".."},
        {"./", ""},
    };
    testsupport::EngineScope scope;
    for (const auto& c : cases) {
        // Starting from "junk" shows that out is replaced, not appended to; an empty expected
        // result would otherwise still read "junk".
        std::string out = "junk";
        // Every name here, the empty one included, must return 0; ASSERT stops the loop at the
        // first failure, so later cases never run on a broken result.
        ASSERT_EQ(fs::normalizeResourceName(out, c.name), 0) << testing::PrintToString(c.name);
        EXPECT_EQ(out, c.expected) << testing::PrintToString(c.name);
    }
}

// onDisk lists loose files written into the game folder; expected is 0 when a candidate is found
// and 1 when none is; outName is what out holds either way.
struct ResolveCase {
    const char* name;
    int kind;
    std::vector<std::string> onDisk;
    int expected;
    const char* outName;
};

// When nothing is found, out keeps the last candidate tried. With both "sky.webp" and "sky.gif"
// present, gif wins, so gif comes before webp and webp is the last image ending. For sounds ogg is
// tried before wav, so a miss leaves "se\\door.wav".
TEST(ResourceNames, ExtensionCandidates) {
    const ResolveCase cases[] = {
        {"BG/Sky", fs::IMAGE_KIND, {"bg/sky.png"}, 0, "bg\\sky.png"},
        {"BG/Sky", fs::IMAGE_KIND, {"BG/SKY.BMP"}, 0, "bg\\sky.bmp"},
        {"BG/Sky", fs::IMAGE_KIND, {"bg/sky.webp", "bg/sky.gif"}, 0, "bg\\sky.gif"},
        {"BG/Sky", fs::IMAGE_KIND, {"bg/sky"}, 1, "bg\\sky.webp"},          // last candidate tried
        {"bg\\sky.psd", fs::IMAGE_KIND, {"bg/sky.psd"}, 1, "bg\\sky.psd.webp"},   // ".psd" is no image ending
        {"bg\\sky.psd", fs::IMAGE_KIND, {"bg/sky.psd.jpg"}, 0, "bg\\sky.psd.jpg"},
        {"bg\\sky.PNG", fs::IMAGE_KIND, {"bg/sky.png"}, 0, "bg\\sky.png"},
        {"bg\\sky.png", fs::IMAGE_KIND, {"bg/sky.png.png"}, 1, "bg\\sky.png"},   // complete names are taken as they are
        {"bg\\sky.zcg", fs::IMAGE_KIND, {"bg/sky.zcg.psb"}, 0, "bg\\sky.zcg.psb"},
        {"SE/Door", fs::SOUND_KIND, {"se/door.wav"}, 0, "se\\door.wav"},
        {"SE/Door", fs::SOUND_KIND, {"se/door.wav", "se/door.ogg"}, 0, "se\\door.ogg"},
        {"SE/Door", fs::SOUND_KIND, {"se/door.png"}, 1, "se\\door.wav"},
        {"se/door.OGG", fs::SOUND_KIND, {"se/door.ogg"}, 0, "se\\door.ogg"},
        {"Data/Table.CSV", fs::EXACT_KIND, {"data/table.csv"}, 0, "data\\table.csv"},
        {"data/table", fs::EXACT_KIND, {"data/table.png"}, 1, "data\\table"},
        {"./x/../bg/./sky", fs::IMAGE_KIND, {"BG/sky.jpg"}, 0, "bg\\sky.jpg"},
        {"\\bg\\sky", fs::IMAGE_KIND, {"bg/sky.png"}, 0, "bg\\sky.png"},   // leading separator: a game file
        {"/BG/Sky", fs::IMAGE_KIND, {"Bg/Sky.gif"}, 0, "bg\\sky.gif"},
    };
    for (const ResolveCase& c : cases) {
        // A fresh scope per case keeps one case's files out of the next case's folder.
        testsupport::EngineScope scope;
        for (const std::string& f : c.onDisk) scope.dir.write(f, "x");
        fs::ResourceLookup lookup;
        std::string out;
        EXPECT_EQ(fs::resolveResourceName(lookup, out, c.name, c.kind), c.expected) << c.name;
        EXPECT_EQ(out, c.outName) << c.name;
        // The lookup records a loose file only on success; a miss leaves no source behind.
        EXPECT_EQ(lookup.source, c.expected == 0 ? fs::LOOSE_FILE : fs::SOURCE_NONE) << c.name;
        if (c.expected == 0) {
            EXPECT_EQ(lookup.fileType, fs::fileTypeFromExtension(c.outName)) << c.name;
        }
        // A miss returns 1 without raising a report, so the caller decides whether the absence
        // matters.
        EXPECT_EQ(scope->errors.lastReportNumber, 0) << c.name;   // not finding is no error
    }
}

// imageExtensionOrder and soundExtensionOrder are seven code bytes that set which endings are
// tried, and in what order.
TEST(ResourceNames, ConfiguredOrders) {
    testsupport::EngineScope scope;
    scope.dir.write("bg/sky.png", "x");
    scope.dir.write("bg/sky.jpg", "x");
    scope.dir.write("se/a.ogg", "x");
    scope.dir.write("se/a.wav", "x");
    fs::ResourceLookup lookup;
    std::string out;
    // Code 3 first makes jpg the first candidate, so "bg\\sky.jpg" is chosen although "bg/sky.png"
    // also exists.
    const uint8_t jpgFirst[7] = {3, 1, 0, 0, 0, 0, 0};
    std::copy(jpgFirst, jpgFirst + 7, scope->fs.imageExtensionOrder);
    EXPECT_EQ(fs::resolveResourceName(lookup, out, "bg/sky", fs::IMAGE_KIND), 0);
    EXPECT_EQ(out, "bg\\sky.jpg");
    EXPECT_EQ(lookup.fileType, fs::TYPE_JPG);

    // Codes that name no ending are skipped. Only ".bmp" is tried, it is not on disk, so the call
    // returns 1 with that candidate left in out.
    const uint8_t unknownCodes[7] = {9, 0, 7, 255, 2, 0, 0};   // only 2 (".bmp") is a code
    std::copy(unknownCodes, unknownCodes + 7, scope->fs.imageExtensionOrder);
    EXPECT_EQ(fs::resolveResourceName(lookup, out, "bg/sky", fs::IMAGE_KIND), 1);
    EXPECT_EQ(out, "bg\\sky.bmp");
    const uint8_t noCodes[7] = {0, 0, 0, 0, 0, 0, 0};
    std::copy(noCodes, noCodes + 7, scope->fs.imageExtensionOrder);
    // With no valid code no ending is tried, and out is the bare normalized name.
    EXPECT_EQ(fs::resolveResourceName(lookup, out, "bg/sky", fs::IMAGE_KIND), 1);
    EXPECT_EQ(out, "bg\\sky");

    // Putting code 2 first in the sound order picks the wav file over the ogg one.
    scope->fs.soundExtensionOrder[0] = 2;
    scope->fs.soundExtensionOrder[1] = 1;
    EXPECT_EQ(fs::resolveResourceName(lookup, out, "se/a", fs::SOUND_KIND), 0);
    EXPECT_EQ(out, "se\\a.wav");
    EXPECT_EQ(lookup.fileType, fs::TYPE_WAV);
}

TEST(ResourceNames, AbsoluteNamesReachOnlyOutsideFolders) {
    testsupport::EngineScope scope;
    testsupport::TempDir saves;
    saves.write("Thumb/S001.png", "x");
    fs::ResourceLookup lookup;
    std::string out;
    // not an outside folder: the name is a game file, and the game has none
    EXPECT_EQ(fs::resolveResourceName(lookup, out, saves.path + "/Thumb/S001", fs::IMAGE_KIND), 1);
    EXPECT_NE(out[0], '\\');
    // the save folder as scripts get it ('\' separated) is an outside folder
    std::string engineForm = saves.path + "/";
    std::replace(engineForm.begin(), engineForm.end(), '/', '\\');
    // The folder is registered in '\' form with a trailing separator; names given with '/' or '\'
    // both match it.
    fs::setOutsideFolders({engineForm});
    EXPECT_EQ(fs::resolveResourceName(lookup, out, saves.path + "/Thumb/S001", fs::IMAGE_KIND), 0);
    EXPECT_EQ(lookup.loosePath, saves.file("Thumb/S001.png"));
    // A leading '\' in out marks a name that lies in an outside folder.
    EXPECT_EQ(out[0], '\\');
    EXPECT_EQ(fs::resolveResourceName(lookup, out, engineForm + "Thumb\\S001", fs::IMAGE_KIND), 0);
    EXPECT_EQ(lookup.loosePath, saves.file("Thumb/S001.png"));
    // ".." cannot lead out of it: the resolved name is checked
    EXPECT_EQ(fs::resolveResourceName(lookup, out, saves.path + "/../x/Thumb/S001", fs::IMAGE_KIND), 1);
    EXPECT_NE(out[0], '\\');
}

TEST(ResourceNames, LeadingSeparatorFindsPackEntries) {
    testsupport::EngineScope scope;
    scope.dir.write("data.zpf", packtest::makePack({{"bg\\sky.png", "packed sky"}, {"ztbin\\a.zbn", "packed a"}}));
    ASSERT_EQ(fs::mountPacks(), 0);
    fs::ResourceLookup lookup;
    std::string out;
    // The leading separator is dropped before the pack index is searched, and the image ending is
    // added as for loose files.
    EXPECT_EQ(fs::resolveResourceName(lookup, out, "\\BG\\Sky", fs::IMAGE_KIND), 0);
    EXPECT_EQ(out, "bg\\sky.png");
    EXPECT_EQ(lookup.source, fs::PACK_ENTRY);
    // the searches themselves drop leading separators too
    for (const char* name : {"\\ztbin\\a.zbn", "/ztbin\\a.zbn", "ztbin\\a.zbn"}) {
        ASSERT_EQ(fs::loadResource(lookup, name), 0) << name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(lookup.data.get()), size_t(lookup.size)), "packed a") << name;
    }
    EXPECT_EQ(fs::findResourceWithMemory(lookup, "\\bg\\sky.png"), fs::PACK_ENTRY);
}

TEST(ResourceNames, DoubleByteNames) {
    testsupport::EngineScope scope;
    scope.dir.write("\x82\x41\x95\x5c/img.png", "x");   // folder name: two double-byte characters
    fs::ResourceLookup lookup;
    std::string out;
    // Only the ASCII "IMG" is lowered; the second bytes of the double-byte characters, 0x41 and
    // 0x5C, are left as they are.
    EXPECT_EQ(fs::resolveResourceName(lookup, out, "\x82\x41\x95\x5c\\IMG", fs::IMAGE_KIND), 0);
    EXPECT_EQ(out, "\x82\x41\x95\x5c\\img.png");
}

}  // namespace
