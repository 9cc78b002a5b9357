// System variables by name: the numbers below 1000 that the engine computes on every read, as
// scripts write them ("$pi", "$paramInt[1]"). Numbered families ("$keyCounter12") and plain
// numbers ("$276") reach every other number.
#include <cstring>

#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

namespace {

// Resolves the names scripts use for system variables to their numbers, and turns numbers back
// into names. findSystemVariable tries three forms in turn: an exact entry of NAMED, then a family
// prefix followed by a decimal index, then bare digits below FIRST_USER_VARIABLE.
// systemVariableName runs the same tables in reverse, preferring a NAMED name, then prefix plus
// offset, then the bare number. Both read only the two constant tables, so a row added to either
// is seen by both lookups.
constexpr uint8_t I = VAR_INT, R = VAR_REAL, S = VAR_STR;
// Goes in the index-limit slot of a NAMED row, where the other rows hold 0 or 1.
constexpr uint8_t INDIRECT = 9;             // indirect variables: a reference, then the referenced indexes

// Rows are number, name without '$', type, writable flag and index limit, in the order
// findSystemVariable fills a SystemVariable. Numbers skip values such as 8 and 16..47; those are
// reachable only as bare digits. Lookups are linear and take the first match, so names must stay
// unique.
constexpr SystemVariable NAMED[] = {
    {0, "localTime", I, false, 1},          // [0] year, [1] month .. [7] ms; [8..15] the start-up time stamp
    {1, "timer", I, false, 1},              // [0] millisecond clock, [1..4] game timers
    {2, "osVersion", I, false, 0},
    {3, "directXVersion", I, false, 0},
    {4, "soundOn", I, false, 0},
    {5, "memoryTotal", I, false, 0},
    {6, "memoryLoad", I, false, 0},
    {7, "memoryFree", I, false, 0},
    {9, "gameFolderReadOnly", I, false, 0},
    {10, "pi", R, false, 0},
    {11, "developmentMode", I, false, 0},
    {12, "commandArg", S, false, 1},
    {13, "configValue", I, false, 1},
    {14, "fileList", S, false, 1},
    {15, "fileListCount", I, true, 0},
    {48, "loopPass", I, false, 0},
    {49, "lastSystemVariable", I, false, 0},
    {50, "indirectInt", I, true, INDIRECT},
    {51, "indirectReal", R, true, INDIRECT},
    {52, "indirectStr", S, false, INDIRECT},
    {53, "paramInt", I, true, 1},
    {54, "paramReal", R, true, 1},
    {55, "paramStr", S, false, 1},
    {56, "paramGiven", I, false, 1},
    {57, "paramIntCount", I, false, 0},
    {58, "paramRealCount", I, false, 0},
    {59, "paramStrCount", I, false, 0},
    {60, "resultInt", I, false, 1},
    {61, "resultReal", R, false, 1},
    {62, "resultStr", S, false, 1},
    {63, "resultGiven", I, false, 1},
    {64, "resultIntCount", I, false, 0},
    {65, "resultRealCount", I, false, 0},
    {66, "resultStrCount", I, false, 0},
    {67, "taskInt", I, false, 1},
    {68, "taskReal", R, false, 1},
    {69, "taskStr", S, false, 1},
    {70, "indirectType", I, false, INDIRECT},
    {103, "gameFolder", S, false, 0},
    {104, "currentFolder", S, false, 0},
    {105, "saveFolder", S, false, 0},
    {106, "appDataFolder", S, false, 0},
    {107, "documentsFolder", S, false, 0},
    {108, "formatNumber", I, false, 0},
    {109, "frameCounter", I, false, 0},
    {110, "passCounter", I, false, 0},
    {111, "gameTime", I, false, 0},
    {113, "gpuActive", I, false, 0},
    {114, "screenDepth", I, false, 0},
    {115, "screenWidth", I, false, 0},
    {116, "screenHeight", I, false, 0},
    {117, "maximizeRequest", I, true, 0},
    {118, "minimizeRequest", I, true, 0},
    {119, "closeRequest", I, true, 0},
    {120, "captionDoubleClick", I, true, 0},
    {121, "userConfigValue", I, false, 0},
    {122, "textBuffer", S, false, 0},
    {123, "textKinds", S, false, 0},
    {124, "projectValue", I, false, 0},
    {125, "taskName", S, false, 0},
    {126, "taskCount", I, false, 0},
    {127, "charOf", S, false, 1},
    {128, "cgPrefix", S, false, 0},
    {129, "soundPrefix", S, false, 0},
    {130, "taskPrefix", S, false, 0},
    {131, "menuPrefix", S, false, 0},
    {132, "menuCommand", I, true, 0},
    {133, "mouseX", I, false, 0},
    {134, "mouseX0", I, false, 0},
    {135, "mouseX1", I, false, 0},
    {136, "mouseX2", I, false, 0},
    {137, "mouseX3", I, false, 0},
    {138, "mouseY", I, false, 0},
    {139, "mouseY0", I, false, 0},
    {140, "mouseY1", I, false, 0},
    {141, "mouseY2", I, false, 0},
    {142, "mouseY3", I, false, 0},
    {144, "keyRaw", I, true, 1},
    {145, "lastKeyDown", I, true, 0},
    {146, "lastMouseButton", I, true, 0},
    {546, "joystickConnected", I, false, 1},   // [j] 1 when joystick j answered this frame
    {547, "joystickCount", I, false, 0},
};

// Numbered families: name + decimal k = number first + k.
struct Family {
    // Matched literally against the start of the name; the decimal index must follow directly.
    const char* prefix;
    // Number of index 0; index k maps to first + k.
    uint16_t first;
    // Indexes 0..count-1 are valid; keyCounter has count 129, so "keyCounter128" is 275 and
    // "keyCounter129" is rejected.
    uint16_t count;
    // Also decides writability when a number in this range is written as bare digits.
    bool writable;
    // Copied into the result only for the prefixed form; bare digits get MAX_DIMENSIONS instead.
    uint8_t maxIndexes;
};
// The five ranges cover 147..545 with no gap or overlap. NAMED is searched first, so the exact
// name "joystickCount" never reaches the longer prefix "joystickCounter".
constexpr Family FAMILIES[] = {
    {"keyCounter", 147, 129, true, 0},      // 147..275: counter of key-map slot k
    {"keyPresses", 281, 129, true, 0},      // 281..409: press count of key-map slot k (409 write only)
    {"keyMap", 415, 131, false, 0},         // 415..545: the key map byte itself
    {"joystickCounter", 276, 5, true, 1},   // 276..280: group g [36 m + k]: counter of key k of joystick g + 5 m
    {"joystickPresses", 410, 5, true, 1},   // 410..414: the same for the press counts
};

// Accepts one to three digits with no leading zero, so 0..999 only. "007", "1000", "" and "-1"
// fail, and out is left untouched on failure.
bool parseDecimal(std::string_view s, int& out) {
    // The three-digit limit also keeps v far from int overflow.
    if (s.empty() || s.size() > 3 || (s.size() > 1 && s[0] == '0')) return false;
    int v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    out = v;
    return true;
}

}  // namespace

