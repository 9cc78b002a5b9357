// What the files of sound/ share: loading and streaming of one channel, and the tree walks.
#pragma once

#include "core/engine.h"
#include "sound/sound.h"

namespace sound {

// ---- channel.cpp: loading and streaming (sound thread, engineLock held)
int openChannel(core::Engine& e, SoundChannel& ch);     // reads and opens the file, creates the buffer; 0 or -code
int createChannelBuffer(core::Engine& e, SoundChannel& ch);   // buffer and staging of ch.format; 0 or -code
void releaseChannel(SoundChannel& ch, bool keepImage);  // stops and frees the buffer and staging (and the image)
int seekChannel(SoundChannel& ch, int64_t ms, bool forPlay);   // decoder to ms; 0 or -code
int refillHalf(SoundChannel& ch, uint32_t offset);      // the half at offset (0 or half); 0 or -code
uint32_t halfSize(const SoundChannel& ch);              // bytes of the first half (whole blocks)
int parseWav(const uint8_t* data, uint32_t size, WaveFormat& format, uint32_t& dataOffset, uint32_t& dataSize);
                                                         // 0 or -10040 / -10050 / -10060 / -10080
std::vector<uint8_t> silentWavImage();                  // the 4044-byte image of the ROOT sound

// ---- soundThread.cpp
int effectiveVolume(core::ObjectNode* node);            // volume scaled by the enable flags and ancestors
void applyVolume(SoundChannel& ch, core::ObjectNode* node);
void applyVolumeBelow(core::ObjectNode* node);          // the node and everything below it

}  // namespace sound
