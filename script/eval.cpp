// The evaluator: the operation loop, the 256-entry opcode table, constants, string literals,
// conversions and the arithmetic, comparison and logic operations. Integer arithmetic wraps in
// 64 bits without undefined behaviour; a division by zero gives 0.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "devtools/devtools.h"
#include "fs/fs.h"
#include "script/evalLocal.h"
#include "script/runtimeLocal.h"

namespace script {

// ---- shared helpers

void evalFail(EvalState& st, int number) {
    // `ended` stops the operation loop in evaluate before the next operation runs. `failed` makes
    // evaluate return -1. The error is reported with flag 1. Callers return straight after this,
    // so one failure never reports twice from the same step.
    st.failed = true;
    st.ended = true;
    core::reportError(number, 1);
}

// stackTop is the number of slots in use, so it equals EVAL_STACK_SIZE exactly when the stack is
// full. A full stack counts as malformed code (900030). Every caller must stop on the null return.
EvalSlot* pushSlot(EvalState& st) {
    if (st.stackTop >= EVAL_STACK_SIZE) {
        evalFail(st, 900030);
        return nullptr;
    }
    return &st.stack[st.stackTop++];
}

void pushInt(EvalState& st, int64_t v) {
    EvalSlot* s = pushSlot(st);
    if (!s) return;
    // The slot kind follows the evaluation's arithmetic mode, not the constant's type. For
    // example, a 'B' operand byte 0xFF pushes -1 in integer mode and -1.0 in real mode.
    if (st.integerArithmetic) {
        s->kind = SLOT_INT;
        s->i = v;
    } else {
        s->kind = SLOT_REAL;
        s->d = static_cast<double>(v);
    }
}

void pushReal(EvalState& st, double v) {
    EvalSlot* s = pushSlot(st);
    if (!s) return;
    // In integer mode the real is truncated through doubleToInt: 2.9 gives 2, -2.9 gives -2, and
    // NaN gives INT64_MIN.
    if (st.integerArithmetic) {
        s->kind = SLOT_INT;
        s->i = doubleToInt(v);
    } else {
        s->kind = SLOT_REAL;
        s->d = v;
    }
}

// The slot is always an integer, even in real mode. A 64-bit reference passed through a double
// would lose its low bits.
void pushReference(EvalState& st, uint64_t reference) {
    EvalSlot* s = pushSlot(st);
    if (!s) return;
    s->kind = SLOT_INT;
    s->i = static_cast<int64_t>(reference);
}

// String numbers are stringCount+1, so they run from 1 to STRING_POOL_SIZE within one evaluation.
// evaluate resets only stringCount, so buffers allocated here are reused by later evaluations.
// Each fresh use starts empty.
int newString(EvalState& st) {
    if (st.stringCount >= STRING_POOL_SIZE) {
        evalFail(st, 900030);
        return 0;
    }
    int number = st.stringCount + 1;
    if (!st.strings[number]) {
        st.strings[number].reset(new (std::nothrow) char[TEXT_BUFFER_SIZE]);
        if (!st.strings[number]) {
            evalFail(st, 100010);
            return 0;
        }
    }
    st.stringCount = number;
    st.stringLength[number] = 0;
    st.strings[number][0] = '\0';
    return number;
}

void pushText(EvalState& st, const char* text, size_t length) {
    int number = newString(st);
    if (!number) return;
    EvalSlot* s = pushSlot(st);
    if (!s) return;
    // The cut falls on a character boundary at MAX_TEXT_LENGTH, so a two-byte character is never
    // split. The string is reserved before the slot is pushed.
    size_t n = characterCut(reinterpret_cast<const uint8_t*>(text), length, MAX_TEXT_LENGTH);
    std::memcpy(st.strings[number].get(), text, n);
    st.strings[number][n] = '\0';
    st.stringLength[number] = static_cast<uint16_t>(n);
    s->kind = SLOT_TEXT;
    s->text = static_cast<uint16_t>(number);
}

int64_t doubleToInt(double d) {
    // The processor's own conversion gives INT64_MIN for NaN and out-of-range values.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// Returns 0 on success, 1 for a malformed hexadecimal text (the caller just ends the evaluation),
// or the negative value of reportError when a character is not allowed. Only a lowercase "0x"
// prefix is hexadecimal, with 1 to 16 digits. For example, "0xFFFFFFFFFFFFFFFF" gives -1, while
// "0x" alone or 17 digits gives 1.
int parseScriptNumber(const char* text, size_t length, int64_t& asInt, double& asReal, bool& isReal) {
    asInt = 0;
    asReal = 0;
    isReal = false;
    if (length >= 2 && text[0] == '0' && text[1] == 'x') {
        size_t digits = length - 2;
        if (digits < 1 || digits > 16) return 1;
        uint64_t value = 0;
        for (size_t i = 2; i < length; i++) {
            char c = text[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return 1;
            value = value << 4 | static_cast<uint64_t>(d);
        }
        asInt = static_cast<int64_t>(value);
        asReal = static_cast<double>(asInt);
        return 0;
    }
    size_t used = 0;
    bool dot = false;
    for (size_t i = 0; i < length; i++) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        // A lead byte ends the number without an error, so a double-byte character after the
        // digits is ignored. `used` counts the bytes accepted before it.
        if (fs::isLeadByte(c)) break;
        if (c == '.') {
            dot = true;
        } else if (!(c >= '0' && c <= '9') && c != '-') {
            std::string_view shown = core::cutAtCharacter(std::string_view(text, length), 64);
            core::setReportDetail("text \"" + std::string(shown) + (shown.size() < length ? "...\"" : "\""));
            return core::reportError(108210, 1);
        }
        used = i + 1;
    }
    // from_chars reads the longest valid prefix. For example, "3.75" gives asReal 3.75 and asInt
    // 3, and "1.2.3" reads as 1.2. When nothing parses, as with "." or "-.", the result is 0.
    if (dot) {
        double d = 0;
        if (std::from_chars(text, text + used, d).ec != std::errc()) d = 0;
        asReal = d;
        asInt = doubleToInt(d);
        isReal = true;
        return 0;
    }
    // A leading "-" and the digits after it; the first other character ends the number.
    size_t i = 0;
    // Only a '-' in the first position is a sign. A later '-' ends the digits, so "12-3" gives 12.
    bool negative = used > 0 && text[0] == '-';
    if (negative) i = 1;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < used && text[i] >= '0' && text[i] <= '9'; i++) {
        uint64_t next = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        // The first test catches magnitude*10 wrapping in 64 bits. The second lets a negative
        // number reach INT64_MAX+1, so "-9223372036854775808" is exact. Anything past these limits
        // saturates to INT64_MIN or INT64_MAX.
        if (magnitude > (UINT64_MAX - 9) / 10 || next > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX)))
            overflow = true;
        magnitude = next;
    }
    if (overflow) asInt = negative ? INT64_MIN : INT64_MAX;
    else asInt = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    asReal = static_cast<double>(asInt);
    return 0;
}

