// The headless backend: windows and their checks, presented frames, activation as a window
// manager would give it, message boxes answered from the answer list, and scripted input.
#include "platform/platformTestSupport.h"
#include "support/testSupport.h"

namespace {

using platform::Buttons;

// Records what the event pump reports, one line per callback.
struct Recorder {
    // One entry per callback in the order it was delivered, for example "activate 0" or "minimize
    // 2".
    std::vector<std::string> lines;
    // The lambdas capture nothing, so they convert to plain function pointers. Each one gets this
    // back through user and casts it to Recorder.
    platform::EventSink sink() {
        platform::EventSink s;
        s.user = this;
        s.activate = [](void* u, int w, bool a) {
            static_cast<Recorder*>(u)->lines.push_back((a ? "activate " : "deactivate ") + std::to_string(w));
        };
        s.systemCommand = [](void* u, int w, platform::SystemCommand c) {
            // Indexed by the command's integer value, so this order has to match the order of
            // SystemCommand.
            constexpr const char* NAMES[] = {"close", "minimize", "maximize", "restore", "screensave", "default-size"};
            static_cast<Recorder*>(u)->lines.push_back(std::string(NAMES[static_cast<int>(c)]) + " " + std::to_string(w));
        };
        s.quit = [](void* u) { static_cast<Recorder*>(u)->lines.push_back("quit"); };
        return s;
    }
    // Swapping moves the lines out and leaves the recorder empty, so each pump returns only its
    // own events.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

using Lines = std::vector<std::string>;

// TearDown closes the test's backend before the base class tears down. Closing a context that was
// never opened does no harm, as OpeningAndNames shows by closing twice.
class HeadlessTest : public platformtest::SysCallsFixture {
protected:
    platform::Context ctx;
    Recorder recorder;
    testsupport::TempDir dir;
    void TearDown() override {
        platform::closeBackend(ctx);
        platformtest::SysCallsFixture::TearDown();
    }
    void open() { ASSERT_EQ(platform::openBackend(ctx, "headless"), 0); }
    // The non-ASCII title checks that UTF-8 text is stored and returned unchanged.
    platform::WindowDesc desc(int w, int h, bool visible = false) {
        platform::WindowDesc d;
        d.width = w;
        d.height = h;
        d.titleUtf8 = "タイトル";
        d.visible = visible;
        return d;
    }
    // Sets the frame number before pumping, because scripted events are due by frame.
    // expectedResult is 1 when the pump is meant to stop at a quit.
    Lines pumpAt(uint64_t frame, int expectedResult = 0) {
        ctx.frameNumber = frame;
        EXPECT_EQ(platform::pumpEvents(ctx, recorder.sink()), expectedResult) << "frame " << frame;
        return recorder.take();
    }
};

// The name is "none" before an open and after a failed one, and the failed open writes the unknown
// name to stderr. The headless screen is 1920x1080 at 32 bits per pixel and 60 Hz.
TEST_F(HeadlessTest, OpeningAndNames) {
    EXPECT_STREQ(platform::backendName(ctx), "none");
    open();
    EXPECT_TRUE(ctx.headless);
    EXPECT_STREQ(platform::backendName(ctx), "headless");
    platform::ScreenInfo s = platform::screenInfo(ctx);
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    EXPECT_EQ(s.bitsPerPixel, 32);
    EXPECT_EQ(s.refreshRate, 60);
    platformtest::StderrCapture err;
    EXPECT_EQ(platform::openBackend(ctx, "vulkan"), -1);
    EXPECT_NE(err.text.find("vulkan"), std::string::npos) << err.text;
    EXPECT_STREQ(platform::backendName(ctx), "none");
    // The second close on an already closed context must also be harmless.
    platform::closeBackend(ctx);
    platform::closeBackend(ctx);
}

// With neither DISPLAY nor WAYLAND_DISPLAY set, a null backend name picks headless and prints
// exactly one notice line.
TEST_F(HeadlessTest, WithoutADisplayTheDefaultIsHeadless) {
    platformtest::ScopedEnv x11("DISPLAY", nullptr);
    platformtest::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    platformtest::StderrCapture err;
    ASSERT_EQ(platform::openBackend(ctx, nullptr), 0);
    EXPECT_STREQ(platform::backendName(ctx), "headless");
    EXPECT_TRUE(ctx.headless);
    EXPECT_EQ(err.text, "zethra: no display; running without a window (headless)\n");
}

// Ids outside 0 to MAX_WINDOWS-1 are rejected by create and ignored by show and destroy. A zero
// width and an id already in use are refused. A window that does not exist reports a client size
// of 0.
TEST_F(HeadlessTest, WindowsAndTheirChecks) {
    EXPECT_EQ(platform::createWindow(ctx, 0, desc(64, 48)), -1);   // no backend open
    open();
    for (int bad : {-1, platform::MAX_WINDOWS, 1000}) {
        EXPECT_EQ(platform::createWindow(ctx, bad, desc(64, 48)), -1) << bad;
        EXPECT_FALSE(platform::windowExists(ctx, bad)) << bad;
        platform::showWindow(ctx, bad, platform::ShowCommand::SHOW);
        platform::destroyWindow(ctx, bad);
    }
    EXPECT_EQ(platform::createWindow(ctx, 0, desc(0, 48)), -1);
    ASSERT_EQ(platform::createWindow(ctx, 0, desc(64, 48)), 0);
    EXPECT_EQ(platform::createWindow(ctx, 0, desc(64, 48)), -1);   // already there
    EXPECT_TRUE(platform::windowExists(ctx, 0));
    int w = 0, h = 0;
    platform::windowClientSize(ctx, 0, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    platform::windowClientSize(ctx, 1, w, h);
    EXPECT_EQ(w, 0);
    platform::WindowState state;
    ASSERT_TRUE(platform::queryWindowState(ctx, 0, state));
    EXPECT_EQ(state.titleUtf8, "タイトル");
    EXPECT_FALSE(state.visible);
    platform::setWindowTitle(ctx, 0, "New title");
    ASSERT_TRUE(platform::queryWindowState(ctx, 0, state));
    EXPECT_EQ(state.titleUtf8, "New title");
    platform::destroyWindow(ctx, 0);
    EXPECT_FALSE(platform::windowExists(ctx, 0));
    EXPECT_FALSE(platform::queryWindowState(ctx, 0, state));
}

// Rows come in with a pitch of 17: 12 bytes of pixels plus 5 padding bytes filled with 0xEE. They
// are kept packed at 3*4 = 12 bytes per row, 24 bytes in all, so byte i of row y is at
// out[y*12+i].
TEST_F(HeadlessTest, PresentedFramesAreKeptWithoutPadding) {
    open();
    ASSERT_EQ(platform::createWindow(ctx, 1, desc(3, 2)), 0);
    std::vector<uint8_t> out;
    int w = -1, h = -1;
    EXPECT_FALSE(platform::lastPresentedFrame(ctx, 1, out, w, h));   // nothing shown yet
    const int pitch = 3 * 4 + 5;                  // padded rows
    std::vector<uint8_t> frame(pitch * 2, 0xEE);
    for (int y = 0; y < 2; y++)
        for (int i = 0; i < 12; i++) frame[y * pitch + i] = static_cast<uint8_t>(y * 16 + i);
    ASSERT_EQ(platform::presentFrame(ctx, 1, frame.data(), 3, 2, pitch), 0);
    // Clearing the caller's buffer afterwards shows that the window stored a copy.
    std::fill(frame.begin(), frame.end(), 0);     // the window keeps its own copy
    ASSERT_TRUE(platform::lastPresentedFrame(ctx, 1, out, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    ASSERT_EQ(out.size(), 24u);
    for (int y = 0; y < 2; y++)
        for (int i = 0; i < 12; i++) EXPECT_EQ(out[y * 12 + i], y * 16 + i) << y << "," << i;

    // Each of these is refused with -1: a window that does not exist, a pitch below 12, a zero or
    // negative size, a 20000-wide frame, and null pixels.
    struct Bad {
        int window, width, height, pitch;
        bool nullPixels;
    } bad[] = {
        {0, 3, 2, 12, false},                     // no window 0
        {1, 3, 2, 11, false},                     // pitch below the row size
        {1, 0, 2, 12, false},
        {1, 3, -1, 12, false},
        {1, 20000, 1, 80000, false},
        {1, 3, 2, 12, true},
        {7, 3, 2, 12, false},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(platform::presentFrame(ctx, b.window, b.nullPixels ? nullptr : frame.data(), b.width, b.height, b.pitch), -1)
            << b.window << " " << b.width << "x" << b.height << " pitch " << b.pitch;
    // Rejected frames do not replace the stored one: out[13] is row 1, byte 1, which is 1*16 + 1 =
    // 17.
    ASSERT_TRUE(platform::lastPresentedFrame(ctx, 1, out, w, h));   // the last good frame stays
    EXPECT_EQ(out[13], 17);
}

// Activations are queued and delivered at the next pump. Activating a window first deactivates the
// one that was active. Maximizing window 1 also makes it visible and active, and hiding it
// deactivates it, so pump 3 gives three lines. Showing a window that is already active adds
// nothing.
TEST_F(HeadlessTest, ShowingAWindowActivatesItLikeAWindowManager) {
    open();
    ASSERT_EQ(platform::createWindow(ctx, 0, desc(8, 8, true)), 0);
    EXPECT_EQ(pumpAt(0), (Lines{"activate 0"}));
    EXPECT_EQ(pumpAt(0), Lines{});
    ASSERT_EQ(platform::createWindow(ctx, 1, desc(8, 8)), 0);
    platform::showWindow(ctx, 1, platform::ShowCommand::SHOW);
    EXPECT_EQ(pumpAt(1), (Lines{"deactivate 0", "activate 1"}));
    platform::showWindow(ctx, 1, platform::ShowCommand::MINIMIZE);
    platform::showWindow(ctx, 0, platform::ShowCommand::FOREGROUND);
    EXPECT_EQ(pumpAt(2), (Lines{"deactivate 1", "activate 0"}));
    platform::WindowState state;
    ASSERT_TRUE(platform::queryWindowState(ctx, 1, state));
    EXPECT_TRUE(state.minimized);
    platform::showWindow(ctx, 1, platform::ShowCommand::MAXIMIZE);
    ASSERT_TRUE(platform::queryWindowState(ctx, 1, state));
    EXPECT_TRUE(state.maximized && state.visible && !state.minimized);
    platform::showWindow(ctx, 1, platform::ShowCommand::HIDE);
    EXPECT_EQ(pumpAt(3), (Lines{"deactivate 0", "activate 1", "deactivate 1"}));
    platform::showWindow(ctx, 0, platform::ShowCommand::SHOW);
    EXPECT_EQ(pumpAt(4), (Lines{"activate 0"}));
    platform::showWindow(ctx, 0, platform::ShowCommand::SHOW);   // already active: nothing new
    EXPECT_EQ(pumpAt(5), Lines{});
}

// Answers are taken in order and matched without regard to case. An answer that does not fit the
// buttons is skipped with a "zethra: warning: answer" line. When none are left, the default is OK,
// or Yes for YES_NO. In "misfits skipped", "yes" and "maybe" both warn before "cancel" fits.
TEST_F(HeadlessTest, MessageBoxesTakeFittingAnswersInOrder) {
    struct Step {
        Buttons buttons;
        int expected;
    };
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        std::vector<Step> steps;
        size_t warnings;
    } cases[] = {
        {"defaults", {}, {{Buttons::OK, platform::ANSWER_OK}, {Buttons::YES_NO, platform::ANSWER_YES},
                          {Buttons::OK_CANCEL, platform::ANSWER_OK}}, 0},
        {"in order, any case", {"No", "CANCEL", "ok"}, {{Buttons::YES_NO, platform::ANSWER_NO},
                                                        {Buttons::OK_CANCEL, platform::ANSWER_CANCEL},
                                                        {Buttons::OK, platform::ANSWER_OK},
                                                        {Buttons::YES_NO, platform::ANSWER_YES}}, 0},
        {"misfits skipped", {"yes", "maybe", "cancel"}, {{Buttons::OK_CANCEL, platform::ANSWER_CANCEL},
                                                          {Buttons::OK, platform::ANSWER_OK}}, 2},
        {"all misfit", {"no", "exit"}, {{Buttons::OK, platform::ANSWER_OK}}, 2},
    };
    for (const Case& c : cases) {
        // A fresh context for each case, so answers and nextAnswer start over. It is closed here
        // because TearDown only closes ctx.
        platform::Context local;
        local.answers = c.answers;
        ASSERT_EQ(platform::openBackend(local, "headless"), 0);
        platformtest::StderrCapture err;
        for (const Step& s : c.steps) EXPECT_EQ(platform::messageBox(local, "Cap", "Text", s.buttons), s.expected) << c.what;
        size_t warnings = 0;
        // Counts non-overlapping occurrences by searching again from one character after each
        // match.
        for (size_t at = err.text.find("zethra: warning: answer"); at != std::string::npos;
             at = err.text.find("zethra: warning: answer", at + 1))
            warnings++;
        EXPECT_EQ(warnings, c.warnings) << c.what << "\n" << err.text;
        platform::closeBackend(local);
    }
}

// "\r\n", "\n" and "\r" each become a single space, so the box fits on one stderr line ending in
// the chosen answer, here "Cancel".
TEST_F(HeadlessTest, MessageBoxPrintsOneLine) {
    ctx.answers = {"cancel"};
    open();
    platformtest::StderrCapture err;
    EXPECT_EQ(platform::messageBox(ctx, "エラー", "first line\r\nsecond\nthird\rfourth", Buttons::OK_CANCEL),
              platform::ANSWER_CANCEL);
    EXPECT_EQ(err.text, "zethra: message: エラー: first line second third fourth -> Cancel\n");
}

// With no answers the error dialog exits. "edit" is taken only if Edit is enabled; otherwise it is
// used up with a warning (nextAnswer 1). An answer the dialog cannot use, such as "yes", stays
// unused for a later message box (nextAnswer 0). The dialog itself prints no message line.
TEST_F(HeadlessTest, ErrorDialogTakesOnlyEditOrExit) {
    struct Case {
        std::vector<std::string> answers;
        bool editEnabled;
        int expected;
        size_t nextAnswer;
    } cases[] = {
        {{}, true, platform::ANSWER_EXIT, 0},
        {{"edit"}, true, platform::ANSWER_EDIT, 1},
        {{"EXIT", "edit"}, true, platform::ANSWER_EXIT, 1},
        {{"edit"}, false, platform::ANSWER_EXIT, 1},   // no Edit button: skipped with a warning
        {{"yes"}, true, platform::ANSWER_EXIT, 0},     // left for the next message box
    };
    for (const Case& c : cases) {
        platform::Context local;
        local.answers = c.answers;
        platformtest::StderrCapture err;
        EXPECT_EQ(platform::errorDialog(local, "ZETHRA Debug Info.", "text", c.editEnabled), c.expected);
        EXPECT_EQ(local.nextAnswer, c.nextAnswer);
        EXPECT_EQ(err.text.find("zethra: message:"), std::string::npos) << err.text;   // the error module prints
    }
}

// With no backend open the box is still printed and gets its default answer: Yes for YES_NO.
TEST_F(HeadlessTest, WithoutABackendMessageBoxesArePrinted) {
    platformtest::StderrCapture err;
    EXPECT_EQ(platform::messageBox(ctx, "c", "t", Buttons::YES_NO), platform::ANSWER_YES);
    EXPECT_EQ(err.text, "zethra: message: c: t -> Yes\n");
}

// Blank lines and "#" comments are skipped. Tabs and CRLF endings are accepted and event names
// ignore case. A missing window means window 0. Lines are ordered by frame, and one pump delivers
// every event due at or before the current frame.
TEST_F(HeadlessTest, InputScriptDeliversEventsByFrame) {
    dir.write("input.txt",
              "# a scripted session\n"
              "\n"
              "5 deactivate\n"
              "3 ACTIVATE 1   # out of order: sorted by frame\n"
              "5 minimize 2\n"
              "10\tmaximize\t3\r\n"
              "10 restore 3\n"
              "12 close\n"
              "20 quit\n"
              "20 activate\n"
              "30 close 1\n");
    ctx.inputFile = dir.file("input.txt");
    open();
    EXPECT_EQ(pumpAt(0), Lines{});
    EXPECT_EQ(pumpAt(4), (Lines{"activate 1"}));
    EXPECT_EQ(pumpAt(5), (Lines{"deactivate 0", "deactivate 2", "minimize 2"}));
    EXPECT_EQ(pumpAt(11), (Lines{"maximize 3", "restore 3"}));
    // The pump returns 1 at the quit and stops there. The frame 20 activate and the frame 30 close
    // stay for the next pump, where activating 0 first deactivates window 1, which was activated
    // at frame 3.
    EXPECT_EQ(pumpAt(100, 1), (Lines{"close 0", "quit"}));   // the pump stops at the quit
    EXPECT_EQ(pumpAt(100), (Lines{"deactivate 1", "activate 0", "close 1"}));
    EXPECT_EQ(pumpAt(200), Lines{});
}

// Each malformed script makes the open fail and leaves the backend "none". The message names the
// file and line, for example ":2:" for a bad second line. Frames must be non-negative numbers that
// fit, so 20 digits overflow. Windows must be 0 to 3.
TEST_F(HeadlessTest, MalformedInputScriptsFailNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"1 activate\nx activate\n", ":2: a frame number was expected, not \"x\""},
        {"-1 activate\n", ":1: a frame number was expected"},
        {"99999999999999999999 quit\n", ":1: a frame number was expected"},
        {"\n\n7\n", ":3: an event name is missing"},
        {"1 jump\n", ":1: unknown event \"jump\""},
        {"1 close 4\n", ":1: the window must be 0 to 3, not \"4\""},
        {"1 close -1\n", ":1: the window must be 0 to 3"},
        {"1 close 0 0\n", ":1: too many fields for event \"close\""},
        {"1 close 1 2 3 4 5 6 7 8 9\n", ":1: too many fields"},
        {"1 activate\n2 activat\n", ":2: unknown event \"activat\""},
    };
    for (const Case& c : cases) {
        dir.write("bad.txt", std::string_view(c.text));
        platform::Context local;
        local.inputFile = dir.file("bad.txt");
        platformtest::StderrCapture err;
        EXPECT_EQ(platform::openBackend(local, "headless"), -1) << c.text;
        EXPECT_STREQ(platform::backendName(local), "none");
        EXPECT_NE(err.text.find(local.inputFile + c.message), std::string::npos) << c.text << "\n" << err.text;
    }
    // A script file that does not exist also fails the open, and the message names the file.
    platform::Context missing;
    missing.inputFile = dir.file("missing.txt");
    platformtest::StderrCapture err;
    EXPECT_EQ(platform::openBackend(missing, "headless"), -1);
    EXPECT_NE(err.text.find("missing.txt"), std::string::npos) << err.text;
}

// Whether a prefix parses or fails, it must never crash. A failure must still name the file with a
// line.
TEST_F(HeadlessTest, EveryPrefixOfAnInputScriptIsSafe) {
    const std::string full = "0 activate\n15 minimize 1 # note\n16 restore 1\n40 quit\n";
    // From the empty file (cut 0) to the whole script, so every cut point is tried, including cuts
    // in the middle of a number, a name or a comment.
    for (size_t cut = 0; cut <= full.size(); cut++) {
        dir.write("cut.txt", full.substr(0, cut));
        platform::Context local;
        local.inputFile = dir.file("cut.txt");
        platformtest::StderrCapture err;
        if (platform::openBackend(local, "headless") == 0) {
            local.frameNumber = 1000;
            // The result is not checked because a prefix may or may not reach the quit line. Frame
            // 1000 lets every parsed event come out.
            platform::pumpEvents(local, recorder.sink());
            recorder.take();
        } else {
            EXPECT_NE(err.text.find("cut.txt:"), std::string::npos) << "cut " << cut;
        }
        platform::closeBackend(local);
    }
}

}  // namespace
