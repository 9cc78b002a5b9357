// The main loop, the frame step, frame pacing, the pause while inactive and the threaded mode.
#include "core/errors.h"
#include "fs/fs.h"
#include "gfx/layers.h"
#include "gfx/windows.h"
#include "host/hostLocal.h"
#include "script/tasks.h"

namespace host {

namespace {

// Headless frame dumps asked for this frame; a written dump leaves the list, so that the ones
// still there at the end were never reached.
void dumpRequestedFrames(Engine& e, bool atEnd) {
    auto& dumps = e.host.options.frameDumps;
    for (size_t i = 0; i < dumps.size();) {
        const auto& [frame, path] = dumps[i];
        if (frame != (atEnd ? core::DUMP_AT_END : e.host.frameCounter)) {
            i++;
            continue;
        }
        const gfx::CgObject* root = gfx::cgPayload(e.host.windows[0].rootCg);
        if (!root || dumpFrame(path, root->pixels, root->width, root->height) < 0)
            platform::writeStderr("zethra: cannot write the frame dump " + path + "\n");
        dumps.erase(dumps.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// What a frame step leaves for the thread that made the windows: the first show and the present.
// The frame thread never calls the display itself.
int runWindowWork(Engine& e) {
    HostState& h = e.host;
    if (h.showPending) {
        h.showPending = false;
        platform::showWindow(e.platform, 0, platform::ShowCommand::SHOW);
    }
    if (!h.presentPending) return 0;
    h.presentPending = false;
    gfx::presentWindows();   // a window that failed keeps its last picture
    return 0;
}

// Threaded mode: frame steps alternate with the main thread's turn. The frame thread runs a step
// (scheduler, composition, pacing) while holding frameMutex, then hands the turn to the main
// thread, which presents the frame and handles window events, and waits until the turn comes back.
// Neither thread can starve the other: each frame gives the main thread exactly one turn.
void frameThreadMain(Engine* e) {
    HostState& h = e->host;
    std::unique_lock<std::mutex> hold(h.frameMutex);
    for (;;) {
        // a stop asked while the main thread had its turn ends the thread without another step
        h.frameTurn.wait(hold, [&] { return !h.mainThreadTurn || h.stopRequested; });
        if (h.stopRequested) break;
        const int rc = frameStep();
        h.mainThreadTurn = true;
        h.frameTurn.notify_all();
        if (rc != 0) break;
    }
    h.frameThreadEnded = true;
    h.frameTurn.notify_all();
}

// The main thread's part of the threaded loop: waits for its turn (or for a pacing sleep it has
// not yet served), presents what the frame step left, handles events and gives the turn back.
void mainThreadTurn(Engine& e) {
    HostState& h = e.host;
    std::unique_lock<std::mutex> lock(h.frameMutex);
    h.frameTurn.wait(lock, [&] {
        return h.mainThreadTurn || h.frameThreadEnded || (h.frameThreadSleeping && h.sleepSerial != h.sleepServed);
    });
    const bool turn = h.mainThreadTurn;
    if (!turn) h.sleepServed = h.sleepSerial;   // events only; the frame is not finished
    if (turn && runWindowWork(e) != 0) closeWindow(0);
    pumpWindowEvents();
    if (h.frameThreadEnded) {                // the game ended: so does the main loop
        if (h.windows[0].open) closeWindow(0);
        h.quitPosted = true;
    }
    // after the quit the turn stays here: the frame thread runs no further step before it is stopped
    if (turn && !h.quitPosted) {
        h.mainThreadTurn = false;
        h.frameTurn.notify_all();
    }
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
        uint32_t paused = platform::nowMs(e.platform.clock) - h.pauseStartTime;
        h.pausedTotal += paused;
        gfx::shiftRunningGameTimers(paused);   // game time does not pass while paused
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
        if (h.threadedFrameLoop && !clock.virtualMode) {
            // the main thread may handle window events while this thread sleeps here (a virtual
            // sleep takes no time, and the main thread's turn comes with the end of the step)
            h.frameThreadSleeping = true;
            h.sleepSerial++;
            h.frameTurn.notify_all();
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
    // the clock this step starts with (counted from the start of the run, as a virtual clock is), so
    // that a replay's clock reading sets it for the same step
    if (e.platform.recordFile)
        platform::recordLine(e.platform, "clock " + std::to_string(platform::nowMs(e.platform.clock) - h.recordClockBase));
    if (h.frameFrozen) return 0;
    if (h.stopRequested) return 1;

    // the input events delivered before this step (layer movies come with their subsystem)
    input::updateInputState();
    input::updateKeyCounters();

    // scheduler passes (another one while a task asks for it); while paused the script world
    // does not move
    if (!checkInactivePause()) {
        if (script::runSchedulerPasses() != 0 || h.stopRequested) return 1;
    }

    bool render = !h.skipRenderNextFrame;
    if (render) {
        // a window whose composition failed (reported) keeps its last picture
        for (int i = 0; i < MAX_WINDOWS; i++) gfx::composeWindow(i);
        // what this frame changed, kept for the present (threaded: the main thread's turn comes
        // after the dirty state was reset)
        gfx::capturePresentation();
    }

    if (!h.firstFrameShown) {
        h.firstFrameShown = true;
        if (h.windows[0].showAtStart) h.showPending = true;
    }

    int skip = paceFrame();
    if (h.replayedPacing) skip = h.replayedSkip ? 1 : 0;
    h.replayedSkip = false;
    if (skip && e.platform.recordFile) platform::recordLine(e.platform, "skip");
    h.skipRenderNextFrame = static_cast<uint8_t>(skip);
    sound::pollSound(e);   // driven sound ticks up to the clock; a sound-thread error ends the run

    if (render) h.presentPending = true;
    // threaded: the main thread shows and presents in its turn, right after this step
    if (!h.threadedFrameLoop && runWindowWork(e) != 0) return 1;
    dumpRequestedFrames(e, false);   // what window 0 holds after this frame, drawn now or before
    gfx::resetFrameDirtyState();

    if (h.options.frameLimit >= 0 && h.frameCounter >= static_cast<uint64_t>(h.options.frameLimit)) return 1;
    return h.stopRequested ? 1 : 0;
}

int startFrameThread() {
    Engine& e = engine();
    HostState& h = e.host;
    h.frameThreadEnded = false;
    h.mainThreadTurn = false;
    if (platform::sys.startThread(h.frameThread, [p = &e] { frameThreadMain(p); }) < 0) {
        // the game still runs, its frame steps on the main thread
        h.threadedFrameLoop = 0;
        return core::reportError(100010, 0);
    }
    return 0;
}

void stopFrameThread() {
    Engine& e = engine();
    HostState& h = e.host;
    if (!h.frameThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(h.frameMutex);
        h.stopRequested = 1;                // a step under way ends at once, a waiting thread before its next
        h.frameTurn.notify_all();
    }
    h.frameThread.join();
}

int runMainLoop() {
    Engine& e = engine();
    HostState& h = e.host;
    h.running = true;
    pumpWindowEvents();
    // the frame thread starts after the first events were handled, so that from here on the
    // engine is only touched by the thread whose turn it is
    if (h.threadedFrameLoop && !h.frameThread.joinable()) startFrameThread();
    while (h.running && !h.quitPosted) {
        if (h.threadedFrameLoop) {
            mainThreadTurn(e);
        } else {
            if (h.stopRequested) {
                // a stop asked for between frame steps (the close confirmation, close mode 2)
                // ends the program as a frame step's would; waiting for a frame step never ended
                closeWindow(0);
            } else if (frameStep() != 0) {
                closeWindow(0);
            }
            pumpWindowEvents();
        }
    }
    h.running = false;
    dumpRequestedFrames(e, true);   // what window 0 showed last
    return h.exitCode;
}

}  // namespace host
