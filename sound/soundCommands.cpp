// The sound commands: SOUND_SET (89) creates, loads and controls a sound or group, SOUND_DELETE
// (90) deletes one with everything below it, SOUND_INFO (91) reads one value into a variable.
// Names are resolved in the sound tree with its default prefix; a name ending in '/' is a group.
// The commands reach the sound thread only through the request queue and under engineLock.
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "fs/fs.h"
#include "script/commands.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/variables.h"
#include "sound/soundLocal.h"

namespace sound {

namespace {

using core::ObjectNode;

constexpr int SOUND_SET = 89, SOUND_DELETE = 90, SOUND_INFO = 91;
enum SetArg : int {
    S_NAME = 0, S_ENABLED = 1, S_FILE = 2, S_PLAY = 3, S_PAUSE = 4, S_FADE = 5, S_START = 6, S_LOOP_START = 7,
    S_LOOP_END = 8, S_LOOP_COUNT = 9, S_VOLUME = 10, S_PAN = 11, S_FREQUENCY = 12, S_NOP = 13,
};
constexpr int I_RESULT = 23;

script::EvalState& ev() { return core::engine().eval; }
int slotOf(int argId) { return script::argSlot(argId); }
int64_t argInt(int slot) { return ev().argInt[slot]; }
int32_t argInt32(int argId) { return static_cast<int32_t>(argInt(slotOf(argId))); }
std::string_view argText(int slot) {
    const script::EvalState& st = ev();
    return std::string_view(st.argStr[slot].get(), static_cast<size_t>(st.argStrLength[slot]));
}

// The node named by argument 0: its path and kind (1 group, 0 sound), or -1 after a path report.
int soundPath(std::string& path) {
    core::Engine& e = core::engine();
    int slot = slotOf(S_NAME);
    return core::resolveObjectPath(path, slot ? argText(slot) : std::string_view(), e.trees.prefixes[core::SOUND_TREE],
                                   false);
}

ObjectNode* findSound(const std::string& path, int kind) {
    return core::findObject(core::engine().trees.roots[core::SOUND_TREE], path,
                            kind == 1 ? core::FIND_GROUP : core::FIND_LEAF);
}

void postAndWait(core::Engine& e, ObjectNode* node, uint8_t op, int32_t parameter, const std::string& name = {}) {
    waitRequestDone(e, postRequest(e, node, op, parameter, name));
}

// Unloads the channel of `node` and waits until it is idle.
void unloadAndWait(core::Engine& e, ObjectNode* node) {
    SoundChannel* ch = channelOf(node);
    if (!ch) return;
    postRequest(e, node, OP_UNLOAD, 0);
    waitChannelIdle(e, ch);
}

// SOUND_SET step 3: unload what the channel holds, resolve the file, load it. 0 go on, 1 the file
// was not found (the command ends without effect), -1 after a report.
int loadFile(core::Engine& e, ObjectNode* node, SoundChannel* ch, std::string_view file) {
    if (ch->state != STATE_IDLE) unloadAndWait(e, node);
    fs::ResourceLookup lookup;
    std::string resolved;
    int rc = fs::resolveResourceName(lookup, resolved, file, fs::SOUND_KIND);
    if (rc < 0) return -1;
    if (rc == 1) return 1;
    uint8_t kind = fs::hasExtension(resolved, ".wav") ? SOURCE_WAV : fs::hasExtension(resolved, ".ogg") ? SOURCE_OGG : 0;
    if (!kind) return core::reportError(100030, 0, script::commandName(SOUND_SET), resolved);
    {
        std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
        ch->sourceKind = kind;
    }
    postAndWait(e, node, OP_LOAD, 0, resolved);
    return 0;
}

// SOUND_SET (89)
int cmdSoundSet() {
    if (script::fetchArguments(SOUND_SET) < 0) return -1;
    core::Engine& e = core::engine();
    if (!soundActive(e)) return 0;
    std::string path;
    const int kind = soundPath(path);
    if (kind < 0) return -1;
    const int fileSlot = slotOf(S_FILE);
    ObjectNode* node = findSound(path, kind);
    if (!node) {
        if (kind == 1 && fileSlot) return core::reportError(101292, 0, script::commandName(SOUND_SET));
        if (kind == 0 && !fileSlot) return 0;
        // the sound thread walks the tree in its tick: the tree changes under the lock
        std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
        node = core::createObject(e.trees.roots[core::SOUND_TREE], path, kind == 1, 0);
        if (!node) return -1;
        if (!attachChannel(node)) return -1;
    }
    SoundChannel* ch = channelOf(node);
    if (!ch) return 0;
    if (fileSlot) {
        int rc = loadFile(e, node, ch, argText(fileSlot));
        if (rc != 0) return rc < 0 ? -1 : 0;
    }
    if (slotOf(S_ENABLED)) {
        int32_t volume;
        {
            std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
            ch->enabled = argInt32(S_ENABLED) != 0;
            volume = ch->volume;
        }
        postRequest(e, node, OP_VOLUME, volume);
    }
    if (slotOf(S_START)) postRequest(e, node, OP_START_POSITION, argInt32(S_START));
    if (slotOf(S_LOOP_START)) postRequest(e, node, OP_LOOP_START, argInt32(S_LOOP_START));
    if (slotOf(S_LOOP_END)) postRequest(e, node, OP_LOOP_END, argInt32(S_LOOP_END));
    if (slotOf(S_LOOP_COUNT)) {
        {
            std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
            ch->loopLimit = static_cast<uint32_t>(argInt32(S_LOOP_COUNT));
        }
        postRequest(e, node, OP_LOOP_COUNT, argInt32(S_LOOP_COUNT));
    }
    if (slotOf(S_PAN)) postRequest(e, node, OP_PAN, argInt32(S_PAN));
    if (slotOf(S_FREQUENCY)) postRequest(e, node, OP_FREQUENCY, argInt32(S_FREQUENCY));
    if (slotOf(S_NOP)) postRequest(e, node, OP_NOP, argInt32(S_NOP));
    if (slotOf(S_VOLUME)) postRequest(e, node, slotOf(S_PLAY) ? OP_VOLUME_TARGET : OP_VOLUME, argInt32(S_VOLUME));
    const int32_t fade = slotOf(S_FADE) ? argInt32(S_FADE) : 0;
    if (slotOf(S_PLAY)) {
        if (argInt32(S_PLAY) == 1) postAndWait(e, node, OP_PLAY, fade);
        else postRequest(e, node, OP_STOP, fade);
    }
    if (slotOf(S_PAUSE)) postAndWait(e, node, OP_PAUSE, argInt32(S_PAUSE) == 1 ? 1 : 0);
    return 0;
}

// SOUND_DELETE (90)
int cmdSoundDelete() {
    if (script::fetchArguments(SOUND_DELETE) < 0) return -1;
    core::Engine& e = core::engine();
    std::string path;
    const int kind = soundPath(path);
    if (kind < 0) return -1;
    ObjectNode* node = findSound(path, kind);
    if (!node) return 0;
    deleteSound(e, node);
    return 0;
}

// The level under the play cursor of channel `which` (0 first, 1 second; mono gives the first), -1
// when it cannot be read. engineLock held.
int64_t levelAt(SoundChannel& ch, int which) {
    const WaveFormat& f = ch.format;
    if (!ch.buffer || f.channels < 1 || f.channels > 2 || (f.bitsPerSample != 8 && f.bitsPerSample != 16)) return -1;
    uint32_t cursor = platform::soundBufferCursor(ch.buffer);
    platform::LockedRegion r;
    if (platform::lockSoundBuffer(ch.buffer, cursor, f.blockAlign, r) < 0) return -1;
    int64_t level = -1;
    if (r.size1 >= f.blockAlign) {
        int side = f.channels == 2 ? which : 0;
        const uint8_t* p = r.part1 + side * f.bitsPerSample / 8;
        level = f.bitsPerSample == 16 ? std::abs(static_cast<int>(static_cast<int16_t>(p[0] | (p[1] << 8))))
                                      : std::abs(static_cast<int>(p[0]) - 128);
    }
    platform::unlockSoundBuffer(ch.buffer);
    return level;
}

// SOUND_INFO (91)
int cmdSoundInfo() {
    if (script::fetchArguments(SOUND_INFO) < 0) return -1;
    core::Engine& e = core::engine();
    std::string path;
    const int kind = soundPath(path);
    if (kind < 0) return -1;
    const int resultSlot = slotOf(I_RESULT);
    if (!resultSlot) return 0;
    const script::ResultTarget target = script::resultTarget(resultSlot);
    const int32_t varNo = target.varNo;
    const int64_t element = target.element;
    const uint8_t varType = script::variableTypeOf(varNo);
    auto number = [&](int64_t v) { return script::storeIntResult(varNo, element, v); };
    auto text = [&](std::string_view s) { return script::storeTextResult(varNo, element, s.data(), s.size()); };

    ObjectNode* node = findSound(path, kind);
    SoundChannel* ch = channelOf(node);
    if (!ch) {
        if (varType == script::VAR_STRING) return text("");
        if (varType == script::VAR_REAL) return script::storeRealResult(varNo, element, 0.0);
        return number(0);
    }
    std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
    // the first of 1..7 present decides
    for (int id = 1; id <= 7; id++) {
        if (!slotOf(id)) continue;
        switch (id) {
        case 1: return number(ch->sourceKind != SOURCE_NONE && !ch->fileName.empty() ? 1 : 0);
        case 2: return number(ch->enabled);
        case 3: return number(ch->state >= STATE_FADING_IN ? 1 : 0);
        case 4: return number(ch->paused);
        case 5: return number(ch->volume);
        case 6: return number(ch->pan);
        default: return number(ch->frequency);
        }
    }
    // otherwise every one present is stored in turn, the last one remaining
    static constexpr int ORDER[] = {9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    int rc = 0;
    for (int id : ORDER) {
        if (!slotOf(id)) continue;
        switch (id) {
        case 9: rc = number(ch->sourceKind); break;
        case 8: rc = text(ch->fileName); break;
        case 10: rc = number(ch->startPosition); break;
        case 11: rc = number(ch->loopStart); break;
        case 12: rc = number(ch->loopEnd); break;
        case 13: rc = number(ch->loopLimit); break;
        case 14: rc = number(ch->passesDone); break;
        case 15:
            if (ch->bytesPerSecond) rc = number(static_cast<int64_t>(ch->playedBytes * 1000 / ch->bytesPerSecond));
            else if (varType == script::VAR_STRING) rc = core::reportError(101140, 0, script::commandName(SOUND_INFO));
            else rc = number(0);
            break;
        case 16: rc = number(static_cast<int64_t>(ch->duration)); break;
        case 17: rc = number(ch->format.channels); break;
        case 18: rc = number(ch->format.bitsPerSample); break;
        case 19: rc = number(ch->format.sampleRate); break;
        case 20: rc = number(levelAt(*ch, 0)); break;
        case 21: rc = number(levelAt(*ch, 1)); break;
        default: rc = number(ch->dataForm); break;
        }
        if (rc < 0) return -1;
    }
    return 0;
}

}  // namespace

void deleteSound(core::Engine& e, ObjectNode* node) {
    // every channel below is unloaded first; requests still queued for the nodes lose their node
    // under the lock, so the sound thread never reaches freed memory
    std::vector<ObjectNode*> nodes;
    std::vector<ObjectNode*> stack{node};
    while (!stack.empty()) {
        ObjectNode* n = stack.back();
        stack.pop_back();
        nodes.push_back(n);
        for (ObjectNode* c = n->firstChild; c; c = c->nextSibling) stack.push_back(c);
    }
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) unloadAndWait(e, *it);
    std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
    for (ObjectNode* n : nodes) dropNodeRequests(e, n);
    core::deleteSubtree(node);
}

void registerSoundCommands(std::array<int (*)(), 121>& handlers) {
    handlers[SOUND_SET] = cmdSoundSet;
    handlers[SOUND_DELETE] = cmdSoundDelete;
    handlers[SOUND_INFO] = cmdSoundInfo;
}

}  // namespace sound
