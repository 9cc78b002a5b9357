// What only platform/ shares: the backend routine table and its bootstrap list, the base of a
// backend's private state, the printed message boxes, the scripted input events of headless runs
// and small helpers of the POSIX files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

// The iconv name of a code page (932 CP932, 936 CP936, 950 BIG5, 0 as 932, others CP<n>) into
// nameBuffer; false when there is none to try.
bool iconvNameOf(int codePage, char (&nameBuffer)[24]);

// ---------------------------------------------------------------------------------------------
// Backends. backend.cpp checks the context and the window index before it calls an entry, so an
// entry may rely on 0 <= windowIndex < MAX_WINDOWS and ctx.data being its own. A null entry gets
// the default stub of backend.cpp (a window routine that does nothing or fails, a printed message
// box).
struct Backend {
    const char* name;
    int (*open)(Context& ctx);                                   // fills ctx.data; 0, or -1 after printing why
    void (*close)(Context& ctx);                                 // destroys the windows and frees ctx.data
    int (*createWindow)(Context& ctx, int windowIndex, const WindowDesc& desc);  // the slot is free
    void (*destroyWindow)(Context& ctx, int windowIndex);
    bool (*windowExists)(Context& ctx, int windowIndex);
    void (*showWindow)(Context& ctx, int windowIndex, ShowCommand command);
    void (*setWindowTitle)(Context& ctx, int windowIndex, const std::string& titleUtf8);
    void (*windowClientSize)(Context& ctx, int windowIndex, int& width, int& height);
    bool (*queryWindowState)(Context& ctx, int windowIndex, WindowState& out);
    int (*presentFrame)(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes);
                                                                 // frame checked: 1..MAX_FRAME_SIDE, pitch >= width * 4
    bool (*lastPresentedFrame)(Context& ctx, int windowIndex, std::vector<uint8_t>& bgra, int& width, int& height);
    int (*pumpEvents)(Context& ctx, const EventSink& sink);
    ScreenInfo (*screenInfo)(Context& ctx);
    int (*messageBox)(Context& ctx, const std::string& caption, const std::string& text, Buttons buttons);
    int (*errorDialog)(Context& ctx, const std::string& title, const std::string& text, bool editEnabled);
    // placement, styles and display modes (the window exists; sizes checked)
    int (*presentFrameAt)(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes,
                          const PresentPlacement& placement);    // placement clipped to the frame
    void (*setWindowClientSize)(Context& ctx, int windowIndex, int width, int height);
    void (*setWindowPosition)(Context& ctx, int windowIndex, int x, int y);
    void (*windowPosition)(Context& ctx, int windowIndex, int& x, int& y);
    void (*setWindowStyle)(Context& ctx, int windowIndex, const WindowStyle& style);
    WindowStyle (*windowStyle)(Context& ctx, int windowIndex);
    void (*setWindowOpacity)(Context& ctx, int windowIndex, uint8_t alpha);
    uint8_t (*windowOpacity)(Context& ctx, int windowIndex);
    int (*setScreenMode)(Context& ctx, int windowIndex, ScreenMode mode, int width, int height);
    ScreenMode (*screenMode)(Context& ctx, int windowIndex);
    Rect (*monitorRect)(Context& ctx, int windowIndex);
    std::vector<DisplayMode> (*displayModes)(Context& ctx, int windowIndex);
    int (*flashWindow)(Context& ctx, int windowIndex, int count);
    int (*setWindowShape)(Context& ctx, int windowIndex, const uint8_t* mask, int width, int height);
    bool (*windowShaped)(Context& ctx, int windowIndex);
    float (*windowPixelScale)(Context& ctx, int windowIndex);
    // the cursor (inputDevices.cpp keeps CursorState and the pointer first; null: nothing more)
    void (*setCursorVisible)(Context& ctx, bool visible);
    void (*warpCursor)(Context& ctx, int windowIndex, int x, int y);   // the window exists
    void (*setSystemCursor)(Context& ctx, int windowIndex, CursorShape shape);
    int (*setImageCursor)(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes,
                          int hotX, int hotY);                   // image checked, hot spot inside; 0 or -1
    void (*beginWindowDrag)(Context& ctx, int windowIndex);      // the window exists
};

extern const Backend sdlBackend;            // sdl/sdlBackend.cpp
extern const Backend headlessBackend;       // headless/headlessBackend.cpp

constexpr int MAX_FRAME_SIDE = 16384;       // widest and tallest frame presentFrame takes, pixels


// Message boxes printed to stderr and answered from ctx.answers (headless, and the default).
int printedMessageBox(Context& ctx, const std::string& caption, const std::string& text, Buttons buttons);
int printedErrorDialog(Context& ctx, const std::string& title, const std::string& text, bool editEnabled);

// The printed form of desktopDialog (headless, and wherever a dialog helper is missing).
int printedDesktopDialog(Context& ctx, const DialogRequest& request, std::string& outUtf8);
// The desktop's dialog helper (zenity, else kdialog); ANSWER_CANCEL also when neither is installed.
int helperDesktopDialog(Context& ctx, const DialogRequest& request, std::string& outUtf8);
// Runs program (searched in $PATH) with args, no shell, stdin from /dev/null, and collects at most
// maxOutput bytes of its standard output; waits for it to end. Its exit status, or -errno when it
// could not start (-ENOENT: not installed).
int runForOutput(const std::string& program, const std::vector<std::string>& args, std::string& out,
                 size_t maxOutput);

