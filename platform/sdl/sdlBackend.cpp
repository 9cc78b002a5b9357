// The SDL backend: real windows with a renderer and a streaming texture that takes the engine's
// B,G,R,A frames, window events turned into the engine's callbacks, and SDL message boxes.
// Window state changes (minimise, maximise, restore) reach the engine after the window manager
// made them.
#include <SDL.h>

#include <cstring>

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
};

struct SdlData : BackendData {
    SdlWindow windows[MAX_WINDOWS];
    SDL_threadID displayThread = 0;         // the thread that opened the display: the only one that may use it
    bool offThreadReported = false;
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
    for (int i = 0; i < MAX_WINDOWS; i++) sdlDestroyWindow(ctx, i);
    delete static_cast<SdlData*>(ctx.data);
    SDL_QuitSubSystem(SUBSYSTEMS);
}

int sdlCreateWindow(Context& ctx, int windowIndex, const WindowDesc& desc) {
    if (!onDisplayThread(ctx)) return -1;
    SdlWindow& w = dataOf(ctx).windows[windowIndex];
    Uint32 flags = desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    w.window = SDL_CreateWindow(desc.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desc.width,
                                desc.height, flags);
    if (!w.window) return sdlFailure("cannot create a window");
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) {
        int rc = sdlFailure("cannot create a renderer");
        sdlDestroyWindow(ctx, windowIndex);
        return rc;
    }
    w.id = SDL_GetWindowID(w.window);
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

// Draws the texture over the whole client area (the engine letterboxes inside its own frame).
void drawTexture(SdlWindow& w) {
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
}

int sdlPresent(Context& ctx, int windowIndex, const uint8_t* bgra, int width, int height, int pitchBytes) {
    if (!onDisplayThread(ctx)) return -1;
    SdlWindow& w = dataOf(ctx).windows[windowIndex];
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
    }
    if (SDL_UpdateTexture(w.texture, nullptr, bgra, pitchBytes) != 0) return sdlFailure("cannot update the frame texture");
    drawTexture(w);
    SDL_RenderPresent(w.renderer);
    w.presented = true;
    return 0;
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

void handleWindowEvent(SdlData& d, const SDL_WindowEvent& e, const EventSink& sink) {
    int i = indexOfWindowId(d, e.windowID);
    if (i < 0) return;
    auto activate = [&](bool active) {
        if (sink.activate) sink.activate(sink.user, i, active);
    };
    auto command = [&](SystemCommand c) {
        if (sink.systemCommand) sink.systemCommand(sink.user, i, c);
    };
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: activate(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: activate(false); break;
    case SDL_WINDOWEVENT_MINIMIZED:
        activate(false);
        command(SystemCommand::MINIMIZE);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED: command(SystemCommand::MAXIMIZE); break;
    case SDL_WINDOWEVENT_RESTORED: command(SystemCommand::RESTORE); break;
    case SDL_WINDOWEVENT_CLOSE: command(SystemCommand::CLOSE); break;
    default: break;
    }
}

int sdlPump(Context& ctx, const EventSink& sink) {
    if (!onDisplayThread(ctx)) return 0;
    SdlData& d = dataOf(ctx);
    int ended = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {               // a signal or the session asks the program to end
            if (sink.quit) sink.quit(sink.user);
            ended = 1;
        } else if (e.type == SDL_WINDOWEVENT) {
            handleWindowEvent(d, e.window, sink);
        }
    }
    return ended;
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
};

}  // namespace platform
