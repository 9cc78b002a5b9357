// Input: once per frame the keyboard, the mouse buttons, wheel and movement and up to 16
// joysticks become one table of pseudo-keys, each with a signed frame counter and a press count;
// the mouse position of every window in game coordinates with its two outside flags; the cursor
// (visibility with automatic hiding, placement, system shapes, a colour cursor from a CG object);
// the dropped-file list; INPUT_SWITCH_SET and MOUSE_CURSOR_SET.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace core {
struct Engine;
}

namespace input {

constexpr int KEY_STATE_TABLE_SIZE = 1024;  // keyState bytes, indexed by pseudo-key
constexpr int PSEUDO_KEY_COUNT = 1056;      // keys with a counter, a press count and a phase
constexpr int MAX_JOYSTICKS = platform::MAX_JOYSTICKS;   // 16
constexpr int JOYSTICK_KEY_FIRST = 384;     // pseudo-key of joystick j, key k: 384 + 36 * j + k
constexpr int JOYSTICK_KEY_COUNT = 36;      // up, down, left, right, buttons 1..32
constexpr int POLLED_KEY_COUNT = 117;       // keyboard codes that go through the counter step
constexpr int MAX_FILE_LIST = 65536;        // entries of the dropped-file list at most
constexpr size_t MAX_DROPPED_PATH_SIZE = 519;   // bytes of one dropped path, cut on a character boundary
constexpr uint32_t DEFAULT_HIDE_DELAY_MS = 3000;  // mouse rest before an automatic hide
constexpr uint8_t KEY_DOWN = 0x80;          // keyState bit: down

enum PseudoKey : int {
    KEY_ANY = 0, KEY_LEFT_BUTTON = 1, KEY_RIGHT_BUTTON = 2, KEY_MIDDLE_BUTTON = 4, KEY_WHEEL_FORWARD = 5,
    KEY_WHEEL_BACK = 6, KEY_MOUSE_MOVED = 7,
};
enum JoystickKey : int { JOY_UP = 0, JOY_DOWN = 1, JOY_LEFT = 2, JOY_RIGHT = 3, JOY_BUTTON_1 = 4 };
enum CursorMode : uint8_t { CURSOR_HIDDEN = 0, CURSOR_AUTO_HIDE = 1, CURSOR_SHOWN = 2 };
enum CursorRequest : uint8_t { REQUEST_NONE = 0, REQUEST_SHOW = 1, REQUEST_HIDE = 2 };

// The 117 polled virtual-key codes, in counter-step order.
extern const std::array<uint8_t, POLLED_KEY_COUNT> POLLED_KEYS;

struct InputState {
    // ---- set at start-up (INPUT_SWITCH_SET changes the switches)
    uint8_t keyboardEnabled = 1;            // keyboard pseudo-keys are updated
    uint8_t mouseEnabled = 1;               // pseudo-keys 1..7 are updated
    uint8_t joystickEnabled = 0;            // joysticks were found at start-up
    uint8_t joystickPolling = 1;            // joysticks are read each frame
    int32_t joystickCount = 0;              // found at start-up, 0..MAX_JOYSTICKS

    // ---- kept for the run: the pseudo-key table and its counters
    uint8_t keyState[KEY_STATE_TABLE_SIZE] = {};   // bit 7 down
    int64_t keyCounter[PSEUDO_KEY_COUNT] = {};     // frames held (> 0) or released (< 0); 0 never touched
    int64_t keyPressCount[PSEUDO_KEY_COUNT] = {};  // times the key went down
    uint8_t keyPhase[PSEUDO_KEY_COUNT] = {};       // 0 up, 2 down
    platform::JoystickReading joysticks[MAX_JOYSTICKS];   // the last answer of each joystick
    uint8_t joystickConnected[MAX_JOYSTICKS] = {}; // answered this frame

