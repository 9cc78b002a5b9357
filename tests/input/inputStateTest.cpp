// The per-frame input update on an engine driven through its event hooks and state: the counter
// step table, the mouse keys inside and outside the window, wheel counters, the any-key, window 0's
// point mapping both ways, joystick readings, automatic cursor hiding on the virtual clock, dropped
// files with their cut and folder mark, the system variables of the input tables, and the drag map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "gfx/layers.h"
#include "input/input.h"
#include "script/variables.h"
#include "support/scriptHarness.h"
#include "support/testSupport.h"

namespace {

using input::InputState;

// One frame of the counter update with the key table as the test left it.
void frame(core::Engine& e) {
    e.input.activeWindow = 0;
    input::updateKeyCounters();
}

TEST(InputCounters, PhaseTableStepByStep) {
    testsupport::EngineScope scope;
    InputState& s = scope->input;
    // key 65 held for three frames, then released: 1, 2, 3, -1, -2, -3; pressed once
    const struct {
        bool down;
        int64_t counter;
        int64_t presses;
    } steps[] = {{true, 1, 1}, {true, 2, 1}, {true, 3, 1}, {false, -1, 1}, {false, -2, 1}, {false, -3, 1},
                 {true, 1, 2}};   // a second press starts again at 1
    int n = 0;
    for (const auto& st : steps) {
        s.keyState[65] = st.down ? input::KEY_DOWN : 0;
        frame(*scope.engine);
        EXPECT_EQ(s.keyCounter[65], st.counter) << "step " << n;
        EXPECT_EQ(s.keyPressCount[65], st.presses) << "step " << n;
        EXPECT_EQ(s.keyPhase[65], st.down ? 2 : 0) << "step " << n;
        // the any-key follows every polled key
        EXPECT_EQ(s.keyCounter[input::KEY_ANY], st.counter) << "step " << n;
        n++;
    }
}

TEST(InputCounters, EveryPolledKeyAndNoOther) {
    testsupport::EngineScope scope;
    InputState& s = scope->input;
    // the first and the last entry of the table, and codes just outside its ranges
    const struct {
        int key;
        bool polled;
    } cases[] = {{8, true}, {9, true}, {10, false}, {13, true}, {31, false}, {32, true}, {40, true}, {41, false},
                 {43, false}, {44, true}, {57, true}, {64, false}, {65, true}, {90, true}, {95, false}, {96, true},
                 {135, true}, {136, false}, {143, false}, {144, true}, {145, true}, {146, false}, {160, true},
                 {165, true}, {186, true}, {192, true}, {193, false}, {219, true}, {222, true}, {225, false},
                 {226, true}, {227, false}};
    EXPECT_EQ(input::POLLED_KEYS.front(), 8);
    EXPECT_EQ(input::POLLED_KEYS.back(), 226);
    for (const auto& c : cases) {
        std::memset(s.keyState, 0, sizeof s.keyState);
        s.keyState[c.key] = input::KEY_DOWN;
        const int64_t before = s.keyPressCount[c.key];
        frame(*scope.engine);
        EXPECT_EQ(s.keyPressCount[c.key] - before, c.polled ? 1 : 0) << "key " << c.key;
        EXPECT_EQ(s.keyState[input::KEY_ANY] != 0, c.polled) << "key " << c.key;
        s.keyState[c.key] = 0;
        frame(*scope.engine);               // release before the next case
    }
}

TEST(InputCounters, SwitchedOffKeyboardAndMouseStandStill) {
    testsupport::EngineScope scope;
    InputState& s = scope->input;
    s.keyboardEnabled = 0;
    s.mouseEnabled = 0;
    s.keyState[65] = input::KEY_DOWN;
    input::onWheel(0, 120);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[65], 0);
    EXPECT_EQ(s.keyCounter[input::KEY_WHEEL_FORWARD], 0);
    EXPECT_EQ(s.wheelDelta, 0);             // cleared also while the mouse is off
    s.keyboardEnabled = s.mouseEnabled = 1;
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[65], 1);
    EXPECT_EQ(s.keyCounter[input::KEY_WHEEL_FORWARD], -1);   // the wheel of the earlier frame is gone
}

