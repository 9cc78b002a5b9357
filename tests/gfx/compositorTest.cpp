// The software compositor on small scenes built from code: which layers are drawn (occlusion,
// counted in rows), z-order with equal priorities, 0 x 0 groups, hidden and transparent sets,
// masks and the mask size error, the per-frame tone and saturation cache of shared records, blend
// modes outside the table, unrepresentable positions, flattening and the end of nodes.
#include <gtest/gtest.h>

#include <cstdint>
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
#include "gfx/layers.h"
#include "gfx/pixelOps.h"
#include "gfx/workersLocal.h"
#include "support/testSupport.h"

namespace {

constexpr uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0xFF0000FFu, GREY = 0xFF404040u;

// Window 0 showing the layer set W0 of width × height.
struct Scene {
    testsupport::EngineScope scope;
    gfx::CgObject* root = nullptr;
    core::ObjectNode* rootNode = nullptr;

    Scene(int width, int height) {
        EXPECT_EQ(core::createTrees(scope->trees), 0);
        root = gfx::createCgObject("W0", width, height, 1);
        rootNode = node("W0/");
        root->isWindowRoot = 1;
        scope->host.windows[0].open = true;
        scope->host.windows[0].rootCg = rootNode;
    }
    core::ObjectNode* node(const std::string& path) const {
        bool group = !path.empty() && path.back() == '/';
        std::string p = group ? path.substr(0, path.size() - 1) : path;
        return core::findObject(scope->trees.roots[core::CG_TREE], p, group ? core::FIND_GROUP : core::FIND_LEAF);
    }
    // A plain layer filled with one pixel value; hasAlpha from the argument.
    gfx::CgObject* layer(const std::string& path, int64_t priority, int w, int h, uint32_t fill, int64_t x = 0,
                         int64_t y = 0, bool alpha = false) {
        gfx::CgObject* r = gfx::createLayer(path, priority, w, h);
        EXPECT_NE(r, nullptr);
        for (int i = 0; i < w * h; i++) r->basePixels.data()[i] = fill;
        r->hasAlpha = alpha;
        r->x = x;
        r->y = y;
        gfx::markLayerDirty(node(path));
        return r;
    }
    gfx::CgObject* set(const std::string& path, int64_t priority, int w, int h, int64_t x = 0, int64_t y = 0) {
        gfx::CgObject* r = gfx::createCgObject(path, w, h, priority);
        EXPECT_NE(r, nullptr);
        r->x = x;
        r->y = y;
        return r;
    }
    // One frame: the counters are cleared, window 0 composed; the dirty state is reset afterwards.
    int frame() {
        scope->host.frameCounter++;
        scope->gfx.compose = gfx::ComposeCounters{};
        int rc = gfx::composeWindow(0);
        gfx::resetFrameDirtyState();
        return rc;
    }
    void markAll() { gfx::markLayerSetDirty(rootNode); }
    uint32_t px(int x, int y) const { return root->pixels[y * root->width + x]; }
    const gfx::ComposeCounters& counters() const { return scope->gfx.compose; }
};

// An opaque layer that covers the dirty area is where drawing starts: nothing behind it is drawn
// and nothing is cleared. A layer with alpha, a partly transparent one, a set, or one that does not
// cover the whole area is no such occluder.
TEST(Compositor, OnlyAPlainOpaqueLayerCoveringTheAreaHidesWhatIsBehind) {
    struct Case {
        const char* name;
        void (*front)(Scene&);              // makes the front-most child over back layers RED and GREEN
        uint64_t layers, rows, cleared;     // expected counters
        uint32_t topLeft;                   // expected pixel (0, 0)
    };
    const Case cases[] = {
        {"opaque cover", [](Scene& s) { s.layer("W0/front", 9, 8, 4, BLUE); }, 1, 4, 0, BLUE},
        {"cover with alpha", [](Scene& s) { s.layer("W0/front", 9, 8, 4, BLUE, 0, 0, true); }, 3, 12, 4, BLUE},
        {"cover at opacity 255", [](Scene& s) { s.layer("W0/front", 9, 8, 4, BLUE)->opacity = 255; }, 3, 12, 4,
         0xFF0000FEu},   // d + ((255·(s − d)) >> 8): B 254, G 255 + (−65025 >> 8) = 0
        {"cover one pixel short", [](Scene& s) { s.layer("W0/front", 9, 8, 3, BLUE, 0, 1); }, 3, 11, 4, GREEN},
        {"cover in mode 1", [](Scene& s) { s.layer("W0/front", 9, 8, 4, BLUE)->blendMode = 1; }, 3, 12, 4,
         0xFF00FFFFu},
        // a set draws no image: its children leave the rest of the area to the layers behind
        {"set in front", [](Scene& s) {
             s.set("W0/cover", 9, 8, 4);
             s.layer("W0/cover/small", 1, 2, 2, BLUE, 6, 2);
         }, 3, 10, 4, GREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(8, 4);
        // opaque pixels, but flagged with alpha: neither of them hides what is behind it
        s.layer("W0/back", 1, 8, 4, RED, 0, 0, true);
        s.layer("W0/middle", 2, 8, 4, GREEN, 0, 0, true);
        c.front(s);
        s.markAll();
        ASSERT_EQ(s.frame(), 0);
        EXPECT_EQ(s.counters().layersDrawn, c.layers);
        EXPECT_EQ(s.counters().rowsDrawn, c.rows);
        EXPECT_EQ(s.counters().rowsCleared, c.cleared);
        EXPECT_EQ(s.px(0, 0) & 0xFFFFFF, c.topLeft & 0xFFFFFF);   // the cleared alpha stays under alpha layers
    }
}

// Only the dirty area is recomposed: a layer moved within a frame redraws its old and new place.
TEST(Compositor, OnlyTheDirtyAreaIsRecomposed) {
    Scene s(8, 4);
    s.layer("W0/bg", 1, 8, 4, GREY);
    gfx::CgObject* dot = s.layer("W0/dot", 2, 1, 1, RED, 1, 1);
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(1, 1), RED);
    gfx::markLayerDirty(s.node("W0/dot"));   // old place
    dot->x = 5;
    dot->y = 2;
    gfx::markLayerDirty(s.node("W0/dot"));   // new place
    EXPECT_EQ(s.root->dirtyRect.x0, 1);
    EXPECT_EQ(s.root->dirtyRect.y1, 2);
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(1, 1), GREY);
    EXPECT_EQ(s.px(5, 2), RED);
    EXPECT_EQ(s.counters().rowsDrawn, 2u + 1u);   // background over rows 1..2, the dot over row 2
    // nothing changed: nothing composed
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.counters().layersDrawn, 0u);
}

