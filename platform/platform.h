// The engine's only door to the operating system: files, text conversion, clocks, windows and
// their events, message boxes, instance guards, processes, shared memory, user folders and the
// registry store. Two backends serve windows: "sdl" (a real display) and "headless" (frames in
// memory, scripted input, printed message boxes). Nothing outside platform/ includes a system
// header for these facilities.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

constexpr int MAX_WINDOWS = 4;              // game windows the engine keeps
constexpr int MAX_ANSWERS = 64;             // scripted message box answers kept by headless runs

// ---------------------------------------------------------------------------------------------
// Operating-system call table. The file calls of platform/ (opening, reading, writing, syncing,
// renaming and removing files, the standard streams), allocBuffer and every thread the engine
// starts go through it, so tests can replace one entry to inject a failure; resetSysCalls()
// restores the real calls.
struct SysCalls {
    int (*open)(const char* path, int flags, unsigned mode);
    long (*read)(int fd, void* buffer, size_t size);
    long (*write)(int fd, const void* buffer, size_t size);
    int (*close)(int fd);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    void* (*malloc)(size_t size);
    int (*startThread)(std::thread& out, std::function<void()> body);   // runs body on a new thread; 0 or -errno
};
extern SysCalls sys;                        // the calls in use (real ones unless a test replaced some)
void resetSysCalls();                       // puts the real calls back

// ---------------------------------------------------------------------------------------------
// Heap buffers handed between modules (file contents, decoded data). Allocated through sys.malloc.
struct FreeDeleter { void operator()(void* p) const; };
using Buffer = std::unique_ptr<uint8_t[], FreeDeleter>;
Buffer allocBuffer(size_t size);            // null when the allocation fails; size 0 gives a valid 1-byte block

// ---------------------------------------------------------------------------------------------
// Files. Paths are operating-system paths ('/' separated, bytes as the file system has them).
// Routines return 0 (or a count) on success and a negative errno value on failure.
enum class PathKind { NONE, FILE, DIRECTORY };
PathKind pathKind(const std::string& path);                     // NONE when absent or the query fails; follows links

struct File {                               // an open file; closes itself
    int fd = -1;
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();
};
int openRead(const std::string& path, File& out);               // 0 or -errno
int64_t fileLength(File& file);                                  // bytes, or -errno
long readFull(File& file, void* dest, size_t size);              // loops until size bytes or end; bytes read or -errno
                                                                 // (retries interrupted and short reads)
long readAt(File& file, uint64_t offset, void* dest, size_t size);  // one seek, then readFull; bytes read or -errno
int makeExecutable(const std::string& path);                     // adds execute permission where read is allowed; 0 or -errno
int readWholeFile(const std::string& path, Buffer& out, size_t& outSize, size_t maxSize);
                                                                 // -EFBIG above maxSize, -ENOMEM on allocation failure
                                                                 // -EIO when the file is shorter than it said, -EISDIR
                                                                 // for a folder, -EINVAL for other non-regular files
int writeFileAtomic(const std::string& path, const void* data, size_t size);
                                                                 // temp file in the same folder, fsync, rename; on any
                                                                 // failure the old file stays and no temp file remains;
                                                                 // a replaced file keeps its mode, a new one gets 0644
                                                                 // less the umask
int appendFile(const std::string& path, const void* data, size_t size);
                                                                 // appends to the file (created 0644 less the umask
                                                                 // when missing); every write and the close checked
int listDirectory(const std::string& path, std::vector<std::string>& names);  // names without "." and ".."
                                                                 // replaces names, sorted by bytes
int makeDirectory(const std::string& path);                      // one level; 0 when it already exists
                                                                 // -EEXIST when a non-folder has the name
int removeFile(const std::string& path);                         // 0 or -errno
int setCurrentDirectory(const std::string& path);                // 0 or -errno
std::string currentDirectory();                                  // absolute; empty when it cannot be read
std::string canonicalPath(const std::string& path);              // absolute, symbolic links resolved; empty when absent
int probeWritableFolder(const std::string& folder);             // 1 writable, 0 not: creates and removes a unique file
int removeDirectory(const std::string& path);                    // an empty folder; 0 or -errno
bool isExecutableFile(const std::string& path);                  // a regular file this user may execute (links followed)
// Whether name matches pattern: '*' any run of bytes, '?' one byte, ASCII letters compared without
// case when foldCase (as the game's file systems do); no other character is special. Linear steps
// per star: the last '*' is retried one byte further on a mismatch, never backtracking further.
bool wildcardMatch(std::string_view pattern, std::string_view name, bool foldCase = true);

