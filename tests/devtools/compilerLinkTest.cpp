// Development mode: a game folder that is not packaged starts the compiler installed in it
// (system/ZTCom/ZTCom, here ztcom itself or a stand-in) and runs from the files it hands over
// through the shared blocks. Whole program runs, headless on the virtual clock; the last test
// calls the link in this process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/engine.h"
#include "devtools/compilerLink.h"
#include "platform/platform.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

constexpr const char* NOT_STARTED = "ZETHRAコンパイラを起動できませんでした。";
constexpr const char* NO_COMMUNICATION = "ZETHRAコンパイラとデータ通信が出来ませんでした。";

struct GameRun {
    int status = -1;
    std::string err, log;
};

// A source folder: project settings and one script that writes `line` to the debug log.
void writeSources(const testsupport::TempDir& dir, const std::string& line) {
    dir.write("project.ini", "title = Dev\nwidth = 320\nheight = 240\n");
    dir.write("main.zs", "SYSTEM_START:\n    SYSTEM_CALL function=52 s1=\"" + line + "\"\n    EXIT\n");
}

// Installs `compiler` as the folder's system/ZTCom/ZTCom (a link, as an author would).
void installCompiler(const testsupport::TempDir& dir, const std::string& compiler) {
    dir.mkdir("system/ZTCom");
    ASSERT_EQ(symlink(compiler.c_str(), dir.file("system/ZTCom/ZTCom").c_str()), 0);
}

GameRun runGame(const testsupport::TempDir& game) {
    testsupport::TempDir runtime, logs;
    GameRun r;
    r.status = testsupport::runProgramAndWait(
        {ZETHRA_BINARY, "--headless", "--virtual-clock", "--game", game.path, "--frames", "5"}, runtime.path,
        logs.file("err.txt"));
    r.err = testsupport::readFile(logs.file("err.txt"));
    r.log = testsupport::readFile(game.file("debuglog.txt"));
    return r;
}

// The compiled files of an earlier compile stay on disk and must not be what runs: the compiler's
// files are newer. Nothing is written to ztbin by the link.
TEST(CompilerLink, ASourceFolderCompilesInMemoryAndRuns) {
    testsupport::TempDir game;
    writeSources(game, "compiled earlier");
    std::string errors;
    ASSERT_EQ(ztcom::compileProject(game.path, game.path, ztcom::Options(), errors), 0) << errors;
    const std::string oldScript = testsupport::readFile(game.file("ztbin/ztt00000.zbn"));
    writeSources(game, "compiled by the link");
    ASSERT_NO_FATAL_FAILURE(installCompiler(game, ZTCOM_BINARY));
    const GameRun r = runGame(game);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.log.find("compiled by the link"), std::string::npos) << r.log << r.err;
    EXPECT_EQ(r.log.find("compiled earlier"), std::string::npos) << r.log;
    EXPECT_EQ(testsupport::readFile(game.file("ztbin/ztt00000.zbn")), oldScript);

    testsupport::TempDir fresh;
    writeSources(fresh, "never compiled to disk");
    ASSERT_NO_FATAL_FAILURE(installCompiler(fresh, ZTCOM_BINARY));
    const GameRun f = runGame(fresh);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.log.find("never compiled to disk"), std::string::npos) << f.log << f.err;
    EXPECT_NE(platform::pathKind(fresh.file("ztbin")), platform::PathKind::DIRECTORY);
}

// A game identifier of the project's own: the scripts are scrambled with it and the engine takes it
// from the settings the compiler hands over.
TEST(CompilerLink, TheProjectsGameIdentifierReachesTheEngine) {
    testsupport::TempDir game;
    writeSources(game, "own identifier");
    game.write("project.ini", "title = Dev\nwidth = 320\nheight = 240\ngameId = DEV-LINK-OWN-ID\n");
    ASSERT_NO_FATAL_FAILURE(installCompiler(game, ZTCOM_BINARY));
    const GameRun r = runGame(game);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.log.find("own identifier"), std::string::npos) << r.log << r.err;
    EXPECT_EQ(platform::pathKind(game.file("zethra.ini")), platform::PathKind::NONE);   // nothing written
}

