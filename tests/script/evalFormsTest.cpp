// Argument forms against the evaluator: every expression of the table runs through a loaded script
// twice, once with forms and once with the evaluator alone, both as an integer argument of the fetch
// and as a raw argument that the handler evaluates; results, variable references, failures and
// reported errors must be the same. Also which code becomes a form, and forms giving up when a
// variable changes type after the script loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "script/eval.h"
#include "script/runtimeTestSupport.h"
#include "script/variables.h"

namespace {

using namespace rtest;
using testsupport::InstrSpec;

// Command number under which SetUp registers TEST; every instruction of the loaded script runs it,
// so fetchArguments(TEST_COMMAND) always reads these arguments.
constexpr int TEST_COMMAND = 10;
// Id 0 is the argument declared as "value". A fetch puts the one argument given into slot 1, which
// is why the tests read argInt[1] and argVarNo[1].
constexpr int ID_VALUE = 0;                 // integer argument
// Id 2 is the argument declared as "code". Its bytes stay unevaluated after the fetch, in
// argRaw[1] and argLength[1], for asRaw to pass to evaluate.
constexpr int ID_CODE = 2;                  // raw argument

// Variables of every case: 1000 int 7, 1001 real 2.75, 1002 text "12", 1003 int INT64_MAX,
// 1004 int array of 3, 1005 int INT64_MIN, 1006 int 0, 1007 int array 2 x 3, 1008 text "hero3",
// 1009 real array of 2, 1010 text array of 2, 1011 text of 19 bytes, 1012 text of 4,100 bytes,
// 1500 undefined.
void defineVariables() {
    // An empty dimension list defines a scalar. Variable 1000 holds 7, and many expected values
    // below are traced from that 7.
    defineInts(1000, {}, {7});
    defineReals(1001, {}, {2.75});
    defineTexts(1002, {}, {"12"});
    defineInts(1003, {}, {INT64_MAX});
    // Array of 3 holding 4, 5, 6. Index 2 reads 6 and index 3 is just outside, which the indexed
    // cases below depend on.
    defineInts(1004, {3}, {4, 5, 6});
    defineInts(1005, {}, {INT64_MIN});
    defineInts(1006, {}, {0});
    // A 2 x 3 array filled row by row, so [1][2] reads 6 and [1][1] is flat element 4.
    defineInts(1007, {2, 3}, {1, 2, 3, 4, 5, 6});
    defineTexts(1008, {}, {"hero3"});
    defineReals(1009, {2}, {1.5, -2.5});
    defineTexts(1010, {2}, {"a", "b"});
    defineTexts(1011, {}, {"a longer text value"});
    // 4,100 bytes, longer than 4,095, so the case on long text variables really exceeds that
    // length.
    defineTexts(1012, {}, {std::string(4100, 'a')});
}

// FORM means buildForm must succeed on the case's bytes; NO_FORM means it must refuse and leave
// the evaluator to run the code.
enum Shape { FORM, NO_FORM };

struct FormCase {
    // Unique name of the case: find looks cases up by it, and every failure message prints it.
    const char* what;
    std::string code;
    Shape shape;                            // whether the code becomes a form
};

// Case k becomes instructions 2k and 2k + 1 in SetUp, so inserting a case moves every later case.
// The tests therefore reach particular cases by name through find, never by position.
std::vector<FormCase> makeCases() {
    // A NaN real constant; ExpectedValuesThroughForms requires it to become INT64_MIN as an
    // integer.
    const double nan = std::nan("");
    return {
        {"byte", B(-5), FORM},
        {"word, int32, int64", W(-300) + I(-70000) + op('+') + L(INT64_MIN) + op('-'), FORM},
        {"real constants truncated", F(2.9) + F(-2.9) + op('*'), FORM},
        {"NaN constant", F(nan), FORM},
        {"overflow wraps", L(INT64_MAX) + B(1) + op('+'), FORM},
        {"variable overflow wraps", H(1003) + H(1003) + op('*'), FORM},
        {"x / -1 of INT64_MIN", L(INT64_MIN) + B(-1) + op('/'), FORM},
        {"variable / -1", H(1005) + B(-1) + op('/'), FORM},
        {"variable % -1", H(1005) + B(-1) + op('%'), FORM},
        {"division by zero", H(1000) + B(0) + op('/'), FORM},
        {"remainder by zero", H(1000) + B(0) + op('%'), FORM},
        {"truncating division", B(-7) + H(1000) + op('/') + H(1000) + op('R') + B(2) + op('%') + op('+'), FORM},
        {"negate INT64_MIN", H(1005) + op('R'), FORM},
        {"loop arithmetic", H(1000) + H(48) + B(3) + op('*') + op('+') + B(1) + op('-'), FORM},
        {"leaf operands of every kind", B(100) + H(1000) + op('-') + H(48) + op('*') + H(1001) + op('/'), FORM},
        {"left leaf of a commutative operation",
         B(3) + H(1000) + H(48) + op('-') + op('+') + H(1003) + H(1000) + B(2) + op('%') + op('*') + op('^'), FORM},
        {"left leaf of a non-commutative operation",
         B(10) + H(1000) + B(2) + op('*') + op('-') + H(1005) + H(1000) + B(1) + op('-') + op('/') + op('+'), FORM},
        {"division by a variable zero", H(1000) + H(1006) + op('/') + H(1000) + H(1006) + op('%') + op('+'), FORM},
        {"undefined left operand, text right operand", H(1500) + H(1002) + B(1) + op('+') + op('+'), FORM},
        {"comparisons", H(1000) + B(7) + op('=') + H(1000) + B(7) + op('!') + op('+') + H(1000) + B(3) + op('>') +
                            op('+') + H(1000) + B(3) + op('<') + op('+') + H(1000) + B(7) + op('Z') + op('+') +
                            H(1000) + B(6) + op('S') + op('+'), FORM},
        {"logic", H(1000) + B(0) + op('&') + H(1000) + B(0) + op('|') + op(','), NO_FORM},
        {"logic joined", H(1000) + B(0) + op('&') + B(2) + op('*') + H(1000) + B(0) + op('|') + op('+'), FORM},
        {"bits", H(1000) + B(12) + op('A') + H(1000) + B(48) + op('O') + op('^'), FORM},
        {"real variable truncated", H(1001) + B(10) + op('*'), FORM},
        {"references", H(1000, '`') + H(48, '#') + op('+'), FORM},
        {"system integer and real", H(11) + H(10) + op('+'), FORM},
        {"separators and operands", op(',', "xy") + op('B', "\x05\x06") + op(','), FORM},
        {"undefined variable", B(1) + H(1500) + op('+'), FORM},
        {"reference to an undefined variable", H(1500, '`'), FORM},
        {"text variable as a number", H(1002), FORM},
        {"text variable in arithmetic", H(1002) + B(1) + op('+'), FORM},
        {"literal", M("12") + op('i'), NO_FORM},
        {"indexed element", V(1004) + B(2) + E(), FORM},
        {"indexed element in arithmetic", V(1004) + H(1000) + B(6) + op('-') + E() + B(3) + op('*'), FORM},
        {"two-dimensional element", V(1007) + B(1) + B(2) + E(), FORM},
        {"last index just inside", V(1004) + B(2) + E() + V(1007) + B(1) + B(2) + E() + op('+'), FORM},
        {"index just outside", V(1004) + B(3) + E(), FORM},
        {"second index just outside", V(1007) + B(1) + B(3) + E(), FORM},
        {"first index just outside", V(1007) + B(2) + B(0) + E(), FORM},
        {"second index outside, element inside", V(1007) + B(0) + B(3) + E(), FORM},
        {"negative index", V(1004) + B(-1) + E(), FORM},
        {"index of a scalar", V(1000) + B(0) + E() + V(1000) + B(1) + E() + op('+'), FORM},
        {"extra zero index", V(1004) + B(1) + B(0) + E(), FORM},
        {"extra index not zero", V(1004) + B(1) + B(1) + E(), FORM},
        {"missing index", V(1007) + B(1) + E(), FORM},
        {"no index", V(1004) + E(), FORM},
        {"high bits of an index", V(1004) + L(int64_t(1) << 32 | 2) + E(), FORM},
        {"real element truncated", V(1009) + B(1) + E() + V(1009) + B(0) + E() + op('+'), FORM},
        {"text element", V(1010) + B(0) + E(), FORM},
        {"text element in arithmetic", V(1010) + B(0) + E() + B(1) + op('+'), FORM},
        {"reference to an element", V(1007, '`') + B(1) + B(1) + E(), FORM},
        {"reference to an element outside", V(1007, '#') + B(1) + B(3) + E(), FORM},
        {"element of an undefined variable", V(1500) + B(0) + E(), FORM},
        {"index reads an undefined variable", V(1004) + H(1500) + E(), FORM},
        {"element before a simple variable", V(1004) + B(1) + E() + H(1000) + op('+'), FORM},
        {"simple variable before an element", H(1000) + V(1004) + B(1) + E() + op('+'), FORM},
        {"nested index", V(1004) + V(1004) + B(0) + E() + B(2) + op('-') + E(), FORM},
        {"indexed system variables", V(53) + B(1) + E() + V(60) + B(2) + E() + op('+') + V(48) + B(5) + E() + op('+'), FORM},
        {"indexed real system variable", V(54) + B(1) + E() + V(10) + B(0) + E() + op('+'), FORM},
        {"reference to an indexed system variable", V(53, '`') + B(1) + E(), FORM},
        {"indirect variable", V(50) + H(1004, '`') + E(), NO_FORM},
        {"indexed text system variable", V(12) + B(0) + E(), NO_FORM},
        {"operation reaching below an index list", B(1) + V(1004) + op('+') + E(), NO_FORM},
        {"negation reaching below an index list", B(1) + V(1004) + op('R') + E(), NO_FORM},
        {"index list left open", V(1004) + B(1), NO_FORM},
        {"index list closed twice", V(1004) + B(1) + E() + E(), NO_FORM},
        {"eight index values", V(1004) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + E(), FORM},
        {"nine index values", V(1004) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + B(0) + E(), NO_FORM},
        {"text variable equals a literal", H(1008) + M("hero3") + op('='), FORM},
        {"literal differs from a text variable", M("hero") + H(1008) + op('!'), FORM},
        {"text comparison joined", H(1008) + M("hero3") + op('=') + H(1000) + B(7) + op('=') + op('&'), FORM},
        {"text comparison then arithmetic", B(2) + H(1008) + M("hero") + op('!') + op('*'), FORM},
        {"two literals", M("a") + M("a") + op('=') + M("a") + M("b") + op('=') + op('+'), FORM},
        {"empty literal", H(1002) + M("") + op('='), FORM},
        {"literal longer than the text", H(1008) + M("hero3 and more") + op('='), FORM},
        {"text shorter than the literal", M("hero3x") + H(1008) + op('!'), FORM},
        {"escapes in a literal", H(1008) + M("he\\ro3") + op('='), FORM},
        {"literal of eight bytes and more", H(1011) + M("a longer text value") + op('=') + H(1011) + M("a longer") + op('=') + op('+'), FORM},
        {"literal longer than a form carries", H(1008) + M(std::string(241, 'a')) + op('='), NO_FORM},
        {"literal as long as a form carries", H(1008) + M(std::string(240, 'a')) + op('='), FORM},
        {"text variable over 4,095 bytes", H(1012) + M("aaaa") + op('!'), FORM},
        {"number variable against a literal", H(1000) + M("7") + op('='), FORM},
        {"undefined variable against a literal", H(1500) + M("a") + op('='), FORM},
        {"reference against a literal", H(1008, '`') + M("a") + op('='), NO_FORM},
        {"two text variables", H(1008) + H(1002) + op('!'), FORM},
        {"literal in arithmetic", H(1008) + M("x") + op('+'), NO_FORM},
        {"literal ordered", H(1008) + M("x") + op('<'), NO_FORM},
        {"literal negated", M("x") + op('R'), NO_FORM},
        {"literal as an index", V(1004) + M("x") + E(), NO_FORM},
        {"literal left as the value", M("x"), NO_FORM},
        {"whole variable", whole(1004), NO_FORM},
        {"text system variable", H(12), NO_FORM},
        {"two values left", B(1) + B(2), NO_FORM},
        {"operator without operands", op('+'), NO_FORM},
        {"unknown opcode", B(1) + op('x'), NO_FORM},
        {"cut operation", B(1) + std::string("B\x01", 2), NO_FORM},
        {"short operand", op('I', "\x01\x02"), NO_FORM},
        {"empty code", "", NO_FORM},
    };
}

// What one evaluation leaves that a caller can see.
struct Outcome {
    // rc is what the fetch or evaluate call returned; reported is the error number the scope
    // recorded, which lets two paths be compared on which error they raised.
    int rc = 0, reported = 0;
    // failed comes from the eval state; stopped is true when the host had a stop requested.
    bool failed = false, stopped = false;
    // argInt is filled only by asInteger from slot 1; asRaw leaves it 0 on both paths so the
    // comparison still holds.
    int64_t resultInt = 0, argInt = 0;
    double resultReal = 0;
    // -1 marks a field not set by the call; argVarNo is likewise set only by asInteger.
    int32_t varNo = -1, target = -1, argVarNo = -1;
    int64_t element = 0;
    uint8_t kind = 0, whole = 0;
    // The defaulted comparison checks every field, so forms must match the evaluator on the whole
    // variable reference, not only on the number.
    bool operator==(const Outcome&) const = default;
};
// Lets gtest print both outcomes in full when EXPECT_EQ on two Outcomes fails.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "rc " << o.rc << " reported " << o.reported << " failed " << o.failed << " stopped " << o.stopped
              << " int " << o.resultInt << " arg " << o.argInt << " real " << o.resultReal << " var " << o.varNo
              << "/" << o.target << "/" << o.argVarNo << " element " << o.element << " kind " << int(o.kind)
              << " whole " << int(o.whole);
}