namespace {

using OpRoutine = void (*)(EvalState& st, const uint8_t* operand, uint32_t length);

EvalSlot* popSlot(EvalState& st) {
    // The stack floor is stackFloor(st), not 0. An operation that would consume a slot below it
    // counts as malformed code (900030).
    if (st.stackTop <= stackFloor(st)) {
        evalFail(st, 900030);
        return nullptr;
    }
    return &st.stack[--st.stackTop];
}

EvalSlot* topSlot(EvalState& st) {
    if (st.stackTop <= stackFloor(st)) {
        evalFail(st, 900030);
        return nullptr;
    }
    return &st.stack[st.stackTop - 1];
}

bool needOperand(EvalState& st, uint32_t length, uint32_t size) {
    // An operand shorter than the constant fails. Extra bytes beyond `size` are accepted and
    // ignored.
    if (length >= size) return true;
    evalFail(st, 900030);
    return false;
}

// Pops the right operand; the left one stays on top and receives the result.
bool twoOperands(EvalState& st, EvalSlot*& left, EvalSlot*& right) {
    // The left operand was pushed first, so the right one is popped first. The result overwrites
    // the left slot, and the stack shrinks by one.
    right = popSlot(st);
    if (!right) return false;
    left = topSlot(st);
    return left != nullptr;
}

// Both numbers, else 160010.
bool twoNumbers(EvalState& st, EvalSlot*& left, EvalSlot*& right) {
    if (!twoOperands(st, left, right)) return false;
    if (left->kind == SLOT_TEXT || right->kind == SLOT_TEXT) {
        evalFail(st, 160010);
        return false;
    }
    return true;
}

void setInt(EvalSlot& s, int64_t v) {
    s.kind = SLOT_INT;
    s.i = v;
}
void setReal(EvalSlot& s, double v) {
    s.kind = SLOT_REAL;
    s.d = v;
}
void setTruth(const EvalState& st, EvalSlot& s, bool v) {
    if (st.integerArithmetic) setInt(s, v ? 1 : 0);
    else setReal(s, v ? 1.0 : 0.0);
}

// These go through uint64_t so that overflow wraps instead of being undefined: INT64_MAX + 1 gives
// INT64_MIN.
int64_t wrapAdd(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t wrapSub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t wrapMul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }
int64_t wrapDiv(int64_t a, int64_t b) {
    if (b == 0) return 0;
    // INT64_MIN / -1 would overflow, so a divisor of -1 is a wrapping negation, which leaves
    // INT64_MIN as it is. Other divisions truncate toward zero: -7 / 2 gives -3.
    if (b == -1) return wrapSub(0, a);
    return a / b;
}
// A divisor of -1 always leaves remainder 0, which also avoids INT64_MIN % -1. Otherwise the sign
// follows the left operand: -7 % 2 gives -1.
int64_t wrapMod(int64_t a, int64_t b) { return b == 0 || b == -1 ? 0 : a % b; }

// ---- constants

void opByte(EvalState& st, const uint8_t* p, uint32_t n) {
    // The operand byte is sign-extended: 0x80 pushes -128.
    if (needOperand(st, n, 1)) pushInt(st, static_cast<int8_t>(p[0]));
}
void opWord(EvalState& st, const uint8_t* p, uint32_t n) {
    if (needOperand(st, n, 2)) pushInt(st, static_cast<int16_t>(readU16(p)));
}
void opInt32(EvalState& st, const uint8_t* p, uint32_t n) {
    if (needOperand(st, n, 4)) pushInt(st, static_cast<int32_t>(readU32(p)));
}
void opInt64(EvalState& st, const uint8_t* p, uint32_t n) {
    if (needOperand(st, n, 8)) pushInt(st, static_cast<int64_t>(readU64(p)));
}
void opDouble(EvalState& st, const uint8_t* p, uint32_t n) {
    // The eight bytes are read as the bit pattern of a double. pushReal then truncates the value
    // in integer mode.
    if (needOperand(st, n, 8)) pushReal(st, std::bit_cast<double>(readU64(p)));
}

// "M": quote byte, then the text up to the next quote, read only inside the operand. Escapes
// "\\", "\n", "\t"; a backslash before the quote ends the literal; before any other character the
// backslash is dropped. Double-byte characters are copied whole and never read as escapes or
// quotes. A NUL byte ends the literal (texts are NUL-terminated everywhere else). The text is cut
// at 4,095 bytes on a character boundary.
void opLiteral(EvalState& st, const uint8_t* p, uint32_t n) {
    if (!needOperand(st, n, 1)) return;
    int number = newString(st);
    if (!number) return;
    EvalSlot* s = pushSlot(st);
    if (!s) return;
    // decodeLiteral writes straight into the pool buffer, whose size TEXT_BUFFER_SIZE leaves room
    // for MAX_TEXT_LENGTH bytes plus the NUL.
    st.stringLength[number] = static_cast<uint16_t>(decodeLiteral(p, n, st.strings[number].get()));
    s->kind = SLOT_TEXT;
    s->text = static_cast<uint16_t>(number);
}

}  // namespace

