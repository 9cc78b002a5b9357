// The zethra program run as a process, headless: exit codes, error lines, frame dumps, /info and
// the instance guards, games that run side by side, the scripted close and the restart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "host/host.h"
#include "platform/platformTestSupport.h"
#include "support/gameFiles.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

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

// Compiles one script (main.zs) into a game folder; zethra.ini gets the extra settings.
void compileGame(const testsupport::TempDir& out, const std::string& script, const std::string& settings = "") {
    testsupport::TempDir src;
    src.write("project.ini", "title = Program test\nwidth = 320\nheight = 240\ngameId = PROGRAM-TEST\n");
    src.write("main.zs", script);
    std::string errors;
    ASSERT_EQ(ztcom::compileProject(src.path, out.path, ztcom::Options(), errors), 0) << errors;
    if (!settings.empty())
        out.write("zethra.ini", testsupport::readFile(out.file("zethra.ini")) + settings);
}

// A game that writes "running" and its first six command-line arguments into its debug log as
// soon as it starts, then waits for ever (the test ends it).
const char* const RUNS_FOR_EVER =
    "SYSTEM_START:\n"
    "    SYSTEM_CALL function=52 s1=\"running \" + $commandArg[1] + \" \" + $commandArg[2] + \" \" + $commandArg[3] + "
    "\" \" + $commandArg[4] + \" \" + $commandArg[5] + \" \" + $commandArg[6]\n"
    "    loop\n"
    "        WAIT frames=1000\n"
    "    endloop\n";

// The data lines of a debug log (the header block and blank lines left out).
std::vector<std::string> logLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string text = testsupport::readFile(path), line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind("running ", 0) == 0 || line.rfind("close ", 0) == 0 || line.rfind("ended", 0) == 0)
            lines.push_back(line);
        line.clear();
    }
    return lines;
}

