// Processes: the executable's path, starting programs without a shell, missing programs, reaping
// of ended children, and the desktop opener's single argument.
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platformTestSupport.h"
#include "support/testSupport.h"

namespace {

// Waits until every started child has ended and been reaped. No time limit (a busy machine may
// be slow to run them): children that never end are caught by the test timeout.
bool waitForChildren() {
    while (platform::runningChildCount() != 0) usleep(10000);
    return true;
}

TEST(Process, ExecutablePathIsThisProgram) {
    std::string path = platform::executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(path.find("test_platform"), std::string::npos) << path;
}

TEST(Process, SpawnedChildrenAreReaped) {
    for (int i = 0; i < 5; i++) ASSERT_EQ(platform::spawnProcess("/bin/true", {}), 0);
    ASSERT_TRUE(waitForChildren());
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);   // no zombie left behind
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, MissingProgramsFail) {
    EXPECT_EQ(platform::spawnProcess("/nonexistent/zethra-program", {}), -ENOENT);
    EXPECT_EQ(platform::spawnProcess("zethra-no-such-program", {"x"}), -ENOENT);
    EXPECT_EQ(platform::spawnProcess("", {}), -ENOENT);
}

TEST(Process, ArgumentsReachTheProgramVerbatim) {
    testsupport::TempDir dir;
    std::string odd = dir.file("a b; touch injected $(x) *");
    ASSERT_EQ(platform::spawnProcess("touch", {odd}), 0);
    ASSERT_TRUE(waitForChildren());
    std::vector<std::string> names;
    ASSERT_EQ(platform::listDirectory(dir.path, names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"a b; touch injected $(x) *"});
}

TEST(Process, DesktopOpenerGetsOneArgument) {
    testsupport::TempDir dir;
    dir.write("xdg-open", std::string_view("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> \"$ZETHRA_TEST_OUT\"\n"));
    ASSERT_EQ(chmod(dir.file("xdg-open").c_str(), 0755), 0);
    platformtest::ScopedEnv path("PATH", (dir.path + ":/usr/bin:/bin").c_str());
    platformtest::ScopedEnv out("ZETHRA_TEST_OUT", dir.file("out.txt").c_str());
    ASSERT_EQ(platform::openWithDesktop("https://example.invalid/a b?c=1&d=2"), 0);
    ASSERT_TRUE(waitForChildren());
    ASSERT_EQ(platform::openWithDesktop("-v; rm -rf x"), 0);
    ASSERT_TRUE(waitForChildren());
    EXPECT_EQ(testsupport::readFile(dir.file("out.txt")), "[https://example.invalid/a b?c=1&d=2]\n[./-v; rm -rf x]\n");
    EXPECT_EQ(platform::openWithDesktop(""), -EINVAL);
}

}  // namespace
