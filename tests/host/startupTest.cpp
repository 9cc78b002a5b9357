// Start-up: the folders outside the game that resource names may reach (seen from a started
// engine), and the settings file a packed game carries.
#include <gtest/gtest.h>

#include <algorithm>

#include "fs/fs.h"
#include "fs/packTestSupport.h"
#include "host/hostLocal.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

// ztsfs.dat choosing save folder mode `mode` (field 21).
std::string saveModeFile(uint32_t mode) {
    std::string bytes(128, '\0');
    for (int b = 0; b < 4; b++) bytes[21 * 4 + b] = static_cast<char>(mode >> (8 * b));
    return bytes;
}

// The save folder (mode 1: below the application-data folder), the application-data and documents
// folders and the game folder are the outside folders; a leading separator anywhere else names a
// game file.
TEST(Startup, OutsideFoldersAreTheFoldersScriptsAreGiven) {
    ScriptRun run;
    ScriptRunOptions options;
    options.files = {{"ztsfs.dat", saveModeFile(1)}, {"bg/sky.png", "game sky"}};
    ASSERT_TRUE(run.run("SYSTEM_START:\n    EXIT\n", options)) << run.report();
    core::Engine& e = *run.engine;
    std::string save = e.config.saveFolder;
    ASSERT_EQ(save[0], '\\') << save;
    std::replace(save.begin(), save.end(), '\\', '/');
    EXPECT_EQ(e.fs.outsideFolders, (std::vector<std::string>{e.host.gameFolder, save, e.config.appDataFolder + "/",
                                                              e.config.documentsFolder + "/"}));

    testsupport::TempDir elsewhere;
    elsewhere.write("pic.png", "elsewhere");
    run.dir.write(save.substr(run.dir.path.size() + 1) + "thumb.png", "saved");
    run.dir.write("user/documents/pic.png", "documents");
    struct Case {
        std::string name;
        std::string found;                  // the file found; empty: none
    } cases[] = {
        {e.config.saveFolder + "Thumb", save + "thumb.png"},           // as the save folder variable gives it
        {e.config.documentsFolder + "/pic", e.config.documentsFolder + "/pic.png"},
        {"\\bg\\sky", run.dir.file("bg/sky.png")},
        {elsewhere.path + "/pic", ""},                                 // not an outside folder: a game name
    };
    for (const Case& c : cases) {
        fs::ResourceLookup lookup;
        std::string out;
        EXPECT_EQ(fs::resolveResourceName(lookup, out, c.name, fs::IMAGE_KIND), c.found.empty() ? 1 : 0) << c.name;
        EXPECT_EQ(lookup.loosePath, c.found) << c.name;
    }
}

// zethra.ini in a pack counts only when the game folder has none of its own; the pack settings in
// it are not applied (those that found it are in force); a bad line stops the start.
TEST(Startup, SettingsFileInsideThePacks) {
    struct Case {
        const char* what;
        const char* packed;                 // null: the pack has no zethra.ini
        const char* loose;                  // null: the game folder has none
        int rc;
        const char* gameId;                 // afterwards
        uint8_t runWhileInactive;
    } cases[] = {
        {"packed only", "gameId = PACKED\nrunWhileInactive = 0\npackNameKey = 7\npackLengthSwaps = 1-2\n", nullptr, 0,
         "PACKED", 0},
        {"the folder's own comes first", "gameId = PACKED\n", "# nothing\n", 0, "", 1},
        {"neither", nullptr, nullptr, 0, "", 1},
        {"a bad line", "gameId =\n", nullptr, -1, "", 1},
    };
    for (const Case& c : cases) {
        testsupport::EngineScope scope;
        std::vector<packtest::File> files = {{"ztbin\\ztt.zbn", "x"}};
        if (c.packed) files.push_back({"zethra.ini", c.packed});
        scope.dir.write("data.zpf", packtest::makePack(files));
        if (c.loose) scope.dir.write("zethra.ini", c.loose);
        ASSERT_EQ(fs::mountPacks(), 0) << c.what;
        EXPECT_EQ(host::loadPackedGameSettings(*scope.engine), c.rc) << c.what;
        EXPECT_EQ(scope->host.gameId, c.gameId) << c.what;
        EXPECT_EQ(scope->host.runWhileInactive, c.runWhileInactive) << c.what;
        EXPECT_EQ(scope->fs.packs.settings.nameKey, fs::PackSettings().nameKey) << c.what;
        EXPECT_EQ(scope->fs.packs.settings.lengthSwapCount, fs::PackSettings().lengthSwapCount) << c.what;
    }
}

}  // namespace
