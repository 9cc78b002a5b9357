// System variables 0..999: computed on every read from the state of their owners. Numbers whose
// owner keeps no state yet (memory figures, sound) read 0; an index outside a variable's range
// reads 0 or "" (a joystick number outside 0..15 is reported). Writable numbers store into their
// owner.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "script/eval.h"
#include "script/runtimeLocal.h"
#include "script/variables.h"

namespace script {

namespace {

constexpr double PI = 3.141592653589793;
constexpr int MAX_TIME_INDEX = 15;          // variable 0: 0..7 now, 8..15 the start-up stamp
constexpr int KEY_MAP_FIRST = 415, KEY_MAP_LAST = 545;
constexpr int MOUSE_X_FIRST = 133, MOUSE_Y_FIRST = 138;   // windows 0, 0, 1, 2, 3
constexpr int KEY_RAW = 144, LAST_KEY_DOWN = 145, LAST_MOUSE_BUTTON = 146;
constexpr int KEY_COUNTER_FIRST = 147, KEY_COUNTER_LAST = 275;   // keyCounter of keyVariableMap[n - 147]
constexpr int KEY_PRESSES_FIRST = 281, KEY_PRESSES_READ_LAST = 408, KEY_PRESSES_WRITE_LAST = 409;
constexpr int JOY_COUNTER_FIRST = 276, JOY_PRESSES_FIRST = 410, JOY_GROUPS = 5;   // 276..280, 410..414
constexpr int JOY_CONNECTED = 546, JOY_COUNT = 547;

// The pseudo-key that key-map slot `slot` (0..255) names.
int mappedKey(int slot) { return core::engine().commands.keyVariableMap[slot]; }

// A joystick group variable's element: group g (0..4) with index 36 * m + k reaches key k of
// joystick g + 5 * m, so the five groups cover all 16 joysticks. -1 (after a 101000 report naming
// the joystick range) for a joystick outside the table or a negative index.
int joystickKeyOf(int number, int group, int64_t index) {
    // The index picks both the joystick and its key. With C = JOYSTICK_KEY_COUNT, group 2 and
    // index C + 3 reach joystick 2 + 5 * 1 = 7, key 3. A negative index gives joystick -1 so that
    // it is reported rather than wrapped.
    const int64_t joystick = index >= 0 ? group + JOY_GROUPS * (index / input::JOYSTICK_KEY_COUNT) : -1;
    if (joystick < 0 || joystick >= input::MAX_JOYSTICKS) {
        char name[16];
        std::snprintf(name, sizeof name, "$%d", number);
        // The report names the variable as "$<number>" and shows the computed joystick against the
        // range 0..MAX_JOYSTICKS - 1; a negative index shows as -1.
        core::reportScriptError(101000, 1, name, "joystick", joystick, 0, input::MAX_JOYSTICKS - 1);
        return -1;
    }
    // Each joystick owns a block of JOYSTICK_KEY_COUNT pseudo-keys starting at JOYSTICK_KEY_FIRST,
    // so the key of joystick 7, key 3 is FIRST + 7 * C + 3.
    return input::JOYSTICK_KEY_FIRST + input::JOYSTICK_KEY_COUNT * static_cast<int>(joystick) +
           static_cast<int>(index % input::JOYSTICK_KEY_COUNT);
}

// Input variables 144..547; `handled` false for other numbers.
int64_t readInputVariable(int number, int64_t index, bool& handled) {
    const input::InputState& in = core::engine().input;
    handled = true;
    // An index outside the raw key table reads 0 without a report, unlike the joystick variables.
    if (number == KEY_RAW) return index >= 0 && index < input::KEY_STATE_TABLE_SIZE ? in.keyState[index] : 0;
    if (number == LAST_KEY_DOWN) return in.lastKeyDown;
    if (number == LAST_MOUSE_BUTTON) return in.lastMouseButton;
    // The index is ignored here: the variable number alone picks the key-map slot. For example,
    // 150 reads keyCounter[keyVariableMap[3]]. The mapped key itself is not range-checked at this
    // point.
    if (number >= KEY_COUNTER_FIRST && number <= KEY_COUNTER_LAST) return in.keyCounter[mappedKey(number - KEY_COUNTER_FIRST)];
    if (number >= KEY_PRESSES_FIRST && number <= KEY_PRESSES_READ_LAST)
        return in.keyPressCount[mappedKey(number - KEY_PRESSES_FIRST)];
    // A joystick that is out of range has already been reported by joystickKeyOf and reads 0.
    if (number >= JOY_COUNTER_FIRST && number < JOY_COUNTER_FIRST + JOY_GROUPS) {
        int key = joystickKeyOf(number, number - JOY_COUNTER_FIRST, index);
        return key < 0 ? 0 : in.keyCounter[key];
    }
    if (number >= JOY_PRESSES_FIRST && number < JOY_PRESSES_FIRST + JOY_GROUPS) {
        int key = joystickKeyOf(number, number - JOY_PRESSES_FIRST, index);
        return key < 0 ? 0 : in.keyPressCount[key];
    }
    if (number == JOY_CONNECTED) {
        // $joystickConnected takes the joystick number directly as its index and reports under its
        // own name.
        if (index < 0 || index >= input::MAX_JOYSTICKS) {
            core::reportScriptError(101000, 1, "$joystickConnected", "joystick", index, 0, input::MAX_JOYSTICKS - 1);
            return 0;
        }
        return in.joystickConnected[index];
    }
    if (number == JOY_COUNT) return in.joystickCount;
    // Tells the caller no input variable matched, so it can fall back to its own default.
    handled = false;
    return 0;
}

// Writes of 144..414; `handled` false for other numbers.
int writeInputVariable(int number, int64_t element, int op, int64_t value, bool& handled) {
    input::InputState& in = core::engine().input;
    handled = true;
    // The result is cut to the low 8 bits of the key state byte. An element outside the table is
    // dropped with 0 and no report.
    if (number == KEY_RAW) {
        if (element >= 0 && element < input::KEY_STATE_TABLE_SIZE)
            in.keyState[element] = static_cast<uint8_t>(applyIntOperator(op, in.keyState[element], value));
        return 0;
    }
    if (number == LAST_KEY_DOWN) {
        in.lastKeyDown = static_cast<int32_t>(applyIntOperator(op, in.lastKeyDown, value));
        return 0;
    }
    if (number == LAST_MOUSE_BUTTON) {
        in.lastMouseButton = static_cast<int32_t>(applyIntOperator(op, in.lastMouseButton, value));
        return 0;
    }
    // The key and joystick tables collect their one int64 cell here, so the operator is applied in
    // a single place below.
    int64_t* target = nullptr;
    if (number >= KEY_COUNTER_FIRST && number <= KEY_COUNTER_LAST) {
        target = &in.keyCounter[mappedKey(number - KEY_COUNTER_FIRST)];
    } else if (number >= KEY_PRESSES_FIRST && number <= KEY_PRESSES_WRITE_LAST) {
        target = &in.keyPressCount[mappedKey(number - KEY_PRESSES_FIRST)];
    } else if (number >= JOY_COUNTER_FIRST && number < JOY_COUNTER_FIRST + JOY_GROUPS) {
        int key = joystickKeyOf(number, number - JOY_COUNTER_FIRST, element);
        // handled stays true, so the caller returns this -1 after the range report instead of
        // reporting 101150 as well.
        if (key < 0) return -1;
        target = &in.keyCounter[key];
    } else if (number >= JOY_PRESSES_FIRST && number < JOY_PRESSES_FIRST + JOY_GROUPS) {
        int key = joystickKeyOf(number, number - JOY_PRESSES_FIRST, element);
        if (key < 0) return -1;
        target = &in.keyPressCount[key];
    } else {
        handled = false;
        return 0;
    }
    *target = applyIntOperator(op, *target, value);
    return 0;
}

// The current call level's frame of the current task, or null.
const CallFrame* currentCallFrame() {
    const TaskRecord* t = core::engine().tasks.currentTask;
    // callDepth is bounds-checked before it indexes callFrames. The frame held there may still be
    // null, and that null is passed on.
    if (!t || t->callDepth < 0 || t->callDepth >= MAX_BLOCK_DEPTH) return nullptr;
    return t->callFrames[t->callDepth].get();
}

// The write paths reuse the same lookup. The frames belong to mutable engine state, so dropping
// const only undoes currentCallFrame's view.
CallFrame* currentCallFrameForWrite() { return const_cast<CallFrame*>(currentCallFrame()); }

// Parameter or result number `index` (1..count) of a block, by kind 0 integer, 1 real, 2 text.
bool parameterInRange(const ParameterBlock& b, int kind, int64_t index) {
    // Indexes are 1-based, and the block's own count is capped at MAX_TASK_PARAMS. With realCount
    // 3, kind 1 accepts 1..3 only.
    int count = kind == 0 ? b.intCount : kind == 1 ? b.realCount : b.textCount;
    return index >= 1 && index <= std::min(count, MAX_TASK_PARAMS);
}

int64_t parameterGiven(const ParameterBlock& b, int64_t index) {
    if (index < 1 || index > MAX_TASK_PARAMS) return 0;
    size_t i = static_cast<size_t>(index - 1);
    // An index counts as given when any of the three kinds covers it and flags it. For example,
    // index 2 with intCount 1, realCount 3 and realGiven[1] set gives 1.
    return (index <= b.intCount && b.intGiven[i]) || (index <= b.realCount && b.realGiven[i]) ||
           (index <= b.textCount && b.textGiven[i]);
}

int64_t localTimeField(int64_t index) {
    core::Engine& e = core::engine();
    if (index < 0 || index > MAX_TIME_INDEX) return 0;
    // Indexes 8..15 read the start-up stamp, which stores weekday before day. Index 10 (day) maps
    // through STAMP_FIELD[2] = 3 to the stamp's day slot.
    if (index >= 8) {
        // The stamp is kept in the order year, month, weekday, day, hour, minute, second, ms.
        constexpr int STAMP_FIELD[8] = {0, 1, 3, 2, 4, 5, 6, 7};
        return e.host.startTimeStamp[STAMP_FIELD[index - 8]];
    }
    // Indexes 0..7 read the clock anew on each call, so fields taken by separate reads can
    // straddle a change of second.
    platform::LocalTime t = platform::localTime(e.platform.clock);
    const int fields[8] = {t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second, t.millisecond};
    return fields[index];
}

int64_t mouseOf(int number, int first, bool x) {
    static_assert(core::MAX_WINDOWS == 4, "mouse variables cover windows 0..3");
    // 133 and 134 both read window 0, and 135..137 read windows 1..3. The mouse Y numbers 138..142
    // map the same way.
    int w = number - first - 1;             // first reads window 0 as well
    if (w < 0) w = 0;
    const core::WindowRecord& r = core::engine().host.windows[w];
    return x ? r.mouseX : r.mouseY;
}

// Writes text into out (cut on a character boundary); returns its length.
int putText(const char* text, size_t length, char* out, int size) {
    // Cuts to at most size - 1 bytes so the terminator fits. characterCut keeps a two-byte
    // character whole, which may leave fewer bytes.
    if (size <= 0) return 0;
    size_t n = characterCut(reinterpret_cast<const uint8_t*>(text), length, static_cast<size_t>(size - 1));
    std::memcpy(out, text, n);
    out[n] = '\0';
    return static_cast<int>(n);
}
int putText(const std::string& text, char* out, int size) { return putText(text.data(), text.size(), out, size); }

// An operating-system folder as a script text (game code page).
std::string folderText(const std::string& utf8) { return core::gameTextFromUtf8(utf8); }

std::string commandArgument(int64_t index) {
    const core::HostState& h = core::engine().host;
    // Index 0 is the module path, and 1..N are the original arguments in order. Any other index
    // gives an empty text.
    if (index == 0) return h.modulePath.empty() ? std::string() : folderText(h.modulePath);
    if (index < 1 || static_cast<uint64_t>(index) > h.options.originalArgs.size()) return {};
    return core::gameTextFromUtf8(h.options.originalArgs[static_cast<size_t>(index - 1)]);
}

}  // namespace

// Numbers not listed, including unknown ones, are integers. The writers use this to reject text
// variables with 101150.
uint8_t systemVariableType(int number) {
    switch (number) {
    case 10: case 51: case 54: case 61: case 68:
        return VAR_REAL;
    case 12: case 14: case 52: case 55: case 62: case 69: case 103: case 104: case 105: case 106:
    case 107: case 122: case 123: case 125: case 127: case 128: case 129: case 130: case 131:
        return VAR_STRING;
    default:
        return VAR_INT;
    }
}

int64_t readSystemInt(int number, int64_t index) {
    core::Engine& e = core::engine();
    const CallFrame* call = nullptr;
    switch (number) {
    case 0: return localTimeField(index);
    case 1:   // [0] the clock, [1]..[4] the game timers
        // Index 0 is the clock in milliseconds, and indexes 1..4 are game timers 0..3. Any other
        // index reads 0.
        if (index == 0) return platform::nowMs(e.platform.clock);
        return index >= 1 && index <= 4 ? core::gameTimerElapsed(e.host, static_cast<int>(index - 1), platform::nowMs(e.platform.clock)) : 0;
    // Reads the same value as variable 1 with index 1.
    case 111: return core::gameTimerElapsed(e.host, 0, platform::nowMs(e.platform.clock));
    case 2: return e.host.osVersionCode;
    case 9: return e.host.gameFolderReadOnly;
    case 11: return e.scripts.config.developmentMode;
    case 13: return e.config.saveFolderMode;
    case 15: return e.input.fileListCount;
    case 48: return innermostLoopPass(e.tasks.currentTask);
    case 49: return 999;
    case 53: case 56: case 57: case 58: case 59:
    case 60: case 63: case 64: case 65: case 66:
        // All the call-frame variables read 0 when the task has no frame at its current call
        // level.
        call = currentCallFrame();
        if (!call) return 0;
        switch (number) {
        // The index is 1-based, so 53 with index 1 reads ints[0]. An index beyond the received
        // integer count reads 0.
        case 53: return parameterInRange(call->received, 0, index) ? call->received.ints[index - 1] : 0;
        case 56: return parameterGiven(call->received, index);
        case 57: return call->received.intCount;
        case 58: return call->received.realCount;
        case 59: return call->received.textCount;
        case 60: return parameterInRange(call->returned, 0, index) ? call->returned.ints[index - 1] : 0;
        case 63: return parameterGiven(call->returned, index);
        case 64: return call->returned.intCount;
        case 65: return call->returned.realCount;
        default: return call->returned.textCount;
        }
    case 67: {
        const TaskRecord* t = e.tasks.currentTask;
        // Task parameters are bounded only by MAX_TASK_PARAMS, not by a count, so unset slots read
        // whatever they hold.
        return t && index >= 1 && index <= MAX_TASK_PARAMS ? t->taskIntParams[index - 1] : 0;
    }
    // The same value as PROJECT_FORMAT.
    case 108: return 555;
    case 109: return static_cast<int64_t>(e.host.frameCounter);
    case 110: return static_cast<int64_t>(e.host.schedulerPassCounter);
    case 114: return e.host.screen.bitsPerPixel;
    case 115: return e.host.screen.width;
    case 116: return e.host.screen.height;
    case 117: return e.host.maximizeRequest;
    case 118: return e.host.minimizeRequest;
    case 119: return e.host.closeRequested;
    case 120: return e.host.captionDoubleClicked;
    case 121: return e.config.scriptReadableSwitch;
    case 124: return e.variables.projectValue;
    case 126: {
        // Reads 0 until the task tree's root exists.
        const core::ObjectNode* root = e.trees.roots[core::TASK_TREE];
        return root ? root->childCount : 0;
    }
    case 132: return e.host.pendingWindowMenuCommand;
    default: break;
    }
    // Numbers the switch did not handle are tried as ranges next. Key-map numbers 415..545 return
    // keyVariableMap[number - 415] directly and ignore the index.
    if (number >= MOUSE_X_FIRST && number < MOUSE_X_FIRST + 5) return mouseOf(number, MOUSE_X_FIRST, true);
    if (number >= MOUSE_Y_FIRST && number < MOUSE_Y_FIRST + 5) return mouseOf(number, MOUSE_Y_FIRST, false);
    if (number >= KEY_MAP_FIRST && number <= KEY_MAP_LAST) return e.commands.keyVariableMap[number - KEY_MAP_FIRST];
    bool handled = false;
    const int64_t v = readInputVariable(number, index, handled);
    return handled ? v : 0;                 // 3..7, 113, 548..999: no owner
}

double readSystemReal(int number, int64_t index) {
    switch (number) {
    case 10: return PI;
    case 54: case 61: {
        const CallFrame* call = currentCallFrame();
        if (!call) return 0.0;
        const ParameterBlock& b = number == 54 ? call->received : call->returned;
        return parameterInRange(b, 1, index) ? b.reals[index - 1] : 0.0;
    }
    case 68: {
        const TaskRecord* t = core::engine().tasks.currentTask;
        return t && index >= 1 && index <= MAX_TASK_PARAMS ? t->taskRealParams[index - 1] : 0.0;
    }
    default: return 0.0;
    }
}

int readSystemString(int number, int64_t index, char* out, int size) {
    // Clearing the text first means every early return of 0 leaves an empty text.
    if (size > 0) out[0] = '\0';
    core::Engine& e = core::engine();
    switch (number) {
    case 12: return putText(commandArgument(index), out, size);
    case 14: {
        const input::InputState& v = e.input;
        // fileListCount is script-writable, so it is also capped by the list's real size before
        // indexing.
        uint64_t count = std::min<uint64_t>(v.fileListCount, v.fileList.size());
        // Unlike most texts, an index past the file list is reported (107010), and the report's
        // value is returned.
        if (index < 0 || static_cast<uint64_t>(index) >= count) return core::reportScriptError(107010, 1);
        return putText(v.fileList[static_cast<size_t>(index)], out, size);
    }
    case 55: case 62: {
        const CallFrame* call = currentCallFrame();
        if (!call) return 0;
        const ParameterBlock& b = number == 55 ? call->received : call->returned;
        return parameterInRange(b, 2, index) ? putText(b.texts[index - 1], out, size) : 0;
    }
    case 69: {
        const TaskRecord* t = e.tasks.currentTask;
        return t && index >= 1 && index <= MAX_TASK_PARAMS ? putText(t->taskStrParams[index - 1], out, size) : 0;
    }
    case 103: return putText(folderText(e.host.gameFolder), out, size);
    case 104: return putText(folderText(platform::currentDirectory()), out, size);
    case 105: return putText(e.config.saveFolder, out, size);
    case 106:
        return putText(folderText(e.config.appDataFolder.empty() ? platform::appDataFolder() : e.config.appDataFolder),
                       out, size);
    case 107:
        return putText(
            folderText(e.config.documentsFolder.empty() ? platform::documentsFolder() : e.config.documentsFolder), out,
            size);
    case 122: case 123: {
        const TextRecord& t = e.runtime.text;
        // 122 reads the text record's text and 123 its kinds. Each length is capped at
        // TEXT_RECORD_SIZE before copying.
        const char* bytes = number == 122 ? t.text : t.kinds;
        uint32_t length = std::min<uint32_t>(number == 122 ? t.textLength : t.kindLength, TEXT_RECORD_SIZE);
        return putText(bytes, length, out, size);
    }
    case 125: {
        const core::ObjectNode* node = e.tasks.currentTaskNode;
        return node ? putText(node->name, out, size) : 0;
    }
    case 127: {
        // Makes a one-byte text from the index. Index 0, negatives and anything above 255 give the
        // empty text.
        if (index < 1 || index > 255) return 0;   // byte 0 is the empty text
        const char c = static_cast<char>(index);
        return putText(&c, 1, out, size);
    }
    case 128: return putText(e.trees.prefixes[core::CG_TREE], out, size);
    case 129: return putText(e.trees.prefixes[core::SOUND_TREE], out, size);
    case 130: return putText(e.trees.prefixes[core::TASK_TREE], out, size);
    case 131: return putText(e.trees.prefixes[core::MENU_TREE], out, size);
    default: return 0;
    }
}

int writeSystemInt(int number, int32_t target, int64_t element, int op, int64_t value) {
    core::Engine& e = core::engine();
    switch (number) {
    case 15: {
        // The count never passes the list: a larger value is clamped to it, a negative one to 0.
        int64_t v = applyIntOperator(op, e.input.fileListCount, value);
        // With a list of 10 names, a result of 15 stores 10 and a result of -3 stores 0.
        e.input.fileListCount = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, int64_t(e.input.fileList.size())));
        return 0;
    }
    case 50: {
        VariableRecord* r = userVariableForWrite(target);
        if (!r) return 0;                   // a reference to a system variable: nothing to write
        // Variable 50 writes only integer variables; a variable of another type is reported as
        // 108230.
        if (r->varType != VAR_INT) return core::reportScriptError(108230, 1);
        // An element outside the variable is dropped with 0 and no report.
        if (element >= 0 && static_cast<uint64_t>(element) < r->elementCount)
            r->intElements[element] = applyIntOperator(op, r->intElements[element], value);
        return 0;
    }
    // 51 and 54 are real variables, so an integer write is converted to double and handled there.
    case 51: return writeSystemReal(number, target, element, op, static_cast<double>(value));
    case 53: {
        CallFrame* call = currentCallFrameForWrite();
        if (call && parameterInRange(call->received, 0, element))
            call->received.ints[element - 1] = applyIntOperator(op, call->received.ints[element - 1], value);
        return 0;
    }
    case 54: return writeSystemReal(number, target, element, op, static_cast<double>(value));
    // These host flags keep only the low 8 bits of the result.
    case 117: e.host.maximizeRequest = static_cast<uint8_t>(applyIntOperator(op, e.host.maximizeRequest, value)); return 0;
    case 118: e.host.minimizeRequest = static_cast<uint8_t>(applyIntOperator(op, e.host.minimizeRequest, value)); return 0;
    case 119: e.host.closeRequested = static_cast<uint8_t>(applyIntOperator(op, e.host.closeRequested, value)); return 0;
    case 120:
        e.host.captionDoubleClicked = static_cast<uint8_t>(applyIntOperator(op, e.host.captionDoubleClicked, value));
        return 0;
    case 132:
        e.host.pendingWindowMenuCommand =
            static_cast<uint32_t>(applyIntOperator(op, e.host.pendingWindowMenuCommand, value));
        return 0;
    default: break;
    }
    // raw key state, last key codes, key tables and joystick groups
    bool handled = false;
    const int rc = writeInputVariable(number, element, op, value, handled);
    if (handled) return rc;
    // Any number not handled above, including read-only ones such as 2, is reported as 101150.
    return core::reportScriptError(101150, 1);
}