// Each test gets a fresh fixture: a new case table and a ScriptScope into which SetUp loads the
// two instructions of every case.
struct FormsTest : ::testing::Test {
    const std::vector<FormCase> table = makeCases();
    ScriptScope s;
    const std::vector<FormCase>& cases() const { return table; }
    // Linear search by name. A missing name adds a failure and returns 0, so the test goes on with
    // case 0 instead of indexing out of range.
    size_t find(const char* what) const {
        for (size_t k = 0; k < table.size(); k++)
            if (std::strcmp(table[k].what, what) == 0) return k;
        ADD_FAILURE() << "no case " << what;
        return 0;
    }
    // Eval state of the loaded scope; results and the last variable reference are read from it
    // after each call.
    script::EvalState& st() { return s.scope->eval; }

    // Instruction 2k: case k as an integer argument; 2k + 1: as a raw argument.
    void SetUp() override {
        // Declares TEST with three arguments, value (id 0), name (id 1) and code (id 2); only ids
        // 0 and 2 are used by the cases.
        auto commands = commandsWith(12, {{TEST_COMMAND, {"TEST", {{"value", 0, 0}, {"name", 1, 0}, {"code", 2, 0}}}}});
        std::vector<InstrSpec> code;
        for (const FormCase& c : cases()) {
            // Even instruction: the case's bytes given as the integer argument, evaluated during
            // the fetch itself.
            code.push_back({TEST_COMMAND, {{ID_VALUE, 1, 0, c.code}}, 0, 10});
            // Odd instruction: the same bytes given as the raw argument, left for the handler to
            // evaluate.
            code.push_back({TEST_COMMAND, {{ID_CODE, 1, 0, c.code}}, 0, 11});
        }
        // If loading fails the assertion ends SetUp and the test. The variables are defined only
        // after the load, in the same scope.
        ASSERT_EQ(s.load(commands, code), 0);
        defineVariables();
    }
    // Snapshot of everything a caller could observe after one call; rc is passed in because the
    // call differs between asInteger and asRaw.
    Outcome capture(int rc) {
        Outcome o;
        o.rc = rc;
        o.reported = s.reported();
        o.failed = st().failed;
        o.stopped = s.scope->host.stopRequested != 0;
        o.resultInt = st().resultInt;
        o.resultReal = st().resultReal;
        o.varNo = st().lastVarRef.varNo;
        o.target = st().lastVarRef.target;
        o.element = st().lastVarRef.element;
        o.kind = st().lastVarRef.kind;
        o.whole = st().lastVarRef.whole;
        return o;
    }
    // Forms on or off is a global switch set before each fetch. s.at positions the scope on the
    // case's even instruction, and the fetch evaluates the argument.
    Outcome asInteger(size_t k, bool forms) {
        script::setFormsEnabled(forms);
        s.at(static_cast<int32_t>(2 * k));
        Outcome o = capture(script::fetchArguments(TEST_COMMAND));
        o.argInt = st().argInt[1];
        o.argVarNo = st().argVarNo[1];
        return o;
    }
    // The fetch of the odd instruction must succeed on its own; the Outcome then records only the
    // handler-side evaluate, asked for an integer, with nullptr as its last argument.
    Outcome asRaw(size_t k, bool forms) {
        script::setFormsEnabled(forms);
        s.at(static_cast<int32_t>(2 * k + 1));
        EXPECT_EQ(script::fetchArguments(TEST_COMMAND), 0);
        return capture(script::evaluate(st().argRaw[1], st().argLength[1], script::EVAL_INT, nullptr));
    }
};

