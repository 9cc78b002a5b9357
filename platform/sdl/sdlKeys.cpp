// SDL keys to Windows virtual-key codes, the numbering the engine's key state uses. Letters follow
// the key code, so the keyboard layout decides (an AZERTY "A" key gives 65); every other key
// follows its scancode, the key's place on a US keyboard. docs/input.md lists the table.
#include <SDL.h>

#include "platform/platformLocal.h"

namespace platform {

namespace {

// One mapping from an SDL scancode to a Windows virtual-key code. Several scancodes may share a
// code: Return and keypad Enter both give 13.
struct KeyRow {
    SDL_Scancode scancode;
    uint8_t virtualKey;
};

// The rows are copied into the lookup table in order, so a scancode listed twice would keep its
// later row. Letters are absent here because the constructor fills them. Any scancode missing from
// both places maps to 0.
constexpr KeyRow KEY_ROWS[] = {
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_HELP, 47},
    {SDL_SCANCODE_0, 48},
    {SDL_SCANCODE_1, 49},
    {SDL_SCANCODE_2, 50},
    {SDL_SCANCODE_3, 51},
    {SDL_SCANCODE_4, 52},
    {SDL_SCANCODE_5, 53},
    {SDL_SCANCODE_6, 54},
    {SDL_SCANCODE_7, 55},
    {SDL_SCANCODE_8, 56},
    {SDL_SCANCODE_9, 57},
    {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},
    {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},
    {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},
    {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},
    {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_SEPARATOR, 108},
    {SDL_SCANCODE_KP_COMMA, 108},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DECIMAL, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_F1, 112},
    {SDL_SCANCODE_F2, 113},
    {SDL_SCANCODE_F3, 114},
    {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116},
    {SDL_SCANCODE_F6, 117},
    {SDL_SCANCODE_F7, 118},
    {SDL_SCANCODE_F8, 119},
    {SDL_SCANCODE_F9, 120},
    {SDL_SCANCODE_F10, 121},
    {SDL_SCANCODE_F11, 122},
    {SDL_SCANCODE_F12, 123},
    {SDL_SCANCODE_F13, 124},
    {SDL_SCANCODE_F14, 125},
    {SDL_SCANCODE_F15, 126},
    {SDL_SCANCODE_F16, 127},
    {SDL_SCANCODE_F17, 128},
    {SDL_SCANCODE_F18, 129},
    {SDL_SCANCODE_F19, 130},
    {SDL_SCANCODE_F20, 131},
    {SDL_SCANCODE_F21, 132},
    {SDL_SCANCODE_F22, 133},
    {SDL_SCANCODE_F23, 134},
    {SDL_SCANCODE_F24, 135},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_LSHIFT, 160},             // the key state also sets 16 (either Shift)
    {SDL_SCANCODE_RSHIFT, 161},
    {SDL_SCANCODE_LCTRL, 162},              // and 17 (either Control)
    {SDL_SCANCODE_RCTRL, 163},
    {SDL_SCANCODE_LALT, 164},               // and 18 (either Alt)
    {SDL_SCANCODE_RALT, 165},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_NONUSHASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_NONUSBACKSLASH, 226},
};

// Builds at compile time a zero-initialised array indexed by scancode, with one byte per possible
// scancode. Index 0 and every unlisted scancode therefore read back as 0, meaning no virtual key.
struct ScancodeTable {
    uint8_t keys[SDL_NUM_SCANCODES] = {};
    constexpr ScancodeTable() {
        for (const KeyRow& row : KEY_ROWS) keys[row.scancode] = row.virtualKey;
        // This is the scancode fallback for the letter positions. The lookup reaches it only when
        // the keycode is not a to z. The loop relies on SDL's A to Z scancodes being contiguous:
        // SDL_SCANCODE_A gives 'A' + 0 = 65 and SDL_SCANCODE_Z gives 'A' + 25 = 90.
        for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_Z; s++) keys[s] = static_cast<uint8_t>('A' + (s - SDL_SCANCODE_A));
    }
};
// Built entirely at compile time, so no other code's initialisation order can see it half-filled.
constexpr ScancodeTable SCANCODES;

}  // namespace

// Checks the keycode first, so the layout decides letters: a key reporting SDLK_q returns 'A' +
// ('q' - 'a') = 81, whatever its scancode. Every other key is looked up by scancode, and 0 means
// no mapping.
int virtualKeyOfSdlKey(int scancode, int keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    // Guards the array index: a negative or too-large scancode returns 0, the same as an unmapped
    // key.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return SCANCODES.keys[scancode];
}

}  // namespace platform
