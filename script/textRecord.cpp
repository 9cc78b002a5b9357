// The text record: the text block that TEXT, TEXT_PRINT and TEXT_END build and that the message
// window task reads, and its reset at the next turn of the task that ended the block.
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "script/runtime.h"

namespace script {

namespace {

void terminate(TextRecord& r) {
    r.text[r.textLength] = '\0';
    r.kinds[r.kindLength] = '\0';
}

}  // namespace

void initRuntimeState(uint32_t clockMs) {
    RuntimeState& rt = core::engine().runtime;
    seedRandom(rt.random, clockMs);
    rt.text.pendingReset = 1;
    resetTextRecord();
}

void resetTextRecord() {
    TextRecord& r = core::engine().runtime.text;
    if (!r.pendingReset) return;
    r.pendingReset = 0;
    r.textLength = 0;
    r.kindLength = 0;
    r.spareCounters[0] = r.spareCounters[1] = 0;
    std::memset(r.text, 0, sizeof r.text);
    std::memset(r.kinds, 0, sizeof r.kinds);
}

void appendPrintedText(const char* bytes, size_t length) {
    TextRecord& r = core::engine().runtime.text;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length;) {
        // Room for the character and the NUL in both buffers; the caller's limits keep well inside.
        if (r.textLength + 2 >= TEXT_RECORD_SIZE || r.kindLength + 1 >= TEXT_RECORD_SIZE) break;
        if (fs::isLeadByte(p[i]) && i + 1 < length) {
            r.text[r.textLength++] = static_cast<char>(p[i]);
            r.text[r.textLength++] = static_cast<char>(p[i + 1]);
            r.kinds[r.kindLength++] = '2';
            i += 2;
        } else {
            r.text[r.textLength++] = p[i] < 32 || p[i] > 126 ? ' ' : static_cast<char>(p[i]);
            r.kinds[r.kindLength++] = '1';
            i += 1;
        }
    }
    terminate(r);
}

int appendLiteralText(const char* bytes, size_t length) {
    TextRecord& r = core::engine().runtime.text;
    if (r.textLength + length >= static_cast<size_t>(TEXT_LIMIT)) return core::reportScriptError(102000, 1);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length;) {
        size_t step = fs::isLeadByte(p[i]) && i + 1 < length ? 2 : 1;
        if (r.kindLength + 1 >= TEXT_RECORD_SIZE) break;   // block ends ('E') can fill the kind stream first
        std::memcpy(r.text + r.textLength, p + i, step);
        r.textLength += static_cast<uint32_t>(step);
        r.kinds[r.kindLength++] = step == 2 ? '2' : '1';
        i += step;
    }
    terminate(r);
    return 0;
}

bool appendBlockEnd() {
    TextRecord& r = core::engine().runtime.text;
    if (r.kindLength + 1 >= TEXT_RECORD_SIZE) return false;
    r.kinds[r.kindLength++] = 'E';
    r.kinds[r.kindLength] = '\0';
    return true;
}

}  // namespace script
