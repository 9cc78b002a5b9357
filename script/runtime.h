// The script runtime's shared working state outside the scheduler: the text record that text
// commands append to and the text layer reads, the runtime defaults consulted by commands whose
// optional arguments are absent, and the engine's random generator. Also the two calculators of
// the MATH command (the generator and the integer expression reader).
#pragma once

#include <cstddef>
#include <cstdint>

namespace script {

constexpr int TEXT_RECORD_SIZE = 8192;      // bytes of the text buffer and of the kind stream
constexpr int TEXT_LIMIT = 8191;            // TEXT: the text buffer may not reach this length
constexpr int TEXT_PRINT_LIMIT = 8189;      // TEXT_PRINT: text length plus the new text may not exceed this
constexpr int TEXT_PRINT_MAX = 1024;        // TEXT_PRINT: longest text appended at once
constexpr int RUNTIME_DEFAULT_COUNT = 128;  // entries 1..121 are used
constexpr int MT_STATE_SIZE = 624;          // words of the MT19937 state

// The text of the block being written and one kind byte per character: '1' for a one-byte
// character, '2' for a two-byte character, 'E' where a block ended. Both buffers always end with a
// NUL. The font fields mirror font slot 0 (FONT_SET writes them too).
struct TextRecord {
    // ---- font fields (slot 0)
    int32_t size = 20;
    int32_t glyphHeight = 20;
    int32_t colour = 0xFFFFFF;
    int32_t gradientEndColour = -1;
    uint8_t gradientDirection = 1;
    uint8_t orientation = 0;
    uint8_t bold = 0;
    uint8_t blendOver = 0;
    uint8_t antiAliasing = 1;
    // ---- the block (emptied by resetTextRecord)
    uint8_t pendingReset = 1;               // set by TEXT_END: the next reset empties both buffers
    char text[TEXT_RECORD_SIZE] = {};
    char kinds[TEXT_RECORD_SIZE] = {};
    uint32_t textLength = 0;
    uint32_t kindLength = 0;
    uint32_t spareCounters[2] = {};         // cleared with the lengths
};

// MT19937: the engine's random generator.
struct RandomGenerator {
    uint32_t state[MT_STATE_SIZE] = {};
    uint32_t index = MT_STATE_SIZE + 1;     // MT_STATE_SIZE + 1: not seeded yet (the first draw seeds 5489)
};

struct RuntimeState {
    // ---- for the run
    TextRecord text;
    uint8_t runtimeDefaults[RUNTIME_DEFAULT_COUNT];   // all 1 at start-up; SYSTEM_PARAM_SET sets 1..121
    RandomGenerator random;                 // seeded at start-up with the millisecond clock
    RuntimeState() { for (uint8_t& b : runtimeDefaults) b = 1; }
};

// ---- start-up
// Seeds the random generator with `clockMs` and performs the start-up reset of the text record.
void initRuntimeState(uint32_t clockMs);

// ---- text record (the current engine's)
void resetTextRecord();                     // empties both buffers and clears the byte, when the pending-reset byte is set
// Appends `length` bytes as TEXT_PRINT does: a two-byte character stays with kind '2'; any other
// byte gets kind '1', bytes below 32 or above 126 as a space. The caller checked the limits.
void appendPrintedText(const char* bytes, size_t length);
// Appends `length` bytes as the literal text of TEXT: kind '1' or '2' per character, bytes kept.
// 0, or -1 after 102000 when the text buffer would reach TEXT_LIMIT bytes (nothing appended).
int appendLiteralText(const char* bytes, size_t length);
bool appendBlockEnd();                      // appends kind 'E' while the kind stream has room; false when full

// ---- answers
// The type of the variable an answer goes to: VarType of a user variable (VAR_UNDEFINED when it is
// not defined), the system variable's type below 1000, VAR_UNDEFINED for -1.
uint8_t variableTypeOf(int32_t varNo);

// ---- random generator
void seedRandom(RandomGenerator& g, uint32_t seed);   // the reference MT19937 initialisation
uint32_t nextRandom(RandomGenerator& g);    // the next 32-bit output (an unseeded generator seeds 5489 first)
// A value of lo..hi inclusive (swapped when lo > hi): lo + next output modulo the span; the whole
// 64-bit range (span 2^64) takes the output as it is, without dividing.
int64_t randomBetween(RandomGenerator& g, int64_t lo, int64_t hi);

// ---- integer expressions (MATH 22)
// Evaluates `length` bytes as a 64-bit integer expression: decimal numbers, + - * / % with the usual
// precedence, unary + and -, parentheses nested to any depth (no recursion), spaces and tabs.
// Arithmetic wraps; division and remainder by zero give 0. Returns false (value 0) for a malformed
// text or a text with anything else in it.
bool evaluateIntegerExpression(const char* text, size_t length, int64_t& value);

}  // namespace script