// Equal priorities: the layer whose priority was set last is in front; swapping exchanges them.
TEST(Compositor, ThePrioritySetLastGoesInFrontOfEqualOnes) {
    Scene s(2, 1);
    s.layer("W0/a", 5, 2, 1, RED);
    s.layer("W0/b", 5, 2, 1, GREEN);
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(0, 0), GREEN);
    gfx::setPriority(s.node("W0/a"), 5);
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(0, 0), RED);
    s.layer("W0/c", 7, 2, 1, BLUE);
    gfx::swapPriorities(s.node("W0/a"), s.node("W0/c"));
    EXPECT_EQ(s.node("W0/a")->order, 7);
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(0, 0), RED);
}

// A 0 x 0 set is a group: its children are drawn in its parent, offset by its position, and
// marking them dirty passes through it. A nested set with a size clips its children.
TEST(Compositor, GroupsOffsetTheirChildrenAndSetsClipThem) {
    Scene s(8, 6);
    s.set("W0/group", 2, 0, 0, 2, 1);
    s.layer("W0/group/a", 1, 2, 2, RED, 1, 1);
    // created at the group's origin (2, 1), then moved to (3, 2): both areas are dirty
    EXPECT_TRUE(s.root->dirtyRectValid);
    EXPECT_EQ(s.root->dirtyRect.x0, 2);
    EXPECT_EQ(s.root->dirtyRect.y0, 1);
    EXPECT_EQ(s.root->dirtyRect.x1, 4);
    EXPECT_EQ(s.root->dirtyRect.y1, 3);
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(3, 2), RED);
    EXPECT_EQ(s.px(4, 3), RED);
    EXPECT_EQ(s.px(2, 2), 0u);
    EXPECT_EQ(s.px(5, 3), 0u);

    s.set("W0/box", 3, 2, 2, 5, 3);          // covers (5,3)..(6,4)
    s.layer("W0/box/b", 1, 4, 4, GREEN, -1, -1);
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(4, 3), RED);              // outside the box although b reaches it
    EXPECT_EQ(s.px(5, 3), GREEN);
    EXPECT_EQ(s.px(6, 4), GREEN);
    EXPECT_EQ(s.px(7, 5), 0u);
}