// Builds forms straight from the bytes, without running the script. A refusal must leave ops
// empty, and an accepted form must stay within MAX_FORM_OPS.
TEST_F(FormsTest, WhichCodeBecomesAForm) {
    for (const FormCase& c : cases()) {
        std::vector<script::FormOp> ops;
        script::ArgForm form;
        bool built = script::buildForm(bytes(c.code), static_cast<uint32_t>(c.code.size()), ops, form);
        EXPECT_EQ(built, c.shape == FORM) << c.what;
        if (!built) {
            EXPECT_TRUE(ops.empty()) << c.what;
        } else {
            EXPECT_LE(form.opCount, script::MAX_FORM_OPS) << c.what;
        }
    }
}

// 6 * 7 gives 42, negation gives -42 and minus 2 gives -44; with only constants the whole form
// folds to one operation holding -44.
TEST_F(FormsTest, ConstantsAreFoldedAtLoadTime) {
    std::vector<script::FormOp> ops;
    script::ArgForm form;
    std::string code = B(6) + B(7) + op('*') + op('R') + B(2) + op('-');
    ASSERT_TRUE(script::buildForm(bytes(code), static_cast<uint32_t>(code.size()), ops, form));
    ASSERT_EQ(form.opCount, 1);
    EXPECT_EQ(ops[0].value, -44);
}