// Byte 0 is the quote character of this literal, so decoding starts at byte 1. The result is the
// number of bytes written, not counting the NUL. For example, with quote '"', the bytes `"a\nb"`
// give a, newline, b (3 bytes), and `"x\qy"` gives "xqy".
size_t decodeLiteral(const uint8_t* p, uint32_t n, char* out) {
    size_t used = 0;
    const uint8_t quote = p[0];
    uint32_t i = 1;
    while (i < n && used < MAX_TEXT_LENGTH) {
        uint8_t c = p[i];
        if (c == 0) break;
        // The lead byte is copied with the byte after it only when that byte lies inside the
        // operand. A lead byte in the last position is handled like an ordinary byte. When two
        // bytes no longer fit, the literal ends there instead of keeping half a character.
        if (fs::isLeadByte(c) && i + 1 < n) {
            if (used + 2 > MAX_TEXT_LENGTH) break;
            out[used++] = static_cast<char>(c);
            out[used++] = static_cast<char>(p[i + 1]);
            i += 2;
            continue;
        }
        if (c == quote) break;
        if (c == '\\') {
            // A backslash as the last operand byte ends the literal and is not copied.
            if (i + 1 >= n) break;
            uint8_t next = p[i + 1];
            if (next == quote) break;
            if (next == '\\' || next == 'n' || next == 't') {
                out[used++] = next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                i += 2;
            } else {
                i += 1;
            }
            continue;
        }
        out[used++] = static_cast<char>(c);
        i++;
    }
    out[used] = '\0';
    return used;
}

