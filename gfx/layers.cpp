// The software compositor: dirty-area bookkeeping, z-order, the per-window composition from the
// front-most covering layer backwards, masks, the per-frame tone and saturation caches, flattening
// a layer set into its own buffer, and the end-of-frame reset.
//
// Coordinates are 64-bit. Dirty areas are carried with saturating sums, so a layer at a huge
// position marks at most the edge of its parent; the drawing side computes every layer rectangle
// with checked sums, and a layer whose rectangle cannot be represented is simply not drawn.
#include "gfx/layers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "gfx/drawRows.h"
#include "gfx/filters.h"
#include "gfx/gfx.h"
#include "gfx/imageLoad.h"
#include "gfx/pixelOps.h"
#include "gfx/pixelTables.h"
#include "gfx/workers.h"
#include "platform/platform.h"

namespace gfx {

namespace {

constexpr int ERROR_MASK_SIZE = 100310;     // mask object of another size than its layer
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
// A draw of fewer pixels than this runs on the caller: handing rows to the workers and waiting for
// them costs several microseconds, more than the workers save on a glyph-size layer. A pool of one
// worker gains nothing from the hand-off either, so with one worker every draw runs on the caller.
constexpr int64_t WORKER_MIN_PIXELS = 32768;

// ---- rectangle arithmetic

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? I64_MAX : I64_MIN;
}

// The rectangle of a w × h image at (x, y), with saturating sums (for dirty areas).
LayerRect saturatedRect(int64_t x, int64_t y, int64_t w, int64_t h) {
    LayerRect r;
    r.x0 = x;
    r.y0 = y;
    r.x1 = saturatingAdd(x, w - 1);
    r.y1 = saturatingAdd(y, h - 1);
    return r;
}

LayerRect offsetSaturated(const LayerRect& r, int64_t dx, int64_t dy) {
    return {saturatingAdd(r.x0, dx), saturatingAdd(r.y0, dy), saturatingAdd(r.x1, dx), saturatingAdd(r.y1, dy)};
}

// The rectangle of a w × h image at (x, y) offset by (ox, oy); false when a sum overflows.
bool checkedRect(int64_t ox, int64_t oy, int64_t x, int64_t y, int64_t w, int64_t h, LayerRect& out) {
    int64_t x0, y0, x1, y1;
    if (__builtin_add_overflow(ox, x, &x0) || __builtin_add_overflow(oy, y, &y0)) return false;
    if (__builtin_add_overflow(x0, w - 1, &x1) || __builtin_add_overflow(y0, h - 1, &y1)) return false;
    out = {x0, y0, x1, y1};
    return true;
}

LayerRect intersect(const LayerRect& a, const LayerRect& b) {
    LayerRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (r.empty()) return LayerRect{};
    return r;
}

void mergeInto(LayerRect& into, const LayerRect& r) {
    if (r.empty()) return;
    into.x0 = std::min(into.x0, r.x0);
    into.y0 = std::min(into.y0, r.y0);
    into.x1 = std::max(into.x1, r.x1);
    into.y1 = std::max(into.y1, r.y1);
}

bool covers(const LayerRect& outer, const LayerRect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

bool hasSize(const CgObject* r) { return r && r->width > 0 && r->height > 0; }

// A node drawn through its children: a layer set, or a group of the tree without a record.
bool isSetNode(core::ObjectNode* node, const CgObject* r) { return r ? r->isLayerSet != 0 : node->isGroup != 0; }

// A set that is hidden or fully transparent is skipped with everything it holds.
bool setShown(const CgObject* r) { return !r || (r->visible && r->opacity > 0); }

// A plain layer that the software compositor draws at all.
bool plainDrawable(const CgObject& r) {
    if (!r.visible || r.opacity <= 0 || r.contentKind != CONTENT_IMAGE) return false;
    if (!r.maskLayerName.empty() && r.maskProgress <= 0) return false;
    return r.width > 0 && r.height > 0;
}

// ---- dirty areas

// Carries `r` (in the coordinates of `parent`'s children) up through `parent` and every enclosing
// set: each set with a size clips it and adds it to its dirty rectangle; a 0 × 0 group passes it
// on. Each level then offsets it by its own position.
void carryUp(core::ObjectNode* parent, LayerRect r) {
    for (core::ObjectNode* p = parent; p && p->parent && !r.empty(); p = p->parent) {
        CgObject* pr = cgPayload(p);
        if (!pr) continue;                  // a group without a record: no offset, no buffer
        if (hasSize(pr)) {
            r = intersect(r, LayerRect{0, 0, pr->width - 1, pr->height - 1});
            if (r.empty()) return;
            addDirtyRect(*pr, r);
        }
        r = offsetSaturated(r, pr->x, pr->y);
    }
}

// The bounding box of every drawable descendant of `set`, offset by (ox, oy).
void collectChildAreas(core::ObjectNode* set, int64_t ox, int64_t oy, LayerRect& into) {
    for (core::ObjectNode* c = set->firstChild; c; c = c->nextSibling) {
        CgObject* cr = cgPayload(c);
        if (isSetNode(c, cr)) {
            if (!setShown(cr)) continue;
            int64_t nx = cr ? saturatingAdd(ox, cr->x) : ox, ny = cr ? saturatingAdd(oy, cr->y) : oy;
            collectChildAreas(c, nx, ny, into);
            continue;
        }
        if (!cr || !plainDrawable(*cr)) continue;
        mergeInto(into, saturatedRect(saturatingAdd(ox, cr->x), saturatingAdd(oy, cr->y), cr->width, cr->height));
    }
}

// ---- composition

struct Target {
    uint32_t* pixels = nullptr;
    int64_t width = 0, height = 0;
};

// One planned draw: `rows` rows from target row y0 on. A null routine clears the rows.
struct DrawOp {
    RowRoutine routine = nullptr;
    int64_t y0 = 0;
    int rows = 0, count = 0;
    uint32_t* dst0 = nullptr;               // first pixel of row y0
    const uint32_t* src0 = nullptr;
    const uint32_t* mask0 = nullptr;
    int64_t srcStride = 0;
    RowParams params;
    int weightTable = -1;                   // index in the plan's weight tables (masked kinds)
    int cost = 1;                           // relative cost of a pixel, for splitting rows between workers
};

// A composition is planned first (every layer's routine, rows and pointers, in drawing order) and
// then drawn band by band: each band of target rows goes through every planned draw while it is in
// the cache, and the workers take whole bands, so a frame is one hand-off to them, not one per
// layer. The order of the draws on every row is the planned order, so the pixels are the same.
struct DrawPlan {
    std::vector<DrawOp> ops;
    std::vector<std::array<int32_t, MASK_WEIGHT_COUNT>> weights;
    int64_t pixels = 0;
};

struct ComposeRun {
    Target target;
    uint64_t frame = 0;
    const PixelTables* tables = nullptr;
    PixelWorkerPool* pool = nullptr;
    ComposeCounters* counters = nullptr;
    bool flatten = false;                   // nested sets are composed into their own buffers first
    DrawPlan plan;
    std::vector<int64_t> rowCost;           // runPlan's scratch
};

// Rows of a band: about 96 KiB of target, at least one row.
int64_t bandRows(int64_t width) { return std::max<int64_t>(1, (96 * 1024) / std::max<int64_t>(1, width * 4)); }

// Draws the planned rows of [b0, b1) (target rows) in plan order.
void drawBand(const DrawPlan& plan, int64_t targetWidth, int64_t b0, int64_t b1) {
    for (const DrawOp& op : plan.ops) {
        const int64_t y0 = std::max(b0, op.y0), y1 = std::min(b1, op.y0 + op.rows);
        for (int64_t i = y0 - op.y0; i < y1 - op.y0; i++) {
            uint32_t* dst = op.dst0 + i * targetWidth;
            if (!op.routine) {
                std::memset(dst, 0, static_cast<size_t>(op.count) * 4);
                continue;
            }
            op.routine(dst, op.src0 + i * op.srcStride, op.mask0 ? op.mask0 + i * op.srcStride : nullptr, op.count,
                       op.params);
        }
    }
}

void drawRange(const DrawPlan& plan, int64_t targetWidth, int64_t first, int64_t end) {
    const int64_t band = bandRows(targetWidth);
    for (int64_t b = first; b < end; b += band) drawBand(plan, targetWidth, b, std::min(end, b + band));
}

// Draws what was planned and empties the plan. Large plans go to the workers, each taking rows of
// about equal cost.
void runPlan(ComposeRun& run) {
    DrawPlan& plan = run.plan;
    if (plan.ops.empty()) return;
    for (DrawOp& op : plan.ops)
        if (op.weightTable >= 0) op.params.weights = plan.weights[static_cast<size_t>(op.weightTable)].data();
    int64_t top = I64_MAX, bottom = I64_MIN;
    for (const DrawOp& op : plan.ops) {
        top = std::min(top, op.y0);
        bottom = std::max(bottom, op.y0 + op.rows);
    }
    const int64_t width = run.target.width;
    const int workers = run.pool ? run.pool->workerCount : 1;
    if (workers <= 1 || plan.pixels < WORKER_MIN_PIXELS || bottom - top < workers) {
        drawRange(plan, width, top, bottom);
    } else {
        // cost of each row: the pixels drawn on it, weighted by the kind of draw
        std::vector<int64_t>& cost = run.rowCost;
        cost.assign(static_cast<size_t>(bottom - top + 1), 0);
        for (const DrawOp& op : plan.ops) {
            cost[static_cast<size_t>(op.y0 - top)] += int64_t(op.count) * op.cost;
            cost[static_cast<size_t>(op.y0 + op.rows - top)] -= int64_t(op.count) * op.cost;
        }
        int64_t total = 0, running = 0;
        for (int64_t y = 0; y < bottom - top; y++) {
            running += cost[static_cast<size_t>(y)];
            cost[static_cast<size_t>(y)] = running;
            total += running;
        }
        // worker w takes the rows from split[w] to split[w + 1]
        std::vector<int64_t> split(static_cast<size_t>(workers) + 1, bottom);
        split[0] = top;
        int64_t sum = 0;
        int next = 1;
        for (int64_t y = 0; y < bottom - top && next < workers; y++) {
            sum += cost[static_cast<size_t>(y)];
            while (next < workers && sum * workers >= total * next) split[static_cast<size_t>(next++)] = top + y + 1;
        }
        runOnWorkers(*run.pool, JOB_DRAW_PLAN, workers, [&](int, int firstPart, int endPart) {
            for (int w = firstPart; w < endPart; w++)
                drawRange(plan, width, split[static_cast<size_t>(w)], split[static_cast<size_t>(w) + 1]);
        });
    }
    plan.ops.clear();
    plan.weights.clear();
    plan.pixels = 0;
}

ComposeCounters& counters() {
    static ComposeCounters spare;           // without an engine (never in a game)
    return core::hasEngine() ? core::engine().gfx.compose : spare;
}

// The full path of a node for messages ("W0/bg").
std::string nodePath(core::ObjectNode* node) {
    std::string path;
    for (core::ObjectNode* n = node; n && n->parent; n = n->parent) path = n->name + (path.empty() ? "" : "/" + path);
    return path;
}

// The record named by a layer's mask name, or null when there is none.
CgObject* findMask(const std::string& name, core::ObjectNode** maskNode) {
    if (!core::hasEngine()) return nullptr;
    core::Engine& e = core::engine();
    std::string path;
    int kind = core::resolveObjectPath(path, name, e.trees.prefixes[core::CG_TREE], true);
    if (kind < 0) return nullptr;
    core::ObjectNode* node = core::findObject(e.trees.roots[core::CG_TREE], path, kind == 1 ? core::FIND_GROUP : core::FIND_LEAF);
    CgObject* r = cgPayload(node);
    if (!r || !r->pixels) return nullptr;
    *maskNode = node;
    return r;
}

// Points `pixels` at the image to draw: the base image, or the tone and saturation copy made once
// per frame for the record's current tone and saturation (a second draw in the same frame with the
// same values reuses it). 0, or -1 after an allocation report.
void runPlan(ComposeRun& run);

// Whether a planned draw reads pixels of the buffer [begin, begin + words).
bool planReads(const DrawPlan& plan, const uint32_t* begin, uint64_t words) {
    if (!begin) return false;
    const uint32_t* end = begin + words;
    for (const DrawOp& op : plan.ops)
        if ((op.src0 >= begin && op.src0 < end) || (op.mask0 >= begin && op.mask0 < end)) return true;
    return false;
}

int prepareTone(CgObject& r, ComposeRun& run) {
    bool tone = r.tone != TONE_UNCHANGED, saturation = r.saturation != SATURATION_UNCHANGED;
    if (!tone && !saturation) {
        r.pixels = r.basePixels.data();
        return 0;
    }
    if (r.toneCacheFrame == run.frame && r.toneCache.data() && r.pixels == r.toneCache.data() &&
        r.toneCacheTone == r.tone && r.toneCacheSaturation == r.saturation)
        return 0;
    uint64_t count = static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.height);
    // what was planned reads the cache as it is now (a mask drawn later in the frame)
    if (planReads(run.plan, r.toneCache.data(), r.toneCache.wordCount)) runPlan(run);
    if (r.toneCache.wordCount < count || !r.toneCache.data()) {
        r.pixels = r.basePixels.data();
        if (allocateCgPixels(r.toneCache, r.width, r.height, nullptr) < 0) return -1;
    }
    if (tone)
        applyTone(r.basePixels.data(), r.toneCache.data(), count, r.tone);
    else
        std::memcpy(r.toneCache.data(), r.basePixels.data(), count * 4);
    if (saturation) applySaturation(r.toneCache.data(), r.toneCache.data(), count, static_cast<int>(r.saturation));
    r.pixels = r.toneCache.data();
    r.toneCacheFrame = run.frame;
    r.toneCacheTone = r.tone;
    r.toneCacheSaturation = r.saturation;
    run.counters->toneConversions++;
    return 0;
}

// Draws the plain layer `node` (record r) at offset (ox, oy) over the dirty area D of the target.
// 0, or -1 after a report (mask size, memory): the composition ends.
int drawLayer(ComposeRun& run, core::ObjectNode* node, CgObject& r, const LayerRect& D, int64_t ox, int64_t oy) {
    if (!plainDrawable(r) || !r.basePixels.data()) return 0;
    LayerRect area;
    if (!checkedRect(ox, oy, r.x, r.y, r.width, r.height, area)) return 0;   // unrepresentable: not drawn
    LayerRect drawn = intersect(intersect(area, D), LayerRect{0, 0, run.target.width - 1, run.target.height - 1});
    if (drawn.empty()) return 0;

    core::ObjectNode* maskNode = nullptr;
    CgObject* mask = r.maskLayerName.empty() ? nullptr : findMask(r.maskLayerName, &maskNode);
    if (prepareTone(r, run) < 0) return -1;

    RowKind kind;
    if (r.hasAlpha)
        kind = mask && r.maskProgress < 256 ? ROW_MASKED_ALPHA : ROW_ALPHA;
    else
        kind = !mask || r.maskProgress > 255 ? ROW_OPAQUE : ROW_MASKED;
    DrawOp op;
    op.params.tables = run.tables;
    op.params.opacity = r.opacity;
    if (kind == ROW_MASKED || kind == ROW_MASKED_ALPHA) {
        if (mask->width != r.width || mask->height != r.height)
            return core::reportError(ERROR_MASK_SIZE, 0, nodePath(node), r.width, r.height, nodePath(maskNode),
                                     mask->width, mask->height);
        run.plan.weights.emplace_back();
        maskWeights(run.plan.weights.back().data(), r.opacity, r.maskProgress, r.maskSoftness);
        op.weightTable = static_cast<int>(run.plan.weights.size() - 1);
    } else {
        mask = nullptr;
    }
    int mode = r.blendMode < BLEND_MODE_COUNT ? static_cast<int>(r.blendMode) : static_cast<int>(BLEND_NORMAL);
    op.routine = rowRoutine(*run.tables, kind, mode, r.opacity);

    const int64_t width = r.width;
    const int64_t sx = drawn.x0 - area.x0, sy = drawn.y0 - area.y0;
    const int rows = static_cast<int>(drawn.y1 - drawn.y0 + 1);
    op.y0 = drawn.y0;
    op.rows = rows;
    op.count = static_cast<int>(drawn.x1 - drawn.x0 + 1);
    op.dst0 = run.target.pixels + drawn.y0 * run.target.width + drawn.x0;
    op.src0 = r.pixels + sy * width + sx;
    op.mask0 = mask ? mask->pixels + sy * width + sx : nullptr;
    op.srcStride = width;
    op.cost = kind == ROW_OPAQUE && mode == BLEND_NORMAL && r.opacity >= OPACITY_FULL ? 1 : 3;
    run.plan.pixels += int64_t(rows) * op.count;
    run.plan.ops.push_back(op);
    run.counters->layersDrawn++;
    run.counters->rowsDrawn += static_cast<uint64_t>(rows);
    return 0;
}

// Whether child c (record r) is the opaque plain layer that covers D by itself.
bool occludes(core::ObjectNode* c, const CgObject* r, const LayerRect& D, int64_t ox, int64_t oy) {
    if (!r || isSetNode(c, r) || !plainDrawable(*r) || !r->basePixels.data()) return false;
    if (r->blendMode != BLEND_NORMAL || r->opacity != OPACITY_FULL || r->hasAlpha) return false;
    if (!r->maskLayerName.empty() && r->maskProgress != 256) return false;
    LayerRect area;
    return checkedRect(ox, oy, r->x, r->y, r->width, r->height, area) && covers(area, D);
}

int composeChildren(ComposeRun& run, core::ObjectNode* node, const CgObject* rec, const LayerRect& D, int64_t ox,
                    int64_t oy, int depth);

// A layer set child: composed into the target through its children, or (flattening) composed
// into its own buffer and drawn like a plain layer.
int composeSetChild(ComposeRun& run, core::ObjectNode* c, CgObject* cr, const LayerRect& D, int64_t ox, int64_t oy,
                    int depth) {
    if (!setShown(cr)) return 0;
    int64_t nx = ox, ny = oy;
    if (cr && (__builtin_add_overflow(ox, cr->x, &nx) || __builtin_add_overflow(oy, cr->y, &ny))) return 0;
    if (!hasSize(cr)) return composeChildren(run, c, cr, D, nx, ny, depth + 1);   // a pure group
    if (run.flatten) {
        runPlan(run);                       // the set's buffer may be read by what was planned
        if (composeLayerSetInto(c) < 0) return -1;
        return drawLayer(run, c, *cr, D, ox, oy);
    }
    LayerRect area;
    if (!checkedRect(nx, ny, 0, 0, cr->width, cr->height, area)) return 0;
    LayerRect inner = intersect(D, area);
    if (inner.empty()) return 0;
    return composeChildren(run, c, cr, inner, nx, ny, depth + 1);
}

// The compositor on one node: its children over D (target coordinates) with offset (ox, oy).
int composeChildren(ComposeRun& run, core::ObjectNode* node, const CgObject* rec, const LayerRect& D, int64_t ox,
                    int64_t oy, int depth) {
    core::ObjectNode* start = node->firstChild;
    if (hasSize(rec)) {
        core::ObjectNode* occluder = nullptr;
        for (core::ObjectNode* c = node->lastChild; c && !occluder; c = c->prevSibling)
            if (occludes(c, cgPayload(c), D, ox, oy)) occluder = c;
        if (occluder) {
            start = occluder;
        } else if (depth == 0) {
            DrawOp clear;
            clear.y0 = D.y0;
            clear.rows = static_cast<int>(D.y1 - D.y0 + 1);
            clear.count = static_cast<int>(D.x1 - D.x0 + 1);
            clear.dst0 = run.target.pixels + D.y0 * run.target.width + D.x0;
            run.plan.pixels += int64_t(clear.rows) * clear.count;
            run.plan.ops.push_back(clear);
            run.counters->rowsCleared += static_cast<uint64_t>(D.y1 - D.y0 + 1);
        }
    }
    for (core::ObjectNode* c = start; c; c = c->nextSibling) {
        CgObject* cr = cgPayload(c);
        int result = isSetNode(c, cr) ? composeSetChild(run, c, cr, D, ox, oy, depth)
                                      : (cr ? drawLayer(run, c, *cr, D, ox, oy) : 0);
        if (result < 0) return -1;
    }
    return 0;
}

ComposeRun makeRun(CgObject& target) {
    ComposeRun run;
    target.pixels = target.basePixels.data();
    run.target = {target.basePixels.data(), target.width, target.height};
    run.counters = &counters();
    if (core::hasEngine()) {
        core::Engine& e = core::engine();
        run.frame = e.host.frameCounter;
        run.tables = e.gfx.tables;
        if (e.gfx.workers.shared) run.pool = &e.gfx.workers;
    }
    if (!run.tables) run.tables = buildPixelTables();
    return run;
}

void resetRecord(CgObject& r) {
    r.dirtyCountPrevious = r.dirtyCount;
    r.dirtyCount = 0;
    r.changedThisFrame = 0;
    r.dirtyRectValid = 0;
    r.presentRect = LayerRect{};
}

}  // namespace