// A hidden or fully transparent set is skipped with its children; so is a hidden layer.
TEST(Compositor, HiddenAndTransparentSetsShowNothing) {
    struct Case {
        const char* name;
        int visible, opacity;
        uint32_t shown;
    };
    const Case cases[] = {{"shown", 1, 256, RED}, {"hidden", 0, 256, GREY}, {"opacity 0", 1, 0, GREY},
                          {"opacity 1", 1, 1, RED}};   // a set's children are drawn straight into the window
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool group : {false, true}) {
            Scene s(4, 2);
            s.layer("W0/bg", 1, 4, 2, GREY);
            gfx::CgObject* set = s.set("W0/set", 2, group ? 0 : 4, group ? 0 : 2);
            s.layer("W0/set/a", 1, 1, 1, RED, 1, 1);
            set->visible = c.visible;
            set->opacity = c.opacity;
            s.markAll();
            ASSERT_EQ(s.frame(), 0);
            EXPECT_EQ(s.px(1, 1), c.shown) << "group " << group;
        }
    }
    Scene s(4, 2);
    s.layer("W0/bg", 1, 4, 2, GREY);
    s.layer("W0/a", 2, 1, 1, RED)->visible = 0;
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(0, 0), GREY);
    EXPECT_EQ(s.counters().layersDrawn, 1u);
}

// A mask selects the weight per pixel from its B byte; the expected pixels are the masked row
// formula d + ((w·(s − d)) >> 8) with the weights of maskWeights.
TEST(Compositor, MasksWeighEachPixelByTheMaskImage) {
    const int progresses[] = {0, 1, 64, 128, 255, 256};
    for (int softness : {0, 64, 256}) {
        for (int progress : progresses) {
          for (bool alpha : {false, true}) {   // with alpha 255 the masked-alpha row gives the same
            SCOPED_TRACE("softness " + std::to_string(softness) + " progress " + std::to_string(progress) +
                         " alpha " + std::to_string(alpha));
            Scene s(4, 1);
            s.layer("W0/bg", 1, 4, 1, 0xFF000000u);
            gfx::CgObject* m = s.layer("W0/m", 0, 4, 1, 0);
            m->visible = 0;
            const uint8_t maskValues[4] = {0, 85, 170, 255};
            for (int i = 0; i < 4; i++) m->basePixels.data()[i] = 0xFF000000u | maskValues[i];
            gfx::CgObject* a = s.layer("W0/a", 2, 4, 1, 0xFFC8C8C8u, 0, 0, alpha);
            a->maskLayerName = "m";
            a->maskProgress = static_cast<int16_t>(progress);
            a->maskSoftness = static_cast<int16_t>(softness);
            s.markAll();
            ASSERT_EQ(s.frame(), 0);
            int32_t w[gfx::MASK_WEIGHT_COUNT];
            gfx::maskWeights(w, 256, progress, softness);
            for (int i = 0; i < 4; i++) {
                int expected = 0;
                if (progress >= 256) expected = 200;          // drawn as if unmasked
                else if (progress > 0 && w[maskValues[i]] > 1) expected = (w[maskValues[i]] * 200) >> 8;
                EXPECT_EQ(s.px(i, 0) & 0xFF, uint32_t(expected)) << "pixel " << i;
            }
          }
        }
    }
}

