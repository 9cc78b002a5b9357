// State of the host that every subsystem may read: the four window records, the command-line
// options, frame pacing and the flags shared with other threads. The host fills it; the engine
// aggregate owns it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace core {

struct ObjectNode;

constexpr int MAX_WINDOWS = platform::MAX_WINDOWS;   // window records, windows[0..3]
constexpr int MAX_FRAME_WIDTH = 8192;                 // widest software frame buffer
constexpr int DEFAULT_FRAME_RATE = 60;                // frames per second
constexpr int MAX_LATENESS_MS = 249;                  // lateness above this is forgiven at once
constexpr uint8_t OS_VERSION_CODE = 255;              // "any other system": never refused, no old-system paths

enum CloseMode : uint8_t { CLOSE_REPORT = 0, CLOSE_CONFIRM = 1, CLOSE_STOP = 2, CLOSE_SYSTEM = 3 };

// One game window. Window 0 is the main window; 1..3 are opened by window commands.
struct WindowRecord {
    uint32_t index = 0;                     // 0..3, the record's own position
    int32_t width = 0, height = 0;          // logical client size in pixels
    uint8_t showAtStart = 0;                // show at the end of the first frame step
    uint8_t closeMode = 0;                  // CloseMode
    uint8_t maximizable = 0;                // system-menu maximise maximises
    uint8_t minimizable = 0;                // system-menu minimise minimises
    ObjectNode* rootCg = nullptr;   // root CG object of the window
    void* presentTarget = nullptr;          // composition target
    std::string caption;                    // window text, code-page bytes
    uint8_t composedThisFrame = 0;
    bool open = false;                      // the slot is open (the window exists or is being made)
    uint8_t active = 0;                     // active and not minimised
    int32_t mouseX = 0, mouseY = 0;         // cursor in logical client coordinates
    uint8_t mouseOutsideImage = 0;
    uint8_t mouseOutsideWindow = 0;
    uint8_t wakeOnMove = 0, wakeOnButton = 0, wakeOnWheel = 0;
    uint8_t cursorHideArmed = 0;
    uint32_t cursorArmedSince = 0;          // ms
    // ---- window commands and presentation
    uint8_t alpha = 255;                    // window opacity
    uint8_t zOrder = 0;                     // 0 normal, 1 top-most, 2 bottom, 3 above the main window
    uint8_t maximizeBox = 1;                // the window offers maximising
    uint8_t resizable = 0;                  // a sizing frame
    uint32_t extraState = 0;                // the window's extra state word (WINDOW_INFO 5)
    int32_t flashCount = 0, flashInterval = 0;   // the last attention request
    ObjectNode* dragMap = nullptr;          // CG object whose non-black pixels drag the window (input)
    uint8_t clearRequested = 1;             // a window without a visible root is painted black once
    uint8_t presentWhole = 1;               // the next present copies the whole image (first frame, resize)
    uint8_t presentPending = 0;             // a frame changed the root since the last present
    int64_t presentX0 = 0, presentY0 = 0, presentX1 = -1, presentY1 = -1;   // its rectangle, inclusive
};

// A game timer: elapsed time is now - origin while it runs, pauseStart - origin while it is off.
constexpr int GAME_TIMER_COUNT = 4;             // game timers 0..3

struct GameTimer {
    uint32_t origin = 0;                    // ms clock
    uint8_t running = 1;
    uint32_t pauseStart = 0;                // ms clock, while switched off
};

enum ScaleKind : uint8_t { SCALE_KIND_NONE = 0, SCALE_KIND_ASPECT = 2, SCALE_KIND_STRETCH = 3 };

