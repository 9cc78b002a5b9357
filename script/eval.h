// The expression evaluator and the argument fetch. An argument is postfix code over a value stack:
// operations of u8 opcode, u16 operand length and the operand. The fetch evaluates an instruction's
// arguments as its command's definitions ask, range-checks them and leaves them in argument slots.
// Stack, string buffers and argument buffers are allocated once and reused: no allocation per
// evaluation. Every limit is checked; malformed code reports 900030 and ends the evaluation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace script {

struct LoopFrame;

constexpr int EVAL_STACK_SIZE = 1024;       // value stack slots
constexpr int STRING_POOL_SIZE = 1023;      // string buffers per evaluation, numbered 1..1023
constexpr int TEXT_BUFFER_SIZE = 4096;      // bytes of a string buffer, NUL included
constexpr int MAX_TEXT_LENGTH = TEXT_BUFFER_SIZE - 1;
constexpr int MAX_INDEX_VALUES = 8;         // index values of one indexed variable
constexpr int MAX_ARG_SLOTS = 256;          // argument slots 1..255 and argSlotOf entries (ids 0..255)

enum EvalMode : uint8_t {
    EVAL_INT = 1,                           // integer arithmetic, integer result
    EVAL_REAL = 2,                          // double arithmetic, real result
    EVAL_INT_TEXT = 3,                      // integer arithmetic, text result
    EVAL_REAL_TEXT = 4,                     // double arithmetic, text result
};

enum SlotKind : uint8_t { SLOT_INT = 0, SLOT_REAL = 1, SLOT_TEXT = 2, SLOT_MARK = 3 };

struct EvalSlot {
    int64_t i = 0;                          // SLOT_INT
    double d = 0;                           // SLOT_REAL
    uint16_t text = 0;                      // SLOT_TEXT: string buffer number 1..1023
    uint8_t kind = SLOT_INT;                // SlotKind; SLOT_MARK is an indexed variable's placeholder
};

// The variable an evaluation touched last. varNo -1: none in this evaluation.
struct LastVarRef {
    int32_t varNo = -1;                     // variable number as written (50/51/52/70 for indirect access)
    int64_t element = 0;                    // row-major element index (of the referenced variable when indirect)
    uint8_t kind = 0;                       // 0 value, 1 "`" reference, 2 "#" reference
    uint8_t whole = 0;                      // a whole-variable operation ("v")
    int32_t target = -1;                    // the variable holding the element: varNo, or the referenced one
};

// An indexed variable whose ")" is still to come.
struct IndexFrame {
    uint16_t varNo = 0;
    uint8_t kind = 0;                       // reference kind of its prefix
    uint8_t outerIntegerArithmetic = 1;     // arithmetic to return to at ")"
    uint16_t base = 0;                      // stack position of its placeholder
};

// ---- argument forms: each argument's code decoded once when its script loads
// Integer-only code (constants, simple variables read by value or reference, the integer operators)
// becomes a short list of operations over a small stack of integers. A form computes exactly what
// the evaluator computes in integer arithmetic; when a variable it reads turns out not to be an
// integer or real user variable, it gives up and the evaluator runs the code instead.
constexpr int MAX_FORM_DEPTH = 16;          // stack slots a form may use
constexpr int MAX_FORM_OPS = 64;            // operations of one form
constexpr int MAX_RAW_FORMS = 8;            // raw arguments of one fetch whose form evaluate() may use

struct FormOp {
    uint8_t code = 0;                       // FormOpCode (evalForms.cpp)
    uint16_t varNo = 0;                     // variable operations
    uint8_t count = 0;                      // elements: index values popped; text comparisons: data operations after it
    uint8_t last = 0;                       // elements: the last variable the code names (its element is recorded)
    int64_t value = 0;                      // constants, the right operand of "K" operations, a literal's length
};

struct ArgForm {
    uint32_t firstOp = 0;                   // in ScriptForms::ops
    uint16_t opCount = 0;
    uint32_t length = 0;                    // bytes of code it was built from
    int32_t lastVarNo = -1;                 // the last variable the code names (-1: none)
    uint8_t lastVarKind = 0;                // its reference kind
    uint8_t lastElementRun = 0;             // 1: that variable is indexed, its element known only when the form runs
};

