// The headless backend: windows kept in memory, presented frames copied so tests and frame dumps
// can read them, input from the scripted event file, message boxes printed and answered from the
// answer list. It stands in for the window manager too: showing a window makes it the active one
// and hiding or minimising it takes the activation away, reported at the next pumpEvents.
#include <algorithm>
#include <cstring>

#include "platform/platformLocal.h"

namespace platform {

namespace {

// One slot of the windows array; a default-constructed value means no window, so creating and
// destroying a window both start by assigning HeadlessWindow(). The size and position fields
// describe the client area as it is now, after any maximise or full-screen change, while the
// windowed fields hold what to go back to.
struct HeadlessWindow {
    bool exists = false;
    int width = 0, height = 0;              // client size, pixels
    int x = 0, y = 0;                       // client top-left on the desktop
    // The state handed to the engine by headlessWindowState: visibility, the minimised and
    // maximised flags, the title and the flash count.
    WindowState state;
    // Whether the pretend window manager treats this window as focused; setActive is the only code
    // that sets it, and it clears every other window when it does, so at most one window is
    // active.
    bool active = false;
    WindowStyle style;
    uint8_t alpha = 255;
    ScreenMode mode = ScreenMode::WINDOWED;
    // Also filled by maximiseSize; restoreSize and headlessSetScreenMode copy them back.
    int windowedWidth = 0, windowedHeight = 0, windowedX = 0, windowedY = 0;   // kept while full screen
    bool shaped = false;
    std::vector<uint8_t> frame;             // the window's copy of the last frame, B,G,R,A rows without padding
    int frameWidth = 0, frameHeight = 0;
    // Rebuilt on every present at the client size of that moment; headlessLastFrame hands out this
    // picture, not the frame copy above.
    std::vector<uint8_t> screen;            // what the client area shows, width x height
    int screenWidth = 0, screenHeight = 0;
};

// The one pretend monitor: desktop full screen, maximised windows, CENTRED positions and
// headlessMonitor are all computed from this size.
constexpr int DESKTOP_WIDTH = 1920, DESKTOP_HEIGHT = 1080;

// Halves each size on its own, so a 640-pixel window on the 1920 desktop starts at 960 - 320 =
// 640, and an odd 641 gives the same 640.
int centredOn(int desktop, int size) { return desktop / 2 - size / 2; }

// One focus change waiting in pendingActivations until headlessPump hands it to the sink's
// activate hook.
struct Activation {
    int windowIndex;
    bool active;
};

// Created by headlessOpen and stored in ctx.data; every other function reaches it through dataOf,
// so none of them may run before a successful open or after close.
struct HeadlessData : BackendData {
    HeadlessWindow windows[MAX_WINDOWS];
    std::vector<Activation> pendingActivations;   // from showWindow, delivered by the next pump
    std::vector<InputEvent> events;               // the input script, ordered by frame
    // Index of the first script event not yet delivered; headlessPump moves it past each event
    // whose frame has been reached.
    size_t nextEvent = 0;
};

HeadlessData& dataOf(Context& ctx) { return *static_cast<HeadlessData*>(ctx.data); }

// Makes one window active or inactive; activating one deactivates the window that was active.
// Each change is handed to `notify`.
template <class Notify> void setActive(HeadlessData& d, int windowIndex, bool active, Notify notify) {
    // Deactivating the other windows first makes the notifications arrive as a window manager
    // sends them: the old window loses focus before the new one gains it.
    if (active) {
        for (int i = 0; i < MAX_WINDOWS; i++) {
            if (i != windowIndex && d.windows[i].active) {
                d.windows[i].active = false;
                notify(i, false);
            }
        }
    }
    // A window already in the requested state produces no notification, so showing the active
    // window again queues nothing.
    if (d.windows[windowIndex].active == active) return;
    d.windows[windowIndex].active = active;
    notify(windowIndex, active);
}

// A maximised window fills the desktop; restoring brings its size and place back.
void maximiseSize(HeadlessWindow& w) {
    // Maximising twice, or maximising in full screen, must not overwrite the saved windowed size
    // with the desktop size.
    if (w.state.maximized || w.mode != ScreenMode::WINDOWED) return;
    w.windowedWidth = w.width;
    w.windowedHeight = w.height;
    w.windowedX = w.x;
    w.windowedY = w.y;
    w.width = DESKTOP_WIDTH;
    w.height = DESKTOP_HEIGHT;
    w.x = w.y = 0;
}

void restoreSize(HeadlessWindow& w) {
    // Only a maximised windowed window has a saved size to go back to; the callers clear the
    // maximised flag after this call, so the check sees the old state.
    if (!w.state.maximized || w.mode != ScreenMode::WINDOWED) return;
    w.width = w.windowedWidth;
    w.height = w.windowedHeight;
    w.x = w.windowedX;
    w.y = w.windowedY;
}

// Focus changes caused by the engine's own calls are queued rather than sent, so they reach the
// sink during the next pump and not inside the call that caused them.
void queueActive(HeadlessData& d, int windowIndex, bool active) {
    setActive(d, windowIndex, active, [&](int i, bool a) { d.pendingActivations.push_back({i, a}); });
}

// Without an input file the run has no events, no joysticks and no seed; with one, the whole
// script is read and checked here, so a bad line stops the start rather than a later frame.
int headlessOpen(Context& ctx) {
    HeadlessData* d = new HeadlessData();
    if (!ctx.inputFile.empty()) {
        Buffer text;
        size_t size = 0;
        int rc = readWholeFile(ctx.inputFile, text, size, MAX_INPUT_FILE_SIZE);
        // readWholeFile's failure is a negated errno value, which is why -rc goes to strerror.
        if (rc < 0) {
            delete d;
            return reportFailure("cannot read the input script " + ctx.inputFile + ": " + std::strerror(-rc));
        }
        std::string error;
        std::string_view view(reinterpret_cast<const char*>(text.get()), size);
        if (parseInputScript(view, ctx.inputFile, d->events, error) < 0) {
            delete d;
            return reportFailure("bad input script: " + error);
        }
        // joysticks: as many as the highest number the script names, at rest until their first line
        for (const InputEvent& e : d->events) {
            // A script that names joystick 2 anywhere gets three joysticks, 0 to 2, even if 0 and
            // 1 never appear; the parser has already kept the number inside the joystick range.
            if (e.kind == InputKind::JOYSTICK) d->input.joystickCount = std::max(d->input.joystickCount, e.args[0] + 1);
            // The parser allows only one seed line, at frame 0, so the seed is set at most once.
            if (e.kind == InputKind::SEED) {
                d->input.seedGiven = true;
                d->input.seed = static_cast<uint32_t>(e.args[0]);
            }
        }
        for (int j = 0; j < d->input.joystickCount; j++) d->input.joystickAttached[j] = true;
    }
    // ctx.data is set only on success; each failure above deletes the data first.
    ctx.data = d;
    return 0;
}

void headlessClose(Context& ctx) { delete static_cast<HeadlessData*>(ctx.data); }

void headlessShow(Context& ctx, int windowIndex, ShowCommand command);

// Resetting the slot first means a slot reused after a destroy keeps nothing of the old window:
// not its frame, its mode or its focus.
int headlessCreateWindow(Context& ctx, int windowIndex, const WindowDesc& desc) {
    HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    w = HeadlessWindow();
    w.exists = true;
    w.width = desc.width;
    w.height = desc.height;
    // CENTRED centres the client area on the pretend desktop; any other value is used as given.
    w.x = desc.x == CENTRED ? centredOn(DESKTOP_WIDTH, desc.width) : desc.x;
    w.y = desc.y == CENTRED ? centredOn(DESKTOP_HEIGHT, desc.height) : desc.y;
    w.style = desc.style;
    // The window is resizable when either the style or the description asks for it.
    w.style.resizable = desc.style.resizable || desc.resizable;
    w.alpha = desc.alpha;
    w.state.titleUtf8 = desc.titleUtf8;
    // Showing goes through headlessShow, so a new visible window also queues its activation for
    // the next pump.
    if (desc.visible) headlessShow(ctx, windowIndex, ShowCommand::SHOW);
    return 0;
}

void headlessDestroyWindow(Context& ctx, int windowIndex) {
    HeadlessData& d = dataOf(ctx);
    d.windows[windowIndex] = HeadlessWindow();
    // Dropping the queued activations of this index keeps the next pump from reporting focus
    // changes for a window that no longer exists.
    std::erase_if(d.pendingActivations, [&](const Activation& a) { return a.windowIndex == windowIndex; });
}

bool headlessWindowExists(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].exists; }

void headlessShow(Context& ctx, int windowIndex, ShowCommand command) {
    HeadlessData& d = dataOf(ctx);
    WindowState& s = d.windows[windowIndex].state;
    switch (command) {
    case ShowCommand::SHOW:
        s.visible = true;
        // Showing a minimised window makes it visible but does not give it the focus.
        if (!s.minimized) queueActive(d, windowIndex, true);
        break;
    case ShowCommand::HIDE:
        s.visible = false;
        queueActive(d, windowIndex, false);
        break;
    case ShowCommand::MINIMIZE:
        // A minimised window still counts as visible here, but it loses the focus.
        s.visible = s.minimized = true;
        queueActive(d, windowIndex, false);
        break;
    case ShowCommand::MAXIMIZE:
        maximiseSize(d.windows[windowIndex]);
        s.visible = s.maximized = true;
        s.minimized = false;
        queueActive(d, windowIndex, true);
        break;
    case ShowCommand::RESTORE:
        restoreSize(d.windows[windowIndex]);
        s.visible = true;
        s.minimized = s.maximized = false;
        queueActive(d, windowIndex, true);
        break;
    case ShowCommand::FOREGROUND:
        // Only a window that can be seen is brought forward; a hidden or minimised one stays as it
        // is.
        if (s.visible && !s.minimized) queueActive(d, windowIndex, true);
        break;
    }
}

void headlessSetTitle(Context& ctx, int windowIndex, const std::string& titleUtf8) {
    dataOf(ctx).windows[windowIndex].state.titleUtf8 = titleUtf8;
}

void headlessClientSize(Context& ctx, int windowIndex, int& width, int& height) {
    const HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    width = w.width;
    height = w.height;
}

bool headlessWindowState(Context& ctx, int windowIndex, WindowState& out) {
    out = dataOf(ctx).windows[windowIndex].state;
    return true;
}

// Copies the changed part into the window's copy of the frame, then paints the client area: black,
// with the whole frame scaled (nearest neighbour) into the destination rectangle.
int headlessPresentAt(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes,
                      const PresentPlacement& placement) {
    HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    size_t rowSize = static_cast<size_t>(width) * 4;
    Rect src = placement.source;
    // A new frame size makes the saved copy useless, so the source widens to the whole frame even
    // if the caller passed a smaller changed rectangle.
    if (w.frameWidth != width || w.frameHeight != height) {   // a new size: the whole frame
        w.frame.assign(rowSize * static_cast<size_t>(height), 0);
        w.frameWidth = width;
        w.frameHeight = height;
        src = Rect{0, 0, width, height};
    }
    // Each row is read from a source with pitchBytes per row and written into the packed copy of
    // width * 4 bytes per row.
    for (int y = src.y; y < src.y + src.height; y++)
        std::memcpy(w.frame.data() + rowSize * static_cast<size_t>(y) + static_cast<size_t>(src.x) * 4,
                    bgra + static_cast<size_t>(pitchBytes) * static_cast<size_t>(y) + static_cast<size_t>(src.x) * 4,
                    static_cast<size_t>(src.width) * 4);
    w.screenWidth = w.width;
    w.screenHeight = w.height;
    w.screen.assign(static_cast<size_t>(w.width) * static_cast<size_t>(w.height) * 4, 0);
    // The client area starts as opaque black every time: the colour bytes stay 0 and each alpha
    // byte becomes 255.
    for (size_t i = 3; i < w.screen.size(); i += 4) w.screen[i] = 255;
    const Rect& d = placement.dest;
    // Only pixels inside both the client area and the destination rectangle are painted; the rest
    // of the client area stays black.
    for (int y = std::max(d.y, 0); y < std::min(d.y + d.height, w.height); y++) {
        // Nearest neighbour in 64 bits: with a 640-wide frame in a 1280-wide destination, client
        // column 5 reads frame column 5 * 640 / 1280 = 2.
        int64_t sy = static_cast<int64_t>(y - d.y) * height / d.height;
        for (int x = std::max(d.x, 0); x < std::min(d.x + d.width, w.width); x++) {
            int64_t sx = static_cast<int64_t>(x - d.x) * width / d.width;
            std::memcpy(&w.screen[(static_cast<size_t>(y) * static_cast<size_t>(w.width) + static_cast<size_t>(x)) * 4],
                        &w.frame[static_cast<size_t>(sy) * rowSize + static_cast<size_t>(sx) * 4], 4);
        }
    }
    return 0;
}

int headlessPresent(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes) {
    const HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    // The whole frame stretched over the whole client area.
    PresentPlacement whole{Rect{0, 0, width, height}, Rect{0, 0, w.width, w.height}};
    return headlessPresentAt(ctx, windowIndex, bgra, width, height, pitchBytes, whole);
}

bool headlessLastFrame(Context& ctx, int windowIndex, std::vector<uint8_t>& bgra, int& width, int& height) {
    const HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    // False before the first present since the slot was created.
    if (w.screen.empty()) return false;
    bgra = w.screen;
    width = w.screenWidth;
    height = w.screenHeight;
    return true;
}

void headlessSetClientSize(Context& ctx, int windowIndex, int width, int height) {
    HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    // The request is not lost: restoring windowed mode brings back the saved size.
    if (w.mode != ScreenMode::WINDOWED) {       // applies when the window comes back
        w.windowedWidth = width;
        w.windowedHeight = height;
        return;
    }
    w.width = width;
    w.height = height;
}

void headlessSetPosition(Context& ctx, int windowIndex, int x, int y) {
    HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    // In full screen the window stays at 0,0, and the requested position is not saved either.
    if (w.mode != ScreenMode::WINDOWED) return;
    w.x = x == CENTRED ? centredOn(DESKTOP_WIDTH, w.width) : x;
    w.y = y == CENTRED ? centredOn(DESKTOP_HEIGHT, w.height) : y;
}

void headlessPosition(Context& ctx, int windowIndex, int& x, int& y) {
    const HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    x = w.x;
    y = w.y;
}

void headlessSetStyle(Context& ctx, int windowIndex, const WindowStyle& style) {
    dataOf(ctx).windows[windowIndex].style = style;
}
WindowStyle headlessStyle(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].style; }
void headlessSetOpacity(Context& ctx, int windowIndex, uint8_t alpha) { dataOf(ctx).windows[windowIndex].alpha = alpha; }
uint8_t headlessOpacity(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].alpha; }