TEST(InputMouse, WheelForwardAndBackLastOneFrame) {
    testsupport::EngineScope scope;
    InputState& s = scope->input;
    input::onWheel(0, 120);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_WHEEL_FORWARD], 1);
    EXPECT_EQ(s.keyCounter[input::KEY_WHEEL_BACK], -1);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_WHEEL_FORWARD], -1);
    input::onWheel(0, -120);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_WHEEL_BACK], 1);
    EXPECT_EQ(s.keyCounter[input::KEY_WHEEL_FORWARD], -2);
    input::onMouseMoved(0);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_MOUSE_MOVED], 1);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_MOUSE_MOVED], -1);
    // another window's wheel and movement do not reach window 0's pseudo-keys
    input::onWheel(1, 120);
    input::onMouseMoved(1);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_WHEEL_FORWARD], -5);
    EXPECT_EQ(s.keyCounter[input::KEY_MOUSE_MOVED], -2);
}

TEST(InputMouse, HeldButtonStaysHeldOutsideAndAPressOutsideDoesNotStart) {
    testsupport::EngineScope scope;
    InputState& s = scope->input;
    core::WindowRecord& w0 = scope->host.windows[0];
    // pressed inside, dragged outside: still held
    w0.mouseOutsideWindow = 0;
    input::onMouseButtonDown(0, platform::MOUSE_LEFT, 10, 10);
    EXPECT_EQ(s.lastMouseButton, 1);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_LEFT_BUTTON], 1);
    w0.mouseOutsideWindow = 1;
    s.keyState[input::KEY_LEFT_BUTTON] = input::KEY_DOWN;   // the button is still down
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_LEFT_BUTTON], 2);
    s.keyState[input::KEY_LEFT_BUTTON] = 0;  // released outside
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_LEFT_BUTTON], -1);
    // a press outside does not start, neither does the wheel
    input::onMouseButtonDown(0, platform::MOUSE_RIGHT, -5, -5);
    input::onWheel(0, 120);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_RIGHT_BUTTON], -4);   // still counting up-frames
    EXPECT_EQ(s.keyPressCount[input::KEY_RIGHT_BUTTON], 0);
    EXPECT_EQ(s.keyCounter[input::KEY_WHEEL_FORWARD], -4);
    EXPECT_EQ(s.lastMouseButton, 2);        // the press itself is still reported
    // back inside the same press starts
    w0.mouseOutsideWindow = 0;
    input::onMouseButtonDown(0, platform::MOUSE_MIDDLE, 5, 5);
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[input::KEY_MIDDLE_BUTTON], 1);
    EXPECT_EQ(s.lastMouseButton, 4);
}

TEST(InputMouse, NoActiveWindowClearsTheKeyTable) {
    testsupport::EngineScope scope;
    core::Engine& e = *scope.engine;
    e.input.keyState[65] = input::KEY_DOWN;
    e.input.keyState[500] = input::KEY_DOWN;
    e.input.activeWindow = 0;
    input::updateKeyCounters();
    EXPECT_EQ(e.input.keyCounter[65], 1);
    input::updateInputState();              // no window is active
    EXPECT_EQ(e.input.activeWindow, -1);
    EXPECT_EQ(e.input.keyState[65], 0);
    EXPECT_EQ(e.input.keyState[500], 0);
    input::updateKeyCounters();
    EXPECT_EQ(e.input.keyCounter[65], -1);  // seen going up
}

// Window 0 shown at twice its size, centred with 40 pixels on each side.
void scaledFullScreen(core::Engine& e) {
    core::HostState& h = e.host;
    h.windows[0].width = 200, h.windows[0].height = 150;
    h.display.screenMode = 1;
    h.displayWidth = 480, h.displayHeight = 300;
    h.display.targetWidth = 400, h.display.targetHeight = 300;
}

