// Window roots and presentation: attaching a layer set to a window, creating windows 1..3, and
// handing each frame's composed root to its window (the changed rectangle at 1:1, the whole image
// resampled into the scaled buffer when shown at another size, black without a visible root).
#include <algorithm>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "gfx/layers.h"
#include "gfx/scale.h"
#include "gfx/windows.h"

namespace gfx {

namespace {

// A pending rectangle exists only while x0 <= x1 and y0 <= y1; the 0 and -1 written by
// clearPresentRect make both tests fail, so that pair marks "nothing accumulated".
bool hasPresentRect(const core::WindowRecord& w) { return w.presentX0 <= w.presentX1 && w.presentY0 <= w.presentY1; }

// Resets the accumulated rectangle to the empty marker and drops the pending flag, so the next
// capturePresentation starts a fresh union.
void clearPresentRect(core::WindowRecord& w) {
    w.presentX0 = w.presentY0 = 0;
    w.presentX1 = w.presentY1 = -1;
    w.presentPending = 0;
}

// The root a window shows: null when it has none or it is hidden or has no pixels.
const CgObject* visibleRoot(const core::WindowRecord& w) {
    const CgObject* root = cgPayload(w.rootCg);
    // Any one of these makes the window count as rootless, and presentOne then takes its
    // black-clear path.
    if (!root || !root->visible || !root->pixels || root->width <= 0 || root->height <= 0) return nullptr;
    return root;
}

// One black pixel stretched over the client area.
void paintBlack(int index) {
    core::Engine& e = core::engine();
    int cw = 0, ch = 0;
    // A source of 1 × 1 pixels with a stride of 4 is stretched by the backend over the whole
    // client rectangle; a window with no client area gets nothing.
    platform::windowClientSize(e.platform, index, cw, ch);
    if (cw <= 0 || ch <= 0) return;
    const uint8_t black[4] = {0, 0, 0, 0};
    platform::PresentPlacement p{platform::Rect{0, 0, 1, 1}, platform::Rect{0, 0, cw, ch}};
    platform::presentFrameAt(e.platform, index, black, 1, 1, 4, p);
}

// Resamples the whole root into the scaled buffer at width x height (the buffer is sized for
// exactly that first); false when the backend must scale instead (no buffer of that size).
bool scaleRoot(const CgObject& root, int32_t width, int32_t height, bool bilinear) {
    core::Engine& e = core::engine();
    core::DisplayState& d = e.host.display;
    // Both a side beyond the content limit and a failed or empty reallocation return false, and
    // presentScaled then lets the backend stretch the unscaled root.
    if (width > MAX_CONTENT_SIDE || height > MAX_CONTENT_SIDE) return false;
    if (reallocScaledBuffer(width, height) < 0 || d.scaledBuffer.empty()) return false;
    // The bilinear choice uses the pool variant, so its rows are split over the engine's workers.
    int method = bilinear ? SCALE_BILINEAR_POOL : SCALE_NEAREST;
    ScaleRequest r = wholeImageScale(method, root.width, root.height, width, height);
    return scalePixels(root.pixels, root.width, root.height, r, d.scaledBuffer.data(), &e.gfx.workers) == 0;
}

int presentScaled(int index, const CgObject& root, platform::Rect dest, bool cpu, bool bilinear) {
    core::Engine& e = core::engine();
    const core::DisplayState& d = e.host.display;
    platform::PresentPlacement p;
    p.dest = dest;
    // After a successful CPU resample the buffer already has the destination size, so source and
    // destination match 1:1 with a stride of dest.width·4. If cpu is false or scaleRoot fails, the
    // backend gets the root at its own size and stretches it into dest.
    if (cpu && scaleRoot(root, dest.width, dest.height, bilinear)) {
        p.source = platform::Rect{0, 0, dest.width, dest.height};
        return platform::presentFrameAt(e.platform, index, reinterpret_cast<const uint8_t*>(d.scaledBuffer.data()),
                                        dest.width, dest.height, dest.width * 4, p);
    }
    p.source = platform::Rect{0, 0, root.width, root.height};
    return platform::presentFrameAt(e.platform, index, reinterpret_cast<const uint8_t*>(root.pixels), root.width,
                                    root.height, root.width * 4, p);
}

int presentOne(int index) {
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    core::DisplayState& d = h.display;
    core::WindowRecord& w = h.windows[index];
    if (!w.open || !platform::windowExists(e.platform, index)) return 0;
    const CgObject* root = visibleRoot(w);
    // Without a visible root, black is painted only once per request: either the window's own flag
    // or the frame-wide request. Any pending rectangle is then dropped.
    if (!root) {
        if (w.clearRequested || d.globalClearRequest) {
            w.clearRequested = 0;
            paintBlack(index);
        }
        clearPresentRect(w);
        return 0;
    }
    // Set on every frame that shows a root, so a root that disappears later is cleared to black
    // exactly once.
    w.clearRequested = 1;                    // hiding the root later paints black once
    if (!w.presentPending && !w.presentWhole) return 0;
    const bool whole = w.presentWhole != 0;
    const platform::Rect rootRect{0, 0, root->width, root->height};
    int rc = 0;
    const bool bilinearSetting = e.config.cpuBilinearScaling == 1;
    const int stretch = e.config.windowStretchMode;
    if (index == 0 && (d.screenMode || d.maximised)) {
        // Returning here skips the flag reset at the end, so the pending present is tried again on
        // the next frame.
        if (d.targetWidth <= 0 || d.targetHeight <= 0) return 0;
        // centred in the display; the CPU resamples unless stretch mode 0 lets the backend stretch
        platform::Rect dest{(h.displayWidth - d.targetWidth) / 2, (h.displayHeight - d.targetHeight) / 2, d.targetWidth,
                            d.targetHeight};
        const bool maximisedOnly = d.maximised && !d.screenMode;
        // Example: screen mode with stretch mode 0 gives cpu = false and the backend stretches.
        // Maximised without screen mode always resamples on the CPU, and always bilinear.
        const bool cpu = stretch != 0 || maximisedOnly;
        rc = presentScaled(index, *root, dest, cpu, bilinearSetting || maximisedOnly);
    } else {
        int cw = 0, ch = 0;
        platform::windowClientSize(e.platform, index, cw, ch);
        // Only window 0 is resampled to a differently sized client area; every other window, and
        // window 0 at matching size, is presented 1:1.
        if (index == 0 && cw > 0 && ch > 0 && (cw != root->width || ch != root->height)) {
            rc = presentScaled(index, *root, platform::Rect{0, 0, cw, ch}, true, bilinearSetting);
        } else {
            platform::PresentPlacement p;
            p.dest = rootRect;
            if (whole) {
                p.source = rootRect;
            } else if (hasPresentRect(w)) {
                // The accumulated rectangle is clipped to the root, e.g. x0 = -5, x1 = 700 on a
                // 640-wide root gives columns 0..639, width 640. If it is absent or clips to
                // nothing, source keeps the value PresentPlacement is constructed with.
                int64_t x0 = std::max<int64_t>(w.presentX0, 0), y0 = std::max<int64_t>(w.presentY0, 0);
                int64_t x1 = std::min<int64_t>(w.presentX1, root->width - 1);
                int64_t y1 = std::min<int64_t>(w.presentY1, root->height - 1);
                if (x1 >= x0 && y1 >= y0)
                    p.source = platform::Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0 + 1),
                                              static_cast<int>(y1 - y0 + 1)};
            }
            rc = platform::presentFrameAt(e.platform, index, reinterpret_cast<const uint8_t*>(root->pixels),
                                          root->width, root->height, root->width * 4, p);
        }
    }
    // Reached after any present attempt, whatever rc is, so a failed frame is not re-sent from the
    // old rectangle.
    w.presentWhole = 0;
    clearPresentRect(w);
    return rc;
}

}  // namespace

