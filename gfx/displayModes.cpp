// Window 0's display modes: the display target, full screen on and off (the desktop's size, or a
// real mode change), maximise and restore, keeping the aspect after a resize, and the game timers.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "gfx/windows.h"

namespace gfx {

namespace {

core::HostState& host() { return core::engine().host; }
core::DisplayState& display() { return core::engine().host.display; }

// The aspect of the content as the window code uses it: 1 when the height is not positive.
double aspectOf(int32_t width, int32_t height) { return height > 0 ? static_cast<double>(width) / height : 1.0; }

// Marks window 0 for a whole present (its picture moves or is shown at another size).
void presentWhole0() { host().windows[0].presentWhole = 1; }

// Window 0 takes its frame from the display setting, while every other window always has a frame.
// Window 0 is resizable when either the display or its own record says so. Topmost needs window 0
// with a frame and the topmost setting, or any window whose zOrder is 1.
platform::WindowStyle styleFor(int index) {
    const core::DisplayState& d = display();
    const core::WindowRecord& w = host().windows[index];
    platform::WindowStyle s;
    s.frame = index != 0 || d.windowFrame;
    s.resizable = index == 0 ? (d.windowResizable || w.resizable) : w.resizable != 0;
    s.topmost = (index == 0 && d.windowFrame && d.windowTopmost) || w.zOrder == 1;
    s.maximizeBox = w.maximizeBox != 0;
    return s;
}

// The smallest mode of the monitor's aspect (width × 1000 / height in integers) at least as large
// as the content, in the desktop's depth; false when there is none.
bool chooseFullscreenMode(int32_t contentW, int32_t contentH, int32_t& outW, int32_t& outH) {
    core::Engine& e = core::engine();
    const core::DisplayState& d = e.host.display;
    // Guards the division below; refreshMonitor only stores a positive monitor size.
    if (d.monitorHeight <= 0) return false;
    // Integer aspect: a 1920×1080 monitor gives 1777, so 1280×720 (1777) matches and 1024×768
    // (1333) is skipped.
    const int64_t aspect = int64_t{d.monitorWidth} * 1000 / d.monitorHeight;
    bool found = false;
    for (const platform::DisplayMode& m : platform::displayModes(e.platform, 0)) {
        if (m.height <= 0 || int64_t{m.width} * 1000 / m.height != aspect) continue;
        if (m.width < contentW || m.height < contentH || m.bitsPerPixel != d.colourDepth) continue;
        // A later mode replaces the pick only when neither side is larger, so among same-aspect
        // modes the smallest that still holds the content wins.
        if (!found || (m.width <= outW && m.height <= outH)) {
            outW = m.width;
            outH = m.height;
            found = true;
        }
    }
    return found;
}

}  // namespace

TargetSize displayTargetFor(int stretchMode, bool maximisedWindowed, int32_t cw, int32_t ch, int32_t dw, int32_t dh,
                            int32_t monitorWidth, int32_t monitorHeight, const TargetSize& current) {
    // Any non-positive side leaves the previous target and scale kind unchanged.
    if (cw <= 0 || ch <= 0 || dw <= 0 || dh <= 0) return current;
    const int64_t w = cw, h = ch, dW = dw, dH = dh;
    // True when the display is too short for the content scaled to the display's width. For
    // 640×480 content on 1920×1080 this is 480·1920/640 = 1440, and 1080 <= 1440, so it is
    // height-limited.
    const bool heightLimited = dH <= h * dW / w;
    int64_t tw = current.width, th = current.height;
    uint8_t kind = current.scaleKind;
    // A maximised window that is not full screen always fits with aspect (case 1), whatever the
    // configured stretch mode.
    int mode = maximisedWindowed ? 1 : stretchMode;
    switch (mode) {
    case 1:
        // Fit inside: 640×480 on 1920×1080 gives 1440×1080.
        if (heightLimited) tw = w * dH / h, th = dH;
        else tw = dW, th = h * dW / w;
        kind = core::SCALE_KIND_ASPECT;
        break;
    case 2:
        // Cover: the same case gives 1920×1440, overflowing one side of the display, which is why
        // mode 2 skips the monitor cap below.
        if (heightLimited) tw = dW, th = h * dW / w;
        else tw = w * dH / h, th = dH;
        kind = core::SCALE_KIND_ASPECT;
        break;
    case 3:
        tw = dW, th = dH;
        kind = core::SCALE_KIND_STRETCH;
        break;
    case 0:
        tw = w, th = h;
        kind = core::SCALE_KIND_NONE;
        break;
    default:
        // An unknown stretch mode keeps the current target.
        return current;
    }
    // A target larger than the monitor is replaced by half the monitor. For example, mode 0 with
    // 2560×1440 content on a 1920×1080 monitor draws at 960×540.
    if (mode != 2 && monitorWidth > 0 && monitorHeight > 0 && (tw > monitorWidth || th > monitorHeight)) {
        tw = monitorWidth / 2;
        th = monitorHeight / 2;
    }
    // content and display sides are at most 2^31 - 1, so a mode-2 side stays below 2^62; cut it to int
    TargetSize out;
    out.width = static_cast<int32_t>(std::min<int64_t>(tw, INT32_MAX));
    out.height = static_cast<int32_t>(std::min<int64_t>(th, INT32_MAX));
    out.scaleKind = kind;
    return out;
}

// Shrinks whichever client side is too long for the content's aspect, with rounding. Content
// 640×480 (a ≈ 1.333) in a 1000×600 client (m ≈ 1.667) gives clientW = 1.333·600 + 0.5 → 800, so
// the result is 800×600.
void aspectFitClient(int32_t contentW, int32_t contentH, int32_t& clientW, int32_t& clientH) {
    const double a = aspectOf(contentW, contentH);
    const double m = clientH > 0 ? static_cast<double>(clientW) / clientH : 1.0;
    if (m > a) clientW = static_cast<int32_t>(a * clientH + 0.5);
    else clientH = static_cast<int32_t>(clientW / a + 0.5);
}

int reallocScaledBuffer(int32_t width, int32_t height) {
    core::DisplayState& d = display();
    if (width <= 0 || height <= 0) return 0;
    // Returns early when the size is unchanged and a buffer exists. An emptied buffer is refilled
    // even at the same size.
    if (d.scaledWidth == width && d.scaledHeight == height && !d.scaledBuffer.empty()) return 0;
    // The size is recorded before the limit check, so an oversized target leaves the size set with
    // an empty buffer.
    d.scaledWidth = width;
    d.scaledHeight = height;
    if (width > MAX_CONTENT_SIDE || height > MAX_CONTENT_SIDE) {
        // the CPU scalers stop at 8192 pixels: the backend scales such a target itself
        std::vector<uint32_t>().swap(d.scaledBuffer);
        return 0;
    }
    // width × height pixels, one spare row and one spare pixel, counted in 64 bits
    const uint64_t pixels = uint64_t(width) * uint64_t(height) + uint64_t(width) + 1;
    try {
        d.scaledBuffer.assign(static_cast<size_t>(pixels), 0);
    } catch (const std::bad_alloc&) {
        // On allocation failure the buffer is freed and the size zeroed, so the next call with any
        // size tries again.
        std::vector<uint32_t>().swap(d.scaledBuffer);
        d.scaledWidth = d.scaledHeight = 0;
        return core::reportError(104030, 0, "scaled buffer");
    }
    return 0;
}

int computeDisplayTarget(int32_t cw, int32_t ch, int32_t dw, int32_t dh) {
    core::Engine& e = core::engine();
    core::DisplayState& d = e.host.display;
    // The current target is passed in so that invalid sizes or an unknown mode leave it as it is.
    TargetSize current{d.targetWidth, d.targetHeight, d.scaleKind};
    // Maximised counts only while windowed; enterFullscreen sets screenMode first so this is false
    // in full screen.
    TargetSize t = displayTargetFor(e.config.windowStretchMode, d.maximised && !d.screenMode, cw, ch, dw, dh,
                                    d.monitorWidth, d.monitorHeight, current);
    bool changed = t.width != d.targetWidth || t.height != d.targetHeight;
    d.targetWidth = t.width;
    d.targetHeight = t.height;
    d.scaleKind = t.scaleKind;
    // The whole present is marked even when nothing changed; the buffer is reallocated only when a
    // side changed, not when only the scale kind did.
    presentWhole0();
    return changed ? reallocScaledBuffer(t.width, t.height) : 0;
}

void refreshMonitor() {
    core::Engine& e = core::engine();
    platform::Rect r = platform::monitorRect(e.platform, 0);
    core::DisplayState& d = e.host.display;
    d.monitorX = r.x;
    d.monitorY = r.y;
    // The position is always taken, but a non-positive size keeps the previous one, which
    // chooseFullscreenMode divides by.
    if (r.width > 0 && r.height > 0) {
        d.monitorWidth = r.width;
        d.monitorHeight = r.height;
    }
}

// ---- full screen

namespace {

int enterFullscreen() {
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    core::DisplayState& d = h.display;
    const core::WindowRecord& w0 = h.windows[0];
    refreshMonitor();
    // Sizes are saved before anything changes, so both the failure path below and leaveFullscreen
    // can put the window back.
    d.savedDisplayWidth = h.displayWidth;
    d.savedDisplayHeight = h.displayHeight;
    d.savedTargetWidth = d.targetWidth;
    d.savedTargetHeight = d.targetHeight;
    d.savedContentWidth = w0.width;
    d.savedContentHeight = w0.height;
    h.displayWidth = d.monitorWidth;
    h.displayHeight = d.monitorHeight;
    int32_t modeW = 0, modeH = 0;
    // A real mode change happens only when the configuration asks for one, a matching mode exists
    // and it differs from the desktop size; otherwise it is desktop full screen at the monitor's
    // size.
    bool changeMode = e.config.changeResolution && chooseFullscreenMode(w0.width, w0.height, modeW, modeH) &&
                      (modeW != d.monitorWidth || modeH != d.monitorHeight);
    if (changeMode) {
        h.displayWidth = modeW;
        h.displayHeight = modeH;
    }
    // Must precede computeDisplayTarget so that a maximised window is not treated as maximised
    // windowed.
    d.screenMode = 1;
    computeDisplayTarget(w0.width, w0.height, h.displayWidth, h.displayHeight);
    platform::ScreenMode mode = changeMode ? platform::ScreenMode::MODE_FULLSCREEN
                                           : platform::ScreenMode::DESKTOP_FULLSCREEN;
    // On failure every saved size is restored, the buffer is resized to the old target and the
    // error is reported; success returns 1.
    if (platform::setScreenMode(e.platform, 0, mode, h.displayWidth, h.displayHeight) < 0) {
        // back to the window as it was
        d.screenMode = 0;
        h.displayWidth = d.savedDisplayWidth;
        h.displayHeight = d.savedDisplayHeight;
        d.targetWidth = d.savedTargetWidth;
        d.targetHeight = d.savedTargetHeight;
        reallocScaledBuffer(d.targetWidth, d.targetHeight);
        presentWhole0();
        return core::reportError(105210, 0);
    }
    presentWhole0();
    return 1;
}

int leaveFullscreen() {
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    core::DisplayState& d = h.display;
    // Restores only sizes that were saved as positive; otherwise the full-screen sizes stay.
    if (d.savedDisplayWidth > 0 && d.savedDisplayHeight > 0) {
        h.displayWidth = d.savedDisplayWidth;
        h.displayHeight = d.savedDisplayHeight;
        d.targetWidth = d.savedTargetWidth;
        d.targetHeight = d.savedTargetHeight;
    }
    d.screenMode = 0;
    // Leaving full screen always lands in a plain, not maximised, window.
    d.maximised = 0;
    // The window returns to windowed mode before its style and client size are set, and the buffer
    // follows the restored target. The result is -1 if the buffer fails, else 1.
    platform::setScreenMode(e.platform, 0, platform::ScreenMode::WINDOWED, 0, 0);
    platform::setWindowStyle(e.platform, 0, styleFor(0));
    platform::setWindowClientSize(e.platform, 0, h.displayWidth, h.displayHeight);
    int rc = reallocScaledBuffer(d.targetWidth, d.targetHeight);
    refreshMonitor();
    presentWhole0();
    return rc < 0 ? -1 : 1;
}

}  // namespace

int setScreenMode(int mode) {
    core::DisplayState& d = display();
    // Any non-zero mode means full screen; asking for the current state does nothing and returns
    // 0.
    if ((mode ? 1 : 0) == d.screenMode) return 0;
    return mode ? enterFullscreen() : leaveFullscreen();
}

// ---- maximise, restore and resizing

void onMaximiseChanged(bool maximised) {
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    core::DisplayState& d = h.display;
    // Maximise changes are ignored in full screen.
    if (d.screenMode) return;
    if (maximised && !d.maximised) {
        // Set before the resize call so onWindowResized takes its maximised branch with the new
        // client size.
        d.maximised = 1;
        d.preMaxDisplayWidth = h.displayWidth;
        d.preMaxDisplayHeight = h.displayHeight;
        d.preMaxTargetWidth = d.targetWidth;
        d.preMaxTargetHeight = d.targetHeight;
        int cw = 0, ch = 0;
        platform::windowClientSize(e.platform, 0, cw, ch);
        if (cw > 0 && ch > 0) onWindowResized(0, cw, ch);
    } else if (!maximised && d.maximised) {
        d.maximised = 0;
        // The pre-maximise sizes are applied once and then zeroed, so a repeated restore cannot
        // apply stale sizes.
        d.restorePending = 0;
        if (d.preMaxDisplayWidth > 0 && d.preMaxDisplayHeight > 0) {
            h.displayWidth = d.preMaxDisplayWidth;
            h.displayHeight = d.preMaxDisplayHeight;
            d.targetWidth = d.preMaxTargetWidth;
            d.targetHeight = d.preMaxTargetHeight;
        }
        d.preMaxDisplayWidth = d.preMaxDisplayHeight = 0;
        reallocScaledBuffer(d.targetWidth, d.targetHeight);
        presentWhole0();
    }
}

void onWindowResized(int windowIndex, int32_t width, int32_t height) {
    if (windowIndex < 0 || windowIndex >= core::MAX_WINDOWS || width <= 0 || height <= 0) return;
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    core::DisplayState& d = h.display;
    core::WindowRecord& w = h.windows[windowIndex];
    w.presentWhole = 1;
    if (windowIndex != 0) {
        // other windows keep their content size
        if (width != w.width || height != w.height) platform::setWindowClientSize(e.platform, windowIndex, w.width, w.height);
        return;
    }
    if (d.screenMode) return;
    if (d.maximised) {
        // Maximised: the display size follows the window, and the content is placed by
        // computeDisplayTarget.
        if (width != h.displayWidth || height != h.displayHeight) {
            h.displayWidth = width;
            h.displayHeight = height;
            computeDisplayTarget(w.width, w.height, width, height);
        }
        return;
    }
    // windowed: fit the client area to the content's aspect, limited to the monitor
    int32_t cw = d.monitorWidth > 0 ? std::min(width, d.monitorWidth) : width;
    int32_t ch = d.monitorHeight > 0 ? std::min(height, d.monitorHeight) : height;
    aspectFitClient(w.width, w.height, cw, ch);
    // Rounding in the fit can reach 0 on a very thin window; such a size is dropped.
    if (cw <= 0 || ch <= 0) return;
    if (cw != width || ch != height) platform::setWindowClientSize(e.platform, 0, cw, ch);
    h.displayWidth = cw;
    h.displayHeight = ch;
    d.targetWidth = cw;
    d.targetHeight = ch;
    // the buffer follows the size drawn, whatever size it had before the fit
    reallocScaledBuffer(cw, ch);
}

int setContentSize(int32_t width, int32_t height) {
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    core::DisplayState& d = h.display;
    core::WindowRecord& w0 = h.windows[0];
    w0.width = width;
    w0.height = height;
    // In full screen or maximised the display size stays put, window 0 is flagged to clear, and
    // only the target is recomputed.
    if (d.screenMode || d.maximised) {
        h.windows[0].clearRequested = 1;
        return computeDisplayTarget(width, height, h.displayWidth, h.displayHeight) < 0 ? -1 : 0;
    }
    // Windowed: the client, display and target all take the content size, so it is drawn 1:1.
    h.displayWidth = d.targetWidth = width;
    h.displayHeight = d.targetHeight = height;
    platform::setWindowClientSize(e.platform, 0, width, height);
    presentWhole0();
    return reallocScaledBuffer(width, height) < 0 ? -1 : 0;
}

// ---- game timers

uint32_t gameTimerElapsed(int timer, uint32_t now) { return core::gameTimerElapsed(host(), timer, now); }

void setGameTimerRunning(int timer, bool running, uint32_t now) {
    if (timer < 0 || timer >= GAME_TIMER_COUNT) return;
    core::HostState& h = host();
    // Changes happen under the engine lock.
    std::lock_guard<std::recursive_mutex> lock(h.engineLock);
    core::GameTimer& t = h.display.timers[timer];
    // Pausing twice keeps the first pause start, and resuming twice does not shift the origin
    // again.
    if (running == (t.running != 0)) return;
    // The origin moves forward by the pause's length; uint32 subtraction stays correct across the
    // millisecond counter's wrap.
    if (running) t.origin += now - t.pauseStart;
    else t.pauseStart = now;
    t.running = running ? 1 : 0;
}

void startGameTimers(uint32_t now) {
    // Every timer is reset from now and set running.
    for (core::GameTimer& t : display().timers) t = core::GameTimer{now, 1, 0};
}

void shiftRunningGameTimers(uint32_t ms) {
    // Only running timers move; a paused timer's origin is corrected when it resumes.
    for (core::GameTimer& t : display().timers)
        if (t.running) t.origin += ms;
}

}  // namespace gfx
