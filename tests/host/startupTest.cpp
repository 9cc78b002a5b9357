// Start-up seen from a started engine: the folders outside the game that resource names may reach.
#include <gtest/gtest.h>

#include <algorithm>

#include "fs/fs.h"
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

}  // namespace