int writeSystemReal(int number, int32_t target, int64_t element, int op, double value) {
    double out = 0;
    switch (number) {
    case 51: {
        VariableRecord* r = userVariableForWrite(target);
        if (!r) return 0;
        if (r->varType != VAR_REAL) return core::reportScriptError(108230, 1);
        if (element >= 0 && static_cast<uint64_t>(element) < r->elementCount) {
            // When the operator fails, 101140 is reported and the element keeps its old value.
            if (!applyRealOperator(op, r->realElements[element], value, out)) return core::reportScriptError(101140, 1);
            r->realElements[element] = out;
        }
        return 0;
    }
    case 54: {
        CallFrame* call = currentCallFrameForWrite();
        if (call && parameterInRange(call->received, 1, element)) {
            if (!applyRealOperator(op, call->received.reals[element - 1], value, out)) return core::reportScriptError(101140, 1);
            call->received.reals[element - 1] = out;
        }
        return 0;
    }
    default:
        // Text variables cannot take a number. Every other number is converted with doubleToInt
        // and passed to writeSystemInt. Because 51 and 54 are handled above, the two writers never
        // pass a number back and forth.
        if (systemVariableType(number) == VAR_STRING) return core::reportScriptError(101150, 1);
        return writeSystemInt(number, target, element, op, doubleToInt(value));
    }
}

}  // namespace script
