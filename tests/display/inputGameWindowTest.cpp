// Keys typed and clicks sent to a real window (xdotool on the test display) reach the script: the
// debug log shows the click in game coordinates and the key with its counter. The run is recorded
// with --record, and the recording replayed headless on the virtual clock gives the same debug
// log. Needs the sdl backend's input events and recording.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "display/displayTestSupport.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"


namespace {

// Starts a program on the test display with stdout and stderr in files of `logs`.
pid_t startProgram(std::vector<std::string> args, const testsupport::TempDir& logs, const std::string& name,
                   const std::string& runtime, const std::string& display) {
    return displaytest::startOnDisplay(std::move(args), logs.file(name + ".out"), logs.file(name + ".err"), runtime,
                                       display);
}

// Waits until the file holds `text` (bounded: 15 s, so that a broken run fails within the test's
// time limit); false when the process ended first or the bound passed.
bool waitForText(const std::string& path, const std::string& text, pid_t pid, bool& ended, int& status,
                 int bound = 1500) {
    for (int i = 0; i < bound; i++) {
        if (testsupport::readFile(path).find(text) != std::string::npos) return true;
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        if (ended) return testsupport::readFile(path).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Runs xdotool with these commands against the game's window and waits for it.
int xdotool(const std::vector<std::string>& commands, const testsupport::TempDir& logs, const std::string& runtime,
            const std::string& display) {
    std::vector<std::string> args = {"xdotool", "search", "--sync", "--name", "^InputWindowTest$"};
    args.insert(args.end(), commands.begin(), commands.end());
    pid_t pid = startProgram(args, logs, "xdotool", runtime, display);
    if (pid < 0) return -1;
    int status = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The lines of the game's own log (the header block left out).
std::string gameLines(const std::string& log) {
    std::string out, line;
    for (char c : log) {
        if (c == '\r') continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind("click ", 0) == 0 || line.rfind("key ", 0) == 0 || line.rfind("ready", 0) == 0) out += line + "\n";
        line.clear();
    }
    return out;
}

TEST(InputWindow, KeysAndClicksReachTheScriptAndTheRecordingReplays) {
    const std::string display = displaytest::testDisplay();
    ASSERT_FALSE(display.empty()) << "no X display for this test";
    testsupport::TempDir src, game, runtime, logs;
    src.write("project.ini", "title = InputWindowTest\nwidth = 320\nheight = 240\ngameId = INPUT-WINDOW-TEST\n");
    src.write("main.zs",
              "SYSTEM_START:\n"
              "    CG_LAYER name=\"dot/\" width=8 height=8 priority=1\n"
              "    SYSTEM_CALL function=52 s1=\"ready\"\n"
              "    loop\n"
              "        if $keyCounter1 == 1\n"
              "            CG_LAYER name=\"dot/\" x=$mouseX y=$mouseY\n"
              "            SYSTEM_CALL function=52 s1=\"click \" + str($mouseX) + \",\" + str($mouseY) + \" frame \" + "
              "str($frameCounter)\n"
              "        endif\n"
              "        if $lastKeyDown != 0\n"
              "            SYSTEM_CALL function=52 s1=\"key \" + str($lastKeyDown) + \" counter \" + str($keyCounter38) + "
              "\" frame \" + str($frameCounter)\n"
              "            if $lastKeyDown == 27\n"
              "                EXIT\n"
              "            endif\n"
              "            $lastKeyDown = 0\n"
              "        endif\n"
              "        WAIT frames=1\n"
              "    endloop\n");
    std::string errors;
    ASSERT_EQ(ztcom::compileProject(src.path, game.path, ztcom::Options(), errors), 0) << errors;
    const std::string log = game.file("debuglog.txt");
    const std::string recording = logs.file("rec.txt");
    pid_t pid = startProgram({ZETHRA_BINARY, "--game", game.path, "--frames", "1000000", "--record", recording,
                              "--dump-frame", "end=" + logs.file("window.png")},
                             logs, "zethra", runtime.path, display);
    ASSERT_GT(pid, 0);
    bool ended = false;
    int status = -1;
    const bool ready = waitForText(log, "ready", pid, ended, status);
    bool clicked = false, typed = false, escaped = false;
    if (ready) {
        // a click at client (50, 40): the window shows the image 1:1, so the game point is the same
        // the window may not be active yet when the game is ready (a click then starts nothing): a
        // few tries, each waiting for the click to show in the log
        for (int attempt = 0; attempt < 5 && !clicked && !ended; attempt++) {
            EXPECT_EQ(xdotool({"windowfocus", "--sync", "%1", "mousemove", "--window", "%1", "50", "40", "click", "1"},
                              logs, runtime.path, display),
                      0);
            clicked = waitForText(log, "click ", pid, ended, status, 300);
        }
        // held until the game has seen it (a press and release within one frame reads as up)
        EXPECT_EQ(xdotool({"windowfocus", "--sync", "%1", "keydown", "a"}, logs, runtime.path, display), 0);
        typed = waitForText(log, "key 65", pid, ended, status);
        EXPECT_EQ(xdotool({"windowfocus", "--sync", "%1", "keyup", "a"}, logs, runtime.path, display), 0);
        // the game ends on Escape and its window goes while xdotool may still be talking to it, so
        // xdotool's own status says nothing here: the log and the game's exit status do
        xdotool({"windowfocus", "--sync", "%1", "key", "Escape"}, logs, runtime.path, display);
        escaped = waitForText(log, "key 27", pid, ended, status);
    }
    if (!ended) {
        for (int i = 0; i < 1500 && waitpid(pid, &status, WNOHANG) != pid; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (kill(pid, 0) == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
    }
    const std::string err = testsupport::readFile(logs.file("zethra.err"));
    ASSERT_TRUE(ready) << err;
    EXPECT_TRUE(clicked) << testsupport::readFile(log) << err;
    EXPECT_TRUE(typed) << testsupport::readFile(log) << err;
    EXPECT_TRUE(escaped) << testsupport::readFile(log) << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game did not end by itself on Escape\n" << err;
    const std::string seen = gameLines(testsupport::readFile(log));
    EXPECT_NE(seen.find("click 50,40 frame "), std::string::npos) << seen;
    EXPECT_NE(seen.find("key 65 counter 1 frame "), std::string::npos) << seen;   // seen in the frame it went down

    // the recording replays headless to the same log
    const std::string rec = testsupport::readFile(recording);
    EXPECT_NE(rec.find(" seed "), std::string::npos) << rec;
    EXPECT_NE(rec.find(" clock "), std::string::npos) << rec;
    const int replay = testsupport::runProgramAndWait(
        {ZETHRA_BINARY, "--headless", "--virtual-clock", "--game", game.path, "--frames", "1000000", "--input", recording,
         "--dump-frame", "end=" + logs.file("replay.png")},
        runtime.path, logs.file("replay.err"));
    EXPECT_EQ(replay, 0) << testsupport::readFile(logs.file("replay.err"));
    EXPECT_EQ(gameLines(testsupport::readFile(log)), seen);
    // the same last frame, byte for byte (the dot where the click was)
    const std::string windowFrame = testsupport::readFile(logs.file("window.png"));
    EXPECT_FALSE(windowFrame.empty());
    EXPECT_EQ(testsupport::readFile(logs.file("replay.png")), windowFrame);
}

}  // namespace
