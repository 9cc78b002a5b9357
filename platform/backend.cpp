// Backend choice and dispatch: the bootstrap list, the checks every window routine makes before
// it calls its backend, and the default stubs for entries a backend leaves out.
#include <algorithm>
#include <cstring>

#include "platform/platformLocal.h"

namespace platform {

namespace {

// Tried in this order when no backend is named.
constexpr const Backend* BOOTSTRAP[] = {&sdlBackend, &headlessBackend};

// Window slots are 0..MAX_WINDOWS-1, so negative indexes fail too.
bool validIndex(int windowIndex) { return windowIndex >= 0 && windowIndex < MAX_WINDOWS; }

const Backend* findBackend(const char* name) {
    // Only backends in the bootstrap list can be named; names must match exactly, including case.
    for (const Backend* b : BOOTSTRAP)
        if (std::strcmp(b->name, name) == 0) return b;
    return nullptr;
}

int openNamed(Context& ctx, const Backend* backend) {
    ctx.backend = backend;
    ctx.data = nullptr;
    // Context fields are set before the backend's open runs so it can use them. On failure all
    // three are reset, so a failed open leaves no backend selected.
    ctx.headless = backend == &headlessBackend;
    // A backend without an open entry counts as opened.
    int rc = backend->open ? backend->open(ctx) : 0;
    if (rc < 0) {
        ctx.backend = nullptr;
        ctx.data = nullptr;
        ctx.headless = false;
        return -1;
    }
    return 0;
}

// A window routine may run: a backend is open and the index names a window slot.
const Backend* windowBackend(Context& ctx, int windowIndex) {
    return ctx.backend && validIndex(windowIndex) ? ctx.backend : nullptr;
}

}  // namespace

int openBackend(Context& ctx, const char* name) {
    // The previous backend is closed even when the new name then proves unknown, so a failed call
    // leaves the context with no backend.
    closeBackend(ctx);
    if (name) {
        const Backend* backend = findBackend(name);
        if (!backend) return reportFailure(std::string("unknown display backend \"") + name + "\"");
        return openNamed(ctx, backend);
    }
    // No name: a real window when there is a display to show it on, else headless, said once so
    // that a game without a window does not puzzle anyone.
    bool display = !environmentValue("DISPLAY").empty() || !environmentValue("WAYLAND_DISPLAY").empty();
    // SDL is tried only when DISPLAY or WAYLAND_DISPLAY is non-empty. If its open fails, control
    // falls through to headless with the message below.
    if (display && openNamed(ctx, &sdlBackend) == 0) return 0;
    reportFailure(display ? "running without a window (headless)" : "no display; running without a window (headless)");
    // The result still depends on headless's own open, so -1 is possible here too.
    return openNamed(ctx, &headlessBackend);
}

void closeBackend(Context& ctx) {
    if (ctx.backend && ctx.backend->close) ctx.backend->close(ctx);
    ctx.backend = nullptr;
    ctx.data = nullptr;
}

const char* backendName(const Context& ctx) { return ctx.backend ? ctx.backend->name : "none"; }

int createWindow(Context& ctx, int windowIndex, const WindowDesc& desc) {
    const Backend* b = windowBackend(ctx, windowIndex);
    // Each slot holds at most one window: creating over an existing one fails rather than
    // replacing it.
    if (!b || !b->createWindow || windowExists(ctx, windowIndex)) return -1;
    if (desc.width <= 0 || desc.height <= 0 || desc.width > MAX_FRAME_SIDE || desc.height > MAX_FRAME_SIDE) return -1;
    // Any negative backend result becomes -1 and anything else 0, whatever codes the backend uses.
    return b->createWindow(ctx, windowIndex, desc) < 0 ? -1 : 0;
}

void destroyWindow(Context& ctx, int windowIndex) {
    const Backend* b = windowBackend(ctx, windowIndex);
    if (b && b->destroyWindow) b->destroyWindow(ctx, windowIndex);
}

bool windowExists(Context& ctx, int windowIndex) {
    const Backend* b = windowBackend(ctx, windowIndex);
    // A backend without a windowExists entry reports no window anywhere. Every routine below that
    // checks existence then does nothing or fails for it.
    return b && b->windowExists && b->windowExists(ctx, windowIndex);
}

void showWindow(Context& ctx, int windowIndex, ShowCommand command) {
    const Backend* b = windowBackend(ctx, windowIndex);
    if (b && b->showWindow && windowExists(ctx, windowIndex)) b->showWindow(ctx, windowIndex, command);
}

void setWindowTitle(Context& ctx, int windowIndex, const std::string& titleUtf8) {
    const Backend* b = windowBackend(ctx, windowIndex);
    if (b && b->setWindowTitle && windowExists(ctx, windowIndex)) b->setWindowTitle(ctx, windowIndex, titleUtf8);
}

void windowClientSize(Context& ctx, int windowIndex, int& width, int& height) {
    // Outputs are zeroed first, so a missing window or backend entry reads as 0x0.
    width = height = 0;
    const Backend* b = windowBackend(ctx, windowIndex);
    if (b && b->windowClientSize && windowExists(ctx, windowIndex)) b->windowClientSize(ctx, windowIndex, width, height);
}

bool queryWindowState(Context& ctx, int windowIndex, WindowState& out) {
    out = WindowState();
    const Backend* b = windowBackend(ctx, windowIndex);
    if (!b || !windowExists(ctx, windowIndex)) return false;
    // A backend without queryWindowState still reports success, with a default WindowState.
    if (b->queryWindowState) return b->queryWindowState(ctx, windowIndex, out);
    return true;
}

int presentFrame(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes) {
    const Backend* b = windowBackend(ctx, windowIndex);
    if (!b || !b->presentFrame || !windowExists(ctx, windowIndex)) return -1;
    if (!bgra || width <= 0 || height <= 0 || width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE) return -1;
    // Rows must hold width BGRA pixels. The product is taken in 64 bits so a wide frame cannot
    // overflow, and a negative pitch is rejected; for example, width 100 needs a pitch of at least
    // 400.
    if (static_cast<int64_t>(pitchBytes) < static_cast<int64_t>(width) * 4) return -1;
    return b->presentFrame(ctx, windowIndex, bgra, width, height, pitchBytes) < 0 ? -1 : 0;
}

bool lastPresentedFrame(Context& ctx, int windowIndex, std::vector<uint8_t>& bgra, int& width, int& height) {
    width = height = 0;
    const Backend* b = windowBackend(ctx, windowIndex);
    if (!b || !b->lastPresentedFrame || !windowExists(ctx, windowIndex)) return false;
    return b->lastPresentedFrame(ctx, windowIndex, bgra, width, height);
}

int pumpEvents(Context& ctx, const EventSink& sink) {
    // With no backend or no pump entry, 0 is returned without touching the sink.
    if (!ctx.backend || !ctx.backend->pumpEvents) return 0;
    return ctx.backend->pumpEvents(ctx, sink);
}

ScreenInfo screenInfo(Context& ctx) {
    if (ctx.backend && ctx.backend->screenInfo) return ctx.backend->screenInfo(ctx);
    return ScreenInfo{1920, 1080, 32, 60};      // what a headless run sees
}

// A window routine of the placement group: the backend's entry when the window exists.
#define WINDOW_ENTRY(entry) \
    const Backend* b = windowBackend(ctx, windowIndex); \
    bool usable = b && b->entry && windowExists(ctx, windowIndex)

namespace {

// Clips `r` to 0..width x 0..height; false when nothing is left.
bool clipRect(Rect& r, int width, int height) {
    // The bounds are 64-bit so x + width cannot overflow int. For example, {-10, 5, 50, 100} in a
    // 40x60 frame gives x0 0, y0 5, x1 40, y1 60, so the result is {0, 5, 40, 55}.
    int64_t x0 = std::max<int64_t>(r.x, 0), y0 = std::max<int64_t>(r.y, 0);
    int64_t x1 = std::min<int64_t>(static_cast<int64_t>(r.x) + r.width, width);
    int64_t y1 = std::min<int64_t>(static_cast<int64_t>(r.y) + r.height, height);
    // A rectangle fully outside the frame, or one of zero width or height, leaves nothing.
    if (x1 <= x0 || y1 <= y0) return false;
    r = Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    return true;
}

}  // namespace

int presentFrameAt(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes,
                   const PresentPlacement& placement) {
    WINDOW_ENTRY(presentFrameAt);
    if (!usable) return -1;
    if (!bgra || width <= 0 || height <= 0 || width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE) return -1;
    if (static_cast<int64_t>(pitchBytes) < static_cast<int64_t>(width) * 4) return -1;
    const Rect& d = placement.dest;
    // The destination is not clipped to the window, only bounded: it may lie partly off-screen,
    // with x and y within ±MAX_FRAME_SIDE.
    if (d.width <= 0 || d.height <= 0 || d.width > MAX_FRAME_SIDE || d.height > MAX_FRAME_SIDE) return -1;
    if (d.x < -MAX_FRAME_SIDE || d.x > MAX_FRAME_SIDE || d.y < -MAX_FRAME_SIDE || d.y > MAX_FRAME_SIDE) return -1;
    // The caller's placement is copied so the clipped source does not change it.
    PresentPlacement p = placement;
    if (!clipRect(p.source, width, height)) p.source = Rect{0, 0, 0, 0};   // nothing changed: draw again
    return b->presentFrameAt(ctx, windowIndex, bgra, width, height, pitchBytes, p) < 0 ? -1 : 0;
}

void setWindowClientSize(Context& ctx, int windowIndex, int width, int height) {
    WINDOW_ENTRY(setWindowClientSize);
    // A size out of range is ignored without any report, as is a missing window.
    if (!usable || width <= 0 || height <= 0 || width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE) return;
    b->setWindowClientSize(ctx, windowIndex, width, height);
}

void setWindowPosition(Context& ctx, int windowIndex, int x, int y) {
    WINDOW_ENTRY(setWindowPosition);
    if (usable) b->setWindowPosition(ctx, windowIndex, x, y);
}

void windowPosition(Context& ctx, int windowIndex, int& x, int& y) {
    // Zeroed first so an unusable window reads as position 0,0.
    x = y = 0;
    WINDOW_ENTRY(windowPosition);
    if (usable) b->windowPosition(ctx, windowIndex, x, y);
}

void setWindowStyle(Context& ctx, int windowIndex, const WindowStyle& style) {
    WINDOW_ENTRY(setWindowStyle);
    if (usable) b->setWindowStyle(ctx, windowIndex, style);
}

WindowStyle windowStyle(Context& ctx, int windowIndex) {
    WINDOW_ENTRY(windowStyle);
    return usable ? b->windowStyle(ctx, windowIndex) : WindowStyle();
}

void setWindowOpacity(Context& ctx, int windowIndex, uint8_t alpha) {
    WINDOW_ENTRY(setWindowOpacity);
    if (usable) b->setWindowOpacity(ctx, windowIndex, alpha);
}

uint8_t windowOpacity(Context& ctx, int windowIndex) {
    WINDOW_ENTRY(windowOpacity);
    // 255 (fully opaque) stands for any window that cannot be asked.
    return usable ? b->windowOpacity(ctx, windowIndex) : 255;
}

int setScreenMode(Context& ctx, int windowIndex, ScreenMode mode, int width, int height) {
    WINDOW_ENTRY(setScreenMode);
    if (!usable) return -1;
    // Only full-screen mode checks the size; other modes pass width and height to the backend
    // unchecked.
    if (mode == ScreenMode::MODE_FULLSCREEN && (width <= 0 || height <= 0 || width > MAX_FRAME_SIDE ||
                                                height > MAX_FRAME_SIDE))
        return -1;
    return b->setScreenMode(ctx, windowIndex, mode, width, height) < 0 ? -1 : 0;
}

ScreenMode screenMode(Context& ctx, int windowIndex) {
    WINDOW_ENTRY(screenMode);
    return usable ? b->screenMode(ctx, windowIndex) : ScreenMode::WINDOWED;
}

Rect monitorRect(Context& ctx, int windowIndex) {
    const Backend* b = windowBackend(ctx, windowIndex);
    // This does not require the window to exist, only a valid index and an open backend. The
    // fallback is the whole screen at the origin; with no backend that is 1920x1080 from
    // screenInfo.
    if (b && b->monitorRect) return b->monitorRect(ctx, windowIndex);
    ScreenInfo s = screenInfo(ctx);
    return Rect{0, 0, s.width, s.height};
}

std::vector<DisplayMode> displayModes(Context& ctx, int windowIndex) {
    const Backend* b = windowBackend(ctx, windowIndex);
    // An empty list means the backend cannot list modes, or the index or backend is unusable.
    if (b && b->displayModes) return b->displayModes(ctx, windowIndex);
    return {};
}

int flashWindow(Context& ctx, int windowIndex, int count) {
    WINDOW_ENTRY(flashWindow);
    return usable ? b->flashWindow(ctx, windowIndex, count) : -1;
}

int setWindowShape(Context& ctx, int windowIndex, const uint8_t* mask, int width, int height) {
    WINDOW_ENTRY(setWindowShape);
    if (!usable) return -1;
    // A null mask skips the size check and goes to the backend as it is.
    if (mask && (width <= 0 || height <= 0 || width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE)) return -1;
    return b->setWindowShape(ctx, windowIndex, mask, width, height) < 0 ? -1 : 0;
}

bool windowShaped(Context& ctx, int windowIndex) {
    WINDOW_ENTRY(windowShaped);
    return usable && b->windowShaped(ctx, windowIndex);
}

float windowPixelScale(Context& ctx, int windowIndex) {
    WINDOW_ENTRY(windowPixelScale);
    return usable ? b->windowPixelScale(ctx, windowIndex) : 1.0f;
}

#undef WINDOW_ENTRY

int messageBox(Context& ctx, const std::string& caption, const std::string& text, Buttons buttons) {
    int answer = ctx.backend && ctx.backend->messageBox ? ctx.backend->messageBox(ctx, caption, text, buttons)
                                                        : printedMessageBox(ctx, caption, text, buttons);
    // userWaits counts every box shown, whether the backend or the printed fallback answered it.
    ctx.userWaits++;
    return answer;
}

int desktopDialog(Context& ctx, const DialogRequest& request, std::string& outUtf8) {
    outUtf8.clear();
    // Only the sdl backend uses the helper dialog; headless, no backend and every other backend
    // get the printed form.
    if (ctx.backend == &sdlBackend) return helperDesktopDialog(ctx, request, outUtf8);
    return printedDesktopDialog(ctx, request, outUtf8);
}

int errorDialog(Context& ctx, const std::string& title, const std::string& text, bool editEnabled) {
    int answer = ctx.backend && ctx.backend->errorDialog ? ctx.backend->errorDialog(ctx, title, text, editEnabled)
                                                         : printedErrorDialog(ctx, title, text, editEnabled);
    // Counted the same way as messageBox, after the answer is known.
    ctx.userWaits++;
    return answer;
}

}  // namespace platform