TEST(CompilerLink, ACompileErrorEndsTheStartWithTheCompilersMessage) {
    testsupport::TempDir game;
    writeSources(game, "unused");
    game.write("main.zs", "SYSTEM_START:\n    SYSTEM_CALL function=52 s1=\"no end\n    EXIT\n");
    ASSERT_NO_FATAL_FAILURE(installCompiler(game, ZTCOM_BINARY));
    const GameRun r = runGame(game);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("zethra: message: ztcom: " + game.file("main.zs") + ":2: "), std::string::npos) << r.err;
    EXPECT_EQ(r.log, "");
}

// Without a compiler a folder that was compiled to disk runs from its files; one with nothing
// compiled shows the license notice and ends.
TEST(CompilerLink, WithoutACompiler) {
    testsupport::TempDir compiled, sourceOnly;
    writeSources(compiled, "from ztbin");
    std::string errors;
    ASSERT_EQ(ztcom::compileProject(compiled.path, compiled.path, ztcom::Options(), errors), 0) << errors;
    const GameRun c = runGame(compiled);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.log.find("from ztbin"), std::string::npos) << c.err;

    writeSources(sourceOnly, "unused");
    const GameRun s = runGame(sourceOnly);
    EXPECT_NE(s.status, 0);
    EXPECT_NE(s.err.find("error 100000: ■ライセンスについて"), std::string::npos) << s.err;
}

// Compilers that misbehave: the start ends, with the communication message where the blocks'
// contents do not fit; a size of 0 asks for a block of 16 bytes.
TEST(CompilerLink, CompilersThatMisbehave) {
    const struct {
        const char* mode;
        const char* message;                // expected on stderr, or "" for none at all
        const char* report;                 // the stand-in's report, or "" for none
    } cases[] = {
        {"early", "", ""},
        {"size0", "", "block2 16\n"},
        {"overrun", NO_COMMUNICATION, "block2 16\n"},
        {"count", NO_COMMUNICATION, "block2 10\n"},
        {"data", NO_COMMUNICATION, "block2 10\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        testsupport::TempDir game;
        writeSources(game, "unused");
        game.write("fake-mode.txt", c.mode);
        ASSERT_NO_FATAL_FAILURE(installCompiler(game, FAKE_COMPILER_BINARY));
        const GameRun r = runGame(game);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(testsupport::readFile(game.file("fake-report.txt")), c.report);
        if (*c.message) {
            EXPECT_NE(r.err.find(std::string("zethra: message: : ") + c.message), std::string::npos) << r.err;
        } else if (std::string(c.mode) == "early") {
            EXPECT_EQ(r.err, "");           // ends without a word
        }
    }
}

TEST(CompilerLink, ACompilerThatCannotStart) {
    testsupport::TempDir game;
    writeSources(game, "unused");
    game.write("system/ZTCom/ZTCom", "not a program");
    ASSERT_EQ(chmod(game.file("system/ZTCom/ZTCom").c_str(), 0644), 0);
    const GameRun r = runGame(game);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(std::string("zethra: message: : ") + NOT_STARTED), std::string::npos) << r.err;
}

// A block of the same name exists already (another link of this process, or one left over):
// the link does not use it and says it cannot talk to the compiler.
TEST(CompilerLink, AnExistingBlockNameIsNotUsed) {
    testsupport::EngineScope scope;
    testsupport::TempDir game;
    writeSources(game, "unused");
    ASSERT_NO_FATAL_FAILURE(installCompiler(game, ZTCOM_BINARY));
    scope->host.gameFolder = game.path + "/";
    platform::SharedMemory taken;
    ASSERT_EQ(platform::createSharedMemory(devtools::linkBlockName(std::to_string(getpid())), 16, taken), 0);
    testing::internal::CaptureStderr();
    const int rc = devtools::compilerLink();
    const std::string err = testing::internal::GetCapturedStderr();
    platform::closeSharedMemory(taken, true);
    EXPECT_EQ(rc, -1);
    EXPECT_NE(err.find(NO_COMMUNICATION), std::string::npos) << err;
    EXPECT_TRUE(scope->fs.compilerFiles.empty());
}

}  // namespace
