// The sound engine driven tick by tick on the virtual clock: the volume, pan, frequency and fade
// arithmetic, the WAV reader on corrupt input, loading real files made by sox (Ogg, WAV 8/16-bit
// PCM, IMA ADPCM, mu-law), a chained Ogg refused, fades, loop counts, stop, groups and the queue.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include <vorbis/vorbisfile.h>

#include "core/errors.h"
#include "gfx/cgBuffer.h"
#include "gfx/imageLoad.h"
#include "sound/soundLocal.h"
#include "support/testSupport.h"

namespace {

using namespace sound;

TEST(SoundArithmetic, VolumePanFrequencyAndSlope) {
    struct V { int64_t v; int32_t want; } volumes[] = {
        {257, 0}, {256, 0}, {255, -6}, {128, -1204}, {1, -9632}, {0, -10000}, {-1, -10000},
    };
    for (const V& c : volumes) EXPECT_EQ(volumeToHundredths(c.v), c.want) << c.v;
    struct P { int32_t p, want; } pans[] = {
        {-1, 0}, {0, -10000}, {1, -9632}, {128, -1204}, {256, 0}, {384, 1204}, {511, 9632}, {512, 10000}, {513, 0},
        {600, 0},
    };
    for (const P& c : pans) EXPECT_EQ(panToHundredths(c.p), c.want) << c.p;
    struct F { uint32_t rate; int32_t r; uint32_t want; } freqs[] = {
        {44100, -1, 44100}, {44100, 0, 22050}, {44100, 128, 33075}, {44100, 256, 44100}, {44100, 512, 66150},
        {44100, 513, 44100}, {44100, 1000, 44100},
    };
    for (const F& c : freqs) EXPECT_EQ(frequencyOf(c.rate, c.r), c.want) << c.r;
    struct S { int32_t diff, time, want; } slopes[] = {
        {128, 1000, 131}, {128, 1, 131072}, {128, 0, 131072}, {-256, -5, -262144}, {-256, 1024, -256},
    };
    for (const S& c : slopes) EXPECT_EQ(fadeSlope(c.diff, c.time), c.want) << c.diff << " over " << c.time;
}

// A small valid PCM WAV: 8-bit mono 8000 Hz, `frames` frames.
std::vector<uint8_t> wavImage(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataSize) {
    std::vector<uint8_t> w = silentWavImage();
    w.resize(44 + dataSize, bits == 8 ? 128 : 0);
    auto put16 = [&](size_t at, uint16_t v) { w[at] = static_cast<uint8_t>(v); w[at + 1] = static_cast<uint8_t>(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, static_cast<uint16_t>(v >> 16)); };
    put32(4, 36 + dataSize);
    put16(22, channels);
    put32(24, rate);
    put32(28, rate * channels * bits / 8);
    put16(32, static_cast<uint16_t>(channels * bits / 8));
    put16(34, bits);
    put32(40, dataSize);
    return w;
}

TEST(WavReader, CorruptHeadersGiveTheirCodes) {
    struct Case {
        const char* what;
        size_t at;                          // byte to change (SIZE_MAX: none)
        std::vector<uint8_t> bytes;
        int want;
    } cases[] = {
        {"valid", SIZE_MAX, {}, 0},
        {"no RIFF", 0, {'X'}, -10040},
        {"no WAVE", 8, {'X'}, -10050},
        {"zero channels", 22, {0, 0}, -10060},
        {"zero rate", 24, {0, 0, 0, 0}, -10060},
        {"zero average bytes", 28, {0, 0, 0, 0}, -10060},
        {"zero block align", 32, {0, 0}, -10060},
        {"block x rate too large", 32, {0xFF, 0xFF}, -10060},   // with rate 0xFFFF0000 below
        {"no data chunk", 36, {'x', 'x', 'x', 'x'}, -10080},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> w = wavImage(1, 8000, 8, 100);
        if (c.at != SIZE_MAX) std::memcpy(w.data() + c.at, c.bytes.data(), c.bytes.size());
        if (std::strcmp(c.what, "block x rate too large") == 0) { w[26] = 0xFF; w[27] = 0xFF; }
        WaveFormat f;
        uint32_t offset = 0, size = 0;
        EXPECT_EQ(parseWav(w.data(), static_cast<uint32_t>(w.size()), f, offset, size), c.want) << c.what;
    }
    // every prefix of a valid image reads inside its bytes; the data size is clamped to what is there
    std::vector<uint8_t> w = wavImage(1, 8000, 8, 100);
    for (size_t n = 0; n <= w.size(); n++) {
        std::vector<uint8_t> prefix(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
        WaveFormat f;
        uint32_t offset = 0, size = 0;
        int rc = parseWav(prefix.data(), static_cast<uint32_t>(n), f, offset, size);
        if (rc == 0) {
            EXPECT_LE(offset + size, n) << "prefix " << n;
        }
        if (n >= 44) {
            EXPECT_EQ(rc, 0) << "prefix " << n;
        }
        if (n == 44) {
            EXPECT_EQ(size, 0u);
        }
        if (n == 45) {
            EXPECT_EQ(size, 1u);
        }
    }
}

// An engine with the sound tree, sound on and driven by the virtual clock, and sox-made files.
struct SoundFixture : ::testing::Test {
    testsupport::EngineScope es;
    core::Engine& e = *es.engine;
    void SetUp() override {
        ASSERT_EQ(core::createTrees(e.trees), 0);
        e.sound.soundEnabled = 1;
        ASSERT_EQ(startSound(e, ""), 0);
        run(100);                           // the ROOT sound loads and plays
    }
    // Makes es.dir/name with sox; the arguments after the output name are sox effects.
    void sox(const std::vector<std::string>& input, const std::string& name, const std::vector<std::string>& effects) {
        std::vector<std::string> args{"/usr/bin/sox", "-n"};
        args.insert(args.end(), input.begin(), input.end());
        args.push_back(es.dir.file(name));
        args.insert(args.end(), effects.begin(), effects.end());
        ASSERT_EQ(testsupport::runProgramAndWait(args, es.dir.path, es.dir.file("sox.err")), 0)
            << testsupport::readFile(es.dir.file("sox.err"));
    }
    void tone(const std::string& name, const std::vector<std::string>& format, const char* seconds = "1") {
        sox(format, name, {"synth", seconds, "sine", "440", "vol", "0.5"});
    }
    // Advances the virtual clock by ms in frame-sized steps, running the driven ticks.
    void run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            platform::sleepMs(e.platform.clock, 10);
            pollSound(e);
        }
    }
    core::ObjectNode* load(const std::string& nodeName, const std::string& file, uint8_t kind) {
        core::ObjectNode* node = core::createObject(e.trees.roots[core::SOUND_TREE], "S0/" + nodeName, false, 0);
        SoundChannel* ch = attachChannel(node);
        ch->sourceKind = kind;
        waitRequestDone(e, postRequest(e, node, OP_LOAD, 0, file));
        return node;
    }
};