// ---- dirty areas

void addDirtyRect(CgObject& layerSet, const LayerRect& rect) {
    if (!hasSize(&layerSet) || rect.empty()) return;
    LayerRect r = intersect(rect, LayerRect{0, 0, layerSet.width - 1, layerSet.height - 1});
    if (r.empty()) return;
    layerSet.changedThisFrame = 1;
    if (!layerSet.dirtyRectValid) {
        layerSet.dirtyRect = r;
        layerSet.dirtyRectValid = 1;
    } else {
        mergeInto(layerSet.dirtyRect, r);
    }
    layerSet.dirtyCount++;
}

void markLayerDirty(core::ObjectNode* node) {
    CgObject* r = cgPayload(node);
    if (!node || !hasSize(r)) return;
    carryUp(node->parent, saturatedRect(r->x, r->y, r->width, r->height));
}

void markLayerSetDirty(core::ObjectNode* node) {
    if (!node) return;
    CgObject* r = cgPayload(node);
    LayerRect areas;
    collectChildAreas(node, 0, 0, areas);
    LayerRect up = areas;
    if (hasSize(r)) {
        if (!areas.empty()) addDirtyRect(*r, areas);
        if (!r->dirtyRectValid) return;
        up = r->dirtyRect;
    }
    if (up.empty()) return;
    if (r) up = offsetSaturated(up, r->x, r->y);
    carryUp(node->parent, up);
}

