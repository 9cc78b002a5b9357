// The headless backend: windows kept in memory, presented frames copied so tests and frame dumps
// can read them, input from the scripted event file, message boxes printed and answered from the
// answer list. It stands in for the window manager too: showing a window makes it the active one
// and hiding or minimising it takes the activation away, reported at the next pumpEvents.
#include <cstring>

#include "platform/platformLocal.h"

namespace platform {

namespace {

struct HeadlessWindow {
    bool exists = false;
    int width = 0, height = 0;              // client size, pixels
    WindowState state;
    bool active = false;
    std::vector<uint8_t> frame;             // last presented frame, B,G,R,A rows without padding
    int frameWidth = 0, frameHeight = 0;
};

struct Activation {
    int windowIndex;
    bool active;
};

struct HeadlessData : BackendData {
    HeadlessWindow windows[MAX_WINDOWS];
    std::vector<Activation> pendingActivations;   // from showWindow, delivered by the next pump
    std::vector<InputEvent> events;               // the input script, ordered by frame
    size_t nextEvent = 0;
};

HeadlessData& dataOf(Context& ctx) { return *static_cast<HeadlessData*>(ctx.data); }

// Makes one window active or inactive; activating one deactivates the window that was active.
// Each change is handed to `notify`.
template <class Notify> void setActive(HeadlessData& d, int windowIndex, bool active, Notify notify) {
    if (active) {
        for (int i = 0; i < MAX_WINDOWS; i++) {
            if (i != windowIndex && d.windows[i].active) {
                d.windows[i].active = false;
                notify(i, false);
            }
        }
    }
    if (d.windows[windowIndex].active == active) return;
    d.windows[windowIndex].active = active;
    notify(windowIndex, active);
}

void queueActive(HeadlessData& d, int windowIndex, bool active) {
    setActive(d, windowIndex, active, [&](int i, bool a) { d.pendingActivations.push_back({i, a}); });
}

int headlessOpen(Context& ctx) {
    HeadlessData* d = new HeadlessData();
    if (!ctx.inputFile.empty()) {
        Buffer text;
        size_t size = 0;
        int rc = readWholeFile(ctx.inputFile, text, size, MAX_INPUT_FILE_SIZE);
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
    }
    ctx.data = d;
    return 0;
}

void headlessClose(Context& ctx) { delete static_cast<HeadlessData*>(ctx.data); }

void headlessShow(Context& ctx, int windowIndex, ShowCommand command);

int headlessCreateWindow(Context& ctx, int windowIndex, const WindowDesc& desc) {
    HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    w = HeadlessWindow();
    w.exists = true;
    w.width = desc.width;
    w.height = desc.height;
    w.state.titleUtf8 = desc.titleUtf8;
    if (desc.visible) headlessShow(ctx, windowIndex, ShowCommand::SHOW);
    return 0;
}

void headlessDestroyWindow(Context& ctx, int windowIndex) {
    HeadlessData& d = dataOf(ctx);
    d.windows[windowIndex] = HeadlessWindow();
    std::erase_if(d.pendingActivations, [&](const Activation& a) { return a.windowIndex == windowIndex; });
}

bool headlessWindowExists(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].exists; }

void headlessShow(Context& ctx, int windowIndex, ShowCommand command) {
    HeadlessData& d = dataOf(ctx);
    WindowState& s = d.windows[windowIndex].state;
    switch (command) {
    case ShowCommand::SHOW:
        s.visible = true;
        if (!s.minimized) queueActive(d, windowIndex, true);
        break;
    case ShowCommand::HIDE:
        s.visible = false;
        queueActive(d, windowIndex, false);
        break;
    case ShowCommand::MINIMIZE:
        s.visible = s.minimized = true;
        queueActive(d, windowIndex, false);
        break;
    case ShowCommand::MAXIMIZE:
        s.visible = s.maximized = true;
        s.minimized = false;
        queueActive(d, windowIndex, true);
        break;
    case ShowCommand::RESTORE:
        s.visible = true;
        s.minimized = s.maximized = false;
        queueActive(d, windowIndex, true);
        break;
    case ShowCommand::FOREGROUND:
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

int headlessPresent(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes) {
    HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    size_t rowSize = static_cast<size_t>(width) * 4;
    w.frame.resize(rowSize * static_cast<size_t>(height));
    for (int y = 0; y < height; y++)
        std::memcpy(w.frame.data() + rowSize * static_cast<size_t>(y),
                    bgra + static_cast<size_t>(pitchBytes) * static_cast<size_t>(y), rowSize);
    w.frameWidth = width;
    w.frameHeight = height;
    return 0;
}

bool headlessLastFrame(Context& ctx, int windowIndex, std::vector<uint8_t>& bgra, int& width, int& height) {
    const HeadlessWindow& w = dataOf(ctx).windows[windowIndex];
    if (w.frame.empty()) return false;
    bgra = w.frame;
    width = w.frameWidth;
    height = w.frameHeight;
    return true;
}

void sendActivate(const EventSink& sink, int windowIndex, bool active) {
    if (sink.activate) sink.activate(sink.user, windowIndex, active);
}

void sendCommand(const EventSink& sink, int windowIndex, SystemCommand command) {
    if (sink.systemCommand) sink.systemCommand(sink.user, windowIndex, command);
}

int headlessPump(Context& ctx, const EventSink& sink) {
    HeadlessData& d = dataOf(ctx);
    std::vector<Activation> pending;
    pending.swap(d.pendingActivations);
    for (const Activation& a : pending) sendActivate(sink, a.windowIndex, a.active);

    auto deliverActive = [&](int i, bool a) { sendActivate(sink, i, a); };
    while (d.nextEvent < d.events.size() && d.events[d.nextEvent].frame <= ctx.frameNumber) {
        const InputEvent& e = d.events[d.nextEvent++];
        int i = e.windowIndex;
        WindowState& s = d.windows[i].state;
        switch (e.kind) {
        case InputKind::ACTIVATE:
            setActive(d, i, false, [](int, bool) {});
            setActive(d, i, true, deliverActive);
            break;
        case InputKind::DEACTIVATE:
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
            s.maximized = true;
            s.minimized = false;
            sendCommand(sink, i, SystemCommand::MAXIMIZE);
            break;
        case InputKind::RESTORE:
            s.minimized = s.maximized = false;
            sendCommand(sink, i, SystemCommand::RESTORE);
            break;
        case InputKind::QUIT:
            if (sink.quit) sink.quit(sink.user);
            return 1;                           // later events wait for the next pump
        }
    }
    return 0;
}

ScreenInfo headlessScreen(Context&) { return ScreenInfo{1920, 1080, 32, 60}; }

}  // namespace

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
};

}  // namespace platform
