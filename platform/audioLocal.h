// What the mixer and the audio device share: the buffer and mixer records.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace platform {

struct SoundBuffer {
    Mixer* mixer = nullptr;
    SoundFormat format;
    uint32_t blockAlign = 0;                // bytes per frame
    uint32_t frameCount = 0;                // frames of the ring (one second at the format's rate)
    std::vector<uint8_t> data;              // the ring
    uint64_t cursor = 0;                    // play position, frames in 32.32 fixed point
    bool playing = false, looping = false;
    int32_t volume = VOLUME_FULL;           // hundredths of a decibel
    int32_t pan = 0;
    uint32_t frequency = 0;                 // frames per second the ring is played at
    float gainLeft = 1, gainRight = 1;      // from volume and pan
};

struct Mixer {
    std::mutex lock;                        // the buffers and their fields; held by a lock region
    std::vector<SoundBuffer*> buffers;
    std::vector<float> accumulator;         // scratch of mixFrames (under lock)
    bool headless = true;
    // ---- headless output
    std::string wavPath;                    // written at close when not empty
    bool clockStarted = false;
    uint32_t lastMs = 0;                    // clock value of the last advance
    uint64_t elapsedMs = 0;                 // since the first advance
    uint64_t framesMixed = 0;
    std::vector<int16_t> captured;          // interleaved L, R
    // ---- sdl output
    uint32_t device = 0;                    // the SDL audio device id
};

int openAudioDevice(Context& ctx, std::string& reason);   // sdl/sdlAudio.cpp: 0, or -1 with why
void closeAudioDevice(Context& ctx);

}  // namespace platform
