// The main loop, the frame step, frame pacing, the pause while inactive and the threaded mode.
#include "core/errors.h"
#include "fs/fs.h"
#include "host/hostLocal.h"
#include "script/tasks.h"

namespace host {

namespace {

// Headless frame dumps asked for this frame; a written dump leaves the list, so that the ones
// still there at the end were never reached.
void dumpRequestedFrames(Engine& e) {
    auto& dumps = e.host.options.frameDumps;
    for (size_t i = 0; i < dumps.size();) {
        const auto& [frame, path] = dumps[i];
        if (frame != e.host.frameCounter) {
            i++;
            continue;
        }
        const WindowRecord& w0 = e.host.windows[0];
        if (dumpFrame(path, e.host.frameBuffer, w0.width, w0.height) < 0)
            platform::writeStderr("zethra: cannot write the frame dump " + path + "\n");
        dumps.erase(dumps.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Presents every open window. Only window 0 has a software frame until the windows subsystem.
int presentWindows(Engine& e) {
    const WindowRecord& w0 = e.host.windows[0];
    if (w0.open && platform::windowExists(e.platform, 0))
        platform::presentFrame(e.platform, 0, e.host.frameBuffer.data(), w0.width, w0.height, w0.width * 4);
    return 0;
}

void frameThreadMain(Engine* e) {
    makeCurrent(e);
    std::unique_lock<std::mutex> hold(e->host.frameMutex);
    while (frameStep() == 0) {
    }
    hold.unlock();
    e->host.frameThreadEnded = true;
}

}  // namespace

bool checkInactivePause() {
    Engine& e = engine();
    HostState& h = e.host;
    if (h.runWhileInactive) {
        h.pausedInactive = 0;
        return false;
    }
    bool active = h.windows[0].active != 0;
    if (!active && !h.pausedInactive) {
        std::lock_guard<std::recursive_mutex> lock(h.engineLock);
        h.pausedInactive = 1;
        h.pauseStartTime = platform::nowMs(e.platform.clock);
    } else if (active && h.pausedInactive) {
        std::lock_guard<std::recursive_mutex> lock(h.engineLock);
        h.pausedInactive = 0;
        h.pausedTotal += platform::nowMs(e.platform.clock) - h.pauseStartTime;
    }
    return h.pausedInactive != 0;
}

int paceFrame() {
    Engine& e = engine();
    HostState& h = e.host;
    platform::Clock& clock = e.platform.clock;
    uint32_t now = platform::nowMs(clock);
    h.frameTime = now;
    int32_t rate = h.frameRate > 0 ? h.frameRate : DEFAULT_FRAME_RATE;
    h.framePeriodFixed = (h.framePeriodFixed & 0xFFFFu) + 65536000u / static_cast<uint32_t>(rate);
    uint32_t period = h.framePeriodFixed >> 16;
    h.lastPeriodMs = period;
    uint32_t elapsed = now - h.lastFrameTime;
    if (elapsed < period) {
        if (h.threadedFrameLoop) {
            // the main thread may dispatch window messages only while this thread sleeps here
            h.frameThreadSleeping = true;
            h.frameMutex.unlock();
            platform::sleepMs(clock, period - elapsed);
            h.frameMutex.lock();
            h.frameThreadSleeping = false;
        } else {
            platform::sleepMs(clock, period - elapsed);
        }
        h.lastFrameTime += period;
        h.frameTime = now;
        return 0;
    }
    uint32_t late = elapsed - period;
    if (late > MAX_LATENESS_MS) late = 0;
    h.frameTime = h.frameTime + late;
    h.lastFrameTime = h.frameTime;
    return (late >= 3 * period && h.frameSkipEnabled) ? 1 : 0;
}

int frameStep() {
    Engine& e = engine();
    HostState& h = e.host;
    h.frameCounter++;
    e.platform.frameNumber = h.frameCounter;
    if (h.frameFrozen) return 0;
    if (h.stopRequested) return 1;

    // layer movies and input sampling come with their subsystems

    // scheduler passes (another one while a task asks for it); while paused the script world
    // does not move
    if (!checkInactivePause()) {
        if (script::runSchedulerPasses() != 0 || h.stopRequested) return 1;
    }

    bool render = !h.skipRenderNextFrame;
    // composition of the four windows comes with the layers

    if (!h.firstFrameShown) {
        h.firstFrameShown = true;
        if (h.windows[0].showAtStart) platform::showWindow(e.platform, 0, platform::ShowCommand::SHOW);
    }

    h.skipRenderNextFrame = static_cast<uint8_t>(paceFrame());

    if (render && presentWindows(e) != 0) return 1;
    dumpRequestedFrames(e);   // what window 0 holds after this frame, drawn now or before

    if (h.options.frameLimit >= 0 && h.frameCounter >= static_cast<uint64_t>(h.options.frameLimit)) return 1;
    return h.stopRequested ? 1 : 0;
}

void startFrameThread() {
    Engine& e = engine();
    e.host.frameThreadEnded = false;
    e.host.frameThread = std::thread(frameThreadMain, &e);
}

void stopFrameThread() {
    Engine& e = engine();
    if (!e.host.frameThread.joinable()) return;
    e.host.stopRequested = 1;
    e.host.frameThread.join();
}

int runMainLoop() {
    Engine& e = engine();
    HostState& h = e.host;
    h.running = true;
    pumpWindowEvents();
    while (h.running && !h.quitPosted) {
        if (h.threadedFrameLoop) {
            // waiting for the frame thread takes real time; only that thread moves the game clock
            platform::Clock waitClock;
            platform::sleepMs(waitClock, 1);
            if (h.frameThreadEnded && h.windows[0].open) closeWindow(0);
        } else if (h.stopRequested) {
            // a stop asked for between frame steps (the close confirmation, close mode 2) ends
            // the program as a frame step's would; waiting for a frame step here never ended
            closeWindow(0);
        } else if (frameStep() != 0) {
            closeWindow(0);
        }
        if (h.threadedFrameLoop) {
            // dispatch only while the frame thread sleeps in frame pacing (or has ended)
            std::unique_lock<std::mutex> lock(h.frameMutex, std::try_to_lock);
            if (lock.owns_lock()) pumpWindowEvents();
        } else {
            pumpWindowEvents();
        }
    }
    h.running = false;
    return h.exitCode;
}

}  // namespace host