namespace {

// ---- conversions

void opNegate(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot* s = topSlot(st);
    if (!s) return;
    // Integer negation wraps, so negating INT64_MIN gives INT64_MIN again.
    if (s->kind == SLOT_TEXT) return evalFail(st, 160010);
    if (st.integerArithmetic) setInt(*s, wrapSub(0, slotInt(*s)));
    else setReal(*s, -slotReal(*s));
}

void opToText(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot* s = topSlot(st);
    if (!s || s->kind == SLOT_TEXT) return;
    // In integer mode the digits are plain decimal. In real mode they are fixed notation with six
    // decimals, so 2.5 becomes "2.500000". A failed conversion leaves an empty text. The slot is
    // turned into a text in place.
    char digits[400];                       // "%f" of the largest double has 316 characters
    std::to_chars_result r = st.integerArithmetic
                                 ? std::to_chars(digits, digits + sizeof digits, slotInt(*s))
                                 : std::to_chars(digits, digits + sizeof digits, slotReal(*s), std::chars_format::fixed, 6);
    size_t length = r.ec == std::errc() ? static_cast<size_t>(r.ptr - digits) : 0;
    int number = newString(st);
    if (!number) return;
    std::memcpy(st.strings[number].get(), digits, length);
    st.strings[number][length] = '\0';
    st.stringLength[number] = static_cast<uint16_t>(length);
    s->kind = SLOT_TEXT;
    s->text = static_cast<uint16_t>(number);
}

void opToNumber(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot* s = topSlot(st);
    if (!s || s->kind != SLOT_TEXT) return;
    int64_t i = 0;
    double d = 0;
    bool isReal = false;
    // The parsed value is stored in the form the mode asks for: "3.9" becomes 3 in integer mode,
    // and "7" becomes 7.0 in real mode. A negative rc means parseScriptNumber has already reported
    // the error.
    int rc = parseScriptNumber(st.strings[s->text].get(), st.stringLength[s->text], i, d, isReal);
    if (rc < 0) {
        st.failed = true;
        st.ended = true;
        return;
    }
    if (rc > 0) {                           // malformed hexadecimal: the evaluation just ends
        st.ended = true;
        return;
    }
    if (st.integerArithmetic) setInt(*s, isReal ? doubleToInt(d) : i);
    else setReal(*s, isReal ? d : static_cast<double>(i));
}

// ---- arithmetic

void opAdd(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot *l, *r;
    if (!twoOperands(st, l, r)) return;
    if (l->kind == SLOT_TEXT && r->kind == SLOT_TEXT) {
        size_t a = st.stringLength[l->text], b = st.stringLength[r->text];
        // The `<` keeps one byte for the NUL, which the memcpy of b+1 bytes brings along. The join
        // writes into the left text's buffer. When the join is too long, the left text is kept
        // unchanged and the cut is logged once per run.
        if (a + b < TEXT_BUFFER_SIZE) {     // otherwise the left text stays as it is
            std::memcpy(st.strings[l->text].get() + a, st.strings[r->text].get(), b + 1);
            st.stringLength[l->text] = static_cast<uint16_t>(a + b);
        } else {
            noteTextJoinCut();
        }
        return;
    }
    // A text plus a number fails with 160010. Two numbers add in the current mode.
    if (l->kind == SLOT_TEXT || r->kind == SLOT_TEXT) return evalFail(st, 160010);
    if (st.integerArithmetic) setInt(*l, wrapAdd(slotInt(*l), slotInt(*r)));
    else setReal(*l, slotReal(*l) + slotReal(*r));
}

void opSubtract(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot *l, *r;
    if (!twoNumbers(st, l, r)) return;
    if (st.integerArithmetic) setInt(*l, wrapSub(slotInt(*l), slotInt(*r)));
    else setReal(*l, slotReal(*l) - slotReal(*r));
}

void opMultiply(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot *l, *r;
    if (!twoNumbers(st, l, r)) return;
    if (st.integerArithmetic) setInt(*l, wrapMul(slotInt(*l), slotInt(*r)));
    else setReal(*l, slotReal(*l) * slotReal(*r));
}

void opDivide(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot *l, *r;
    if (!twoNumbers(st, l, r)) return;
    if (st.integerArithmetic) {
        setInt(*l, wrapDiv(slotInt(*l), slotInt(*r)));
    } else {
        double b = slotReal(*r);
        // Real division by zero also gives 0.0, matching the integer rule.
        setReal(*l, b == 0.0 ? 0.0 : slotReal(*l) / b);
    }
}

void opRemainder(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot *l, *r;
    if (!twoNumbers(st, l, r)) return;
    // Only integer mode computes a remainder. In real mode the left value stays, so 7.5 % 2 leaves
    // 7.5.
    if (st.integerArithmetic) setInt(*l, wrapMod(slotInt(*l), slotInt(*r)));
}

// ---- comparisons

bool sameText(const EvalState& st, const EvalSlot& a, const EvalSlot& b) {
    // Texts are compared byte for byte with their lengths, with no case folding, so "A" and "a"
    // differ.
    size_t n = st.stringLength[a.text];
    return n == st.stringLength[b.text] && std::memcmp(st.strings[a.text].get(), st.strings[b.text].get(), n) == 0;
}

void equality(EvalState& st, bool wantEqual) {
    EvalSlot *l, *r;
    if (!twoOperands(st, l, r)) return;
    bool equal;
    if (l->kind == SLOT_TEXT && r->kind == SLOT_TEXT) equal = sameText(st, *l, *r);
    else if (l->kind == SLOT_TEXT || r->kind == SLOT_TEXT) return evalFail(st, 160010);
    else if (st.integerArithmetic) equal = slotInt(*l) == slotInt(*r);
    else equal = slotReal(*l) == slotReal(*r);
    // The truth value is 1 or 0 in integer mode and 1.0 or 0.0 in real mode. In real mode, NaN
    // compares unequal even to itself.
    setTruth(st, *l, equal == wantEqual);
}
void opEqual(EvalState& st, const uint8_t*, uint32_t) { equality(st, true); }
void opNotEqual(EvalState& st, const uint8_t*, uint32_t) { equality(st, false); }

enum Relation { GREATER, LESS, GREATER_EQUAL, LESS_EQUAL };
template <Relation R> void opRelation(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot *l, *r;
    // Only numbers can be ordered. A text on either side fails with 160010.
    if (!twoNumbers(st, l, r)) return;
    bool v;
    if (st.integerArithmetic) {
        int64_t a = slotInt(*l), b = slotInt(*r);
        v = R == GREATER ? a > b : R == LESS ? a < b : R == GREATER_EQUAL ? a >= b : a <= b;
    } else {
        double a = slotReal(*l), b = slotReal(*r);
        v = R == GREATER ? a > b : R == LESS ? a < b : R == GREATER_EQUAL ? a >= b : a <= b;
    }
    setTruth(st, *l, v);
}

// ---- logic and bits

template <bool AND> void opLogic(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot *l, *r;
    // Both operands are already on the stack, so neither side is skipped. Any nonzero value counts
    // as true.
    if (!twoNumbers(st, l, r)) return;
    bool a, b;
    if (st.integerArithmetic) {
        a = slotInt(*l) != 0;
        b = slotInt(*r) != 0;
    } else {
        a = slotReal(*l) != 0.0;
        b = slotReal(*r) != 0.0;
    }
    setTruth(st, *l, AND ? a && b : a || b);
}

enum BitOp { BIT_AND, BIT_OR, BIT_XOR };
template <BitOp B> void opBits(EvalState& st, const uint8_t*, uint32_t) {
    EvalSlot *l, *r;
    if (!twoNumbers(st, l, r)) return;
    // Bit operations have no meaning for reals, so in real mode the left value stays unchanged.
    if (!st.integerArithmetic) return;      // in real arithmetic the left value stays
    int64_t a = slotInt(*l), b = slotInt(*r);
    setInt(*l, B == BIT_AND ? a & b : B == BIT_OR ? a | b : a ^ b);
}

// ',' only separates values. Whatever is on the stack stays there.
void opSeparator(EvalState&, const uint8_t*, uint32_t) {}
void opUnknown(EvalState& st, const uint8_t*, uint32_t) { evalFail(st, 900030); }

// Every byte value gets a routine, with opUnknown as the default. OPS[op] therefore needs no
// bounds check, and any unassigned opcode reports 900030.
consteval std::array<OpRoutine, 256> buildOpTable() {
    std::array<OpRoutine, 256> t{};
    for (OpRoutine& r : t) r = opUnknown;
    t['B'] = opByte;                        // push i8
    t['W'] = opWord;                        // push i16
    t['I'] = opInt32;                       // push i32
    t['L'] = opInt64;                       // push i64
    t['F'] = opDouble;                      // push f64 (truncated in integer arithmetic)
    t['M'] = opLiteral;                     // push a string literal
    t['H'] = opSimpleVariable;              // push a simple variable
    t['V'] = opIndexedVariable;             // begin an indexed variable
    t[')'] = opEndIndexed;                  // end an indexed variable
    t['v'] = opWholeVariable;               // whole-variable reference
    t['R'] = opNegate;
    t['s'] = opToText;                      // number -> text
    t['i'] = opToNumber;                    // text -> number
    t['+'] = opAdd;                         // add, or join two texts
    t['-'] = opSubtract;
    t['*'] = opMultiply;
    t['/'] = opDivide;
    t['%'] = opRemainder;
    t['='] = opEqual;
    t['!'] = opNotEqual;
    t['>'] = opRelation<GREATER>;
    t['<'] = opRelation<LESS>;
    t['Z'] = opRelation<GREATER_EQUAL>;
    t['S'] = opRelation<LESS_EQUAL>;
    t['&'] = opLogic<true>;
    t['|'] = opLogic<false>;
    t['A'] = opBits<BIT_AND>;
    t['O'] = opBits<BIT_OR>;
    t['^'] = opBits<BIT_XOR>;
    t[','] = opSeparator;
    return t;
}
constexpr std::array<OpRoutine, 256> OPS = buildOpTable();

// Each operation is the opcode byte, a u16 operand length, and that many operand bytes. For
// example, a 'B' operation takes 3 + 1 = 4 bytes of code.
constexpr size_t OP_HEADER_SIZE = 3;        // opcode and u16 operand length

}  // namespace

