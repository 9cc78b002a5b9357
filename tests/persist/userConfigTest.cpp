// The settings file ztcfg.dat, the save folder file ztsfs.dat and their translation.
#include <gtest/gtest.h>

#include <cstring>

#include "persist/userConfig.h"
#include "support/testSupport.h"

namespace {

// Builds a 128-byte image of little-endian 32-bit fields, field i at bytes 4i to 4i+3, then cuts
// or zero-pads it to `length`; for example, length 35 keeps fields 0 to 7 whole and only three
// bytes of field 8.
std::string fieldsFile(std::initializer_list<std::pair<int, uint32_t>> set, size_t length = 128) {
    std::string bytes(128, '\0');
    for (auto [index, value] : set)
        for (int b = 0; b < 4; b++) bytes[index * 4 + b] = static_cast<char>(value >> (8 * b));
    bytes.resize(length, '\0');
    return bytes;
}

}  // namespace

TEST(UserConfig, NoFileGivesDefaultsAndFixedValues) {
    testsupport::EngineScope scope;
    ASSERT_EQ(persist::readUserConfiguration(), 0);
    const persist::ConfigState& c = scope->config;
    EXPECT_EQ(c.useSseRoutines, 1);
    EXPECT_EQ(c.useSse2Routines, 1);
    EXPECT_EQ(c.maxWorkers, 4);
    EXPECT_EQ(c.movieBackend, 1);
    EXPECT_EQ(c.changeResolution, 1);
    EXPECT_EQ(c.windowStretchMode, 1);
    EXPECT_EQ(c.drawingMethod, 0);
    EXPECT_EQ(c.maxTileWidth, 512);
    EXPECT_EQ(c.maxTileHeight, 256);
    EXPECT_EQ(c.samplerMagFilter, 1);
    EXPECT_EQ(c.samplerMipFilter, 0);
}

// Each case sets one field in an otherwise all-0xFFFFFFFF array and checks one setting through a
// member pointer; for example, field 7 maps 0, 1, 2, 3 to stretch 1, 2, 3, 0, and the unlisted 5
// falls back to 1.
TEST(UserConfig, FieldTranslationTable) {
    struct Case {
        int field;
        uint32_t value;
        // A pointer to a uint8_t member of ConfigState, so one loop can check different settings.
        uint8_t persist::ConfigState::*setting;
        int expected;
    };
    using C = persist::ConfigState;
    const Case cases[] = {
        {0, 0, &C::movieBackend, 0},          {0, 7, &C::movieBackend, 1},
        {2, 0, &C::useSseRoutines, 0},        {3, 0, &C::useSse2Routines, 0},
        {4, 0, &C::maxWorkers, 1},            {4, 9, &C::maxWorkers, 4},
        {6, 0, &C::changeResolution, 1},      {6, 1, &C::changeResolution, 0},
        {7, 0, &C::windowStretchMode, 1},     {7, 1, &C::windowStretchMode, 2},
        {7, 2, &C::windowStretchMode, 3},     {7, 3, &C::windowStretchMode, 0},
        {7, 5, &C::windowStretchMode, 1},     {8, 0, &C::drawingMethod, 3},
        {8, 1, &C::drawingMethod, 2},         {8, 2, &C::drawingMethod, 1},
        {8, 3, &C::drawingMethod, 0},         {8, 3, &C::cpuBilinearScaling, 0},
        {8, 3, &C::gpuRendererAllowed, 0},    {8, 2, &C::gpuRendererAllowed, 0},
        {8, 1, &C::gpuRendererAllowed, 1},    {8, 4, &C::drawingMethod, 0},
        {9, 1, &C::captionDoubleClickReport, 1}, {10, 1, &C::scriptReadableSwitch, 1},
        {10, 2, &C::scriptReadableSwitch, 0}, {12, 1, &C::preferMixedVertexProcessing, 1},
        {13, 1, &C::texture16Bit, 1},         {14, 0, &C::texture16BitDither, 0},
        {22, 1, &C::disableDesktopComposition, 1},
    };
    for (const Case& t : cases) {
        // A fresh default state per case, so one case's field cannot leak into the next.
        persist::ConfigState state;
        uint32_t fields[persist::CONFIG_FIELD_COUNT] = {};
        // fields other than the one under test hold values that change nothing
        std::fill(fields, fields + persist::CONFIG_FIELD_COUNT, 0xFFFFFFFFu);
        fields[t.field] = t.value;
        persist::applyConfigFields(state, fields, persist::CONFIG_FIELD_COUNT);
        EXPECT_EQ(state.*t.setting, t.expected) << "field " << t.field << " value " << t.value;
    }
}