TEST(InputMouse, ScaledWindowMapsPointsBothWays) {
    testsupport::EngineScope scope;
    scaledFullScreen(*scope.engine);
    const input::Placement p = input::windowPlacement(0);
    EXPECT_EQ(p.offsetX, 40);
    EXPECT_EQ(p.offsetY, 0);
    const struct {
        int cx, cy;
        int32_t gx, gy;
    } cases[] = {{240, 100, 100, 50}, {40, 0, 0, 0}, {439, 299, 199, 149}, {440, 300, 200, 150}, {0, 0, -20, 0},
                 {39, 0, -1, 0}, {-1, 0, -21, 0}};   // left of the image: rounded down, never onto column 0
    for (const auto& c : cases) {
        int32_t gx = 0, gy = 0;
        input::clientToGame(p, c.cx, c.cy, gx, gy);
        EXPECT_EQ(gx, c.gx) << c.cx << "," << c.cy;
        EXPECT_EQ(gy, c.gy) << c.cx << "," << c.cy;
    }
    int cx = 0, cy = 0;
    input::gameToClient(p, 100, 50, cx, cy);
    EXPECT_EQ(cx, 240);
    EXPECT_EQ(cy, 100);
    input::gameToClient(p, INT64_MAX, INT64_MIN, cx, cy);   // script values far outside stay defined
    EXPECT_GT(cx, 0);
    EXPECT_LT(cy, 0);
}

TEST(InputJoystick, ReadingsBecomePseudoKeys) {
    const struct {
        uint32_t x, y, buttons;
        bool up, down, left, right, button1, button32;
    } cases[] = {
        {32767, 32767, 0, false, false, false, false, false, false},   // neutral
        {32768, 32768, 0, false, true, false, true, false, false},     // the centre some devices report
        {32766, 32766, 0, true, false, true, false, false, false},
        {0, 65535, 1u, false, true, true, false, true, false},
        {65535, 0, 0x80000000u, true, false, false, true, false, true},
    };
    for (const auto& c : cases) {
        bool down[input::JOYSTICK_KEY_COUNT];
        input::joystickKeysOf(platform::JoystickReading{c.x, c.y, c.buttons}, down);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(down[input::JOY_UP], c.up);
        EXPECT_EQ(down[input::JOY_DOWN], c.down);
        EXPECT_EQ(down[input::JOY_LEFT], c.left);
        EXPECT_EQ(down[input::JOY_RIGHT], c.right);
        EXPECT_EQ(down[input::JOY_BUTTON_1], c.button1);
        EXPECT_EQ(down[input::JOY_BUTTON_1 + 31], c.button32);
    }
}

TEST(InputJoystick, AJoystickThatDoesNotAnswerKeepsItsLastReading) {
    testsupport::EngineScope scope;
    InputState& s = scope->input;
    s.joystickEnabled = 1;
    s.joystickCount = input::MAX_JOYSTICKS;
    s.joysticks[15] = platform::JoystickReading{32768, 32768, 0};   // the last joystick, never answering here
    frame(*scope.engine);
    const int first = input::JOYSTICK_KEY_FIRST + input::JOYSTICK_KEY_COUNT * 15;
    EXPECT_EQ(s.keyCounter[first + input::JOY_DOWN], 1);
    EXPECT_EQ(s.keyCounter[first + input::JOY_RIGHT], 1);
    EXPECT_EQ(s.keyCounter[first + input::JOY_UP], -1);
    s.joystickPolling = 0;                  // switched off: the counters stand
    frame(*scope.engine);
    EXPECT_EQ(s.keyCounter[first + input::JOY_DOWN], 1);
}

