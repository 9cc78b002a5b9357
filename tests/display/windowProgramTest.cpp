// The zethra program with a real window on the test display, in both frame-loop modes: the frame
// thread composes and the main thread presents and handles window events, every frame, also on the
// virtual clock where the frame thread never waits. A quit from the session (SIGTERM, which the
// display library turns into a quit event) must end the run long before its frame limit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "display/displayTestSupport.h"
#include "support/gameFiles.h"
#include "support/testSupport.h"


namespace {

constexpr const char* FRAME_LIMIT = "1000000";   // far more frames than the run may take

struct Child {
    pid_t pid = -1;
    std::string errPath;
};

// Starts zethra on the test display with stdout and stderr in files of `logs`.
Child startOnDisplay(const testsupport::TempDir& logs, const std::string& runtime, const std::string& display,
                     std::vector<std::string> args) {
    args.insert(args.begin(), ZETHRA_BINARY);
    Child r;
    r.errPath = logs.file("run.err");
    r.pid = displaytest::startOnDisplay(std::move(args), logs.file("run.out"), r.errPath, runtime, display);
    return r;
}

// Waits (bounded) until the file exists or the process has ended (then `ended` and `status` are
// set); true when the file is there.
bool waitForFile(const std::string& path, pid_t pid, bool& ended, int& status) {
    ended = false;
    for (int i = 0; i < 6000; i++) {
        if (access(path.c_str(), F_OK) == 0) return true;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            return access(path.c_str(), F_OK) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(WindowProgram, TheSessionsQuitIsHandledInBothFrameLoopModes) {
    std::string display = displaytest::testDisplay();
    ASSERT_FALSE(display.empty()) << "no X display for this test";
    for (int threaded : {0, 1}) {
        SCOPED_TRACE(threaded ? "threaded frame loop" : "frame steps on the main thread");
        testsupport::TempDir game, runtime, logs;
        testsupport::writeMinimalGame(game);
        testsupport::ConfigFields config;
        config.threadedFrameLoop = threaded;
        config.width = 128;
        config.height = 96;
        game.write("ztbin/ztcfg.zbn", testsupport::runtimeConfigFile(config));
        const std::string shown = logs.file("f5.png");
        Child run = startOnDisplay(logs, runtime.path, display,
                                 {"--game", game.path, "--virtual-clock", "--frames", FRAME_LIMIT, "--dump-frame",
                                  std::string("5=") + shown, "--dump-frame", std::string(FRAME_LIMIT) + "=" + logs.file("last.png")});
        ASSERT_GT(run.pid, 0);
        // the fifth frame was composed: the window is up and the loop runs
        bool ended = false;
        int status = -1;
        bool up = waitForFile(shown, run.pid, ended, status);
        if (!ended) {
            kill(run.pid, SIGTERM);
            ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
        }
        std::string err = testsupport::readFile(run.errPath);
        ASSERT_TRUE(up) << err;
        ASSERT_FALSE(ended) << "the run ended by itself before the quit\n" << err;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: the quit was not handled\n" << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        // the quit ended the run, not the frame limit, and no display call left the main thread
        EXPECT_EQ(err, std::string("zethra: the run ended before frame ") + FRAME_LIMIT + " was drawn; " +
                           logs.file("last.png") + " was not written\n");
        EXPECT_GT(testsupport::readFile(shown).size(), 24u);
    }
}

}  // namespace
