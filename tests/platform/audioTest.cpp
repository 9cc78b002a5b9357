// The software mixer: cursor advance with the clock and the buffer's frequency, lock regions of the
// ring, the decibel and pan arithmetic, looping against one-shot play, and the WAV capture bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/audio.h"
#include "support/testSupport.h"

namespace {

using namespace platform;

// A headless output with one buffer; the output is closed at the end of the test.
struct MixerFixture : ::testing::Test {
    Context ctx;
    void SetUp() override {
        ctx.headless = true;
        std::string reason;
        ASSERT_EQ(openAudio(ctx, "", reason), 0) << reason;
    }
    void TearDown() override { closeAudio(ctx); }
    SoundBuffer* make(uint16_t channels, uint32_t rate, uint16_t bits) {
        SoundBuffer* b = nullptr;
        EXPECT_EQ(createSoundBuffer(ctx, SoundFormat{channels, rate, bits}, b), 0);
        return b;
    }
    // Fills the whole ring with one 16-bit value on every channel.
    void fill16(SoundBuffer* b, int16_t value) {
        LockedRegion r;
        ASSERT_EQ(lockSoundBuffer(b, 0, soundBufferSize(b), r), 0);
        for (uint32_t i = 0; i + 1 < r.size1; i += 2) {
            r.part1[i] = static_cast<uint8_t>(value);
            r.part1[i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
        }
        unlockSoundBuffer(b);
    }
};

TEST_F(MixerFixture, CursorAdvancesWithTheClockAndTheFrequency) {
    struct Case {
        uint16_t channels, bits;
        uint32_t rate, frequency, ms;
        uint32_t wantFrames;                // cursor in frames after ms
        bool silent = false;                // at VOLUME_SILENT the cursor moves without mixing
    } cases[] = {
        {1, 16, 8000, 8000, 250, 2000},
        {1, 16, 8000, 16000, 250, 4000, true},
        {1, 8, 8000, 8000, 1001, 8, true},
        {1, 16, 8000, 16000, 250, 4000},    // twice the rate: twice as far
        {2, 16, 22050, 11025, 1000, 11025}, // half the rate
        {2, 8, 44100, 44100, 500, 22050},
        {1, 8, 8000, 8000, 999, 7992},      // just before the ring's end
        {1, 8, 8000, 8000, 1001, 8},        // just after: wrapped
    };
    for (const Case& c : cases) {
        closeAudio(ctx);                    // a fresh output clock per case
        std::string reason;
        ASSERT_EQ(openAudio(ctx, "", reason), 0);
        SoundBuffer* b = make(c.channels, c.rate, c.bits);
        ASSERT_NE(b, nullptr);
        setSoundBufferFrequency(b, c.frequency);
        if (c.silent) setSoundBufferVolume(b, VOLUME_SILENT);
        playSoundBuffer(b, true);
        advanceAudio(ctx, 1000);
        advanceAudio(ctx, 1000 + c.ms);
        uint32_t cursor = soundBufferCursor(b);
        uint32_t frames = cursor / (c.channels * c.bits / 8u);
        EXPECT_NEAR(static_cast<double>(frames), c.wantFrames, 1.0)
            << c.rate << " Hz played at " << c.frequency << " for " << c.ms << " ms";
        releaseSoundBuffer(b);
    }
}

TEST_F(MixerFixture, LockRegionsWrapAtTheRingsEnd) {
    SoundBuffer* b = make(1, 8000, 16);     // 16000 bytes
    ASSERT_EQ(soundBufferSize(b), 16000u);
    struct Case {
        uint32_t offset, size;
        int rc;
        uint32_t size1, size2;
    } cases[] = {
        {0, 8000, 0, 8000, 0},
        {8000, 8000, 0, 8000, 0},           // ends exactly at the end: one part
        {8001, 8000, 0, 7999, 1},           // one byte past: wraps
        {12000, 8000, 0, 4000, 4000},
        {15999, 16000, 0, 1, 15999},        // the last byte, then the whole start
        {16000, 1, -1, 0, 0},               // offset at the size: refused
        {0, 16000, 0, 16000, 0},
        {0, 16001, -1, 0, 0},               // more than the ring
    };
    for (const Case& c : cases) {
        LockedRegion r;
        int rc = lockSoundBuffer(b, c.offset, c.size, r);
        EXPECT_EQ(rc, c.rc) << c.offset << "+" << c.size;
        if (rc < 0) continue;
        EXPECT_EQ(r.size1, c.size1) << c.offset << "+" << c.size;
        EXPECT_EQ(r.size2, c.size2) << c.offset << "+" << c.size;
        EXPECT_EQ(r.part2 != nullptr, c.size2 != 0);
        unlockSoundBuffer(b);
    }
    releaseSoundBuffer(b);
}

TEST(MixerArithmetic, DecibelsAndPan) {
    struct Gain {
        int32_t hundredths;
        float want;
    } gains[] = {
        {1, 1.0f}, {0, 1.0f}, {-600, 0.501187f}, {-2000, 0.1f}, {-9999, 1.0011e-5f}, {-10000, 0.0f}, {-10001, 0.0f},
    };
    for (const Gain& g : gains)
        EXPECT_NEAR(decibelGain(g.hundredths), g.want, g.want * 1e-3 + 1e-9) << g.hundredths;
    struct Pan {
        int32_t pan;
        float left, right;
    } pans[] = {
        {-10001, 1, 0}, {-10000, 1, 0}, {-2000, 1, 0.1f}, {0, 1, 1}, {2000, 0.1f, 1}, {10000, 0, 1}, {10001, 0, 1},
    };
    for (const Pan& p : pans) {
        float l = -1, r = -1;
        panGains(p.pan, l, r);
        EXPECT_NEAR(l, p.left, 1e-5) << p.pan;
        EXPECT_NEAR(r, p.right, 1e-5) << p.pan;
    }
}

// Every sample format at the output's rate (16-bit stereo takes the mixer's four-at-a-time path),
// with different values on the left and the right: each output side is its own value times its
// volume and pan gain, for an odd number of frames (the last one outside a pair).
TEST_F(MixerFixture, MixedLevelFollowsVolumeAndPan) {
    struct Format {
        uint16_t channels, bits;
        uint8_t left8, right8;              // 8-bit samples: (value - 128) x 256
        int16_t left16, right16;
    } formats[] = {
        {1, 16, 0, 0, 10000, 10000},
        {2, 16, 0, 0, 10000, -6000},
        {1, 8, 167, 167, 0, 0},             // 39 x 256 = 9984
        {2, 8, 167, 98, 0, 0},              // -30 x 256 = -7680
    };
    struct Case {
        int32_t volume, pan;
        float left, right;                  // the gains
    } cases[] = {
        {0, 0, 1, 1}, {-2000, 0, 0.1f, 0.1f}, {0, -2000, 1, 0.1f}, {0, 2000, 0.1f, 1},
        {-10000, 0, 0, 0}, {0, 10000, 0, 1},
    };
    for (const Format& f : formats) {
        SoundBuffer* b = make(f.channels, MIX_RATE, f.bits);
        LockedRegion r;
        ASSERT_EQ(lockSoundBuffer(b, 0, soundBufferSize(b), r), 0);
        const uint32_t block = f.channels * f.bits / 8u;
        for (uint32_t at = 0; at + block <= r.size1; at += block) {
            if (f.bits == 8) {
                r.part1[at] = f.left8;
                if (f.channels == 2) r.part1[at + 1] = f.right8;
            } else {
                std::memcpy(r.part1 + at, &f.left16, 2);
                if (f.channels == 2) std::memcpy(r.part1 + at + 2, &f.right16, 2);
            }
        }
        unlockSoundBuffer(b);
        const float left = f.bits == 8 ? (f.left8 - 128) * 256.0f : f.left16;
        const float right = f.bits == 8 ? (f.right8 - 128) * 256.0f : f.right16;
        playSoundBuffer(b, true);
        for (const Case& c : cases) {
            setSoundBufferVolume(b, c.volume);
            setSoundBufferPan(b, c.pan);
            int16_t out[10];
            mixFrames(ctx, out, 5);
            for (int i = 0; i < 5; i++) {
                SCOPED_TRACE(std::to_string(f.channels) + " x " + std::to_string(f.bits) + " bits, volume " +
                             std::to_string(c.volume) + ", pan " + std::to_string(c.pan) + ", frame " + std::to_string(i));
                EXPECT_EQ(out[2 * i], static_cast<int16_t>(std::nearbyint(left * c.left)));
                EXPECT_EQ(out[2 * i + 1], static_cast<int16_t>(std::nearbyint(right * c.right)));
            }
        }
        releaseSoundBuffer(b);
    }
}

TEST_F(MixerFixture, ResamplesLinearlyBetweenFrames) {
    SoundBuffer* b = make(1, 22050, 16);    // half the output rate: every other output frame is between two
    LockedRegion r;
    ASSERT_EQ(lockSoundBuffer(b, 0, 4, r), 0);
    const int16_t frames[2] = {0, 1000};
    std::memcpy(r.part1, frames, 4);
    unlockSoundBuffer(b);
    playSoundBuffer(b, false);
    int16_t out[8];
    mixFrames(ctx, out, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 500);                 // half way between 0 and 1000
    EXPECT_EQ(out[4], 1000);
    EXPECT_EQ(out[6], 500);                 // half way down to the silent frame 2
    releaseSoundBuffer(b);
}

TEST_F(MixerFixture, OneShotStopsAtTheEndWhileLoopingGoesOn) {
    for (bool looping : {false, true}) {
        closeAudio(ctx);
        std::string reason;
        ASSERT_EQ(openAudio(ctx, "", reason), 0);
        SoundBuffer* b = make(1, MIX_RATE, 16);
        fill16(b, 3000);
        playSoundBuffer(b, looping);
        advanceAudio(ctx, 0);
        advanceAudio(ctx, 999);
        EXPECT_TRUE(soundBufferPlaying(b)) << "looping " << looping << " before the end";
        advanceAudio(ctx, 1500);
        EXPECT_EQ(soundBufferPlaying(b), looping) << "looping " << looping;
        const std::vector<int16_t>& out = *capturedAudio(ctx);
        ASSERT_EQ(out.size(), MIX_RATE * 3 / 2 * 2);
        EXPECT_EQ(out[2 * (MIX_RATE - 1)], 3000) << "the ring's last frame is played";
        EXPECT_EQ(out[2 * (MIX_RATE + 10)], looping ? 3000 : 0) << "after the end";
        releaseSoundBuffer(b);
    }
}

TEST_F(MixerFixture, WavFileHoldsTheCapturedFrames) {
    testsupport::TempDir dir;
    closeAudio(ctx);
    std::string reason;
    ASSERT_EQ(openAudio(ctx, dir.file("out.wav"), reason), 0);
    SoundBuffer* b = make(2, MIX_RATE, 16);
    LockedRegion r;
    ASSERT_EQ(lockSoundBuffer(b, 0, 8, r), 0);
    const int16_t frames[4] = {1, -2, 300, -32768};
    std::memcpy(r.part1, frames, 8);
    unlockSoundBuffer(b);
    playSoundBuffer(b, false);
    advanceAudio(ctx, 0);
    advanceAudio(ctx, 1);                   // 44 frames
    releaseSoundBuffer(b);
    closeAudio(ctx);
    std::string bytes = testsupport::readFile(dir.file("out.wav"));
    ASSERT_EQ(bytes.size(), 44u + 44 * 4);
    const unsigned char head[44] = {'R', 'I', 'F', 'F', 212, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                    16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0,
                                    4, 0, 16, 0, 'd', 'a', 't', 'a', 176, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, 44), 0);
    const unsigned char data[8] = {1, 0, 0xFE, 0xFF, 0x2C, 1, 0, 0x80};
    EXPECT_EQ(std::memcmp(bytes.data() + 44, data, 8), 0);
    EXPECT_EQ(bytes[44 + 8], 0) << "silence after the one-shot's frames";
}

}  // namespace