    // ---- set by window events, consumed by the next counter update
    int32_t activeWindow = -1;              // first active window 0..3, -1 none
    int16_t wheelDelta = 0;                 // > 0 forward; cleared each frame
    uint8_t mouseMovedFlag = 0;             // 0x80 after a move; cleared each frame
    uint8_t buttonLatch = 0;                // buttons (MOUSE_* bits) pressed since the last snapshot
    int32_t lastMouseButton = 0;            // 1 left, 2 right, 4 middle (system variable 146)
    int32_t lastKeyDown = 0;                // virtual-key code (system variable 145)
    int32_t windowDragRequest = 0;          // window index + 1 to drag by its caption, 0 none
    uint32_t windowDragPosition = 0;        // client position of the press, y << 16 | x (16 bits each)

    // ---- cursor (window 0's auto-hide state is in its window record)
    uint8_t cursorShown = 1;                // the engine has the system cursor shown
    uint8_t cursorRequest = REQUEST_NONE;   // CursorRequest, applied once per frame
    uint8_t cursorMode = CURSOR_SHOWN;      // CursorMode as last set by MOUSE_CURSOR_SET
    uint8_t cursorAutoHide = 0;             // automatic hiding is on
    uint32_t cursorHideDelay = DEFAULT_HIDE_DELAY_MS;   // ms of mouse rest before hiding

    // ---- the file list (system variables 14 and 15): dropped files, folder listings
    std::vector<std::string> fileList;      // game code page texts; replaced inside engineLock
    uint32_t fileListCount = 0;             // entries scripts see, at most fileList.size()
};

// ---- per frame (the current engine)
void updateInputState();                    // keyboard snapshot and mouse positions (before the scripts)
void updateKeyCounters();                   // counter steps, joysticks, cursor upkeep, drag request
void counterStep(InputState& s, int key, bool down);   // one key through the phase table; key 0..1055
int detectJoysticks();
void joystickKeysOf(const platform::JoystickReading& r, bool (&down)[JOYSTICK_KEY_COUNT]);   // up, down, left,
                                            // right (32767 neutral; 32768 reads down and right), buttons 1..32                      // at start-up: joystickCount and joystickEnabled; returns the count

// ---- coordinates of window 0 (scaled and offset as presentation shows it)
struct Placement {
    int32_t offsetX = 0, offsetY = 0;       // where the image starts in the client area
    int32_t shownWidth = 0, shownHeight = 0;   // the image's size there (0: unknown, not scaled)
    int32_t logicalWidth = 0, logicalHeight = 0;   // the game image's size
};
Placement windowPlacement(int windowIndex); // windows 1..3: offset 0, shown = logical
void clientToGame(const Placement& p, int clientX, int clientY, int32_t& gameX, int32_t& gameY);
void gameToClient(const Placement& p, int64_t gameX, int64_t gameY, int& clientX, int& clientY);

// ---- window event hooks (EventSink; the current engine)
void onKeyDown(int windowIndex, int virtualKey);
void onMouseButtonDown(int windowIndex, int button, int x, int y);   // then the drag map test of window 0
void onMouseMoved(int windowIndex);
void onWheel(int windowIndex, int delta);
void onFilesDropped(const std::vector<std::string>& pathsUtf8);      // replaces the file list
void onCaptionDoubleClick(int windowIndex);
void onFocusLost();                         // every key and button up
// The drag map test for a left press at client x, y of window 0: sets windowDragRequest when the
// pixel under the mouse in the drag map object is not black. True when it did.
bool dragMapHit(int windowIndex, int x, int y);

// ---- the file list
void replaceFileList(std::vector<std::string> entries);   // inside engineLock; cut to MAX_FILE_LIST
std::string droppedPathText(const std::string& pathUtf8);  // game text, cut to 519 bytes, folder "\"

// ---- cursor
void showCursor(bool shown);                // sets the system cursor at once and cursorShown
int placeCursor(int axis, int64_t value);   // MOUSE_CURSOR_SET 5/6: axis 0 x, 1 y; warps the pointer

// ---- commands
void registerInputCommands(std::array<int (*)(), 121>& handlers);   // 49 INPUT_SWITCH_SET, 69 MOUSE_CURSOR_SET

}  // namespace input