// Accumulates, for every window whose root changed this frame, the pending flag and the union of
// the root's present rectangles, which presentOne consumes. Example: a held 10..20 and a new
// 15..40 on x give 10..40. An empty root rectangle still sets the pending flag.
void capturePresentation() {
    core::HostState& h = core::engine().host;
    for (core::WindowRecord& w : h.windows) {
        const CgObject* root = cgPayload(w.rootCg);
        if (!root || !root->changedThisFrame) continue;
        w.presentPending = 1;
        const LayerRect& r = root->presentRect;
        if (r.empty()) continue;
        if (!hasPresentRect(w)) {
            w.presentX0 = r.x0, w.presentY0 = r.y0, w.presentX1 = r.x1, w.presentY1 = r.y1;
        } else {
            w.presentX0 = std::min(w.presentX0, r.x0), w.presentY0 = std::min(w.presentY0, r.y0);
            w.presentX1 = std::max(w.presentX1, r.x1), w.presentY1 = std::max(w.presentY1, r.y1);
        }
    }
}

int presentWindows() {
    core::HostState& h = core::engine().host;
    int rc = 0;
    // Every window is tried even after one fails, and the result is -1 if any failed.
    for (int i = 0; i < core::MAX_WINDOWS; i++)
        if (presentOne(i) < 0) rc = -1;
    // Consumed only after all windows have seen it, so each rootless window paints black for the
    // same request.
    h.display.globalClearRequest = 0;
    return rc;
}

// Drops every window reference to a node being removed. Losing the root requests a one-time black
// clear. Does nothing for a null node or when no engine exists.
void forgetWindowNode(core::ObjectNode* node) {
    if (!node || !core::hasEngine()) return;
    for (core::WindowRecord& w : core::engine().host.windows) {
        if (w.rootCg == node) {
            w.rootCg = nullptr;
            w.clearRequested = 1;
        }
        if (w.dragMap == node) w.dragMap = nullptr;
    }
}

int openEngineWindow(int index, bool show) {
    if (index < 0 || index >= core::MAX_WINDOWS) return -1;
    core::Engine& e = core::engine();
    core::HostState& h = e.host;
    const core::DisplayState& d = h.display;
    core::WindowRecord& w = h.windows[index];
    platform::WindowDesc desc;
    // Window 0 takes the display size; sub-windows take the size held in their own record.
    desc.width = index == 0 ? h.displayWidth : w.width;
    desc.height = index == 0 ? h.displayHeight : w.height;
    desc.titleUtf8 = core::gameTextToUtf8(w.caption);
    desc.className = index == 0 ? h.instanceName : h.instanceName + "_sub_" + std::to_string(index);
    desc.visible = show;
    // Sub-windows are always framed, and only window 0 can be resizable or topmost. A layered
    // window 0 is created with alpha 160 instead of the recorded alpha.
    desc.style.frame = index != 0 || d.windowFrame;
    desc.style.resizable = index == 0 && d.windowResizable;
    desc.style.topmost = index == 0 && d.windowFrame && d.windowTopmost;
    desc.alpha = index == 0 && d.layeredWindow ? 160 : w.alpha;
    if (index != 0 && d.windowFrame) desc.x = desc.y = 0;
    // On failure the record is left as it was and the window stays closed.
    if (platform::createWindow(e.platform, index, desc) < 0) return -1;
    w.resizable = desc.style.resizable ? 1 : 0;
    w.alpha = desc.alpha;
    w.open = true;
    // A new window's first present sends the whole image, and a window that opens without a root
    // is painted black once.
    w.presentWhole = 1;
    w.clearRequested = 1;
    return 0;
}

}  // namespace gfx
