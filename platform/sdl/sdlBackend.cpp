// The SDL backend: real windows with a renderer and a streaming texture that takes the engine's
// B,G,R,A frames, window events turned into the engine's callbacks, and SDL message boxes.
// Window state changes (minimise, maximise, restore) reach the engine after the window manager
// made them. Keys, buttons, motion, wheel, drops and joystick readings become input events that
// inputDevices.cpp applies, reports and records, the same way the headless backend delivers its
// scripted ones.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platformLocal.h"

namespace platform {

namespace {

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;         // ARGB8888: B,G,R,A bytes on little-endian machines
    int textureWidth = 0, textureHeight = 0;
    Uint32 id = 0;                          // SDL's window id, for events
    bool presented = false;                 // a frame has been shown
    SDL_Rect dest{0, 0, 0, 0};              // where the frame is drawn, logical client coordinates (w 0: all)
    WindowStyle style;
    uint8_t alpha = 255;
    ScreenMode mode = ScreenMode::WINDOWED;
};

constexpr int CURSOR_SHAPES = static_cast<int>(CursorShape::HELP) + 1;

struct SdlData : BackendData {
    SdlWindow windows[MAX_WINDOWS];
    SDL_threadID displayThread = 0;         // the thread that opened the display: the only one that may use it
    bool offThreadReported = false;
    bool joystickSubsystem = false;         // SDL_INIT_JOYSTICK succeeded
    SDL_Joystick* joysticks[MAX_JOYSTICKS] = {};
    bool joystickReported[MAX_JOYSTICKS] = {};   // a reading was delivered (the first one always is)
    SDL_Cursor* systemCursors[CURSOR_SHAPES] = {};   // made when first asked for
    SDL_Cursor* imageCursor = nullptr;      // the colour cursor in use, if any
    int dragWindow = -1;                    // the window that follows the pointer, or -1
    int dragX = 0, dragY = 0;               // the pointer's last desktop position during a drag
    int dropWindow = 0;                     // the window of the drop under way
    std::vector<std::string> dropPaths;     // its paths so far, delivered together when it completes
};

constexpr Uint32 SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

SdlData& dataOf(Context& ctx) { return *static_cast<SdlData*>(ctx.data); }

// SDL's video, render and event calls belong to the thread that opened the display. A call from
// another thread is refused (and said once), so a misplaced call shows in every run, not only
// as a rare crash inside the display library.
bool onDisplayThread(Context& ctx) {
    SdlData& d = dataOf(ctx);
    if (SDL_ThreadID() == d.displayThread) return true;
    if (!d.offThreadReported) reportFailure("a window call came from a thread other than the display's");
    d.offThreadReported = true;
    return false;
}

int sdlFailure(const std::string& what) { return reportFailure(what + ": " + SDL_GetError()); }

int sdlOpen(Context& ctx) {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");   // closing a window is the engine's decision
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");     // as other desktop programs; the engine may forbid it
    if (SDL_InitSubSystem(SUBSYSTEMS) != 0) return sdlFailure("cannot open the display");
    SdlData* d = new SdlData();
    d->displayThread = SDL_ThreadID();
    // joysticks: those present now, at most MAX_JOYSTICKS; without the subsystem there are none
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        d->joystickSubsystem = true;
        int count = std::min(SDL_NumJoysticks(), MAX_JOYSTICKS);
        for (int j = 0; j < count; j++) d->joysticks[j] = SDL_JoystickOpen(j);
        d->input.joystickCount = std::max(count, 0);
    }
    ctx.data = d;
    return 0;
}

void sdlDestroyWindow(Context& ctx, int windowIndex) {
    SdlWindow& w = dataOf(ctx).windows[windowIndex];
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    w = SdlWindow();
}