TEST(InputCursor, AutomaticHidingAfterTheDelayOnTheVirtualClock) {
    testsupport::EngineScope scope;
    core::Engine& e = *scope.engine;
    e.platform.clock.virtualMode = true;
    e.platform.clock.virtualNow = 1000;
    InputState& s = e.input;
    s.cursorAutoHide = 1;
    s.cursorHideDelay = 3000;
    e.host.windows[0].wakeOnMove = 1;
    frame(e);                               // arms at 1000
    EXPECT_EQ(e.host.windows[0].cursorHideArmed, 1);
    e.platform.clock.virtualNow = 4000;     // exactly the delay: still shown
    frame(e);
    EXPECT_EQ(s.cursorShown, 1);
    e.platform.clock.virtualNow = 4001;
    frame(e);
    EXPECT_EQ(s.cursorShown, 0);
    // a move wakes it and the delay runs again from the next frame
    input::onMouseMoved(0);
    e.platform.clock.virtualNow = 5000;
    frame(e);
    EXPECT_EQ(s.cursorShown, 1);
    EXPECT_EQ(e.host.windows[0].cursorHideArmed, 0);
    e.platform.clock.virtualNow = 5100;
    frame(e);                               // armed at 5100
    e.platform.clock.virtualNow = 8100;
    frame(e);
    EXPECT_EQ(s.cursorShown, 1);
    e.platform.clock.virtualNow = 8101;
    frame(e);
    EXPECT_EQ(s.cursorShown, 0);
    // without the wake switch a move does not show it
    e.host.windows[0].wakeOnMove = 0;
    input::onMouseMoved(0);
    e.platform.clock.virtualNow = 8200;
    frame(e);
    EXPECT_EQ(s.cursorShown, 0);
    // the pointer outside the window always does
    e.host.windows[0].mouseOutsideWindow = 1;
    frame(e);
    EXPECT_EQ(s.cursorShown, 1);
}

TEST(InputFiles, DroppedItemsReplaceTheListAndFoldersEndInBackslash) {
    testsupport::EngineScope scope;
    input::onFilesDropped({"/home/p/a.png", "/home/p/b.txt", "/home/p/saves/"});
    EXPECT_EQ(script::readSystemInt(15, 0), 3);
    char out[script::MAX_TEXT_SIZE];
    const char* expected[] = {"/home/p/a.png", "/home/p/b.txt", "/home/p/saves\\"};
    for (int i = 0; i < 3; i++) {
        int n = script::readSystemString(14, i, out, sizeof out);
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), expected[i]);
    }
    input::onFilesDropped({"/tmp/one"});
    EXPECT_EQ(script::readSystemInt(15, 0), 1);
    EXPECT_EQ(scope->input.fileList.size(), 1u);
}

TEST(InputFiles, LongPathsAreCutOnACharacterBoundary) {
    testsupport::EngineScope scope;   // game code page 936: "中" is two bytes
    std::string han;
    for (int i = 0; i < 259; i++) han += "中";
    const struct {
        std::string utf8;
        size_t size;
        char last;
    } cases[] = {
        {std::string(519, 'a'), 519, 'a'},          // at the limit: kept
        {std::string(520, 'a'), 519, 'a'},          // one over: cut
        {"/" + han, 519, '\xD0'},                   // 1 + 518 bytes: kept whole
        {"/a" + han, 518, '\xD0'},                  // 520 bytes: the last character would be split
        {std::string(530, 'a') + "/", 520, '\\'},   // a long folder: 519 bytes and its mark
    };
    for (const auto& c : cases) {
        std::string t = input::droppedPathText(c.utf8);
        EXPECT_EQ(t.size(), c.size) << c.utf8.size();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), c.last) << c.utf8.size();
    }
}

TEST(InputWindowEvents, CaptionDoubleClickIsReportedOnlyWhenTheSettingAsks) {
    const struct {
        uint8_t report, fullScreen;
        int window;
        uint8_t expected;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, 0}, {1, 1, 3, 4}, {2, 0, 1, 0}};
    for (const auto& c : cases) {
        testsupport::EngineScope scope;
        scope->config.captionDoubleClickReport = c.report;
        scope->host.display.screenMode = c.fullScreen;
        input::onCaptionDoubleClick(c.window);
        EXPECT_EQ(scope->host.captionDoubleClicked, c.expected) << int(c.report) << int(c.fullScreen) << c.window;
        EXPECT_EQ(script::readSystemInt(120, 0), c.expected);
    }
}

