// Frame pacing, the frame step and the pause while window 0 is inactive, on the virtual clock.
#include <gtest/gtest.h>

#include "host/hostLocal.h"
#include "platform/platformTestSupport.h"
#include "support/testSupport.h"

namespace {

uint32_t now(core::Engine* e) { return platform::nowMs(e->platform.clock); }

}  // namespace

TEST(FramePacing, SixtyFramesPerSecondAlternatesSixteenAndSeventeen) {
    testsupport::EngineScope scope;
    std::vector<uint32_t> periods;
    for (int i = 0; i < 8; i++) {
        host::paceFrame();
        periods.push_back(scope->host.lastPeriodMs);
    }
    // the fraction carries: every three frames take 50 ms
    const std::vector<uint32_t> expected = {16, 17, 16, 17, 17, 16, 17, 17};
    EXPECT_EQ(periods, expected);
}

TEST(FramePacing, PeriodsHoldTheRateOnAverage) {
    struct Case {
        int rate;
        int frames;
        uint32_t totalMs;
    };
    const Case cases[] = {{60, 600, 10000}, {30, 300, 10000}, {24, 240, 10000}, {7, 70, 10000}, {1000, 1000, 1000}};
    for (const Case& t : cases) {
        testsupport::EngineScope scope;
        scope->host.frameRate = t.rate;
        scope->host.lastFrameTime = now(scope.engine);
        uint32_t start = now(scope.engine);
        for (int i = 0; i < t.frames; i++) host::paceFrame();
        // integer periods lose at most one millisecond to the dropped last fraction
        EXPECT_NEAR(double(now(scope.engine) - start), double(t.totalMs), 1.0) << "rate " << t.rate;
    }
}

TEST(FramePacing, LatenessDecidesTheSkip) {
    struct Case {
        uint32_t workMs;          // time spent in the frame before pacing
        int frameSkipEnabled;
        int expectedSkip;
        uint32_t expectedSleep;   // clock advance inside paceFrame
    };
    // period of the first frame at 60 fps is 16 ms
    const Case cases[] = {
        {0, 1, 0, 16},    {10, 1, 0, 6},   {16, 1, 0, 0},  {47, 1, 0, 0},  // 31 ms late: below 3 periods
        {48, 1, 0, 0},    {63, 1, 0, 0},                                    // exactly 2 periods; 1 ms short of 3
        {64, 1, 1, 0},    {64, 0, 0, 0},                                    // 48 ms late: 3 periods
        {265, 1, 1, 0},   {266, 1, 0, 0},                                   // above 249 ms late is forgiven
    };
    for (const Case& t : cases) {
        testsupport::EngineScope scope;
        scope->host.lastFrameTime = now(scope.engine);
        scope->host.frameSkipEnabled = t.frameSkipEnabled;
        platform::sleepMs(scope->platform.clock, t.workMs);
        uint32_t before = now(scope.engine);
        EXPECT_EQ(host::paceFrame(), t.expectedSkip) << "work " << t.workMs;
        EXPECT_EQ(now(scope.engine) - before, t.expectedSleep) << "work " << t.workMs;
    }
}

TEST(FramePacing, WrappingClockKeepsPacing) {
    testsupport::EngineScope scope;
    scope->platform.clock.virtualNow = 0xFFFFFFF0u;
    scope->host.lastFrameTime = scope->platform.clock.virtualNow;
    EXPECT_EQ(host::paceFrame(), 0);
    EXPECT_EQ(scope->platform.clock.virtualNow, 0u);   // slept 16 ms across the wrap
    EXPECT_EQ(scope->host.lastFrameTime, 0u);
}

TEST(FrameStep, LateFrameSkipsDrawingOfTheNextFrameOnly) {
    testsupport::EngineScope scope;
    scope->host.lastFrameTime = now(scope.engine);
    platform::sleepMs(scope->platform.clock, 100);   // the first frame ends far behind
    EXPECT_EQ(host::frameStep(), 0);
    EXPECT_EQ(scope->host.skipRenderNextFrame, 1);
    uint64_t passes = scope->host.schedulerPassCounter;
    EXPECT_EQ(host::frameStep(), 0);   // scripts run, drawing is skipped
    EXPECT_EQ(scope->host.schedulerPassCounter, passes + 1);
    EXPECT_EQ(scope->host.skipRenderNextFrame, 0);
}