// ---------------------------------------------------------------------------------------------
// Text. Engine text is code-page bytes; the platform boundary speaks UTF-8.
// Code pages: 932, 936, 950 (Big5), 65001 (UTF-8), 0 = 932; other numbers as the C library's
// "CP<n>" when it has one, else only ASCII passes. A text ending in a lone lead byte gets U+FFFD.
std::string toUtf8(std::string_view text, int codePage);         // undecodable bytes become U+FFFD
std::string fromUtf8(std::string_view utf8, int codePage);       // unmappable characters (and bad UTF-8) become '?'
int fromUtf8Exact(std::string_view utf8, int codePage, std::string& out, size_t& badOffset);
                                                                 // 0 every character converted; -1 with badOffset at
                                                                 // the first one the code page lacks (or bad UTF-8)

// ---------------------------------------------------------------------------------------------
// Standard streams (only platform/ writes to them).
void writeStdout(std::string_view utf8);                         // the bytes as they are, through sys.write
void writeStderr(std::string_view utf8);                         // the bytes as they are, through sys.write

// ---------------------------------------------------------------------------------------------
// Clock: a wrapping 32-bit millisecond clock. In virtual mode sleeping advances the clock instead
// of waiting, so a run is reproducible.
struct Clock {
    bool virtualMode = false;
    uint32_t virtualNow = 0;                // ms, virtual mode only
};
uint32_t nowMs(Clock& clock);                // monotonic ms truncated to 32 bits (wraps); virtualNow in virtual mode
uint64_t realMs();                          // monotonic ms of real time, whatever the clock's mode
void sleepMs(Clock& clock, uint32_t ms);     // waits ms (resumed after signals); virtual mode adds ms to virtualNow
uint32_t processorCount();                   // processors this process may run on, at least 1

struct LocalTime {
    int year, month, weekday, day, hour, minute, second, millisecond;   // month 1..12, weekday 0 = Sunday
};
// The local time of day; in virtual mode 2001-01-01 00:00:00 (a Monday) plus virtualNow, so runs repeat.
LocalTime localTime(const Clock& clock);

// ---------------------------------------------------------------------------------------------
// Windows, events and presentation. The engine addresses windows by its own index 0..3.
enum class ShowCommand { SHOW, HIDE, MINIMIZE, MAXIMIZE, RESTORE, FOREGROUND };

// How a window is framed. SDL expresses these; the rest of a desktop's styles are left out.
struct WindowStyle {
    bool frame = true;                      // caption and border; false: a borderless popup
    bool resizable = false;                 // a sizing frame
    bool topmost = false;                   // stays above normal windows
    bool maximizeBox = true;                // the window manager may maximise it
};

constexpr int CENTRED = -0x7FFF;            // WindowDesc position: centred on the desktop

struct WindowDesc {
    int width = 0, height = 0;              // client size in pixels (logical: high-DPI scaling is the backend's)
    int x = CENTRED, y = CENTRED;           // client area's top-left corner on the desktop
    std::string titleUtf8;
    std::string className;                  // kept for messages; not shown
    bool resizable = false;
    bool visible = false;
    WindowStyle style;                      // style.resizable is or-ed with resizable
    uint8_t alpha = 255;                    // window opacity 0..255
};

// A rectangle on the desktop or in a client area.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// One mode a display offers.
struct DisplayMode {
    int width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
};

// Screen modes of a window: a window, the desktop's size without changing the display's mode, or
// a real mode change to width x height.
enum class ScreenMode { WINDOWED, DESKTOP_FULLSCREEN, MODE_FULLSCREEN };

// Where a presented frame goes: `source` is the part of the frame that changed since the last
// present of a frame of the same size (the rest of the window's copy is kept); `dest` is where the
// whole frame is shown in the client area (scaled to it); the client area outside `dest` is black.
struct PresentPlacement {
    Rect source;
    Rect dest;
};

enum class SystemCommand { CLOSE, MINIMIZE, MAXIMIZE, RESTORE, SCREENSAVE, RESTORE_DEFAULT_SIZE };

