// The per-frame input update: the keyboard snapshot and the mouse position of every window, then
// the counter steps of the mouse, keyboard and joystick pseudo-keys, the cursor upkeep (automatic
// hiding) and a pending window drag.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/engine.h"
#include "input/input.h"

namespace input {

namespace {

// The polled codes as ranges of virtual-key codes, first..last.
constexpr uint8_t POLLED_RANGES[][2] = {
    {8, 9},     {13, 13},   {16, 19},   {27, 27},   {32, 40},   {44, 57},   {65, 90},
    {96, 135},  {144, 145}, {160, 165}, {186, 192}, {219, 222}, {226, 226},
};

consteval std::array<uint8_t, POLLED_KEY_COUNT> makePolledKeys() {
    std::array<uint8_t, POLLED_KEY_COUNT> keys{};
    size_t n = 0;
    for (const auto& r : POLLED_RANGES)
        for (int k = r[0]; k <= r[1]; k++) keys[n++] = static_cast<uint8_t>(k);
    if (n != POLLED_KEY_COUNT) throw "the polled key ranges must give 117 codes";
    return keys;
}

core::Engine& eng() { return core::engine(); }

// a * b / c rounded down (a point left of or above the image stays outside it); c != 0
int64_t scaleDown(int64_t a, int64_t b, int64_t c) {
    const int64_t n = a * b;
    int64_t q = n / c;
    if ((n % c != 0) && ((n < 0) != (c < 0))) q--;
    return q;
}

// The mouse pseudo-keys whose down bit may not start while the pointer is outside the window.
constexpr int MOUSE_KEYS[] = {KEY_LEFT_BUTTON, KEY_RIGHT_BUTTON, KEY_MIDDLE_BUTTON, KEY_WHEEL_FORWARD,
                              KEY_WHEEL_BACK, KEY_MOUSE_MOVED};

bool held(const InputState& s, int key) { return s.keyCounter[key] > 0; }

// Step 3: pseudo-keys 1..7.
void updateMouseKeys(core::Engine& e) {
    InputState& s = e.input;
    if (s.mouseEnabled && s.activeWindow >= 0) {
        // wheel and movement are the engine's own entries
        s.keyState[KEY_WHEEL_FORWARD] = s.wheelDelta > 0 ? KEY_DOWN : 0;
        s.keyState[KEY_WHEEL_BACK] = s.wheelDelta < 0 ? KEY_DOWN : 0;
        s.keyState[KEY_MOUSE_MOVED] = s.mouseMovedFlag ? KEY_DOWN : 0;
        if (e.host.windows[s.activeWindow].mouseOutsideWindow) {
            // a button held before leaving stays held; nothing new starts outside
            for (int k : MOUSE_KEYS)
                if (!held(s, k)) s.keyState[k] = 0;
        }
        for (int k = 1; k <= KEY_MOUSE_MOVED; k++) counterStep(s, k, (s.keyState[k] & KEY_DOWN) != 0);
    }
    s.wheelDelta = 0;
    s.mouseMovedFlag = 0;
}

// Step 4: the 117 keyboard codes, then the any-key pseudo-key.
void updateKeyboardKeys(InputState& s) {
    if (!s.keyboardEnabled) return;
    bool any = false;
    for (uint8_t k : POLLED_KEYS) {
        bool down = (s.keyState[k] & KEY_DOWN) != 0;
        any = any || down;
        counterStep(s, k, down);
    }
    s.keyState[KEY_ANY] = any ? KEY_DOWN : 0;
    counterStep(s, KEY_ANY, any);
}

// Step 5: joysticks. A joystick that does not answer keeps its last reading.
void updateJoystickKeys(core::Engine& e) {
    InputState& s = e.input;
    if (!s.joystickPolling || !s.joystickEnabled) return;
    std::memset(s.joystickConnected, 0, sizeof s.joystickConnected);
    const int count = std::clamp<int>(s.joystickCount, 0, MAX_JOYSTICKS);
    for (int j = 0; j < count; j++) {
        platform::JoystickReading r;
        if (platform::readJoystick(e.platform, j, r)) {
            s.joysticks[j] = r;
            s.joystickConnected[j] = 1;
        }
        const int first = JOYSTICK_KEY_FIRST + JOYSTICK_KEY_COUNT * j;
        bool down[JOYSTICK_KEY_COUNT];
        joystickKeysOf(s.joysticks[j], down);
        for (int k = 0; k < JOYSTICK_KEY_COUNT; k++) {
            s.keyState[first + k] = down[k] ? KEY_DOWN : 0;
            counterStep(s, first + k, down[k]);
        }
    }
}

// Step 7: automatic hiding, the cursor request, minimised windows and a pending drag.
void cursorUpkeep(core::Engine& e) {
    InputState& s = e.input;
    core::WindowRecord& w0 = e.host.windows[0];
    if (s.cursorAutoHide) {
        const uint32_t now = platform::nowMs(e.platform.clock);
        if (!w0.cursorHideArmed) {
            w0.cursorHideArmed = 1;
            w0.cursorArmedSince = now;
        } else if (static_cast<uint32_t>(now - w0.cursorArmedSince) > s.cursorHideDelay && s.cursorShown) {
            s.cursorRequest = REQUEST_HIDE;
        }
        const bool menuBarShown = false;    // the full-screen menu strip comes with the menus
        const bool wake = w0.mouseOutsideWindow || menuBarShown ||
                          (held(s, KEY_MOUSE_MOVED) && w0.wakeOnMove) ||
                          ((held(s, KEY_LEFT_BUTTON) || held(s, KEY_RIGHT_BUTTON) || held(s, KEY_MIDDLE_BUTTON)) &&
                           w0.wakeOnButton) ||
                          ((held(s, KEY_WHEEL_FORWARD) || held(s, KEY_WHEEL_BACK)) && w0.wakeOnWheel);
        if (wake) {
            w0.cursorHideArmed = 0;
            s.cursorRequest = s.cursorShown ? REQUEST_NONE : REQUEST_SHOW;
        }
    }
    if (s.cursorRequest == REQUEST_SHOW && !s.cursorShown) showCursor(true);
    else if (s.cursorRequest == REQUEST_HIDE) showCursor(false);
    s.cursorRequest = REQUEST_NONE;

    for (int i = 0; i < core::MAX_WINDOWS; i++) {
        platform::WindowState ws;
        if (e.host.windows[i].active && platform::queryWindowState(e.platform, i, ws) && ws.minimized)
            e.host.windows[i].active = 0;
    }
    if (s.windowDragRequest > 0 && s.windowDragRequest <= core::MAX_WINDOWS)
        platform::beginWindowDrag(e.platform, s.windowDragRequest - 1);
    s.windowDragRequest = 0;
}

}  // namespace

constinit const std::array<uint8_t, POLLED_KEY_COUNT> POLLED_KEYS = makePolledKeys();

void counterStep(InputState& s, int key, bool down) {
    if (key < 0 || key >= PSEUDO_KEY_COUNT) return;
    int64_t& c = s.keyCounter[key];
    switch (s.keyPhase[key] + (down ? 1 : 0)) {
    case 0:   // up and staying up
        c = static_cast<int64_t>(static_cast<uint64_t>(c) - 1u);
        break;
    case 1:   // goes down
        c = 1;
        s.keyPhase[key] = 2;
        s.keyPressCount[key]++;
        break;
    case 2:   // goes up
        c = -1;
        s.keyPhase[key] = 0;
        break;
    default:  // held
        c = static_cast<int64_t>(static_cast<uint64_t>(c) + 1u);
        break;
    }
}

Placement windowPlacement(int index) {
    Placement p;
    if (index < 0 || index >= core::MAX_WINDOWS) return p;
    core::Engine& e = eng();
    const core::HostState& h = e.host;
    const core::WindowRecord& w = h.windows[index];
    p.logicalWidth = w.width;
    p.logicalHeight = w.height;
    p.shownWidth = w.width;
    p.shownHeight = w.height;
    if (index != 0) return p;
    const core::DisplayState& d = h.display;
    if (d.screenMode || d.maximised) {
        // centred at the display target, as presentation shows it
        p.shownWidth = d.targetWidth;
        p.shownHeight = d.targetHeight;
        p.offsetX = (h.displayWidth - d.targetWidth) / 2;
        p.offsetY = (h.displayHeight - d.targetHeight) / 2;
    } else {
        // the whole client area, stretched when it differs from the image
        int cw = 0, ch = 0;
        platform::windowClientSize(e.platform, 0, cw, ch);
        if (cw > 0 && ch > 0) p.shownWidth = cw, p.shownHeight = ch;
    }
    return p;
}

void clientToGame(const Placement& p, int clientX, int clientY, int32_t& gameX, int32_t& gameY) {
    int64_t x = int64_t(clientX) - p.offsetX, y = int64_t(clientY) - p.offsetY;
    if (p.shownWidth != 0) x = scaleDown(x, p.logicalWidth, p.shownWidth);
    if (p.shownHeight != 0) y = scaleDown(y, p.logicalHeight, p.shownHeight);
    gameX = static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    gameY = static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
}

void gameToClient(const Placement& p, int64_t gameX, int64_t gameY, int& clientX, int& clientY) {
    // script values are clamped first so that the products stay inside 64 bits
    int64_t x = std::clamp<int64_t>(gameX, INT32_MIN, INT32_MAX), y = std::clamp<int64_t>(gameY, INT32_MIN, INT32_MAX);
    if (p.logicalWidth != 0) x = scaleDown(x, p.shownWidth, p.logicalWidth);
    if (p.logicalHeight != 0) y = scaleDown(y, p.shownHeight, p.logicalHeight);
    clientX = static_cast<int>(std::clamp<int64_t>(x + p.offsetX, INT32_MIN, INT32_MAX));
    clientY = static_cast<int>(std::clamp<int64_t>(y + p.offsetY, INT32_MIN, INT32_MAX));
}

void updateInputState() {
    core::Engine& e = eng();
    InputState& s = e.input;
    core::HostState& h = e.host;
    // step 1: the keyboard snapshot of the first active window
    s.activeWindow = -1;
    for (int i = 0; i < core::MAX_WINDOWS; i++) {
        if (h.windows[i].open && h.windows[i].active) {
            s.activeWindow = i;
            break;
        }
    }
    if (s.activeWindow < 0) {
        std::memset(s.keyState, 0, sizeof s.keyState);
        s.buttonLatch = 0;
        platform::clearKeyboardState(e.platform);
        return;
    }
    uint8_t snapshot[platform::KEY_STATE_SIZE];
    platform::keyboardState(e.platform, snapshot);
    std::memcpy(s.keyState, snapshot, sizeof snapshot);
    // a press and its release between two snapshots still count as one frame down
    for (int b : {platform::MOUSE_LEFT, platform::MOUSE_RIGHT, platform::MOUSE_MIDDLE})
        if (s.buttonLatch & b) s.keyState[b] |= KEY_DOWN;
    s.buttonLatch = 0;

    // step 2: the pointer in every window's game coordinates
    for (int i = 0; i < core::MAX_WINDOWS; i++) {
        core::WindowRecord& w = h.windows[i];
        int cx = 0, cy = 0;
        if (!w.open || !platform::cursorPosition(e.platform, i, cx, cy)) {
            w.mouseX = w.mouseY = 0;
            w.mouseOutsideImage = w.mouseOutsideWindow = 1;
            continue;
        }
        const Placement p = windowPlacement(i);
        clientToGame(p, cx, cy, w.mouseX, w.mouseY);
        const int64_t lw = p.logicalWidth, lh = p.logicalHeight;
        w.mouseOutsideImage = (w.mouseX < 0 || w.mouseX >= lw || w.mouseY < 0 || w.mouseY >= lh) ? 1 : 0;
        // the margin around the image, in game units
        int64_t ex = p.offsetX, ey = p.offsetY;
        if (p.shownWidth != 0) ex = ex * lw / p.shownWidth;
        if (p.shownHeight != 0) ey = ey * lh / p.shownHeight;
        w.mouseOutsideWindow =
            (w.mouseOutsideImage && (w.mouseX < -ex || w.mouseX >= lw + ex || w.mouseY < -ey || w.mouseY >= lh + ey)) ? 1
                                                                                                                    : 0;
    }
}

void updateKeyCounters() {
    core::Engine& e = eng();
    updateMouseKeys(e);
    updateKeyboardKeys(e.input);
    updateJoystickKeys(e);
    cursorUpkeep(e);
}

void joystickKeysOf(const platform::JoystickReading& r, bool (&down)[JOYSTICK_KEY_COUNT]) {
    down[JOY_UP] = r.y < platform::JOYSTICK_NEUTRAL;
    down[JOY_DOWN] = r.y > platform::JOYSTICK_NEUTRAL;
    down[JOY_LEFT] = r.x < platform::JOYSTICK_NEUTRAL;
    down[JOY_RIGHT] = r.x > platform::JOYSTICK_NEUTRAL;
    for (int b = 0; b < 32; b++) down[JOY_BUTTON_1 + b] = ((r.buttons >> b) & 1u) != 0;
}

int detectJoysticks() {
    core::Engine& e = eng();
    InputState& s = e.input;
    s.joystickCount = std::clamp(platform::joystickCount(e.platform), 0, MAX_JOYSTICKS);
    s.joystickEnabled = s.joystickCount > 0 ? 1 : 0;
    for (platform::JoystickReading& r : s.joysticks) r = platform::JoystickReading{};
    return s.joystickCount;
}

void showCursor(bool shown) {
    core::Engine& e = eng();
    platform::setCursorVisible(e.platform, shown);
    e.input.cursorShown = shown ? 1 : 0;
}

}  // namespace input
