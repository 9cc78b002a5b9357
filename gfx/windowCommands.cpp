// The window commands: WINDOW_SET (create, move, size, show and configure a window, attach a
// layer set as its root), WINDOW_HIDE, WINDOW_INFO, and DISPLAY_STATE_SET (screen saver and
// background switches, window 0's content size, the game timers).
#include <algorithm>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "gfx/gfx.h"
#include "gfx/layers.h"
#include "gfx/windows.h"
#include "script/commandSets.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/variables.h"

namespace gfx {

using namespace script;

namespace {

// Command numbers index the 121-entry handler table filled by registerWindowCommands.
constexpr int DISPLAY_STATE_SET = 93, WINDOW_SET = 105, WINDOW_HIDE = 106, WINDOW_INFO = 107;

// WINDOW_SET argument ids
enum : int {
    WS_WINDOW = 0, WS_TITLE = 1, WS_ALPHA = 2, WS_SHOW = 3, WS_X = 4, WS_Y = 5, WS_Z_ORDER = 6, WS_WIDTH = 7,
    WS_HEIGHT = 8, WS_FIT_WIDTH = 9, WS_FIT_HEIGHT = 10, WS_FOREGROUND = 11, WS_NO_MAXIMIZE_BOX = 12,
    WS_DISPLAY = 13, WS_MINIMIZE = 14, WS_TOGGLE_MAXIMIZE = 15, WS_MAXIMIZABLE = 16, WS_MINIMIZABLE = 17,
    WS_CLOSE_MODE = 18, WS_FLASH_COUNT = 19, WS_FLASH_INTERVAL = 20, WS_LAYER_SET = 21, WS_MENU = 22, WS_SHAPE = 23,
    WS_DRAG_MAP = 24, WS_RESIZABLE = 25,
};

const EvalState& ev() { return core::engine().eval; }


// A content side outside 1..8192: 101000 with the range.
int checkSide(int command, int id, int64_t value) {
    // Both ends are allowed: 1 and gfx::MAX_CONTENT_SIDE pass, and 0 is reported with the range.
    if (value >= 1 && value <= gfx::MAX_CONTENT_SIDE) return 0;
    return core::reportScriptError(101000, 1, commandName(command), argumentName(command, id), value, 1,
                                   gfx::MAX_CONTENT_SIDE);
}

// The CG object an argument names (prefix W0); `group` resolves it as a layer set. Null when it
// does not exist; `path` gets the resolved name for messages.
core::ObjectNode* namedCg(int id, bool group, std::string& path, bool& failed) {
    core::Engine& e = core::engine();
    failed = false;
    // A negative result means the name could not be resolved; failed is set so that callers return
    // -1 without a second report.
    int rc = core::resolveObjectPath(path, script::textArg(id), e.trees.prefixes[core::CG_TREE], true);
    if (rc < 0) {
        failed = true;
        return nullptr;
    }
    // A result of 1 from the path resolution forces a layer-set lookup, the same as when the
    // caller asks for one.
    return core::findObject(e.trees.roots[core::CG_TREE], path, group || rc == 1 ? core::FIND_GROUP : core::FIND_ANY);
}

// One byte per pixel of the layer: inside the shape unless it is opaque black.
std::vector<uint8_t> shapeMask(const gfx::CgObject& cg) {
    // One byte per pixel, read from width × height words of the image: only the exact word
    // 0xFF000000 counts as outside, so 0xFE000000 is still inside.
    std::vector<uint8_t> mask(static_cast<size_t>(cg.width) * static_cast<size_t>(cg.height));
    for (size_t i = 0; i < mask.size(); i++) mask[i] = cg.pixels[i] != 0xFF000000u ? 1 : 0;
    return mask;
}

// Window 0's client size set by a script: in a window the display and target follow.
void setMainClientSize(int32_t width, int32_t height) {
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    // In screen mode or while maximised, the request is dropped whole: neither the recorded sizes
    // nor the platform window change.
    if (h.display.screenMode || h.display.maximised) return;
    // Display and target sizes move together, the scaled buffer is reallocated to match, and
    // presentWhole makes the next present redraw everything.
    h.displayWidth = h.display.targetWidth = width;
    h.displayHeight = h.display.targetHeight = height;
    platform::setWindowClientSize(e.platform, 0, width, height);
    gfx::reallocScaledBuffer(width, height);
    h.windows[0].presentWhole = 1;
}

void setClientSize(int index, int32_t width, int32_t height) {
    core::Engine& e = core::engine();
    core::WindowRecord& w = e.host.windows[index];
    // Window 0's size lives in the display state rather than its window record, so it takes the
    // separate path.
    if (index == 0) {
        setMainClientSize(width, height);
        return;
    }
    w.width = width;
    w.height = height;
    platform::setWindowClientSize(e.platform, index, width, height);
    w.presentWhole = 1;
}

// WINDOW_SET (105)
int cmdWindowSet() {
    if (fetchArguments(WINDOW_SET) < 0) return -1;
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    platform::Context& p = e.platform;
    const int index = script::givenArg(WS_WINDOW) ? static_cast<int>(script::intArg(WS_WINDOW)) : 0;
    core::WindowRecord& w = h.windows[index];
    const char* name = commandName(WINDOW_SET);

    // checks before anything changes
    if (script::givenArg(WS_Z_ORDER) && index == 0 && script::intArg(WS_Z_ORDER) == 3)
        return core::reportScriptError(101310, 1, name, argumentName(WINDOW_SET, WS_Z_ORDER), script::intArg(WS_Z_ORDER));
    if (script::givenArg(WS_CLOSE_MODE) && index == 0 && (script::intArg(WS_CLOSE_MODE) < 0 || script::intArg(WS_CLOSE_MODE) > 2))
        return core::reportScriptError(101310, 1, name, argumentName(WINDOW_SET, WS_CLOSE_MODE), script::intArg(WS_CLOSE_MODE));
    for (int id : {WS_WIDTH, WS_HEIGHT, WS_FIT_WIDTH, WS_FIT_HEIGHT})
        if (script::givenArg(id) && checkSide(WINDOW_SET, id, script::intArg(id)) < 0) return -1;

    // a window other than 0 is made on first use; it needs a title
    if (index != 0 && !platform::windowExists(p, index)) {
        if (!script::givenArg(WS_TITLE)) return core::reportScriptError(101320, 1);
        w.caption = script::textArg(WS_TITLE);
        // An empty caption is replaced by a single space.
        if (w.caption.empty()) w.caption.assign(1, ' ');
        w.width = script::givenArg(WS_WIDTH) ? static_cast<int32_t>(script::intArg(WS_WIDTH)) : h.windows[0].width;
        w.height = script::givenArg(WS_HEIGHT) ? static_cast<int32_t>(script::intArg(WS_HEIGHT)) : h.windows[0].height;
        w.alpha = script::givenArg(WS_ALPHA) ? static_cast<uint8_t>(std::clamp<int64_t>(script::intArg(WS_ALPHA), 0, 255)) : 255;
        const bool show = !script::givenArg(WS_SHOW) || script::intArg(WS_SHOW) != 0;
        if (gfx::openEngineWindow(index, show) < 0) return core::reportError(100010, 1);
    }

    // Also runs for a window created just above, so the platform gets the title converted from the
    // game code page to UTF-8.
    if (script::givenArg(WS_TITLE)) {
        w.caption = script::textArg(WS_TITLE);
        if (w.caption.empty()) w.caption.assign(1, ' ');
        platform::setWindowTitle(p, index, core::gameTextToUtf8(w.caption));
    }
    if (script::givenArg(WS_ALPHA)) {
        w.alpha = static_cast<uint8_t>(std::clamp<int64_t>(script::intArg(WS_ALPHA), 0, 255));
        platform::setWindowOpacity(p, index, w.alpha);
    }
    if (script::givenArg(WS_SHOW))
        platform::showWindow(p, index, script::intArg(WS_SHOW) ? platform::ShowCommand::SHOW : platform::ShowCommand::HIDE);
    // The current position is read first so that a single given coordinate keeps the other one.
    if (script::givenArg(WS_X) || script::givenArg(WS_Y)) {
        int x = 0, y = 0;
        platform::windowPosition(p, index, x, y);
        if (script::givenArg(WS_X)) x = static_cast<int>(script::intArg(WS_X));
        if (script::givenArg(WS_Y)) y = static_cast<int>(script::intArg(WS_Y));
        platform::setWindowPosition(p, index, x, y);
    }
    // The z order is stored as given: 1 makes the window topmost, 0 and 3 also bring it to the
    // foreground, and any other value clears topmost only.
    if (script::givenArg(WS_Z_ORDER)) {
        w.zOrder = static_cast<uint8_t>(script::intArg(WS_Z_ORDER));
        platform::WindowStyle s = platform::windowStyle(p, index);
        s.topmost = w.zOrder == 1;
        platform::setWindowStyle(p, index, s);
        if (w.zOrder == 0 || w.zOrder == 3) platform::showWindow(p, index, platform::ShowCommand::FOREGROUND);
    }
    // A missing side keeps its current value, taken from the window's record or, for window 0,
    // from the display size.
    if (script::givenArg(WS_WIDTH) || script::givenArg(WS_HEIGHT)) {
        int32_t width = script::givenArg(WS_WIDTH) ? static_cast<int32_t>(script::intArg(WS_WIDTH)) : (index ? w.width : h.displayWidth);
        int32_t height = script::givenArg(WS_HEIGHT) ? static_cast<int32_t>(script::intArg(WS_HEIGHT)) : (index ? w.height : h.displayHeight);
        setClientSize(index, width, height);
    }
    // Only one side is given; the other keeps the current client aspect, rounded to nearest. For
    // an 800 × 600 client and a fit width of 1000, the height is (600000 + 400) / 800 = 750. A
    // zero client size or a result outside 1..MAX_CONTENT_SIDE changes nothing; if both are given,
    // the fit width wins.
    if (script::givenArg(WS_FIT_WIDTH) || script::givenArg(WS_FIT_HEIGHT)) {
        // the other side follows the current client aspect
        int cw = 0, ch = 0;
        platform::windowClientSize(p, index, cw, ch);
        if (cw > 0 && ch > 0) {
            int64_t width = cw, height = ch;
            if (script::givenArg(WS_FIT_WIDTH)) width = script::intArg(WS_FIT_WIDTH), height = (width * ch + cw / 2) / cw;
            else height = script::intArg(WS_FIT_HEIGHT), width = (height * cw + ch / 2) / ch;
            if (width >= 1 && height >= 1 && width <= gfx::MAX_CONTENT_SIDE && height <= gfx::MAX_CONTENT_SIDE)
                setClientSize(index, static_cast<int32_t>(width), static_cast<int32_t>(height));
        }
    }
    if (script::givenArg(WS_MAXIMIZABLE)) w.maximizable = static_cast<uint8_t>(script::intArg(WS_MAXIMIZABLE));
    if (script::givenArg(WS_MINIMIZABLE)) w.minimizable = static_cast<uint8_t>(script::intArg(WS_MINIMIZABLE));
    if (script::givenArg(WS_CLOSE_MODE)) w.closeMode = static_cast<uint8_t>(script::intArg(WS_CLOSE_MODE));
    // Count and interval are both kept in the record, but only the count goes to the platform
    // flash call.
    if (script::givenArg(WS_FLASH_COUNT) || script::givenArg(WS_FLASH_INTERVAL)) {
        if (script::givenArg(WS_FLASH_COUNT)) w.flashCount = static_cast<int32_t>(script::intArg(WS_FLASH_COUNT));
        if (script::givenArg(WS_FLASH_INTERVAL)) w.flashInterval = static_cast<int32_t>(script::intArg(WS_FLASH_INTERVAL));
        platform::flashWindow(p, index, w.flashCount);
    }
    // The layer set is looked up as a group; a missing node or one without a CG payload reports
    // 101250 with the resolved path.
    if (script::givenArg(WS_LAYER_SET)) {
        std::string path;
        bool failed = false;
        core::ObjectNode* node = namedCg(WS_LAYER_SET, true, path, failed);
        if (failed) return -1;
        if (!node || !gfx::cgPayload(node)) return core::reportScriptError(101250, 1, name, path);
        if (gfx::attachWindowRoot(index, node) < 0) return -1;
    }
    // WS_MENU: the menu bar comes with the menus
    if (script::givenArg(WS_SHAPE)) {
        // The mask is built from the named CG's pixels and given to window 0; an empty image or a
        // refused shape returns 1 without a report, and the remaining arguments are not applied.
        std::string path;
        bool failed = false;
        core::ObjectNode* node = namedCg(WS_SHAPE, false, path, failed);
        if (failed) return -1;
        const gfx::CgObject* cg = gfx::cgPayload(node);
        if (!cg) return core::reportScriptError(101250, 1, name, path);
        int rc = -1;
        if (cg->pixels && cg->width > 0 && cg->height > 0) {
            std::vector<uint8_t> mask = shapeMask(*cg);
            rc = platform::setWindowShape(p, 0, mask.data(), cg->width, cg->height);
        }
        if (rc < 0) return 1;               // the window stays unshaped
    }
    if (script::givenArg(WS_DRAG_MAP)) {
        std::string path;
        bool failed = false;
        core::ObjectNode* node = namedCg(WS_DRAG_MAP, false, path, failed);
        if (failed) return -1;
        if (!gfx::cgPayload(node)) return core::reportScriptError(101250, 1, name, path);
        // Only the node pointer is kept, not a copy of its pixels.
        w.dragMap = node;
    }
    // Only the value 1 brings the window forward.
    if (script::givenArg(WS_FOREGROUND) && script::intArg(WS_FOREGROUND) == 1) platform::showWindow(p, index, platform::ShowCommand::FOREGROUND);
    // A value of 1 removes the maximise box and any other value restores it; the argument is
    // ignored for window 0 in screen mode.
    if (script::givenArg(WS_NO_MAXIMIZE_BOX) && !(index == 0 && h.display.screenMode)) {
        w.maximizeBox = script::intArg(WS_NO_MAXIMIZE_BOX) == 1 ? 0 : 1;
        platform::WindowStyle s = platform::windowStyle(p, index);
        s.maximizeBox = w.maximizeBox != 0;
        platform::setWindowStyle(p, index, s);
    }
    // Screen mode only applies to window 0; when setScreenMode reports a change (> 0), the window
    // is presented whole and its root layer set redrawn.
    if (script::givenArg(WS_DISPLAY) && index == 0) {
        int rc = gfx::setScreenMode(script::intArg(WS_DISPLAY) != 0 ? 1 : 0);
        if (rc > 0) {
            w.presentWhole = 1;
            if (w.rootCg) gfx::markLayerSetDirty(w.rootCg);
        }
    }
    if (script::givenArg(WS_MINIMIZE)) {
        // Value 1 minimises window 0 whatever window was named; 2 minimises and then hides the
        // named window; any other value restores it, window 0 first leaving screen mode and then
        // being reported as not maximised.
        switch (script::intArg(WS_MINIMIZE)) {
        case 1: platform::showWindow(p, 0, platform::ShowCommand::MINIMIZE); break;
        case 2:
            platform::showWindow(p, index, platform::ShowCommand::MINIMIZE);
            platform::showWindow(p, index, platform::ShowCommand::HIDE);
            break;
        default:
            if (index == 0) gfx::setScreenMode(0);
            platform::showWindow(p, index, platform::ShowCommand::RESTORE);
            if (index == 0) gfx::onMaximiseChanged(false);
            break;
        }
    }
    // The queried state decides the direction: a maximised window is restored, any other one
    // maximised, and window 0 reports its new state. Skipped for window 0 in screen mode.
    if (script::givenArg(WS_TOGGLE_MAXIMIZE) && !(index == 0 && h.display.screenMode)) {
        platform::WindowState state;
        platform::queryWindowState(p, index, state);
        platform::showWindow(p, index, state.maximized ? platform::ShowCommand::RESTORE : platform::ShowCommand::MAXIMIZE);
        if (index == 0) gfx::onMaximiseChanged(!state.maximized);
    }
    if (script::givenArg(WS_RESIZABLE)) {
        // Only 1 makes the window resizable; window 0's setting is copied into the display state
        // as well.
        w.resizable = script::intArg(WS_RESIZABLE) == 1 ? 1 : 0;
        if (index == 0) h.display.windowResizable = w.resizable;
        platform::WindowStyle s = platform::windowStyle(p, index);
        s.resizable = w.resizable != 0;
        platform::setWindowStyle(p, index, s);
    }
    return 0;
}

// WINDOW_HIDE (106)
int cmdWindowHide() {
    if (fetchArguments(WINDOW_HIDE) < 0) return -1;
    // Without a window argument the index is 0, which is always refused with 101330.
    const int64_t index = script::givenArg(0) ? script::intArg(0) : 0;
    if (index == 0)
        return core::reportScriptError(101330, 1, commandName(WINDOW_HIDE), argumentName(WINDOW_HIDE, 0), index);
    platform::showWindow(core::engine().platform, static_cast<int>(index), platform::ShowCommand::HIDE);
    return 0;
}

// WINDOW_INFO (107): the first selector given decides
int cmdWindowInfo() {
    if (fetchArguments(WINDOW_INFO) < 0) return -1;
    int slot = argSlot(1);
    // Argument 1 must name a variable target; without one the command stores nothing and succeeds.
    if (!slot || ev().argVarTarget[slot] < 0) return 0;
    const int32_t varNo = ev().argVarTarget[slot];
    const int64_t element = ev().argVarIndex[slot];
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    platform::Context& p = e.platform;
    const int index = script::givenArg(0) ? static_cast<int>(script::intArg(0)) : 0;
    const core::WindowRecord& w = h.windows[index];
    const bool exists = platform::windowExists(p, index);
    auto result = [&](int64_t v) { return storeIntResult(varNo, element, v) < 0 ? -1 : 0; };
    // The window count over all MAX_WINDOWS indexes is answered only when none of the other
    // selectors listed here is given; any of them takes precedence.
    if (script::givenArg(14)) {
        int count = 0;
        for (int i = 0; i < core::MAX_WINDOWS; i++) count += platform::windowExists(p, i) ? 1 : 0;
        if (script::givenArg(2) || script::givenArg(3) || script::givenArg(4) || script::givenArg(5) || script::givenArg(6) || script::givenArg(7) || script::givenArg(8) || script::givenArg(10) ||
            script::givenArg(11) || script::givenArg(12) || script::givenArg(13) || script::givenArg(15) || script::givenArg(16) || script::givenArg(17)) {
            // an earlier selector decides (below)
        } else {
            return result(count);
        }
    }
    // For a window that does not exist, the variable gets the empty value of its type: an empty
    // string, 0.0 or 0.
    if (!exists) {
        // a window that was never made: nothing of the variable's type
        uint8_t type = variableTypeOf(varNo);
        if (type == VAR_STRING) return storeTextResult(varNo, element, "", 0) < 0 ? -1 : 0;
        if (type == VAR_REAL) return storeRealResult(varNo, element, 0.0) < 0 ? -1 : 0;
        return result(0);
    }
    platform::WindowState state;
    platform::queryWindowState(p, index, state);
    int x = 0, y = 0, cw = 0, ch = 0;
    platform::windowPosition(p, index, x, y);
    platform::windowClientSize(p, index, cw, ch);
    // Reaching this point means the window exists, so selector 2 answers 1.
    if (script::givenArg(2)) return result(1);
    if (script::givenArg(3)) return result(w.alpha);
    // A minimised window counts as not visible.
    if (script::givenArg(4)) return result(state.visible && !state.minimized ? 1 : 0);
    if (script::givenArg(5)) return result(w.extraState);
    if (script::givenArg(6)) return storeTextResult(varNo, element, w.caption.data(), w.caption.size()) < 0 ? -1 : 0;
    if (script::givenArg(7)) return result(x);
    if (script::givenArg(8)) return result(y);
    // Window 0 reports the display size instead of its window record.
    if (script::givenArg(10)) return result(index == 0 ? h.displayWidth : w.width);
    if (script::givenArg(11)) return result(index == 0 ? h.displayHeight : w.height);
    // Selectors 12 and 13 give the client size as the platform reports it now, which can differ
    // from the recorded size.
    if (script::givenArg(12)) return result(cw);
    if (script::givenArg(13)) return result(ch);
    if (script::givenArg(15)) return result(index == 0 ? h.display.screenMode : 0);
    if (script::givenArg(16)) return result(index == 0 ? h.display.maximised : 0);
    if (script::givenArg(17)) return result(state.minimized ? 1 : 0);
    // Without a recognised selector nothing is stored.
    return 0;
}

// DISPLAY_STATE_SET (93)
int cmdDisplayStateSet() {
    if (fetchArguments(DISPLAY_STATE_SET) < 0) return -1;
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    if (script::givenArg(0)) h.display.allowScreenSaver = script::intArg(0) != 0 ? 1 : 0;
    // The switch can only change while window 0 is active; otherwise the argument is ignored.
    if (script::givenArg(1) && h.windows[0].active) h.runWhileInactive = script::intArg(1) != 0 ? 1 : 0;
    // Width and height take effect only together; a value of 0 or below in either skips the change
    // without a report, while positive values must still pass the side check.
    if (script::givenArg(2) && script::givenArg(3)) {
        int64_t width = script::intArg(2), height = script::intArg(3);
        if (width > 0 && height > 0) {
            if (checkSide(DISPLAY_STATE_SET, 2, width) < 0 || checkSide(DISPLAY_STATE_SET, 3, height) < 0) return -1;
            if (gfx::setContentSize(static_cast<int32_t>(width), static_cast<int32_t>(height)) < 0) return -1;
        }
    }
    // One timestamp is read for every timer so that all of them start or stop at the same moment.
    const uint32_t now = platform::nowMs(e.platform.clock);
    // Timer t is controlled by argument 4 + t: a non-zero value runs it and 0 stops it.
    for (int t = 0; t < gfx::GAME_TIMER_COUNT; t++)
        if (script::givenArg(4 + t)) gfx::setGameTimerRunning(t, script::intArg(4 + t) != 0, now);
    return 0;
}

}  // namespace

// Each handler is stored at its command number: 93, 105, 106 and 107.
void registerWindowCommands(std::array<int (*)(), 121>& handlers) {
    handlers[DISPLAY_STATE_SET] = cmdDisplayStateSet;
    handlers[WINDOW_SET] = cmdWindowSet;
    handlers[WINDOW_HIDE] = cmdWindowHide;
    handlers[WINDOW_INFO] = cmdWindowInfo;
}

}  // namespace gfx