// ---- z-order

void setPriority(core::ObjectNode* node, int64_t priority) { core::setObjectOrder(node, priority); }

void swapPriorities(core::ObjectNode* a, core::ObjectNode* b) {
    if (!a || !b || a == b) return;
    int64_t pa = a->order, pb = b->order;
    setPriority(a, pb);
    setPriority(b, pa);
}

// ---- composition

int composeWindow(int windowIndex) {
    if (!core::hasEngine() || windowIndex < 0 || windowIndex >= core::MAX_WINDOWS) return 0;
    core::Engine& e = core::engine();
    core::WindowRecord& w = e.host.windows[windowIndex];
    CgObject* root = cgPayload(w.rootCg);
    if (!w.open || !root || !root->visible || !root->changedThisFrame) return 0;
    if (!hasSize(root) || !root->basePixels.data() || !root->dirtyRectValid) return 0;
    root->dirtyRect = intersect(root->dirtyRect, LayerRect{0, 0, root->width - 1, root->height - 1});
    mergeInto(root->presentRect, root->dirtyRect);
    if (root->presentWholePending) {
        root->presentWholePending = 0;
        root->presentRect = LayerRect{0, 0, root->width - 1, root->height - 1};
    }
    w.composedThisFrame = 1;
    if (root->dirtyRect.empty()) return 0;
    ComposeRun run = makeRun(*root);
    const int result = composeChildren(run, w.rootCg, root, root->dirtyRect, 0, 0, 0);
    runPlan(run);                           // after a failure: what was planned before it
    return result;
}