// The whole stream decoded in one pass by vorbisfile, as 16-bit little-endian PCM.
std::vector<uint8_t> decodeLinearly(const std::string& file) {
    std::vector<uint8_t> out;
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) return out;
    char chunk[4096];
    int section = 0;
    for (long n; (n = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section)) > 0;) out.insert(out.end(), chunk, chunk + n);
    ov_clear(&vf);
    return out;
}

// The bytes of the channel's buffer from offset on.
std::vector<uint8_t> bufferBytes(SoundChannel& ch, uint32_t offset, uint32_t size) {
    platform::LockedRegion r;
    if (platform::lockSoundBuffer(ch.buffer, offset, size, r) < 0) return {};
    std::vector<uint8_t> out(r.part1, r.part1 + r.size1);
    out.insert(out.end(), r.part2, r.part2 + r.size2);
    platform::unlockSoundBuffer(ch.buffer);
    return out;
}

// An Ogg channel's refills hand over the stream's samples exactly as one linear decode gives them,
// half after half, across loop restarts, after a seek back and forth, and after a load of another
// file into the same channel (the decoder kept open between refills must follow every jump).
TEST_F(SoundFixture, OggRefillsDeliverTheLinearlyDecodedSamples) {
    sox({"-r", "8000", "-c", "1"}, "a.ogg", {"synth", "0.7", "sine", "300:900", "vol", "0.5"});
    sox({"-r", "8000", "-c", "1"}, "b.ogg", {"synth", "0.7", "square", "500", "vol", "0.4"});
    const std::vector<uint8_t> a = decodeLinearly(es.dir.file("a.ogg")), b = decodeLinearly(es.dir.file("b.ogg"));
    ASSERT_GT(a.size(), 11000u);
    ASSERT_GT(b.size(), 11000u);
    core::ObjectNode* node = load("s", "a.ogg", SOURCE_OGG);
    SoundChannel& ch = *channelOf(node);
    ASSERT_EQ(ch.state.load(), STATE_LOADED);
    ASSERT_EQ(ch.bufferBytes, 16000u);      // mono 16-bit at 8000 Hz: halves of 8000 bytes

    // What the channel should deliver from byte `from` of `pcm`: to the loop end, then from the
    // loop start again, endlessly.
    auto expected = [&](const std::vector<uint8_t>& pcm, uint64_t from, size_t count) {
        const uint64_t end = static_cast<uint64_t>(ch.loopEnd) * 16, start = static_cast<uint64_t>(ch.loopStart) * 16;
        std::vector<uint8_t> out;
        for (uint64_t at = from; out.size() < count;) {
            if (at >= end) at = start;
            out.push_back(at < pcm.size() ? pcm[at] : 0);
            at++;
        }
        return out;
    };
    // Streams `halves` halves from ms with the current loop points and compares every one.
    auto streamFrom = [&](const std::vector<uint8_t>& pcm, int32_t ms, int halves, const char* what) {
        ASSERT_EQ(seekChannel(ch, ms, true), 0) << what;
        ch.carryLength = 0;
        const std::vector<uint8_t> want = expected(pcm, static_cast<uint64_t>(ms) * 16, size_t(halves) * 8000);
        for (int h = 0; h < halves; h++) {
            const uint32_t offset = h % 2 ? 8000 : 0;
            ASSERT_EQ(refillHalf(ch, offset), 0) << what << " half " << h;
            const std::vector<uint8_t> got = bufferBytes(ch, offset, 8000);
            ASSERT_TRUE(std::equal(got.begin(), got.end(), want.begin() + h * 8000)) << what << " half " << h;
        }
    };
    ch.loopsLeft = 0;                       // endless
    ch.loopStart = 250;
    streamFrom(a, 0, 5, "from the start across two loop restarts");
    streamFrom(a, 600, 3, "seek forward near the end");
    streamFrom(a, 100, 3, "seek back");
    streamFrom(a, 100, 1, "seek to where it was sought before");

    waitRequestDone(e, postRequest(e, node, OP_LOAD, 0, "b.ogg"));
    ASSERT_EQ(ch.state.load(), STATE_LOADED);
    ch.loopsLeft = 0;
    ch.loopStart = 0;
    streamFrom(b, 0, 4, "another file in the same channel");
}