// ---------------------------------------------------------------------------------------------
// Input events (headless/inputScript.cpp parses them, inputDevices.cpp delivers them). A script or
// a recording has one event per line, "FRAME EVENT [ARGUMENT...] [WINDOW]"; each event's arguments
// come from its table row. The window events come first; CLICK only exists in scripts (the parser
// turns it into a BUTTON_DOWN and a BUTTON_UP one frame later).
enum class InputKind : uint8_t {
    ACTIVATE, DEACTIVATE, CLOSE, MINIMIZE, MAXIMIZE, RESTORE, QUIT, RESIZE,   // window events
    KEY_DOWN, KEY_UP, BUTTON_DOWN, BUTTON_UP, MOVE, WHEEL, DROP_FILE, DROP, JOYSTICK, CLOCK, SEED, SKIP, CLICK
};
constexpr int MAX_INPUT_ARGS = 4;           // numbers an event may carry
constexpr size_t MAX_INPUT_FILE_SIZE = 64u << 20;   // bytes of an input script
constexpr size_t MAX_DROP_PATH = 4096;      // bytes of one dropped path (decoded)
constexpr size_t MAX_DROP_FILES = 65536;    // paths of one drop

struct InputEvent {
    uint64_t frame = 0;                     // delivered once ctx.frameNumber reaches it
    InputKind kind = InputKind::ACTIVATE;
    int windowIndex = 0;                    // 0..MAX_WINDOWS-1, 0 when not written
    int32_t args[MAX_INPUT_ARGS] = {};      // JOYSTICK's button mask is the bit pattern of args[3]
    std::string path;                       // DROP_FILE: the path (UTF-8 bytes)
    int lineNumber = 0;                     // where the event stands in its file
};

// Parses a whole script into events ordered by frame (file order within a frame). On a malformed
// line returns -1 with error = "<fileName>:<line>: <what is wrong>".
int parseInputScript(std::string_view text, const std::string& fileName, std::vector<InputEvent>& out,
                     std::string& error);
const char* inputKindName(InputKind kind);  // the event's word in scripts
bool isWindowEvent(InputKind kind);         // ACTIVATE .. RESIZE
// The event as one script line without the frame: "word args [window]" (window 0 left out; a
// path quoted with escapes so that parseInputScript reads back the same bytes).
std::string formatInputEvent(const InputEvent& event);
std::string quotePath(std::string_view path);   // "..." with \\, \", \n, \t, \r and \xHH escapes

// ---------------------------------------------------------------------------------------------
// Input state both backends keep (inputDevices.cpp), held in every backend's data.
struct InputState {
    uint8_t keys[KEY_STATE_SIZE] = {};      // bit 7 = down
    bool pointerKnown = false;              // a pointer event has arrived
    int pointerWindow = 0;                  // the window whose client coordinates pointerX, Y are in
    int pointerX = 0, pointerY = 0;
    int joystickCount = 0;
    JoystickReading joysticks[MAX_JOYSTICKS];
    bool joystickAttached[MAX_JOYSTICKS] = {};
    CursorState cursor;
    std::vector<std::string> pendingDrop;   // DROP_FILE paths waiting for their DROP
    bool seedGiven = false;
    uint32_t seed = 0;
};

// Applies one event to the input state, writes it to the recording (all but CLOCK, SEED and SKIP,
// which the host writes itself) and calls the sink's hook. A window event only is recorded and reported:
// the backend changed its windows before. Returns 1 for QUIT (the session ended), else 0.
int deliverInputEvent(Context& ctx, const InputEvent& event, const EventSink& sink);
void recordInputEvent(Context& ctx, const InputEvent& event);   // "FRAME " + formatInputEvent

// The base of every backend's private state; each backend derives its own and frees it in close.
struct BackendData {
    InputState input;
};
InputState& inputOf(Context& ctx);          // ctx.data's input state (ctx.data must be set)

// The Windows virtual-key code of an SDL key (scancode and key code as SDL gives them); 0 for a
// key without one (sdl/sdlKeys.cpp). Letters follow the key code (the keyboard layout), the
// other keys the scancode (the key's place).
int virtualKeyOfSdlKey(int scancode, int keycode);

// ---------------------------------------------------------------------------------------------
// Helpers (posix/*.cpp).
int reportFailure(std::string_view text);   // prints "zethra: <text>" to stderr; returns -1
std::string joinPath(const std::string& folder, std::string_view name);   // folder + '/' + name, no doubled '/'
int createUniqueFile(const std::string& folder, std::string_view prefix, unsigned mode, std::string& outPath);
                                            // exclusive new file folder/prefix<random>, O_WRONLY|O_CLOEXEC through
                                            // sys.open; the descriptor, or -errno
int writeAll(int fd, const void* data, size_t size);   // loops over short writes and EINTR; 0 or -errno
uint64_t fnv1a64(std::string_view bytes);   // 64-bit FNV-1a hash
bool equalsNoCase(std::string_view a, std::string_view b);   // ASCII case-insensitive
size_t utf8SequenceLength(const unsigned char* p, size_t available);   // a valid UTF-8 character's length, 0 if invalid

// Steps through a text one line at a time: the next line without its '\n', false at the end.
inline bool nextLine(std::string_view text, size_t& pos, std::string_view& line) {
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    pos = end + 1;
    return true;
}

}  // namespace platform