// A recorded run writes "skip" for each frame whose lateness skipped the next drawing; a replay
// (its frames' clock readings given) takes that decision from the recording alone, since the work's
// lateness is not in the readings.
TEST(FrameStep, SkipDecisionsAreRecordedAndReplayed) {
    struct Case {
        const char* what;
        bool replay;         // a recorded clock reading was given
        bool replayedSkip;   // the recording has "skip" for this frame
        uint32_t workMs;     // virtual time the frame's work takes
        int expectedSkip;
    };
    const Case cases[] = {
        {"late", false, false, 100, 1},
        {"on time", false, false, 0, 0},
        {"replay, late but not recorded as skipped", true, false, 100, 0},
        {"replay, on time but recorded as skipped", true, true, 0, 1},
    };
    for (const Case& t : cases) {
        testsupport::EngineScope scope;
        testsupport::TempDir dir;
        scope->platform.recordFile = std::fopen(dir.file("rec.txt").c_str(), "w");
        ASSERT_NE(scope->platform.recordFile, nullptr);
        scope->host.lastFrameTime = now(scope.engine);
        scope->host.replayedPacing = t.replay;
        scope->host.replayedSkip = t.replayedSkip;
        platform::sleepMs(scope->platform.clock, t.workMs);
        EXPECT_EQ(host::frameStep(), 0) << t.what;
        EXPECT_EQ(scope->host.skipRenderNextFrame, t.expectedSkip) << t.what;
        EXPECT_FALSE(scope->host.replayedSkip) << t.what << ": a recorded skip counts for its own frame only";
        platform::closeRecording(scope->platform);
        const bool recorded = testsupport::readFile(dir.file("rec.txt")).find("1 skip\n") != std::string::npos;
        EXPECT_EQ(recorded, t.expectedSkip == 1) << t.what;
    }
}

TEST(FrameStep, StopAndFrameLimitEndTheProgram) {
    testsupport::EngineScope scope;
    scope->host.options.frameLimit = 3;
    EXPECT_EQ(host::frameStep(), 0);
    EXPECT_EQ(host::frameStep(), 0);
    EXPECT_EQ(host::frameStep(), 1);
    testsupport::EngineScope other;
    other->host.stopRequested = 1;
    EXPECT_EQ(host::frameStep(), 1);
    EXPECT_EQ(other->host.frameCounter, 1u);
    EXPECT_EQ(other->host.schedulerPassCounter, 0u);
}

TEST(FrameStep, FrozenFrameDoesNothing) {
    testsupport::EngineScope scope;
    scope->host.frameFrozen = 1;
    scope->host.stopRequested = 1;
    uint32_t before = now(scope.engine);
    EXPECT_EQ(host::frameStep(), 0);
    EXPECT_EQ(now(scope.engine), before);
    EXPECT_EQ(scope->host.schedulerPassCounter, 0u);
}

TEST(InactivePause, StopsScriptPassesAndCountsThePausedTime) {
    testsupport::EngineScope scope;
    scope->host.runWhileInactive = 0;
    scope->host.windows[0].active = 1;
    host::frameStep();
    EXPECT_EQ(scope->host.schedulerPassCounter, 1u);

    host::handleActivate(0, false);
    uint32_t pausedAt = now(scope.engine);
    for (int i = 0; i < 10; i++) host::frameStep();
    EXPECT_EQ(scope->host.pausedInactive, 1);
    EXPECT_EQ(scope->host.schedulerPassCounter, 1u);

    host::handleActivate(0, true);
    uint32_t resumedAt = now(scope.engine);
    host::frameStep();
    EXPECT_EQ(scope->host.pausedInactive, 0);
    EXPECT_EQ(scope->host.schedulerPassCounter, 2u);
    EXPECT_EQ(scope->host.pausedTotal, resumedAt - pausedAt);
}

TEST(InactivePause, RunWhileInactiveNeverPauses) {
    testsupport::EngineScope scope;
    scope->host.runWhileInactive = 1;
    host::handleActivate(0, false);
    host::frameStep();
    host::frameStep();
    EXPECT_EQ(scope->host.pausedInactive, 0);
    EXPECT_EQ(scope->host.schedulerPassCounter, 2u);
}