// Window 0's display modes (windowed, full screen, maximised) and the sizes presentation uses.
// Window 0's display size is HostState::displayWidth/displayHeight; its content size is its record's.
struct DisplayState {
    // settings read at start-up
    uint8_t startFullscreen = 0;
    uint8_t windowFrame = 1;
    uint8_t windowResizable = 0;
    uint8_t windowTopmost = 0;
    uint8_t layeredWindow = 0;              // window 0 at opacity 160
    // state
    uint8_t screenMode = 0;                 // 0 windowed, 1 full screen
    uint8_t maximised = 0;                  // window 0 was maximised through the system menu
    uint8_t restorePending = 0;             // a system-menu restore: the sizes before maximising come back
    uint8_t allowScreenSaver = 0;           // DISPLAY_STATE_SET 0
    int32_t monitorX = 0, monitorY = 0, monitorWidth = 0, monitorHeight = 0;
    int32_t targetWidth = 0, targetHeight = 0;   // size at which window 0's image is shown
    uint8_t scaleKind = SCALE_KIND_NONE;
    int32_t colourDepth = 32;
    // the scaled buffer: targetWidth x targetHeight pixels with one spare row and pixel (64-bit sizes)
    std::vector<uint32_t> scaledBuffer;
    int32_t scaledWidth = 0, scaledHeight = 0;   // what scaledBuffer was sized for
    // remembered sizes
    int32_t savedDisplayWidth = 0, savedDisplayHeight = 0, savedTargetWidth = 0, savedTargetHeight = 0;
    int32_t savedContentWidth = 0, savedContentHeight = 0;
    int32_t preMaxDisplayWidth = 0, preMaxDisplayHeight = 0, preMaxTargetWidth = 0, preMaxTargetHeight = 0;
    uint8_t globalClearRequest = 0;         // every window without a visible root is painted black
    GameTimer timers[GAME_TIMER_COUNT];
    void* menuStrip = nullptr;              // the full-screen menu-bar strip (the menus issue fills it)
};

// What the command line asked for.
constexpr uint64_t DUMP_AT_END = UINT64_MAX;   // --dump-frame end=FILE.png

struct StartOptions {
    std::string gameFolder;                 // --game DIR (empty: beside the executable, else the current folder)
    bool headless = false;                  // --headless
    bool virtualClock = false;              // --virtual-clock
    int64_t frameLimit = -1;                // --frames N, -1 = no limit
    int64_t passLimitMs = -1;               // --pass-limit MS: a task's turn that runs longer stops the
                                            // game with a report; 0 = none, -1 = the default (10 s in
                                            // development mode and headless runs, else none)
    std::vector<std::pair<uint64_t, std::string>> frameDumps;  // --dump-frame N=FILE.png; a written one leaves
                                            // (N = DUMP_AT_END: end=FILE.png, the last frame of the run)
    std::string inputFile;                  // --input FILE
    std::string recordFile;                 // --record FILE: the delivered events, the seed and the clock by frame
    std::string audioOut;                   // --audio-out FILE.wav
    std::vector<std::string> answers;       // --answer TEXT (repeatable)
    std::vector<std::string> gameArgs;      // the remaining arguments ("/ztcfg", "/info", screen-saver options)
    std::vector<std::string> originalArgs;  // every argument after the program name, for a restart
};

struct HostState {
    // ---- for the whole run
    WindowRecord windows[MAX_WINDOWS];
    StartOptions options;
    std::string modulePath;                 // full path of the executable
    std::string gameFolder;                 // absolute, ends with '/'
    std::string instanceName;               // modulePath with '/' turned into ':'; the instance lock name
    std::string folderInstanceName;         // gameFolder transformed the same way
    uint8_t osVersionCode = OS_VERSION_CODE;
    uint8_t screenSaverBuild = 0;
    uint8_t renderWorkerCount = 1;          // pixel worker threads
    uint8_t gameFolderReadOnly = 0;         // system variable 9
    uint32_t scriptKey = 0;                 // CRC-32 of the game identifier, most significant byte first
    std::string gameId;                     // the game identifier behind the script key
    platform::ScreenInfo screen;            // refreshRate -1 below 60
    int32_t gameWidth = 800, gameHeight = 600;  // configured game size (the runtime configuration sets it)
    std::string gameTitle = "ZETHRA";       // configured window title, game code page bytes
    int gameCodePage = 936;                 // the game code page (runtime configuration): game texts, file
                                            // names, titles, dialogs, clipboard; fs::DEFAULT_GAME_CODE_PAGE
    uint8_t appendedPackMode = 0;           // running from a pack appended to the executable
    std::vector<uint8_t> previewBitmap;     // screen-saver preview (a BMP file), when the build has one
    uint32_t startTimeStamp[8] = {};        // local time at start-up: year, month, weekday, day, hour, minute, second, ms
    int displayWidth = 0, displayHeight = 0;  // window 0's display size
    DisplayState display;                   // display modes and presentation sizes
    platform::InstanceLock startupLock;     // "zethra1", held only while starting
    platform::InstanceLock instanceLock;    // named after the executable
    platform::InstanceLock folderLock;      // named after the game folder
    bool tablesBuilt = false;               // lookup tables are built once per process
    int exitCode = 0;