void sdlClose(Context& ctx) {
    SdlData* d = static_cast<SdlData*>(ctx.data);
    for (int i = 0; i < MAX_WINDOWS; i++) sdlDestroyWindow(ctx, i);
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (SDL_Cursor*& c : d->systemCursors)
        if (c) SDL_FreeCursor(c);
    if (d->imageCursor) SDL_FreeCursor(d->imageCursor);
    for (SDL_Joystick* j : d->joysticks)
        if (j) SDL_JoystickClose(j);
    bool joysticks = d->joystickSubsystem;
    delete d;
    if (joysticks) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    SDL_QuitSubSystem(SUBSYSTEMS);
}

int sdlCreateWindow(Context& ctx, int windowIndex, const WindowDesc& desc) {
    if (!onDisplayThread(ctx)) return -1;
    SdlWindow& w = dataOf(ctx).windows[windowIndex];
    Uint32 flags = (desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) | SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable || desc.style.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!desc.style.frame) flags |= SDL_WINDOW_BORDERLESS;
    if (desc.style.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    int x = desc.x == CENTRED ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.x;
    int y = desc.y == CENTRED ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.y;
    w.window = SDL_CreateWindow(desc.titleUtf8.c_str(), x, y, desc.width, desc.height, flags);
    if (!w.window) return sdlFailure("cannot create a window");
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) {
        int rc = sdlFailure("cannot create a renderer");
        sdlDestroyWindow(ctx, windowIndex);
        return rc;
    }
    w.id = SDL_GetWindowID(w.window);
    w.style = desc.style;
    w.style.resizable = desc.resizable || desc.style.resizable;
    w.alpha = desc.alpha;
    if (desc.alpha != 255) SDL_SetWindowOpacity(w.window, desc.alpha / 255.0f);
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    return 0;
}

bool sdlWindowExists(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].window != nullptr; }

void sdlShow(Context& ctx, int windowIndex, ShowCommand command) {
    if (!onDisplayThread(ctx)) return;
    SDL_Window* window = dataOf(ctx).windows[windowIndex].window;
    switch (command) {
    case ShowCommand::SHOW: SDL_ShowWindow(window); break;
    case ShowCommand::HIDE: SDL_HideWindow(window); break;
    case ShowCommand::MINIMIZE: SDL_MinimizeWindow(window); break;
    case ShowCommand::MAXIMIZE: SDL_MaximizeWindow(window); break;
    case ShowCommand::RESTORE: SDL_RestoreWindow(window); break;
    case ShowCommand::FOREGROUND: SDL_RaiseWindow(window); break;
    }
}

void sdlSetTitle(Context& ctx, int windowIndex, const std::string& titleUtf8) {
    if (!onDisplayThread(ctx)) return;
    SDL_SetWindowTitle(dataOf(ctx).windows[windowIndex].window, titleUtf8.c_str());
}

void sdlClientSize(Context& ctx, int windowIndex, int& width, int& height) {
    SDL_GetWindowSize(dataOf(ctx).windows[windowIndex].window, &width, &height);
}

bool sdlWindowState(Context& ctx, int windowIndex, WindowState& out) {
    SDL_Window* window = dataOf(ctx).windows[windowIndex].window;
    Uint32 flags = SDL_GetWindowFlags(window);
    out.visible = (flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_HIDDEN);
    out.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
    out.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    const char* title = SDL_GetWindowTitle(window);
    out.titleUtf8 = title ? title : "";
    return true;
}

// Drawable pixels per logical pixel: the game keeps its logical coordinates on high-DPI displays.
float pixelScaleOf(SdlWindow& w) {
    int logical = 0, logicalHeight = 0, drawable = 0, drawableHeight = 0;
    SDL_GetWindowSize(w.window, &logical, &logicalHeight);
    if (SDL_GetRendererOutputSize(w.renderer, &drawable, &drawableHeight) != 0 || logical <= 0) return 1.0f;
    return static_cast<float>(drawable) / static_cast<float>(logical);
}