// x + $loopPass * 3 - 1 needs four operations, because the leaves x, 3 and 1 are carried inside
// the operations that use them rather than pushed separately.
TEST_F(FormsTest, LeafOperandsMoveIntoOperations) {
    std::vector<script::FormOp> ops;
    script::ArgForm form;
    std::string code = H(1000) + H(48) + B(3) + op('*') + op('+') + B(1) + op('-');   // x + $loopPass * 3 - 1
    ASSERT_TRUE(script::buildForm(bytes(code), static_cast<uint32_t>(code.size()), ops, form));
    EXPECT_EQ(form.opCount, 4);             // the pass, "* 3", "+ x", "- 1"
    // ops and form are reused here; the assertion on opCount shows buildForm fills them afresh for
    // the second code.
    code = B(2) + H(48) + op('-');          // 2 - $loopPass: the left operand stays first
    ASSERT_TRUE(script::buildForm(bytes(code), static_cast<uint32_t>(code.size()), ops, form));
    EXPECT_EQ(form.opCount, 2);
}

// For every case the evaluator alone runs first, then forms; both runs go through the same fetch
// and must agree on every Outcome field.
TEST_F(FormsTest, IntegerArgumentsMatchTheEvaluator) {
    for (size_t k = 0; k < cases().size(); k++) {
        Outcome general = asInteger(k, false);
        Outcome fast = asInteger(k, true);
        EXPECT_EQ(fast, general) << cases()[k].what;
    }
}

