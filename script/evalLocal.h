// What the evaluator's files share: stack and string-buffer helpers and the variable operations.
#pragma once

#include <cstdint>

#include "script/eval.h"

namespace script {

// Reports `number` (no location, stop flag) and ends the evaluation.
void evalFail(EvalState& st, int number);
// The lowest slot an operation may pop: the slot above the innermost open index list's placeholder.
inline int stackFloor(const EvalState& st) {
    return st.indexDepth > 0 ? st.indexFrames[st.indexDepth - 1].base + 1 : 0;
}
EvalSlot* pushSlot(EvalState& st);          // null after 900030 (stack full)
void pushInt(EvalState& st, int64_t v);     // as a number of the current arithmetic
void pushReal(EvalState& st, double v);     // truncated in integer arithmetic
void pushReference(EvalState& st, uint64_t reference);  // always an exact integer
// A fresh string buffer for this evaluation: its number 1..1023, or 0 after 900030 / 100010.
int newString(EvalState& st);
void pushText(EvalState& st, const char* text, size_t length);  // cut to 4095 bytes on a character boundary
// Decodes the operand of a text literal ("M": quote byte, text, quote) into out (TEXT_BUFFER_SIZE
// bytes, NUL-terminated); its length. The operand must hold at least the quote byte.
size_t decodeLiteral(const uint8_t* operand, uint32_t length, char* out);

inline int64_t slotInt(const EvalSlot& s) { return s.kind == SLOT_REAL ? doubleToInt(s.d) : s.i; }
inline double slotReal(const EvalSlot& s) { return s.kind == SLOT_REAL ? s.d : static_cast<double>(s.i); }

// ---- variable operations (evalVariables.cpp); operand = u8 prefix, u16 variable number
void opSimpleVariable(EvalState& st, const uint8_t* operand, uint32_t length);   // "H"
void opIndexedVariable(EvalState& st, const uint8_t* operand, uint32_t length);  // "V"
void opEndIndexed(EvalState& st, const uint8_t* operand, uint32_t length);       // ")"
void opWholeVariable(EvalState& st, const uint8_t* operand, uint32_t length);    // "v"

}  // namespace script
