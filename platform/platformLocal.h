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
};

extern const Backend sdlBackend;            // sdl/sdlBackend.cpp
extern const Backend headlessBackend;       // headless/headlessBackend.cpp

constexpr int MAX_FRAME_SIDE = 16384;       // widest and tallest frame presentFrame takes, pixels

// The base of every backend's private state; each backend derives its own and frees it in close.
struct BackendData {};

// Message boxes printed to stderr and answered from ctx.answers (headless, and the default).
int printedMessageBox(Context& ctx, const std::string& caption, const std::string& text, Buttons buttons);
int printedErrorDialog(Context& ctx, const std::string& title, const std::string& text, bool editEnabled);

// ---------------------------------------------------------------------------------------------
// Scripted input of headless runs (headless/inputScript.cpp): one event per line,
// "FRAME EVENT [ARGUMENT...] [WINDOW]"; each event's argument count comes from its table row.
enum class InputKind : uint8_t { ACTIVATE, DEACTIVATE, CLOSE, MINIMIZE, MAXIMIZE, RESTORE, QUIT, RESIZE };
constexpr int MAX_INPUT_ARGS = 4;           // numbers an event may carry (keys, positions, buttons later)
constexpr size_t MAX_INPUT_FILE_SIZE = 64u << 20;   // bytes of an input script

struct InputEvent {
    uint64_t frame = 0;                     // delivered once ctx.frameNumber reaches it
    InputKind kind = InputKind::ACTIVATE;
    int windowIndex = 0;                    // 0..MAX_WINDOWS-1, 0 when not written
    int32_t args[MAX_INPUT_ARGS] = {};
    int lineNumber = 0;                     // where the event stands in its file
};

// Parses a whole script into events ordered by frame (file order within a frame). On a malformed
// line returns -1 with error = "<fileName>:<line>: <what is wrong>".
int parseInputScript(std::string_view text, const std::string& fileName, std::vector<InputEvent>& out,
                     std::string& error);
const char* inputKindName(InputKind kind);  // the event's word in scripts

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
