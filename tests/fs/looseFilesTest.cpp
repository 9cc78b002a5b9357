// Loose files: case-insensitive lookup per path component, leading separators and the absolute
// names of outside folders, folders, the listing cache and double-byte names.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/fs.h"
#include "support/testSupport.h"

namespace {

std::string withBackslashes(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

TEST(LooseFiles, CaseInsensitivePerComponent) {
    const struct {
        const char* onDisk;
        const char* asked;
    } cases[] = {
        {"bg/sky.png", "BG\\Sky.PNG"},
        {"Bg/SKY.png", "BG\\Sky.PNG"},
        {"Bg/SKY.png", "bg\\sky.png"},
        {"a/B/c/D.txt", "A\\b\\C\\d.TXT"},
        {"ztbin/ztc.zbn", "ztbin\\ztc.zbn"},
        {"top.dat", "TOP.DAT"},
    };
    for (const auto& c : cases) {
        testsupport::EngineScope scope;
        scope.dir.write(c.onDisk, "x");
        EXPECT_EQ(fs::looseFilePath(c.asked), scope.dir.file(c.onDisk)) << c.asked;
        EXPECT_EQ(fs::looseFilePath(std::string(c.asked) + "x"), "") << c.asked;
    }
}

TEST(LooseFiles, ExactNamePreferred) {
    testsupport::EngineScope scope;
    scope.dir.write("Sky.png", "upper");
    scope.dir.write("sky.png", "lower");
    scope.dir.write("SKY.png", "caps");
    EXPECT_EQ(fs::looseFilePath("sky.png"), scope.dir.file("sky.png"));
    EXPECT_EQ(fs::looseFilePath("Sky.png"), scope.dir.file("Sky.png"));
    EXPECT_EQ(fs::looseFilePath("SKY.png"), scope.dir.file("SKY.png"));
    // no exact match: the smallest name in byte order answers, whatever order the folder lists
    EXPECT_EQ(fs::looseFilePath("sKY.PNG"), scope.dir.file("SKY.png"));
}

TEST(LooseFiles, FoldersAreNotFiles) {
    testsupport::EngineScope scope;
    scope.dir.mkdir("data.bin");
    scope.dir.mkdir("Music");
    scope.dir.write("plain", "x");
    EXPECT_EQ(fs::looseFilePath("data.bin"), "");
    EXPECT_EQ(fs::looseFilePath("DATA.BIN"), "");
    EXPECT_EQ(fs::looseFilePath("music"), "");
    EXPECT_EQ(fs::looseFilePath("plain\\x"), "");      // a file is not a folder either
    EXPECT_EQ(fs::looseFilePath("plain\\"), "");
    EXPECT_EQ(fs::looseFilePath(""), "");
    EXPECT_EQ(fs::looseFilePath("\\"), "");
}

TEST(LooseFiles, DotSegmentsAndDoubledSeparators) {
    testsupport::EngineScope scope;
    scope.dir.write("Bg/Sky.png", "x");
    EXPECT_EQ(fs::looseFilePath("bg\\\\.\\sky.png"), scope.dir.file("Bg/Sky.png"));
    EXPECT_EQ(fs::looseFilePath("bg/sky.png"), scope.dir.file("Bg/Sky.png"));   // '/' works as well
}

TEST(LooseFiles, LeadingSeparatorsNameGameFiles) {
    testsupport::EngineScope scope;
    scope.dir.write("Bg/Sky.png", "x");
    for (const char* name : {"\\bg\\sky.png", "/bg/sky.png", "\\\\bg\\sky.png", "/\\BG/SKY.PNG", "bg\\sky.png"})
        EXPECT_EQ(fs::looseFilePath(name), scope.dir.file("Bg/Sky.png")) << name;
    // a separator on its own names nothing
    EXPECT_EQ(fs::looseFilePath("\\"), "");
    EXPECT_EQ(fs::looseFilePath("//"), "");
}

TEST(LooseFiles, AbsoluteNamesInOutsideFolders) {
    testsupport::EngineScope scope;
    testsupport::TempDir saves;
    saves.write("Save/Thumb01.png", "x");
    std::string wanted = saves.file("Save/Thumb01.png");
    std::string lowered = wanted;
    fs::lowercasePath(lowered);                    // the file layer lower-cases script names
    // not an outside folder: the name is looked for in the game folder
    EXPECT_EQ(fs::looseFilePath(wanted), "");
    scope.dir.write(wanted.substr(1), "in the game");
    EXPECT_EQ(fs::looseFilePath(wanted), scope.dir.file(wanted.substr(1)));

    fs::setOutsideFolders({"save\\", "", withBackslashes(saves.path)});   // relative and empty entries skipped
    ASSERT_EQ(scope->fs.outsideFolders, std::vector<std::string>{saves.path + "/"});
    EXPECT_EQ(fs::looseFilePath(wanted), wanted);
    EXPECT_EQ(fs::looseFilePath(withBackslashes(wanted)), wanted);
    EXPECT_EQ(fs::looseFilePath(withBackslashes(lowered)), wanted);
    // the same name without the leading separator is looked for in the game folder
    EXPECT_EQ(fs::looseFilePath(wanted.substr(1)), scope.dir.file(wanted.substr(1)));
    // a folder whose name only begins like the outside folder is not in it
    EXPECT_EQ(fs::looseFilePath(saves.path + "x/Save/Thumb01.png"), "");
}

TEST(LooseFiles, ListingIsRefreshedAfterAMissInALaterFrame) {
    testsupport::EngineScope scope;
    scope.dir.write("bg/a.png", "x");
    EXPECT_EQ(fs::looseFilePath("BG\\A.PNG"), scope.dir.file("bg/a.png"));
    scope.dir.write("bg/New.png", "x");
    // the same frame trusts the listing it read
    EXPECT_EQ(fs::looseFilePath("bg\\new.png"), "");
    ++scope->platform.frameNumber;
    EXPECT_EQ(fs::looseFilePath("bg\\new.png"), scope.dir.file("bg/New.png"));

    scope.dir.write("bg/Other.png", "x");
    EXPECT_EQ(fs::looseFilePath("bg\\other.png"), "");
    fs::forgetFolderListings();
    EXPECT_EQ(fs::looseFilePath("bg\\other.png"), scope.dir.file("bg/Other.png"));

    // a listed file that disappears is not reported as present
    std::filesystem::remove(scope.dir.file("bg/Other.png"));
    EXPECT_EQ(fs::looseFilePath("bg\\other.png"), "");
}

TEST(LooseFiles, SecondByteBackslashIsNotASeparator) {
    testsupport::EngineScope scope;
    // 0x95 0x5C is one double-byte character; the file keeps these bytes in its name
    scope.dir.write("dir/\x95\x5cX.txt", "x");
    EXPECT_EQ(fs::looseFilePath("DIR\\\x95\x5cx.txt"), scope.dir.file("dir/\x95\x5cX.txt"));
}

TEST(LooseFiles, CodePageNamesFindUtf8Files) {
    testsupport::EngineScope scope;
    scope->host.gameCodePage = 932;                 // the game code page names the file
    scope.dir.write("\xe8\xa1\xa8/Img.png", "x");    // UTF-8 folder name of the code-page name 95 5C
    EXPECT_EQ(fs::looseFilePath("\x95\x5c\\img.png"), scope.dir.file("\xe8\xa1\xa8/Img.png"));
}

TEST(LooseFiles, FindResourceKeepsThePath) {
    testsupport::EngineScope scope;
    scope.dir.write("Ztbin/ZTC.zbn", "x");
    fs::ResourceLookup lookup;
    EXPECT_EQ(fs::findResource(lookup, "ztbin\\ztc.zbn"), fs::LOOSE_FILE);
    EXPECT_EQ(lookup.source, fs::LOOSE_FILE);
    EXPECT_EQ(lookup.loosePath, scope.dir.file("Ztbin/ZTC.zbn"));
}

}  // namespace