TEST_F(SoundFixture, FilesOfOtherProgramsLoadWithTheirDurationAndForm) {
    struct Case {
        const char* name;
        std::vector<std::string> format;
        uint8_t kind, form;
        uint16_t bits, channels;
    } cases[] = {
        {"t.ogg", {"-r", "44100", "-c", "2"}, SOURCE_OGG, FORM_OGG, 16, 2},
        {"p16.wav", {"-r", "22050", "-c", "1", "-b", "16", "-e", "signed-integer"}, SOURCE_WAV, FORM_WAV_IN_PLACE, 16, 1},
        {"p8.wav", {"-r", "8000", "-c", "2", "-b", "8", "-e", "unsigned-integer"}, SOURCE_WAV, FORM_WAV_IN_PLACE, 8, 2},
        {"ima.wav", {"-r", "22050", "-c", "1", "-e", "ima-adpcm"}, SOURCE_WAV, FORM_WAV_CONVERTED, 16, 1},
        {"ulaw.wav", {"-r", "8000", "-c", "1", "-e", "mu-law"}, SOURCE_WAV, FORM_WAV_CONVERTED, 16, 1},
    };
    for (const Case& c : cases) {
        tone(c.name, c.format);
        core::ObjectNode* node = load(c.name, c.name, c.kind);
        SoundChannel* ch = channelOf(node);
        ASSERT_EQ(e.sound.fatalCode.load(), 0) << c.name;
        EXPECT_EQ(ch->state.load(), STATE_LOADED) << c.name;
        EXPECT_NEAR(static_cast<double>(ch->duration), 1000.0, 20.0) << c.name;
        EXPECT_EQ(ch->loopEnd, static_cast<int32_t>(ch->duration)) << c.name;
        EXPECT_EQ(ch->dataForm, c.form) << c.name;
        EXPECT_EQ(ch->format.bitsPerSample, c.bits) << c.name;
        EXPECT_EQ(ch->format.channels, c.channels) << c.name;
    }
}

