// What the window events leave for the input update: key and button presses, the wheel, pointer
// movement, the drag map test, dropped files, a caption double click and focus loss; and the
// cursor placement in game coordinates.
#include <algorithm>
#include <mutex>

#include "core/engine.h"
#include "core/errors.h"
#include "gfx/layers.h"
#include "input/input.h"

namespace input {

namespace {

core::Engine& eng() { return core::engine(); }

bool validWindow(int index) { return index >= 0 && index < core::MAX_WINDOWS; }

}  // namespace

void onKeyDown(int windowIndex, int virtualKey) {
    if (!validWindow(windowIndex)) return;
    eng().input.lastKeyDown = virtualKey;
}

void onMouseButtonDown(int windowIndex, int button, int x, int y) {
    if (windowIndex != 0) return;           // the pseudo-keys follow window 0's buttons
    InputState& s = eng().input;
    if (button != platform::MOUSE_LEFT && button != platform::MOUSE_RIGHT && button != platform::MOUSE_MIDDLE) return;
    s.keyState[button] = KEY_DOWN;
    s.buttonLatch = static_cast<uint8_t>(s.buttonLatch | button);
    s.lastMouseButton = button;
    if (button == platform::MOUSE_LEFT) dragMapHit(windowIndex, x, y);
}

void onMouseMoved(int windowIndex) {
    if (windowIndex != 0) return;
    eng().input.mouseMovedFlag = KEY_DOWN;
}

void onWheel(int windowIndex, int delta) {
    if (windowIndex != 0) return;
    eng().input.wheelDelta = static_cast<int16_t>(std::clamp(delta, -32768, 32767));
}

bool dragMapHit(int windowIndex, int x, int y) {
    if (!validWindow(windowIndex)) return false;
    core::Engine& e = eng();
    const core::WindowRecord& w = e.host.windows[windowIndex];
    if (!w.dragMap) return false;
    const gfx::CgObject* cg = gfx::cgPayload(w.dragMap);
    if (!cg || !cg->pixels || cg->width <= 0 || cg->height <= 0) return false;
    if (w.mouseX < 0 || w.mouseY < 0 || w.mouseX >= cg->width || w.mouseY >= cg->height) return false;
    // the object's place in the window: its position plus that of every ancestor layer
    int64_t left = 0, top = 0;
    for (const core::ObjectNode* n = w.dragMap; n; n = n->parent) {
        const gfx::CgObject* c = gfx::cgPayload(const_cast<core::ObjectNode*>(n));
        if (!c) continue;
        left += c->x;
        top += c->y;
    }
    const int64_t px = int64_t(w.mouseX) - left, py = int64_t(w.mouseY) - top;
    if (px < 0 || py < 0 || px >= cg->width || py >= cg->height) return false;
    const uint32_t pixel = cg->pixels[static_cast<size_t>(py) * static_cast<size_t>(cg->width) + static_cast<size_t>(px)];
    if ((pixel & 0x00FFFFFFu) == 0) return false;   // black drags nothing; alpha is ignored
    e.input.windowDragRequest = windowIndex + 1;
    e.input.windowDragPosition = (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF);
    return true;
}

std::string droppedPathText(const std::string& pathUtf8) {
    std::string text = core::gameTextFromUtf8(pathUtf8);
    // a folder's path ends in '\' (the platform marks it with a trailing '/')
    const bool folder = !text.empty() && text.back() == '/';
    if (folder) text.pop_back();
    text = std::string(core::cutAtCharacter(text, MAX_DROPPED_PATH_SIZE));
    if (folder) text += '\\';
    return text;
}

void replaceFileList(std::vector<std::string> entries) {
    core::Engine& e = eng();
    if (entries.size() > static_cast<size_t>(MAX_FILE_LIST)) entries.resize(MAX_FILE_LIST);
    std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
    e.input.fileList = std::move(entries);
    e.input.fileListCount = static_cast<uint32_t>(e.input.fileList.size());
}

void onFilesDropped(const std::vector<std::string>& pathsUtf8) {
    std::vector<std::string> entries;
    const size_t count = std::min(pathsUtf8.size(), static_cast<size_t>(MAX_FILE_LIST));
    entries.reserve(count);
    for (size_t i = 0; i < count; i++) entries.push_back(droppedPathText(pathsUtf8[i]));
    replaceFileList(std::move(entries));
}

void onCaptionDoubleClick(int windowIndex) {
    if (!validWindow(windowIndex)) return;
    core::Engine& e = eng();
    if (e.config.captionDoubleClickReport != 1) return;   // the window manager's own handling
    // when the window display flag of WINDOW_SET is on (window 0 in full screen) nothing is reported
    if (windowIndex == 0 && e.host.display.screenMode) return;
    e.host.captionDoubleClicked = static_cast<uint8_t>(windowIndex + 1);
}

void onFocusLost() { platform::clearKeyboardState(eng().platform); }

int placeCursor(int axis, int64_t value) {
    core::Engine& e = eng();
    core::WindowRecord& w0 = e.host.windows[0];
    const int32_t v = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    if (axis == 0) w0.mouseX = v;
    else w0.mouseY = v;
    int cx = 0, cy = 0;
    if (!platform::cursorPosition(e.platform, 0, cx, cy)) return 0;   // no window: only the record changes
    const Placement p = windowPlacement(0);
    int tx = 0, ty = 0;
    gameToClient(p, value, value, tx, ty);
    if (axis == 0) cx = tx;
    else cy = ty;
    platform::warpCursor(e.platform, 0, cx, cy);
    return 0;
}

}  // namespace input