int composeLayerSetInto(core::ObjectNode* node) {
    CgObject* r = cgPayload(node);
    if (!r || !r->isLayerSet || !hasSize(r) || !r->basePixels.data()) return 0;
    ComposeRun run = makeRun(*r);
    run.flatten = true;
    int result = composeChildren(run, node, r, LayerRect{0, 0, r->width - 1, r->height - 1}, 0, 0, 0);
    runPlan(run);
    r->hasAlpha = 0;
    return result < 0 ? -1 : 0;
}

void resetFrameDirtyState() {
    if (!core::hasEngine()) return;
    core::Engine& e = core::engine();
    std::vector<core::ObjectNode*>& stack = e.gfx.resetWalk;   // no allocation once it has grown
    stack.clear();
    if (e.trees.roots[core::CG_TREE]) stack.push_back(e.trees.roots[core::CG_TREE]);
    while (!stack.empty()) {
        core::ObjectNode* n = stack.back();
        stack.pop_back();
        CgObject* r = cgPayload(n);
        if (r && r->isLayerSet) resetRecord(*r);
        for (core::ObjectNode* c = n->firstChild; c; c = c->nextSibling)
            if (c->firstChild || (cgPayload(c) && cgPayload(c)->isLayerSet)) stack.push_back(c);
    }
    for (auto& w : e.host.windows)
        if (CgObject* r = cgPayload(w.rootCg)) resetRecord(*r);
}