// Returns -1 when the evaluation failed. In the text modes it returns the text length. Otherwise
// it returns 0, with the numeric result left in resultInt and resultReal.
int evaluate(const uint8_t* code, uint32_t length, int mode, char* outText) {
    EvalState& st = core::engine().eval;
    // A raw argument of the last fetch whose code has a form: the handler evaluates it here.
    if (mode == EVAL_INT && st.rawFormCount > 0 && !st.constantMode && !st.declarationMode) {
        for (int k = 0; k < st.rawFormCount; k++) {
            const RawForm& rf = st.rawForms[k];
            if (rf.code != code || rf.length != length) continue;
            int64_t value;
            if (runForm(*rf.form, rf.ops, value)) return 0;
            break;
        }
    }
    // All per-evaluation state is reset here. Clearing stack[0] means an empty code leaves a
    // default slot as the result.
    st.stack[0] = EvalSlot{};
    st.stackTop = 0;
    st.stringCount = 0;
    st.indexDepth = 0;
    st.integerArithmetic = mode == EVAL_INT || mode == EVAL_INT_TEXT;
    st.ended = false;
    st.failed = false;
    st.expressionWasDynamic = false;
    st.lastVarRef = LastVarRef{};
    st.declDimCount = 0;
    st.resultLength = 0;
    uint32_t pos = 0;
    while (pos < length && !st.ended) {
        // A header or operand that runs past the end of the code counts as malformed code
        // (900030), and nothing after it is run.
        if (length - pos < OP_HEADER_SIZE) {
            evalFail(st, 900030);
            break;
        }
        uint8_t op = code[pos];
        uint32_t operandLength = readU16(code + pos + 1);
        pos += OP_HEADER_SIZE;
        if (operandLength > length - pos) {
            evalFail(st, 900030);
            break;
        }
        OPS[op](st, code + pos, operandLength);
        pos += operandLength;
    }
    // An indexed variable that was begun but never closed with ')' counts as malformed.
    if (!st.ended && st.indexDepth > 0) evalFail(st, 900030);   // an index list left open

    // The result is read from stack[0], the bottom slot, so values pushed after the first one do
    // not change it. A text result sets both numeric results to 0.
    const EvalSlot& r = st.stack[0];
    int result = 0;
    if (r.kind == SLOT_INT || r.kind == SLOT_REAL) {
        st.resultInt = slotInt(r);
        st.resultReal = slotReal(r);
    } else {
        st.resultInt = 0;
        st.resultReal = 0;
    }
    // The caller's buffer must hold the text plus its NUL. A numeric result in a text mode gives
    // "" and length 0, unless the code converted it with 's'.
    if (mode == EVAL_INT_TEXT || mode == EVAL_REAL_TEXT) {
        size_t n = 0;
        if (r.kind == SLOT_TEXT) {
            n = st.stringLength[r.text];
            std::memcpy(outText, st.strings[r.text].get(), n);
        }
        outText[n] = '\0';
        result = static_cast<int>(n);
        st.resultLength = result;
    }
    return st.failed ? -1 : result;
}

bool lastEvaluationFailed() { return core::engine().eval.failed; }

void noteTextJoinCut() {
    core::Engine& e = core::engine();
    // Only the first cut of a run is logged. The location is added when the hook is set and gives
    // a source name.
    if (e.eval.joinCutLogged) return;
    e.eval.joinCutLogged = true;
    std::string line = "zethra: warning: a text join would reach 4096 bytes and was left out (the text stays as it was)";
    if (e.errors.locationHook) {
        core::ScriptLocation where = e.errors.locationHook();
        if (where.sourceName) line += std::string(" at ") + where.sourceName + ":" + std::to_string(where.line);
    }
    line += "; later joins of this run are not logged";
    devtools::appendDebugLog(line, true);   // as SYSTEM_CALL 52: the first write of a run starts the file afresh
}

// evaluate reads this flag to skip the raw-form path while constants are being evaluated.
void setConstantMode(bool on) { core::engine().eval.constantMode = on; }

// Also read by evaluate: in declaration mode the raw-form path is skipped.
void setDeclarationMode(bool on) { core::engine().eval.declarationMode = on; }

}  // namespace script