// A LET instruction bound at load: "variable op= code" where the target is a user variable named
// by value, simple or with one index that has a form, the operator is one of 0..8 and the value
// code has a form. While the variable is an integer variable, the index inside it and the forms
// can read what they name, LET stores straight into the element without the fetch or the evaluator.
struct AssignmentForm {
    uint32_t firstOp = 0;                   // the value's form, in ScriptForms::ops
    uint16_t opCount = 0;                   // 0: the instruction has no assignment form
    uint16_t target = 0;                    // user variable number
    uint8_t op = 0;                         // 0 =, 1 +=, 2 -=, 3 *=, 4 /=, 5 %=, 6 &=, 7 |=, 8 ^=
    uint32_t indexFirstOp = 0;              // an indexed target: the form of its one index value
    uint16_t indexOpCount = 0;              // 0: a simple target (element 0)
    uint32_t textFirstOp = 0;               // a simple target with = or +=: the value as joined texts
    uint16_t textOpCount = 0;               // 0: none (see buildTextForm)
    uint16_t run = 0;                       // instructions from this one on that loops can bind (at most 65535)
};

// One argument descriptor decoded for the fetch: what it names and where its code lies.
struct FetchStep {
    const uint8_t* code = nullptr;          // the expression bytes; null when they lie outside the data (900030)
    uint32_t length = 0;
    uint32_t form = 0;                      // index + 1 in ScriptForms::forms, 0 = no form
    uint8_t id = 0, exprType = 0, subKind = 0;
};

struct ScriptForms {
    const uint8_t* descriptorSection = nullptr;  // the script's descriptors, 12 bytes each
    uint32_t descriptorCount = 0;
    std::vector<uint32_t> formOfDescriptor;  // per descriptor: index + 1 in forms, 0 = no form
    std::vector<FetchStep> steps;           // per descriptor, decoded once when the script loads
    std::vector<ArgForm> forms;
    std::vector<FormOp> ops;
    std::vector<AssignmentForm> assignments;  // per instruction (empty: none in the script)
    std::vector<uint32_t> conditions;       // per instruction: its condition's form + 1 in forms, 0 none (empty: none)
};

// A raw argument of the last fetch that has a form: evaluate() of exactly this code uses it.
struct RawForm {
    const uint8_t* code = nullptr;
    uint32_t length = 0;
    const ArgForm* form = nullptr;
    const FormOp* ops = nullptr;
};

struct EvalState {
    // ---- for the run: buffers allocated on first use and kept
    std::unique_ptr<char[]> strings[STRING_POOL_SIZE + 1];   // [0] unused
    std::unique_ptr<char[]> argStr[MAX_ARG_SLOTS];          // per argument slot, TEXT_BUFFER_SIZE bytes
    bool joinCutLogged = false;             // the debug log has the warning of a text join left out
    // ---- switches set by callers
    bool constantMode = false;              // load-time precomputation: a variable access ends the evaluation
    bool declarationMode = false;           // declarations: the outermost variable is recorded, not read
    // ---- per evaluation (reset at its start)
    EvalSlot stack[EVAL_STACK_SIZE];
    int stackTop = 0;                       // slots in use
    uint16_t stringLength[STRING_POOL_SIZE + 1] = {};
    int stringCount = 0;                    // buffers handed out
    IndexFrame indexFrames[EVAL_STACK_SIZE];
    int indexDepth = 0;
    uint8_t integerArithmetic = 1;          // current arithmetic (always integer inside index lists)
    bool ended = false;                     // the evaluation stops after the current operation
    bool failed = false;                    // an error was reported
    bool expressionWasDynamic = false;      // constant mode met a variable
    LastVarRef lastVarRef;
    int64_t declDims[MAX_INDEX_VALUES] = {};  // declaration mode: the sizes given
    int declDimCount = 0;
    // ---- the last result
    int64_t resultInt = 0;
    double resultReal = 0;
    int resultLength = 0;                   // text modes: bytes of the text result
    // ---- argument slots, numbered 1..argCount (per fetch; kept until the next fetch)
    uint8_t argSlotOf[MAX_ARG_SLOTS] = {};  // by argId: slot number, 0 = not given
    int argCount = 0;
    uint8_t argId[MAX_ARG_SLOTS] = {};
    int64_t argInt[MAX_ARG_SLOTS] = {};
    int32_t argStrLength[MAX_ARG_SLOTS] = {};
    const uint8_t* argRaw[MAX_ARG_SLOTS] = {};   // raw arguments: the expression bytes (checked)
    uint32_t argLength[MAX_ARG_SLOTS] = {};
    uint8_t argExprType[MAX_ARG_SLOTS] = {};
    uint8_t argSubKind[MAX_ARG_SLOTS] = {};
    int32_t argVarNo[MAX_ARG_SLOTS] = {};        // -1: the argument touched no variable
    int64_t argVarIndex[MAX_ARG_SLOTS] = {};
    uint8_t argVarWhole[MAX_ARG_SLOTS] = {};
    uint8_t argVarKind[MAX_ARG_SLOTS] = {};
    int32_t argVarTarget[MAX_ARG_SLOTS] = {};
    RawForm rawForms[MAX_RAW_FORMS];        // raw arguments of the last fetch with a form
    int rawFormCount = 0;
    bool formsEnabled = true;               // off: every argument goes through the evaluator (tests, benchmarks)
};

