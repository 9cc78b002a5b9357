// The command definition file ztbin\ztc.zbn, the handler table and the 28 range-check kinds.
//
// File layout (little-endian): 8 bytes not read, u32 commandCount, 4 bytes not read, then per
// command a NUL-terminated name, u8 argCount and per argument a NUL-terminated name, u8 valueType,
// u8 rangeCheck; then 37 NUL-terminated errno texts and the 256-byte key variable map.
#include "script/commands.h"

#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "script/runtimeLocal.h"

namespace script {

namespace {

constexpr size_t HEADER_SIZE = 16;          // bytes before the first command entry
constexpr size_t COUNT_OFFSET = 8;          // u32 commandCount
constexpr size_t MIN_COMMAND_SIZE = 2;      // an empty name's NUL and argCount
constexpr size_t MIN_ARGUMENT_SIZE = 3;     // an empty name's NUL, valueType, rangeCheck

// Bounds of kinds 3..23, by kind.
struct RangeBounds {
    int32_t min, max;
};
constexpr RangeBounds FIXED_BOUNDS[24] = {
    {0, 0},    {0, 0},    {0, 0},    {0, 1},    {0, 2},    {0, 3},    {1, 3},    {0, 4},
    {0, 8},    {1, 8},    {0, 15},   {0, 18},   {0, 256},  {1, 256},  {0, 512},  {0, 1024},
    {1, 1024}, {128, 1024}, {0, 2048}, {1, 2048}, {0, 8192}, {1, 8192}, {16, 8192}, {128, 8192},
};
static_assert(FIXED_BOUNDS[8].max == 8 && FIXED_BOUNDS[23].min == 128);

// Low 32 bits of v within min..max, compared as an unsigned difference from the minimum.
bool inLow32(int64_t v, int64_t min, int64_t max) {
    uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(v));
    return low - static_cast<uint32_t>(min) <= static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
}

}  // namespace

int defaultHandler() { return core::reportError(900050, 1); }

namespace {

// Fills the tables from the image; false when a count, name or field runs past the end.
bool parseDefinitions(CommandState& st, ByteReader& in) {
    uint32_t count = readU32(in.data + COUNT_OFFSET);
    in.pos = HEADER_SIZE;
    if (count > in.remaining() / MIN_COMMAND_SIZE) return false;
    st.commands.resize(count);
    for (uint32_t k = 0; k < count; k++) {
        CommandDefinition& c = st.commands[k];
        c.name = in.text();
        c.argCount = in.u8();
        c.firstArgument = static_cast<uint32_t>(st.arguments.size());
        if (in.bad || c.argCount > in.remaining() / MIN_ARGUMENT_SIZE) return false;
        for (int j = 0; j < c.argCount; j++) {
            ArgumentDefinition a;
            a.name = in.text();
            a.valueType = in.u8();
            a.rangeCheck = in.u8();
            if (in.bad) return false;
            st.arguments.push_back(a);
        }
    }
    for (const char*& t : st.errnoTexts) {
        t = in.text();
        if (in.bad) return false;
    }
    const uint8_t* map = in.bytes(KEY_MAP_SIZE);
    if (!map) return false;
    std::memcpy(st.keyVariableMap, map, KEY_MAP_SIZE);
    return true;
}

void clearDefinitions(CommandState& st) {
    st.loaded = false;
    st.commands.clear();
    st.arguments.clear();
    for (const char*& t : st.errnoTexts) t = "";
}

}  // namespace

// On any failure the tables are left empty, so no lookup can reach a half-read command.
int loadCommandDefinitions() {
    CommandState& st = core::engine().commands;
    clearDefinitions(st);
    fs::ResourceLookup lookup;
    if (fs::loadResource(lookup, COMMAND_FILE) < 0) return -1;
    st.definitionFile = std::move(lookup.data);
    size_t size = lookup.size > 0 ? static_cast<size_t>(lookup.size) : 0;
    ByteReader in(st.definitionFile.get(), size);
    bool ok;
    try {
        ok = size >= HEADER_SIZE && parseDefinitions(st, in);
    } catch (const std::bad_alloc&) {
        clearDefinitions(st);
        return core::reportError(100010, 1);
    }
    if (!ok) {
        clearDefinitions(st);
        return core::reportError(104010, 1, COMMAND_FILE);
    }
    st.loaded = true;
    return 0;
}

int setCommandHandler(int number, CommandHandler handler) {
    if (number < 0 || number >= COMMAND_COUNT) return -1;
    core::engine().commands.handlers[static_cast<size_t>(number)] = handler ? handler : defaultHandler;
    return 0;
}

CommandHandler boundHandler(int number) {
    const CommandState& st = core::engine().commands;
    if (number < 0 || number >= COMMAND_COUNT || static_cast<size_t>(number) >= st.commands.size())
        return defaultHandler;
    return st.handlers[static_cast<size_t>(number)];
}

const char* commandName(int number) {
    const CommandState& st = core::engine().commands;
    if (number < 0 || static_cast<size_t>(number) >= st.commands.size()) return "";
    return st.commands[static_cast<size_t>(number)].name;
}

const ArgumentDefinition* argumentDefinition(int number, int argId) {
    const CommandState& st = core::engine().commands;
    if (number < 0 || static_cast<size_t>(number) >= st.commands.size()) return nullptr;
    const CommandDefinition& c = st.commands[static_cast<size_t>(number)];
    if (argId < 0 || argId >= c.argCount) return nullptr;
    return &st.arguments[c.firstArgument + static_cast<uint32_t>(argId)];
}

const char* argumentName(int number, int argId) {
    const ArgumentDefinition* a = argumentDefinition(number, argId);
    return a ? a->name : "";
}

const char* errnoText(int index) {
    if (index < 0 || index >= ERRNO_TEXT_COUNT) return "";
    const char* t = core::engine().commands.errnoTexts[index];
    return t ? t : "";
}

int checkRange(int number, int argId, int kind, int64_t v) {
    if (kind <= 0 || kind > MAX_RANGE_CHECK) return 0;
    const char* cmd = commandName(number);
    const char* arg = argumentName(number, argId);
    switch (kind) {
    case 1:
        return v >= 0 ? 0 : core::reportScriptError(101010, 1, cmd, arg, v, 0);
    case 2:
        return v >= 1 ? 0 : core::reportScriptError(101010, 1, cmd, arg, v, 1);
    case 24:
        return inLow32(v, -1, 16777215) ? 0 : core::reportScriptError(101020, 1, cmd, arg, v);
    case 25:
        return inLow32(v, 0, 16777215) ? 0 : core::reportScriptError(101030, 1, cmd, arg, v);
    case 26:
    case 27: {
        const core::WindowRecord& w0 = core::engine().host.windows[0];
        int64_t max = static_cast<int64_t>(kind == 26 ? w0.width : w0.height) - 1;
        return inLow32(v, 0, max) ? 0 : core::reportScriptError(101000, 1, cmd, arg, v, 0, max);
    }
    case 28:
        if (v < 0) return core::reportScriptError(101220, 1, cmd, arg, v);
        if (v >= 4) return core::reportScriptError(101210, 1, cmd, arg, v, 3);
        return 0;
    default: {
        const RangeBounds& b = FIXED_BOUNDS[kind];
        return inLow32(v, b.min, b.max) ? 0 : core::reportScriptError(101000, 1, cmd, arg, v, b.min, b.max);
    }
    }
}

}  // namespace script