// Clears the client area to black and draws the texture at its destination (the whole client area
// when none was given).
void drawTexture(SdlWindow& w) {
    SDL_RenderClear(w.renderer);
    if (w.dest.w <= 0 || w.dest.h <= 0) {
        SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
        return;
    }
    float scale = pixelScaleOf(w);
    SDL_Rect d{static_cast<int>(w.dest.x * scale), static_cast<int>(w.dest.y * scale),
               static_cast<int>(w.dest.w * scale), static_cast<int>(w.dest.h * scale)};
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &d);
}

int sdlPresentAt(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes,
                 const PresentPlacement& placement) {
    if (!onDisplayThread(ctx)) return -1;
    SdlWindow& w = dataOf(ctx).windows[windowIndex];
    SDL_Rect changed{placement.source.x, placement.source.y, placement.source.width, placement.source.height};
    if (!w.texture || w.textureWidth != width || w.textureHeight != height) {
        if (w.texture) SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!w.texture) {
            w.textureWidth = w.textureHeight = 0;
            return sdlFailure("cannot create the frame texture");
        }
        SDL_SetTextureBlendMode(w.texture, SDL_BLENDMODE_NONE);   // the frame's alpha is not shown
        w.textureWidth = width;
        w.textureHeight = height;
        changed = SDL_Rect{0, 0, width, height};
    }
    if (changed.w > 0 && changed.h > 0) {
        const uint8_t* first = bgra + static_cast<size_t>(pitchBytes) * static_cast<size_t>(changed.y) +
                               static_cast<size_t>(changed.x) * 4;
        if (SDL_UpdateTexture(w.texture, &changed, first, pitchBytes) != 0)
            return sdlFailure("cannot update the frame texture");
    }
    w.dest = SDL_Rect{placement.dest.x, placement.dest.y, placement.dest.width, placement.dest.height};
    drawTexture(w);
    SDL_RenderPresent(w.renderer);
    w.presented = true;
    return 0;
}

int sdlPresent(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes) {
    int clientWidth = 0, clientHeight = 0;
    SDL_GetWindowSize(dataOf(ctx).windows[windowIndex].window, &clientWidth, &clientHeight);
    PresentPlacement whole{Rect{0, 0, width, height}, Rect{0, 0, clientWidth, clientHeight}};
    return sdlPresentAt(ctx, windowIndex, bgra, width, height, pitchBytes, whole);
}

bool sdlLastFrame(Context& ctx, int windowIndex, std::vector<uint8_t>& bgra, int& width, int& height) {
    SdlWindow& w = dataOf(ctx).windows[windowIndex];
    if (!w.presented || !w.texture) return false;
    int outWidth = 0, outHeight = 0;
    if (SDL_GetRendererOutputSize(w.renderer, &outWidth, &outHeight) != 0 || outWidth <= 0 || outHeight <= 0)
        return false;
    // Draw the frame again into the back buffer and read that: what the window shows, at its size.
    drawTexture(w);
    bgra.resize(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight) * 4);
    if (SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, bgra.data(), outWidth * 4) != 0) {
        bgra.clear();
        return false;
    }
    width = outWidth;
    height = outHeight;
    return true;
}

int indexOfWindowId(SdlData& d, Uint32 id) {
    for (int i = 0; i < MAX_WINDOWS; i++)
        if (d.windows[i].window && d.windows[i].id == id) return i;
    return -1;
}

// Turns SDL's events into input events and hands each to deliverInputEvent, which applies,
// reports and records it; returns 1 once the session asked to end.
struct Translator {
    Context& ctx;
    SdlData& d;
    const EventSink& sink;
    int ended = 0;

    void deliver(InputKind kind, int windowIndex, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0) {
        InputEvent e;
        e.frame = ctx.frameNumber;
        e.kind = kind;
        e.windowIndex = windowIndex;
        e.args[0] = a0;
        e.args[1] = a1;
        e.args[2] = a2;
        e.args[3] = a3;
        if (deliverInputEvent(ctx, e, sink) > 0) ended = 1;
    }