// A mask of another size stops the window's composition with 100310; one pixel less in either
// direction is enough, the same size is fine.
TEST(Compositor, AMaskOfAnotherSizeIsReported) {
    struct Case {
        int w, h;
        int rc;
    };
    for (const Case& c : {Case{4, 2, 0}, Case{3, 2, -1}, Case{4, 1, -1}, Case{5, 2, -1}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Scene s(4, 2);
        s.layer("W0/m", 0, c.w, c.h, 0xFF000080u)->visible = 0;
        gfx::CgObject* a = s.layer("W0/a", 2, 4, 2, RED);
        a->maskLayerName = "m";
        a->maskProgress = 128;
        s.markAll();
        s.scope->errors.lastReportNumber = 0;
        EXPECT_EQ(s.frame(), c.rc);
        EXPECT_EQ(s.scope->errors.lastReportNumber, c.rc ? 100310 : 0);
    }
}

// A record shared by two nodes and drawn twice in a frame is converted once: the second draw
// reuses the cache, so the tone is not applied twice. A new frame converts again; a changed tone
// within the frame converts again.
TEST(Compositor, ToneAndSaturationAreAppliedOncePerFrame) {
    Scene s(4, 1);
    gfx::CgObject* a = s.layer("W0/a", 1, 1, 1, 0xFF604020u);
    a->hasAlpha = 1;                         // no occluder: both nodes are drawn
    a->tone = 0x00C04080u;
    a->saturation = 200;
    core::ObjectNode* b = core::createObject(s.scope->trees.roots[core::CG_TREE], "W0/b", false, 2);
    ASSERT_NE(b, nullptr);
    b->payload = a;
    b->release = gfx::releaseCgPayload;
    a->shareCount++;
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    uint32_t expected = 0xFF604020u;
    gfx::applyTone(&expected, &expected, 1, 0x00C04080u);
    gfx::applySaturation(&expected, &expected, 1, 200);
    EXPECT_EQ(s.px(0, 0), expected & 0xFFFFFF);   // alpha layers keep the cleared alpha 0
    EXPECT_EQ(s.counters().layersDrawn, 2u);
    EXPECT_EQ(s.counters().toneConversions, 1u);
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.counters().toneConversions, 1u);
    EXPECT_EQ(s.px(0, 0), expected & 0xFFFFFF);
    // the tone back to neutral: the base image is drawn again
    a->tone = gfx::TONE_UNCHANGED;
    a->saturation = gfx::SATURATION_UNCHANGED;
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(0, 0), 0x604020u);
    EXPECT_EQ(s.counters().toneConversions, 0u);

    // deleting one node keeps the record for the other
    core::deleteSubtree(b);
    EXPECT_EQ(a->shareCount, 1u);
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.px(0, 0), 0x604020u);
}

// Blend modes outside 0..18 are drawn with mode 0; 18 is the last mode of its own.
TEST(Compositor, BlendModesOutsideTheTableDrawAsMode0) {
    for (int mode : {0, 18, 19, 98, 255}) {
        SCOPED_TRACE(mode);
        Scene s(1, 1);
        s.layer("W0/bg", 1, 1, 1, 0xFF204060u);
        s.layer("W0/a", 2, 1, 1, 0xFF6080A0u)->blendMode = static_cast<uint8_t>(mode);
        s.markAll();
        ASSERT_EQ(s.frame(), 0);
        uint32_t expected = 0xFF204060u;
        uint32_t src = 0xFF6080A0u;
        gfx::drawRowsOpaque(&expected, &src, 1, mode <= 18 ? mode : 0, 256);
        EXPECT_EQ(s.px(0, 0), expected);
    }
}

