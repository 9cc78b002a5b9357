// The pack appended to the executable: detection from the built size, mounting it alone, and
// whole games run by the zethra program from a pack in the game folder and from an appended pack.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fs/packTestSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

using packtest::makePack;

// A fake program image of imageSize bytes, then "ZTER", the preview and the pack.
std::vector<uint8_t> appended(size_t imageSize, const std::vector<uint8_t>& pack, const std::string& preview = "") {
    std::vector<uint8_t> out(imageSize, 0x90);
    uint8_t block[16] = {'Z', 'T', 'E', 'R'};
    fs::writeLe32(block + 4, static_cast<uint32_t>(16 + preview.size()));
    fs::writeLe32(block + 8, static_cast<uint32_t>(preview.size()));
    out.insert(out.end(), block, block + 16);
    out.insert(out.end(), preview.begin(), preview.end());
    out.insert(out.end(), pack.begin(), pack.end());
    return out;
}

TEST(PackAppended, FoundAfterTheBuiltSizeAndMountedAlone) {
    testsupport::EngineScope scope;
    scope.dir.write("game.bin", appended(4096, makePack({{"ztbin\\x.zbn", "from the program"}}), "BMpreview"));
    scope.dir.write("loose.zpf", makePack({{"loose.txt", "not mounted"}}));
    EXPECT_TRUE(fs::programCarriesPackIn(scope.dir.file("game.bin"), 4096));
    EXPECT_EQ(scope->fs.appendedPackMode, 0) << "asking changes nothing";
    EXPECT_FALSE(fs::programCarriesPackIn(scope.dir.file("game.bin"), 4095)) << "one byte before the block";
    EXPECT_FALSE(fs::programCarriesPackIn(scope.dir.file("game.bin"), 4097));
    ASSERT_EQ(fs::detectAppendedPackIn(scope.dir.file("game.bin"), 4096), 1);
    EXPECT_EQ(scope->fs.appendedPackMode, 1);
    EXPECT_EQ(scope->fs.packagedMode, 1);
    EXPECT_EQ(scope->fs.packs.screenSaverBuild, 1);
    EXPECT_EQ(packtest::asText(scope->fs.packs.previewBitmap), "BMpreview");
    ASSERT_EQ(fs::mountPacks(), 0);
    EXPECT_EQ(packtest::load(scope.engine, "ztbin\\x.zbn"), "from the program");
    EXPECT_EQ(packtest::load(scope.engine, "loose.txt"), "<error 104060>");
    EXPECT_EQ(fs::packFileName(0), scope.dir.file("game.bin"));
}

TEST(PackAppended, ProgramsWithoutAnAppendedPack) {
    struct Case {
        const char* what;
        uint32_t builtSize;
        size_t fileSize;
        bool magic;
        int expected;
    };
    const Case cases[] = {
        {"recorded size 4: no appended data", 4, 5000, true, 0},
        {"recorded size equals the file length", 5000, 5000, false, 0},
        {"recorded size past the end", 9000, 5000, false, 0},
        {"no ZTER at the recorded size", 1000, 5000, false, 0},
        {"recorded size 0: a damaged program", 0, 5000, false, -1},
    };
    for (const Case& c : cases) {
        testsupport::EngineScope scope;
        std::vector<uint8_t> file(c.fileSize, 'x');
        scope.dir.write("game.bin", file);
        scope.dir.write("data.zpf", makePack({{"f.txt", "folder pack"}}));
        EXPECT_FALSE(fs::programCarriesPackIn(scope.dir.file("game.bin"), c.builtSize)) << c.what;
        EXPECT_EQ(fs::detectAppendedPackIn(scope.dir.file("game.bin"), c.builtSize), c.expected) << c.what;
        if (c.expected != 0) continue;
        EXPECT_EQ(scope->fs.appendedPackMode, 0) << c.what;
        ASSERT_EQ(fs::mountPacks(), 0) << c.what;
        EXPECT_EQ(packtest::load(scope.engine, "f.txt"), "folder pack") << c.what;
    }
    // the running test program carries no pack
    testsupport::EngineScope scope;
    EXPECT_FALSE(fs::programCarriesPack(platform::executablePath()));
    EXPECT_EQ(fs::detectAppendedPack(), 0);
}

