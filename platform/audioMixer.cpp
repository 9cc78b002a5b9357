// The software mixer behind the sound buffers: one-second rings with a fixed-point play cursor,
// mixed with linear interpolation between neighbouring frames (a buffer played at another rate
// than the output's is resampled that way), and the headless output that mixes up to the clock
// into memory and writes a WAV file at close.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/audio.h"
#include "platform/audioLocal.h"
#include "platform/platformLocal.h"

namespace platform {

namespace {

constexpr uint64_t ONE = 1ull << 32;        // one frame in cursor units (32.32 fixed point)

// Frame f of a buffer with BITS bits and CH channels as left and right values in -32768..32767
// (mono on both sides).
template <int BITS, int CH> inline void readFrame(const uint8_t* data, uint32_t f, float& left, float& right) {
    const uint8_t* p = data + static_cast<size_t>(f) * (BITS / 8 * CH);
    if constexpr (BITS == 16) {
        left = static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8)));
        right = CH == 2 ? static_cast<float>(static_cast<int16_t>(p[2] | (p[3] << 8))) : left;
    } else {
        left = static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
        right = CH == 2 ? static_cast<float>((static_cast<int>(p[1]) - 128) * 256) : left;
    }
}

void updateGains(SoundBuffer& b) {
    float panLeft = 1, panRight = 1;
    panGains(b.pan, panLeft, panRight);
    float g = decibelGain(b.volume);
    b.gainLeft = g * panLeft;
    b.gainRight = g * panRight;
}

#ifdef __SSE2__
// Adds whole pairs of 16-bit stereo frames from src times the gains into acc, four values at a
// time: the same products and sums as one frame at a time (exact conversions, one rounding per
// multiplication and per addition, in the same order). The frames done (the even part of count).
size_t addStereo16(const uint8_t* src, float* acc, size_t count, float gl, float gr) {
    const __m128 gains = _mm_setr_ps(gl, gr, gl, gr);
    size_t n = 0;
    for (; n + 2 <= count; n += 2) {
        const __m128i pcm = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 4 * n));   // L R L R, 16 bits each
        const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(pcm, pcm), 16);                 // sign-extended to 32 bits
        const __m128 sum = _mm_add_ps(_mm_loadu_ps(acc + 2 * n), _mm_mul_ps(_mm_cvtepi32_ps(wide), gains));
        _mm_storeu_ps(acc + 2 * n, sum);
    }
    return n;
}
#endif

// Adds `frames` frames of buffer b into acc (interleaved L, R), advancing its cursor. A buffer
// played at the output's rate lands on whole frames and needs no interpolation.
template <int BITS, int CH> void mixBufferAs(SoundBuffer& b, float* acc, size_t frames) {
    const uint64_t step = (static_cast<uint64_t>(b.frequency) << 32) / MIX_RATE;
    const uint64_t end = static_cast<uint64_t>(b.frameCount) << 32;
    const uint8_t* data = b.data.data();
    const float gl = b.gainLeft, gr = b.gainRight;
    if (step == ONE && static_cast<uint32_t>(b.cursor) == 0) {
        // at the output's rate from a whole frame: every frame lands whole, so runs up to the
        // ring's end are added without interpolation or a cursor test per frame (the same sums)
        uint32_t f = static_cast<uint32_t>(b.cursor >> 32);
        for (size_t i = 0; i < frames;) {
            const size_t run = std::min<size_t>(frames - i, b.frameCount - f);
            float* a = acc + 2 * i;
            size_t n = 0;
#ifdef __SSE2__
            if constexpr (BITS == 16 && CH == 2) n = addStereo16(data + static_cast<size_t>(f) * 4, a, run, gl, gr);
#endif
            for (; n < run; n++) {
                float l, r;
                readFrame<BITS, CH>(data, f + static_cast<uint32_t>(n), l, r);
                a[2 * n] += l * gl;
                a[2 * n + 1] += r * gr;
            }
            i += run;
            f += static_cast<uint32_t>(run);
            if (f >= b.frameCount) {
                if (!b.looping) {
                    b.playing = false;
                    b.cursor = 0;
                    return;
                }
                f = 0;
            }
        }
        b.cursor = static_cast<uint64_t>(f) << 32;
        return;
    }
    for (size_t i = 0; i < frames; i++) {
        uint32_t f = static_cast<uint32_t>(b.cursor >> 32);
        uint32_t fraction = static_cast<uint32_t>(b.cursor);
        float l0, r0;
        readFrame<BITS, CH>(data, f, l0, r0);
        if (fraction) {
            float frac = static_cast<float>(fraction) * (1.0f / 4294967296.0f);
            float l1 = 0, r1 = 0;
            // the next frame: the ring's start for a looping buffer, silence after a one-shot's end
            uint32_t next = f + 1;
            if (next < b.frameCount) readFrame<BITS, CH>(data, next, l1, r1);
            else if (b.looping) readFrame<BITS, CH>(data, 0, l1, r1);
            l0 += (l1 - l0) * frac;
            r0 += (r1 - r0) * frac;
        }
        acc[2 * i] += l0 * gl;
        acc[2 * i + 1] += r0 * gr;
        b.cursor += step;
        if (b.cursor >= end) {
            if (!b.looping) {
                b.playing = false;
                b.cursor = 0;
                return;
            }
            b.cursor -= end;
        }
    }
}

