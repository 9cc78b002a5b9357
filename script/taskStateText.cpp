// The saved task state text: a task's block stacks, text mark, next instruction and script name
// as letters ("a" + each 4-bit group, most significant first), so that save data can carry where a
// task stands. The reader checks the whole text before it changes anything.
//
// Layout: the marker bytes 01..08; ifDepth, then per IF frame savedLoopDepth, headInstruction,
// endInstruction; callDepth, then per call frame savedIfDepth, savedLoopDepth, returnInstruction,
// returnScript; loopDepth, then per loop frame savedIfDepth, bodyStart, endInstruction and the low
// 32 bits of passCount and passLimit; textMarkWord, nextInstruction, the name's length n, and the
// n bytes of the current script's source name as they are.
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"

namespace script {

namespace {

constexpr int TASK_START_COMMAND = 95;
constexpr int MAX_OPEN = MAX_BLOCK_DEPTH - 1;
constexpr size_t MAX_NAME_USED = 262;       // bytes of the saved script name that are compared
constexpr uint8_t MARKER[8] = {1, 2, 3, 4, 5, 6, 7, 8};

void putNumber(std::string& out, uint32_t value, int bytes) {
    for (int shift = bytes * 8 - 4; shift >= 0; shift -= 4) out += static_cast<char>('a' + ((value >> shift) & 15));
}

// Reads the letters of the text in order; any shortage or letter outside a..p marks it bad.
struct LetterReader {
    std::string_view text;
    size_t pos = 0;
    bool bad = false;
    uint32_t number(int bytes) {
        const size_t letters = static_cast<size_t>(bytes) * 2;
        if (bad || text.size() - pos < letters) {
            bad = true;
            return 0;
        }
        uint32_t value = 0;
        for (size_t k = 0; k < letters; k++) {
            const char c = text[pos + k];
            if (c < 'a' || c > 'p') {
                bad = true;
                return 0;
            }
            value = value << 4 | static_cast<uint32_t>(c - 'a');
        }
        pos += letters;
        return value;
    }
};

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        const uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (fs::isLeadByte(x) && i + 1 < a.size()) {   // a two-byte character compares as it is
            if (x != y || a[i + 1] != b[i + 1]) return false;
            i++;
            continue;
        }
        const uint8_t lx = (x >= 'A' && x <= 'Z') ? x + 32 : x, ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (lx != ly) return false;
    }
    return true;
}

// The whole content of a saved text, read and checked before the task is touched.
struct SavedState {
    int ifDepth = 0, callDepth = 0, loopDepth = 0;
    IfFrame ifs[MAX_BLOCK_DEPTH];
    struct Call {
        uint8_t savedIfDepth, savedLoopDepth;
        uint32_t returnInstruction, returnScript;
    } calls[MAX_BLOCK_DEPTH] = {};
    LoopFrame loops[MAX_BLOCK_DEPTH];
    uint32_t textMarkWord = 0;
    int32_t nextInstruction = 0;
    int64_t script = -1;
};

// Depth and saved depths are bytes in the text; anything above 63 is refused.
bool depthOk(uint32_t v) { return v <= static_cast<uint32_t>(MAX_OPEN); }

// 0 when the text is whole; 1 for a malformed text (900000); 2 for an unknown script (102130, name in `name`).
int parseState(std::string_view text, SavedState& s, std::string_view& name) {
    LetterReader r{text};
    for (uint8_t m : MARKER)
        if (r.number(1) != m) return 1;
    const uint32_t ifDepth = r.number(1);
    if (r.bad || !depthOk(ifDepth)) return 1;
    s.ifDepth = static_cast<int>(ifDepth);
    for (int k = 0; k < s.ifDepth; k++) {
        const uint32_t savedLoop = r.number(1);
        if (!depthOk(savedLoop)) return 1;
        s.ifs[k].savedLoopDepth = static_cast<uint8_t>(savedLoop);
        s.ifs[k].headInstruction = r.number(4);
        s.ifs[k].endInstruction = r.number(4);
    }
    const uint32_t callDepth = r.number(1);
    if (r.bad || !depthOk(callDepth)) return 1;
    s.callDepth = static_cast<int>(callDepth);
    const uint32_t scriptCount = core::engine().scripts.scriptCount;
    for (int k = 0; k < s.callDepth; k++) {
        const uint32_t savedIf = r.number(1), savedLoop = r.number(1);
        if (!depthOk(savedIf) || !depthOk(savedLoop)) return 1;
        s.calls[k].savedIfDepth = static_cast<uint8_t>(savedIf);
        s.calls[k].savedLoopDepth = static_cast<uint8_t>(savedLoop);
        s.calls[k].returnInstruction = r.number(4);
        s.calls[k].returnScript = r.number(4);
        if (!r.bad && s.calls[k].returnScript >= scriptCount) return 1;
    }
    const uint32_t loopDepth = r.number(1);
    if (r.bad || !depthOk(loopDepth)) return 1;
    s.loopDepth = static_cast<int>(loopDepth);
    for (int k = 0; k < s.loopDepth; k++) {
        const uint32_t savedIf = r.number(1);
        if (!depthOk(savedIf)) return 1;
        s.loops[k].savedIfDepth = static_cast<uint8_t>(savedIf);
        s.loops[k].bodyStart = r.number(4);
        s.loops[k].endInstruction = r.number(4);
        // the low 32 bits come back sign-extended
        s.loops[k].passCount = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(r.number(4))));
        s.loops[k].passLimit = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(r.number(4))));
    }
    s.textMarkWord = r.number(4);
    s.nextInstruction = static_cast<int32_t>(r.number(4));
    const uint32_t nameLength = r.number(4);
    if (r.bad || nameLength > text.size() - r.pos) return 1;
    name = text.substr(r.pos, std::min<size_t>(nameLength, MAX_NAME_USED));
    const ScriptState& ss = core::engine().scripts;
    for (size_t n = 0; n < ss.scriptSourceNames.size(); n++) {
        if (sameNameIgnoringCase(ss.scriptSourceNames[n], name)) {
            s.script = static_cast<int64_t>(n);
            return 0;
        }
    }
    return 2;
}

}  // namespace