// Same comparison when the handler evaluates the raw bytes itself after the fetch.
TEST_F(FormsTest, RawArgumentsMatchTheEvaluator) {
    for (size_t k = 0; k < cases().size(); k++) {
        Outcome general = asRaw(k, false);
        Outcome fast = asRaw(k, true);
        EXPECT_EQ(fast, general) << cases()[k].what;
        // only the raw argument of this fetch uses its form; the same bytes copied elsewhere do not
        EXPECT_EQ(st().rawFormCount, cases()[k].shape == FORM ? 1 : 0) << cases()[k].what;
    }
}

// With x = 7, "loop arithmetic" gives 6 only if $loopPass reads 0 here. "Truncating division" is
// -7 / 7 = -1 plus -7 % 2 = -1, giving -2. "Real variable truncated" takes 2.75 as 2 before the
// multiply, so 2 * 10 = 20, not 27.
TEST_F(FormsTest, ExpectedValuesThroughForms) {
    struct Expect {
        size_t k;
        int64_t value;
    };
    const Expect expected[] = {
        {find("overflow wraps"), INT64_MIN},
        {find("x / -1 of INT64_MIN"), INT64_MIN},
        {find("variable % -1"), 0},
        {find("division by zero"), 0},
        {find("truncating division"), -2},
        {find("loop arithmetic"), 6},
        {find("comparisons"), 3},
        {find("left leaf of a commutative operation"), (3 + 7) ^ (INT64_MAX * 1)},
        {find("left leaf of a non-commutative operation"), -4 + INT64_MIN / 6},
        {find("division by a variable zero"), 0},
        {find("real variable truncated"), 20},
        {find("references"), int64_t(1000) << 32},
        {find("NaN constant"), INT64_MIN},
        {find("indexed element"), 6},
        {find("indexed element in arithmetic"), 15},
        {find("two-dimensional element"), 6},
        {find("last index just inside"), 12},
        {find("extra zero index"), 5},
        {find("missing index"), 4},
        {find("no index"), 4},
        {find("high bits of an index"), 6},
        {find("real element truncated"), -1},
        {find("reference to an element"), (int64_t(1007) << 32) + 4},
        {find("nested index"), 6},
        {find("text variable equals a literal"), 1},
        {find("literal differs from a text variable"), 1},
        {find("text comparison joined"), 1},
        {find("text comparison then arithmetic"), 2},
        {find("two literals"), 1},
        {find("literal longer than the text"), 0},
        {find("text shorter than the literal"), 1},
        {find("escapes in a literal"), 1},
        {find("literal of eight bytes and more"), 1},
        {find("literal as long as a form carries"), 0},
        {find("text variable over 4,095 bytes"), 1},
    };
    // Each expected value is checked through forms only, and the fetch must also succeed.
    for (const Expect& e : expected) {
        Outcome o = asInteger(e.k, true);
        EXPECT_EQ(o.argInt, e.value) << cases()[e.k].what;
        EXPECT_EQ(o.rc, 0) << cases()[e.k].what;
    }
    // the undefined variable still reports through the evaluator
    Outcome o = asInteger(find("undefined variable"), true);
    EXPECT_EQ(o.rc, -1);
    EXPECT_EQ(o.reported, 108010);
    // the forms give up where the evaluator reports, and it does
    struct Error {
        const char* what;
        int number;
    };
    // Each of these codes is a form, yet the fetch must fail with the error number the evaluator
    // would report for it.
    const Error errors[] = {
        {"index just outside", 107010},
        {"second index just outside", 107010},
        {"first index just outside", 107010},
        {"second index outside, element inside", 107010},
        {"negative index", 107010},
        {"index of a scalar", 107010},
        {"extra index not zero", 107010},
        {"reference to an element outside", 107010},
        {"element of an undefined variable", 108010},
        {"index reads an undefined variable", 108010},
        {"text element in arithmetic", 160010},
        {"number variable against a literal", 160010},
        {"undefined variable against a literal", 108010},
    };
    // The two paths already match in IntegerArgumentsMatchTheEvaluator; this loop pins the exact
    // error number for each case.
    for (const Error& err : errors) {
        Outcome fast = asInteger(find(err.what), true);
        EXPECT_EQ(fast.rc, -1) << err.what;
        EXPECT_EQ(fast.reported, err.number) << err.what;
    }
}