// What the event pump reports to the engine. Any member may be null.
struct EventSink {
    void* user = nullptr;
    void (*activate)(void* user, int windowIndex, bool active) = nullptr;
    void (*systemCommand)(void* user, int windowIndex, SystemCommand command) = nullptr;
    void (*quit)(void* user) = nullptr;                          // the session asks the program to end
    void (*resized)(void* user, int windowIndex, int width, int height) = nullptr;   // new client size
    // input (client coordinates in logical pixels; they may lie outside the client area)
    void (*keyDown)(void* user, int windowIndex, int virtualKey) = nullptr;          // also auto-repeats
    void (*mouseButtonDown)(void* user, int windowIndex, int button, int x, int y) = nullptr;   // MOUSE_*
    void (*mouseMoved)(void* user, int windowIndex, int x, int y) = nullptr;
    void (*wheel)(void* user, int windowIndex, int delta) = nullptr;                 // 120 a notch, > 0 forward
    void (*filesDropped)(void* user, int windowIndex, const std::vector<std::string>& pathsUtf8) = nullptr;
                                                                 // one drop, in the order given; a folder's
                                                                 // path ends in '/'
    void (*captionDoubleClick)(void* user, int windowIndex) = nullptr;   // where the backend can see one
    void (*clockReading)(void* user, uint32_t ms) = nullptr;     // replay: the recorded clock of this frame
    void (*frameSkipped)(void* user) = nullptr;                  // replay: this frame's pacing skipped the
                                                                 // drawing of the next one
};

struct ScreenInfo {
    int width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
};

// What a window looks like now (headless: as the engine and the scripted events left it).
struct WindowState {
    bool visible = false, minimized = false, maximized = false;
    int flashCount = 0;                     // headless: attention requests so far
    std::string titleUtf8;
};

enum class Buttons { OK, YES_NO, OK_CANCEL };
enum Answer { ANSWER_OK = 1, ANSWER_CANCEL = 2, ANSWER_YES = 6, ANSWER_NO = 7, ANSWER_EDIT = 100, ANSWER_EXIT = 101 };

struct Backend;                             // a backend's routines (platformLocal.h)
struct BackendData;                         // a backend's private state
struct Mixer;                               // the sound output (audio.h)

// Everything platform/ keeps for one engine instance.
struct Context {
    const Backend* backend = nullptr;
    BackendData* data = nullptr;
    Clock clock;
    bool headless = false;
    // headless: message box answers given on the command line, taken in order; after them OK/YES/EXIT
    std::vector<std::string> answers;
    size_t nextAnswer = 0;
    std::string inputFile;                  // headless: scripted events by frame
    uint64_t frameNumber = 0;               // set by the host each frame; headless events are keyed by it
    Mixer* audio = nullptr;                 // the sound output, when openAudio succeeded
    std::FILE* recordFile = nullptr;        // --record: delivered events are written here
    std::atomic<uint64_t> userWaits{0};     // dialogs and other waits on the user that have ended (any thread)
};

// Every window routine checks ctx's backend and the index 0..MAX_WINDOWS-1 first; without an open
// backend, window routines fail and message boxes are printed and answered as headless ones.
int openBackend(Context& ctx, const char* name);                 // "sdl", "headless" or null (sdl when a display exists)
                                                                 // closes an open one first; sets ctx.headless; headless
                                                                 // reads ctx.inputFile (a bad file fails, printed)
void closeBackend(Context& ctx);                                 // destroys the windows; safe when none is open
const char* backendName(const Context& ctx);                     // "sdl", "headless" or "none"
int createWindow(Context& ctx, int windowIndex, const WindowDesc& desc);  // 0 or -1 (bad index, window exists, failure)
void destroyWindow(Context& ctx, int windowIndex);               // nothing when it does not exist
bool windowExists(Context& ctx, int windowIndex);
void showWindow(Context& ctx, int windowIndex, ShowCommand command);
                                                                 // headless acts as a window manager: showing makes the
                                                                 // window active, hiding or minimising deactivates it,
                                                                 // reported by the next pumpEvents
void setWindowTitle(Context& ctx, int windowIndex, const std::string& titleUtf8);
void windowClientSize(Context& ctx, int windowIndex, int& width, int& height);   // 0 x 0 when it does not exist
bool queryWindowState(Context& ctx, int windowIndex, WindowState& out);          // false when it does not exist
int presentFrame(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes);
                                                                 // copies a B,G,R,A frame to the window, scaled to
                                                                 // its client size; 0 or -1 (bad frame or window)