// ---- evaluation
// Evaluates `length` bytes of code in `mode`. Modes 3 and 4 copy the text result (or "" when stack
// slot 0 holds a number) into `outText` (TEXT_BUFFER_SIZE bytes) and return its length; modes 1
// and 2 leave resultInt / resultReal and return 0. -1 after a reported error (the result is
// whatever slot 0 held).
int evaluate(const uint8_t* code, uint32_t length, int mode, char* outText);
// The evaluators by a descriptor's exprType (1 integer, 2 real, 3 string, 4 string of reals).
int64_t evalInteger(int exprType, const uint8_t* code, uint32_t length);   // 2, 4: the real truncated
double evalReal(int exprType, const uint8_t* code, uint32_t length);       // 2, 4, 6..9 in real arithmetic
int evalString(int exprType, const uint8_t* code, uint32_t length, char* out);  // length; out: 4096 bytes
void setConstantMode(bool on);              // load-time label precomputation
void setDeclarationMode(bool on);           // the declaration commands
bool lastEvaluationFailed();                // the last evaluation reported an error
// A text join was left out because together the texts would reach TEXT_BUFFER_SIZE bytes (the left
// text or the variable stays as it was). The first time in a run one warning line naming the script
// and line goes to the debug log; later joins are not logged.
void noteTextJoinCut();

// ---- argument forms
// Builds the forms of every descriptor of a loaded script (descriptor offsets and lengths checked;
// code that cannot become a form simply has none). 0, or -1 after 100010.
int buildArgumentForms(const uint8_t* descriptors, uint32_t descriptorCount, const uint8_t* data,
                       uint32_t dataSize, ScriptForms& out);
// Builds the form of one piece of code; false when the code needs the evaluator.
bool buildForm(const uint8_t* code, uint32_t length, std::vector<FormOp>& ops, ArgForm& form);
// Runs a form as evaluate() in integer mode would; false (nothing changed) when the evaluator must
// run the code instead. On true, resultInt, resultReal and lastVarRef are those of evaluate().
bool runForm(const ArgForm& form, const FormOp* ops, int64_t& out);
// runForm in two halves, for callers that run several forms and publish only the last result:
// the value and the last variable reference (false: nothing changed), then the evaluator's state.
bool computeArgForm(const ArgForm& form, const FormOp* ops, int64_t& out, LastVarRef& ref);
void publishFormResult(int64_t v, const LastVarRef& ref);
void setFormsEnabled(bool on);              // off: only the evaluator (for comparing the two)
// Binds the assignment forms of a loaded script's LET instructions (`command` is LET's number);
// its argument forms must be built. The command's argument definitions must make both arguments
// raw and unchecked, else no instruction gets one. 0, or -1 after 100010.
int buildAssignmentForms(int command, const uint8_t* const* descriptors, const uint8_t* argCounts,
                         const uint8_t* commands, int32_t instructionCount, const uint8_t* data,
                         uint32_t dataSize, ScriptForms& forms);