// Returns true and fills out on a match. The name is expected without its '$', since parseDecimal
// rejects any non-digit.
bool findSystemVariable(std::string_view name, SystemVariable& out) {
    for (const SystemVariable& v : NAMED) {
        if (name == v.name) {
            out = v;
            return true;
        }
    }
    // Shared by the family and bare-number steps; a failed family parse leaves it for the next
    // try.
    int k = 0;
    for (const Family& f : FAMILIES) {
        size_t n = std::strlen(f.prefix);
        // Example: "keyCounter12" gives k = 12 and number 147 + 12 = 159. "keyMap130" passes since
        // the count is 131.
        if (name.size() > n && name.substr(0, n) == f.prefix && parseDecimal(name.substr(n), k) && k < f.count) {
            // The name stored is the prefix alone, and the type is always VAR_INT.
            out = {static_cast<uint16_t>(f.first + k), f.prefix, VAR_INT, f.writable, f.maxIndexes};
            return true;
        }
    }
    // Bare digits come after the prefixes, so "10" gives the NAMED row of 10 (pi, a real), not an
    // integer.
    if (parseDecimal(name, k) && k < FIRST_USER_VARIABLE) {
        for (const SystemVariable& v : NAMED) {
            if (v.number == k) {
                out = v;
                return true;
            }
        }
        // Numbers outside every family, such as 20, stay read-only. 276 falls in joystickCounter
        // and comes out writable.
        bool familyWritable = false;
        for (const Family& f : FAMILIES)
            if (k >= f.first && k < f.first + f.count) familyWritable = f.writable;
        // An empty name marks a number that was reached only by digits.
        out = {static_cast<uint16_t>(k), "", VAR_INT, familyWritable, MAX_DIMENSIONS};
        return true;
    }
    // Reached for unknown names, numbers at or above FIRST_USER_VARIABLE, and digit strings
    // parseDecimal refuses.
    return false;
}

// Never fails. 10 gives "$pi", 159 gives "$keyCounter12", and 20 gives "$20". NAMED wins when a
// number appears in both tables.
std::string systemVariableName(int number) {
    for (const SystemVariable& v : NAMED)
        if (v.number == number) return std::string("$") + v.name;
    // The offset is printed without leading zeros, the form findSystemVariable's prefix step
    // accepts.
    for (const Family& f : FAMILIES)
        if (number >= f.first && number < f.first + f.count)
            return std::string("$") + f.prefix + std::to_string(number - f.first);
    std::string name = "$";
    return name += std::to_string(number);
}

}  // namespace ztcom