void copyLayerAttributes(const CgObject& from, CgObject& to) {
    if (&from == &to) return;
    to.x = from.x;
    to.y = from.y;
    to.xHundredths = from.xHundredths;
    to.yHundredths = from.yHundredths;
    to.visible = from.visible;
    to.opacity = from.opacity;
    to.blendMode = from.blendMode;
    to.maskLayerName = from.maskLayerName;
    to.maskProgress = from.maskProgress;
    to.maskSoftness = from.maskSoftness;
    to.tone = from.tone;
    to.saturation = from.saturation;
    to.userValue1 = from.userValue1;
    to.userValue2 = from.userValue2;
    to.userValue3 = from.userValue3;
    to.userValue4 = from.userValue4;
    to.userValue5 = from.userValue5;
    to.drawFlag = from.drawFlag;
    to.scaleX = from.scaleX;
    to.scaleY = from.scaleY;
    to.rotationCenterX = from.rotationCenterX;
    to.rotationCenterY = from.rotationCenterY;
    to.rotationAngle1 = from.rotationAngle1;
    to.rotationAngle2 = from.rotationAngle2;
    to.rotationAngle3 = from.rotationAngle3;
    to.gpuSaturation = from.gpuSaturation;
    to.gpuTone = from.gpuTone;
    to.storedByte = from.storedByte;
    to.crossFadePartnerName = from.crossFadePartnerName;
    to.crossFadeRatio = from.crossFadeRatio;
}

