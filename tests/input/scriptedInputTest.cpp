// Whole-engine runs driven by scripted key, button, move and wheel events (the headless backend's
// --input lines): an event of frame N is seen by the scripts of frame N, a click in a small menu
// picks the item under the pointer, the wheel, a press released before the next frame, and a
// recorded run that replays to the same debug log and frame.
// These need the headless backend's input events.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/engine.h"
#include "gfx/codecs.h"
#include "input/input.h"
#include "support/scriptHarness.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

ScriptRunOptions withInput(const std::string& events, int64_t frames = 60) {
    ScriptRunOptions o;
    o.frameLimit = frames;
    o.input = events;
    return o;
}

// The debug log's lines that start with `prefix`, in order.
std::vector<std::string> linesOf(const std::string& log, const std::string& prefix) {
    std::vector<std::string> out;
    std::string line;
    for (char c : log + "\n") {
        if (c == '\r') continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
        line.clear();
    }
    return out;
}

// $keyCounter38 is the A key, $keyCounter9 Return, $keyCounter1 the left button, $keyCounter4 the
// wheel turned forward (the key map's slots).
TEST(ScriptedInput, AnEventOfFrameNIsSeenAtFrameN) {
    const struct {
        const char* events;
        const char* expected[2];
    } cases[] = {
        {"5 keydown 65\n8 keyup 65\n", {"A down 5", "A up 8"}},
        {"1 keydown 65\n2 keyup 65\n", {"A down 1", "A up 2"}},     // the first frame
        {"11 keydown 65\n12 keyup 65\n", {"A down 11", "A up 12"}},  // the last frames the script looks at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events);
        ScriptRun run;
        ASSERT_TRUE(run.run("global int presses = 0\n"
                            "SYSTEM_START:\n"
                            "    loop\n"
                            "        if $keyCounter38 == 1\n"
                            "            SYSTEM_CALL function=52 s1=\"A down \" + str($frameCounter)\n"
                            "        endif\n"
                            "        if $keyCounter38 == -1 and $keyPresses38 > 0\n"   // an untouched key reads -1 too
                            "            SYSTEM_CALL function=52 s1=\"A up \" + str($frameCounter)\n"
                            "        endif\n"
                            "        if $frameCounter >= 12\n"
                            "            presses = $keyPresses38\n"
                            "            EXIT\n"
                            "        endif\n"
                            "        WAIT frames=1\n"
                            "    endloop\n",
                            withInput(c.events)))
            << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        const std::vector<std::string> lines = linesOf(run.debugLog, "A ");
        ASSERT_EQ(lines.size(), 2u) << run.report();
        EXPECT_EQ(lines[0], c.expected[0]);
        EXPECT_EQ(lines[1], c.expected[1]);
        EXPECT_EQ(run.intVariable("presses"), 1);
        EXPECT_EQ(run.engine->input.lastKeyDown, 65);
    }
}

// A menu of two items (y 40..79 "start", y 140..179 "options", x 50..249): each click logs the
// item under the pointer; a click beside the items logs nothing.
TEST(ScriptedInput, ClicksThroughAMenu) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    loop\n"
                        "        if $keyCounter1 == 1\n"
                        "            if $mouseX >= 50 and $mouseX < 250 and $mouseY >= 40 and $mouseY < 80\n"
                        "                SYSTEM_CALL function=52 s1=\"chose start at \" + str($frameCounter)\n"
                        "            elseif $mouseX >= 50 and $mouseX < 250 and $mouseY >= 140 and $mouseY < 180\n"
                        "                SYSTEM_CALL function=52 s1=\"chose options at \" + str($frameCounter)\n"
                        "            endif\n"
                        "        endif\n"
                        "        if $frameCounter >= 40\n"
                        "            EXIT\n"
                        "        endif\n"
                        "        WAIT frames=1\n"
                        "    endloop\n",
                        withInput("10 move 100 60\n10 buttondown 1 100 60\n11 buttonup 1 100 60\n"
                                  "20 move 249 179\n20 buttondown 1 249 179\n21 buttonup 1 249 179\n"
                                  "30 move 250 60\n30 buttondown 1 250 60\n31 buttonup 1 250 60\n"
                                  "35 move 60 39\n35 buttondown 1 60 39\n36 buttonup 1 60 39\n")))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const std::vector<std::string> lines = linesOf(run.debugLog, "chose ");
    ASSERT_EQ(lines.size(), 2u) << run.report();
    EXPECT_EQ(lines[0], "chose start at 10");
    EXPECT_EQ(lines[1], "chose options at 20");
    EXPECT_EQ(run.engine->input.lastMouseButton, 1);
}

