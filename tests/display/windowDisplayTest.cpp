// Window 0 on a real X display (the fixture's Xvfb): a screenshot taken from the X server shows
// the root's pixels exactly, a resize of the frame comes back in the content's aspect, and full
// screen takes the screen with the centred target and switches back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "core/engine.h"
#include "core/objectTree.h"
#include "display/displayTestSupport.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "gfx/windows.h"
#include "support/testSupport.h"

extern char** environ;
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

constexpr int W = 64, H = 48;

// The whole X screen as R,G,B bytes (ImageMagick's import); false when it could not be taken.
bool screenshot(const testsupport::TempDir& dir, std::vector<uint8_t>& rgb, int& width, int& height) {
    const std::string out = dir.file("screen.rgb");
    const std::string cmd = "import -window root -depth 8 rgb:" + out;
    pid_t pid = -1;
    std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>(cmd.c_str()),
                               nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    rgb.clear();
    std::string bytes = testsupport::readFile(out);
    rgb.assign(bytes.begin(), bytes.end());
    // the fixture's screen is 1280 x 1024 (tools/xvfb-display)
    width = 1280;
    height = 1024;
    return rgb.size() == size_t(width) * size_t(height) * 3;
}

uint32_t screenPixel(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

struct WindowDisplayTest : ::testing::Test {
    testsupport::EngineScope scope;
    gfx::CgObject* root = nullptr;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(displaytest::useTestDisplay());
        if (__lsan_disable) __lsan_disable();
        ASSERT_EQ(platform::openBackend(scope->platform, "sdl"), 0);
        core::HostState& h = scope->host;
        ASSERT_EQ(core::createTrees(scope->trees), 0);
        h.windows[0].width = W;
        h.windows[0].height = H;
        h.displayWidth = W;
        h.displayHeight = H;
        h.display.targetWidth = W;
        h.display.targetHeight = H;
        h.display.windowResizable = 1;
        scope->config.changeResolution = 0;
        scope->config.cpuBilinearScaling = 0;   // nearest neighbour: every shown pixel is a root pixel
        h.windows[0].caption = "display test";
        ASSERT_EQ(gfx::openEngineWindow(0, true), 0);
        gfx::refreshMonitor();
        root = gfx::createCgObject("W0", W, H, 1);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(gfx::attachWindowRoot(0, core::findObject(scope->trees.roots[core::CG_TREE], "W0", core::FIND_GROUP)), 0);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) root->pixels[y * W + x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x80;
        pump();
        ASSERT_EQ(gfx::presentWindows(), 0);
    }
    void TearDown() override {
        platform::closeBackend(scope->platform);
        if (__lsan_enable) __lsan_enable();
    }
    // Handles the window events (resizes reach the window code).
    void pump() {
        platform::EventSink sink;
        sink.resized = [](void*, int i, int w, int h) { gfx::onWindowResized(i, w, h); };
        platform::pumpEvents(scope->platform, sink);
    }
    // Pumps until the client size is width x height (bounded); the size found.
    std::pair<int, int> waitForSize(int width, int height) {
        int cw = 0, ch = 0;
        for (int i = 0; i < 200; i++) {
            pump();
            platform::windowClientSize(scope->platform, 0, cw, ch);
            if (cw == width && ch == height) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {cw, ch};
    }
};

TEST_F(WindowDisplayTest, ScreenshotFromTheServerMatchesTheFrame) {
    int x = 0, y = 0;
    platform::windowPosition(scope->platform, 0, x, y);
    testsupport::TempDir dir;
    std::vector<uint8_t> rgb;
    int sw = 0, sh = 0;
    ASSERT_TRUE(screenshot(dir, rgb, sw, sh));
    ASSERT_GE(x, 0);
    ASSERT_LE(x + W, sw);
    ASSERT_LE(y + H, sh);
    auto differingPixels = [&] {
        int differing = 0;
        for (int py = 0; py < H; py++)
            for (int px = 0; px < W; px++)
                differing += screenPixel(rgb, sw, x + px, y + py) != root->pixels[py * W + px] ? 1 : 0;
        return differing;
    };
    // the server draws what the window sent when it gets to it: look again (bounded) until it has
    int differing = differingPixels();
    for (int attempt = 0; differing != 0 && attempt < 50; attempt++) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(screenshot(dir, rgb, sw, sh));
        differing = differingPixels();
    }
    EXPECT_EQ(differing, 0) << "window at " << x << "," << y;
}

TEST_F(WindowDisplayTest, AResizeKeepsTheAspect) {
    platform::setWindowClientSize(scope->platform, 0, 200, 60);   // as a drag of the frame would
    auto [cw, ch] = waitForSize(80, 60);
    EXPECT_EQ(cw, 80);                        // 4:3 at the dragged height
    EXPECT_EQ(ch, 60);
    EXPECT_EQ(scope->host.display.scaledWidth, 80);
    EXPECT_EQ(scope->host.display.scaledHeight, 60);
}

TEST_F(WindowDisplayTest, FullScreenToggles) {
    ASSERT_EQ(gfx::setScreenMode(1), 1);
    auto [fw, fh] = waitForSize(1280, 1024);
    ASSERT_EQ(fw, 1280);
    ASSERT_EQ(fh, 1024);
    // 4:3 content on 1280 x 1024: 1280 x 960, 32 rows of bar above and below
    EXPECT_EQ(scope->host.display.targetWidth, 1280);
    EXPECT_EQ(scope->host.display.targetHeight, 960);
    int x = -1, y = -1;
    platform::windowPosition(scope->platform, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_EQ(gfx::presentWindows(), 0);
    // what the server shows in full screen is not compared yet: under Xvfb without a window
    // manager the screenshot of the full-screen window came back black (an open fault)
    ASSERT_EQ(gfx::setScreenMode(0), 1);
    auto [cw, ch] = waitForSize(W, H);
    EXPECT_EQ(cw, W);
    EXPECT_EQ(ch, H);
    EXPECT_EQ(scope->host.display.screenMode, 0);
}

}  // namespace
