// 32 playing Ogg channels decoded and mixed for 10 s of audio by the sound engine (driven ticks on
// the virtual clock, headless output), against ov_read decoding the same 32 streams alone, in one
// run. Goals: the engine's processor time at most 1.3 x the decode-only time, and under 5 % of one
// core per second of audio.
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchSupport.h"
#include "sound/soundLocal.h"
#include "support/testSupport.h"

namespace {

constexpr int CHANNELS = 32;
constexpr int FILES = 4;                    // distinct tones, each played by 8 channels
constexpr uint32_t SECONDS = 10;

struct Reader {
    const std::string* data;
    size_t position;
};
size_t readMem(void* dest, size_t size, size_t count, void* src) {
    Reader* r = static_cast<Reader*>(src);
    // Rounds the copy down to whole elements and returns an element count, 0 at the end of the
    // data; for example, size 1 and count 4096 with 1000 bytes left copies 1000 bytes and returns
    // 1000.
    size_t n = std::min(size * count, r->data->size() - r->position) / size * size;
    std::memcpy(dest, r->data->data() + r->position, n);
    r->position += n;
    return n / size;
}
int seekMem(void* src, ogg_int64_t off, int whence) {
    Reader* r = static_cast<Reader*>(src);
    // SEEK_SET counts from 0, SEEK_CUR from the cursor and anything else from the end of the data;
    // a target before the start or past the end returns -1 and leaves the cursor where it was.
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(r->position) : int64_t(r->data->size());
    if (base + off < 0 || base + off > int64_t(r->data->size())) return -1;
    r->position = size_t(base + off);
    return 0;
}
long tellMem(void* src) { return long(static_cast<Reader*>(src)->position); }

// Decodes a whole stream with ov_read in 4096-byte reads; the bytes produced.
size_t decodeAll(const std::string& file) {
    Reader r{&file, 0};
    OggVorbis_File vf;
    // No close callback: the Reader lives on this stack frame and the caller owns the file bytes;
    // a stream that cannot be opened adds 0 bytes to the total.
    if (ov_open_callbacks(&r, &vf, nullptr, 0, ov_callbacks{readMem, seekMem, nullptr, tellMem}) != 0) return 0;
    char buffer[4096];
    size_t total = 0;
    int section = 0;
    for (;;) {
        // Little-endian (0), 16-bit (2), signed (1) samples; a return of 0 is the end of the
        // stream and a negative one an error, and both end the loop.
        long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n <= 0) break;
        total += size_t(n);
    }
    ov_clear(&vf);
    return total;
}

// "<prefix><i><suffix>", built in place.
std::string numbered(const char* prefix, int i, const char* suffix) {
    std::string s(prefix);
    s += std::to_string(i);
    s += suffix;
    return s;
}

}  // namespace

int main() {
    testsupport::EngineScope es;
    core::Engine& e = *es.engine;
    std::vector<std::string> files;
    for (int i = 0; i < FILES; i++) {
        std::string name = numbered("t", i, ".ogg");
        // Each stream is SECONDS long, stereo at 44100 Hz, a sine at 220 * (i + 1) Hz: 220, 440,
        // 660 and 880 Hz for the four files.
        std::vector<std::string> args{"/usr/bin/sox", "-n", "-r", "44100", "-c", "2", es.dir.file(name), "synth",
                                      std::to_string(SECONDS), "sine", std::to_string(220 * (i + 1)), "vol", "0.3"};
        if (testsupport::runProgramAndWait(args, es.dir.path, es.dir.file("sox.err")) != 0) {
            std::printf("sound: sox could not make the streams (tools/setup installs it)\n");
            return 1;
        }
        files.push_back(testsupport::readFile(es.dir.file(name)));
    }

    size_t decoded = 0;
    double decodeTime = bench::bestCpuSeconds(3, [&] {
        decoded = 0;
        // Channel c decodes file c % FILES, so each of the 4 files is decoded 8 times, matching
        // the engine pass.
        for (int c = 0; c < CHANNELS; c++) decoded += decodeAll(files[size_t(c % FILES)]);
    });

    double engineTime = bench::bestCpuSeconds(3, [&] {
        // Each round starts from nothing: the sound thread stops before the trees are rebuilt,
        // which drops the previous round's channel nodes, and the queue is emptied before sound
        // restarts.
        sound::stopSound(e);
        core::destroyTrees(e.trees);
        core::createTrees(e.trees);
        e.sound.head = e.sound.tail = 0;
        e.sound.soundEnabled = 1;
        sound::startSound(e, "");
        for (int c = 0; c < CHANNELS; c++) {
            core::ObjectNode* node = core::createObject(e.trees.roots[core::SOUND_TREE], numbered("S0/c", c, ""), false, 0);
            sound::SoundChannel* ch = sound::attachChannel(node);
            ch->sourceKind = sound::SOURCE_OGG;
            // Waiting for each load and play means all 32 channels are playing before the timed
            // ticks begin.
            sound::waitRequestDone(e, sound::postRequest(e, node, sound::OP_LOAD, 0, numbered("t", c % FILES, ".ogg")));
            sound::waitRequestDone(e, sound::postRequest(e, node, sound::OP_PLAY, 0));
        }
        // SECONDS * 1000 / 10 = 1000 ticks of 10 ms on the virtual clock, 10 s of audio in all.
        for (uint32_t t = 0; t < SECONDS * 1000; t += 10) {
            platform::sleepMs(e.platform.clock, 10);
            sound::pollSound(e);
        }
    });
    // Checked once, after all three rounds, so a failure in any round fails the run.
    if (e.sound.fatalCode.load() != 0 || decoded == 0) {
        std::printf("sound: the engine or the decoder failed (%d)\n", e.sound.fatalCode.load());
        return 1;
    }
    double ratio = engineTime / decodeTime;
    // Engine seconds over seconds of audio, as a percentage; for example, 0.3 s over 10 s gives 3
    // %.
    double perSecond = engineTime / SECONDS * 100;
    std::printf("sound decode only (ov_read, %d streams x %u s): %.3f s\n", CHANNELS, SECONDS, decodeTime);
    std::printf("sound engine (decode, mix, bookkeeping): %.3f s\n", engineTime);
    std::printf("sound core share: %.2f %% of one core per second of audio (goal < 5)\n", perSecond);
    std::printf("sound-mix ratio: %.2f (goal <= 1.3)\n", ratio);
    // Exits 0 only when both goals hold.
    return ratio <= 1.3 && perSecond < 5 ? 0 : 1;
}