// The modes of the pretend monitor, largest first.
std::vector<DisplayMode> headlessModes(Context&, int) {
    return {{1920, 1080, 32, 60}, {1280, 720, 32, 60}, {1024, 768, 32, 60}, {800, 600, 32, 60}};
}

int headlessSetScreenMode(Context& ctx, int windowIndex, ScreenMode mode, int width, int height) {
    HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    // A full-screen request must match an offered width and height; the depth and refresh rate are
    // not compared.
    if (mode == ScreenMode::MODE_FULLSCREEN) {
        bool offered = false;
        for (const DisplayMode& m : headlessModes(ctx, windowIndex)) offered |= m.width == width && m.height == height;
        if (!offered) return -1;
    }
    // Asking for the current mode returns 0 and changes nothing, the size included.
    if (mode == w.mode) return 0;
    // Only leaving windowed mode saves the size and place; moving between the two full-screen
    // modes keeps the values saved the last time the window was windowed.
    if (w.mode == ScreenMode::WINDOWED) {
        w.windowedWidth = w.width;
        w.windowedHeight = w.height;
        w.windowedX = w.x;
        w.windowedY = w.y;
    }
    w.mode = mode;
    switch (mode) {
    case ScreenMode::WINDOWED:
        w.width = w.windowedWidth;
        w.height = w.windowedHeight;
        w.x = w.windowedX;
        w.y = w.windowedY;
        break;
    case ScreenMode::DESKTOP_FULLSCREEN:
        w.width = DESKTOP_WIDTH;
        w.height = DESKTOP_HEIGHT;
        w.x = w.y = 0;
        break;
    case ScreenMode::MODE_FULLSCREEN:
        w.width = width;
        w.height = height;
        w.x = w.y = 0;
        break;
    }
    return 0;
}