    void window(const SDL_WindowEvent& e) {
        int i = indexOfWindowId(d, e.windowID);
        if (i < 0) return;
        switch (e.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: deliver(InputKind::ACTIVATE, i); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: deliver(InputKind::DEACTIVATE, i); break;
        case SDL_WINDOWEVENT_MINIMIZED: deliver(InputKind::MINIMIZE, i); break;
        case SDL_WINDOWEVENT_MAXIMIZED: deliver(InputKind::MAXIMIZE, i); break;
        case SDL_WINDOWEVENT_RESTORED: deliver(InputKind::RESTORE, i); break;
        case SDL_WINDOWEVENT_CLOSE: deliver(InputKind::CLOSE, i); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: deliver(InputKind::RESIZE, i, e.data1, e.data2); break;
        case SDL_WINDOWEVENT_LEAVE: {       // the pointer left: where it is now, so "outside" shows
            int gx = 0, gy = 0, wx = 0, wy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(d.windows[i].window, &wx, &wy);
            deliver(InputKind::MOVE, i, gx - wx, gy - wy);
            break;
        }
        default: break;
        }
    }

    static int buttonOf(Uint8 button) {
        switch (button) {
        case SDL_BUTTON_LEFT: return MOUSE_LEFT;
        case SDL_BUTTON_RIGHT: return MOUSE_RIGHT;
        case SDL_BUTTON_MIDDLE: return MOUSE_MIDDLE;
        default: return 0;
        }
    }