// The same two fields (7 = 2, 8 = 1) written at each file length: a field counts only if all four
// of its bytes lie in the file, and bytes past 128 are ignored.
TEST(UserConfig, ShortAndLongFilesReadOnlyWholeFields) {
    struct Case {
        size_t length;
        int expectedDrawingMethod;    // field 8 = 3 -> 0 would be the default anyway; use 1 -> 2
        int expectedStretch;          // field 7 = 2 -> 3
    };
    const Case cases[] = {
        {0, 0, 1},     // empty file: defaults
        {5, 0, 1},     // one whole field and a stray byte
        {32, 0, 3},    // fields 0..7: stretch read, drawing method not present
        {35, 0, 3},    // field 8 truncated: keeps its default
        {36, 2, 3},    // field 8 whole
        {128, 2, 3},
        {500, 2, 3},   // longer file: the first 128 bytes count
    };
    for (const Case& t : cases) {
        // A new scope per case gives a default config and an empty directory before the file is
        // written.
        testsupport::EngineScope scope;
        scope.dir.write("ztcfg.dat", fieldsFile({{7, 2}, {8, 1}}, t.length));
        persist::readUserConfiguration();
        EXPECT_EQ(scope->config.drawingMethod, t.expectedDrawingMethod) << "length " << t.length;
        EXPECT_EQ(scope->config.windowStretchMode, t.expectedStretch) << "length " << t.length;
        EXPECT_EQ(scope->config.maxTileWidth, 512);
    }
}

// The mode sits in field 21, bytes 84 to 87, so 86 bytes cut it and 88 hold it whole; the expected
// paths show '/' turned into '\\' and the base's trailing slash not doubled before the fixed
// suffix.
TEST(UserConfig, SaveFolderByMode) {
    struct Case {
        size_t length;
        uint32_t mode;
        const char* expected;
    };
    const Case cases[] = {
        {128, 0, "save\\"},
        {128, 1, "\\home\\p\\.local\\share\\Tanvelle_SaveData\\plomari\\save\\"},
        {128, 2, "\\home\\p\\Documents\\Tanvelle_SaveData\\plomari\\save\\"},
        {128, 3, "\\home\\p\\Documents\\My Games\\Tanvelle_SaveData\\plomari\\save\\"},
        {128, 4, "save\\"},
        {86, 3, "save\\"},   // field 21 cut short: mode 0
        {88, 3, "\\home\\p\\Documents\\My Games\\Tanvelle_SaveData\\plomari\\save\\"},
    };
    for (const Case& t : cases) {
        testsupport::EngineScope scope;
        scope->config.appDataFolder = "/home/p/.local/share";
        scope->config.documentsFolder = "/home/p/Documents/";
        scope.dir.write("ztsfs.dat", fieldsFile({{21, t.mode}}, t.length));
        persist::chooseSaveFolder();
        EXPECT_EQ(scope->config.saveFolder, t.expected) << "mode " << t.mode << " length " << t.length;
        // The stored mode is 0 whenever the plain "save\\" folder results, as for mode 4 or a cut
        // field, and otherwise the requested mode.
        EXPECT_EQ(scope->config.saveFolderMode, std::string(t.expected) == "save\\" ? 0u : t.mode);
    }
}

// With no ztsfs.dat at all, the outcome matches a file holding mode 0.
TEST(UserConfig, MissingSaveFolderFileMeansModeZero) {
    testsupport::EngineScope scope;
    persist::chooseSaveFolder();
    EXPECT_EQ(scope->config.saveFolder, "save\\");
    EXPECT_EQ(scope->config.saveFolderMode, 0u);
}

TEST(UserConfig, LongBaseFolderIsKeptWhole) {
    std::string base = "/home/" + std::string(400, 'x');
    // The base is 406 characters, "/home/" plus 400, and the expected size is exactly that plus
    // the suffix, so no length limit shortens the folder.
    std::string folder = persist::saveFolderFor(1, base, "");
    EXPECT_EQ(folder.size(), 1 + 5 + 400 + std::string("\\Tanvelle_SaveData\\plomari\\save\\").size());
}