TEST_F(SoundFixture, ChainedOggIsRefusedAndEndsTheSoundEngine) {
    tone("a.ogg", {"-r", "8000", "-c", "1"});
    sox({"-r", "11025", "-c", "2"}, "b.ogg", {"synth", "1", "sine", "880"});
    es.dir.write("chain.ogg", testsupport::readFile(es.dir.file("a.ogg")) + testsupport::readFile(es.dir.file("b.ogg")));
    load("c", "chain.ogg", SOURCE_OGG);
    EXPECT_EQ(e.sound.fatalCode.load(), -1045);
    EXPECT_TRUE(e.sound.threadEnded.load());
    EXPECT_EQ(errorText(-1045), "複数曲連結OGGには対応していません。");
    pollSound(e);
    EXPECT_EQ(e.host.stopRequested.load(), 1);
    EXPECT_FALSE(soundActive(e));
}

TEST_F(SoundFixture, FadeInReachesItsTargetAfterItsTime) {
    tone("t.ogg", {"-r", "8000", "-c", "1"}, "3");
    core::ObjectNode* node = load("m", "t.ogg", SOURCE_OGG);
    SoundChannel* ch = channelOf(node);
    postRequest(e, node, OP_VOLUME_TARGET, 128);
    waitRequestDone(e, postRequest(e, node, OP_PLAY, 1000));
    EXPECT_EQ(ch->state.load(), STATE_FADING_IN);
    run(500);
    EXPECT_NEAR(ch->volume, 64, 3);
    EXPECT_EQ(ch->state.load(), STATE_FADING_IN);
    run(520);
    EXPECT_EQ(ch->volume, 128);
    EXPECT_EQ(ch->state.load(), STATE_PLAYING);
}

TEST_F(SoundFixture, StopWithoutFadeDuringFadeInEndsWithinATick) {
    tone("t.ogg", {"-r", "8000", "-c", "1"}, "3");
    core::ObjectNode* node = load("m", "t.ogg", SOURCE_OGG);
    SoundChannel* ch = channelOf(node);
    waitRequestDone(e, postRequest(e, node, OP_PLAY, 1000));
    run(100);
    postRequest(e, node, OP_STOP, 0);
    run(20);
    EXPECT_EQ(ch->state.load(), STATE_IDLE);
    EXPECT_EQ(ch->buffer, nullptr);
}

TEST_F(SoundFixture, LoopCountOnePlaysOnceAndZeroLoops) {
    tone("t.wav", {"-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer"}, "1");
    for (uint32_t count : {1u, 0u}) {
        core::ObjectNode* node = load(count ? "once" : "endless", "t.wav", SOURCE_WAV);
        SoundChannel* ch = channelOf(node);
        ch->loopLimit = count;
        postRequest(e, node, OP_LOOP_COUNT, static_cast<int32_t>(count));
        waitRequestDone(e, postRequest(e, node, OP_PLAY, 0));
        run(900);
        EXPECT_EQ(ch->state.load(), STATE_PLAYING) << "count " << count << " before the end";
        run(2200);
        EXPECT_EQ(ch->state.load(), count == 1 ? STATE_IDLE : STATE_PLAYING) << "count " << count;
        if (count == 0) {
            EXPECT_GE(ch->passesDone, 2u);
        }
    }
}

TEST_F(SoundFixture, StartBeyondTheDurationAndLoopStartBeyondTheLoopEnd) {
    tone("t.wav", {"-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer"}, "1");
    core::ObjectNode* node = load("s", "t.wav", SOURCE_WAV);
    SoundChannel* ch = channelOf(node);
    struct Case { uint8_t op; int32_t value; int32_t SoundChannel::*field; int32_t want; } cases[] = {
        {OP_START_POSITION, 999, &SoundChannel::startPosition, 999},
        {OP_START_POSITION, 1000, &SoundChannel::startPosition, 0},
        {OP_LOOP_START, 999, &SoundChannel::loopStart, 999},
        {OP_LOOP_START, 1000, &SoundChannel::loopStart, 0},
        {OP_LOOP_END, 999, &SoundChannel::loopEnd, 999},
        {OP_LOOP_END, 5000, &SoundChannel::loopEnd, 1000},
    };
    for (const Case& c : cases) {
        waitRequestDone(e, postRequest(e, node, c.op, c.value));
        EXPECT_EQ(ch->*c.field, c.want) << int(c.op) << " " << c.value;
    }
    // loop start 999 beyond loop end 500: the pass after the first loops from 0
    waitRequestDone(e, postRequest(e, node, OP_LOOP_END, 500));
    waitRequestDone(e, postRequest(e, node, OP_LOOP_START, 999));
    waitRequestDone(e, postRequest(e, node, OP_START_POSITION, 0));
    waitRequestDone(e, postRequest(e, node, OP_PLAY, 0));
    run(1200);
    EXPECT_EQ(ch->passLoopStart, 0);
    EXPECT_GE(ch->passesDone, 2u);
    EXPECT_EQ(ch->state.load(), STATE_PLAYING);
}