void mixBuffer(SoundBuffer& b, float* acc, size_t frames) {
    if (b.gainLeft == 0 && b.gainRight == 0) {     // silent: only the cursor moves
        const uint64_t step = (static_cast<uint64_t>(b.frequency) << 32) / MIX_RATE;
        const uint64_t end = static_cast<uint64_t>(b.frameCount) << 32;
        uint64_t to = b.cursor + step * frames;
        if (to >= end && !b.looping) {
            b.playing = false;
            b.cursor = 0;
        } else {
            b.cursor = to % end;
        }
        return;
    }
    const bool stereo = b.format.channels == 2;
    if (b.format.bits == 16) stereo ? mixBufferAs<16, 2>(b, acc, frames) : mixBufferAs<16, 1>(b, acc, frames);
    else stereo ? mixBufferAs<8, 2>(b, acc, frames) : mixBufferAs<8, 1>(b, acc, frames);
}

void putLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

}  // namespace

float decibelGain(int32_t hundredthsDb) {
    if (hundredthsDb <= VOLUME_SILENT) return 0.0f;
    if (hundredthsDb >= VOLUME_FULL) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

void panGains(int32_t pan, float& left, float& right) {
    pan = std::clamp(pan, PAN_LEFT, PAN_RIGHT);
    left = pan > 0 ? decibelGain(-pan) : 1.0f;
    right = pan < 0 ? decibelGain(pan) : 1.0f;
}

void mixFrames(Context& ctx, int16_t* out, size_t frames) {
    Mixer* m = ctx.audio;
    if (!m) {
        std::memset(out, 0, frames * MIX_CHANNELS * sizeof(int16_t));
        return;
    }
    std::lock_guard<std::mutex> hold(m->lock);
    m->accumulator.assign(frames * MIX_CHANNELS, 0.0f);
    for (SoundBuffer* b : m->buffers)
        if (b->playing) mixBuffer(*b, m->accumulator.data(), frames);
    for (size_t i = 0; i < frames * MIX_CHANNELS; i++) {
        float v = std::nearbyint(m->accumulator[i]);
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

int openAudio(Context& ctx, const std::string& wavPath, std::string& reason) {
    closeAudio(ctx);
    Mixer* m = new Mixer();
    m->wavPath = wavPath;
    m->headless = ctx.headless || !ctx.backend;
    ctx.audio = m;
    if (!m->headless && openAudioDevice(ctx, reason) < 0) {
        delete m;
        ctx.audio = nullptr;
        return -1;
    }
    return 0;
}

void closeAudio(Context& ctx) {
    Mixer* m = ctx.audio;
    if (!m) return;
    if (!m->headless) closeAudioDevice(ctx);
    if (m->headless && !m->wavPath.empty() && writeWavFile(m->wavPath, m->captured) < 0)
        reportFailure("cannot write the audio capture " + m->wavPath);
    for (SoundBuffer* b : m->buffers) delete b;   // buffers the engine left (a stopped sound thread)
    delete m;
    ctx.audio = nullptr;
}

bool audioReady(Context& ctx) { return ctx.audio != nullptr; }

void advanceAudio(Context& ctx, uint32_t nowMs) {
    Mixer* m = ctx.audio;
    if (!m || !m->headless) return;
    if (!m->clockStarted) {
        m->clockStarted = true;
        m->lastMs = nowMs;
    }
    m->elapsedMs += nowMs - m->lastMs;          // the clock wraps; the difference does not
    m->lastMs = nowMs;
    uint64_t target = m->elapsedMs * MIX_RATE / 1000;
    if (target <= m->framesMixed) return;
    size_t frames = static_cast<size_t>(target - m->framesMixed);
    size_t at = m->captured.size();
    m->captured.resize(at + frames * MIX_CHANNELS);
    mixFrames(ctx, m->captured.data() + at, frames);
    m->framesMixed = target;
}

const std::vector<int16_t>* capturedAudio(Context& ctx) { return ctx.audio ? &ctx.audio->captured : nullptr; }

int writeWavFile(const std::string& path, const std::vector<int16_t>& samples) {
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    putLe32(out, 36 + dataSize);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe32(out, 16);
    putLe16(out, 1);                            // PCM
    putLe16(out, MIX_CHANNELS);
    putLe32(out, MIX_RATE);
    putLe32(out, MIX_RATE * MIX_CHANNELS * 2);
    putLe16(out, MIX_CHANNELS * 2);
    putLe16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLe32(out, dataSize);
    for (int16_t s : samples) putLe16(out, static_cast<uint16_t>(s));
    return writeFileAtomic(path, out.data(), out.size()) < 0 ? -1 : 0;
}

int createSoundBuffer(Context& ctx, const SoundFormat& format, SoundBuffer*& out) {
    out = nullptr;
    Mixer* m = ctx.audio;
    if (!m) return -1;
    if (format.channels < 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16)) return -1;
    if (format.rate < MIN_FREQUENCY || format.rate > MAX_FREQUENCY) return -1;
    SoundBuffer* b = new SoundBuffer();
    b->mixer = m;
    b->format = format;
    b->blockAlign = format.blockAlign();
    b->frameCount = format.rate;
    b->data.assign(static_cast<size_t>(b->frameCount) * b->blockAlign, format.bits == 8 ? 128 : 0);
    b->frequency = format.rate;
    updateGains(*b);
    std::lock_guard<std::mutex> hold(m->lock);
    m->buffers.push_back(b);
    out = b;
    return 0;
}

void releaseSoundBuffer(SoundBuffer* b) {
    if (!b) return;
    Mixer* m = b->mixer;
    {
        std::lock_guard<std::mutex> hold(m->lock);
        std::erase(m->buffers, b);
    }
    delete b;
}

uint32_t soundBufferSize(const SoundBuffer* b) { return b ? static_cast<uint32_t>(b->data.size()) : 0; }

int lockSoundBuffer(SoundBuffer* b, uint32_t offset, uint32_t size, LockedRegion& out) {
    out = LockedRegion();
    if (!b) return -1;
    const uint32_t total = static_cast<uint32_t>(b->data.size());
    if (offset >= total || size > total) return -1;
    b->mixer->lock.lock();
    uint32_t first = std::min(size, total - offset);
    out.part1 = b->data.data() + offset;
    out.size1 = first;
    if (first < size) {
        out.part2 = b->data.data();
        out.size2 = size - first;
    }
    return 0;
}

void unlockSoundBuffer(SoundBuffer* b) {
    if (b) b->mixer->lock.unlock();
}

void playSoundBuffer(SoundBuffer* b, bool looping) {
    if (!b) return;
    std::lock_guard<std::mutex> hold(b->mixer->lock);
    b->playing = true;
    b->looping = looping;
}

void stopSoundBuffer(SoundBuffer* b) {
    if (!b) return;
    std::lock_guard<std::mutex> hold(b->mixer->lock);
    b->playing = false;
}

bool soundBufferPlaying(SoundBuffer* b) {
    if (!b) return false;
    std::lock_guard<std::mutex> hold(b->mixer->lock);
    return b->playing;
}

uint32_t soundBufferCursor(SoundBuffer* b) {
    if (!b) return 0;
    std::lock_guard<std::mutex> hold(b->mixer->lock);
    return static_cast<uint32_t>(b->cursor >> 32) * b->blockAlign;
}

void setSoundBufferCursor(SoundBuffer* b, uint32_t offset) {
    if (!b) return;
    std::lock_guard<std::mutex> hold(b->mixer->lock);
    uint32_t frame = offset / b->blockAlign;
    b->cursor = frame < b->frameCount ? static_cast<uint64_t>(frame) << 32 : 0;
}

void setSoundBufferVolume(SoundBuffer* b, int32_t hundredthsDb) {
    if (!b) return;
    std::lock_guard<std::mutex> hold(b->mixer->lock);
    b->volume = std::clamp(hundredthsDb, VOLUME_SILENT, VOLUME_FULL);
    updateGains(*b);
}

void setSoundBufferPan(SoundBuffer* b, int32_t pan) {
    if (!b) return;
    std::lock_guard<std::mutex> hold(b->mixer->lock);
    b->pan = std::clamp(pan, PAN_LEFT, PAN_RIGHT);
    updateGains(*b);
}

void setSoundBufferFrequency(SoundBuffer* b, uint32_t rate) {
    if (!b) return;
    std::lock_guard<std::mutex> hold(b->mixer->lock);
    b->frequency = std::clamp(rate, MIN_FREQUENCY, MAX_FREQUENCY);
}

}  // namespace platform
