// The threads the engine starts (pixel workers, the frame thread): a thread that cannot be created
// leaves a smaller game that still starts and runs, with the 100010 warning; the threaded frame
// loop runs a script as the main thread does and hands each frame to the main thread.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/platform.h"
#include "support/gameFiles.h"
#include "support/scriptHarness.h"
#include "support/testSupport.h"

namespace {

// Counts the threads the engine asks for and refuses all of them from the n-th on.
constinit int threadsAllowed = 0;
constinit int threadsAsked = 0;
int startThreadUntilLimit(std::thread& out, std::function<void()> body) {
    threadsAsked++;
    if (threadsAllowed-- <= 0) return -EAGAIN;
    out = std::thread(std::move(body));
    return 0;
}

struct ThreadLimit {
    explicit ThreadLimit(int allowed) {
        threadsAllowed = allowed;
        threadsAsked = 0;
        platform::sys.startThread = startThreadUntilLimit;
    }
    ~ThreadLimit() { platform::resetSysCalls(); }
};

// Ten passes of one frame each, then the end.
constexpr const char* COUNTING_SCRIPT =
    "global int n = 0\n"
    "SYSTEM_START:\n"
    "    loop 10\n"
    "        n = n + 1\n"
    "        WAIT frames=1\n"
    "    endloop\n"
    "    EXIT\n";

TEST(Threads, AGameStartsWhenNoThreadCanBeCreated) {
    for (const char* settings : {"", "threadedFrameLoop = 1\n"}) {
        SCOPED_TRACE(*settings ? "threaded frame loop" : "frame steps on the main thread");
        testsupport::ScriptRunOptions options;
        options.projectSettings = settings;
        testsupport::ScriptRun run;
        {
            ThreadLimit none(0);
            ASSERT_TRUE(run.run(COUNTING_SCRIPT, options)) << run.report();
        }
        EXPECT_GT(threadsAsked, 0);
        EXPECT_TRUE(run.exitReached) << run.report();
        EXPECT_EQ(run.exitStatus, 0) << run.report();
        EXPECT_EQ(run.intVariable("n"), 10);
        ASSERT_FALSE(run.errorNumbers.empty());
        EXPECT_TRUE(std::all_of(run.errorNumbers.begin(), run.errorNumbers.end(), [](int n) { return n == 100010; }))
            << run.report();
        EXPECT_EQ(run.engine->host.renderWorkerCount, 1);
        EXPECT_EQ(run.engine->host.threadedFrameLoop, 0) << "the frame steps moved to the main thread";
    }
}

TEST(Threads, TheThreadedFrameLoopRunsTheScriptLikeTheMainThread) {
    uint64_t frames[2] = {};
    int64_t counted[2] = {};
    for (int threaded : {0, 1}) {
        testsupport::ScriptRunOptions options;
        if (threaded) options.projectSettings = "threadedFrameLoop = 1\n";
        testsupport::ScriptRun run;
        ASSERT_TRUE(run.run(COUNTING_SCRIPT, options)) << run.report();
        EXPECT_EQ(run.exitStatus, 0) << run.report();
        EXPECT_EQ(run.stderrText, "");
        EXPECT_EQ(run.engine->host.threadedFrameLoop, threaded);
        frames[threaded] = run.frames;
        counted[threaded] = run.intVariable("n");
    }
    EXPECT_EQ(counted[0], 10);
    EXPECT_EQ(counted[1], 10);
    EXPECT_EQ(frames[1], frames[0]);
}

// Runs zethra headless on the virtual clock and waits for it; its stderr, and its status in `status`.
std::string runHeadless(const testsupport::TempDir& logs, std::vector<std::string> args, int& status) {
    testsupport::TempDir runtime;
    const std::string errPath = logs.file("run.err");
    args.insert(args.begin(), {ZETHRA_BINARY, "--headless", "--virtual-clock"});
    status = testsupport::runProgramAndWait(std::move(args), runtime.path, errPath);
    return testsupport::readFile(errPath);
}

// On the virtual clock the frame thread never waits; the events of a frame must still be handled
// right after that frame, as on the main thread: a quit of frame 4 arrives before step 4 and ends
// the run after frame 3.
TEST(Threads, EventsAreHandledAfterEveryFrameOnTheVirtualClock) {
    for (int threaded : {0, 1}) {
        SCOPED_TRACE(threaded ? "threaded frame loop" : "frame steps on the main thread");
        testsupport::TempDir game, logs;
        testsupport::writeMinimalGame(game);
        testsupport::ConfigFields config;
        config.threadedFrameLoop = threaded;
        config.width = 128;
        config.height = 96;
        game.write("ztbin/ztcfg.zbn", testsupport::runtimeConfigFile(config));
        game.write("input.txt", "4 quit\n");
        int status = -1;
        std::string err = runHeadless(logs, {"--game", game.path, "--input", game.file("input.txt"), "--frames",
                                             "100000", "--dump-frame", "3=" + logs.file("f3.png"), "--dump-frame",
                                             "4=" + logs.file("f4.png")}, status);
        EXPECT_EQ(status, 0) << err;
        EXPECT_GT(testsupport::readFile(logs.file("f3.png")).size(), 24u) << err;
        EXPECT_EQ(err, "zethra: the run ended before frame 4 was drawn; " + logs.file("f4.png") + " was not written\n");
    }
}

}  // namespace
