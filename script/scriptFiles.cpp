// The project header, the script list, the label table and the runtime configuration. Each file is
// read whole; every count is compared with what the file can hold before anything is allocated.
//
// ztt.zbn: 4 bytes, u32 format (555), u32 variableCount, u32 projectValue; then, from our compiler,
//   u32 scriptKeyCheck of the key it scrambled the scripts with (absent in a 16-byte header).
// ztt_list.zbn: 8 bytes, u32 scriptCount, then per script u32 number, u32 L, L name bytes,
//   16 bytes, u32 listValue.
// ztl.zbn: 8 bytes, u32 labelCount, 256 x u32 bucket starts, then per label u8 L, L name bytes,
//   u32 hash, u32 targetInstruction, u16 targetScript, u8 ifDepth, u8 loopDepth.
// ztcfg.zbn: see loadRuntimeConfiguration.
#include "script/scriptFiles.h"

#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "script/runtimeLocal.h"
#include "script/tasks.h"
#include "script/variables.h"

namespace script {

namespace {

constexpr size_t PROJECT_HEADER_SIZE = 16;
constexpr size_t LIST_HEADER_SIZE = 12;
constexpr size_t MIN_LIST_ENTRY_SIZE = 28;  // an entry with an empty name
constexpr size_t LIST_ENTRY_UNREAD = 16;    // bytes between the name and listValue
constexpr size_t LABEL_HEADER_SIZE = 12 + 4 * LABEL_BUCKETS;
constexpr size_t MIN_LABEL_SIZE = 13;       // a label with an empty name

// Runtime configuration offsets.
constexpr size_t CFG_WIDTH = 16, CFG_HEIGHT = 20, CFG_SHOW = 24, CFG_IMAGE_ORDER = 28, CFG_SOUND_ORDER = 36,
                 CFG_THREADED = 40, CFG_DEVELOPMENT = 44, CFG_SOUND = 48, CFG_RESIZABLE = 52,
                 CFG_BORDERLESS = 56, CFG_RESERVED = 60, CFG_LOOSE_UNPACKED = 64, CFG_LOOSE_PACKED = 68,
                 CFG_CODE_PAGE = 72, CFG_TITLE_LENGTH = 76, CFG_TITLE = 78;

// Reads a whole file; size 0 when the read failed (reported by the file layer).
int readWhole(const char* name, fs::ResourceLookup& lookup, size_t& size) {
    size = 0;
    if (fs::loadResource(lookup, name) < 0) return -1;
    size = lookup.size > 0 ? static_cast<size_t>(lookup.size) : 0;
    return 0;
}

// The smallest of 256, 512, 1024, 2048 that holds `extent`, else 4096.
int32_t textureLimitFor(int32_t extent) {
    for (int32_t s = 256; s <= 2048; s *= 2)
        if (s >= extent) return s;
    return 4096;
}

}  // namespace

uint32_t scriptKeyCheck(uint32_t scriptKey) {
    const uint8_t key[4] = {uint8_t(scriptKey >> 24), uint8_t(scriptKey >> 16), uint8_t(scriptKey >> 8), uint8_t(scriptKey)};
    return fs::crc32(key, sizeof key);
}

int loadProjectHeader() {
    core::Engine& e = core::engine();
    fs::ResourceLookup lookup;
    size_t size;
    if (readWhole(PROJECT_FILE, lookup, size) < 0) return -1;
    const uint8_t* d = lookup.data.get();
    if (size < PROJECT_HEADER_SIZE) return core::reportError(104010, 1, PROJECT_FILE);
    if (readU32(d + 4) != PROJECT_FORMAT) return core::reportError(105000, 1);
    // scripts scrambled for another identifier would only read as damaged: say what is wrong
    if (size >= PROJECT_KEY_CHECK_AT + 4 && readU32(d + PROJECT_KEY_CHECK_AT) != scriptKeyCheck(e.host.scriptKey))
        return core::reportError(104020, 1, e.host.gameId);
    e.variables.projectValue = readU32(d + 12);
    return allocateVariableTable(readU32(d + 8));
}

int loadScriptList() {
    core::Engine& e = core::engine();
    ScriptState& ss = e.scripts;
    ss.listLoaded = false;
    ss.scriptCount = 0;
    ss.scripts.clear();
    ss.scriptSourceNames.clear();
    ss.listValues.clear();
    fs::ResourceLookup lookup;
    size_t size;
    if (readWhole(SCRIPT_LIST_FILE, lookup, size) < 0) return -1;
    if (size < LIST_HEADER_SIZE) return core::reportError(104010, 1, SCRIPT_LIST_FILE);
    ByteReader in(lookup.data.get(), size, LIST_HEADER_SIZE);
    uint32_t count = readU32(in.data + 8);
    if (count > in.remaining() / MIN_LIST_ENTRY_SIZE) return core::reportError(104010, 1, SCRIPT_LIST_FILE);
    try {
        ss.scripts.resize(count);
        ss.scriptSourceNames.resize(count);
        ss.listValues.resize(count);
        for (uint32_t k = 0; k < count; k++) {
            uint32_t number = in.u32();
            uint32_t length = in.u32();
            const uint8_t* name = in.bytes(length);
            in.bytes(LIST_ENTRY_UNREAD);
            uint32_t value = in.u32();
            if (in.bad || number >= count) {
                ss.scripts.clear();
                ss.scriptSourceNames.clear();
                ss.listValues.clear();
                return in.bad ? core::reportError(104010, 1, SCRIPT_LIST_FILE) : core::reportError(901030, 1);
            }
            ss.scriptSourceNames[number].assign(reinterpret_cast<const char*>(name), length);
            ss.listValues[k] = value;
        }
    } catch (const std::bad_alloc&) {
        ss.scripts.clear();
        ss.scriptSourceNames.clear();
        ss.listValues.clear();
        return core::reportError(100010, 1);
    }
    ss.scriptCount = count;
    ss.listLoaded = true;
    e.errors.locationHook = currentScriptLocation;
    return 0;
}

int loadLabels() {
    ScriptState& ss = core::engine().scripts;
    ss.labels.clear();
    for (uint32_t& b : ss.labelBucketStart) b = 0;
    fs::ResourceLookup lookup;
    size_t size;
    if (readWhole(LABEL_FILE, lookup, size) < 0) return -1;
    if (size < LABEL_HEADER_SIZE) return core::reportError(104010, 1, LABEL_FILE);
    ByteReader in(lookup.data.get(), size, 8);
    uint32_t count = in.u32();
    for (uint32_t& b : ss.labelBucketStart) b = in.u32();
    ss.labelBucketStart[0] = 0;
    if (count > in.remaining() / MIN_LABEL_SIZE) return core::reportError(104010, 1, LABEL_FILE);
    try {
        ss.labels.resize(count);
        for (Label& l : ss.labels) {
            uint8_t length = in.u8();
            const uint8_t* name = in.bytes(length);
            l.hash = in.u32();
            l.targetInstruction = in.u32();
            l.targetScript = in.u16();
            l.ifDepth = in.u8();
            l.loopDepth = in.u8();
            if (in.bad) {
                ss.labels.clear();
                return core::reportError(104010, 1, LABEL_FILE);
            }
            l.name.assign(reinterpret_cast<const char*>(name), length);
        }
    } catch (const std::bad_alloc&) {
        ss.labels.clear();
        return core::reportError(100010, 1);
    }
    return 0;
}

// ztcfg.zbn: 16 bytes, i32 width, i32 height, i32 showAtStart, 7 image extension codes + 1 byte,
// 2 sound extension codes + 2 bytes, i32 threadedFrameLoop, i32 developmentMode, i32 sound,
// i32 resizable, i32 borderless, i32 kept, i32 looseOverrideUnpacked, i32 looseOverridePackaged,
// u32 game code page (932 or 936; 0, from a compiler that did not record it: 936), u16 title length
// T, T title bytes. Switches keep their low byte.
int loadRuntimeConfiguration() {
    core::Engine& e = core::engine();
    fs::ResourceLookup lookup;
    size_t size;
    if (readWhole(CONFIG_FILE, lookup, size) < 0) return -1;
    const uint8_t* d = lookup.data.get();
    if (size < CFG_TITLE) return core::reportError(104010, 1, CONFIG_FILE);
    size_t titleLength = readU16(d + CFG_TITLE_LENGTH);
    if (titleLength > size - CFG_TITLE) return core::reportError(104010, 1, CONFIG_FILE);

    int32_t width = readI32(d + CFG_WIDTH), height = readI32(d + CFG_HEIGHT);
    if (width == 0 && height == 0) {
        width = e.host.screen.width;
        height = e.host.screen.height;
    } else if (width < MIN_GAME_WIDTH || width > MAX_GAME_WIDTH || height < MIN_GAME_HEIGHT || height > MAX_GAME_HEIGHT) {
        return core::reportError(901020, 1);
    }
    if (titleLength > MAX_TITLE_SIZE) return core::reportError(901000, 1);
    int32_t threaded = readI32(d + CFG_THREADED);
    if (threaded != 0 && threaded != 1) return core::reportError(901020, 1);
    uint32_t codePage = readU32(d + CFG_CODE_PAGE);
    if (codePage == 0) codePage = fs::DEFAULT_GAME_CODE_PAGE;
    if (!fs::isGameCodePage(static_cast<int>(codePage))) return core::reportError(901020, 1);

    e.host.gameWidth = width;
    e.host.gameHeight = height;
    e.host.windows[0].showAtStart = d[CFG_SHOW];
    e.host.threadedFrameLoop = static_cast<uint8_t>(threaded);
    e.host.gameCodePage = static_cast<int>(codePage);
    if (titleLength == 0) e.host.gameTitle.assign(1, ' ');   // an empty title becomes one space
    else e.host.gameTitle.assign(reinterpret_cast<const char*>(d + CFG_TITLE), titleLength);
    std::memcpy(e.fs.imageExtensionOrder, d + CFG_IMAGE_ORDER, sizeof e.fs.imageExtensionOrder);
    std::memcpy(e.fs.soundExtensionOrder, d + CFG_SOUND_ORDER, sizeof e.fs.soundExtensionOrder);
    e.fs.looseOverrideUnpacked = d[CFG_LOOSE_UNPACKED];
    e.fs.looseOverridePackaged = d[CFG_LOOSE_PACKED];
    RuntimeConfig& c = e.scripts.config;
    c.developmentMode = d[CFG_DEVELOPMENT];
    c.soundEnabled = d[CFG_SOUND];
    c.resizableFrame = d[CFG_RESIZABLE];
    c.borderlessPopup = d[CFG_BORDERLESS];
    c.reserved = d[CFG_RESERVED];
    if (c.textureWidthLimit == 0) c.textureWidthLimit = textureLimitFor(width);
    if (c.textureHeightLimit == 0) c.textureHeightLimit = textureLimitFor(height);
    return 0;
}

int64_t findLabel(const char* name, size_t length) {
    const ScriptState& ss = core::engine().scripts;
    uint32_t hash = fs::murmurHash2(name, length);
    // From the bucket's start to the end of the table, not only to the end of the bucket.
    for (size_t i = ss.labelBucketStart[hash >> 24]; i < ss.labels.size(); i++) {
        const Label& l = ss.labels[i];
        if (l.hash == hash && l.name.size() == length && std::memcmp(l.name.data(), name, length) == 0)
            return static_cast<int64_t>(i);
    }
    return -1;
}

const char* scriptSourceName(int64_t n) {
    const ScriptState& ss = core::engine().scripts;
    if (n < 0 || static_cast<uint64_t>(n) >= ss.scriptSourceNames.size()) return "";
    return ss.scriptSourceNames[static_cast<size_t>(n)].c_str();
}

}  // namespace script
