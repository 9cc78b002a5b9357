// The variable definition file ztbin\ztv.zbn: read whole at start-up, every entry checked against
// the file and the table, and kept for the run (scripts define their own variables when they load,
// and VAR_OPERATE resets variables to their definitions).
//
// Layout: 8 bytes not read, u16 entry count, then the entries back to back. Entry: u8 scope,
// u8 storage class, u16 script number, u16 variable number, u8 type, u8 dimension count, that many
// u32 sizes, then the initial value: i64 for integers, f64 for reals, and for texts a u16 length n
// and n bytes of expression code evaluated as a text.
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "script/eval.h"
#include "script/runtimeLocal.h"
#include "script/variables.h"

namespace script {

namespace {

constexpr size_t HEADER_SIZE = 10;          // 8 bytes not read, u16 count

// Reads one entry at the reader's position. 0, or -1 after 104010 / 900070.
int readDefinition(ByteReader& in, size_t tableSize, VariableDefinition& d) {
    d.scope = in.u8();
    d.storageClass = in.u8();
    d.scriptNumber = in.u16();
    d.number = in.u16();
    d.varType = in.u8();
    d.dimCount = in.u8();
    if (in.bad) return core::reportError(104010, 1, VARIABLE_FILE);
    if (d.dimCount > MAX_DIMENSIONS || d.number >= tableSize) return core::reportError(900070, 1);
    for (int j = 0; j < d.dimCount; j++) d.dims[j] = in.u32();
    switch (d.varType) {
    case VAR_INT:
        d.intValue = static_cast<int64_t>(in.need(8) ? readU64(in.bytes(8)) : 0);
        break;
    case VAR_REAL: {
        uint64_t bits = in.need(8) ? readU64(in.bytes(8)) : 0;
        std::memcpy(&d.realValue, &bits, sizeof bits);
        break;
    }
    case VAR_STRING:
        d.codeLength = in.u16();
        d.codeOffset = static_cast<uint32_t>(in.pos);
        in.bytes(d.codeLength);
        break;
    default:
        return core::reportError(104010, 1, VARIABLE_FILE);
    }
    if (in.bad) return core::reportError(104010, 1, VARIABLE_FILE);
    if (d.number < FIRST_USER_VARIABLE) return core::reportError(900070, 1);
    return 0;
}

int applyDefinition(const VariableDefinition& d) {
    VariableState& st = core::engine().variables;
    int64_t dims[MAX_DIMENSIONS] = {};
    for (int j = 0; j < d.dimCount; j++) dims[j] = d.dims[j];
    st.records[d.number].storageClass = d.storageClass;
    if (d.varType != VAR_STRING)
        return declareVariable(d.number, d.varType, d.dimCount, dims, d.intValue, d.realValue, "", 0);
    char text[TEXT_BUFFER_SIZE];
    EvalState& ev = core::engine().eval;
    bool constantBefore = ev.constantMode, declarationBefore = ev.declarationMode;
    ev.constantMode = false;
    ev.declarationMode = false;
    int n = evaluate(st.definitionFile.get() + d.codeOffset, d.codeLength, EVAL_INT_TEXT, text);
    ev.constantMode = constantBefore;
    ev.declarationMode = declarationBefore;
    if (n < 0) return -1;
    return declareVariable(d.number, VAR_STRING, d.dimCount, dims, 0, 0, text, static_cast<size_t>(n));
}

}  // namespace

int loadVariableDefinitions() {
    VariableState& st = core::engine().variables;
    st.definitions.clear();
    st.definitionsLoaded = false;
    fs::ResourceLookup lookup;
    if (fs::loadResource(lookup, VARIABLE_FILE) < 0) return -1;
    st.definitionFile = std::move(lookup.data);
    st.definitionFileSize = lookup.size > 0 ? static_cast<size_t>(lookup.size) : 0;
    ByteReader in(st.definitionFile.get(), st.definitionFileSize);
    in.bytes(8);
    uint16_t count = in.u16();
    if (in.bad) return core::reportError(104010, 1, VARIABLE_FILE);
    static_assert(HEADER_SIZE == 10, "the entries start after the count");
    try {
        st.definitions.reserve(count);
        for (uint32_t i = 0; i < count; i++) {
            VariableDefinition d;
            if (readDefinition(in, st.records.size(), d) < 0) return -1;
            st.definitions.push_back(d);
        }
    } catch (const std::bad_alloc&) {
        return core::reportError(100010, 1);
    }
    st.definitionsLoaded = true;
    return defineVariables(-1);
}

int defineVariables(int32_t scriptNumber) {
    const VariableState& st = core::engine().variables;
    for (const VariableDefinition& d : st.definitions) {
        bool wanted = scriptNumber < 0 ? d.scope == SCOPE_GLOBAL || d.scope == SCOPE_KEPT
                                       : d.scope == SCOPE_SCRIPT && d.scriptNumber == scriptNumber;
        if (wanted && applyDefinition(d) < 0) return -1;
    }
    return 0;
}

int resetVariables(const bool selected[3][4]) {
    const VariableState& st = core::engine().variables;
    for (const VariableDefinition& d : st.definitions) {
        if (d.scope != SCOPE_GLOBAL || d.varType < VAR_INT || d.varType > VAR_STRING) continue;
        if (d.storageClass < 1 || d.storageClass > 4 || !selected[d.varType - 1][d.storageClass - 1]) continue;
        if (applyDefinition(d) < 0) return -1;
    }
    return 0;
}

}  // namespace script
