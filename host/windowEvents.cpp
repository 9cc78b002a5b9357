// Window 0's life: creation, the activation and system-menu commands, the input events handed to
// the input subsystem, requests from a second instance, closing and the quit that ends the main
// loop.
#include "core/errors.h"
#include "gfx/windows.h"
#include "host/hostLocal.h"

namespace host {

namespace {


void onActivate(void*, int index, bool active) { handleActivate(index, active); }
void onSystemCommand(void*, int index, platform::SystemCommand command) { handleSystemCommand(index, command); }
void onQuit(void*) { engine().host.quitPosted = true; }
void onResized(void*, int index, int width, int height) { gfx::onWindowResized(index, width, height); }
void onKeyDown(void*, int index, int virtualKey) { input::onKeyDown(index, virtualKey); }
void onMouseButtonDown(void*, int index, int button, int x, int y) { input::onMouseButtonDown(index, button, x, y); }
void onMouseMoved(void*, int index, int, int) { input::onMouseMoved(index); }
void onWheel(void*, int index, int delta) { input::onWheel(index, delta); }
void onFilesDropped(void*, int, const std::vector<std::string>& paths) { input::onFilesDropped(paths); }
void onCaptionDoubleClick(void*, int index) { input::onCaptionDoubleClick(index); }
// replay: the clock this frame had when it was recorded
// A replay's recorded clock: the virtual clock moves forward to it, never back (what was measured
// against the clock, such as the sound mixed so far, stays in the past).
void onClockReading(void*, uint32_t ms) {
    Engine& e = engine();
    platform::Clock& clock = e.platform.clock;
    if (clock.virtualMode && static_cast<int32_t>(ms - clock.virtualNow) > 0) clock.virtualNow = ms;
    e.host.replayedPacing = true;
}
// replay: the recorded frame skipped drawing the next one (the work's lateness is not in the clock
// readings, so the decision itself is replayed)
void onFrameSkipped(void*) { engine().host.replayedSkip = true; }

// The close command of a window menu, by the window's close mode.
void handleCloseCommand(int index) {
    Engine& e = engine();
    HostState& h = e.host;
    WindowRecord& w = h.windows[index];
    switch (w.closeMode) {
        case CLOSE_REPORT:
            h.closeRequested = 1;
            break;
        case CLOSE_CONFIRM: {
            h.frameFrozen = 1;
            std::string title = core::gameTextToUtf8(w.caption);
            int answer = platform::messageBox(e.platform, title, "終了します。よろしいですか？", platform::Buttons::YES_NO);
            h.frameFrozen = 0;
            if (answer == platform::ANSWER_YES) h.stopRequested = 1;
            break;
        }
        case CLOSE_STOP:
            h.stopRequested = 1;
            break;
        default:   // the system closes the window; the program does not stop by itself
            closeWindow(index);
            break;
    }
}

}  // namespace

int createMainWindow() {
    Engine& e = engine();
    HostState& h = e.host;
    // the frame settings of the runtime configuration
    h.display.windowFrame = e.scripts.config.borderlessPopup ? 0 : 1;
    h.display.windowResizable = e.scripts.config.resizableFrame;
    if (gfx::openEngineWindow(0, false) < 0) {
        platform::messageBox(e.platform, "Error No.0001", "ウィンドウが生成できませんでした。", platform::Buttons::OK);
        return -1;
    }
    h.windows[0].active = 1;
    // the display state: monitor, depth, target = display size, the scaled buffer
    gfx::refreshMonitor();
    h.display.colourDepth = h.screen.bitsPerPixel > 0 ? h.screen.bitsPerPixel : 32;
    h.display.targetWidth = h.displayWidth;
    h.display.targetHeight = h.displayHeight;
    if (gfx::reallocScaledBuffer(h.displayWidth, h.displayHeight) < 0) return -1;
    if (h.display.startFullscreen) gfx::setScreenMode(1);
    return 0;
}

void handleActivate(int index, bool active) {
    if (index < 0 || index >= MAX_WINDOWS) return;
    engine().host.windows[index].active = active ? 1 : 0;
    if (!active) input::onFocusLost();      // every key is seen going up
}

void handleSystemCommand(int index, platform::SystemCommand command) {
    if (index < 0 || index >= MAX_WINDOWS) return;
    Engine& e = engine();
    HostState& h = e.host;
    WindowRecord& w = h.windows[index];
    switch (command) {
        case platform::SystemCommand::CLOSE:
            handleCloseCommand(index);
            break;
        case platform::SystemCommand::MINIMIZE:
            h.minimizeRequest = static_cast<uint8_t>(index + 1);
            if (w.minimizable) {
                platform::showWindow(e.platform, index, platform::ShowCommand::MINIMIZE);
                w.active = 0;
            } else {
                platform::showWindow(e.platform, index, platform::ShowCommand::RESTORE);
            }
            break;
        case platform::SystemCommand::MAXIMIZE:
            h.maximizeRequest = static_cast<uint8_t>(index + 1);
            platform::showWindow(e.platform, index,
                                 w.maximizable ? platform::ShowCommand::MAXIMIZE : platform::ShowCommand::RESTORE);
            if (index == 0) gfx::onMaximiseChanged(w.maximizable != 0);
            break;
        case platform::SystemCommand::RESTORE:
            if (index == 0) gfx::onMaximiseChanged(false);   // the sizes before maximising come back
            break;
        case platform::SystemCommand::SCREENSAVE:
            break;   // refused unless the windows subsystem allows it
        case platform::SystemCommand::RESTORE_DEFAULT_SIZE:
            h.pendingWindowMenuCommand = 30001;
            break;
    }
}

void handleRemoteRequest(int request) {
    Engine& e = engine();
    HostState& h = e.host;
    if (request == platform::REMOTE_CLOSE) {
        if (h.closeRunningCopy && h.windows[0].open) closeWindow(0);
    } else if (request == platform::REMOTE_ACTIVATE) {
        platform::showWindow(e.platform, 0, platform::ShowCommand::RESTORE);
        platform::showWindow(e.platform, 0, platform::ShowCommand::FOREGROUND);
    }
}

void closeWindow(int index) {
    if (index < 0 || index >= MAX_WINDOWS) return;
    Engine& e = engine();
    HostState& h = e.host;
    WindowRecord& w = h.windows[index];
    bool wasOpen = w.open;
    w.open = false;
    platform::destroyWindow(e.platform, index);
    // menus of the window close with it (system services; not yet)
    // Window 0 always ends the program: without it nothing could close the program any more.
    if (index == 0 || (wasOpen && w.closeMode != CLOSE_SYSTEM)) h.quitPosted = true;
}

int pumpWindowEvents() {
    Engine& e = engine();
    HostState& h = e.host;
    platform::EventSink sink;
    sink.activate = onActivate;
    sink.systemCommand = onSystemCommand;
    sink.quit = onQuit;
    sink.resized = onResized;
    sink.keyDown = onKeyDown;
    sink.mouseButtonDown = onMouseButtonDown;
    sink.mouseMoved = onMouseMoved;
    sink.wheel = onWheel;
    sink.filesDropped = onFilesDropped;
    sink.captionDoubleClick = onCaptionDoubleClick;
    sink.clockReading = onClockReading;
    sink.frameSkipped = onFrameSkipped;
    // events are keyed by the step that runs next: an event of frame N is seen by step N
    e.platform.frameNumber = h.frameCounter + 1;
    if (platform::pumpEvents(e.platform, sink) != 0) h.quitPosted = true;
    while (int request = platform::pollRemoteRequest(h.instanceLock)) {
        if (request < 0) break;
        handleRemoteRequest(request);
    }
    for (int i = 0; i < MAX_WINDOWS; i++)
        if (h.windows[i].open && i != 0 && !platform::windowExists(e.platform, i)) h.windows[i].active = 0;
    return h.quitPosted ? 1 : 0;
}

}  // namespace host