bool lastPresentedFrame(Context& ctx, int windowIndex, std::vector<uint8_t>& bgra, int& width, int& height);
                                                                 // headless: what the window shows now (sdl: read back
                                                                 // at the window's size); false before any frame
int pumpEvents(Context& ctx, const EventSink& sink);             // handles pending events; 1 when the session ended
                                                                 // headless: scripted events up to ctx.frameNumber
                                                                 // (docs/headless-input.md); sdl: minimise, maximise and
                                                                 // restore arrive after the window manager made them
ScreenInfo screenInfo(Context& ctx);                             // headless: 1920 x 1080, 32 bits, 60 Hz

// Window placement, styles and display modes. Each is a no-op (or false / -1) for a window that
// does not exist; headless keeps the same numbers a window manager would report.
int presentFrameAt(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes,
                   const PresentPlacement& placement);           // as presentFrame, with the placement (clipped to
                                                                 // the frame and the client area); 0 or -1
void setWindowClientSize(Context& ctx, int windowIndex, int width, int height);   // 1..MAX_FRAME_SIDE each
void setWindowPosition(Context& ctx, int windowIndex, int x, int y);   // client top-left; CENTRED centres that axis
void windowPosition(Context& ctx, int windowIndex, int& x, int& y);    // 0, 0 when it does not exist
void setWindowStyle(Context& ctx, int windowIndex, const WindowStyle& style);
WindowStyle windowStyle(Context& ctx, int windowIndex);
void setWindowOpacity(Context& ctx, int windowIndex, uint8_t alpha);  // 255 opaque
uint8_t windowOpacity(Context& ctx, int windowIndex);                 // 255 when unknown
int setScreenMode(Context& ctx, int windowIndex, ScreenMode mode, int width, int height);
                                                                 // width and height: MODE_FULLSCREEN's mode; 0 or -1
                                                                 // (the window stays as it was)
ScreenMode screenMode(Context& ctx, int windowIndex);
Rect monitorRect(Context& ctx, int windowIndex);                 // the monitor nearest the window's centre
                                                                 // (headless: 0, 0, 1920 x 1080)
std::vector<DisplayMode> displayModes(Context& ctx, int windowIndex);   // that monitor's modes (headless: four
                                                                 // 16:9 and 4:3 modes up to 1920 x 1080)
int flashWindow(Context& ctx, int windowIndex, int count);       // asks for attention; 0 or -1
int setWindowShape(Context& ctx, int windowIndex, const uint8_t* mask, int width, int height);
                                                                 // mask: one byte per pixel, nonzero = inside; null
                                                                 // removes the shape; -1 where the driver cannot
                                                                 // shape (headless keeps it)
bool windowShaped(Context& ctx, int windowIndex);
float windowPixelScale(Context& ctx, int windowIndex);           // drawable pixels per logical pixel (high-DPI)

// ---------------------------------------------------------------------------------------------
// Input devices. Keys use the Windows virtual-key numbering (docs/input.md has the table from SDL
// key codes); mouse buttons are the virtual keys 1 left, 2 right, 4 middle. Both backends keep the
// same state from the same events, so a recorded run replays headless to the same result.
constexpr int KEY_STATE_SIZE = 256;
constexpr int MAX_JOYSTICKS = 16;
enum MouseButton { MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 4 };
constexpr int JOYSTICK_NEUTRAL = 32767;     // axis reading at rest; readings run 0..65535

void keyboardState(Context& ctx, uint8_t (&out)[KEY_STATE_SIZE]);   // bit 7 set = down, keys and buttons
void clearKeyboardState(Context& ctx);                           // every key and button up (focus loss)
bool cursorPosition(Context& ctx, int windowIndex, int& x, int& y);   // client coordinates of the pointer
                                                                 // (outside the client area too); false
                                                                 // when the window does not exist
struct JoystickReading {
    uint32_t x = JOYSTICK_NEUTRAL, y = JOYSTICK_NEUTRAL;        // 0..65535
    uint32_t buttons = 0;                   // bit i = button i + 1
};
int joystickCount(Context& ctx);                                 // devices found at open, at most MAX_JOYSTICKS
bool readJoystick(Context& ctx, int index, JoystickReading& out);   // false when it does not answer now

