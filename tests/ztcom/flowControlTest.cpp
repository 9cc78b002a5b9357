// Flow control: the jump targets IF, ELSE_IF and LOOP carry, the ELSE placed where a taken branch
// ends, BREAK and CONTINUE levels, calls with their parameter counts, RETURN results, labels with
// their block depths, and the block errors.
#include <gtest/gtest.h>

#include "script/catalogue.h"
#include "ztcom/ztcomTestSupport.h"

namespace {

using namespace ztcomtest;

// Prepends a global and the start label, so the body's first line is main.zs:3. The global
// declaration emits no instruction, so the body's first instruction has index 0. The trailing EXIT
// is the 13 that ends every shape below.
Compiled compileBody(const std::string& body) {
    return compile("global int i = 0\nSYSTEM_START:\n" + body + "  EXIT\n");
}

struct ShapeCase {
    const char* body;
    const char* shape;                      // command numbers, [jump targets]
};

TEST(FlowControl, BlocksGetTheirJumpTargets) {
    // Example trace for the if/else case: instructions are 0 IF, 1 assignment, 2 ELSE, 3
    // assignment, 4 ENDIF, 5 EXIT, so IF carries [3,4]. The first target is where the else branch
    // starts and the second is the ENDIF; with no else or elseif the first target is 0.
    const ShapeCase cases[] = {
        {"if i\n i = 1\nendif\n", "44[0,2] 53 48 13"},
        {"if i\n i = 1\nelse\n i = 2\nendif\n", "44[3,4] 53 45 53 48 13"},
        {"if i\nelse\nendif\n", "44[2,2] 45 48 13"},
        {"if i == 1\n i = 1\nelseif i == 2\n i = 2\nendif\n", "44[3,5] 53 45 11[0] 53 48 13"},
        {"if i == 1\n i = 1\nelseif i == 2\n i = 2\nelseif i == 3\n i = 3\nelse\n i = 4\nendif\n",
         "44[3,10] 53 45 11[6] 53 45 11[9] 53 45 53 48 13"},
        {"loop 3\n i += 1\nendloop\n", "55[2] 53 58 13"},
        {"loop\n break\nendloop\n", "55[2] 56 58 13"},
        {"loop 2\n loop 3\n  if i\n   break 2\n  endif\n  continue\n endloop\nendloop\n",
         "55[7] 55[6] 44[0,4] 56 48 57 58 58 13"},
        {"if i\n loop i\n  i -= 1\n endloop\nendif\n", "44[0,4] 55[3] 53 58 48 13"},
    };
    // In an elseif chain each ELSE_IF (11) follows an ELSE (45) that ends the previous branch. It
    // points to the next ELSE_IF or else body, or to 0 at the end; in the four-branch case 11[6]
    // and 11[9] lead to indices 6 and 9. Each LOOP points at its own ENDLOOP, so in the nested
    // case the outer loop gets 7 and the inner gets 6.
    for (const ShapeCase& tc : cases) {
        Compiled c = compileBody(tc.body);
        // An assertion inside the loop ends the whole test at the first body that fails to
        // compile, reporting that body and the compiler's errors.
        ASSERT_EQ(c.rc, 0) << tc.body << "\n" << c.errors;
        EXPECT_EQ(shape(c.project.scripts[0]), tc.shape) << tc.body;
    }
}

// The id of a command's n-th argument without a value type (a jump target), or 255.
uint8_t jumpId(int command, int n) {
    // Reads the catalogue instead of fixed ids, and n counts down only on arguments with no value
    // type. For example, jumpId(44, 1) returns the id of the second such argument of command 44.
    const script::CatalogueCommand& cmd = script::COMMAND_CATALOGUE[command];
    for (int k = 0; k < cmd.argCount; k++)
        if (cmd.args[k].valueType == script::VALUE_NONE && n-- == 0) return cmd.args[k].id;
    // Reached when the command has fewer than n + 1 arguments without a value type.
    return ztcom::JUMP_TARGET_ARG;
}

TEST(FlowControl, JumpTargetDescriptorsStandAfterTheCondition) {
    // Instructions are 0 IF, 1 assignment, 2 ENDIF, 3 counted LOOP, 4 its ENDLOOP, 5 endless LOOP
    // and 6 its ENDLOOP, which is why the counted loop targets 4.
    Compiled c = compileBody("if i\n i = 1\nendif\nloop 5\nendloop\nloop\nendloop\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& code = c.project.scripts[0].instructions;
    const ztcom::Instruction& ifIn = code[0];
    // The condition comes first with argument id 0, then the two jump targets. These carry no code
    // of their own; their positions are held apart from the code.
    ASSERT_EQ(ifIn.args.size(), 3u);
    EXPECT_EQ(ifIn.args[0].argId, 0);
    EXPECT_EQ(ifIn.args[0].kind, ztcom::DESC_EXPRESSION);
    for (int k : {1, 2}) {
        EXPECT_EQ(ifIn.args[k].argId, jumpId(44, k - 1));
        EXPECT_EQ(ifIn.args[k].kind, ztcom::DESC_JUMP_TARGET);
        EXPECT_TRUE(ifIn.args[k].code.empty());
    }
    const ztcom::Instruction& loop = code[3];
    ASSERT_EQ(loop.command, 55);
    ASSERT_EQ(loop.args.size(), 2u);
    EXPECT_EQ(loop.args[0].code, B(5));
    EXPECT_EQ(loop.args[1].argId, jumpId(55, 0));
    EXPECT_EQ(loop.args[1].kind, ztcom::DESC_JUMP_TARGET);
    EXPECT_EQ(loop.args[1].target, 4u);
    EXPECT_EQ(code[5].args[0].code, B(-1));   // a loop without a count is endless
}

TEST(FlowControl, CallsCountTheirParametersByKind) {
    Compiled c = compile(
        "global int i = 0\nglobal real r = 0\nglobal str s = \"\"\n"
        "SYSTEM_START:\n"
        "  call sub(1, 2.5, \"t\", i, r, s, `i)\n"
        "  call sub\n"
        "  call sub()\n"
        "  call (\"s\" + \"ub\")(1)\n"
        "  EXIT\n"
        "sub:\n"
        "  return 1, 2.0, 3.0, 4.0, 5.0, 6.0, \"x\"\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const auto& code = c.project.scripts[0].instructions;
    const ztcom::Instruction& call = code[0];
    ASSERT_EQ(call.command, 43);
    std::vector<int> ids;
    for (const auto& d : call.args) ids.push_back(d.argId);
    // Argument 0 is the label name, and each kind numbers its parameters in source order from its
    // own base: integers from 1, reals from 17, texts from 33. So 1, 2.5, "t", i, r, s, `i give 1,
    // 17, 33, 2, 18, 34, 3, with `i counted as an integer.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 17, 33, 2, 18, 34, 3}));
    EXPECT_EQ(call.args[0].code, M("sub"));
    EXPECT_EQ(call.args[0].exprType, ztcom::EXPR_TEXT);
    // 3 integers in bits 3..7, 2 reals as (bits 0..2) * 4 + bits 14..15, 2 texts in bits 9..13.
    EXPECT_EQ(call.packedCounts, (3 << 3) | (2 << 9) | (2 << 14));
    // Both bare forms carry only the label descriptor and zero counts.
    EXPECT_EQ(code[1].args.size(), 1u);
    EXPECT_EQ(code[1].packedCounts, 0);
    EXPECT_EQ(code[2].args.size(), 1u);
    // A computed label name is kept as postfix code, with both operands before the operator.
    EXPECT_EQ(code[3].args[0].code, cat({M("s"), M("ub"), op('+')}));
    // Index 5 because 0..3 are the calls, 4 is EXIT and the sub label starts at 5.
    const ztcom::Instruction& ret = code[5];
    ASSERT_EQ(ret.command, 79);
    ids.clear();
    for (const auto& d : ret.args) ids.push_back(d.argId);
    // With no label descriptor, RETURN numbers each kind from 0, 16 and 32, so 1, five reals and
    // "x" give 0, 16..20 and 32. The five reals split as 5 = 1 * 4 + 1.
    EXPECT_EQ(ids, (std::vector<int>{0, 16, 17, 18, 19, 20, 32}));
    // 5 reals: 1 in bits 0..2 (four), 1 in bits 14..15.
    EXPECT_EQ(ret.packedCounts, (1 << 3) | 1 | (1 << 14) | (1 << 9));
}

TEST(FlowControl, SixteenParametersOfAKindAtMost) {
    std::string sixteen = "call sub(", seventeen;
    for (int k = 0; k < 16; k++) {
        if (k) sixteen += ", ";
        sixteen += std::to_string(k);
    }
    seventeen = sixteen + ", 16)\n";
    sixteen += ")\n";
    Compiled ok = compile("SYSTEM_START:\n  " + sixteen + "sub:\n  EXIT\n");
    ASSERT_EQ(ok.rc, 0) << ok.errors;
    // Sixteen integers are stored as 16 << 3, while a seventeenth is refused with an error.
    EXPECT_EQ(ok.project.scripts[0].instructions[0].packedCounts, 16 << 3);
    Compiled bad = compile("SYSTEM_START:\n  " + seventeen + "sub:\n  EXIT\n");
    EXPECT_NE(bad.errors.find("main.zs:2: more than 16 integer values"), std::string::npos) << bad.errors;
}

TEST(FlowControl, LabelsRecordTheirTargetAndOpenBlocks) {
    // a.zs uses i, which is declared only in b.zs, so globals are shared across files. Files
    // become scripts in the order given.
    Compiled c = compileFiles({
        {"a.zs", "SYSTEM_START:\n  i = 0\n  loop 2\n    if i\ninside:\n      i = 1\n    endif\n  endloop\n  goto b_start\n"},
        {"b.zs", "global int i = 0\nb_start:\n  EXIT\n開始:\n  goto 開始\n"},
    });
    ASSERT_EQ(c.rc, 0) << c.errors;
    struct Expect {
        std::string name;
        uint32_t target;
        uint16_t script;
        uint8_t ifDepth, loopDepth;
    };
    // The label inside stands before i = 1, which follows i = 0, LOOP and IF (indices 0..2), so it
    // targets 3 with one if and one loop open. In b.zs the declaration emits nothing, so b_start
    // targets EXIT at 0 and the last label targets the GOTO at 1.
    const Expect expected[] = {
        {"SYSTEM_START", 0, 0, 0, 0}, {"inside", 3, 0, 1, 1}, {"b_start", 0, 1, 0, 0}, {gameText("開始"), 1, 1, 0, 0},
    };
    ASSERT_EQ(c.project.labels.size(), 4u);
    for (const Expect& e : expected) {
        const ztcom::Label* found = nullptr;
        // The order of labels in the project is not relied on; each expected name is searched for.
        for (const ztcom::Label& l : c.project.labels)
            if (l.name == e.name) found = &l;
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->targetInstruction, e.target) << e.name;
        EXPECT_EQ(found->targetScript, e.script) << e.name;
        EXPECT_EQ(found->ifDepth, e.ifDepth) << e.name;
        EXPECT_EQ(found->loopDepth, e.loopDepth) << e.name;
    }
    // A constant GOTO label is a text literal the loader can resolve.
    EXPECT_EQ(c.project.scripts[1].instructions[1].args[0].code, op('M', {'"', 0xE9, 0x5F, 0xCA, 0xBC, '"'}));
}

struct ErrorCase {
    const char* body;
    const char* message;
};

TEST(FlowControl, BlockAndLabelErrorsNameTheirLine) {
    std::string deepIf, deepLoop;
    for (int k = 0; k < 64; k++) deepIf += "if i\n";
    for (int k = 0; k < 64; k++) deepIf += "endif\n";
    for (int k = 0; k < 64; k++) deepLoop += "loop\n";
    for (int k = 0; k < 64; k++) deepLoop += "endloop\n";
    const ErrorCase cases[] = {
        {"endif\n", "main.zs:3: 'endif' without 'if'"},
        {"else\n", "main.zs:3: 'else' without 'if'"},
        {"if i\nelse\nelse\nendif\n", "main.zs:5: 'else' after 'else'"},
        {"if i\nelse\nelseif i\nendif\n", "main.zs:5: 'elseif' after 'else'"},
        {"loop\nif i\nendloop\nendif\n", "main.zs:5: 'endloop' while an 'if' is open"},
        {"if i\nloop\nendif\nendloop\n", "main.zs:5: 'endif' without 'if' (a loop is open"},
        {"endloop\n", "main.zs:3: 'endloop' without 'loop'"},
        {"if i\n", "main.zs:3: 'if' has no 'endif'"},
        {"i = 1\nloop 3\n", "main.zs:4: 'loop' has no 'endloop'"},
        {"break\n", "main.zs:3: 'break' outside a loop"},
        {"loop\ncontinue 2\nendloop\n", "main.zs:4: 'continue 2' but 1 loop is open"},
        {"loop\nbreak 0\nendloop\n", "main.zs:4: 'break 0' but 1 loop is open"},
        {"if i\n", "main.zs:3: 'if' has no 'endif'"},
        {"goto nowhere\n", "main.zs:3: unknown label 'nowhere'"},
        {"call nowhere(1)\n", "main.zs:3: unknown label 'nowhere'"},
        {"TASK_START name=\"t\" label=\"nowhere\"\n", "main.zs:3: unknown label 'nowhere'"},
        {"goto 3\n", "main.zs:3: expected a label name"},
        {"goto (1 + 2)\n", "main.zs:3: a label is named by a text"},
        {"SYSTEM_START:\n", "main.zs:3: label 'SYSTEM_START' is already defined at main.zs:2"},
        {"if i\nvar int x = 0\nendif\n", "main.zs:4: a declaration cannot stand inside an if or loop block"},
        {"call sub(i[])\n", "main.zs:3: a whole variable ([]) cannot be passed"},
        {"call sub(\"a\" + 1.5)\nsub:\n", "main.zs:3: a text parameter is computed in integer arithmetic"},
        {"if \"x\"\nendif\n", "main.zs:3: a text is not a condition"},
        {"if i\nendif junk\n", "main.zs:4: unexpected 'junk' at the end of the statement"},
        {deepIf.c_str(), "main.zs:66: more than 63 if blocks are open"},
        {deepLoop.c_str(), "main.zs:66: more than 63 loops are open"},
    };
    for (const ErrorCase& tc : cases) {
        Compiled c = compileBody(tc.body);
        EXPECT_EQ(c.rc, -1) << tc.body;
        EXPECT_NE(c.errors.find(tc.message), std::string::npos) << tc.body << "\n" << c.errors;
    }
}

TEST(FlowControl, ALabelNeedsAnInstructionAfterIt) {
    // the last instruction of the file may carry labels; a label after it has nowhere to go
    const struct {
        const char* source;
        const char* error;                  // empty: compiles
    } cases[] = {
        {"SYSTEM_START:\n  EXIT\nLAST:\n", "main.zs:3: no instruction follows label 'LAST'"},
        {"SYSTEM_START:\n  EXIT\nONE:\nTWO:\n", "main.zs:4: no instruction follows label 'TWO'"},
        {"SYSTEM_START:\n  EXIT\nLAST:\n  var int x = 1\n", "main.zs:3: no instruction follows label 'LAST'"},
        {"SYSTEM_START:\nLAST:\n  EXIT\n", ""},
        {"SYSTEM_START:\n  EXIT\nONE:\nTWO:\n  EXIT\n", ""},
    };
    // A declaration after LAST emits no instruction, so it leaves the label unfollowed just as the
    // end of the file does.
    for (const auto& tc : cases) {
        Compiled c = compile(tc.source);
        if (*tc.error) {
            EXPECT_EQ(c.rc, -1) << tc.source;
            EXPECT_NE(c.errors.find(tc.error), std::string::npos) << tc.source << "\n" << c.errors;
        } else {
            EXPECT_EQ(c.rc, 0) << tc.source << "\n" << c.errors;
        }
        if (std::string(tc.source).find("ONE:") != std::string::npos && *tc.error) {
            EXPECT_NE(c.errors.find("main.zs:3: no instruction follows label 'ONE'"), std::string::npos) << c.errors;
        }
    }
}

TEST(FlowControl, AProjectWithoutTheStartLabelIsRefused) {
    Compiled c = compile("start:\n  EXIT\n");
    EXPECT_EQ(c.rc, -1);
    EXPECT_NE(c.errors.find("main.zs:1: no label SYSTEM_START"), std::string::npos) << c.errors;
}

TEST(FlowControl, ErrorsAreCollectedUpToALimit) {
    std::string body;
    for (int k = 0; k < 80; k++) body += "nonsense\n";
    Compiled c = compileBody(body);
    EXPECT_EQ(c.rc, -1);
    EXPECT_NE(c.errors.find("main.zs:3: unknown command 'nonsense'"), std::string::npos);
    EXPECT_NE(c.errors.find("main.zs:52: too many errors, giving up"), std::string::npos) << c.errors;
    EXPECT_EQ(c.errors.find("main.zs:53:"), std::string::npos);
}

}  // namespace