    // The paths of a drop are kept until it completes and then delivered in a row, so that the
    // recording has them together (other events may arrive between SDL's drop events).
    void drop(const SDL_DropEvent& e) {
        if (e.type == SDL_DROPBEGIN) {
            int i = indexOfWindowId(d, e.windowID);
            d.dropWindow = i < 0 ? 0 : i;
            d.dropPaths.clear();
            return;
        }
        if (e.type == SDL_DROPCOMPLETE) {
            std::vector<std::string> paths;
            paths.swap(d.dropPaths);
            if (paths.empty()) return;
            InputEvent f;
            f.frame = ctx.frameNumber;
            f.kind = InputKind::DROP_FILE;
            f.windowIndex = d.dropWindow;
            for (std::string& path : paths) {
                f.path = std::move(path);
                deliverInputEvent(ctx, f, sink);
            }
            deliver(InputKind::DROP, d.dropWindow);
            return;
        }
        if (!e.file || d.dropPaths.size() >= MAX_DROP_FILES) return;
        std::string path = e.file;
        if (!path.empty() && path.back() != '/' && pathKind(path) == PathKind::DIRECTORY) path += '/';
        if (path.size() > MAX_DROP_PATH) {  // cut at a character's start
            size_t cut = MAX_DROP_PATH;
            while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) cut--;
            path.resize(cut);
        }
        if (!path.empty()) d.dropPaths.push_back(std::move(path));
    }

    void event(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: deliver(InputKind::QUIT, 0); break;   // a signal or the session asks the program to end
        case SDL_WINDOWEVENT: window(e.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int key = virtualKeyOfSdlKey(e.key.keysym.scancode, e.key.keysym.sym);
            int i = indexOfWindowId(d, e.key.windowID);
            if (key > 0) deliver(e.type == SDL_KEYDOWN ? InputKind::KEY_DOWN : InputKind::KEY_UP, i < 0 ? 0 : i, key);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int i = indexOfWindowId(d, e.button.windowID);
            int button = buttonOf(e.button.button);
            if (i >= 0 && button)
                deliver(e.type == SDL_MOUSEBUTTONDOWN ? InputKind::BUTTON_DOWN : InputKind::BUTTON_UP, i, button,
                        e.button.x, e.button.y);
            break;
        }
        case SDL_MOUSEMOTION: {
            int i = indexOfWindowId(d, e.motion.windowID);
            if (i >= 0) deliver(InputKind::MOVE, i, e.motion.x, e.motion.y);
            break;
        }
        case SDL_MOUSEWHEEL: {              // 120 a notch, > 0 turned away from the user
            int i = indexOfWindowId(d, e.wheel.windowID);
            int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (i >= 0 && notches != 0) deliver(InputKind::WHEEL, i, std::clamp(notches * 120, -32768, 32767));
            break;
        }
        case SDL_DROPBEGIN:
        case SDL_DROPFILE:
        case SDL_DROPCOMPLETE:
            drop(e.drop);
            if (e.type == SDL_DROPFILE) SDL_free(e.drop.file);
            break;
        case SDL_DROPTEXT: SDL_free(e.drop.file); break;
        case SDL_JOYDEVICEADDED: plugJoystick(e.jdevice.which); break;
        default: break;
        }
    }

    // A joystick plugged in while the game runs takes the first free number (one whose joystick was
    // unplugged counts as free). The display library also announces the joysticks found at start,
    // which already have their numbers.
    void plugJoystick(int deviceIndex) {
        if (!d.joystickSubsystem) return;
        SDL_Joystick* js = SDL_JoystickOpen(deviceIndex);
        if (!js) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(js);
        int free = -1;
        for (int j = 0; j < MAX_JOYSTICKS; j++) {
            SDL_Joystick* held = d.joysticks[j];
            if (held && SDL_JoystickGetAttached(held) && SDL_JoystickInstanceID(held) == id) {
                SDL_JoystickClose(js);          // known: this open only counted the handle up
                return;
            }
            if (free < 0 && !(held && SDL_JoystickGetAttached(held))) free = j;
        }
        if (free < 0) {
            SDL_JoystickClose(js);              // every number is taken
            return;
        }
        if (d.joysticks[free]) SDL_JoystickClose(d.joysticks[free]);
        d.joysticks[free] = js;
        d.joystickReported[free] = false;
        InputState& in = inputOf(ctx);
        in.joystickCount = std::max(in.joystickCount, free + 1);
    }

    // Joystick readings: axes 0 and 1 from -32768..32767 to 0..65535 (at rest 32768), the first 32
    // buttons as the mask. A reading is delivered (and recorded) when it changed.
    void joysticks() {
        InputState& in = inputOf(ctx);
        for (int j = 0; j < in.joystickCount; j++) {
            SDL_Joystick* js = d.joysticks[j];
            bool attached = js && SDL_JoystickGetAttached(js);
            in.joystickAttached[j] = attached;
            if (!attached) continue;
            uint32_t x = static_cast<uint32_t>(SDL_JoystickGetAxis(js, 0) + 32768);
            uint32_t y = static_cast<uint32_t>(SDL_JoystickGetAxis(js, 1) + 32768);
            uint32_t mask = 0;
            int buttons = std::min(SDL_JoystickNumButtons(js), 32);
            for (int b = 0; b < buttons; b++)
                if (SDL_JoystickGetButton(js, b)) mask |= 1u << b;
            const JoystickReading& old = in.joysticks[j];
            if (d.joystickReported[j] && old.x == x && old.y == y && old.buttons == mask) continue;
            d.joystickReported[j] = true;
            deliver(InputKind::JOYSTICK, 0, j, static_cast<int>(x), static_cast<int>(y), static_cast<int>(mask));
        }
    }
};

// A window drag: the window moves with the pointer until the left button is up.
void followDrag(SdlData& d) {
    if (d.dragWindow < 0) return;
    SDL_Window* window = d.windows[d.dragWindow].window;
    int gx = 0, gy = 0;
    Uint32 buttons = SDL_GetGlobalMouseState(&gx, &gy);
    if (!window || !(buttons & SDL_BUTTON_LMASK)) {
        d.dragWindow = -1;
        return;
    }
    if (gx == d.dragX && gy == d.dragY) return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_SetWindowPosition(window, wx + gx - d.dragX, wy + gy - d.dragY);
    d.dragX = gx;
    d.dragY = gy;
}