TEST(InputVariables, KeyTablesThroughTheKeyMap) {
    testsupport::EngineScope scope;
    core::Engine& e = *scope.engine;
    e.commands.keyVariableMap[0] = 13;      // slot 0: Enter
    e.commands.keyVariableMap[128] = 32;    // the last slot of the counter family: Space
    e.input.keyCounter[13] = 7;
    e.input.keyCounter[32] = -3;
    e.input.keyPressCount[13] = 2;
    e.input.keyPressCount[32] = 5;
    EXPECT_EQ(script::readSystemInt(147, 0), 7);
    EXPECT_EQ(script::readSystemInt(275, 0), -3);
    EXPECT_EQ(script::readSystemInt(281, 0), 2);
    EXPECT_EQ(script::readSystemInt(408, 0), e.input.keyPressCount[e.commands.keyVariableMap[127]]);
    EXPECT_EQ(script::readSystemInt(409, 0), 0);   // read range ends at 408
    EXPECT_EQ(script::writeSystemInt(409, 409, 0, 0, 11), 0);   // write range ends at 409
    EXPECT_EQ(e.input.keyPressCount[32], 11);
    EXPECT_EQ(script::writeSystemInt(147, 147, 0, 1, 3), 0);    // += 3
    EXPECT_EQ(e.input.keyCounter[13], 10);
    EXPECT_EQ(script::readSystemInt(415, 0), 13);  // the map bytes
    EXPECT_EQ(script::readSystemInt(543, 0), 32);
    // raw key state, last key codes
    e.input.keyState[1023] = 0x80;
    EXPECT_EQ(script::readSystemInt(144, 1023), 0x80);
    EXPECT_EQ(script::readSystemInt(144, 1024), 0);
    EXPECT_EQ(script::writeSystemInt(144, 144, 65, 0, 0x80), 0);
    EXPECT_EQ(e.input.keyState[65], 0x80);
    input::onKeyDown(0, 27);
    EXPECT_EQ(script::readSystemInt(145, 0), 27);
    EXPECT_EQ(script::writeSystemInt(145, 145, 0, 0, 0), 0);
    EXPECT_EQ(e.input.lastKeyDown, 0);
    input::onMouseButtonDown(0, platform::MOUSE_RIGHT, 0, 0);
    EXPECT_EQ(script::readSystemInt(146, 0), 2);
}

TEST(InputVariables, JoystickGroupsReachAllSixteenAndRefuseOthers) {
    testsupport::EngineScope scope;
    core::Engine& e = *scope.engine;
    const struct {
        int number;
        int64_t index;
        int joystick, key;
    } cases[] = {{276, 0, 0, 0}, {276, 35, 0, 35}, {276, 36, 5, 0}, {280, 0, 4, 0}, {278, 72, 12, 0},
                 {276, 143, 15, 35}, {410, 1, 0, 1}, {414, 36 * 2 + 3, 14, 3}};
    for (const auto& c : cases) {
        const int key = input::JOYSTICK_KEY_FIRST + input::JOYSTICK_KEY_COUNT * c.joystick + c.key;
        const bool presses = c.number >= 410;
        int64_t& slot = presses ? e.input.keyPressCount[key] : e.input.keyCounter[key];
        slot = 1000 + c.number;
        EXPECT_EQ(script::readSystemInt(c.number, c.index), 1000 + c.number) << c.number << "[" << c.index << "]";
        EXPECT_EQ(script::writeSystemInt(c.number, c.number, c.index, 0, 5), 0);
        EXPECT_EQ(slot, 5) << c.number << "[" << c.index << "]";
    }
    // joystick 16 and a negative index: 101000 with the joystick range
    const struct {
        int number;
        int64_t index;
    } refused[] = {{277, 36 * 3}, {280, 36 * 3}, {276, 36 * 4}, {276, -1}, {546, 16}, {546, -1}};   // 16, 19, 20
    for (const auto& r : refused) {
        e.errors.lastReportNumber = 0;
        EXPECT_EQ(script::readSystemInt(r.number, r.index), 0);
        EXPECT_EQ(e.errors.lastReportNumber, 101000) << r.number << "[" << r.index << "]";
    }
    e.errors.lastReportNumber = 0;
    EXPECT_LT(script::writeSystemInt(410, 410, 36 * 4, 0, 1), 0);
    EXPECT_EQ(e.errors.lastReportNumber, 101000);
    e.input.joystickConnected[15] = 1;
    e.input.joystickCount = 3;
    e.errors.lastReportNumber = 0;
    EXPECT_EQ(script::readSystemInt(546, 15), 1);
    EXPECT_EQ(script::readSystemInt(547, 0), 3);
    EXPECT_EQ(e.errors.lastReportNumber, 0);
    EXPECT_LT(script::writeSystemInt(547, 547, 0, 0, 1), 0);   // read-only: 101150
    EXPECT_EQ(e.errors.lastReportNumber, 101150);
}

