// The compiled project files: the project header ztt.zbn, the script list ztt_list.zbn, the labels
// ztl.zbn, the runtime configuration ztcfg.zbn and the compiled scripts ztt%05d.zbn. Scripts load
// on first use (descrambled, bound to their handlers, constant jump and call labels resolved) and
// stay loaded, with their file images, for the rest of the run. Every count, size and offset is
// checked against the file; a malformed file reports 104010 naming it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "script/commands.h"
#include "script/eval.h"

namespace script {

struct TaskRecord;

constexpr int PROJECT_FORMAT = 555;         // format number of ztt.zbn
constexpr size_t PROJECT_KEY_CHECK_AT = 16; // ztt.zbn: an optional u32 after the header, the script key's check
constexpr int LABEL_BUCKETS = 256;          // by the top byte of the name's hash
constexpr int DESCRIPTOR_SIZE = 12;         // bytes of one argument descriptor
constexpr size_t INSTRUCTION_SIZE = 4;      // bytes of one instruction: command, argCount, u16 packedCounts
constexpr uint32_t RESOLVED_LABEL_BASE = 1u << 28;  // GOTO: a length >= this is base + label index
constexpr int MAX_TITLE_SIZE = 128;         // bytes of the window title
constexpr int MIN_GAME_WIDTH = 128, MAX_GAME_WIDTH = 8192;
constexpr int MIN_GAME_HEIGHT = 16, MAX_GAME_HEIGHT = 8192;
constexpr int GOTO_COMMAND = 42;            // constant labels resolved at load time
constexpr int GOSUB_COMMAND = 43;
constexpr int LET_COMMAND = 53;             // assignments bound to their forms at load time
constexpr int CONDITION_COMMANDS[2] = {44, 11};  // IF, ELSE_IF: conditions bound to their forms at load time

constexpr const char* PROJECT_FILE = "ztbin\\ztt.zbn";
constexpr const char* SCRIPT_LIST_FILE = "ztbin\\ztt_list.zbn";
constexpr const char* LABEL_FILE = "ztbin\\ztl.zbn";
constexpr const char* CONFIG_FILE = "ztbin\\ztcfg.zbn";
// Compiled scripts: "ztbin\ztt%05d.zbn" with the script number.

// The check of a script key that the compiler writes after the project header: the CRC-32 of the
// key's four bytes, most significant first. A game whose identifier gives another key was compiled
// for another identifier (its scripts would not descramble); the key itself is not stored.
uint32_t scriptKeyCheck(uint32_t scriptKey);

// ---- argument descriptors (12 bytes in the descriptor section)
inline uint8_t descriptorArgId(const uint8_t* d) { return d[0]; }
inline uint8_t descriptorExprType(const uint8_t* d) { return d[2]; }
inline uint8_t descriptorSubKind(const uint8_t* d) { return d[3]; }
inline uint32_t descriptorLength(const uint8_t* d) {
    return d[4] | d[5] << 8 | d[6] << 16 | static_cast<uint32_t>(d[7]) << 24;
}
inline uint32_t descriptorOffset(const uint8_t* d) {
    return d[8] | d[9] << 8 | d[10] << 16 | static_cast<uint32_t>(d[11]) << 24;
}
// GOSUB label descriptors: bytes 2..3 hold the label index resolved at load time (0 = look up the name).
inline uint16_t descriptorCallLabel(const uint8_t* d) { return static_cast<uint16_t>(d[2] | d[3] << 8); }

// ---- packedCounts of an instruction (GOSUB parameters, RETURN results)
inline int packedIntCount(uint16_t p) { return (p >> 3) & 31; }
inline int packedStringCount(uint16_t p) { return (p >> 9) & 31; }
inline int packedRealCount(uint16_t p) { return (p & 7) * 4 + (p >> 14); }

// One loaded script. The pointers point into `image`, which is kept for the run.
struct ScriptRecord {
    platform::Buffer image;                 // the file, sections descrambled in place
    int32_t instructionCount = 0;
    const uint8_t* instructions = nullptr;  // 4 bytes per instruction: command, argCount, packedCounts
    std::vector<CommandHandler> pauseHandlers;    // the pause wrapper, per instruction
    std::vector<CommandHandler> commandHandlers;  // the bound command handler, per instruction
    CommandHandler* handlerTables[2] = {};  // [0] pauseHandlers, [1] commandHandlers
    std::vector<uint16_t> packedCounts;
    std::vector<uint8_t> argCounts;
    std::vector<uint8_t*> descriptors;      // per instruction, its first descriptor
    uint8_t* argumentData = nullptr;
    uint32_t argumentDataSize = 0;
    std::vector<int32_t> lineNumbers;       // source line per instruction
    ScriptForms forms;                      // argument code decoded at load time (the argument fetch's fast path)
};

struct Label {
    std::string name;
    uint32_t hash = 0;                      // murmurHash2 of the name
    uint32_t targetInstruction = 0;
    uint16_t targetScript = 0;
    uint8_t ifDepth = 0;                    // block depths at the label
    uint8_t loopDepth = 0;
};

// The switches of ztcfg.zbn that have no other home yet.
struct RuntimeConfig {
    uint8_t developmentMode = 0;            // error dialog "Edit", corner check, instruction counter
    uint8_t soundEnabled = 1;               // 0 = no sound
    uint8_t resizableFrame = 0;             // resizable window frame
    uint8_t borderlessPopup = 0;            // borderless popup window
    uint8_t reserved = 0;                   // kept, not used
    int32_t textureWidthLimit = 0;          // GPU texture size limits; 0 = not set yet
    int32_t textureHeightLimit = 0;
};

struct ScriptState {
    // ---- per game: loaded once at start-up
    uint32_t scriptCount = 0;
    bool listLoaded = false;
    std::vector<std::string> scriptSourceNames;   // by script number
    std::vector<uint32_t> listValues;             // by list position
    std::vector<std::unique_ptr<ScriptRecord>> scripts;  // by script number; null until loaded
    std::vector<Label> labels;
    uint32_t labelBucketStart[LABEL_BUCKETS] = {};
    RuntimeConfig config;
};

// ---- project files (each 0, or -1 after the error was reported)
int loadProjectHeader();                    // format 555 else 105000; allocates the variable table
int loadScriptList();                       // 901030 for an entry numbered at or beyond scriptCount
int loadLabels();
// Game size (0 x 0 = the screen size), title (empty -> " ", over 128 bytes -> 901000), extension
// orders, switches; a size out of range or threadedFrameLoop not 0/1 -> 901020. Nothing is stored
// unless the whole file is valid.
int loadRuntimeConfiguration();

// ---- scripts
// 1 when script n is (now) loaded; 0 when it cannot be (reported: 901030 for n outside the list,
// the file layer's error, or 104010 for a malformed file). Never half loaded.
int ensureScriptLoaded(int64_t n);
// Loads script n and points the task at it; 0, or -1 with the task unchanged.
int useScript(TaskRecord& task, int64_t n);
int64_t findLabel(const char* name, size_t length);   // label index, or -1
const char* scriptSourceName(int64_t n);    // "" for a number outside the list

}  // namespace script