int sdlPump(Context& ctx, const EventSink& sink) {
    if (!onDisplayThread(ctx)) return 0;
    SdlData& d = dataOf(ctx);
    followDrag(d);
    Translator t{ctx, d, sink};
    SDL_Event e;
    while (SDL_PollEvent(&e)) t.event(e);
    if (d.joystickSubsystem) t.joysticks();
    return t.ended;
}

// The cursor. SDL has no up arrow, "application starting" or help shape: the nearest are the
// arrow, the arrow with a wait sign and the arrow.
SDL_SystemCursor sdlShapeOf(CursorShape shape) {
    switch (shape) {
    case CursorShape::ARROW: return SDL_SYSTEM_CURSOR_ARROW;
    case CursorShape::IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorShape::WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorShape::CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::UP_ARROW: return SDL_SYSTEM_CURSOR_ARROW;
    case CursorShape::SIZE_NWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorShape::SIZE_NESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorShape::SIZE_WE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorShape::SIZE_NS: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorShape::SIZE_ALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorShape::NO: return SDL_SYSTEM_CURSOR_NO;
    case CursorShape::HAND: return SDL_SYSTEM_CURSOR_HAND;
    case CursorShape::APP_STARTING: return SDL_SYSTEM_CURSOR_WAITARROW;
    case CursorShape::HELP: return SDL_SYSTEM_CURSOR_ARROW;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

void sdlSetCursorVisible(Context& ctx, bool visible) {
    if (onDisplayThread(ctx)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void sdlWarpCursor(Context& ctx, int windowIndex, int x, int y) {
    if (onDisplayThread(ctx)) SDL_WarpMouseInWindow(dataOf(ctx).windows[windowIndex].window, x, y);
}

void sdlSetSystemCursor(Context& ctx, int, CursorShape shape) {
    if (!onDisplayThread(ctx)) return;
    SdlData& d = dataOf(ctx);
    SDL_Cursor*& cursor = d.systemCursors[static_cast<int>(shape)];
    if (!cursor) cursor = SDL_CreateSystemCursor(sdlShapeOf(shape));
    if (!cursor) {
        sdlFailure("cannot make a system cursor");
        return;
    }
    SDL_SetCursor(cursor);
    if (d.imageCursor) SDL_FreeCursor(d.imageCursor);
    d.imageCursor = nullptr;
}

int sdlSetImageCursor(Context& ctx, int, const uint8_t* bgra, int width, int height, int pitchBytes, int hotX,
                      int hotY) {
    if (!onDisplayThread(ctx)) return -1;
    SdlData& d = dataOf(ctx);
    // B,G,R,A bytes: a little-endian 32-bit pixel with red in bits 16..23 and alpha in 24..31
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(const_cast<uint8_t*>(bgra), width, height, 32, pitchBytes,
                                                    0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u);
    if (!surface) return sdlFailure("cannot make the cursor image");
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (!cursor) return sdlFailure("cannot make a colour cursor");
    SDL_SetCursor(cursor);
    if (d.imageCursor) SDL_FreeCursor(d.imageCursor);
    d.imageCursor = cursor;
    return 0;
}

void sdlBeginWindowDrag(Context& ctx, int windowIndex) {
    if (!onDisplayThread(ctx)) return;
    SdlData& d = dataOf(ctx);
    d.dragWindow = windowIndex;
    SDL_GetGlobalMouseState(&d.dragX, &d.dragY);
}

ScreenInfo sdlScreen(Context&) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return ScreenInfo{1920, 1080, 32, 60};
    ScreenInfo info;
    info.width = mode.w;
    info.height = mode.h;
    info.bitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
    info.refreshRate = mode.refresh_rate > 0 ? mode.refresh_rate : 60;   // unknown rates count as 60 Hz
    return info;
}

void sdlSetClientSize(Context& ctx, int windowIndex, int width, int height) {
    if (!onDisplayThread(ctx)) return;
    SDL_SetWindowSize(dataOf(ctx).windows[windowIndex].window, width, height);
}

void sdlSetPosition(Context& ctx, int windowIndex, int x, int y) {
    if (!onDisplayThread(ctx)) return;
    SDL_SetWindowPosition(dataOf(ctx).windows[windowIndex].window,
                          x == CENTRED ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x,
                          y == CENTRED ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y);
}

void sdlPosition(Context& ctx, int windowIndex, int& x, int& y) {
    SDL_GetWindowPosition(dataOf(ctx).windows[windowIndex].window, &x, &y);
}

void sdlSetStyle(Context& ctx, int windowIndex, const WindowStyle& style) {
    if (!onDisplayThread(ctx)) return;
    SdlWindow& w = dataOf(ctx).windows[windowIndex];
    SDL_SetWindowBordered(w.window, style.frame ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w.window, style.resizable ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(w.window, style.topmost ? SDL_TRUE : SDL_FALSE);
    w.style = style;
}

WindowStyle sdlStyle(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].style; }

void sdlSetOpacity(Context& ctx, int windowIndex, uint8_t alpha) {
    if (!onDisplayThread(ctx)) return;
    SdlWindow& w = dataOf(ctx).windows[windowIndex];
    SDL_SetWindowOpacity(w.window, alpha / 255.0f);   // drivers without opacity keep the window opaque
    w.alpha = alpha;
}

uint8_t sdlOpacity(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].alpha; }

int sdlSetScreenMode(Context& ctx, int windowIndex, ScreenMode mode, int width, int height) {
    if (!onDisplayThread(ctx)) return -1;
    SdlWindow& w = dataOf(ctx).windows[windowIndex];
    Uint32 flags = 0;
    if (mode == ScreenMode::DESKTOP_FULLSCREEN) flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (mode == ScreenMode::MODE_FULLSCREEN) {
        SDL_DisplayMode wanted{}, found{};
        wanted.w = width;
        wanted.h = height;
        int display = SDL_GetWindowDisplayIndex(w.window);
        if (display < 0 || !SDL_GetClosestDisplayMode(display, &wanted, &found) || found.w != width ||
            found.h != height || SDL_SetWindowDisplayMode(w.window, &found) != 0)
            return -1;
        flags = SDL_WINDOW_FULLSCREEN;
    }
    if (SDL_SetWindowFullscreen(w.window, flags) != 0) return sdlFailure("cannot change the screen mode");
    w.mode = mode;
    return 0;
}

ScreenMode sdlScreenMode(Context& ctx, int windowIndex) { return dataOf(ctx).windows[windowIndex].mode; }

Rect sdlMonitor(Context& ctx, int windowIndex) {
    int display = SDL_GetWindowDisplayIndex(dataOf(ctx).windows[windowIndex].window);
    SDL_Rect r{};
    if (display < 0 || SDL_GetDisplayBounds(display, &r) != 0) {
        ScreenInfo s = sdlScreen(ctx);
        return Rect{0, 0, s.width, s.height};
    }
    return Rect{r.x, r.y, r.w, r.h};
}

std::vector<DisplayMode> sdlModes(Context& ctx, int windowIndex) {
    std::vector<DisplayMode> out;
    SDL_Window* window = dataOf(ctx).windows[windowIndex].window;
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display < 0) display = 0;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count && i < 10000; i++) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) != 0) break;
        out.push_back(DisplayMode{m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate});
    }
    return out;
}