// Positions near the ends of 64 bits: the dirty area saturates and is clipped, and a layer whose
// rectangle cannot be computed is not drawn; one just inside the window still is.
TEST(Compositor, HugePositionsAreNotDrawn) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max(), MIN = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t x, y;
        bool drawn;
    };
    for (const Case& c : {Case{MAX, 0, false}, Case{MAX - 1, 0, false}, Case{MIN, 0, false}, Case{0, MAX, false},
                          Case{-3, 0, true}, Case{3, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Scene s(4, 2);
        s.layer("W0/bg", 1, 4, 2, GREY);
        s.set("W0/g", 2, 0, 0, 0, 0);
        s.layer("W0/g/a", 1, 4, 1, RED, c.x, c.y);
        s.markAll();
        ASSERT_EQ(s.frame(), 0);
        EXPECT_EQ(s.counters().layersDrawn, c.drawn ? 2u : 1u);
    }
    // the group's position and the child's overflow together (wrapped, they would give -2)
    Scene s(4, 2);
    s.layer("W0/bg", 1, 4, 2, GREY);
    s.set("W0/g", 2, 0, 0, MAX, 0);
    s.layer("W0/g/a", 1, 4, 1, RED, MAX, 0);
    s.markAll();
    ASSERT_EQ(s.frame(), 0);
    EXPECT_EQ(s.counters().layersDrawn, 1u);
}

// Flattening composes a set's children into its own buffer, nested sets first; hasAlpha becomes 0.
TEST(Compositor, FlatteningComposesIntoTheSetsOwnBuffer) {
    Scene s(4, 2);
    gfx::CgObject* set = s.set("W0/s", 1, 3, 1);
    set->hasAlpha = 1;
    s.layer("W0/s/a", 1, 1, 1, RED, 0, 0);
    gfx::CgObject* inner = s.set("W0/s/inner", 2, 2, 1, 1, 0);
    s.layer("W0/s/inner/b", 1, 1, 1, GREEN, 1, 0);
    ASSERT_EQ(gfx::composeLayerSetInto(s.node("W0/s/")), 0);
    EXPECT_EQ(set->hasAlpha, 0);
    EXPECT_EQ(set->pixels[0], RED);
    EXPECT_EQ(set->pixels[1], 0u);            // inner's own pixel 0, never drawn
    EXPECT_EQ(set->pixels[2], GREEN);
    EXPECT_EQ(inner->pixels[1], GREEN);
}

// Deleting a window's root (or the set holding it) leaves the window without a root.
TEST(Compositor, DeletingARootForgetsIt) {
    Scene s(2, 2);
    s.set("W0/sub", 1, 2, 2);
    s.scope->host.windows[1].open = true;
    s.scope->host.windows[1].rootCg = s.node("W0/sub/");
    core::deleteSubtree(s.rootNode);
    EXPECT_EQ(s.scope->host.windows[0].rootCg, nullptr);
    EXPECT_EQ(s.scope->host.windows[1].rootCg, nullptr);
    EXPECT_EQ(gfx::composeWindow(0), 0);
}

}  // namespace

namespace {

// Copying layer attributes (image filter 8) takes the layer fields and leaves image and size.
TEST(Compositor, CopyingLayerAttributes) {
    gfx::CgObject from, to;
    from.x = 5;
    from.xHundredths = 500;
    from.opacity = 17;
    from.visible = 0;
    from.blendMode = 98;
    from.maskLayerName = std::string(300, 'm');
    from.maskProgress = 3;
    from.tone = 0x123456;
    from.saturation = 9;
    from.userValue5 = -4;
    from.crossFadePartnerName = "p";
    from.rotationAngle3 = 1.5f;
    from.width = 7;
    to.width = 2;
    gfx::copyLayerAttributes(from, to);
    EXPECT_EQ(to.x, 5);
    EXPECT_EQ(to.xHundredths, 500);
    EXPECT_EQ(to.opacity, 17);
    EXPECT_EQ(to.visible, 0);
    EXPECT_EQ(to.blendMode, 98);
    EXPECT_EQ(to.maskLayerName, from.maskLayerName);
    EXPECT_EQ(to.maskProgress, 3);
    EXPECT_EQ(to.tone, 0x123456u);
    EXPECT_EQ(to.saturation, 9u);
    EXPECT_EQ(to.userValue5, -4);
    EXPECT_EQ(to.crossFadePartnerName, "p");
    EXPECT_EQ(to.rotationAngle3, 1.5f);
    EXPECT_EQ(to.width, 2);
}

}  // namespace