// The drag map: a press on a non-black pixel of the object starts a window drag; the test uses the
// object's place in the window; deleting the object clears the window's reference.
TEST(InputDragMap, NonBlackPixelsStartADragAndDeletingTheObjectClearsIt) {
    testsupport::ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    CG_LAYER name=\"m/\" width=64 height=64 x=10 y=20 priority=1\n"
                        "    WINDOW_SET window=0 dragMap=\"m/\"\n"
                        "    EXIT\n"))
        << run.report();
    core::Engine& e = *run.engine;
    core::WindowRecord& w0 = e.host.windows[0];
    ASSERT_NE(w0.dragMap, nullptr);
    gfx::CgObject* cg = gfx::cgPayload(w0.dragMap);
    ASSERT_NE(cg, nullptr);
    ASSERT_NE(cg->pixels, nullptr);
    for (int i = 0; i < 64 * 64; i++) cg->pixels[i] = 0xFF000000u;   // opaque black
    cg->pixels[1 * 64 + 1] = 0xFF000001u;
    cg->pixels[1 * 64 + 2] = 0x00010000u;   // alpha is ignored
    cg->pixels[1 * 64 + 63] = 0xFFFFFFFFu;
    const struct {
        int32_t mx, my;
        bool drag;
    } cases[] = {{11, 21, true}, {12, 21, true}, {10, 20, false}, {9, 21, false}, {63, 21, false}, {73, 21, false},
                 {11, -1, false}};
    for (const auto& c : cases) {
        w0.mouseX = c.mx, w0.mouseY = c.my;
        e.input.windowDragRequest = 0;
        EXPECT_EQ(input::dragMapHit(0, 100, 200), c.drag) << c.mx << "," << c.my;
        EXPECT_EQ(e.input.windowDragRequest, c.drag ? 1 : 0);
    }
    // the object's column 63 lies at window x 73, beyond the size test (window point below the size)
    w0.mouseX = 11, w0.mouseY = 21;
    input::onMouseButtonDown(0, platform::MOUSE_LEFT, 22, 42);
    EXPECT_EQ(e.input.windowDragRequest, 1);
    EXPECT_EQ(e.input.windowDragPosition, (42u << 16) | 22u);

    testsupport::ScriptRun deleted;
    ASSERT_TRUE(deleted.run("SYSTEM_START:\n"
                            "    CG_LAYER name=\"m/\" width=8 height=8 priority=1\n"
                            "    WINDOW_SET window=0 dragMap=\"m/\"\n"
                            "    CG_DELETE name=\"m/\"\n"
                            "    EXIT\n"))
        << deleted.report();
    EXPECT_EQ(deleted.engine->host.windows[0].dragMap, nullptr);
}

}  // namespace