// Waits until the file holds `text` (true) or the process has ended first (false; its status is
// kept in endStatus). No time limit: a copy that never gets there is caught by the test timeout.
bool waitForText(const std::string& path, const std::string& text, Process& p, int& endStatus) {
    for (;;) {
        if (testsupport::readFile(path).find(text) != std::string::npos) return true;
        if (waitpid(p.pid, &endStatus, WNOHANG) == p.pid) {
            p.pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Whether the process is still running (it is not reaped).
bool stillRunning(const Process& p) {
    int status = 0;
    return p.pid > 0 && waitpid(p.pid, &status, WNOHANG) == 0;
}

void endProcess(Process& p) {
    if (p.pid <= 0) return;
    kill(p.pid, SIGKILL);
    int status = 0;
    waitpid(p.pid, &status, 0);
    p.pid = -1;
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

TEST(Program, SecondStartOfTheSameGameEndsWithoutRunningIt) {
    testsupport::TempDir game, runtime, logs;
    compileGame(game, RUNS_FOR_EVER);
    const std::string log = game.file("debuglog.txt");
    // the first copy runs on the real clock; the second is started once the first runs its script
    Process first = start(logs, runtime.path, "first", {"--game", game.path, "--headless", "--frames", "7200"});
    int endStatus = 0;
    ASSERT_TRUE(waitForText(log, "running ", first, endStatus)) << "the first copy ended with " << endStatus << ": "
                                                                << testsupport::readFile(logs.file("first.err"));
    // had the second copy run the game, it would have written its own arguments into the log
    RunResult second = finish(start(logs, runtime.path, "second",
                                    {"--game", game.path, "--headless", "--virtual-clock", "--frames", "50"}));
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(logLines(log), std::vector<std::string>{"running --game " + game.path + " --headless --frames 7200 "});
    EXPECT_TRUE(stillRunning(first)) << "the second start must not end the first";
    endProcess(first);
}

TEST(Program, SecondStartAsksTheFirstToCloseWhenTheGameSaysSo) {
    testsupport::TempDir game, runtime, logs;
    compileGame(game, RUNS_FOR_EVER, "closeRunningCopy = 1\n");
    const std::string log = game.file("debuglog.txt");
    Process first = start(logs, runtime.path, "first", {"--game", game.path, "--headless", "--frames", "7200"});
    int endStatus = 0;
    ASSERT_TRUE(waitForText(log, "running ", first, endStatus)) << "the first copy ended with " << endStatus << ": "
                                                                << testsupport::readFile(logs.file("first.err"));
    RunResult second = finish(start(logs, runtime.path, "second",
                                    {"--game", game.path, "--headless", "--virtual-clock", "--frames", "50"}));
    EXPECT_EQ(second.status, 0) << second.err;
    // the first copy ends normally on the request (it would otherwise run for two minutes)
    RunResult firstRun = finish(first);
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    EXPECT_EQ(logLines(log), std::vector<std::string>{"running --game " + game.path + " --headless --frames 7200 "});
}

TEST(Program, TwoGamesRunSideBySide) {
    // game a waits for ever; game b starts while a runs its script, writes its line and ends. A
    // copy that took b for a would only bring a forward and end without running b's script.
    testsupport::TempDir gameA, gameB, runtime, logs;
    compileGame(gameA, RUNS_FOR_EVER);
    compileGame(gameB, "SYSTEM_START:\n    SYSTEM_CALL function=52 s1=\"running b\"\n    EXIT\n");
    Process pa = start(logs, runtime.path, "a", {"--game", gameA.path, "--headless", "--frames", "7200"});
    int endStatus = 0;
    ASSERT_TRUE(waitForText(gameA.file("debuglog.txt"), "running ", pa, endStatus))
        << "a ended with " << endStatus << ": " << testsupport::readFile(logs.file("a.err"));
    RunResult rb = finish(start(logs, runtime.path, "b", {"--game", gameB.path, "--headless", "--virtual-clock", "--frames", "60"}));
    EXPECT_EQ(rb.status, 0) << rb.err;
    EXPECT_EQ(rb.err, "");
    EXPECT_EQ(logLines(gameB.file("debuglog.txt")), std::vector<std::string>{"running b"});
    EXPECT_EQ(logLines(gameA.file("debuglog.txt")), std::vector<std::string>{"running --game " + gameA.path + " --headless --frames 7200 "});
    EXPECT_TRUE(stillRunning(pa)) << "a keeps running beside b";
    endProcess(pa);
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

TEST(Program, ScriptedCloseReachesTheScript) {
    // the main window's close mode is 0 (no script command changes it yet): each close command
    // sets $closeRequest; this game refuses the first close and ends at the second
    Game g;
    compileGame(g.game, "global int closes = 0\n"
                        "SYSTEM_START:\n"
                        "    loop\n"
                        "        if $closeRequest != 0\n"
                        "            closes += 1\n"
                        "            $closeRequest = 0\n"
                        "            SYSTEM_CALL function=52 s1=\"close \" + closes + \" seen in frame \" + $frameCounter\n"
                        "            if closes == 2\n"
                        "                SYSTEM_CALL function=52 s1=\"ended\"\n"
                        "                EXIT\n"
                        "            endif\n"
                        "        endif\n"
                        "        WAIT frames=1\n"
                        "    endloop\n");
    g.game.write("input.txt", "# close at frame 5, then again at frame 9\n5 close 0\n9 close 0\n");
    RunResult r = g.run({"--frames", "20", "--input", g.game.file("input.txt"), "--dump-frame", "20=" + g.logs.file("f20.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    // an event of frame N is seen by the scripts of frame N
    const std::vector<std::string> expected = {"close 1 seen in frame 5", "close 2 seen in frame 9", "ended"};
    EXPECT_EQ(logLines(g.game.file("debuglog.txt")), expected);
    // the run ended at the second close, before the frame limit
    EXPECT_EQ(r.err, "zethra: the run ended before frame 20 was drawn; " + g.logs.file("f20.png") + " was not written\n");
}

// EXIT with restart starts the same program with the same arguments. The program here is this
// test program: run in-process, the engine starts it again, and the new process, finding the
// record file named in its environment, writes its executable and arguments there.
TEST(Program, RestartStartsTheSameProgramWithTheSameArguments) {
    if (const char* record = std::getenv("ZETHRA_TEST_RESTART_RECORD")) {
        // the restarted copy
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        ASSERT_GT(n, 0);
        std::string text(exe, size_t(n));
        text += '\n';
        text += testsupport::readFile("/proc/self/cmdline");
        testsupport::TempDir scratch;
        scratch.write("record", text);
        ASSERT_EQ(std::rename(scratch.file("record").c_str(), record), 0);
        return;
    }
    testsupport::TempDir game, runtime, out;
    compileGame(game, "SYSTEM_START:\n    EXIT restart=1\n");
    const std::string record = out.file("record");
    platformtest::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path.c_str());
    platformtest::ScopedEnv recordEnv("ZETHRA_TEST_RESTART_RECORD", record.c_str());
    platformtest::ScopedEnv filterEnv("GTEST_FILTER", "Program.RestartStartsTheSameProgramWithTheSameArguments");
    std::vector<std::string> args = {"zethra", "--game", game.path, "--headless", "--virtual-clock", "--frames", "30",
                                     "two words", "\xc3\xbc"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string before = platform::currentDirectory();
    EXPECT_EQ(host::runProgram(int(args.size()), argv.data()), 0);
    platform::setCurrentDirectory(before);
    // the restarted process is our child
    int status = -1;
    pid_t child = waitpid(-1, &status, 0);
    ASSERT_GT(child, 0) << "no process was started again";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string text = testsupport::readFile(record);
    size_t newline = text.find('\n');
    ASSERT_NE(newline, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, newline), platform::executablePath());
    std::string expectedLine;
    expectedLine = platform::executablePath() + '\0';
    for (size_t k = 1; k < args.size(); k++) expectedLine += args[k] + '\0';
    EXPECT_EQ(text.substr(newline + 1), expectedLine);
}
