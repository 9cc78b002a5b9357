// Sound output: software sound buffers standing in for a sound card's secondary buffers (one-second
// rings with a play cursor, volume in hundredths of a decibel, pan and frequency), mixed with
// linear resampling into the SDL audio device (sdl backend) or into memory and an optional WAV file
// paced by the engine's clock (headless backend), so that captured audio is exact and repeatable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

constexpr uint32_t MIX_RATE = 44100;        // frames per second of the mixed output
constexpr int MIX_CHANNELS = 2;             // the mixed output is 16-bit stereo
constexpr int32_t VOLUME_SILENT = -10000;   // hundredths of a decibel: nothing is heard
constexpr int32_t VOLUME_FULL = 0;          // the samples as they are
constexpr int32_t PAN_LEFT = -10000;        // right side silent
constexpr int32_t PAN_RIGHT = 10000;        // left side silent
constexpr uint32_t MIN_FREQUENCY = 100;     // frames per second a buffer may be played at
constexpr uint32_t MAX_FREQUENCY = 200000;

// PCM layout of a sound buffer: 1 or 2 channels of 8-bit unsigned or 16-bit signed little-endian.
struct SoundFormat {
    uint16_t channels = 0;
    uint32_t rate = 0;                      // frames per second
    uint16_t bits = 0;                      // 8 or 16
    uint32_t blockAlign() const { return static_cast<uint32_t>(channels) * bits / 8; }   // bytes per frame
};

struct SoundBuffer;                         // one buffer (audioMixer.cpp)
struct Mixer;                               // every buffer of one output (audioMixer.cpp)

// A locked region of a ring: the second part is the wrapped start (empty when it does not wrap).
struct LockedRegion {
    uint8_t* part1 = nullptr;
    uint32_t size1 = 0;                     // bytes
    uint8_t* part2 = nullptr;
    uint32_t size2 = 0;                     // bytes
};

// ---- the output (one per Context)
// Opens the output of ctx's backend: headless mixes into memory (and into wavPath at close when it
// is not empty), sdl opens the default audio device. 0 ready; -1 no sound, with why in `reason`
// (the engine goes on without sound).
int openAudio(Context& ctx, const std::string& wavPath, std::string& reason);
void closeAudio(Context& ctx);              // stops the device, writes the WAV file; 0 buffers must remain
bool audioReady(Context& ctx);
// Headless: mixes output up to clock time nowMs (the first call starts the output at that time),
// so the captured frames are a pure function of the times given. sdl: does nothing.
void advanceAudio(Context& ctx, uint32_t nowMs);
const std::vector<int16_t>* capturedAudio(Context& ctx);   // headless: interleaved L, R frames so far; null
                                                           // without an output
int writeWavFile(const std::string& path, const std::vector<int16_t>& frames);   // 16-bit stereo at MIX_RATE

// ---- buffers (each routine checks its handle first; a null buffer does nothing)
int createSoundBuffer(Context& ctx, const SoundFormat& format, SoundBuffer*& out);
                                                                 // one second of silence, stopped, cursor 0, full
                                                                 // volume, centre, the format's rate; -1 for a bad
                                                                 // format or without an output
void releaseSoundBuffer(SoundBuffer* buffer);                    // stops and frees it
uint32_t soundBufferSize(const SoundBuffer* buffer);             // bytes (rate x block align)
// Locks `size` bytes from `offset` (both below the buffer size; size at most the size) for
// writing; the mixer waits until unlockSoundBuffer, so keep the copy short. 0 or -1.
int lockSoundBuffer(SoundBuffer* buffer, uint32_t offset, uint32_t size, LockedRegion& out);
void unlockSoundBuffer(SoundBuffer* buffer);
void playSoundBuffer(SoundBuffer* buffer, bool looping);         // from the cursor; a one-shot stops at the end
void stopSoundBuffer(SoundBuffer* buffer);                       // the cursor stays
bool soundBufferPlaying(SoundBuffer* buffer);
uint32_t soundBufferCursor(SoundBuffer* buffer);                 // play cursor, bytes, a multiple of the block
void setSoundBufferCursor(SoundBuffer* buffer, uint32_t offset); // rounded down to the block
void setSoundBufferVolume(SoundBuffer* buffer, int32_t hundredthsDb);   // clamped to VOLUME_SILENT..VOLUME_FULL
void setSoundBufferPan(SoundBuffer* buffer, int32_t pan);        // clamped to PAN_LEFT..PAN_RIGHT
void setSoundBufferFrequency(SoundBuffer* buffer, uint32_t rate);   // clamped to MIN_FREQUENCY..MAX_FREQUENCY

// ---- the arithmetic, exposed for tests
float decibelGain(int32_t hundredthsDb);    // 10^(v / 2000); 0 at VOLUME_SILENT and below
void panGains(int32_t pan, float& left, float& right);   // the side away from the pan is attenuated
// Mixes `frames` output frames of every playing buffer of ctx's output into `out` (interleaved
// stereo), advancing their cursors; what the device and the headless capture both call.
void mixFrames(Context& ctx, int16_t* out, size_t frames);

}  // namespace platform