TEST_F(SoundFixture, GroupsMuteAndPauseWhatIsBelowThem) {
    tone("t.wav", {"-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer"}, "2");
    core::ObjectNode* group = core::createObject(e.trees.roots[core::SOUND_TREE], "S0/g", true, 0);
    SoundChannel* g = attachChannel(group);
    core::ObjectNode* node = core::createObject(e.trees.roots[core::SOUND_TREE], "S0/g/a", false, 0);
    SoundChannel* ch = attachChannel(node);
    ch->sourceKind = SOURCE_WAV;
    waitRequestDone(e, postRequest(e, node, OP_LOAD, 0, "t.wav"));
    waitRequestDone(e, postRequest(e, node, OP_PLAY, 0));
    run(40);
    EXPECT_EQ(effectiveVolume(node), 256);
    g->enabled = 0;
    waitRequestDone(e, postRequest(e, group, OP_VOLUME, 256));
    EXPECT_EQ(effectiveVolume(node), 0);
    g->enabled = 1;
    waitRequestDone(e, postRequest(e, group, OP_VOLUME, 128));
    EXPECT_EQ(effectiveVolume(node), 128);
    // pausing the group pauses the child; resuming the child alone does not resume it
    waitRequestDone(e, postRequest(e, group, OP_PAUSE, 1));
    EXPECT_TRUE(ch->suspended);
    EXPECT_EQ(ch->buffer, nullptr);
    waitRequestDone(e, postRequest(e, node, OP_PAUSE, 0));
    EXPECT_TRUE(ch->suspended);
    waitRequestDone(e, postRequest(e, group, OP_PAUSE, 0));
    EXPECT_FALSE(ch->suspended);
    EXPECT_NE(ch->buffer, nullptr);
}

TEST_F(SoundFixture, InactiveWindowPausesEverythingAndResumesAtThePosition) {
    tone("t.wav", {"-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer"}, "3");
    core::ObjectNode* node = load("w", "t.wav", SOURCE_WAV);
    SoundChannel* ch = channelOf(node);
    waitRequestDone(e, postRequest(e, node, OP_PLAY, 0));
    e.host.runWhileInactive = 0;
    e.host.windows[0].open = true;
    e.host.windows[0].active = 1;
    run(500);
    EXPECT_FALSE(ch->suspended);
    e.host.windows[0].active = 0;           // the window loses the focus
    run(40);
    ASSERT_TRUE(ch->suspended);
    const uint64_t played = ch->playedBytes;
    run(1000);
    EXPECT_EQ(ch->playedBytes, played) << "nothing plays while inactive";
    e.host.windows[0].active = 1;
    run(40);
    EXPECT_FALSE(ch->suspended);
    EXPECT_NEAR(ch->startPosition, static_cast<double>(played) * 1000 / ch->bytesPerSecond, 1.0)
        << "resumed where it was paused";
}

TEST_F(SoundFixture, PlayWhileFadingOutRestartsFromTheStartPosition) {
    tone("t.wav", {"-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer"}, "3");
    core::ObjectNode* node = load("r", "t.wav", SOURCE_WAV);
    SoundChannel* ch = channelOf(node);
    waitRequestDone(e, postRequest(e, node, OP_START_POSITION, 200));
    waitRequestDone(e, postRequest(e, node, OP_PLAY, 0));
    run(1000);
    postRequest(e, node, OP_STOP, 2000);
    run(100);
    ASSERT_EQ(ch->state.load(), STATE_FADING_OUT);
    waitRequestDone(e, postRequest(e, node, OP_PLAY, 0));
    EXPECT_EQ(ch->state.load(), STATE_PLAYING);   // a play without fade reaches its volume at once
    EXPECT_EQ(ch->playedBytes, 200u * 16);  // from the start position again: 200 ms of 16000 bytes per second
    EXPECT_EQ(ch->volume, 256);
}