TEST(ScriptedInput, WheelCountsOneFrame) {
    ScriptRun run;
    ASSERT_TRUE(run.run("global int during = 0\nglobal int after = 0\n"
                        "SYSTEM_START:\n"
                        "    loop\n"
                        "        if $frameCounter == 8\n"
                        "            during = $keyCounter4\n"
                        "        elseif $frameCounter == 9\n"
                        "            after = $keyCounter4\n"
                        "            EXIT\n"
                        "        endif\n"
                        "        WAIT frames=1\n"
                        "    endloop\n",
                        withInput("8 move 10 10\n8 wheel 120\n")))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("during"), 1);
    EXPECT_EQ(run.intVariable("after"), -1);
}

// The pointer inside a headless window: a press released before the snapshot still counts.
TEST(ScriptedInput, APressAndReleaseBetweenTwoFramesCountsOnce) {
    testsupport::EngineScope scope;
    core::Engine& e = *scope.engine;
    ASSERT_EQ(platform::openBackend(e.platform, "headless"), 0);
    platform::WindowDesc d;
    d.width = 64, d.height = 48;
    ASSERT_EQ(platform::createWindow(e.platform, 0, d), 0);
    e.host.windows[0].open = true;
    e.host.windows[0].active = 1;
    e.host.windows[0].width = 64, e.host.windows[0].height = 48;
    platform::warpCursor(e.platform, 0, 3, 3);   // the pointer inside the window
    input::onMouseButtonDown(0, platform::MOUSE_LEFT, 3, 3);   // released before the snapshot
    input::updateInputState();
    input::updateKeyCounters();
    EXPECT_EQ(e.input.keyCounter[input::KEY_LEFT_BUTTON], 1);
    EXPECT_EQ(e.input.keyPressCount[input::KEY_LEFT_BUTTON], 1);
    input::updateInputState();
    input::updateKeyCounters();
    EXPECT_EQ(e.input.keyCounter[input::KEY_LEFT_BUTTON], -1);
}