    // ---- flags shared with other threads
    std::atomic<uint8_t> stopRequested{0};  // the frame step ends at once and the program closes
    std::atomic<uint8_t> restartOnExit{0};  // start the executable again after shutting down
    std::atomic<uint8_t> pausedInactive{0}; // the script world is paused while window 0 is inactive
    std::atomic<bool> running{false};       // the main loop runs
    std::recursive_mutex engineLock;        // pause state, game timers, sound-thread state
    std::thread frameThread;

    // ---- threaded mode: the hand-over between the frame thread and the main thread. frameMutex
    // guards the engine and the fields below; the frame thread holds it while it runs a step
    // (except while it sleeps in pacing on the real clock), the main thread during its turn.
    std::mutex frameMutex;
    std::condition_variable frameTurn;      // signalled whenever the fields below change
    bool mainThreadTurn = false;            // a step ended: the main thread presents and handles events
    bool frameThreadSleeping = false;       // the frame thread sleeps in pacing without the lock
    uint64_t sleepSerial = 0;               // pacing sleeps begun by the frame thread
    uint64_t sleepServed = 0;               // the last of them in which the main thread handled events
    bool frameThreadEnded = false;          // the frame thread's last step has ended
    bool showPending = false;               // window 0 is to be shown (the first frame step ended)
    bool presentPending = false;            // a frame was drawn and waits to be presented

    // ---- switches
    uint8_t runWhileInactive = 1;           // never pause
    uint8_t threadedFrameLoop = 0;          // run frame steps on a thread of their own
    uint8_t closeRunningCopy = 0;           // a second start asks the first to close
    uint8_t frameFrozen = 0;                // a modal confirmation is open
    uint8_t closeRequested = 0;             // close command with close mode 0 (read by scripts)
    uint8_t minimizeRequest = 0;            // window number + 1 (system variable 118)
    uint8_t maximizeRequest = 0;            // window number + 1 (system variable 117)
    uint8_t captionDoubleClicked = 0;       // window number + 1 (system variable 120)
    uint8_t overlayMovieKeepsDrawing = 0;   // windows are composed and presented while an overlay movie plays
    uint8_t gpuCapture = 0;                 // the GPU renderer's capture switch (no GPU renderer reads it here)
    uint8_t inactivePauseEndsEarly = 0;     // a window event may end the inactive pause early (kept, not read here)
    uint32_t pendingWindowMenuCommand = 0;  // 30001 after "Restore to Default Size" (variable 132)
    uint32_t pauseStartTime = 0;            // ms, when the pause began
    uint32_t pausedTotal = 0;               // ms paused in all (added to running game timers)

    // ---- frame pacing (per frame)
    int32_t frameRate = DEFAULT_FRAME_RATE;
    int32_t frameSkipEnabled = 1;
    uint32_t framePeriodFixed = 0;          // 16.16 period plus the carried fraction
    uint32_t lastFrameTime = 0;             // ms at which the current frame was due
    uint32_t frameTime = 0;                 // ms, time stamp of the current frame
    uint8_t skipRenderNextFrame = 0;
    uint64_t frameCounter = 0;
    uint32_t recordClockBase = 0;           // --record: the clock when the run started; clock lines count from it
    bool replayedPacing = false;            // a replay gives each frame's clock: its skip decisions are taken
    bool replayedSkip = false;              // from the recording, this one set for the current frame
    uint64_t schedulerPassCounter = 0;
    bool firstFrameShown = false;
    bool quitPosted = false;                // the main loop ends after this pass
    uint32_t lastPeriodMs = 0;              // whole milliseconds of the last frame period (for tests)
    uint32_t framesThisSecond = 0;          // frame statistics: frames of the current statistics second
    uint32_t framesLastSecond = 0;          // frames of the previous one
    uint32_t statisticsSecondStart = 0;     // ms, when the current statistics second began
};

// Milliseconds game timer `timer` (0..3) has run at clock value `now`; while the inactive pause
// holds, the clock stands at the pause's start. 0 for another timer number.
inline uint32_t gameTimerElapsed(const HostState& h, int timer, uint32_t now) {
    if (timer < 0 || timer >= GAME_TIMER_COUNT) return 0;
    const GameTimer& t = h.display.timers[timer];
    if (h.pausedInactive) now = h.pauseStartTime;
    return (t.running ? now : t.pauseStart) - t.origin;
}

}  // namespace core
