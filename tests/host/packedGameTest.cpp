// Whole games made with the real tools and run by the real program: a game compiled for its own
// identifier and packed with ztpack, the same game appended to the program and started from another
// folder without --game, and a game whose identifier does not match its compiled scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "support/testSupport.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

constexpr const char* GAME_ID = "MY-OWN-GAME";
constexpr const char* LOG_LINE = "own identifier: ran";

struct ProcessRun {
    int status = -1;
    std::string err;
};

// Runs `command` in the folder `cwd` (our temporary paths need no quoting); stderr is kept.
ProcessRun runIn(const std::string& cwd, const std::string& command, const TempDir& scratch) {
    const std::string line = "cd " + cwd + " && XDG_RUNTIME_DIR=" + scratch.path + " " + command + " >/dev/null 2>" +
                             scratch.file("err.txt");
    int rc = std::system(line.c_str());
    ProcessRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = readFile(scratch.file("err.txt"));
    return r;
}

std::string headless(const std::string& program) { return program + " --headless --virtual-clock --frames 600"; }

// A game compiled by ztcom for GAME_ID and packed by ztpack create into DIR/data.zpf: the pack holds
// ztbin/ and the zethra.ini the compiler wrote beside it.
struct PackedGame {
    TempDir src, compiled, game, scratch;
    PackedGame() {
        src.write("project.ini", std::string("title = Own identifier\nwidth = 320\nheight = 240\ngameId = ") + GAME_ID + "\n");
        src.write("main.zs", std::string("SYSTEM_START:\n    SYSTEM_CALL function=52 s1=\"") + LOG_LINE + "\"\n    EXIT\n");
        ProcessRun c = runIn(src.path, std::string(ZTCOM_BINARY) + " " + src.path + " -o " + compiled.path, scratch);
        EXPECT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(readFile(compiled.file("zethra.ini")), std::string("gameId = ") + GAME_ID + "\n");
        ProcessRun p = runIn(src.path, std::string(ZTPACK_BINARY) + " create " + game.file("data.zpf") + " " + compiled.path, scratch);
        EXPECT_EQ(p.status, 0) << p.err;
    }
};

TEST(PackedGame, FindsItsIdentifierInThePack) {
    PackedGame g;
    ASSERT_FALSE(HasFailure());
    ProcessRun r = runIn(g.scratch.path, headless(ZETHRA_BINARY) + " --game " + g.game.path, g.scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(readFile(g.game.file("debuglog.txt")).find(LOG_LINE), std::string::npos) << "the packed game ran";
}

// The game folder's own zethra.ini comes first: the right identifier runs, another one stops the
// start with 104020 naming it, before any script is read as damaged.
TEST(PackedGame, AnIdentifierThatDoesNotMatchIsNamed) {
    PackedGame g;
    ASSERT_FALSE(HasFailure());
    struct Case {
        std::string settings;
        int status;
    } cases[] = {
        {std::string("gameId = ") + GAME_ID + "\n", 0},
        {"gameId = SOMEONE-ELSE\n", 3},
        {"# no identifier: the default one\n", 3},
    };
    for (const Case& c : cases) {
        g.game.write("zethra.ini", c.settings);
        std::remove(g.game.file("debuglog.txt").c_str());
        ProcessRun r = runIn(g.scratch.path, headless(ZETHRA_BINARY) + " --game " + g.game.path, g.scratch);
        EXPECT_EQ(r.status, c.status) << c.settings << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << c.settings;
            EXPECT_NE(readFile(g.game.file("debuglog.txt")).find(LOG_LINE), std::string::npos) << c.settings;
            continue;
        }
        EXPECT_NE(r.err.find("zethra: error 104020: "), std::string::npos) << c.settings << r.err;
        EXPECT_EQ(r.err.find("104010"), std::string::npos) << c.settings << r.err;
        const std::string named = c.settings.find("SOMEONE-ELSE") != std::string::npos ? "[SOMEONE-ELSE]" : "[ZETHRA]";
        EXPECT_NE(r.err.find(named), std::string::npos) << c.settings << r.err;
    }
}

// A program that carries its pack holds its game: started from another folder without --game, it
// runs from its own folder (its debug log lands there); --game still decides when given, and the
// plain program without a pack takes the current folder.
TEST(PackedGame, TheOneFileProgramIsItsOwnGameFolder) {
    PackedGame g;
    ASSERT_FALSE(HasFailure());
    TempDir dist, elsewhere;
    ProcessRun a = runIn(g.scratch.path,
                  std::string(ZTPACK_BINARY) + " append " + ZETHRA_BINARY + " " + g.game.file("data.zpf") + " " +
                      dist.file("onefile"),
                  g.scratch);
    ASSERT_EQ(a.status, 0) << a.err;

    ProcessRun r = runIn(elsewhere.path, headless(dist.file("onefile")), g.scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(readFile(dist.file("debuglog.txt")).find(LOG_LINE), std::string::npos) << "the log beside the program";
    EXPECT_EQ(readFile(elsewhere.file("debuglog.txt")), "") << "nothing where the player stood";

    std::remove(dist.file("debuglog.txt").c_str());
    r = runIn(g.scratch.path, headless(dist.file("onefile")) + " --game " + elsewhere.path, g.scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(elsewhere.file("debuglog.txt")).find(LOG_LINE), std::string::npos) << "--game decides";
    EXPECT_EQ(readFile(dist.file("debuglog.txt")), "");

    // the plain program carries nothing: the current folder is the game folder
    r = runIn(g.game.path, headless(ZETHRA_BINARY), g.scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(g.game.file("debuglog.txt")).find(LOG_LINE), std::string::npos);
}

}  // namespace
