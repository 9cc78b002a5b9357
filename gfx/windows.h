// Windows, display modes and presentation. Window 0 can be windowed, full screen (the desktop's
// size, or a real display mode when the settings ask for it and the display offers one) or
// maximised; its image is shown at the display target, which the stretch mode derives from the
// content and display sizes. Once per frame each window's composed root is handed to its window:
// only the changed rectangle at 1:1, or resampled on the CPU into the scaled buffer when shown
// larger, centred in full screen and when maximised. A window without a visible root is painted
// black once per clear request. The game timers and DISPLAY_STATE_SET live here too.
#pragma once

#include <cstdint>
#include <string>

#include "core/hostState.h"
#include "gfx/cgBuffer.h"

namespace core {
struct ObjectNode;
}

namespace gfx {

constexpr int32_t MAX_CONTENT_SIDE = 8192;  // widest and tallest content (window image) size
using core::GAME_TIMER_COUNT;

// ---- the display target
struct TargetSize {
    int32_t width = 0, height = 0;
    uint8_t scaleKind = 0;                  // core::ScaleKind
};

// The size at which content cw x ch is shown on a display of dw x dh (a pure function). Stretch
// mode 1 (or `maximisedWindowed`) keeps the aspect inside the display, 2 keeps it and covers the
// display, 3 stretches, 0 shows the content size; other modes keep `current`. Except in mode 2 a
// target wider or taller than the monitor becomes half the monitor. Arithmetic in 64 bits; a
// content or display side that is not positive keeps `current`.
TargetSize displayTargetFor(int stretchMode, bool maximisedWindowed, int32_t cw, int32_t ch, int32_t dw, int32_t dh,
                            int32_t monitorWidth, int32_t monitorHeight, const TargetSize& current);

// The client size that keeps the content's aspect after the user resized to clientW x clientH:
// the side that is too long for the other is shortened (rounded to nearest).
void aspectFitClient(int32_t contentW, int32_t contentH, int32_t& clientW, int32_t& clientH);

// Applies displayTargetFor to window 0 with the settings and monitor, storing the target and
// reallocating the scaled buffer when it changed. 0, or -1 after a report.
int computeDisplayTarget(int32_t cw, int32_t ch, int32_t dw, int32_t dh);
// Sizes the scaled buffer for width x height (64-bit byte count; a side over 8192 pixels keeps
// the backend's scaling instead of a buffer). 0, or -1 after 104030 (allocation failure).
int reallocScaledBuffer(int32_t width, int32_t height);

// ---- window 0's modes
// Switches window 0 between windowed (0) and full screen (1): 1 changed, 0 already in that mode,
// -1 after a report (the window stays windowed).
int setScreenMode(int mode);
// The window manager maximised (true) or restored (false) window 0.
void onMaximiseChanged(bool maximised);
// The client area of a window changed to width x height (a drag of the frame, a mode change).
void onWindowResized(int windowIndex, int32_t width, int32_t height);
// DISPLAY_STATE_SET 2/3: the content size of window 0 (1..8192 each, checked by the caller).
int setContentSize(int32_t width, int32_t height);
// Reads the monitor of window 0 into the display state.
void refreshMonitor();

// ---- windows 1..3 and the window records
// Creates window `index` from its record (caption, size) with the style settings; 0 or -1.
int openEngineWindow(int index, bool show);
// (attaching a root: gfx::attachWindowRoot of gfx/layers.h)
// Clears every window's root or drag map that points to `node` (the node is being deleted).
void forgetWindowNode(core::ObjectNode* node);

// ---- presentation
// Before the frame's dirty state is reset: remembers, per window, what the frame changed (the
// root's present rectangle, merged with what earlier frames left unpresented).
void capturePresentation();
// Presents every open window: the changed rectangle 1:1, the whole image resampled into the
// scaled buffer when shown at another size, black for a window without a visible root.
int presentWindows();

// ---- game timers
uint32_t gameTimerElapsed(int timer, uint32_t now);   // timer 0..3; ms
void setGameTimerRunning(int timer, bool running, uint32_t now);
void startGameTimers(uint32_t now);
void shiftRunningGameTimers(uint32_t ms);   // a pause of ms is not counted

}  // namespace gfx
