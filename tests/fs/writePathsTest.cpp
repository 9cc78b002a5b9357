// Where scripts may write: names resolved on disk and kept below the game, save, application-data
// and documents folders whatever "..", links, case or the current folder say.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "fs/fs.h"
#include "support/testSupport.h"

namespace {

// The current folder for one test, restored afterwards.
struct CurrentFolder {
    std::string before = std::filesystem::current_path().string();
    explicit CurrentFolder(const std::string& path) { std::filesystem::current_path(path); }
    ~CurrentFolder() { std::filesystem::current_path(before); }
};

struct WriteFixture {
    testsupport::EngineScope scope;         // the game folder
    testsupport::TempDir saves;             // an outside folder of its own (the save folder)
    testsupport::TempDir elsewhere;         // outside every allowed folder
    std::string game;
    WriteFixture() {
        game = std::filesystem::canonical(scope.dir.path).string();
        std::string save = std::filesystem::canonical(saves.path).string();
        fs::setOutsideFolders({game, save});
        scope.dir.mkdir("Save");
        scope.dir.write("Save/Old.png", "old");
        elsewhere.write("victim", "keep");
        std::filesystem::create_directory_symlink(elsewhere.path, scope.dir.file("out"));
        std::filesystem::create_directory_symlink(scope.dir.file("Save"), scope.dir.file("inside"));
        std::filesystem::create_symlink(elsewhere.file("victim"), scope.dir.file("Save/link.png"));
    }
};

TEST(WritePaths, NamesBelowTheAllowedFolders) {
    WriteFixture f;
    CurrentFolder here(f.game);
    std::string save = std::filesystem::canonical(f.saves.path).string();
    const struct {
        std::string asked;
        std::string wanted;                 // empty: refused
    } cases[] = {
        {"pic.png", f.game + "/pic.png"},
        {"save\\old.png", f.game + "/Save/Old.png"},             // case as on disk
        {"SAVE\\new.png", f.game + "/Save/new.png"},
        {"save\\a\\b\\c\\", f.game + "/Save/a/b/c"},              // folders still to be made
        {".\\save\\.\\x.png", f.game + "/Save/x.png"},
        {"save\\..\\x.png", f.game + "/x.png"},
        {"inside\\x.png", f.game + "/Save/x.png"},                // a link that stays inside
        {"save\\link.png", f.game + "/Save/link.png"},            // the link itself, replaced by rename
        {f.game + "/Save/x.png", f.game + "/Save/x.png"},
        {save + "/thumb.png", save + "/thumb.png"},
        {"..\\victim", ""},
        {"..\\..\\victim", ""},
        {"save\\..\\..\\victim", ""},
        {"out\\victim", ""},                                      // a link out of the game folder
        {"out\\new\\x", ""},
        {f.elsewhere.file("victim"), ""},
        {f.game + "x/victim", ""},                                // only begins like the game folder
        {"save\\a\\..\\..\\..\\victim", ""},                      // ".." in a folder still to be made
        {"save\\a\\.\\x", ""},
        {"", ""},
        {".", ""},
        {"save\\..", ""},
        {f.game, ""},                                             // the allowed folder itself
        {"/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fs::writablePath(c.asked), c.wanted) << c.asked;
}

TEST(WritePaths, RelativeNamesFollowTheCurrentFolder) {
    WriteFixture f;
    {
        CurrentFolder there(f.game + "/Save");
        EXPECT_EQ(fs::writablePath("x.png"), f.game + "/Save/x.png");
        EXPECT_EQ(fs::writablePath("..\\x.png"), f.game + "/x.png");
    }
    CurrentFolder away(f.elsewhere.path);
    EXPECT_EQ(fs::writablePath("victim"), "");
    EXPECT_EQ(fs::writablePath("sub\\x"), "");
}

TEST(WritePaths, GameCodePageNamesBecomeNamesOnDisk) {
    WriteFixture f;
    CurrentFolder here(f.game);
    f.scope->host.gameCodePage = fs::CODE_PAGE_SHIFT_JIS;
    // "セーブ" in code page 932, a folder that exists in UTF-8 on disk
    f.scope.dir.mkdir("\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96");
    EXPECT_EQ(fs::writablePath("\x83\x5A\x81\x5B\x83\x75\\a.png"),
              f.game + "/\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96/a.png");
}

}  // namespace