int sdlFlash(Context& ctx, int windowIndex, int) {
    if (!onDisplayThread(ctx)) return -1;
    return SDL_FlashWindow(dataOf(ctx).windows[windowIndex].window, SDL_FLASH_BRIEFLY) == 0 ? 0 : -1;
}

// A shape needs a window made as a shaped one; the engine's windows are plain ones, so shaping is
// refused here and the window stays rectangular.
int sdlSetShape(Context&, int, const uint8_t*, int, int) { return -1; }
bool sdlShaped(Context&, int) { return false; }

float sdlPixelScale(Context& ctx, int windowIndex) { return pixelScaleOf(dataOf(ctx).windows[windowIndex]); }

SDL_Window* parentWindow(Context& ctx) {
    SdlData& d = dataOf(ctx);
    return d.windows[0].window;
}

int showBox(Context& ctx, Uint32 flags, const std::string& title, const std::string& text,
            const SDL_MessageBoxButtonData* buttons, int buttonCount, int& answer) {
    SDL_MessageBoxData box{};
    box.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = parentWindow(ctx);
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = buttonCount;
    box.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
    answer = pressed;
    return 0;
}

int sdlMessageBox(Context& ctx, const std::string& caption, const std::string& text, Buttons buttons) {
    constexpr Uint32 ENTER = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ESCAPE = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxButtonData rows[2];
    int count = 0, escapeAnswer = ANSWER_OK;
    switch (buttons) {
    case Buttons::OK:
        rows[count++] = {ENTER | ESCAPE, ANSWER_OK, "OK"};
        break;
    case Buttons::YES_NO:
        rows[count++] = {ENTER, ANSWER_YES, "Yes"};
        rows[count++] = {ESCAPE, ANSWER_NO, "No"};
        escapeAnswer = ANSWER_NO;
        break;
    case Buttons::OK_CANCEL:
        rows[count++] = {ENTER, ANSWER_OK, "OK"};
        rows[count++] = {ESCAPE, ANSWER_CANCEL, "Cancel"};
        escapeAnswer = ANSWER_CANCEL;
        break;
    }
    int answer = 0;
    if (showBox(ctx, SDL_MESSAGEBOX_INFORMATION, caption, text, rows, count, answer) < 0)
        return printedMessageBox(ctx, caption, text, buttons);   // no box could be shown: print it
    return answer > 0 ? answer : escapeAnswer;  // closed without a button
}