// "Loop arithmetic" reads 7 - 1 = 6 at first. Redefined as the real -3.5, variable 1000 truncates
// to -3, giving -3 - 1 = -4; as a text and then as undefined it must fail exactly as the evaluator
// does.
TEST_F(FormsTest, AVariableRedefinedAfterLoadingLeavesTheForm) {
    const size_t loop = find("loop arithmetic");   // reads variable 1000 and $loopPass
    EXPECT_EQ(asInteger(loop, true).argInt, 6);
    defineReals(1000, {}, {-3.5});          // now a real: truncated like the evaluator does
    EXPECT_EQ(asInteger(loop, true), asInteger(loop, false));
    EXPECT_EQ(asInteger(loop, true).argInt, -4);
    defineTexts(1000, {}, {"5"});           // now a text: the evaluator reports
    Outcome fast = asInteger(loop, true);
    EXPECT_EQ(fast, asInteger(loop, false));
    EXPECT_EQ(fast.reported, 160010);
    // Assigning a default record is how the test makes variable 1000 undefined without redefining
    // it.
    s.scope->variables.records[1000] = script::VariableRecord{};   // undefined
    fast = asInteger(loop, true);
    EXPECT_EQ(fast, asInteger(loop, false));
    EXPECT_EQ(fast.reported, 108010);
}