// A run driven by scripted events and recorded replays from its recording alone to the same debug
// log and the same last frame: the recording carries the events, the random seed and each frame's
// clock (the game logs random numbers and the millisecond clock).
TEST(ScriptedInput, ARecordedRunReplaysToTheSameLogAndFrame) {
    testsupport::TempDir src, game, logs;
    src.write("project.ini", "title = Replay\nwidth = 160\nheight = 120\ngameId = REPLAY-TEST\n");
    src.write("main.zs",
              "global int r = 0\n"
              "SYSTEM_START:\n"
              "    CG_LAYER name=\"dot/\" width=8 height=8 priority=1\n"
              "    loop\n"
              "        if $keyCounter1 == 1\n"
              "            CG_LAYER name=\"dot/\" x=$mouseX y=$mouseY\n"
              "            MATH result=r x=0 y=999999 random\n"
              "            SYSTEM_CALL function=52 s1=\"click \" + str($mouseX) + \",\" + str($mouseY) + \" t=\" + "
              "str($timer[0]) + \" r=\" + str(r)\n"
              "        endif\n"
              "        if $lastKeyDown != 0\n"
              "            SYSTEM_CALL function=52 s1=\"key \" + str($lastKeyDown) + \" frame \" + str($frameCounter)\n"
              "            $lastKeyDown = 0\n"
              "        endif\n"
              "        WAIT frames=1\n"
              "    endloop\n");
    std::string errors;
    ASSERT_EQ(ztcom::compileProject(src.path, game.path, ztcom::Options(), errors), 0) << errors;
    game.write("input.txt", "3 move 40 30\n3 buttondown 1 40 30\n4 buttonup 1 40 30\n7 keydown 66\n8 keyup 66\n"
                            "12 move 100 90\n12 buttondown 1 100 90\n13 buttonup 1 100 90\n");
    testsupport::TempDir runtime;
    auto runOnce = [&](const std::vector<std::string>& extra, const std::string& dump) {
        std::vector<std::string> args = {ZETHRA_BINARY, "--headless", "--virtual-clock", "--game", game.path,
                                         "--frames", "20", "--dump-frame", "20=" + dump};
        args.insert(args.end(), extra.begin(), extra.end());
        std::remove(game.file("debuglog.txt").c_str());
        const int status = testsupport::runProgramAndWait(args, runtime.path, logs.file("err.txt"));
        EXPECT_EQ(status, 0) << testsupport::readFile(logs.file("err.txt"));
        return testsupport::readFile(game.file("debuglog.txt"));
    };
    const std::string recorded =
        runOnce({"--input", game.file("input.txt"), "--record", logs.file("rec.txt")}, logs.file("a.png"));
    const std::string recording = testsupport::readFile(logs.file("rec.txt"));
    EXPECT_NE(recording.find("0 seed "), std::string::npos) << recording;
    EXPECT_NE(recording.find("20 clock "), std::string::npos) << recording;
    EXPECT_NE(recorded.find("click 40,30"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("key 66 frame 7"), std::string::npos) << recorded;
    const std::string replayed = runOnce({"--input", logs.file("rec.txt")}, logs.file("b.png"));
    EXPECT_EQ(replayed, recorded);
    EXPECT_EQ(testsupport::readFile(logs.file("b.png")), testsupport::readFile(logs.file("a.png")));
}


// A replayed "skip" line leaves the next frame undrawn although its scripts ran: the dot that moves
// every frame stands in frame 6 where frame 5 drew it. Without the line frame 6 is drawn.
TEST(ScriptedInput, AReplayedSkipLeavesTheNextFrameUndrawn) {
    testsupport::TempDir src, game, logs, runtime;
    src.write("project.ini", "title = Skip\nwidth = 128\nheight = 32\ngameId = SKIP-REPLAY-TEST\n");
    src.write("main.zs",
              "SYSTEM_START:\n"
              "    CG_LAYER name=\"dot\" file=\"dot\" priority=1\n"
              "    loop\n"
              "        CG_LAYER name=\"dot\" x=$frameCounter * 4\n"
              "        WAIT frames=1\n"
              "    endloop\n");
    std::string errors;
    ASSERT_EQ(ztcom::compileProject(src.path, game.path, ztcom::Options(), errors), 0) << errors;
    const std::vector<uint32_t> red(16, 0xFFFF0000u);   // a 4 x 4 opaque red dot
    std::vector<uint8_t> png;
    ASSERT_EQ(gfx::pngWriteFile(png, reinterpret_cast<const uint8_t*>(red.data()), 4, 4, 16, 0, 6), 0);
    game.write("dot.png", png);
    std::string clocks = "0 seed 1\n";
    for (int f = 1; f <= 8; f++) clocks += std::to_string(f) + " clock " + std::to_string(f * 17) + "\n";
    auto framesFiveAndSix = [&](const std::string& recording) {
        game.write("rec.txt", recording);
        const int status = testsupport::runProgramAndWait(
            {ZETHRA_BINARY, "--headless", "--virtual-clock", "--game", game.path, "--frames", "8", "--input",
             game.file("rec.txt"), "--dump-frame", "5=" + logs.file("5.png"), "--dump-frame", "6=" + logs.file("6.png"),
             "--dump-frame", "7=" + logs.file("7.png")},
            runtime.path, logs.file("err.txt"));
        EXPECT_EQ(status, 0) << testsupport::readFile(logs.file("err.txt"));
        return std::vector<std::string>{testsupport::readFile(logs.file("5.png")), testsupport::readFile(logs.file("6.png")),
                                        testsupport::readFile(logs.file("7.png"))};
    };
    const std::vector<std::string> skipped = framesFiveAndSix(clocks + "5 skip\n");
    ASSERT_FALSE(skipped[0].empty());
    EXPECT_EQ(skipped[1], skipped[0]) << "frame 6 was drawn";
    EXPECT_NE(skipped[2], skipped[1]) << "frame 7 was not drawn";
    const std::vector<std::string> drawn = framesFiveAndSix(clocks);
    EXPECT_NE(drawn[1], drawn[0]);
    EXPECT_EQ(drawn[0], skipped[0]);
}

// Window 0 shown at twice its size with 40 pixels on each side: placing the cursor at game point
// (100, 50) puts the pointer at client point (240, 100), and the next update reads it back.
TEST(ScriptedInput, CursorPlacementInAScaledWindowBothWays) {
    testsupport::EngineScope scope;
    core::Engine& e = *scope.engine;
    platform::WindowDesc d;
    d.width = 480, d.height = 300;
    ASSERT_EQ(platform::createWindow(e.platform, 0, d), 0);
    core::HostState& h = e.host;
    h.windows[0].open = true;
    h.windows[0].active = 1;
    h.windows[0].width = 200, h.windows[0].height = 150;
    h.display.screenMode = 1;
    h.displayWidth = 480, h.displayHeight = 300;
    h.display.targetWidth = 400, h.display.targetHeight = 300;
    input::placeCursor(0, 100);
    input::placeCursor(1, 50);
    int x = -1, y = -1;
    ASSERT_TRUE(platform::cursorPosition(e.platform, 0, x, y));
    EXPECT_EQ(x, 240);
    EXPECT_EQ(y, 100);
    h.windows[0].mouseX = h.windows[0].mouseY = 0;
    input::updateInputState();
    EXPECT_EQ(h.windows[0].mouseX, 100);
    EXPECT_EQ(h.windows[0].mouseY, 50);
    EXPECT_EQ(h.windows[0].mouseOutsideImage, 0);
    EXPECT_EQ(h.windows[0].mouseOutsideWindow, 0);
    // in the left margin: outside the image, inside the window; beyond it: outside both
    const struct {
        int x, y;
        uint8_t outsideImage, outsideWindow;
    } cases[] = {{39, 100, 1, 0}, {0, 100, 1, 0}, {-1, 100, 1, 1}, {479, 299, 1, 0}, {480, 100, 1, 1}, {40, 0, 0, 0}};
    for (const auto& c : cases) {
        platform::warpCursor(e.platform, 0, c.x, c.y);
        input::updateInputState();
        EXPECT_EQ(h.windows[0].mouseOutsideImage, c.outsideImage) << c.x << "," << c.y;
        EXPECT_EQ(h.windows[0].mouseOutsideWindow, c.outsideWindow) << c.x << "," << c.y;
    }
}

// System shapes and a colour cursor from a CG object reach the window's cursor.
TEST(ScriptedInput, CursorShapesAndAnImageCursor) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    MOUSE_CURSOR_SET shape=2\n"
                        "    CG_LAYER name=\"arrow/\" width=16 height=24 priority=1\n"
                        "    MOUSE_CURSOR_SET image=\"arrow/\" hotSpotX=3 hotSpotY=4\n"
                        "    EXIT\n"))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const platform::CursorState c = platform::cursorState(run.engine->platform);
    EXPECT_EQ(c.shape, platform::CursorShape::WAIT);
    EXPECT_TRUE(c.image);
    EXPECT_EQ(c.imageWidth, 16);
    EXPECT_EQ(c.imageHeight, 24);
    EXPECT_EQ(c.hotX, 3);
    EXPECT_EQ(c.hotY, 4);
    EXPECT_EQ(run.stderrText.find("CURSOR"), std::string::npos) << run.stderrText;
}

