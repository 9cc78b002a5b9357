// Backend choice and dispatch: the bootstrap list, the checks every window routine makes before
// it calls its backend, and the default stubs for entries a backend leaves out.
#include <cstring>

#include "platform/platformLocal.h"

namespace platform {

namespace {

// Tried in this order when no backend is named.
constexpr const Backend* BOOTSTRAP[] = {&sdlBackend, &headlessBackend};

bool validIndex(int windowIndex) { return windowIndex >= 0 && windowIndex < MAX_WINDOWS; }

const Backend* findBackend(const char* name) {
    for (const Backend* b : BOOTSTRAP)
        if (std::strcmp(b->name, name) == 0) return b;
    return nullptr;
}

int openNamed(Context& ctx, const Backend* backend) {
    ctx.backend = backend;
    ctx.data = nullptr;
    ctx.headless = backend == &headlessBackend;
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
    closeBackend(ctx);
    if (name) {
        const Backend* backend = findBackend(name);
        if (!backend) return reportFailure(std::string("unknown display backend \"") + name + "\"");
        return openNamed(ctx, backend);
    }
    // No name: a real window when there is a display to show it on, else headless, said once so
    // that a game without a window does not puzzle anyone.
    bool display = !environmentValue("DISPLAY").empty() || !environmentValue("WAYLAND_DISPLAY").empty();
    if (display && openNamed(ctx, &sdlBackend) == 0) return 0;
    reportFailure(display ? "running without a window (headless)" : "no display; running without a window (headless)");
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
    if (!b || !b->createWindow || windowExists(ctx, windowIndex)) return -1;
    if (desc.width <= 0 || desc.height <= 0 || desc.width > MAX_FRAME_SIDE || desc.height > MAX_FRAME_SIDE) return -1;
    return b->createWindow(ctx, windowIndex, desc) < 0 ? -1 : 0;
}

void destroyWindow(Context& ctx, int windowIndex) {
    const Backend* b = windowBackend(ctx, windowIndex);
    if (b && b->destroyWindow) b->destroyWindow(ctx, windowIndex);
}

bool windowExists(Context& ctx, int windowIndex) {
    const Backend* b = windowBackend(ctx, windowIndex);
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
    width = height = 0;
    const Backend* b = windowBackend(ctx, windowIndex);
    if (b && b->windowClientSize && windowExists(ctx, windowIndex)) b->windowClientSize(ctx, windowIndex, width, height);
}

bool queryWindowState(Context& ctx, int windowIndex, WindowState& out) {
    out = WindowState();
    const Backend* b = windowBackend(ctx, windowIndex);
    if (!b || !windowExists(ctx, windowIndex)) return false;
    if (b->queryWindowState) return b->queryWindowState(ctx, windowIndex, out);
    return true;
}

int presentFrame(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes) {
    const Backend* b = windowBackend(ctx, windowIndex);
    if (!b || !b->presentFrame || !windowExists(ctx, windowIndex)) return -1;
    if (!bgra || width <= 0 || height <= 0 || width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE) return -1;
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
    if (!ctx.backend || !ctx.backend->pumpEvents) return 0;
    return ctx.backend->pumpEvents(ctx, sink);
}

ScreenInfo screenInfo(Context& ctx) {
    if (ctx.backend && ctx.backend->screenInfo) return ctx.backend->screenInfo(ctx);
    return ScreenInfo{1920, 1080, 32, 60};      // what a headless run sees
}

int messageBox(Context& ctx, const std::string& caption, const std::string& text, Buttons buttons) {
    if (ctx.backend && ctx.backend->messageBox) return ctx.backend->messageBox(ctx, caption, text, buttons);
    return printedMessageBox(ctx, caption, text, buttons);
}

int errorDialog(Context& ctx, const std::string& title, const std::string& text, bool editEnabled) {
    if (ctx.backend && ctx.backend->errorDialog) return ctx.backend->errorDialog(ctx, title, text, editEnabled);
    return printedErrorDialog(ctx, title, text, editEnabled);
}

}  // namespace platform