// Both modes are global switches; each is turned back off right after its evaluate, so later calls
// run in the normal mode.
TEST_F(FormsTest, ConstantAndDeclarationModesUseTheEvaluator) {
    const size_t k = find("loop arithmetic");
    script::setFormsEnabled(true);
    s.at(static_cast<int32_t>(2 * k + 1));
    ASSERT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    // In constant mode the expression reads variables, so the evaluator must flag it as dynamic.
    script::setConstantMode(true);
    script::evaluate(st().argRaw[1], st().argLength[1], script::EVAL_INT, nullptr);
    script::setConstantMode(false);
    EXPECT_TRUE(st().expressionWasDynamic);
    script::setDeclarationMode(true);
    script::evaluate(st().argRaw[1], st().argLength[1], script::EVAL_INT, nullptr);
    script::setDeclarationMode(false);
    // In declaration mode the first variable, 48, is recorded as the reference instead of being
    // read, so the arithmetic does not come to the normal 6.
    EXPECT_EQ(st().lastVarRef.varNo, 48);   // recorded, not read: the first variable pushed nothing
    EXPECT_NE(st().resultInt, 6);
}

// argSlot gives 1 for the slot an argument was fetched into and 0 for an argument not given; a
// fetch must clear what the previous fetch left.
TEST_F(FormsTest, EachFetchStartsWithNoArgumentGiven) {
    s.at(1);                                // raw argument: id 2
    ASSERT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    EXPECT_EQ(script::argSlot(ID_CODE), 1);
    s.at(0);                                // integer argument: id 0
    ASSERT_EQ(script::fetchArguments(TEST_COMMAND), 0);
    EXPECT_EQ(script::argSlot(ID_CODE), 0);
    EXPECT_EQ(script::argSlot(ID_VALUE), 1);
    // 1 << 20 lies beyond the script's 2 x (number of cases) instructions, so the fetch returns
    // -1, and it still leaves every slot empty.
    s.at(1 << 20);                          // outside the script: the fetch fails before any slot
    EXPECT_EQ(script::fetchArguments(TEST_COMMAND), -1);
    for (int id = 0; id < script::MAX_ARG_SLOTS; id++) EXPECT_EQ(script::argSlot(id), 0) << id;
}

}  // namespace