int sdlErrorDialog(Context& ctx, const std::string& title, const std::string& text, bool editEnabled) {
    SDL_MessageBoxButtonData rows[2];
    int count = 0;
    if (editEnabled) rows[count++] = {0, ANSWER_EDIT, "Edit"};
    rows[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_EXIT, "Exit"};
    int answer = 0;
    if (showBox(ctx, SDL_MESSAGEBOX_ERROR, title, text, rows, count, answer) < 0)
        return printedErrorDialog(ctx, title, text, editEnabled);
    return answer == ANSWER_EDIT ? ANSWER_EDIT : ANSWER_EXIT;
}

}  // namespace

constinit const Backend sdlBackend = {
    "sdl",
    sdlOpen,
    sdlClose,
    sdlCreateWindow,
    sdlDestroyWindow,
    sdlWindowExists,
    sdlShow,
    sdlSetTitle,
    sdlClientSize,
    sdlWindowState,
    sdlPresent,
    sdlLastFrame,
    sdlPump,
    sdlScreen,
    sdlMessageBox,
    sdlErrorDialog,
    sdlPresentAt,
    sdlSetClientSize,
    sdlSetPosition,
    sdlPosition,
    sdlSetStyle,
    sdlStyle,
    sdlSetOpacity,
    sdlOpacity,
    sdlSetScreenMode,
    sdlScreenMode,
    sdlMonitor,
    sdlModes,
    sdlFlash,
    sdlSetShape,
    sdlShaped,
    sdlPixelScale,
    sdlSetCursorVisible,
    sdlWarpCursor,
    sdlSetSystemCursor,
    sdlSetImageCursor,
    sdlBeginWindowDrag,
};

}  // namespace platform