TEST_F(SoundFixture, QueueHoldsAtMost1023PendingRequests) {
    core::ObjectNode* node = core::createObject(e.trees.roots[core::SOUND_TREE], "S0/q", false, 0);
    attachChannel(node);
    int posted = 0;
    while (postRequest(e, node, OP_NOP, 0) >= 0) posted++;
    uint32_t pending = (e.sound.tail + QUEUE_SIZE - e.sound.head) % QUEUE_SIZE;
    EXPECT_EQ(pending, 1023u);
    EXPECT_EQ(e.errors.lastReportNumber, 110200);
    run(20);                                // the pending ones stay queued and run
    EXPECT_EQ(e.sound.head, e.sound.tail);
    EXPECT_GE(posted, 1020);
}

TEST_F(SoundFixture, DeletedNodeLosesItsPendingRequests) {
    core::ObjectNode* node = core::createObject(e.trees.roots[core::SOUND_TREE], "S0/d", false, 0);
    attachChannel(node);
    int index = postRequest(e, node, OP_PAN, 100);
    deleteSound(e, node);
    EXPECT_EQ(e.sound.queue[index].node, nullptr);
    run(20);                                // marked done without touching the freed node
    EXPECT_EQ(e.sound.queue[index].done.load(), 1u);
}

}  // namespace

namespace {

// The sound thread on the real clock: load, play, pause, resume and delete in a loop while the
// thread ticks and the main thread loads images through the same file sources meanwhile (each
// request is posted, an image is loaded, then the request is waited for); every wait ends on its
// done flag or the channel's state, never on a timer.
TEST(SoundThread, LoadPlayPauseDeleteInALoop) {
    testsupport::EngineScope es;
    core::Engine& e = *es.engine;
    ASSERT_EQ(core::createTrees(e.trees), 0);
    std::vector<std::string> args{"/usr/bin/sox", "-n", "-r", "8000", "-c", "1", es.dir.file("t.ogg"), "synth", "1", "sine", "440"};
    ASSERT_EQ(testsupport::runProgramAndWait(args, es.dir.path, es.dir.file("sox.err")), 0);
    const std::string fixtures = std::string(ZETHRA_SOURCE_DIR) + "/tests/gfx/fixtures/";
    es.dir.write("cg/a.png", testsupport::readFile(fixtures + "png-grey.png"));
    es.dir.write("cg/b.bmp", testsupport::readFile(fixtures + "bmp-24.bmp"));
    gfx::CgObject image;
    int imagesLoaded = 0;
    auto loadImageWhile = [&](int request) {
        const char* name = imagesLoaded % 2 ? "cg/b.bmp" : "cg/a.png";
        if (gfx::loadCgImage(image, name) == 0 && image.width == 16) imagesLoaded++;
        waitRequestDone(e, request);
    };
    e.platform.clock.virtualMode = false;   // a real thread
    e.sound.soundEnabled = 1;
    ASSERT_EQ(startSound(e, ""), 0);
    ASSERT_TRUE(e.sound.thread.joinable());
    for (int i = 0; i < 60; i++) {
        core::ObjectNode* node;
        SoundChannel* ch;
        {
            std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
            node = core::createObject(e.trees.roots[core::SOUND_TREE], "S0/n", false, 0);
            ch = attachChannel(node);
            ch->sourceKind = SOURCE_OGG;
        }
        loadImageWhile(postRequest(e, node, OP_LOAD, 0, "t.ogg"));
        ASSERT_EQ(ch->state.load(), STATE_LOADED) << "round " << i;
        loadImageWhile(postRequest(e, node, OP_PLAY, i % 3 == 0 ? 0 : 50));
        loadImageWhile(postRequest(e, node, OP_PAUSE, 1));
        loadImageWhile(postRequest(e, node, OP_PAUSE, 0));
        if (i % 2) postRequest(e, node, OP_STOP, 0);   // not waited for, as the command does
        deleteSound(e, node);
    }
    EXPECT_EQ(imagesLoaded, 4 * 60);        // every image load succeeded, the PNG and the BMP alike
    EXPECT_EQ(e.sound.fatalCode.load(), 0);
    EXPECT_FALSE(e.sound.threadEnded.load());
    stopSound(e);
    EXPECT_TRUE(e.sound.threadEnded.load());
}

}  // namespace
