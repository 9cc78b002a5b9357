// The sound engine's run: start and end, the request queue and its posters, the operations, and
// the tick (focus, requests, fades, position tracking, refills) that the sound thread runs every
// few milliseconds, or that the host drives from the frame step with the virtual clock.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "core/errors.h"
#include "devtools/devtools.h"
#include "sound/soundLocal.h"

namespace sound {

namespace {

using core::ObjectNode;

// Installed by attachChannel as the node's release hook. channelOf recognises a channel payload by
// this very function pointer, so the hook also serves as the payload's type tag.
void releaseChannelPayload(ObjectNode* node) {
    delete static_cast<SoundChannel*>(node->payload);
    node->payload = nullptr;
}

// Calls f(node) for node and every node below it, parents first.
template <class F> void forEachBelow(ObjectNode* node, F f) {
    if (!node) return;
    f(node);
    // Recursion depth follows the tree depth. Each child's whole subtree is visited before its
    // next sibling.
    for (ObjectNode* c = node->firstChild; c; c = c->nextSibling) forEachBelow(c, f);
}

// Walks from the node itself up to the root, skipping nodes without a channel. A disabled channel
// anywhere on the path, the node included, blocks play. A paused flag counts only on ancestors;
// resumeOne checks the node's own flag separately.
bool ancestorsAllowPlay(ObjectNode* node) {
    for (ObjectNode* p = node; p; p = p->parent) {
        SoundChannel* c = channelOf(p);
        if (!c) continue;
        if (!c->enabled) return false;
        if (p != node && c->paused) return false;
    }
    return true;
}

// Only states 2 to 4 (fading in, playing, fading out) hold a streaming buffer; IDLE and LOADED do
// not.
bool isPlaying(const SoundChannel& ch) {
    uint8_t s = ch.state;
    return s >= STATE_FADING_IN && s <= STATE_FADING_OUT;
}

// Negative ms count as 0, a blockAlign of 0 counts as 1, and the result is rounded down to a whole
// block. Example: 1 ms at 176400 bytes per second with block 4 gives 176 bytes.
uint64_t msToBytes(const SoundChannel& ch, int64_t ms) {
    uint64_t block = ch.format.blockAlign ? ch.format.blockAlign : 1;
    return static_cast<uint64_t>(std::max<int64_t>(ms, 0)) * ch.bytesPerSecond / 1000 / block * block;
}

// Unload, the end of a fade-out, the loop limit, the engine stop and retried loads and plays all
// end here. Clearing suspended keeps a stopped sound from being resumed later. fileName and the
// settings stay, so a later play from IDLE reopens the same file.
void silenceAndRelease(SoundChannel& ch) {
    releaseChannel(ch, false);
    ch.suspended = false;
    ch.state = STATE_IDLE;
}

// Reapplies the stored pan and pitch to a freshly created buffer; the pitch is scaled from the
// format's sample rate.
void applyPanAndFrequency(SoundChannel& ch) {
    platform::setSoundBufferPan(ch.buffer, panToHundredths(ch.pan));
    platform::setSoundBufferFrequency(ch.buffer, frequencyOf(ch.format.sampleRate, ch.frequency));
}

// Starts the channel's buffer from its start position: seek, the first half, silent volume.
int startStreaming(SoundChannel& ch, bool forPlay) {
    // After the seek, halfState 1 and an empty carry make this refill write the first half. The
    // next refillIfDue then finds the cursor in the first half and writes the second.
    int rc = seekChannel(ch, ch.startPosition, forPlay);
    if (rc < 0) return rc;
    ch.halfState = 1;
    ch.carryLength = 0;
    rc = refillHalf(ch, 0);
    if (rc < 0) return rc;
    platform::setSoundBufferCursor(ch.buffer, 0);
    ch.lastCursor = 0;
    return 0;
}

void pauseOne(core::Engine& e, ObjectNode* node, uint32_t now) {
    SoundChannel* ch = channelOf(node);
    // Only a channel that is playing and not yet suspended is paused.
    if (!ch || !isPlaying(*ch) || ch->suspended) return;
    uint32_t cursor = platform::soundBufferCursor(ch->buffer);
    // Counts the bytes played since the last tracked cursor, wrapping around the buffer. Example:
    // cursor 1000, last cursor 175000, buffer 176400 gives (1000 + 176400 - 175000) % 176400 =
    // 2400. The max guards against a modulo by zero.
    ch->playedBytes += (cursor + ch->bufferBytes - ch->lastCursor) % std::max<uint32_t>(ch->bufferBytes, 1);
    releaseChannel(*ch, true);
    ch->suspended = true;
    ch->pauseTime = now;
}

int resumeOne(core::Engine& e, ObjectNode* node) {
    SoundChannel* ch = channelOf(node);
    // Only a suspended channel whose own pause flag is clear and whose path allows play resumes.
    if (!ch || !ch->suspended || ch->paused || !ancestorsAllowPlay(node)) return 0;
    // The played bytes become the new start position in ms; 264600 bytes at 176400 per second
    // gives 1500 ms. A new buffer is then streamed from there, and volume, pan and pitch are
    // applied again.
    ch->startPosition = ch->bytesPerSecond ? static_cast<int32_t>(ch->playedBytes * 1000 / ch->bytesPerSecond) : 0;
    int rc = createChannelBuffer(e, *ch);
    if (rc < 0) return rc;
    rc = startStreaming(*ch, true);
    if (rc < 0) return rc;
    ch->suspended = false;
    applyVolume(*ch, node);
    applyPanAndFrequency(*ch);
    platform::playSoundBuffer(ch->buffer, true);
    ch->pauseTime = 0;
    return 0;
}

// ---- the operations: 0 done, RETRY, or a negative error that ends the engine
int opLoad(core::Engine& e, ObjectNode* node, SoundChannel& ch, const SoundRequest& r) {
    // A channel that still holds something is released first. RETRY keeps the request at the queue
    // head, so the next tick runs it again with the channel IDLE.
    if (ch.state != STATE_IDLE) {
        silenceAndRelease(ch);
        return RETRY;
    }
    // Per-file settings return to their defaults, while volume, enabled and loopLimit are kept.
    ch.fileName = r.name;
    ch.loopsLeft = 0;
    ch.pan = 256;
    ch.frequency = 256;
    ch.startPosition = ch.loopStart = 0;
    ch.passLoopStart = ch.passLoopEnd = 0;
    ch.playedBytes = 0;
    ch.halfState = 1;
    int rc = openChannel(e, ch);
    if (rc < 0) return rc;
    ch.state = STATE_LOADED;
    return 0;
}

int opPlay(core::Engine& e, ObjectNode* node, SoundChannel& ch, int32_t fade, uint32_t now) {
    switch (ch.state.load()) {
    // From IDLE the last loaded name is reopened. An unloaded channel (empty name) that is not the
    // silent ROOT does nothing.
    case STATE_IDLE: {
        if (ch.fileName.empty() && !ch.silentSource) return 0;
        int rc = openChannel(e, ch);
        if (rc < 0) return rc;
        ch.state = STATE_LOADED;
        [[fallthrough]];
    }
    case STATE_LOADED: {
        ch.playedBytes = 0;
        ch.passesDone = 0;
        ch.passLoopStart = ch.passLoopEnd = 0;
        // A start position at or past the loop end restarts from 0.
        if (ch.startPosition >= ch.loopEnd) ch.startPosition = 0;
        ch.playedBytes = msToBytes(ch, ch.startPosition);
        int rc = startStreaming(ch, true);
        if (rc < 0) return rc;
        // The buffer starts silent, and the fade runs from 0 to fadeTarget. With fade 0, fadeSlope
        // returns difference x 1024, and runFade sets the target at the first tick.
        platform::setSoundBufferVolume(ch.buffer, platform::VOLUME_SILENT);
        applyPanAndFrequency(ch);
        platform::playSoundBuffer(ch.buffer, true);
        ch.fadeStartVolume = 0;
        ch.volume = 0;
        ch.fadeTime = fade;
        ch.fadeSlope = fadeSlope(ch.fadeTarget, fade);
        ch.fadeStartTime = now;
        ch.state = STATE_FADING_IN;
        applyVolume(ch, node);
        return 0;
    }
    // Already fading in: the fade restarts from the current volume, sloped by the change between
    // the old and new targets.
    case STATE_FADING_IN:
        ch.fadeStartVolume = ch.volume;
        ch.fadeTime = fade;
        ch.fadeSlope = fadeSlope(ch.fadeTarget - ch.previousTarget, fade);
        ch.fadeStartTime = now;
        return 0;
    // Example: volume 256, target 128, fade 1000 gives a slope of -128 x 1024 / 1000 = -131 per
    // 1024 ms.
    case STATE_PLAYING:
        ch.fadeStartVolume = ch.volume;
        ch.fadeTime = fade;
        ch.fadeSlope = fadeSlope(ch.fadeTarget - ch.volume, fade);
        ch.fadeStartTime = now;
        ch.state = STATE_FADING_IN;
        return 0;
    default:                                // fading out: stop now, then play again from the start position
        // with the volumes a finished fade-out leaves, so that the new play is not aimed at silence
        ch.volume = 256;
        ch.fadeStartVolume = 0;
        ch.fadeTarget = ch.previousTarget = 256;
        // The channel goes to IDLE, and RETRY makes the next tick run this play through the IDLE
        // case.
        silenceAndRelease(ch);
        return RETRY;
    }
}

// Channels that are IDLE or LOADED are left untouched. From fading in, the slope is taken from
// previousTarget; otherwise it comes from the current volume. Example: volume 200 with fade 500
// gives -409 per 1024 ms.
void opStop(SoundChannel& ch, int32_t fade, uint32_t now) {
    uint8_t s = ch.state;
    if (s == STATE_FADING_IN) {
        ch.fadeStartVolume = ch.volume;
        ch.fadeTarget = 0;
        ch.fadeSlope = fadeSlope(-ch.previousTarget, fade);
    } else if (s == STATE_PLAYING || s == STATE_FADING_OUT) {
        ch.fadeStartVolume = ch.volume;
        ch.fadeTarget = 0;
        ch.fadeSlope = fadeSlope(-ch.volume, fade);
    } else {
        return;
    }
    ch.fadeTime = fade;
    ch.state = STATE_FADING_OUT;
    ch.fadeStartTime = now;
}

int runRequest(core::Engine& e, SoundRequest& r, uint32_t now) {
    ObjectNode* node = r.node;
    // A node dropped by dropNodeRequests (null) or one without a channel completes the request
    // without action.
    SoundChannel* ch = channelOf(node);
    if (!ch) return 0;
    const int32_t p = r.parameter;
    // Taken before the operation; the setting operations below are ignored on an IDLE channel.
    const bool loaded = ch->state != STATE_IDLE;
    switch (r.op) {
    case OP_LOAD: return opLoad(e, node, *ch, r);
    case OP_PLAY: return opPlay(e, node, *ch, p, now);
    case OP_PAUSE:
        ch->paused = p == 1;
        // Sets the flag on this node and suspends every playing channel in its subtree.
        if (p == 1) forEachBelow(node, [&](ObjectNode* n) { pauseOne(e, n, now); });
        else {
            // a sound below a group that is still paused, or that is paused itself, stays paused
            int rc = 0;
            // Resuming stops at the first error, which ends the engine.
            forEachBelow(node, [&](ObjectNode* n) {
                if (rc == 0) rc = resumeOne(e, n);
            });
            if (rc < 0) return rc;
        }
        return 0;
    case OP_STOP: opStop(*ch, p, now); return 0;
    case OP_VOLUME:
        // An immediate volume also sets both targets. It is pushed to every buffer below, since
        // group volumes multiply into their descendants.
        ch->volume = ch->previousTarget = ch->fadeTarget = p;
        applyVolumeBelow(node);
        return 0;
    case OP_VOLUME_TARGET:
        // Only the targets change; the following play request uses them for its fade.
        ch->previousTarget = ch->fadeTarget;
        ch->fadeTarget = p;
        return 0;
    case OP_LOOP_COUNT: if (loaded) ch->loopsLeft = static_cast<uint32_t>(p); return 0;
    case OP_LOOP_END:
        // The loop end is capped at the duration.
        if (loaded) ch->loopEnd = static_cast<int32_t>(std::min<int64_t>(p, static_cast<int64_t>(ch->duration)));
        return 0;
    case OP_START_POSITION:
        // A negative start position is kept as it is. A non-negative one at or past the duration
        // becomes 0.
        if (loaded) ch->startPosition = static_cast<uint64_t>(std::max(p, 0)) < ch->duration || p < 0 ? p : 0;
        return 0;
    case OP_LOOP_START:
        // The loop start must lie in 0 .. duration - 1, otherwise it becomes 0.
        if (loaded) ch->loopStart = p >= 0 && static_cast<uint64_t>(p) < ch->duration ? p : 0;
        return 0;
    case OP_PAN:
        if (loaded) {
            ch->pan = p;
            platform::setSoundBufferPan(ch->buffer, panToHundredths(p));
        }
        return 0;
    case OP_FREQUENCY:
        if (loaded) {
            ch->frequency = p;
            platform::setSoundBufferFrequency(ch->buffer, frequencyOf(ch->format.sampleRate, p));
        }
        return 0;
    case OP_UNLOAD:
        if (loaded) {
            // With the name cleared, a later play without a load does nothing.
            ch->fileName.clear();
            silenceAndRelease(*ch);
        }
        return 0;
    default: return 0;                      // OP_NOP and unknown operations
    }
}

void runFade(ObjectNode* node, SoundChannel& ch, uint32_t now, uint32_t sinceLastTick, bool enginePaused) {
    if (ch.suspended || enginePaused) {
        ch.fadeStartTime += sinceLastTick;  // paused time does not count
        return;
    }
    // The elapsed time is a signed 32-bit difference, so it stays small across clock wraparound.
    // Example: start 0, slope 262 (256 over 1000 ms), 500 ms later gives 0 + 500 x 262 / 1024 =
    // 127.
    int64_t t = static_cast<int32_t>(now - ch.fadeStartTime);
    int64_t v = ch.fadeStartVolume + t * ch.fadeSlope / 1024;
    if (ch.fadeTime <= 0) v = ch.fadeTarget;   // no fade: the target at this very tick
    // The test follows the slope's direction. A zero slope counts as reached once v is at or below
    // the target.
    bool reached = ch.fadeSlope > 0 ? v >= ch.fadeTarget : v <= ch.fadeTarget;
    if (reached) {
        v = ch.fadeTarget;
        ch.fadeEndTime = now;
        ch.fadeEnded = true;
    }
    ch.volume = static_cast<int32_t>(v);
    applyVolume(ch, node);
    if (!ch.fadeEnded) return;
    ch.fadeEnded = false;
    // The end of a fade-in means playing. The end of a fade-out resets the volumes as opPlay's
    // fading-out case does and releases the channel to IDLE.
    if (ch.state == STATE_FADING_IN) {
        ch.state = STATE_PLAYING;
    } else {
        ch.volume = 256;
        ch.fadeStartVolume = 0;
        ch.fadeTarget = ch.previousTarget = 256;
        silenceAndRelease(ch);
    }
}

void trackPosition(SoundChannel& ch) {
    uint32_t cursor = platform::soundBufferCursor(ch.buffer);
    // Adds the cursor's advance since the last tick, with wraparound, to the played bytes. Only
    // this position count moves back at a loop; the audio data itself comes from refillHalf.
    if (ch.bufferBytes == 0 || ch.bytesPerSecond == 0) return;
    ch.playedBytes += (cursor + ch.bufferBytes - ch.lastCursor) % ch.bufferBytes;
    ch.lastCursor = cursor;
    int32_t endMs = ch.passLoopEnd ? ch.passLoopEnd : ch.loopEnd;
    // Example: a loop end of 3000 ms at 176400 bytes per second ends the pass at 529200 played
    // bytes.
    if (ch.playedBytes * 1000 / ch.bytesPerSecond < static_cast<uint64_t>(std::max(endMs, 0))) return;
    int32_t startMs = ch.passLoopStart ? ch.passLoopStart : ch.loopStart;
    ch.passLoopStart = ch.passLoopEnd = 0;
    ch.passesDone++;
    // The count is raised before the test, so loopLimit 0 never matches and the sound loops
    // without end.
    if (ch.passesDone == ch.loopLimit) {
        silenceAndRelease(ch);
        return;
    }
    // Playing continues from the pass's loop start, or from 0 when that start is not before
    // loopEnd.
    ch.playedBytes = msToBytes(ch, startMs < ch.loopEnd ? startMs : 0);
}

int refillIfDue(SoundChannel& ch) {
    uint32_t cursor = platform::soundBufferCursor(ch.buffer);
    uint32_t half = halfSize(ch);
    // Each half is written while the cursor plays the other. Example with a half of 88200:
    // halfState 1 and cursor 5000 refill bytes 88200 and up. The state then waits for the cursor
    // to reach the second half before the first is refilled.
    if (ch.halfState == 1 && cursor < half) {
        ch.halfState = 2;
        return refillHalf(ch, half);
    }
    if (ch.halfState == 2 && cursor >= half) {
        ch.halfState = 1;
        return refillHalf(ch, 0);
    }
    return 0;
}

// Every channel of the tree, parents first.
template <class F> void forEachChannel(core::Engine& e, F f) {
    // The sound tree's root node is included; nodes without a channel are skipped.
    forEachBelow(e.trees.roots[core::SOUND_TREE], [&](ObjectNode* n) {
        if (SoundChannel* ch = channelOf(n)) f(n, *ch);
    });
}

void threadMain(core::Engine* e) {
    SoundState& s = e->sound;
    platform::Clock clock;                  // the real clock: the thread only runs without the virtual one
    int rc = 0;
    // Each pass sleeps 3 ms while requests are pending and 20 ms otherwise. It then advances the
    // platform audio to the real clock and runs one tick; a negative result ends the loop.
    while (!e->host.stopRequested) {
        bool pending;
        {
            std::lock_guard<std::recursive_mutex> lock(e->host.engineLock);
            pending = s.head != s.tail;
        }
        platform::sleepMs(clock, pending ? BUSY_TICK_MS : IDLE_TICK_MS);
        uint32_t now = platform::nowMs(clock);
        platform::advanceAudio(e->platform, now);
        rc = soundTick(*e, now);
        if (rc < 0) break;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(e->host.engineLock);
        // Every channel is released under the lock before fatalCode and threadEnded are published.
        forEachChannel(*e, [](ObjectNode*, SoundChannel& ch) { silenceAndRelease(ch); });
    }
    if (rc < 0) s.fatalCode = rc;
    s.threadEnded = true;
}

}  // namespace

// ---- the arithmetic

int32_t volumeToHundredths(int64_t v) {
    // Example: 128 gives 4000 x log10(0.5), about -1204. The ROOT's volume 2 gives about -8428.
    // 256 and above clamp to 0.
    if (v <= 0) return platform::VOLUME_SILENT;
    double db = 4000.0 * std::log10(static_cast<double>(v) / 256.0);
    return static_cast<int32_t>(std::clamp(db, -10000.0, 0.0));
}

// Below the centre the result is negative and grows with the distance from the centre; above it
// the mirrored value is positive. Example: 128 gives -1204 and 384 gives +1204. 0 gives -10000,
// 512 gives +10000, and values out of range give 0.
int32_t panToHundredths(int32_t p) {
    if (p < 0 || p > 512) return 0;
    int32_t c = p <= 256 ? p : 512 - p;
    int32_t b = c == 0 ? -10000 : static_cast<int32_t>(std::clamp(4000.0 * std::log10(c / 256.0), -10000.0, 0.0));
    return p <= 256 ? b : -b;
}

uint32_t frequencyOf(uint32_t rate, int32_t r) {
    if (r < 0 || r > 512) r = 256;
    // The pitch is linear in r: 0 gives half the rate and 512 one and a half times it. Example:
    // rate 44100, r 384 gives 44100 + 128 x 22050 / 256 = 55125.
    return static_cast<uint32_t>(static_cast<int64_t>(rate) + (r - 256) * static_cast<int64_t>(rate / 2) / 256);
}

int32_t fadeSlope(int32_t difference, int32_t fadeTime) {
    // With no fade time, the difference x 1024 lets any elapsed millisecond reach the target.
    if (fadeTime <= 0) return difference * 1024;
    // Truncated toward zero: 256 over 1000 ms gives 262.
    return static_cast<int32_t>(static_cast<int64_t>(difference) * 1024 / fadeTime);
}

// ---- channels and volumes

SoundChannel* channelOf(ObjectNode* node) {
    // A null node, or a node whose release hook is another function, gives null.
    return node && node->release == releaseChannelPayload ? static_cast<SoundChannel*>(node->payload) : nullptr;
}

// Both callers attach it to a node they have just created. An allocation failure reports 100010
// and gives null.
SoundChannel* attachChannel(ObjectNode* node) {
    if (!node) return nullptr;
    SoundChannel* ch = new (std::nothrow) SoundChannel();
    if (!ch) {
        core::reportError(100010, 0);
        return nullptr;
    }
    node->payload = ch;
    node->release = releaseChannelPayload;
    return ch;
}

// A disabled channel gives 0. Otherwise each ancestor channel scales the volume by its own volume
// / 256, with a disabled ancestor counting as 0 and integer division at each step. Example: 200
// under a group at 128 gives 100.
int effectiveVolume(ObjectNode* node) {
    SoundChannel* ch = channelOf(node);
    if (!ch || !ch->enabled) return 0;
    int64_t v = ch->volume;
    for (ObjectNode* p = node->parent; p; p = p->parent) {
        SoundChannel* a = channelOf(p);
        if (!a) continue;
        v = v * (a->enabled ? a->volume : 0) / 256;
    }
    return static_cast<int>(v);
}

void applyVolume(SoundChannel& ch, ObjectNode* node) {
    // Nothing is set without a buffer.
    if (ch.buffer) platform::setSoundBufferVolume(ch.buffer, volumeToHundredths(effectiveVolume(node)));
}

void applyVolumeBelow(ObjectNode* node) {
    forEachBelow(node, [](ObjectNode* n) {
        if (SoundChannel* ch = channelOf(n)) applyVolume(*ch, n);
    });
}

// ---- the tick

int soundTick(core::Engine& e, uint32_t now) {
    SoundState& s = e.sound;
    core::HostState& h = e.host;
    // The whole tick runs under engineLock, so posters, SOUND_INFO and the commands' tree changes
    // wait for it.
    std::lock_guard<std::recursive_mutex> lock(h.engineLock);
    ObjectNode* root = e.trees.roots[core::SOUND_TREE];
    if (!root) return 0;
    // The first tick counts 0 ms. Later ticks use an unsigned difference, which stays right across
    // wraparound.
    uint32_t sinceLast = s.tickedOnce ? now - s.lastTickMs : 0;
    s.tickedOnce = true;
    s.lastTickMs = now;

    // 1. focus: with keep-running off, everything pauses while window 0 is open and inactive
    bool focusLost = !h.runWhileInactive && h.windows[0].open && !h.windows[0].active;
    // A focus pause suspends channels without setting their paused flags. Resuming then brings
    // back only what neither the script nor a group has paused.
    if (focusLost && !s.pausedForFocus) {
        s.pausedForFocus = true;
        forEachChannel(e, [&](ObjectNode* n, SoundChannel&) { pauseOne(e, n, now); });
    } else if (!focusLost && s.pausedForFocus) {
        s.pausedForFocus = false;
        int rc = 0;
        forEachChannel(e, [&](ObjectNode* n, SoundChannel&) {
            if (rc == 0) rc = resumeOne(e, n);
        });
        if (rc < 0) return rc;
    }

    // 2. requests
    while (s.head != s.tail) {
        SoundRequest& r = s.queue[s.head];
        int rc = runRequest(e, r, now);
        if (rc < 0) return rc;
        if (rc == RETRY) break;
        r.node = nullptr;
        r.done = 1;
        s.head = (s.head + 1) % QUEUE_SIZE;
    }

    // 3.-5. fades, position tracking and refills
    const bool stopping = h.stopRequested != 0;
    int rc = 0;
    forEachChannel(e, [&](ObjectNode* n, SoundChannel& ch) {
        if (rc < 0) return;
        if (stopping) {
            // While the host stops, every channel is released instead of advanced.
            silenceAndRelease(ch);
            return;
        }
        uint8_t st = ch.state;
        if (st == STATE_FADING_IN || st == STATE_FADING_OUT) runFade(n, ch, now, sinceLast, s.pausedForFocus);
        // The fade may have just released the channel, and tracking may release it too at the loop
        // limit, so the state is checked again before each step.
        if (!isPlaying(ch) || ch.suspended) return;
        trackPosition(ch);
        if (!isPlaying(ch)) return;
        rc = refillIfDue(ch);
    });
    return rc;
}

// ---- start and end

int startSound(core::Engine& e, const std::string& wavPath) {
    SoundState& s = e.sound;
    // Switch 0 leaves sound off. A failed open returns 1 only when sound is required.
    if (!s.soundEnabled) return 0;
    std::string reason;
    if (platform::openAudio(e.platform, wavPath, reason) < 0) {
        std::string line = "sound off: ";
        line += reason;
        devtools::appendDebugLog(line, false);
        return s.soundEnabled == 2 ? 1 : 0;
    }
    s.driven = e.platform.clock.virtualMode;
    s.threadEnded = false;
    s.started = true;
    // the nearly silent looping ROOT keeps the output running
    ObjectNode* rootNode = core::createObject(e.trees.roots[core::SOUND_TREE], "ROOT", false, SILENT_SOUND_ID);
    // The ROOT is built in memory, as silentSource marks. Its one-space name keeps it from
    // counting as unloaded. Volume 2, load and play are queued in that order and run by the first
    // tick.
    if (SoundChannel* ch = attachChannel(rootNode)) {
        ch->silentSource = true;
        ch->sourceKind = SOURCE_WAV;
        ch->fileName.assign(1, ' ');
        postRequest(e, rootNode, OP_VOLUME, 2);
        postRequest(e, rootNode, OP_LOAD, 0, " ");
        postRequest(e, rootNode, OP_PLAY, 0);
    }
    if (s.driven) {
        // The first driven tick is due at once; pollSound and the waits run it.
        s.nextTickMs = platform::nowMs(e.platform.clock);
        return 0;
    }
    if (platform::sys.startThread(s.thread, [p = &e] { threadMain(p); }) < 0) {
        s.threadEnded = true;               // no thread: the game runs without sound
        devtools::appendDebugLog("sound off: the sound thread could not be started", false);
    }
    return 0;
}

void stopSound(core::Engine& e) {
    SoundState& s = e.sound;
    if (!s.started) return;
    if (s.thread.joinable()) {
        // stopRequested is raised only so that the thread leaves, then restored. Stopping the
        // sound alone thus does not stop the host.
        uint8_t old = e.host.stopRequested.exchange(1);
        s.thread.join();
        e.host.stopRequested = old;
    } else {
        std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
        // In driven mode, or without a thread, the channels are released here.
        forEachChannel(e, [](ObjectNode*, SoundChannel& ch) { silenceAndRelease(ch); });
    }
    s.threadEnded = true;
    s.started = false;
    platform::closeAudio(e.platform);
}

bool soundActive(core::Engine& e) { return e.sound.started && !e.sound.threadEnded; }

void pollSound(core::Engine& e) {
    SoundState& s = e.sound;
    if (s.started && s.driven && !s.threadEnded) {
        uint32_t now = platform::nowMs(e.platform.clock);
        // Each due tick runs at its own scheduled time, so the tick times depend only on the
        // virtual clock. Example: with now 100, next 90 and no requests, the tick runs at 90 and
        // the next is scheduled at 110.
        while (static_cast<int32_t>(now - s.nextTickMs) >= 0) {
            platform::advanceAudio(e.platform, s.nextTickMs);
            int rc = soundTick(e, s.nextTickMs);
            if (rc < 0) {
                s.fatalCode = rc;
                s.threadEnded = true;
                break;
            }
            s.nextTickMs += s.head != s.tail ? BUSY_TICK_MS : IDLE_TICK_MS;
        }
        // After catching up, the audio is advanced to the current time.
        platform::advanceAudio(e.platform, now);
    }
    // The exchange takes the code once, so the message appears only once.
    int code = s.fatalCode.exchange(0);
    if (code < 0) {
        std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
        forEachChannel(e, [](ObjectNode*, SoundChannel& ch) { silenceAndRelease(ch); });
        platform::messageBox(e.platform, "DEBUG Message", errorText(code), platform::Buttons::OK);
        e.host.stopRequested = 1;
        e.errors.stopDialogShown = true;    // the run ends as one stopped by an error
    }
}

// ---- posting

int postRequest(core::Engine& e, ObjectNode* node, uint8_t op, int32_t parameter, const std::string& name) {
    SoundState& s = e.sound;
    int index;
    {
        std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
        // One slot always stays empty to tell a full queue from an empty one, so at most 1023
        // requests wait. A full queue returns what the report of 110200 returns.
        if ((s.tail + 1) % QUEUE_SIZE == s.head) return core::reportError(110200, 0);
        index = static_cast<int>(s.tail);
        SoundRequest& r = s.queue[s.tail];
        r.node = node;
        r.op = op;
        r.parameter = parameter;
        // Only loads keep a name.
        r.name = op == OP_LOAD ? name : std::string();
        // done is cleared under the lock before the tail moves past the slot.
        r.done = 0;
        s.tail = (s.tail + 1) % QUEUE_SIZE;
    }
    return index;
}

namespace {

// Waits until done() holds or the sound thread has ended. Without a thread (the virtual clock)
// the tick runs here, at the time the script sees.
template <typename Done>
void waitForSound(core::Engine& e, Done done) {
    SoundState& s = e.sound;
    platform::Clock real;
    // When driven, no thread would ever empty the queue, so each pass runs a tick at the current
    // virtual time. With a thread, it polls every millisecond.
    while (!done() && !s.threadEnded) {
        if (s.driven) {
            uint32_t now = platform::nowMs(e.platform.clock);
            platform::advanceAudio(e.platform, now);
            int rc = soundTick(e, now);
            // A tick error ends the engine just as in pollSound, which later shows the message.
            if (rc < 0) {
                s.fatalCode = rc;
                s.threadEnded = true;
            }
        } else {
            platform::sleepMs(real, 1);
        }
    }
}

}  // namespace

void waitRequestDone(core::Engine& e, int index) {
    // A negative index, as after a full queue, returns at once.
    if (index < 0 || index >= QUEUE_SIZE) return;
    SoundState& s = e.sound;
    waitForSound(e, [&] { return s.queue[index].done != 0; });
}

void waitChannelIdle(core::Engine& e, SoundChannel* ch) {
    if (!ch) return;
    // state is atomic, so the threaded wait reads it without the lock.
    waitForSound(e, [&] { return ch->state == STATE_IDLE; });
}

void dropNodeRequests(core::Engine& e, ObjectNode* node) {
    SoundState& s = e.sound;
    std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
    // The requests stay queued and complete as no-ops, since runRequest finds no channel for a
    // null node. The recursive mutex lets deleteSound call this while already holding the lock.
    for (uint32_t i = s.head; i != s.tail; i = (i + 1) % QUEUE_SIZE)
        if (s.queue[i].node == node) s.queue[i].node = nullptr;
}

std::string errorText(int code) {
    // The shown number is the negated code. Several codes share one message, and -1045's text
    // carries no number.
    const int n = -code;
    auto numbered = [&](const char* text) { return "エラー番号：" + std::to_string(n) + "\n\n" + text; };
    switch (code) {
    case -1: case -310: case -330: case -410: case -430: case -1010: return numbered("サウンドバッファがありませんでした。");
    case -110: case -120: case -440: return numbered("サウンド再生エラーです。");
    case -320: case -340: case -420: return numbered("サウンド再生位置取得エラーです。");
    case -1020: return numbered("ファイルが開けませんでした。");
    case -1030: return numbered("oggファイルとして正しく認識できませんでした。");
    case -1040: return numbered("シークできないoggファイルでした。");
    case -1045: return "複数曲連結OGGには対応していません。";
    case -1050: return numbered("oggファイルの詳細を取得できませんでした。");
    case -1060: case -1080: return numbered("DirectSoundバッファエラーです。");
    case -1070: case -1090: return numbered("DirectSoundバッファが確保できませんでした。");
    case -1120: return numbered("DirectSoundバッファ作成エラーです。");
    case -2010: case -3010: return numbered("oggファイルを正しく開けませんでした。");
    case -2020: case -3020: return numbered("oggファイルをシークできませんでした。");
    case -3030: return numbered("サウンドバッファに書き込みできませんでした。");
    case -3040: return numbered("サウンドバッファをロックできませんでした。");
    case -3050: return numbered("サウンドバッファをアンロックできませんでした。");
    case -90001: case -90002: return numbered("oggデコードエラーです。");
    default:
        return numbered("サウンド関係で内部エラーが発生しました。処理を停止します。\n\n"
                        "このエラーが発生した場合、宜しければエラー番号と一緒に\n"
                        "システム制作者までご報告いただけますと非常に助かります。");
    }
}

}  // namespace sound
