// The zethra program run as a process, headless: exit codes, error lines, frame dumps, /info and
// the instance guard.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/gameFiles.h"
#include "support/testSupport.h"

extern char** environ;

namespace {

// zte.zbn with the given entries.
std::string messageFile(std::initializer_list<std::pair<uint32_t, std::string>> entries) {
    std::string b("ZTE\0\0\0\0\0", 8);
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back(char(v >> (8 * i)));
    };
    put32(uint32_t(entries.size()));
    put32(0);
    for (const auto& [number, text] : entries) {
        put32(number);
        b += text;
        b.push_back('\0');
    }
    return b;
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

struct Process {
    pid_t pid = -1;
    std::string outPath, errPath;
};

// Starts zethra with the arguments; stdout and stderr go to files in dir; XDG_RUNTIME_DIR = runtime.
Process start(const testsupport::TempDir& dir, const std::string& runtime, const std::string& tag,
              std::vector<std::string> args) {
    Process p;
    p.outPath = dir.file(tag + ".out");
    p.errPath = dir.file(tag + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, p.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, p.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), ZETHRA_BINARY);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&p.pid, ZETHRA_BINARY, &actions, nullptr, argv.data(), envp.data()) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

RunResult finish(const Process& p) {
    RunResult r;
    int status = 0;
    if (p.pid > 0 && waitpid(p.pid, &status, 0) == p.pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = testsupport::readFile(p.outPath);
    r.err = testsupport::readFile(p.errPath);
    return r;
}

struct Game {
    testsupport::TempDir game, runtime, logs;
    Game() {
        testsupport::writeMinimalGame(game);
        game.write("ztbin/zte.zbn", messageFile({{900050, "x"}}));
    }
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--game", game.path, "--headless", "--virtual-clock"});
        return finish(start(logs, runtime.path, "run", args));
    }
};

}  // namespace

TEST(Program, RunsToTheFrameLimitAndEndsNormally) {
    Game g;
    RunResult r = g.run({"--frames", "30", "--dump-frame", "30=" + g.logs.file("f30.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string png = testsupport::readFile(g.logs.file("f30.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // width and height of the default game size in the IHDR chunk
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 800u);
    EXPECT_EQ(be32(20), 600u);
}

TEST(Program, TheBlankExampleStarts) {
    // the hand-made smallest game folder must stay complete as the engine asks for more files
    testsupport::TempDir runtime, logs;
    RunResult r = finish(start(logs, runtime.path, "blank",
                               {"--game", std::string(ZETHRA_SOURCE_DIR) + "/examples/blank", "--headless",
                                "--virtual-clock", "--frames", "5"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(Program, AFrameDumpTheRunNeverReachedIsReported) {
    Game g;
    RunResult r = g.run({"--frames", "5", "--dump-frame", "2=" + g.logs.file("f2.png"), "--dump-frame",
                         "9=" + g.logs.file("f9.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(testsupport::readFile(g.logs.file("f2.png")).size(), 24u);
    EXPECT_EQ(r.err, "zethra: the run ended before frame 9 was drawn; " + g.logs.file("f9.png") + " was not written\n");
}

TEST(Program, MissingMessageFileStopsWithErrorLine) {
    Game g;
    std::remove(g.game.file("ztbin/zte.zbn").c_str());
    RunResult r = g.run({"--frames", "10"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("zethra: error 104060: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zte.zbn"), std::string::npos) << r.err;
}

TEST(Program, InfoShowsTheLibraryNoticesWithoutAWindow) {
    Game g;
    RunResult r = g.run({"/info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("zethra: error 100000: "), std::string::npos) << r.err;
    for (const char* library : {"SDL", "zlib", "libpng", "libwebp", "Snappy", "libdeflate"})
        EXPECT_NE(r.err.find(library), std::string::npos) << library;
}

TEST(Program, BadCommandLineAndMissingGameFolder) {
    Game g;
    EXPECT_EQ(g.run({"--frames"}).status, 2);
    testsupport::TempDir logs, runtime;
    RunResult r = finish(start(logs, runtime.path, "x", {"--game", g.game.file("nope"), "--headless"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
}

TEST(Program, SecondStartOfTheSameGameEndsAtOnce) {
    Game g;
    // the first copy runs on the real clock for a few seconds
    Process first = start(g.logs, g.runtime.path, "first", {"--game", g.game.path, "--headless", "--frames", "300"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto begin = std::chrono::steady_clock::now();
    RunResult second = finish(start(g.logs, g.runtime.path, "second", {"--game", g.game.path, "--headless", "--frames", "100000"}));
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_LT(took, std::chrono::seconds(3));
    RunResult firstRun = finish(first);
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
}

TEST(Program, SecondStartAsksTheFirstToCloseWhenTheGameSaysSo) {
    Game g;
    g.game.write("zethra.ini", "closeRunningCopy = 1\n");
    // 3600 frames would take a minute on the real clock
    Process first = start(g.logs, g.runtime.path, "first", {"--game", g.game.path, "--headless", "--frames", "3600"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto begin = std::chrono::steady_clock::now();
    RunResult second = finish(start(g.logs, g.runtime.path, "second", {"--game", g.game.path, "--headless"}));
    RunResult firstRun = finish(first);
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(Program, TwoGamesRunSideBySide) {
    Game a, b;
    Process pa = start(a.logs, a.runtime.path, "a", {"--game", a.game.path, "--headless", "--frames", "60"});
    Process pb = start(a.logs, a.runtime.path, "b", {"--game", b.game.path, "--headless", "--frames", "60"});
    RunResult ra = finish(pa), rb = finish(pb);
    EXPECT_EQ(ra.status, 0) << ra.err;
    EXPECT_EQ(rb.status, 0) << rb.err;
}

TEST(Program, ThreadedFrameLoopRunsToTheLimitAndDumpsFrames) {
    for (bool virtualClock : {true, false}) {
        Game g;
        testsupport::ConfigFields config;
        config.threadedFrameLoop = 1;
        config.width = 320;
        config.height = 200;
        g.game.write("ztbin/ztcfg.zbn", testsupport::runtimeConfigFile(config));
        std::vector<std::string> args = {"--game", g.game.path, "--headless", "--frames", "20",
                                         "--dump-frame", "10=" + g.logs.file("f10.png")};
        if (virtualClock) args.push_back("--virtual-clock");
        RunResult r = finish(start(g.logs, g.runtime.path, "threaded", args));
        EXPECT_EQ(r.status, 0) << r.err;
        std::string png = testsupport::readFile(g.logs.file("f10.png"));
        ASSERT_GT(png.size(), 24u) << "virtual clock " << virtualClock;
        EXPECT_EQ(uint8_t(png[19]), 64);    // width 320 = 0x140
        EXPECT_EQ(uint8_t(png[23]), 200);   // height 200
    }
}

TEST(Program, ScriptedCloseWithConfirmation) {
    Game g;
    g.game.write("input.txt", "# close at frame 5; the confirmation is answered no, then yes at frame 9\n"
                              "5 close 0\n9 close 0\n");
    // the main window's close mode comes from the runtime configuration; by default it reports only
    RunResult r = g.run({"--frames", "20", "--input", g.game.file("input.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
}
