// Compiled scripts ztt%05d.zbn: read on first use, descrambled, checked, bound to their command
// handlers, constant GOTO and GOSUB labels resolved; then kept with their file image for the run.
//
// Layout: 8 bytes, u32 instructionCount, u32 sizes of the instruction, descriptor, argument data
// and line sections, 4 bytes, then the four sections back to back from offset 32. Each section is
// XORed on its own with the 4-byte script key (most significant byte first).
#include <cstdio>
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "script/eval.h"
#include "script/runtimeLocal.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"
#include "script/variables.h"

namespace script {

namespace {

constexpr size_t SCRIPT_HEADER_SIZE = 32;
constexpr uint32_t MAX_CALL_LABEL = 65535;  // GOSUB keeps the resolved index in 16 bits

void descramble(uint8_t* section, uint32_t size, const uint8_t key[4]) {
    for (uint32_t i = 0; i < size; i++) section[i] ^= key[i & 3];
}

// Evaluates a label descriptor as a constant text; the label's index, or -1 when the expression
// uses a variable, cannot be evaluated or names no label.
int64_t constantLabel(const ScriptRecord& r, const uint8_t* d) {
    uint32_t offset = descriptorOffset(d), length = descriptorLength(d);
    if (offset > r.argumentDataSize || length > r.argumentDataSize - offset) return -1;
    char name[TEXT_BUFFER_SIZE];
    int n = evaluate(r.argumentData + offset, length, EVAL_INT_TEXT, name);
    const EvalState& st = core::engine().eval;
    if (n < 0 || st.failed || st.expressionWasDynamic) return -1;
    return findLabel(name, static_cast<size_t>(n));
}

// Load-time label resolution in constant-only mode. GOTO: the first descriptor's length becomes
// RESOLVED_LABEL_BASE + index. GOSUB: the u16 in bytes 2..3 of every label descriptor (argId 0)
// becomes the index, or 0 (looked up at run time; so is label 0 and any index above 65535).
void resolveConstantLabels(ScriptRecord& r) {
    EvalState& st = core::engine().eval;
    bool constantBefore = st.constantMode, declarationBefore = st.declarationMode;
    st.constantMode = true;
    st.declarationMode = false;
    for (int32_t i = 0; i < r.instructionCount; i++) {
        uint8_t command = r.instructions[i * INSTRUCTION_SIZE];
        uint8_t* d = r.descriptors[static_cast<size_t>(i)];
        int argCount = r.argCounts[static_cast<size_t>(i)];
        if (command == GOTO_COMMAND && argCount > 0) {
            int64_t label = constantLabel(r, d);
            if (label >= 0 && static_cast<uint64_t>(label) < UINT32_MAX - RESOLVED_LABEL_BASE)
                writeU32(d + 4, RESOLVED_LABEL_BASE + static_cast<uint32_t>(label));
        } else if (command == GOSUB_COMMAND) {
            for (int j = 0; j < argCount; j++, d += DESCRIPTOR_SIZE) {
                if (descriptorArgId(d) != 0) continue;
                writeU16(d + 2, 0);
                int64_t label = constantLabel(r, d);
                if (label > 0 && label <= MAX_CALL_LABEL) writeU16(d + 2, static_cast<uint16_t>(label));
            }
        }
    }
    st.constantMode = constantBefore;
    st.declarationMode = declarationBefore;
}

// Checks the sections, descrambles them and fills the per-instruction arrays. 0, or -1 after 104010.
int buildRecord(ScriptRecord& r, size_t size, const char* name) {
    uint8_t* d = r.image.get();
    if (size < SCRIPT_HEADER_SIZE) return core::reportError(104010, 1, name);
    uint32_t count = readU32(d + 8);
    uint32_t instructionSize = readU32(d + 12), descriptorSize = readU32(d + 16);
    uint32_t dataSize = readU32(d + 20), lineSize = readU32(d + 24);
    uint64_t total = SCRIPT_HEADER_SIZE + uint64_t(instructionSize) + descriptorSize + dataSize + lineSize;
    if (total > size || instructionSize != uint64_t(count) * 4 || lineSize != uint64_t(count) * 4)
        return core::reportError(104010, 1, name);

    uint32_t key32 = core::engine().host.scriptKey;
    const uint8_t key[4] = {uint8_t(key32 >> 24), uint8_t(key32 >> 16), uint8_t(key32 >> 8), uint8_t(key32)};
    uint8_t* instructions = d + SCRIPT_HEADER_SIZE;
    uint8_t* descriptors = instructions + instructionSize;
    uint8_t* data = descriptors + descriptorSize;
    uint8_t* lines = data + dataSize;
    descramble(instructions, instructionSize, key);
    descramble(descriptors, descriptorSize, key);
    descramble(data, dataSize, key);
    descramble(lines, lineSize, key);

    r.instructionCount = static_cast<int32_t>(count);   // count * 4 fits the file, so below 2^31
    r.instructions = instructions;
    r.argumentData = data;
    r.argumentDataSize = dataSize;
    r.pauseHandlers.resize(count);
    r.commandHandlers.resize(count);
    r.packedCounts.resize(count);
    r.argCounts.resize(count);
    r.descriptors.resize(count);
    r.lineNumbers.resize(count);
    uint64_t descriptorPos = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* instruction = instructions + i * INSTRUCTION_SIZE;
        uint8_t argCount = instruction[1];
        uint64_t need = uint64_t(argCount) * DESCRIPTOR_SIZE;
        if (need > descriptorSize - descriptorPos) return core::reportError(104010, 1, name);
        r.descriptors[i] = descriptors + descriptorPos;
        descriptorPos += need;
        r.pauseHandlers[i] = pauseWrapper;
        r.commandHandlers[i] = boundHandler(instruction[0]);
        r.argCounts[i] = argCount;
        r.packedCounts[i] = readU16(instruction + 2);
        r.lineNumbers[i] = readI32(lines + i * 4);
    }
    r.handlerTables[0] = r.pauseHandlers.data();
    r.handlerTables[1] = r.commandHandlers.data();
    // Decoded before the label resolution rewrites descriptor fields; each form keeps the length
    // it was built from, so a rewritten descriptor no longer matches it.
    if (buildArgumentForms(descriptors, descriptorSize / DESCRIPTOR_SIZE, data, dataSize, r.forms) < 0) return -1;
    if (buildAssignmentForms(LET_COMMAND, r.descriptors.data(), r.argCounts.data(), instructions,
                             r.instructionCount, data, dataSize, r.forms) < 0)
        return -1;
    return buildConditionForms(CONDITION_COMMANDS, 2, r.descriptors.data(), r.argCounts.data(), instructions,
                               r.instructionCount, r.forms);
}

}  // namespace