// Binds the condition (first descriptor) of each instruction whose command is one of `commands`
// (IF, ELSE_IF) to its integer form; its argument forms must be built. 0, or -1 after 100010.
int buildConditionForms(const int* commands, int commandCount, const uint8_t* const* descriptors,
                        const uint8_t* argCounts, const uint8_t* instructions, int32_t instructionCount,
                        ScriptForms& forms);
// Runs the form of a condition whose code (codeLength bytes now) it was built from: true with the
// value in out; false (nothing changed) when the evaluator must run the code. Unlike runForm it
// leaves the evaluator's result and last variable alone: a condition only steers the jump.
bool runConditionForm(const ArgForm& form, const FormOp* ops, uint32_t codeLength, int64_t& out);
// The text form of value code: a chain "part + part + ..." of text literals, simple user variables
// read as texts and simple user variables converted to decimal text ("H v | s"), joined as the
// evaluator joins in integer text mode. False when the code has another shape.
bool buildTextForm(const uint8_t* code, uint32_t length, std::vector<FormOp>& ops, uint32_t& firstOp,
                   uint16_t& opCount);
// Runs an assignment form: true when it stored its value; false (nothing changed) when the target
// is not an integer variable now, a read of the value needs the evaluator or forms are off, and LET
// must run the general way.
bool runAssignmentForm(const AssignmentForm& a, const FormOp* ops);
// Runs the text form of an assignment whose target is a text variable now: true when it ran, with
// rc the store's result (0, or -1 after the store reported); false (nothing changed) when LET must
// run the general way.
bool runTextAssignmentForm(const AssignmentForm& a, const FormOp* ops, int& rc);
// Runs the passes of a loop whose body is a[0..count-1], a pass already begun (its count taken):
// each pass runs them in order, then the loop's count goes on as END_LOOP does, until the passes
// are done (the loop stays open for the caller to close) or the stop flag is set after a pass.
// The forms are bound to the variables they read and write first; false (nothing run) when one
// cannot run now or forms are off. `frame` must be the running task's innermost loop.
bool runAssignmentLoop(const AssignmentForm* a, int32_t count, const FormOp* ops, LoopFrame& frame);

// ---- descriptors of the running instruction's script (offset and length checked: 900030)
int descriptorCode(const uint8_t* descriptor, const uint8_t*& code, uint32_t& length);  // 0 or -1
int evalDescriptorInt(const uint8_t* descriptor, int64_t& out);     // integer evaluator of its exprType; 0 or -1

// ---- argument fetch (uses the current task and instruction)
// Evaluates every argument by its definition's valueType, range-checks it and fills the slots.
// An argument id the command does not define is recorded but not evaluated nor checked. 0, or -1
// after a reported error (range check, malformed code or an evaluation error).
int fetchArguments(int command);
int fetchArgumentsForCall(int command);     // the same, string arguments always in mode 3
int argSlot(int argId);                     // slot of the argument with that id, 0 when not given
bool givenArg(int argId);                   // the argument with that id was given
int64_t intArg(int argId);                  // its integer value (slot 0's when not given)
std::string textArg(int argId);             // its text's bytes; empty when not given or not a text

// ---- operators of commands on stored properties (op = the argument's subKind)
int64_t applyOperator(int op, int64_t old, int64_t value);   // 0 =, 1 +=, 2 -=, 3 *=, 4 /=; else old
int64_t applyOperatorClamped(int op, int64_t old, int64_t value, int64_t min, int64_t max);

// ---- conversions shared with the variable commands
int64_t doubleToInt(double d);              // truncates; NaN or out of range gives INT64_MIN
// Text to number as the "i" operation: "0x" + 1..16 hex digits, or 0-9 "." "-" only (a double-byte
// character ends the scan); a "." reads a double. 0 ok (isReal tells which), 1 malformed hex (no
// report), -1 after 108210.
int parseScriptNumber(const char* text, size_t length, int64_t& asInt, double& asReal, bool& isReal);

}  // namespace script