namespace {

// Collecting the children's areas skips what draws nothing: a hidden layer, one at opacity 0, one
// with a mask name at progress 0, a GPU layer, and everything in a hidden set. A visible layer
// next to them is collected alone.
TEST(Compositor, MarkingASetCollectsOnlyDrawableChildren) {
    Scene s(16, 8);
    s.layer("W0/hidden", 1, 2, 2, RED, 0, 0)->visible = 0;
    s.layer("W0/clear", 1, 2, 2, RED, 2, 0)->opacity = 0;
    gfx::CgObject* masked = s.layer("W0/masked", 1, 2, 2, RED, 4, 0);
    masked->maskLayerName = "m";
    masked->maskProgress = 0;
    s.layer("W0/gpu", 1, 2, 2, RED, 6, 0)->contentKind = gfx::CONTENT_TEXTURES;
    s.set("W0/off", 1, 0, 0, 8, 0)->visible = 0;
    s.layer("W0/off/a", 1, 2, 2, RED, 0, 0);
    gfx::resetFrameDirtyState();
    s.markAll();
    EXPECT_FALSE(s.root->dirtyRectValid);
    s.layer("W0/shown", 1, 1, 1, RED, 12, 5);
    gfx::resetFrameDirtyState();
    s.markAll();
    ASSERT_TRUE(s.root->dirtyRectValid);
    EXPECT_EQ(s.root->dirtyRect.x0, 12);
    EXPECT_EQ(s.root->dirtyRect.y0, 5);
    EXPECT_EQ(s.root->dirtyRect.x1, 12);
    EXPECT_EQ(s.root->dirtyRect.y1, 5);
}

}  // namespace

namespace {

// A scene whose cost is mostly in its lower rows (an opaque background, alpha layers crowded at the
// bottom, a masked one), composed with `workers` workers; the picture after two frames.
std::vector<uint32_t> composeCrowdedScene(int workers) {
    Scene s(256, 300);
    if (workers > 0) {
        EXPECT_EQ(gfx::startWorkerThreads(s.scope->gfx.workers, workers), 0);
    }
    gfx::CgObject* bg = s.layer("W0/bg", 0, 256, 300, 0);
    for (int i = 0; i < 256 * 300; i++) bg->basePixels.data()[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    for (int k = 0; k < 12; k++) {
        gfx::CgObject* a = s.layer("W0/a" + std::to_string(k), 1 + k, 200, 40, 0, 7 * k, 200 + 8 * k - 40, true);
        for (int i = 0; i < 200 * 40; i++)
            a->basePixels.data()[i] = (uint32_t((i * 37 + k * 11) & 255) << 24) | (uint32_t(i * 977 + k) & 0xFFFFFF);
        a->opacity = static_cast<int16_t>(256 - 16 * k);
    }
    gfx::CgObject* m = s.layer("W0/m", 50, 256, 100, 0);
    m->visible = 0;
    for (int i = 0; i < 256 * 100; i++) m->basePixels.data()[i] = 0xFF000000u | uint32_t(i & 255);
    gfx::CgObject* masked = s.layer("W0/masked", 60, 256, 100, GREY, 0, 200);
    masked->maskLayerName = "m";
    masked->maskProgress = 100;
    s.markAll();
    EXPECT_EQ(s.frame(), 0);
    s.layer("W0/a3", 4, 200, 40, RED, 30, 20, true);   // a second frame with a moved, changed layer
    s.markAll();
    EXPECT_EQ(s.frame(), 0);
    std::vector<uint32_t> picture(s.root->pixels, s.root->pixels + 256 * 300);
    gfx::stopWorkers(s.scope->gfx.workers);
    return picture;
}

}  // namespace

// Rows shared out between workers by their cost give the picture the caller draws alone.
TEST(Compositor, WorkersDrawWhatOneDrawerDraws) {
    const std::vector<uint32_t> alone = composeCrowdedScene(0);
    for (int workers : {2, 3, 4}) {
        SCOPED_TRACE(workers);
        EXPECT_EQ(composeCrowdedScene(workers), alone);
    }
}
