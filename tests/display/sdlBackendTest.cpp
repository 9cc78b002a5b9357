// The SDL backend on a real display (the private Xvfb display of the CTest fixture): a window, a
// presented frame read back, the client size, the title, the event pump, and window calls from a
// thread other than the display's refused.
#include <thread>

#include "display/displayTestSupport.h"
#include "platform/platformTestSupport.h"

// The display libraries keep a few blocks for good (a libdbus error when there is no session bus,
// X11 and GL state of the first window); the sanitizer build ignores what is allocated while these
// tests run. Other builds lack these calls.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

class SdlBackendTest : public platformtest::SysCallsFixture {
protected:
    platform::Context ctx;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(displaytest::useTestDisplay());
        if (__lsan_disable) __lsan_disable();
        leakChecksOff = true;
        ASSERT_EQ(platform::openBackend(ctx, "sdl"), 0);
    }
    void TearDown() override {
        platform::closeBackend(ctx);
        if (leakChecksOff && __lsan_enable) __lsan_enable();
        platformtest::SysCallsFixture::TearDown();
    }
    bool leakChecksOff = false;
};

TEST_F(SdlBackendTest, PresentsAFrameInAWindow) {
    EXPECT_STREQ(platform::backendName(ctx), "sdl");
    EXPECT_FALSE(ctx.headless);
    platform::WindowDesc desc;
    desc.width = 64;
    desc.height = 48;
    desc.titleUtf8 = "ゼスラ test";
    desc.visible = true;
    ASSERT_EQ(platform::createWindow(ctx, 0, desc), 0);
    int w = 0, h = 0;
    platform::windowClientSize(ctx, 0, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    platform::WindowState state;
    ASSERT_TRUE(platform::queryWindowState(ctx, 0, state));
    EXPECT_EQ(state.titleUtf8, "ゼスラ test");
    platform::setWindowTitle(ctx, 0, "renamed");
    ASSERT_TRUE(platform::queryWindowState(ctx, 0, state));
    EXPECT_EQ(state.titleUtf8, "renamed");

    std::vector<uint8_t> out;
    EXPECT_FALSE(platform::lastPresentedFrame(ctx, 0, out, w, h));
    std::vector<uint8_t> frame(64 * 48 * 4);
    for (int y = 0; y < 48; y++) {
        for (int x = 0; x < 64; x++) {
            uint8_t* p = &frame[(y * 64 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 4);   // B
            p[1] = static_cast<uint8_t>(y * 5);   // G
            p[2] = 200;                           // R
            p[3] = 0;                             // alpha is not shown
        }
    }
    ASSERT_EQ(platform::presentFrame(ctx, 0, frame.data(), 64, 48, 64 * 4), 0);
    ASSERT_TRUE(platform::lastPresentedFrame(ctx, 0, out, w, h));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    for (int i : {0, 1, 63, 64 * 20 + 17, 64 * 48 - 1})
        for (int c = 0; c < 3; c++) EXPECT_EQ(out[i * 4 + c], frame[i * 4 + c]) << "pixel " << i << " channel " << c;

    // A frame of another size gets a new texture, scaled to the window.
    std::vector<uint8_t> small(32 * 24 * 4, 0x40);
    ASSERT_EQ(platform::presentFrame(ctx, 0, small.data(), 32, 24, 32 * 4), 0);
    ASSERT_TRUE(platform::lastPresentedFrame(ctx, 0, out, w, h));
    EXPECT_EQ(out[(64 * 47 + 63) * 4], 0x40);

    platform::EventSink sink;
    EXPECT_EQ(platform::pumpEvents(ctx, sink), 0);
    platform::showWindow(ctx, 0, platform::ShowCommand::HIDE);
    ASSERT_TRUE(platform::queryWindowState(ctx, 0, state));
    EXPECT_FALSE(state.visible);
    platform::destroyWindow(ctx, 0);
    EXPECT_FALSE(platform::windowExists(ctx, 0));
}

TEST_F(SdlBackendTest, WindowCallsFromAnotherThreadAreRefused) {
    platform::WindowDesc desc;
    desc.width = 32;
    desc.height = 24;
    desc.titleUtf8 = "owner";
    ASSERT_EQ(platform::createWindow(ctx, 0, desc), 0);
    std::vector<uint8_t> frame(32 * 24 * 4, 0x80);
    std::string printed;
    int presented = 0, created = 0;
    {
        platformtest::StderrCapture capture;
        std::thread other([&] {
            presented = platform::presentFrame(ctx, 0, frame.data(), 32, 24, 32 * 4);
            platform::setWindowTitle(ctx, 0, "stolen");
            created = platform::createWindow(ctx, 1, desc);
        });
        other.join();
        printed = capture.text;
    }
    EXPECT_EQ(presented, -1);
    EXPECT_EQ(created, -1);
    EXPECT_FALSE(platform::windowExists(ctx, 1));
    platform::WindowState state;
    ASSERT_TRUE(platform::queryWindowState(ctx, 0, state));
    EXPECT_EQ(state.titleUtf8, "owner");
    EXPECT_EQ(printed, "zethra: a window call came from a thread other than the display's\n") << "said once";
    // the display's own thread still may
    EXPECT_EQ(platform::presentFrame(ctx, 0, frame.data(), 32, 24, 32 * 4), 0);
}

TEST_F(SdlBackendTest, DefaultChoiceUsesTheDisplay) {
    platform::Context chosen;
    ASSERT_EQ(platform::openBackend(chosen, nullptr), 0);
    EXPECT_STREQ(platform::backendName(chosen), "sdl");
    EXPECT_GT(platform::screenInfo(chosen).width, 0);
    platform::closeBackend(chosen);
}

}  // namespace
