// The window commands and DISPLAY_STATE_SET in whole scripts run headless: a second window and its
// defaults, WINDOW_INFO's selectors, the refused values, attaching a layer set (a 0 x 0 one is
// refused), full screen on and off, a resize that keeps the aspect, and the game timers.
#include <gtest/gtest.h>

#include "gfx/codecs.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "gfx/windows.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

TEST(WindowCommands, SecondWindowDefaultsAndInfo) {
    ScriptRun run;
    ASSERT_TRUE(run.run(R"zs(
global int before = -1
global int exists = 0
global int alpha = 0
global int shown = 0
global int width = 0
global int height = 0
global int count = 0
global int x = 0
global str title = "x"
global real none = 5.5
global int hidden = 1
global int mainCount = 0

SYSTEM_START:
    WINDOW_INFO window=2 result=before exists
    WINDOW_INFO window=3 result=none alpha
    WINDOW_INFO window=0 result=mainCount windowCount
    WINDOW_SET window=2 title="second" width=320 height=200 x=40
    WINDOW_INFO window=2 result=exists exists
    WINDOW_INFO window=2 result=alpha alpha
    WINDOW_INFO window=2 result=shown shown
    WINDOW_INFO window=2 result=width clientWidth
    WINDOW_INFO window=2 result=height clientHeight
    WINDOW_INFO window=2 result=count windowCount
    WINDOW_INFO window=2 result=x x
    WINDOW_INFO window=2 result=title title
    WINDOW_HIDE window=2
    WINDOW_INFO window=2 result=hidden shown
    EXIT
)zs")) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("before"), 0);
    EXPECT_EQ(run.realVariable("none"), 0.0);   // by the variable's type
    EXPECT_EQ(run.intVariable("mainCount"), 1);
    EXPECT_EQ(run.intVariable("exists"), 1);
    EXPECT_EQ(run.intVariable("alpha"), 255);
    EXPECT_EQ(run.intVariable("shown"), 1);
    EXPECT_EQ(run.intVariable("width"), 320);
    EXPECT_EQ(run.intVariable("height"), 200);
    EXPECT_EQ(run.intVariable("count"), 2);
    EXPECT_EQ(run.intVariable("x"), 40);
    EXPECT_EQ(run.textVariable("title"), "second");
    EXPECT_EQ(run.intVariable("hidden"), 0);
}

TEST(WindowCommands, RefusedValues) {
    struct Case {
        const char* line;
        int error;
    };
    const Case cases[] = {
        {"WINDOW_SET window=4 title=\"t\"", 101000},     // window number 0..3
        {"WINDOW_SET window=-1 title=\"t\"", 101000},
        {"WINDOW_INFO window=4 result=v exists", 101000},
        {"WINDOW_HIDE window=4", 101000},
        {"WINDOW_HIDE window=0", 101330},               // the main window cannot be hidden
        {"WINDOW_SET window=1 x=3", 101320},            // a new window needs a title
        {"WINDOW_SET window=0 zOrder=3", 101310},       // above the main window: not for the main window
        {"WINDOW_SET window=0 closeMode=3", 101310},
        {"WINDOW_SET window=0 width=8193", 101000},     // content sides 1..8192
        {"WINDOW_SET window=0 height=0", 101000},
        {"DISPLAY_STATE_SET width=8193 height=600", 101000},
        {"DISPLAY_STATE_SET width=800 height=8193", 101000},
        {"WINDOW_SET window=0 layerSet=\"nothing/\"", 101250},
        {"WINDOW_SET window=0 dragMap=\"nothing\"", 101250},
    };
    for (const Case& c : cases) {
        ScriptRun run;
        std::string script = std::string("global int v = 0\n\nSYSTEM_START:\n    ") + c.line + "\n    EXIT\n";
        ASSERT_TRUE(run.run(script)) << run.report();
        EXPECT_FALSE(run.exitReached) << c.line;
        EXPECT_TRUE(run.hasError(c.error)) << c.line << "\n" << run.report();
    }
    // just inside the bounds
    const char* accepted[] = {
        "WINDOW_SET window=3 title=\"t\" width=8192 height=1",
        "WINDOW_SET window=1 title=\"t\" zOrder=3",
        "WINDOW_SET window=1 title=\"t\" closeMode=200",
        "WINDOW_SET window=0 closeMode=2",
        "DISPLAY_STATE_SET width=8192 height=1",
    };
    for (const char* line : accepted) {
        ScriptRun run;
        std::string script = std::string("SYSTEM_START:\n    ") + line + "\n    EXIT\n";
        ASSERT_TRUE(run.run(script)) << run.report();
        EXPECT_TRUE(run.exitReached) << line << "\n" << run.report();
    }
}

TEST(WindowCommands, FullScreenTogglesAndKeepsTheAspect) {
    ScriptRun run;
    ASSERT_TRUE(run.run(R"zs(
global int on = 0
global int fullWidth = 0
global int fullHeight = 0
global int off = 1
global int backWidth = 0

SYSTEM_START:
    WINDOW_SET window=0 displaySetting=1
    WINDOW_INFO window=0 result=on displayFlag1
    WINDOW_INFO window=0 result=fullWidth clientWidth
    WINDOW_INFO window=0 result=fullHeight clientHeight
    WINDOW_SET window=0 displaySetting=0
    WINDOW_INFO window=0 result=off displayFlag1
    WINDOW_INFO window=0 result=backWidth clientWidth
    EXIT
)zs")) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("on"), 1);
    // the settings change the resolution: the smallest mode of the monitor's 16:9 that holds 800 x 600
    EXPECT_EQ(run.intVariable("fullWidth"), 1280);
    EXPECT_EQ(run.intVariable("fullHeight"), 720);
    EXPECT_EQ(run.intVariable("off"), 0);
    EXPECT_EQ(run.intVariable("backWidth"), 800);
}

TEST(WindowCommands, GameTimersPauseOneByOne) {
    ScriptRun run;
    ASSERT_TRUE(run.run(R"zs(
global int t1 = 0
global int t2 = 0
global int t3 = 0
global int off = 0
global int on = 0

SYSTEM_START:
    off = $timer[0]
    DISPLAY_STATE_SET timer2=0
    WAIT ms=5000
    on = $timer[0]
    DISPLAY_STATE_SET timer2=1
    WAIT ms=1000
    t1 = $timer[1]
    t2 = $timer[2]
    t3 = $timer[3]
    EXIT
)zs")) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    // only timer 2 lost the paused time, to the millisecond
    EXPECT_GE(run.intVariable("on") - run.intVariable("off"), 5000);
    EXPECT_EQ(run.intVariable("t1") - run.intVariable("t2"), run.intVariable("on") - run.intVariable("off"));
    EXPECT_GE(run.intVariable("t2"), 1000);
    EXPECT_EQ(run.intVariable("t1"), run.intVariable("t3"));
}

}  // namespace

namespace {

// A second window shows its own layer set: the set W1 beside W0 (":/W1/") with an opaque picture in it is composed
// into window 1's root, and window 0's root stays as it was (black).
TEST(WindowCommands, SecondWindowShowsItsLayerSet) {
    constexpr int W = 16, H = 12;
    std::vector<uint32_t> px;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) px.push_back(0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 20) << 8 | 0x33u);
    std::vector<uint8_t> png;
    ASSERT_EQ(gfx::pngWriteFile(png, reinterpret_cast<const uint8_t*>(px.data()), W, H, W * 4, 0, 6), 0);
    testsupport::ScriptRunOptions options = testsupport::withFrames(10);
    options.files.push_back({"pic.png", std::string(png.begin(), png.end())});
    ScriptRun run;
    ASSERT_TRUE(run.run(R"zs(
SYSTEM_START:
    CG_LAYER name=":/W1/" width=16 height=12 priority=1
    CG_LAYER name=":/W1/pic" file="pic.png" priority=1
    WINDOW_SET window=1 title="two" layerSet=":/W1/"
    WAIT frames=2
    EXIT
)zs", options)) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const core::WindowRecord& w1 = run.engine->host.windows[1];
    const gfx::CgObject* root = gfx::cgPayload(w1.rootCg);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->isWindowRoot, 1);
    ASSERT_EQ(root->width, W);
    ASSERT_EQ(root->height, H);
    int differing = 0;
    for (int i = 0; i < W * H; i++) differing += (root->pixels[i] | 0xFF000000u) != px[size_t(i)] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    const gfx::CgObject* main = gfx::cgPayload(run.engine->host.windows[0].rootCg);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->pixels[0] & 0xFFFFFFu, 0u);
}

}  // namespace
