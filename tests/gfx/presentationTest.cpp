// Presentation on the headless backend: only the changed rectangle is copied at 1:1, a resize
// keeps the aspect and the scaled buffer is the size drawn, full screen centres the resampled
// picture between black bars, and a window without a visible root is painted black.
#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/objectTree.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "gfx/windows.h"
#include "support/testSupport.h"

namespace {

constexpr uint32_t RED = 0xFFFF0000u, BLUE = 0xFF0000FFu, GREEN = 0xFF00FF00u;

struct PresentationTest : ::testing::Test {
    testsupport::EngineScope scope;
    gfx::CgObject* root = nullptr;

    void SetUp() override {
        core::HostState& h = scope->host;
        ASSERT_EQ(core::createTrees(scope->trees), 0);
        h.windows[0].width = 8;
        h.windows[0].height = 6;
        h.displayWidth = 8;
        h.displayHeight = 6;
        h.display.targetWidth = 8;
        h.display.targetHeight = 6;
        scope->config.changeResolution = 0;
        ASSERT_EQ(gfx::openEngineWindow(0, true), 0);
        gfx::refreshMonitor();
        root = gfx::createCgObject("W0", 8, 6, 1);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(gfx::attachWindowRoot(0, core::findObject(scope->trees.roots[core::CG_TREE], "W0", core::FIND_GROUP)), 0);
        fill(RED);
        ASSERT_EQ(gfx::presentWindows(), 0);
    }
    void fill(uint32_t colour) {
        for (int i = 0; i < 8 * 6; i++) root->pixels[i] = colour;
    }
    // What the window shows now, as 0xAARRGGBB with alpha forced to FF.
    uint32_t shown(int x, int y, int* width = nullptr, int* height = nullptr) {
        std::vector<uint8_t> out;
        int w = 0, h = 0;
        EXPECT_TRUE(platform::lastPresentedFrame(scope->platform, 0, out, w, h));
        if (width) *width = w;
        if (height) *height = h;
        if (x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
        const uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
        return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    // A frame that changed the rectangle x0..x1, y0..y1 (inclusive) of the root.
    void frameChanged(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        root->changedThisFrame = 1;
        root->presentRect = gfx::LayerRect{x0, y0, x1, y1};
        gfx::capturePresentation();
        root->changedThisFrame = 0;
        root->presentRect = gfx::LayerRect{};
    }
};

TEST_F(PresentationTest, OnlyTheChangedRectangleIsCopied) {
    EXPECT_EQ(shown(0, 0), RED);
    fill(BLUE);                               // the whole buffer changed, but the frame reports 2..3 x 1..4
    frameChanged(2, 1, 3, 4);
    ASSERT_EQ(gfx::presentWindows(), 0);
    EXPECT_EQ(shown(2, 1), BLUE);
    EXPECT_EQ(shown(3, 4), BLUE);
    EXPECT_EQ(shown(1, 1), RED);              // just outside on each side
    EXPECT_EQ(shown(4, 4), RED);
    EXPECT_EQ(shown(2, 0), RED);
    EXPECT_EQ(shown(3, 5), RED);
    // nothing changed: nothing is presented, however the buffer looks
    fill(GREEN);
    ASSERT_EQ(gfx::presentWindows(), 0);
    EXPECT_EQ(shown(0, 0), RED);
}

TEST_F(PresentationTest, ResizeKeepsTheAspectAndTheScaledBufferIsTheSizeDrawn) {
    // 16 x 9 is wider than 4:3: the width follows the height (12 x 9)
    gfx::onWindowResized(0, 16, 9);
    int cw = 0, ch = 0;
    platform::windowClientSize(scope->platform, 0, cw, ch);
    EXPECT_EQ(cw, 12);
    EXPECT_EQ(ch, 9);
    const core::DisplayState& d = scope->host.display;
    EXPECT_EQ(d.targetWidth, 12);
    EXPECT_EQ(d.targetHeight, 9);
    EXPECT_EQ(d.scaledWidth, 12);
    EXPECT_EQ(d.scaledHeight, 9);
    EXPECT_GE(d.scaledBuffer.size(), size_t{12 * 9 + 12 + 1});
    fill(BLUE);
    ASSERT_EQ(gfx::presentWindows(), 0);      // a resize presents whole
    int w = 0, h = 0;
    EXPECT_EQ(shown(11, 8, &w, &h), BLUE);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 9);
    // a taller drag fits the height to the width
    gfx::onWindowResized(0, 16, 30);
    platform::windowClientSize(scope->platform, 0, cw, ch);
    EXPECT_EQ(cw, 16);
    EXPECT_EQ(ch, 12);
    EXPECT_EQ(d.scaledWidth, 16);
    EXPECT_EQ(d.scaledHeight, 12);
}

TEST_F(PresentationTest, FullScreenCentresBetweenBlackBarsAndComesBack) {
    ASSERT_EQ(gfx::setScreenMode(1), 1);
    EXPECT_EQ(gfx::setScreenMode(1), 0);      // already
    const core::HostState& h = scope->host;
    EXPECT_EQ(h.displayWidth, 1920);
    EXPECT_EQ(h.displayHeight, 1080);
    EXPECT_EQ(h.display.targetWidth, 1440);  // 8:6 in 1920 x 1080, stretch mode 1
    EXPECT_EQ(h.display.targetHeight, 1080);
    ASSERT_EQ(gfx::presentWindows(), 0);
    int w = 0, hh = 0;
    EXPECT_EQ(shown(239, 540, &w, &hh), 0xFF000000u);   // bar, just left of the picture
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(hh, 1080);
    EXPECT_EQ(shown(240, 540), RED);
    EXPECT_EQ(shown(1679, 0), RED);
    EXPECT_EQ(shown(1680, 1079), 0xFF000000u);
    ASSERT_EQ(gfx::setScreenMode(0), 1);
    int cw = 0, ch = 0;
    platform::windowClientSize(scope->platform, 0, cw, ch);
    EXPECT_EQ(cw, 8);
    EXPECT_EQ(ch, 6);
    EXPECT_EQ(h.display.targetWidth, 8);
    ASSERT_EQ(gfx::presentWindows(), 0);
    EXPECT_EQ(shown(7, 5, &w, &hh), RED);
    EXPECT_EQ(w, 8);
}

TEST_F(PresentationTest, AWindowWithoutAVisibleRootIsPaintedBlack) {
    root->visible = 0;
    ASSERT_EQ(gfx::presentWindows(), 0);
    EXPECT_EQ(shown(0, 0), 0xFF000000u);
    EXPECT_EQ(shown(7, 5), 0xFF000000u);
}

TEST_F(PresentationTest, AZeroSizedLayerSetCannotBeAttached) {
    core::ObjectNode* node = nullptr;
    ASSERT_NE(gfx::createCgObject("W0/group", 0, 0, 2), nullptr);
    node = core::findObject(scope->trees.roots[core::CG_TREE], "W0/group", core::FIND_GROUP);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(gfx::attachWindowRoot(1, node), -1);
    EXPECT_EQ(scope->host.stopRequested, 1);
    EXPECT_EQ(scope->host.windows[1].rootCg, nullptr);
    EXPECT_EQ(gfx::cgPayload(node)->isWindowRoot, 0);
    // one pixel either way is enough
    ASSERT_NE(gfx::createCgObject("W0/line", 1, 1, 3), nullptr);
    core::ObjectNode* line = core::findObject(scope->trees.roots[core::CG_TREE], "W0/line", core::FIND_GROUP);
    EXPECT_EQ(gfx::attachWindowRoot(1, line), 0);
    EXPECT_EQ(gfx::cgPayload(line)->isWindowRoot, 1);
    // deleting the node takes it off the window
    core::detachObject(line);
    core::deleteSubtree(line);
    EXPECT_EQ(scope->host.windows[1].rootCg, nullptr);
}

}  // namespace
