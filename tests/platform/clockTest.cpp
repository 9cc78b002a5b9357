// The millisecond clock: virtual mode advances only by sleeping and wraps; real sleeping waits.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(Clock, VirtualTimeMovesOnlyBySleeping) {
    platform::Clock clock;
    clock.virtualMode = true;
    clock.virtualNow = 1000;
    EXPECT_EQ(platform::nowMs(clock), 1000u);
    EXPECT_EQ(platform::nowMs(clock), 1000u);
    platform::sleepMs(clock, 16);
    EXPECT_EQ(platform::nowMs(clock), 1016u);
    clock.virtualNow = 0xFFFFFFF0u;
    platform::sleepMs(clock, 0x20);
    EXPECT_EQ(platform::nowMs(clock), 0x10u);   // wraps like the 32-bit clock
}

TEST(Clock, RealSleepWaitsAtLeastTheTime) {
    platform::Clock clock;
    uint32_t start = platform::nowMs(clock);
    platform::sleepMs(clock, 20);
    EXPECT_GE(static_cast<uint32_t>(platform::nowMs(clock) - start), 20u);
    EXPECT_EQ(clock.virtualNow, 0u);
}

TEST(Clock, ProcessorCountIsPositive) { EXPECT_GE(platform::processorCount(), 1u); }

}  // namespace
