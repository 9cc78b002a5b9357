// The author's game (tests/ztcom/data/authorGame): written first with commands, labels and if
// (before/), then with dialogue lines, menus, named parameters, a list and for (after/). Both are
// compiled and run headless on the virtual clock with the same keys; their debug logs must match
// line for line, and the rewrite must be at least a third shorter.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

const std::string DATA = std::string(ZETHRA_SOURCE_DIR) + "/tests/ztcom/data/authorGame/";

// Compiles SRC into a fresh game folder, runs it with the input file and returns its debug log
// without the three header lines (they carry the run's time).
std::string runGame(const std::string& version, std::string& errors) {
    testsupport::TempDir game, runtime, logs;
    if (ztcom::compileProject(DATA + version, game.path, {}, errors) < 0) return {};
    const std::string errPath = logs.file("run.err");
    int rc = testsupport::runProgramAndWait({ZETHRA_BINARY, "--game", game.path, "--headless", "--virtual-clock", "--frames", "200",
                                             "--input", DATA + "before/input.txt"},
                                            runtime.path, errPath);
    if (rc != 0) errors += "the engine ended with status " + std::to_string(rc) + ": " + testsupport::readFile(errPath);
    std::string log = testsupport::readFile(game.file("debuglog.txt"));
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    for (int k = 0; k < 3; k++) log.erase(0, log.find('\n') + 1);
    return log;
}

size_t lines(const std::string& path) {
    std::string text = testsupport::readFile(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(AuthorGame, TheRewriteBehavesTheSameAndIsAThirdShorter) {
    std::string errors;
    std::string before = runGame("before", errors);
    ASSERT_EQ(errors, "");
    std::string after = runGame("after", errors);
    ASSERT_EQ(errors, "");
    // the whole week was played: every choice was answered, the route and the ending recorded
    EXPECT_NE(before.find("[route aoi]\n"), std::string::npos) << before;
    EXPECT_NE(before.find("ending: aoi good\n== The End ==\n"), std::string::npos) << before;
    EXPECT_EQ(after, before);
    size_t old = lines(DATA + "before/main.zs"), rewritten = lines(DATA + "after/main.zs");
    EXPECT_GE(old, 340u);
    EXPECT_LE(rewritten * 3, old * 2) << rewritten << " lines against " << old;
}

}  // namespace