TEST(WindowCommands, CloseByCloseMode) {
    struct Case {
        uint8_t closeMode;
        const char* answer;       // for the confirmation
        int expectStop;
        int expectCloseRequested;
        bool expectQuit;
    };
    const Case cases[] = {
        {core::CLOSE_REPORT, nullptr, 0, 1, false},
        {core::CLOSE_CONFIRM, "yes", 1, 0, false},
        {core::CLOSE_CONFIRM, "no", 0, 0, false},
        {core::CLOSE_STOP, nullptr, 1, 0, false},
        {core::CLOSE_SYSTEM, nullptr, 0, 0, true},
    };
    for (const Case& t : cases) {
        testsupport::EngineScope scope;
        if (t.answer) scope->platform.answers = {t.answer};
        scope->host.windows[0].closeMode = t.closeMode;
        scope->host.windows[0].open = true;
        host::handleSystemCommand(0, platform::SystemCommand::CLOSE);
        EXPECT_EQ(scope->host.stopRequested, t.expectStop) << "close mode " << int(t.closeMode);
        EXPECT_EQ(scope->host.closeRequested, t.expectCloseRequested) << "close mode " << int(t.closeMode);
        EXPECT_EQ(scope->host.quitPosted, t.expectQuit) << "close mode " << int(t.closeMode);
        EXPECT_EQ(scope->host.frameFrozen, 0);
    }
}

TEST(WindowCommands, MinimiseAndMaximiseRecordRequests) {
    testsupport::EngineScope scope;
    scope->host.windows[2].minimizable = 0;
    host::handleSystemCommand(2, platform::SystemCommand::MINIMIZE);
    EXPECT_EQ(scope->host.minimizeRequest, 3);
    host::handleSystemCommand(1, platform::SystemCommand::MAXIMIZE);
    EXPECT_EQ(scope->host.maximizeRequest, 2);
    host::handleSystemCommand(0, platform::SystemCommand::RESTORE_DEFAULT_SIZE);
    EXPECT_EQ(scope->host.pendingWindowMenuCommand, 30001u);
    host::handleSystemCommand(7, platform::SystemCommand::CLOSE);   // out of range: ignored
    EXPECT_EQ(scope->host.stopRequested, 0);
}

TEST(WindowCommands, RemoteCloseOnlyWhenTheGameAllowsIt) {
    for (uint8_t allow : {0, 1}) {
        testsupport::EngineScope scope;
        scope->host.closeRunningCopy = allow;
        scope->host.windows[0].open = true;
        host::handleRemoteRequest(platform::REMOTE_CLOSE);
        EXPECT_EQ(scope->host.quitPosted, allow == 1);
        EXPECT_EQ(scope->host.windows[0].open, allow == 0);
    }
}

TEST(MainLoop, CloseConfirmationAnsweredNoThenYes) {
    // close commands at frames 5 and 9 from the input script; the first confirmation is answered
    // no (the game goes on), the second yes (the loop ends there, long before the frame limit)
    testsupport::EngineScope scope;
    scope.dir.write("input.txt", "5 close 0\n9 close 0\n");
    scope->platform.inputFile = scope.dir.file("input.txt");
    scope->platform.answers = {"no", "yes"};
    ASSERT_EQ(platform::openBackend(scope->platform, "headless"), 0);   // again, with the input script
    scope->host.displayWidth = 64;
    scope->host.displayHeight = 48;
    ASSERT_EQ(host::createMainWindow(), 0);
    scope->host.windows[0].open = true;
    scope->host.windows[0].caption = "Game";
    scope->host.windows[0].closeMode = core::CLOSE_CONFIRM;
    scope->host.options.frameLimit = 1000;
    platformtest::StderrCapture err;
    host::runMainLoop();
    EXPECT_EQ(err.text, "zethra: message: Game: \xe7\xb5\x82\xe4\xba\x86\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\xe3\x80\x82"
                        "\xe3\x82\x88\xe3\x82\x8d\xe3\x81\x97\xe3\x81\x84\xe3\x81\xa7\xe3\x81\x99\xe3\x81\x8b\xef\xbc\x9f -> No\n"
                        "zethra: message: Game: \xe7\xb5\x82\xe4\xba\x86\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\xe3\x80\x82"
                        "\xe3\x82\x88\xe3\x82\x8d\xe3\x81\x97\xe3\x81\x84\xe3\x81\xa7\xe3\x81\x99\xe3\x81\x8b\xef\xbc\x9f -> Yes\n");
    EXPECT_EQ(scope->host.stopRequested, 1);
    EXPECT_EQ(scope->host.frameFrozen, 0);
    EXPECT_TRUE(scope->host.quitPosted);
    // the close of frame 9 arrives before step 9 runs, and the yes ends the loop before it
    EXPECT_EQ(scope->host.frameCounter, 8u) << "the no kept the game running to the second close, the yes ended it";
}