// Cursor shapes of the system: the arrow and the 13 others, numbered as MOUSE_CURSOR_SET's argument.
enum class CursorShape { ARROW, IBEAM, WAIT, CROSS, UP_ARROW, SIZE_NWSE, SIZE_NESW, SIZE_WE, SIZE_NS, SIZE_ALL,
                         NO, HAND, APP_STARTING, HELP };
void setCursorVisible(Context& ctx, bool visible);
void warpCursor(Context& ctx, int windowIndex, int x, int y);   // places the pointer at a client point
void setSystemCursor(Context& ctx, int windowIndex, CursorShape shape);
int setImageCursor(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes,
                   int hotX, int hotY);                          // a colour cursor (alpha kept); 0 or -1, the
                                                                 // cursor unchanged on failure
void beginWindowDrag(Context& ctx, int windowIndex);             // the window follows the pointer until the
                                                                 // left button is released
struct CursorState {                        // what the player sees of the cursor (headless: as last set)
    bool visible = true;
    CursorShape shape = CursorShape::ARROW;
    bool image = false;                     // a colour cursor is set (it wins over shape)
    int imageWidth = 0, imageHeight = 0, hotX = 0, hotY = 0;
    int dragCount = 0;                      // window drags begun so far
};
CursorState cursorState(Context& ctx);

// Recording (--record FILE): every input event a backend delivers is written to ctx.recordFile in
// the scripted-input format of docs/headless-input.md, keyed by ctx.frameNumber, so that
// `--headless --virtual-clock --input FILE` replays the run.
int openRecording(Context& ctx, const std::string& path);        // 0, or -1 after printing why
void recordLine(Context& ctx, std::string_view eventAndArguments);   // "FRAME " + the text + "\n"; the host's
                                                                 // own lines (seed, clock)
void closeRecording(Context& ctx);                               // flushes and closes; safe when none is open
bool scriptedSeed(Context& ctx, uint32_t& seed);                // headless: the input file's "seed" line, if any

// Message boxes: captions and texts in UTF-8. Headless prints "zethra: message: caption: text"
// with the answer to stderr and answers from ctx.answers.
int messageBox(Context& ctx, const std::string& caption, const std::string& text, Buttons buttons);
// The error dialog: "Edit" (when editEnabled) and "Exit". Returns ANSWER_EDIT or ANSWER_EXIT.
int errorDialog(Context& ctx, const std::string& title, const std::string& text, bool editEnabled);

// ---------------------------------------------------------------------------------------------
// Desktop dialogs of the development functions: a save-file chooser, a folder chooser and a
// one-line text entry. Texts and paths in UTF-8. The sdl backend runs the desktop's dialog helper
// (zenity, else kdialog) without a shell and waits for it; without one the dialog counts as
// cancelled. Headless runs print the dialog and take the next command-line answer: "cancel"
// cancels, "ok" accepts the initial text, any other answer is the path or text itself; with no
// answers left a text entry is accepted as it was and a chooser is cancelled.
enum class DialogKind { SAVE_FILE, CHOOSE_FOLDER, TEXT_ENTRY };
struct DialogRequest {
    DialogKind kind = DialogKind::TEXT_ENTRY;
    std::string titleUtf8;
    std::string initialUtf8;                // SAVE_FILE: the proposed file name; TEXT_ENTRY: the text
    std::string filterName;                 // SAVE_FILE: shown name of the filter, e.g. "PNG File(*.png)"
    std::string filterPattern;              // SAVE_FILE: e.g. "*.png"
};
int desktopDialog(Context& ctx, const DialogRequest& request, std::string& outUtf8);
                                                                 // ANSWER_OK with the path or text in outUtf8, or
                                                                 // ANSWER_CANCEL (outUtf8 emptied)

// ---------------------------------------------------------------------------------------------
// Instance guards: a lock per name in the user's runtime folder, with a local socket through
// which a second instance asks the running one to come forward or to close.
enum RemoteRequest { REMOTE_ACTIVATE = 1, REMOTE_CLOSE = 2 };

struct InstanceLock {
    int lockFd = -1;
    int listenFd = -1;                      // listening socket, when listen was asked
    std::string lockPath, socketPath;
};
int acquireInstanceLock(const std::string& name, bool listen, InstanceLock& out);
                                                                 // 0 acquired, 1 another holder (any other open of the
                                                                 // lock, even in this process), <0 error (printed)
