// Fuzz target: the WAV reader. Each input is first given to the chunk parser alone (an accepted
// header must name data inside the input), then served as a sound file and opened as a channel
// (PCM used in place, other formats converted through libsndfile) and streamed: four half-buffer
// refills with one loop back to the start, so every byte the reader hands to the buffer is read.
#include "fuzzEngine.h"
#include "platform/audio.h"
#include "sound/soundLocal.h"

namespace {

constinit core::Engine* wavEngine = nullptr;   // made on the first input, kept for the run

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(wavEngine);
    fuzzing::resetRun(e);
    if (!platform::audioReady(e.platform)) {
        std::string reason;
        if (platform::openAudio(e.platform, "", reason) < 0) std::abort();
    }
    if (size > 0xFFFFFFFFu) return 0;
    sound::WaveFormat format;
    uint32_t offset = 0, length = 0;
    if (sound::parseWav(data, static_cast<uint32_t>(size), format, offset, length) == 0 &&
        static_cast<uint64_t>(offset) + length > size)
        std::abort();                       // the data chunk reaches past the input

    fuzzing::serve(e, "fuzz.wav", data, size);
    sound::SoundChannel ch;
    ch.fileName = "fuzz.wav";
    ch.sourceKind = sound::SOURCE_WAV;
    if (sound::openChannel(e, ch) == 0 && sound::seekChannel(ch, 0, true) == 0) {
        ch.loopsLeft = 2;                   // one restart at the end of the data, then silence
        for (int n = 0; n < 4; n++)
            if (sound::refillHalf(ch, n % 2 ? sound::halfSize(ch) : 0) < 0) break;
    }
    sound::releaseChannel(ch, false);
    return 0;
}
