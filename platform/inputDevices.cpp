// Input devices: the key state, pointer, joysticks, cursor and recording that both backends keep.
// (Placeholders until the backends deliver input events.)
#include <cstring>

#include "platform/platformLocal.h"

namespace platform {

void keyboardState(Context&, uint8_t (&out)[KEY_STATE_SIZE]) { std::memset(out, 0, sizeof out); }
void clearKeyboardState(Context&) {}
bool cursorPosition(Context&, int, int& x, int& y) {
    x = y = 0;
    return false;
}
int joystickCount(Context&) { return 0; }
bool readJoystick(Context&, int, JoystickReading& out) {
    out = {};
    return false;
}
void setCursorVisible(Context&, bool) {}
void warpCursor(Context&, int, int, int) {}
void setSystemCursor(Context&, int, CursorShape) {}
int setImageCursor(Context&, int, const uint8_t*, int, int, int, int, int) { return -1; }
void beginWindowDrag(Context&, int) {}
CursorState cursorState(Context&) { return {}; }
int openRecording(Context&, const std::string&) { return -1; }
void recordLine(Context&, std::string_view) {}
void closeRecording(Context&) {}
bool scriptedSeed(Context&, uint32_t&) { return false; }

}  // namespace platform
