// The sound engine: sounds are nodes of the sound tree carrying a SoundChannel; the script thread
// posts requests into a queue, and the sound thread executes them, keeps each playing channel's
// one-second buffer filled half a second at a time (Ogg Vorbis decoded, WAV used as PCM or
// converted once at load), runs fades and tracks play positions and loops. With the virtual clock
// there is no thread: the host drives the ticks from the frame step, so a run is repeatable.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/platform.h"

namespace core {
struct ObjectNode;
struct Engine;
}

namespace sound {

constexpr int QUEUE_SIZE = 1024;            // queue entries; at most QUEUE_SIZE - 1 pending (error 110200)
constexpr int64_t SILENT_SOUND_ID = 999999999;   // order value of the start-up "ROOT" node: half a second of silence
constexpr uint32_t CARRY_SIZE = 4096;       // bytes a refill may produce beyond its half
constexpr uint32_t READ_SIZE = 4096;        // bytes asked of the decoder per read
constexpr uint32_t BUSY_TICK_MS = 3;        // tick period while requests are pending
constexpr uint32_t IDLE_TICK_MS = 20;       // tick period otherwise
constexpr int RETRY = 1;                    // an operation's result: run the request again next tick

enum SourceKind : uint8_t { SOURCE_NONE = 0, SOURCE_OGG = 1, SOURCE_WAV = 2 };
enum DataForm : uint8_t { FORM_WAV_IN_PLACE = 0, FORM_OGG = 1, FORM_WAV_CONVERTED = 2 };
enum ChannelState : uint8_t { STATE_IDLE = 0, STATE_LOADED = 1, STATE_FADING_IN = 2, STATE_PLAYING = 3, STATE_FADING_OUT = 4 };
enum SoundOp : uint8_t {
    OP_LOAD = 1, OP_PLAY = 2, OP_PAUSE = 3, OP_STOP = 4, OP_VOLUME = 5, OP_VOLUME_TARGET = 6, OP_LOOP_COUNT = 7,
    OP_LOOP_END = 8, OP_START_POSITION = 9, OP_LOOP_START = 10, OP_PAN = 11, OP_FREQUENCY = 12, OP_NOP = 13,
    OP_UNLOAD = 14, OP_COUNT = 15,
};

// An Ogg stream open on a channel's file image (channel.cpp), used by the sound thread only.
struct OggDecoder;
struct OggDecoderClose {
    void operator()(OggDecoder* d) const;
};

// PCM layout of a channel's buffer (always PCM: converted data is described as its result).
struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t avgBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// One sound or group. Fields the waiting poster reads without engineLock are atomic; everything
// else is read and written under engineLock.
struct SoundChannel {
    std::string fileName;                   // resolved name from the load request; empty = nothing loaded
    uint8_t sourceKind = SOURCE_NONE;       // SourceKind, set by the command from the file type
    uint8_t enabled = 1;                    // 0 mutes the node and, for a group, everything below
    uint8_t dataForm = FORM_WAV_IN_PLACE;   // DataForm
    std::atomic<uint8_t> state{STATE_IDLE}; // ChannelState
    uint8_t paused = 0;                     // set by the pause request (tested on ancestors too)
    bool suspended = false;                 // really paused: buffer released, position kept
    bool silentSource = false;              // the start-up ROOT: built in memory
    uint32_t loopLimit = 0;                 // passes after which the tracker stops the sound (0 = endless)
    uint32_t passesDone = 0;
    uint32_t loopsLeft = 0;                 // passes still to decode (0 = endless, 1 = the current is the last)
    uint64_t playedBytes = 0;               // since the loop start (position tracking)
    uint64_t duration = 0;                  // ms
    int32_t startPosition = 0;              // ms: where the next play starts
    int32_t loopStart = 0;                  // ms
    uint32_t pauseTime = 0;                 // ms clock when paused
    int32_t loopEnd = 0;                    // ms; the duration after a load
    int32_t passLoopStart = 0, passLoopEnd = 0;   // ms in force for the pass being played (0 = loopStart / loopEnd)
    int32_t pan = 256;                      // 0..512, 256 centre
    int32_t frequency = 256;                // 0..512, 256 unchanged pitch
    int32_t volume = 256;                   // 0..256
    int32_t fadeStartVolume = 0;
    int32_t fadeTarget = 256;
    int32_t previousTarget = 256;
    int32_t fadeTime = 0;                   // ms
    int32_t fadeSlope = 0;                  // volume units per 1024 ms
    uint32_t fadeStartTime = 0;             // ms clock
    uint32_t fadeEndTime = 0;               // ms clock; nonzero = the fade just finished
    bool fadeEnded = false;
    // ---- streaming (sound thread)
    platform::Buffer fileImage;             // the whole file (or the converted PCM)
    uint32_t fileSize = 0;
    std::vector<uint8_t> staging;           // half a buffer + CARRY_SIZE
    std::vector<uint8_t> carry;             // CARRY_SIZE
    uint32_t carryLength = 0;
    uint32_t lastCursor = 0;
    uint64_t decodedSinceLoopStart = 0;     // bytes
    uint8_t halfState = 1;                  // 1: the second half is refilled next, 2: the first
    int64_t decoderPosition = 0;            // Ogg: PCM frame; WAV: byte offset into the PCM data
    int64_t pendingSilence = 0;             // zero bytes still to insert (negative start positions)
    uint64_t bytesPerSecond = 0;            // block align x rate
    platform::SoundBuffer* buffer = nullptr;
    std::unique_ptr<OggDecoder, OggDecoderClose> decoder;   // Ogg: open while the image is held; a refill
                                            // continues it where it stands, seeking only elsewhere
    const uint8_t* pcmData = nullptr;       // WAV: the samples inside fileImage
    uint32_t pcmSize = 0;
    uint32_t bufferBytes = 0;               // one second
    WaveFormat format;
};

struct SoundRequest {
    core::ObjectNode* node = nullptr;       // null: done without action
    uint8_t op = 0;                         // SoundOp
    std::string name;                       // OP_LOAD
    int32_t parameter = 0;
    std::atomic<uint32_t> done{0};
};

struct SoundState {
    // ---- for the run
    uint8_t soundEnabled = 0;               // the runtime configuration's switch: 0 off, 1 on, 2 required
    bool started = false;                   // the engine is running (thread or driven ticks)
    bool driven = false;                    // virtual clock: the host runs the ticks, no thread
    std::atomic<bool> threadEnded{false};   // the sound thread ended (error or stop): commands act as with sound off
    std::atomic<int> fatalCode{0};          // the error that ended the sound thread, shown by the main thread
    std::thread thread;
    // ---- the queue (head owned by the sound thread, tail by posters; both under engineLock)
    SoundRequest queue[QUEUE_SIZE];
    uint32_t head = 0, tail = 0;
    // ---- tick state
    bool pausedForFocus = false;
    uint32_t lastTickMs = 0;
    uint32_t nextTickMs = 0;                // driven mode: when the next tick is due
    bool tickedOnce = false;
};

// ---- start and end (the host)
// Opens the output (a failure means no sound, said once in the debug log), creates the silent
// ROOT sound and starts the sound thread, or the driven ticks with the virtual clock. 0, or 1 when
// sound is required (switch 2) and no output could be opened.
int startSound(core::Engine& e, const std::string& wavPath);
void stopSound(core::Engine& e);            // ends the thread, releases every channel, closes the output
void pollSound(core::Engine& e);            // each frame step: driven ticks up to the clock; a fatal error
                                            // of the sound thread is shown and stops the program
bool soundActive(core::Engine& e);          // started, and the thread has not ended

// ---- posting (script thread)
int postRequest(core::Engine& e, core::ObjectNode* node, uint8_t op, int32_t parameter, const std::string& name = {});
                                            // the queue index, or -1 after error 110200 (queue full)
void waitRequestDone(core::Engine& e, int index);      // ends also when the thread ended
void waitChannelIdle(core::Engine& e, SoundChannel* ch);   // until state 0, or the thread ended
SoundChannel* channelOf(core::ObjectNode* node);        // null for a node without a channel
SoundChannel* attachChannel(core::ObjectNode* node);   // a fresh channel record on the node; null (100010)
void dropNodeRequests(core::Engine& e, core::ObjectNode* node);   // pending requests of a node to be deleted
                                                                  // are marked done (under engineLock)

// ---- the arithmetic
int32_t volumeToHundredths(int64_t volume);  // 4000 log10(v / 256), -10000 for v <= 0, clamped
int32_t panToHundredths(int32_t pan);        // outside 0..512 centre
uint32_t frequencyOf(uint32_t rate, int32_t ratio);    // outside 0..512 -> 256
int32_t fadeSlope(int32_t difference, int32_t fadeTime);   // per 1024 ms; fadeTime <= 0: difference x 1024
std::string errorText(int code);             // the message of a sound-thread error

// ---- the tick (the sound thread, or the driven host; takes engineLock)
// One tick at clock time now: focus, requests, fades, position tracking, refills. 0, or the
// negative error that ends the sound engine.
int soundTick(core::Engine& e, uint32_t now);

// ---- commands
void deleteSound(core::Engine& e, core::ObjectNode* node);   // unloads every channel below, waits, removes the subtree
void registerSoundCommands(std::array<int (*)(), 121>& handlers);   // 89 SOUND_SET, 90 SOUND_DELETE, 91 SOUND_INFO

}  // namespace sound
