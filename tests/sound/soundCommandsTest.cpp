// SOUND_SET, SOUND_DELETE and SOUND_INFO through compiled scripts run headless on the virtual
// clock, with the output captured: the values SOUND_INFO reads, and the captured audio of a
// looping 440 Hz Ogg tone with a fade-in (its frequency, a loop join without gap or click, the
// fade's envelope, the same bytes on a second run).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sound/sound.h"
#include "support/scriptHarness.h"

namespace {

// Writes a sox-made sound into the game folder of `run`.
void soxInto(testsupport::ScriptRun& run, const std::vector<std::string>& args) {
    std::vector<std::string> all{"/usr/bin/sox", "-n"};
    for (const std::string& a : args) all.push_back(a);
    for (std::string& a : all)
        if (a.rfind("@", 0) == 0) a = run.dir.file(a.substr(1));
    ASSERT_EQ(testsupport::runProgramAndWait(all, run.dir.path, run.dir.file("sox.err")), 0)
        << testsupport::readFile(run.dir.file("sox.err"));
}

TEST(SoundCommands, InfoReadsWhatTheSoundThreadKeeps) {
    testsupport::ScriptRun run;
    soxInto(run, {"-r", "22050", "-c", "2", "@tone.wav", "synth", "1", "sine", "440", "vol", "0.5"});
    ASSERT_TRUE(run.run("global int v[12] = 0\nglobal str s = \"x\"\nglobal real r = 1.5\nSYSTEM_START:\n"
                        "    SOUND_SET name=\"a\" file=\"tone\" loopCount=1 play=1\n"
                        "    WAIT frames=12\n"
                        "    SOUND_INFO name=\"a\" playing result=v[0]\n"
                        "    SOUND_INFO name=\"a\" duration result=v[1]\n"
                        "    SOUND_INFO name=\"a\" channels bits sampleRate result=v[2]\n"
                        "    SOUND_INFO name=\"a\" level1 result=v[3]\n"
                        "    SOUND_INFO name=\"a\" volume pan result=v[4]\n"
                        "    SOUND_INFO name=\"missing\" duration result=v[5]\n"
                        "    SOUND_INFO name=\"missing\" file result=s\n"
                        "    SOUND_INFO name=\"missing\" volume result=r\n"
                        "    SOUND_INFO name=\"a\" sourceKind result=v[9]\n"
                        "    WAIT frames=90\n"
                        "    SOUND_INFO name=\"a\" playing result=v[6]\n"
                        "    SOUND_INFO name=\"a\" passes result=v[7]\n"
                        "    SOUND_DELETE name=\"a\"\n"
                        "    SOUND_INFO name=\"a\" loaded result=v[8]\n"
                        "    EXIT\n")) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    struct Case { int element; int64_t want; } cases[] = {
        {0, 1}, {1, 1000}, {2, 22050}, {4, 256}, {5, 0}, {6, 0}, {7, 1}, {8, 0}, {9, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(run.intVariable("v", c.element), c.want) << "v[" << c.element << "]";
    EXPECT_GE(run.intVariable("v", 3), 0) << "a level under the cursor of a playing sound";
    EXPECT_LE(run.intVariable("v", 3), 16384);
    EXPECT_EQ(run.textVariable("s"), "");
    EXPECT_EQ(run.realVariable("r"), 0.0);
}

TEST(SoundCommands, GroupNameWithAFileIsRefused) {
    testsupport::ScriptRun run;
    soxInto(run, {"-r", "8000", "-c", "1", "@tone.wav", "synth", "0.2", "sine", "440"});
    ASSERT_TRUE(run.run("SYSTEM_START:\n    SOUND_SET name=\"g/\" file=\"tone\"\n    SOUND_SET name=\"quiet\" volume=3\n"
                        "    EXIT\n")) << run.report();
    EXPECT_TRUE(run.hasError(101292)) << run.report();
    EXPECT_EQ(run.errorNumbers.size(), 1u) << "a plain name without a file does nothing: " << run.report();
}

// The captured WAV's samples of the left channel.
std::vector<int16_t> leftChannel(const std::string& wav) {
    std::vector<int16_t> left;
    if (wav.size() < 44) return left;
    for (size_t at = 44; at + 4 <= wav.size(); at += 4) {
        int16_t v;
        std::memcpy(&v, wav.data() + at, 2);
        left.push_back(v);
    }
    return left;
}

int peakIn(const std::vector<int16_t>& s, size_t from, size_t count) {
    int peak = 0;
    for (size_t i = from; i < from + count && i < s.size(); i++) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

TEST(SoundCommands, CapturedToneLoopsSeamlesslyAndFadesIn) {
    const char* script = "SYSTEM_START:\n"
                         "    SOUND_SET name=\"bgm\" file=\"tone\" loopCount=0 fade=1000 play=1\n"
                         "    WAIT frames=210\n"
                         "    EXIT\n";
    std::string first, tone;
    for (int runIndex = 0; runIndex < 2; runIndex++) {
        testsupport::ScriptRun run;
        // the same file for both runs (sox dithers, so two encodings differ)
        if (runIndex == 0) {
            soxInto(run, {"-r", "44100", "-c", "1", "@tone.ogg", "synth", "1", "sine", "440", "vol", "0.5"});
            tone = testsupport::readFile(run.dir.file("tone.ogg"));
        } else {
            run.dir.write("tone.ogg", tone);
        }
        testsupport::ScriptRunOptions options;
        options.audioOut = run.dir.file("out.wav");
        ASSERT_TRUE(run.run(script, options)) << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        std::string wav = testsupport::readFile(options.audioOut);
        ASSERT_GT(wav.size(), 44u + 44100 * 4 * 3) << "3.5 s of audio";
        if (runIndex == 1) {
            EXPECT_TRUE(wav == first) << "two runs give the same bytes";
            break;
        }
        first = wav;
        std::vector<int16_t> s = leftChannel(wav);
        size_t onset = 0;
        while (onset < s.size() && s[onset] == 0) onset++;   // within one tick (20 ms) of the play
        ASSERT_LT(onset, 44100u / 5) << "the tone starts in the first frames";
        const int full = peakIn(s, onset + 44100 * 3 / 2, 4410);
        EXPECT_NEAR(full, 16384, 800) << "full volume after the fade";
        // 440 crossings upwards per second once the fade is over, across the loop joins
        int rising = 0;
        const size_t from = onset + 44100 * 3 / 2, to = from + 44100;
        for (size_t i = from + 1; i < to; i++) rising += s[i - 1] < 0 && s[i] >= 0;
        EXPECT_NEAR(rising, 440, 2);
        // no gap and no click: every step between samples stays within the sine's own steepest step
        const double maxStep = 2 * M_PI * 440 / 44100 * full;
        int quietRun = 0, worstRun = 0;
        double worstStep = 0;
        for (size_t i = onset + 44100 * 11 / 10; i < onset + 44100 * 29 / 10 && i < s.size(); i++) {
            worstStep = std::max(worstStep, std::fabs(static_cast<double>(s[i]) - s[i - 1]));
            quietRun = std::abs(s[i]) < 100 ? quietRun + 1 : 0;
            worstRun = std::max(worstRun, quietRun);
        }
        EXPECT_LE(worstStep, maxStep * 1.15) << "a click at a loop join";
        EXPECT_LE(worstRun, 4) << "a gap at a loop join";
        // the fade: volume v = 256 t / 1000 ms gives the amplitude (v / 256)^2 of full (4000 log10
        // hundredths of a decibel), so its square root climbs by 0.2 every 200 ms
        auto rootOfGain = [&](double t) {
            return std::sqrt(static_cast<double>(peakIn(s, onset + static_cast<size_t>(t * 44100) - 441, 882)) / full);
        };
        for (double t : {0.2, 0.4, 0.6}) EXPECT_NEAR(rootOfGain(t + 0.2) - rootOfGain(t), 0.2, 0.03) << "envelope at " << t << " s";
    }
}

}  // namespace