void releaseInstanceLock(InstanceLock& lock);                    // closes, removes the socket file; lock file stays
int sendRemoteRequest(const std::string& name, int request);    // to the holder of the lock; 0 or <0
int pollRemoteRequest(InstanceLock& lock);                       // a pending REMOTE_* from a same-user peer, or 0
                                                                 // never blocks for long (100 ms at most per peer)
std::string runtimeFolder();                                     // $XDG_RUNTIME_DIR, else a 0700 folder of the user's own
                                                                 // (/tmp/zethra-<uid>); empty when neither is safe

// ---------------------------------------------------------------------------------------------
// Processes.
std::string executablePath();                                    // absolute; empty when unknown
int spawnProcess(const std::string& program, const std::vector<std::string>& args);  // no shell; 0 or -errno
                                                                 // program: a path, or a name searched in $PATH; the
                                                                 // child is not waited for (reaped on later calls)
int openWithDesktop(const std::string& pathOrUrl);               // xdg-open with one argument
std::string defaultProgramFor(const std::string& mimeType);      // the desktop's default program for the type (the
                                                                 // first word of its desktop file's Exec line); empty
                                                                 // when none is set
// The MIME type of a file name by the shared-mime-info glob tables (globs2 of the user's and the
// system's data folders; the heaviest, then longest matching glob wins); empty when none matches.
std::string mimeTypeForName(std::string_view fileName);
int runningChildCount();                                         // children of spawnProcess not yet ended (reaps ended ones)
// A child the caller waits for itself (not reaped by the calls above). extraEnvironment: "NAME=value"
// entries added to this process's environment for the child. 0 and pid set, or -errno.
int startChild(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnvironment, int& pid);
int childExitStatus(int pid);                                    // -1 while it runs; once it ended (reaped here): its
                                                                 // exit status, or 128 + the signal that ended it
int processId();                                                 // this process's id
void pauseMs(uint32_t ms);                                       // waits ms of real time, whatever the clock's mode

// ---------------------------------------------------------------------------------------------
// Shared memory (per user: the name carries the user id).
struct SharedMemory {
    int fd = -1;
    void* address = nullptr;
    size_t size = 0;
    std::string name;
};
// Names are "/zethra-<uid>-<name>"; name must be non-empty without '/'. Routines return 0 or -errno.
int createSharedMemory(const std::string& name, size_t size, SharedMemory& out);   // exclusive, mode 0600, zero-filled
int openSharedMemory(const std::string& name, SharedMemory& out);                  // maps the whole object read/write
void closeSharedMemory(SharedMemory& shm, bool unlinkName);      // unmaps, closes, removes the name when asked

// ---------------------------------------------------------------------------------------------
// User folders (no trailing '/').
std::string homeFolder();                   // $HOME when absolute, else the password database's entry
std::string appDataFolder();                // $XDG_DATA_HOME, default ~/.local/share
std::string documentsFolder();              // XDG documents folder, default ~/Documents
std::string configFolder();                 // $XDG_CONFIG_HOME, default ~/.config
std::string environmentValue(const char* name);   // empty when unset

// ---------------------------------------------------------------------------------------------
// The system the engine runs on (development functions and the development trace).
int64_t freeDiskSpace(const std::string& path);  // bytes an unprivileged caller may still use in the file
                                                 // system holding path (f_bavail x f_frsize); -errno
bool runsAsAdministrator();                 // the effective user is root
struct SystemDescription {
    std::string osName, osRelease, machine; // uname: e.g. "Linux", "6.1.0-13-amd64", "x86_64"
    uint32_t processors = 1;                // processors this process may run on
    uint64_t memoryTotal = 0, memoryAvailable = 0;   // bytes of RAM; 0 when unknown
};
SystemDescription describeSystem();

// ---------------------------------------------------------------------------------------------
// Registry store: key/value pairs in a file under configFolder()/zethra/registry. Keys and value
// names compare ASCII-case-insensitively (as the Windows registry does); values are bytes.
int registryRead(const std::string& key, const std::string& valueName, std::string& out);  // 0, or -ENOENT
int registryWrite(const std::string& key, const std::string& valueName, const std::string& value);
                                                                 // creates the key; rewrites the file atomically
int registryDelete(const std::string& key, const std::string& valueName);   // 0, or -ENOENT when absent
int registryDeleteKey(const std::string& key);                   // the key and its values; 0, or -ENOENT
std::string registryPath();                                      // the store's file

}  // namespace platform
