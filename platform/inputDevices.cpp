// Input devices: the key state, pointer, joysticks and cursor that both backends keep, the one
// routine through which every input event is applied and reported, and the recording of those
// events. Because the sdl backend and the headless one apply the same events the same way, a
// recorded run replays headless to the same state.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platformLocal.h"

namespace platform {

namespace {

constexpr int MAX_CURSOR_SIDE = 1024;       // widest and tallest image cursor, pixels

// Both the backend table and its data must be set; every public routine below checks this first,
// because inputOf dereferences ctx.data with no check of its own.
bool isOpen(Context& ctx) { return ctx.backend && ctx.data; }

// Sets a key's down bit; the sided Shift, Control and Alt keys (160..165) also keep the generic
// key (16, 17, 18) down while either side is.
void setKey(InputState& in, int key, bool down) {
    // Codes outside 0..255 are ignored, so a stray code from a script or recording changes no
    // state.
    if (key < 0 || key >= KEY_STATE_SIZE) return;
    in.keys[key] = down ? 0x80 : 0;
    if (key >= 160 && key <= 165) {
        // Pairs 160/161, 162/163 and 164/165 share one generic key. For key 163: (163-160)/2 is 1,
        // so left is 162 and the generic key is 17, which stays down while either 162 or 163 is
        // down.
        int left = 160 + (key - 160) / 2 * 2;
        in.keys[16 + (key - 160) / 2] = (in.keys[left] | in.keys[left + 1]) & 0x80;
    }
}

// The key code the key-down hook reports: the generic code for a sided modifier.
int reportedKey(int key) { return key >= 160 && key <= 165 ? 16 + (key - 160) / 2 : key; }

// Coordinates are kept relative to the client area of windowIndex; cursorPosition converts them
// when another window is asked about.
void setPointer(InputState& in, int windowIndex, int x, int y) {
    in.pointerKnown = true;
    in.pointerWindow = windowIndex;
    in.pointerX = x;
    in.pointerY = y;
}

// The recording: a stdio stream over the platform's file calls, so writes are buffered, flushed
// on close, and a failing write is reported once (later ones are dropped).
struct RecordSink {
    // Owned by the sink and closed in recordClose.
    int fd = -1;
    // Once set, later writes are dropped without another report.
    bool failed = false;
    std::string path;
};

// Always returns the full size, so the stream treats each write as done; writeAll gives a negative
// errno, hence strerror(-rc).
ssize_t recordWrite(void* cookie, const char* data, size_t size) {
    RecordSink& r = *static_cast<RecordSink*>(cookie);
    if (r.failed) return static_cast<ssize_t>(size);
    int rc = writeAll(r.fd, data, size);
    if (rc < 0) {
        r.failed = true;
        reportFailure("cannot write the recording " + r.path + ": " + std::strerror(-rc) +
                      " (the rest of the run is not recorded)");
    }
    return static_cast<ssize_t>(size);
}

// Runs when the stream is closed and frees the sink that openRecording allocated. A close failure
// is reported only if no write failure was reported already, so each recording reports at most
// once. Always returns 0.
int recordClose(void* cookie) {
    RecordSink* r = static_cast<RecordSink*>(cookie);
    if (sys.close(r->fd) != 0 && !r->failed)
        reportFailure("cannot write the recording " + r->path + ": " + std::strerror(errno));
    delete r;
    return 0;
}

}  // namespace

// Precondition: ctx.data is non-null (see isOpen).
InputState& inputOf(Context& ctx) { return ctx.data->input; }

void recordInputEvent(Context& ctx, const InputEvent& event) {
    if (ctx.recordFile) recordLine(ctx, formatInputEvent(event));
}

// Recording comes first, then the kept state is updated, then the hook is called, so a hook that
// reads keyboardState or cursorPosition already sees this event. Any null hook is skipped. Returns
// 1 only for QUIT.
int deliverInputEvent(Context& ctx, const InputEvent& e, const EventSink& sink) {
    InputState& in = inputOf(ctx);
    // These three are not written here; recordLine is the path for the host's own lines, such as
    // seed and clock.
    if (e.kind != InputKind::CLOCK && e.kind != InputKind::SEED && e.kind != InputKind::SKIP) recordInputEvent(ctx, e);
    int w = e.windowIndex;
    auto command = [&](SystemCommand c) {
        if (sink.systemCommand) sink.systemCommand(sink.user, w, c);
    };
    auto activate = [&](bool active) {
        if (sink.activate) sink.activate(sink.user, w, active);
    };
    switch (e.kind) {
    case InputKind::ACTIVATE: activate(true); break;
    case InputKind::DEACTIVATE: activate(false); break;
    case InputKind::CLOSE: command(SystemCommand::CLOSE); break;
    case InputKind::MINIMIZE:               // as a window manager reports it: deactivated, then minimised
        activate(false);
        command(SystemCommand::MINIMIZE);
        break;
    case InputKind::MAXIMIZE: command(SystemCommand::MAXIMIZE); break;
    case InputKind::RESTORE: command(SystemCommand::RESTORE); break;
    case InputKind::RESIZE:
        if (sink.resized) sink.resized(sink.user, w, e.args[0], e.args[1]);
        break;
    case InputKind::QUIT:
        if (sink.quit) sink.quit(sink.user);
        return 1;
    // The hook gets the generic code, so a sided Shift reports 16 while the key array keeps both
    // 160 and 16 down.
    case InputKind::KEY_DOWN:
        setKey(in, e.args[0], true);
        if (sink.keyDown) sink.keyDown(sink.user, w, reportedKey(e.args[0]));
        break;
    // Releases update state only; no hook reports them.
    case InputKind::KEY_UP: setKey(in, e.args[0], false); break;
    // Mouse buttons share the key array (virtual keys 1, 2, 4), and a press also moves the kept
    // pointer to where it happened.
    case InputKind::BUTTON_DOWN:
        setKey(in, e.args[0], true);
        setPointer(in, w, e.args[1], e.args[2]);
        if (sink.mouseButtonDown) sink.mouseButtonDown(sink.user, w, e.args[0], e.args[1], e.args[2]);
        break;
    case InputKind::BUTTON_UP:
        setKey(in, e.args[0], false);
        setPointer(in, w, e.args[1], e.args[2]);
        break;
    case InputKind::MOVE:
        setPointer(in, w, e.args[0], e.args[1]);
        if (sink.mouseMoved) sink.mouseMoved(sink.user, w, e.args[0], e.args[1]);
        break;
    case InputKind::WHEEL:
        if (sink.wheel) sink.wheel(sink.user, w, e.args[0]);
        break;
    // Paths collect until a DROP event; beyond MAX_DROP_FILES further paths are discarded
    // silently.
    case InputKind::DROP_FILE:
        if (in.pendingDrop.size() < MAX_DROP_FILES) in.pendingDrop.push_back(e.path);
        break;
    case InputKind::DROP: {
        std::vector<std::string> paths;
        // The swap empties pendingDrop even when no hook is set, so paths never carry into the
        // next drop.
        paths.swap(in.pendingDrop);
        if (sink.filesDropped) sink.filesDropped(sink.user, w, paths);
        break;
    }
    case InputKind::JOYSTICK: {
        int j = e.args[0];
        // Out-of-range indices are ignored.
        if (j < 0 || j >= MAX_JOYSTICKS) break;
        in.joysticks[j] = JoystickReading{static_cast<uint32_t>(e.args[1]), static_cast<uint32_t>(e.args[2]),
                                          static_cast<uint32_t>(e.args[3])};
        in.joystickAttached[j] = true;
        // The count grows to the highest index seen plus one. A first reading for index 2 gives a
        // count of 3, and indices 0 and 1 stay unattached, so readJoystick returns false for them.
        in.joystickCount = std::max(in.joystickCount, j + 1);
        break;
    }
    case InputKind::CLOCK:
        if (sink.clockReading) sink.clockReading(sink.user, static_cast<uint32_t>(e.args[0]));
        break;
    case InputKind::SKIP:
        if (sink.frameSkipped) sink.frameSkipped(sink.user);
        break;
    case InputKind::SEED:
        in.seedGiven = true;
        // Kept for scriptedSeed; the sink is not told.
        in.seed = static_cast<uint32_t>(e.args[0]);
        break;
    case InputKind::CLICK: break;           // parsed into a button down and up
    }
    return 0;
}

void keyboardState(Context& ctx, uint8_t (&out)[KEY_STATE_SIZE]) {
    if (!isOpen(ctx)) {
        std::memset(out, 0, sizeof out);
        return;
    }
    // Copies both keys and mouse buttons; with no open backend, all 256 bytes read as up.
    std::memcpy(out, inputOf(ctx).keys, sizeof out);
}

void clearKeyboardState(Context& ctx) {
    // Clears the generic modifier codes too, since they live in the same array.
    if (isOpen(ctx)) std::memset(inputOf(ctx).keys, 0, sizeof inputOf(ctx).keys);
}

bool cursorPosition(Context& ctx, int windowIndex, int& x, int& y) {
    x = y = 0;
    if (!isOpen(ctx) || !windowExists(ctx, windowIndex)) return false;
    const InputState& in = inputOf(ctx);
    x = in.pointerX;
    y = in.pointerY;
    // If the pointer's window has been destroyed, the stored coordinates are returned unconverted.
    // Example: pointer at 10,20 in a window at desktop 100,100, asked for a window at 300,50,
    // gives -190,70.
    if (windowIndex != in.pointerWindow && windowExists(ctx, in.pointerWindow)) {
        // the same point of the desktop in this window's client coordinates
        int fromX = 0, fromY = 0, toX = 0, toY = 0;
        windowPosition(ctx, in.pointerWindow, fromX, fromY);
        windowPosition(ctx, windowIndex, toX, toY);
        x += fromX - toX;
        y += fromY - toY;
    }
    return true;
}

int joystickCount(Context& ctx) { return isOpen(ctx) ? inputOf(ctx).joystickCount : 0; }

bool readJoystick(Context& ctx, int index, JoystickReading& out) {
    out = {};
    if (!isOpen(ctx) || index < 0 || index >= inputOf(ctx).joystickCount) return false;
    const InputState& in = inputOf(ctx);
    if (!in.joystickAttached[index]) return false;
    out = in.joysticks[index];
    return true;
}

// The state changes even when the backend has no hook, so headless runs report it through
// cursorState.
void setCursorVisible(Context& ctx, bool visible) {
    if (!isOpen(ctx)) return;
    inputOf(ctx).cursor.visible = visible;
    if (ctx.backend->setCursorVisible) ctx.backend->setCursorVisible(ctx, visible);
}

void warpCursor(Context& ctx, int windowIndex, int x, int y) {
    if (!isOpen(ctx) || !windowExists(ctx, windowIndex)) return;
    // Updating the kept pointer first lets cursorPosition report the warped point before any move
    // event arrives.
    setPointer(inputOf(ctx), windowIndex, x, y);
    if (ctx.backend->warpCursor) ctx.backend->warpCursor(ctx, windowIndex, x, y);
}

void setSystemCursor(Context& ctx, int windowIndex, CursorShape shape) {
    // Only the index range is checked here, not whether the window exists; an out-of-range shape
    // falls back to ARROW.
    if (!isOpen(ctx) || windowIndex < 0 || windowIndex >= MAX_WINDOWS) return;
    if (static_cast<int>(shape) < 0 || shape > CursorShape::HELP) shape = CursorShape::ARROW;
    CursorState& c = inputOf(ctx).cursor;
    c.shape = shape;
    c.image = false;
    // A system shape replaces any image cursor, so the image fields are zeroed.
    c.imageWidth = c.imageHeight = c.hotX = c.hotY = 0;
    if (ctx.backend->setSystemCursor) ctx.backend->setSystemCursor(ctx, windowIndex, shape);
}

int setImageCursor(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes,
                   int hotX, int hotY) {
    if (!isOpen(ctx) || windowIndex < 0 || windowIndex >= MAX_WINDOWS || !bgra) return -1;
    // Each row needs at least 4 bytes per pixel.
    if (width < 1 || height < 1 || width > MAX_CURSOR_SIDE || height > MAX_CURSOR_SIDE || pitchBytes < width * 4)
        return -1;
    // For example, width 32 with hotX 40 gives 31.
    hotX = std::clamp(hotX, 0, width - 1);  // the hot spot lies on the image
    hotY = std::clamp(hotY, 0, height - 1);
    // Kept state changes only after the backend accepts the image, so a failure leaves the cursor
    // as it was.
    if (ctx.backend->setImageCursor &&
        ctx.backend->setImageCursor(ctx, windowIndex, bgra, width, height, pitchBytes, hotX, hotY) < 0)
        return -1;
    CursorState& c = inputOf(ctx).cursor;
    c.image = true;
    c.imageWidth = width;
    c.imageHeight = height;
    c.hotX = hotX;
    c.hotY = hotY;
    return 0;
}

void beginWindowDrag(Context& ctx, int windowIndex) {
    if (!isOpen(ctx) || !windowExists(ctx, windowIndex)) return;
    inputOf(ctx).cursor.dragCount++;
    if (ctx.backend->beginWindowDrag) ctx.backend->beginWindowDrag(ctx, windowIndex);
}

CursorState cursorState(Context& ctx) { return isOpen(ctx) ? inputOf(ctx).cursor : CursorState{}; }

int openRecording(Context& ctx, const std::string& path) {
    // A recording already open is flushed and closed before the file is truncated.
    closeRecording(ctx);
    int fd = sys.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return reportFailure("cannot create the recording " + path + ": " + std::strerror(errno));
    RecordSink* sinkState = new RecordSink{fd, false, path};
    cookie_io_functions_t calls{nullptr, recordWrite, nullptr, recordClose};
    // Without read or seek calls the stream is write-only; once this succeeds, the stream owns the
    // sink and its fd.
    std::FILE* stream = fopencookie(sinkState, "w", calls);
    if (!stream) {
        sys.close(fd);
        delete sinkState;
        return reportFailure("cannot open the recording " + path);
    }
    ctx.recordFile = stream;
    return 0;
}

void recordLine(Context& ctx, std::string_view eventAndArguments) {
    if (!ctx.recordFile) return;
    // A line begins with the current frame number, so frame 12 and the text T give "12 T\n".
    std::string line = std::to_string(ctx.frameNumber);
    line += ' ';
    line += eventAndArguments;
    line += '\n';
    // The result is not checked here; a failing write is reported by recordWrite.
    std::fwrite(line.data(), 1, line.size(), ctx.recordFile);
}

void closeRecording(Context& ctx) {
    if (!ctx.recordFile) return;
    std::fclose(ctx.recordFile);            // flushes; a failure was reported by the stream's calls
    ctx.recordFile = nullptr;
}

bool scriptedSeed(Context& ctx, uint32_t& seed) {
    // True only after a SEED event has been delivered.
    if (!isOpen(ctx) || !inputOf(ctx).seedGiven) return false;
    seed = inputOf(ctx).seed;
    return true;
}

}  // namespace platform
