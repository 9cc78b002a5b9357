// The input commands: INPUT_SWITCH_SET (49) switches the keyboard, joystick and mouse updates;
// MOUSE_CURSOR_SET (69) sets the cursor mode with automatic hiding, its wake-up switches, places
// the pointer in game coordinates and sets a system or colour cursor.
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "gfx/layers.h"
#include "input/input.h"
#include "script/eval.h"

namespace input {

namespace {

constexpr int INPUT_SWITCH_SET = 49, MOUSE_CURSOR_SET = 69;

// MOUSE_CURSOR_SET argument ids
enum : int {
    MC_MODE = 0, MC_HIDE_DELAY = 1, MC_WAKE_ON_MOVE = 2, MC_WAKE_ON_BUTTON = 3, MC_WAKE_ON_WHEEL = 4, MC_X = 5,
    MC_Y = 6, MC_SHAPE = 7, MC_HOT_X = 8, MC_HOT_Y = 9, MC_IMAGE = 10,
};

uint8_t flag(int64_t v) { return v != 0 ? 1 : 0; }

// Argument 7: 1 I-beam .. 13 help, anything else the arrow.
platform::CursorShape shapeOf(int64_t v) {
    return v >= 1 && v <= 13 ? static_cast<platform::CursorShape>(v) : platform::CursorShape::ARROW;
}

// Argument 10: a colour cursor from the CG object's pixels; a missing object changes nothing.
int setImageCursorFrom(const std::string& name, int hotX, int hotY) {
    core::Engine& e = core::engine();
    std::string path;
    if (core::resolveObjectPath(path, name, e.trees.prefixes[core::CG_TREE], true) < 0) return -1;
    core::ObjectNode* node = core::findObject(e.trees.roots[core::CG_TREE], path, core::FIND_ANY);
    const gfx::CgObject* cg = gfx::cgPayload(node);
    if (!cg) return 0;
    // a failure leaves the cursor as it was: without pixels no image can be made, else the
    // platform refused the cursor
    const char* failure = nullptr;
    if (!cg->pixels || cg->width <= 0 || cg->height <= 0) failure = "CURSOR CreateDIBSection エラー";
    else if (platform::setImageCursor(e.platform, 0, reinterpret_cast<const uint8_t*>(cg->pixels), cg->width,
                                      cg->height, cg->width * 4, hotX, hotY) < 0)
        failure = "CURSOR CreateIconIndirect エラー";
    if (failure) {
        const std::string text = platform::fromUtf8(failure, core::MESSAGE_CODE_PAGE);
        core::showSystemMessage("", "%s", text.c_str());
    }
    return 0;
}

// INPUT_SWITCH_SET (49): keyboard, joystick polling and mouse on or off
int cmdInputSwitchSet() {
    if (script::fetchArguments(INPUT_SWITCH_SET) < 0) return -1;
    InputState& s = core::engine().input;
    if (script::givenArg(0)) s.keyboardEnabled = flag(script::intArg(0));
    if (script::givenArg(1)) s.joystickPolling = flag(script::intArg(1));
    if (script::givenArg(2)) {
        const uint8_t on = flag(script::intArg(2));
        if (s.mouseEnabled && !on) showCursor(false);
        else if (!s.mouseEnabled && on) showCursor(true);
        s.mouseEnabled = on;
    }
    return 0;
}

// MOUSE_CURSOR_SET (69): cursor mode, automatic hiding, placement and shape, in argument order
int cmdMouseCursorSet() {
    if (script::fetchArguments(MOUSE_CURSOR_SET) < 0) return -1;
    core::Engine& e = core::engine();
    InputState& s = e.input;
    core::WindowRecord& w0 = e.host.windows[0];
    if (script::givenArg(MC_MODE)) {
        switch (script::intArg(MC_MODE)) {
        case CURSOR_HIDDEN:
            if (s.cursorShown) showCursor(false);
            w0.cursorHideArmed = 0;
            s.cursorAutoHide = 0;
            s.cursorMode = CURSOR_HIDDEN;
            break;
        case CURSOR_AUTO_HIDE:
            if (!s.cursorShown && !w0.cursorHideArmed) showCursor(true);
            s.cursorAutoHide = 1;
            s.cursorMode = CURSOR_AUTO_HIDE;
            break;
        default:   // the catalogue admits 0..2
            showCursor(true);
            w0.cursorHideArmed = 0;
            s.cursorAutoHide = 0;
            s.cursorMode = CURSOR_SHOWN;
            break;
        }
    }
    if (script::givenArg(MC_HIDE_DELAY)) s.cursorHideDelay = static_cast<uint32_t>(script::intArg(MC_HIDE_DELAY));
    if (script::givenArg(MC_WAKE_ON_MOVE)) w0.wakeOnMove = flag(script::intArg(MC_WAKE_ON_MOVE));
    if (script::givenArg(MC_WAKE_ON_BUTTON)) w0.wakeOnButton = flag(script::intArg(MC_WAKE_ON_BUTTON));
    if (script::givenArg(MC_WAKE_ON_WHEEL)) w0.wakeOnWheel = flag(script::intArg(MC_WAKE_ON_WHEEL));
    if (script::givenArg(MC_X)) placeCursor(0, script::intArg(MC_X));
    if (script::givenArg(MC_Y)) placeCursor(1, script::intArg(MC_Y));
    if (script::givenArg(MC_SHAPE)) platform::setSystemCursor(e.platform, 0, shapeOf(script::intArg(MC_SHAPE)));
    if (script::givenArg(MC_IMAGE)) {
        const int hotX = script::givenArg(MC_HOT_X) ? static_cast<int>(script::intArg(MC_HOT_X)) : 0;
        const int hotY = script::givenArg(MC_HOT_Y) ? static_cast<int>(script::intArg(MC_HOT_Y)) : 0;
        if (setImageCursorFrom(script::textArg(MC_IMAGE), hotX, hotY) < 0) return -1;
    }
    return 0;
}

}  // namespace

void registerInputCommands(std::array<int (*)(), 121>& handlers) {
    handlers[INPUT_SWITCH_SET] = cmdInputSwitchSet;
    handlers[MOUSE_CURSOR_SET] = cmdMouseCursorSet;
}

}  // namespace input