TEST(PackAppended, AnAppendedBlockWithoutAPackIsReported) {
    testsupport::EngineScope scope;
    std::vector<uint8_t> bad = appended(100, std::vector<uint8_t>(64, 'q'));
    scope.dir.write("game.bin", bad);
    ASSERT_EQ(fs::detectAppendedPackIn(scope.dir.file("game.bin"), 100), 1);
    EXPECT_EQ(fs::mountPacks(), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 104120);
}

// ---- whole games run by the program

struct GameRun {
    int status = -1;
    std::string err;
};

// Runs a game to its end (the frame limit only guards against a game that never ends).
GameRun runGame(const std::string& program, const std::string& gameFolder, const testsupport::TempDir& scratch) {
    std::string command = "XDG_RUNTIME_DIR=" + scratch.path + " " + program + " --game " + gameFolder +
                          " --headless --virtual-clock --frames 600 2>" + scratch.file("err.txt");
    int rc = std::system(command.c_str());
    GameRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = testsupport::readFile(scratch.file("err.txt"));
    return r;
}

// The compiled hello example (it greets three times into the debug log, then ends with EXIT),
// packed by the tool.
std::string packedGame(const testsupport::TempDir& work) {
    testsupport::TempDir source;
    std::string err;
    EXPECT_EQ(ztcom::compileProject(std::string(ZETHRA_SOURCE_DIR) + "/examples/hello", source.path,
                                    ztcom::Options(), err), 0) << err;
    std::remove(source.file("zethra.ini").c_str());   // only the compiled files go into the pack
    ztpack::CreateOptions options;
    options.recovery = true;
    EXPECT_EQ(ztpack::createPack(work.file("game.zpf"), source.path, options, err), 0) << err;
    return work.file("game.zpf");
}

TEST(PackAppended, GameRunsFromAPackInTheGameFolder) {
    testsupport::TempDir game, scratch;
    std::string pack = packedGame(game);
    game.mkdir("pac");
    ASSERT_EQ(std::rename(pack.c_str(), game.file("pac/game.zpf").c_str()), 0);
    GameRun r = runGame(ZETHRA_BINARY, game.path, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(testsupport::readFile(game.file("debuglog.txt")).find("hello: done after 3 greetings"),
              std::string::npos) << "the packed game ran to its EXIT";
    std::remove(game.file("debuglog.txt").c_str());
    // two packs with the same names stop the start with 104150
    ASSERT_EQ(std::system(("cp " + game.file("pac/game.zpf") + " " + game.file("again.zpf")).c_str()), 0);
    r = runGame(ZETHRA_BINARY, game.path, scratch);
    EXPECT_EQ(r.status, 1) << "the start failed, though 104150 does not stop by itself";
    EXPECT_NE(r.err.find("zethra: error 104150: "), std::string::npos) << r.err;
}

TEST(PackAppended, GameRunsAppendedToTheProgram) {
    testsupport::TempDir work, empty, scratch;
    std::string pack = packedGame(work);
    std::string err;
    ASSERT_EQ(ztpack::appendPack(ZETHRA_BINARY, pack, work.file("game"), "", err), 0) << err;
    GameRun r = runGame(work.file("game"), empty.path, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(testsupport::readFile(empty.file("debuglog.txt")).find("hello: done after 3 greetings"),
              std::string::npos) << "the appended game ran to its EXIT";
    std::remove(empty.file("debuglog.txt").c_str());
    // appending again replaces the pack instead of stacking a second one
    ASSERT_EQ(ztpack::appendPack(work.file("game"), pack, work.file("game2"), "", err), 0) << err;
    EXPECT_EQ(testsupport::readFile(work.file("game2")), testsupport::readFile(work.file("game")));
    // the plain program finds nothing in the empty folder: neither packed, nor compiled, nor a
    // compiler to compile it (development mode shows the license notice then)
    r = runGame(ZETHRA_BINARY, empty.path, scratch);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("zethra: error 100000: "), std::string::npos) << r.err;
}

}  // namespace