ScreenMode headlessScreenMode(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].mode; }

Rect headlessMonitor(Context&, int) { return Rect{0, 0, DESKTOP_WIDTH, DESKTOP_HEIGHT}; }

int headlessFlash(Context& ctx, int windowIndex, int) {
    // Flashing is only counted; tests read the count through the window state.
    dataOf(ctx).windows[windowIndex].state.flashCount++;
    return 0;
}

int headlessSetShape(Context& ctx, int windowIndex, const uint8_t* mask, int, int) {
    // Only whether a mask is set is kept; a null mask removes the shape.
    dataOf(ctx).windows[windowIndex].shaped = mask != nullptr;
    return 0;
}

bool headlessShaped(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].shaped; }

float headlessPixelScale(Context&, int) { return 1.0f; }

void sendActivate(const EventSink& sink, int windowIndex, bool active) {
    if (sink.activate) sink.activate(sink.user, windowIndex, active);
}

void sendCommand(const EventSink& sink, int windowIndex, SystemCommand command) {
    if (sink.systemCommand) sink.systemCommand(sink.user, windowIndex, command);
}

int headlessPump(Context& ctx, const EventSink& sink) {
    HeadlessData& d = dataOf(ctx);
    std::vector<Activation> pending;
    // Swapping the queue out before sending means hooks that show or hide windows queue their
    // changes for the following pump instead of growing this loop.
    pending.swap(d.pendingActivations);
    for (const Activation& a : pending) sendActivate(sink, a.windowIndex, a.active);

    auto deliverActive = [&](int i, bool a) { sendActivate(sink, i, a); };
    // Every event whose frame is at or before the current one is delivered, in file order within a
    // frame because the parser sorts them stably.
    while (d.nextEvent < d.events.size() && d.events[d.nextEvent].frame <= ctx.frameNumber) {
        const InputEvent& e = d.events[d.nextEvent++];
        if (!isWindowEvent(e.kind)) {       // input: the shared state and its hooks
            deliverInputEvent(ctx, e, sink);
            continue;
        }
        recordInputEvent(ctx, e);
        int i = e.windowIndex;
        WindowState& s = d.windows[i].state;
        switch (e.kind) {
        case InputKind::ACTIVATE:
            // Clearing the window first makes the second call always report it active, so a
            // scripted activate reaches the sink even for a window that already has the focus; the
            // first call notifies nobody.
            setActive(d, i, false, [](int, bool) {});
            setActive(d, i, true, deliverActive);
            break;
        case InputKind::DEACTIVATE:
            // The deactivation is sent even if the window was not active, and no other window
            // gains the focus.
            d.windows[i].active = false;
            sendActivate(sink, i, false);
            break;
        case InputKind::CLOSE:
            sendCommand(sink, i, SystemCommand::CLOSE);
            break;
        case InputKind::MINIMIZE:           // as a window manager reports it: deactivated, then minimised
            s.minimized = true;
            d.windows[i].active = false;
            sendActivate(sink, i, false);
            sendCommand(sink, i, SystemCommand::MINIMIZE);
            break;
        case InputKind::MAXIMIZE:
            maximiseSize(d.windows[i]);
            s.maximized = true;
            s.minimized = false;
            sendCommand(sink, i, SystemCommand::MAXIMIZE);
            break;
        case InputKind::RESTORE:
            restoreSize(d.windows[i]);
            s.minimized = s.maximized = false;
            sendCommand(sink, i, SystemCommand::RESTORE);
            break;
        case InputKind::RESIZE:             // the user dragged the frame: the new client size
            // The script accepts any 32-bit size, so out-of-range sizes are dropped here without a
            // message.
            if (e.args[0] < 1 || e.args[1] < 1 || e.args[0] > MAX_FRAME_SIDE || e.args[1] > MAX_FRAME_SIDE) break;
            // A resize of a window that does not exist or is in full screen is also ignored.
            if (!d.windows[i].exists || d.windows[i].mode != ScreenMode::WINDOWED) break;
            d.windows[i].width = e.args[0];
            d.windows[i].height = e.args[1];
            if (sink.resized) sink.resized(sink.user, i, e.args[0], e.args[1]);
            break;
        case InputKind::QUIT:
            if (sink.quit) sink.quit(sink.user);
            // Returns 1 rather than 0 once a quit has been delivered.
            return 1;                           // later events wait for the next pump
        default: break;                         // input events went to deliverInputEvent above
        }
    }
    return 0;
}

ScreenInfo headlessScreen(Context&) { return ScreenInfo{1920, 1080, 32, 60}; }

}  // namespace

// The entries follow the order of the Backend members; message boxes and error dialogs use the
// shared printed versions, and the last five hooks are left null.
constinit const Backend headlessBackend = {
    "headless",
    headlessOpen,
    headlessClose,
    headlessCreateWindow,
    headlessDestroyWindow,
    headlessWindowExists,
    headlessShow,
    headlessSetTitle,
    headlessClientSize,
    headlessWindowState,
    headlessPresent,
    headlessLastFrame,
    headlessPump,
    headlessScreen,
    printedMessageBox,
    printedErrorDialog,
    headlessPresentAt,
    headlessSetClientSize,
    headlessSetPosition,
    headlessPosition,
    headlessSetStyle,
    headlessStyle,
    headlessSetOpacity,
    headlessOpacity,
    headlessSetScreenMode,
    headlessScreenMode,
    headlessMonitor,
    headlessModes,
    headlessFlash,
    headlessSetShape,
    headlessShaped,
    headlessPixelScale,
    nullptr,                                // the cursor: inputDevices.cpp keeps its state
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace platform