// A replay's clock lines move the virtual clock forward to the recorded reading and never back: a
// reading below the clock (the frame's pacing sleep went past it) leaves the clock where it is.
TEST(ScriptedInput, RecordedClockReadingsMoveTheClockOnlyForward) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    loop\n"
                        "        if $frameCounter >= 2 and $frameCounter <= 4\n"
                        "            SYSTEM_CALL function=52 s1=\"clock \" + str($frameCounter) + \" \" + str($timer[0])\n"
                        "        endif\n"
                        "        if $frameCounter >= 4\n"
                        "            EXIT\n"
                        "        endif\n"
                        "        WAIT frames=1\n"
                        "    endloop\n",
                        withInput("2 clock 50000\n3 clock 40\n4 clock 50100\n")))
        << run.report();
    const std::vector<std::string> lines = linesOf(run.debugLog, "clock ");
    ASSERT_EQ(lines.size(), 3u) << run.report();
    EXPECT_EQ(lines[0], "clock 2 50000");
    // frame 3: the reading 40 lies in the past; the clock stays at or after frame 2's
    const long third = std::stol(lines[1].substr(8));
    EXPECT_GE(third, 50000);
    EXPECT_LT(third, 50100);
    EXPECT_EQ(lines[2], "clock 4 50100");
}

}  // namespace