void writeTaskStateText(const TaskRecord& t, std::string& out) {
    out.clear();
    for (uint8_t m : MARKER) putNumber(out, m, 1);
    const int ifDepth = t.ifDepth, callDepth = t.callDepth, loopDepth = t.loopDepth;
    putNumber(out, static_cast<uint8_t>(ifDepth), 1);
    for (int k = 0; k < ifDepth && k < MAX_BLOCK_DEPTH; k++) {
        const IfFrame f = t.ifFrames[k] ? *t.ifFrames[k] : IfFrame();
        putNumber(out, f.savedLoopDepth, 1);
        putNumber(out, f.headInstruction, 4);
        putNumber(out, f.endInstruction, 4);
    }
    putNumber(out, static_cast<uint8_t>(callDepth), 1);
    for (int k = 0; k < callDepth && k < MAX_BLOCK_DEPTH; k++) {
        const CallFrame* f = t.callFrames[k].get();
        putNumber(out, f ? f->savedIfDepth : 0, 1);
        putNumber(out, f ? f->savedLoopDepth : 0, 1);
        putNumber(out, f ? f->returnInstruction : 0, 4);
        putNumber(out, f ? static_cast<uint32_t>(f->returnScript) : 0, 4);
    }
    putNumber(out, static_cast<uint8_t>(loopDepth), 1);
    for (int k = 0; k < loopDepth && k < MAX_BLOCK_DEPTH; k++) {
        const LoopFrame f = t.loopFrames[k] ? *t.loopFrames[k] : LoopFrame();
        putNumber(out, f.savedIfDepth, 1);
        putNumber(out, f.bodyStart, 4);
        putNumber(out, f.endInstruction, 4);
        putNumber(out, static_cast<uint32_t>(f.passCount), 4);
        putNumber(out, static_cast<uint32_t>(f.passLimit), 4);
    }
    putNumber(out, t.textMarkWord, 4);
    putNumber(out, static_cast<uint32_t>(t.nextInstruction), 4);
    const char* name = scriptSourceName(t.scriptNumber);
    const size_t length = std::strlen(name);
    putNumber(out, static_cast<uint32_t>(length), 4);
    out.append(name, length);
}

int restoreTaskStateText(TaskRecord& t, std::string_view text) {
    SavedState s;
    std::string_view name;
    const int rc = parseState(text, s, name);
    if (rc == 1) return core::reportScriptError(900000, 1);
    if (rc == 2) return core::reportScriptError(102130, 1, commandName(TASK_START_COMMAND), name);
    // frames first and the script second: both can fail, and then the task must stay as it was
    if (ensureIfFrames(t, s.ifDepth) < 0 || ensureCallFrames(t, s.callDepth + 1) < 0 ||
        ensureLoopFrames(t, s.loopDepth) < 0)
        return -1;
    if (s.script != t.scriptNumber && useScript(t, s.script) < 0) return -1;
    t.ifDepth = static_cast<int8_t>(s.ifDepth);
    for (int k = 0; k < s.ifDepth; k++) *t.ifFrames[k] = s.ifs[k];
    t.callDepth = static_cast<int8_t>(s.callDepth);
    for (int k = 0; k < s.callDepth; k++) {
        CallFrame& f = *t.callFrames[k];
        f.savedIfDepth = s.calls[k].savedIfDepth;
        f.savedLoopDepth = s.calls[k].savedLoopDepth;
        f.returnInstruction = s.calls[k].returnInstruction;
        f.returnScript = static_cast<int32_t>(s.calls[k].returnScript);
        f.returnLine = 0;                   // not saved
    }
    t.loopDepth = static_cast<int8_t>(s.loopDepth);
    for (int k = 0; k < s.loopDepth; k++) *t.loopFrames[k] = s.loops[k];
    t.textMarkWord = s.textMarkWord;
    t.nextInstruction = s.nextInstruction;
    return 0;
}

}  // namespace script
