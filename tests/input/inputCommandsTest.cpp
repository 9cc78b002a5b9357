// INPUT_SWITCH_SET and MOUSE_CURSOR_SET in whole scripts run headless: the switches and the cursor
// shown or hidden as the mouse is switched, the cursor modes with their wake-up switches and
// delay, a placement written into window 0's record, an image cursor from an object without
// pixels refused with its message and a missing object ignored.
#include <gtest/gtest.h>

#include <string>

#include "core/engine.h"
#include "input/input.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

// Runs `lines` at the start of SYSTEM_START, which then ends; the run must reach its EXIT.
void runToExit(ScriptRun& run, const std::string& lines) {
    ASSERT_TRUE(run.run("SYSTEM_START:\n    " + lines + "\n    EXIT\n")) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
}

TEST(InputCommands, SwitchesAndTheCursorFollowingTheMouse) {
    const struct {
        const char* lines;
        uint8_t keyboard, joystick, mouse, cursorShown;
    } cases[] = {
        {"", 1, 1, 1, 1},                                                   // the start-up values
        {"INPUT_SWITCH_SET keyboard=0", 0, 1, 1, 1},
        {"INPUT_SWITCH_SET joystick=0", 1, 0, 1, 1},
        {"INPUT_SWITCH_SET mouse=0", 1, 1, 0, 0},                          // switching the mouse off hides
        {"INPUT_SWITCH_SET mouse=0\n    INPUT_SWITCH_SET mouse=1", 1, 1, 1, 1},   // and on shows
        {"MOUSE_CURSOR_SET mode=0\n    INPUT_SWITCH_SET mouse=1", 1, 1, 1, 0},   // already on: no change
        {"INPUT_SWITCH_SET keyboard=2 joystick=-1 mouse=7", 1, 1, 1, 1},  // any nonzero value is on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ScriptRun run;
        ASSERT_NO_FATAL_FAILURE(runToExit(run, c.lines));
        const input::InputState& s = run.engine->input;
        EXPECT_EQ(s.keyboardEnabled, c.keyboard);
        EXPECT_EQ(s.joystickPolling, c.joystick);
        EXPECT_EQ(s.mouseEnabled, c.mouse);
        EXPECT_EQ(s.cursorShown, c.cursorShown);
    }
}

TEST(InputCommands, CursorModesDelayAndWakeUpSwitches) {
    const struct {
        const char* lines;
        uint8_t mode, autoHide, shown;
    } cases[] = {
        {"MOUSE_CURSOR_SET mode=0", 0, 0, 0},
        {"MOUSE_CURSOR_SET mode=0\n    MOUSE_CURSOR_SET mode=1", 1, 1, 1},   // shown again: not armed
        {"MOUSE_CURSOR_SET mode=1", 1, 1, 1},
        {"MOUSE_CURSOR_SET mode=0\n    MOUSE_CURSOR_SET mode=2", 2, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ScriptRun run;
        ASSERT_NO_FATAL_FAILURE(runToExit(run, c.lines));
        const input::InputState& s = run.engine->input;
        EXPECT_EQ(s.cursorMode, c.mode);
        EXPECT_EQ(s.cursorAutoHide, c.autoHide);
        EXPECT_EQ(s.cursorShown, c.shown);
    }
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    MOUSE_CURSOR_SET mode=3\n"   // outside 0..2
                        "    EXIT\n"))
        << run.report();
    EXPECT_TRUE(run.hasError(101000)) << run.report();

    ScriptRun all;
    ASSERT_TRUE(all.run("SYSTEM_START:\n"
                        "    MOUSE_CURSOR_SET mode=1 hideDelay=500 wakeOnMove=1 wakeOnButton=2 wakeOnWheel=0 x=123 y=-7\n"
                        "    EXIT\n"))
        << all.report();
    ASSERT_TRUE(all.exitReached) << all.report();
    const core::WindowRecord& w0 = all.engine->host.windows[0];
    EXPECT_EQ(all.engine->input.cursorHideDelay, 500u);
    EXPECT_EQ(w0.wakeOnMove, 1);
    EXPECT_EQ(w0.wakeOnButton, 1);
    EXPECT_EQ(w0.wakeOnWheel, 0);
    EXPECT_EQ(w0.mouseX, 123);              // the record takes the value at once
    EXPECT_EQ(w0.mouseY, -7);
}

TEST(InputCommands, ImageCursorFromAnObjectWithoutPixelsIsRefused) {
    ScriptRun run;
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    CG_LAYER name=\"empty/\" width=0 height=0 priority=1\n"
                        "    MOUSE_CURSOR_SET image=\"nothing\" hotSpotX=1\n"   // a missing object: nothing happens
                        "    MOUSE_CURSOR_SET image=\"empty/\"\n"
                        "    EXIT\n"))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    // one message, for the object without pixels
    const std::string message = "zethra: message: : CURSOR CreateDIBSection \xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc";
    const size_t at = run.stderrText.find(message);
    EXPECT_NE(at, std::string::npos) << run.stderrText;
    size_t count = 0;
    for (size_t p = run.stderrText.find("CURSOR"); p != std::string::npos; p = run.stderrText.find("CURSOR", p + 1)) count++;
    EXPECT_EQ(count, 1u) << run.stderrText;
}

}  // namespace