int ensureScriptLoaded(int64_t n) {
    ScriptState& ss = core::engine().scripts;
    if (n < 0 || static_cast<uint64_t>(n) >= ss.scriptCount) {
        core::reportError(901030, 1);
        return 0;
    }
    if (ss.scripts[static_cast<size_t>(n)]) return 1;
    char name[40];
    std::snprintf(name, sizeof name, "ztbin\\ztt%05lld.zbn", static_cast<long long>(n));
    fs::ResourceLookup lookup;
    if (fs::loadResource(lookup, name) < 0) return 0;
    std::unique_ptr<ScriptRecord> record(new (std::nothrow) ScriptRecord());
    if (!record) {
        core::reportError(100010, 1);
        return 0;
    }
    record->image = std::move(lookup.data);
    size_t size = lookup.size > 0 ? static_cast<size_t>(lookup.size) : 0;
    try {
        if (buildRecord(*record, size, name) < 0) return 0;
    } catch (const std::bad_alloc&) {
        core::reportError(100010, 1);
        return 0;
    }
    resolveConstantLabels(*record);
    ss.scripts[static_cast<size_t>(n)] = std::move(record);
    defineVariables(static_cast<int32_t>(n));   // its script-scope variables; a failure was reported and stops the run
    return 1;
}

int useScript(TaskRecord& task, int64_t n) {
    if (ensureScriptLoaded(n) != 1) return -1;
    const ScriptRecord& r = *core::engine().scripts.scripts[static_cast<size_t>(n)];
    task.handlerTables = r.handlerTables;
    task.packedCounts = r.packedCounts.data();
    task.argCounts = r.argCounts.data();
    task.descriptors = r.descriptors.data();
    task.argumentData = r.argumentData;
    task.argumentDataSize = r.argumentDataSize;
    task.lineNumbers = r.lineNumbers.data();
    task.assignments = r.forms.assignments.empty() ? nullptr : r.forms.assignments.data();
    task.conditions = r.forms.conditions.empty() ? nullptr : r.forms.conditions.data();
    task.forms = r.forms.forms.data();
    task.formOps = r.forms.ops.data();
    task.instructionCount = r.instructionCount;
    task.scriptNumber = static_cast<int32_t>(n);
    return 0;
}

}  // namespace script