// ---- layers made from code and their end

CgObject* createLayer(std::string_view path, int64_t priority, int32_t width, int32_t height) {
    return makeCgObject(path, width, height, priority, false);
}

int attachWindowRoot(int windowIndex, core::ObjectNode* node) {
    core::Engine& e = core::engine();
    if (windowIndex < 0 || windowIndex >= core::MAX_WINDOWS) return -1;
    core::WindowRecord& w = e.host.windows[windowIndex];
    CgObject* r = cgPayload(node);
    if (!r) return -1;
    if (CgObject* old = cgPayload(w.rootCg)) old->isWindowRoot = 0;
    w.rootCg = node;
    r->isWindowRoot = 1;
    markLayerDirty(node);
    if (r->width <= 0 || r->height <= 0) {   // a group (or a set whose size was given negative)
        r->isWindowRoot = 0;
        w.rootCg = nullptr;
        w.clearRequested = 1;               // the window shows black from now on
        std::string text = platform::fromUtf8("サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。",
                                              core::MESSAGE_CODE_PAGE);
        core::showSystemMessage("", "%s", text.c_str());
        e.host.stopRequested = true;
        return -1;
    }
    r->changedThisFrame = 1;
    r->dirtyRect = LayerRect{0, 0, r->width - 1, r->height - 1};
    r->dirtyRectValid = 1;
    r->presentWholePending = 1;
    w.presentWhole = 1;                     // presented whole, also when shown at another size
    return 0;
}

void forgetCgNode(core::ObjectNode* node) {
    if (!node || !core::hasEngine()) return;
    core::Engine& e = core::engine();
    for (auto& w : e.host.windows) {
        if (w.rootCg != node) continue;
        w.rootCg = nullptr;
        if (CgObject* r = cgPayload(node)) r->isWindowRoot = 0;
    }
    if (e.gfx.gpuTargetLayer == node) e.gfx.gpuTargetLayer = nullptr;
}

}  // namespace gfx
