// Statements -> instructions: commands with named arguments, assignments, IF and LOOP blocks with
// the jump targets the engine reads from their extra descriptors, GOTO, calls with parameters,
// RETURN with results, labels and literal text lines.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "script/catalogue.h"
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

namespace {

// Command numbers whose meaning the compiler builds on.
enum : uint8_t {
    // These numbers index script::COMMAND_CATALOGUE in valueTypeOf and jumpTargetId and are
    // compared with catalogue command numbers in statementCommand, so each has to match its entry
    // there.
    CMD_ELSE_IF = 11, CMD_REAL_DECLARE = 25, CMD_GOTO = 42, CMD_GOSUB = 43, CMD_IF = 44, CMD_ELSE = 45,
    CMD_END_IF = 48, CMD_INT_DECLARE = 50, CMD_LET = 53, CMD_LOOP = 55, CMD_BREAK = 56, CMD_CONTINUE = 57,
    CMD_END_LOOP = 58, CMD_RETURN = 79, CMD_STR_DECLARE = 92, CMD_TASK_START = 95, CMD_TEXT = 108,
    CMD_TEXT_PRINT = 112,
};

// Commands that only the statements below write (they need jump targets, counts or raw text).
struct WrittenAs {
    uint8_t command;
    const char* statement;
};
// statementCommand checks a command named in a script against this table first: writing one of
// these by its catalogue name fails with a hint naming the statement; a statement text starting
// with 'a' is shown without quotes.
constexpr WrittenAs WRITTEN_AS[] = {
    {CMD_IF, "if"}, {CMD_ELSE_IF, "elseif"}, {CMD_ELSE, "else"}, {CMD_END_IF, "endif"},
    {CMD_LOOP, "loop"}, {CMD_END_LOOP, "endloop"}, {CMD_BREAK, "break"}, {CMD_CONTINUE, "continue"},
    {CMD_GOSUB, "call"}, {CMD_RETURN, "return"}, {CMD_TEXT, "a text line ('> text')"},
};

// Arguments that name a label: a constant name there must exist.
struct LabelArgument {
    uint8_t command;
    uint8_t argId;
};
// statementCommand records a constant text given to one of these arguments as a label use, which
// compileSources then checks against the defined labels.
constexpr LabelArgument LABEL_ARGUMENTS[] = {{CMD_GOTO, 0}, {CMD_TASK_START, 34}};

// isStatementKeyword reads this list; such a word cannot be a label operand, parameter name,
// choice target or routine name, and misspelling offers these words as hints.
constexpr const char* STATEMENT_KEYWORDS[] = {
    "if", "elseif", "else", "endif", "loop", "endloop", "break", "continue", "goto", "call", "return",
    "var", "global", "keep", "const", "class", "and", "or", "not", "int", "real", "str",
};

// Words that start or end a counted loop or a menu where they stand; they stay usable as names
// (older scripts have variables called menu), so they are not keywords.
constexpr const char* BLOCK_WORDS[] = {"for", "endfor", "menu", "endmenu"};

// Assignment operators as LET's subKind.
constexpr const char* ASSIGN_OPS[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};

// Returns the operator's index in ASSIGN_OPS, which becomes the LET subKind, or -1 for any other
// token such as '=='; statementAssign and statementCommand limit which indexes they accept, so the
// order of ASSIGN_OPS matters.
int assignOperator(const Token& t) {
    if (t.kind != TOKEN_OP) return -1;
    for (int k = 0; k < 9; k++)
        if (t.text == ASSIGN_OPS[k]) return k;
    return -1;
}

// First and count of argument ids of each parameter kind: GOSUB after its label, RETURN from 0.
struct ParameterIds {
    // The first argument id of each kind; the n-th value of a kind gets first + n - 1.
    int intFirst, realFirst, textFirst;
};
// Argument 0 of GOSUB holds the label, so integers start at 1: in call f(1, 2.5, "a", 7) the
// integers get ids 1 and 2, the real 17 and the text 33.
constexpr ParameterIds CALL_IDS = {1, 17, 33};
constexpr ParameterIds RETURN_IDS = {0, 16, 32};

// Integers are shifted left by 3 and texts by 9; the real count is split, its upper bits (reals >>
// 2) in bits 0..2 and its low two bits in bits 14..15. Example: 2 integers, 5 reals and 1 text
// give 16 + 512 + 1 + 16384 = 16913.
uint16_t packCounts(int ints, int reals, int texts) {
    return static_cast<uint16_t>((ints << 3) | (texts << 9) | ((reals >> 2) & 7) | ((reals & 3) << 14));
}

// The argument's value type as the catalogue gives it, or fallback when the command has no
// argument with that id.
uint8_t valueTypeOf(uint8_t command, int id, uint8_t fallback) {
    const script::CatalogueArg* a = script::findArgumentById(script::COMMAND_CATALOGUE[command], id);
    return a ? a->valueType : fallback;
}

// The argument id of a command's n-th jump target: its n-th argument without a value type (the
// catalogue names them), or JUMP_TARGET_ARG when the catalogue has none there.
uint8_t jumpTargetId(uint8_t command, int n) {
    // Example: IF's first argument without a value type takes the next-branch target and its
    // second the END_IF target; n only counts down on such arguments.
    const script::CatalogueCommand& cmd = script::COMMAND_CATALOGUE[command];
    for (int k = 0; k < cmd.argCount; k++)
        if (cmd.args[k].valueType == script::VALUE_NONE && n-- == 0) return cmd.args[k].id;
    return JUMP_TARGET_ARG;
}

// One open if, loop or for on StatementCompiler::blocks; the innermost is at the back, and the end
// statements pop it.
struct Block {
    bool loop;
    // Where the block opened, named in run's messages for blocks left unclosed.
    int line;
    uint32_t open;                          // the IF or LOOP instruction
    int64_t branch;                         // IF / ELSE_IF whose "next branch" target is still open, or -1
    // Set by 'else'; openIf then accepts only 'endif' for this block.
    bool elseSeen;
    bool counted = false;                   // a loop written as 'for' (closed by 'endfor')
    bool placeholder = false;               // opened after an error, so that its end is no news
};

// A choice of an open menu: its text and the label it leads to.
struct Choice {
    std::vector<Token> text;
    Token label;
    int line;
};

// Builds the tokens of statements the compiler writes itself: the counted loop's parts and the
// menu's tests and jumps.
Token makeToken(TokenKind kind, const std::string& text, uint64_t value = 0) {
    Token t;
    t.kind = kind;
    t.text = text;
    t.intValue = value;
    return t;
}
Token opToken(const char* op) { return makeToken(TOKEN_OP, op); }
// The token's text is the decimal form of v, alongside the value itself.
Token intToken(uint64_t v) { return makeToken(TOKEN_INT, std::to_string(v), v); }

// Upper-case and lower-case forms for the hints of misspelled words.
std::string upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}
std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Compiles one file's lines in order into the instructions of its script; blocks, the depth
// counters and the menu fields carry state from line to line, and run checks at the end what is
// left open. Jump targets are written as 0 when an instruction is emitted and patched by index
// when the block's later statement arrives.
struct StatementCompiler {
    Compilation& comp;
    FileUnit& unit;
    Script& script;
    const std::string& file;
    Symbols symbols;
    std::vector<Block> blocks;
    // Kept apart so checkDepth limits each kind on its own; labels store both, and statementLeave
    // checks the loop count.
    int ifDepth = 0, loopDepth = 0;
    struct LabelHere {
        size_t index;                       // in the project's labels
        int line;
    };
    // The labels defined in this file with their lines, for run's check that an instruction
    // follows each.
    std::vector<LabelHere> labelsHere;

    int codePage() const { return comp.project->settings.codePage; }

    // script is this unit's entry in project->scripts, found by its script number, so scripts must
    // already be sized, as compileSources does before compiling statements.
    StatementCompiler(Compilation& c, FileUnit& u)
        : comp(c), unit(u), script(c.project->scripts[u.scriptNumber]), file(u.source->path) {
        symbols.fileVariables = &u.variables;
        symbols.globals = &c.globals;
        symbols.constants = &c.constants;
        // otherFiles gets the variables of every file, this one included.
        for (const FileUnit& f : c.files) symbols.otherFiles.push_back(&f.variables);
    }

    // An open menu: its prompt and choices, written at 'endmenu'.
    bool menuOpen = false;
    int menuLine = 0;
    std::vector<Token> menuPrompt;
    std::vector<Choice> choices;
    bool menuFailed = false;                // a choice had an error: no further word about the menu
    int strayMenuEnds = 0;                  // menus ended early: their 'endmenu' is no news
    Diagnostics quietDiag;                  // what follows an error that was reported
    // A cursor over tokens the compiler made (the counted loop and the menu are built from the
    // statements they stand for), reporting at the given line.
    Cursor madeCursor(const std::vector<Token>& tokens, int line) {
        // tokens is held by address, so the vector must outlive the cursor; each caller keeps it
        // in a local that does.
        Cursor c;
        c.tokens = &tokens;
        c.file = &file;
        c.line = line;
        c.diag = &comp.diag;
        c.codePage = codePage();
        return c;
    }

    // Returns the new instruction's index, which callers keep to add its arguments or patch its
    // jump targets later.
    size_t emit(uint8_t command, int line) {
        Instruction in;
        in.command = command;
        in.line = static_cast<uint32_t>(line);
        script.instructions.push_back(std::move(in));
        return script.instructions.size() - 1;
    }

    // The index the next emitted instruction will get; labels and ELSE targets use it.
    uint32_t here() const { return static_cast<uint32_t>(script.instructions.size()); }

    // target is 0 for a target not yet known; statementElseIf, statementElse, statementEndIf and
    // statementEndLoop patch it by index.
    static Descriptor jumpTarget(uint8_t command, int n, uint32_t target) {
        Descriptor d;
        d.argId = jumpTargetId(command, n);
        d.kind = DESC_JUMP_TARGET;
        d.target = target;
        return d;
    }

    // An argument's expression as its value type asks: numbers become text for a text argument,
    // texts numbers for an integer one (`want` VAR_NONE: as written). A whole variable stays as it is.
    bool argument(Cursor& c, ExprPtr e, uint8_t want, uint8_t argId, Descriptor& out) {
        // For example an integer expression given where the catalogue wants a text is converted to
        // text first; emitExpression then writes the code and its expression type into out.
        if (!(e->kind == Expr::VARIABLE && e->whole)) e = convertTo(std::move(e), want);
        out = Descriptor{};
        out.argId = argId;
        return emitExpression(*e, c, out.code, out.exprType);
    }

    // Maps a catalogue value type to the variable type convertTo should produce; any other value
    // type keeps the value as written.
    static uint8_t wantedType(uint8_t valueType) {
        return valueType == script::VALUE_STRING ? VAR_STR : valueType == script::VALUE_INT ? VAR_INT : VAR_NONE;
    }

    // A cursor that already failed returns false without a new message, so each statement reports
    // one error; callers test it before emitting.
    bool expectEnd(Cursor& c) {
        if (c.failed) return false;
        if (!c.atEnd()) {
            c.fail("unexpected " + describeToken(c.peek()) + " at the end of the statement");
            return false;
        }
        return true;
    }

    // Only recorded here; compileSources reports the uses whose name no file defines once all
    // files are compiled.
    void useLabel(const std::string& name, int line) { comp.labelUses.push_back({name, file, line}); }

    // ---- conditions and blocks

    bool condition(Cursor& c, Descriptor& out) {
        // The condition goes into out with argument id 0; on failure the cursor carries the
        // message and false is returned.
        ExprPtr e = parseExpression(c, symbols);
        if (!e) return false;
        // Reached when the parser stops at '=': "if a = 1" gets the hint to compare with '=='.
        if (c.isOp("=")) {
            c.fail("'=' assigns; a condition compares with '=='");
            return false;
        }
        if (e->type == VAR_STR) {
            c.fail("a text is not a condition; compare it (name == \"\")");
            return false;
        }
        if (e->kind == Expr::VARIABLE && e->whole) {
            c.fail("a whole variable ([]) is not a condition");
            return false;
        }
        // The engine tests the integer value: a real is compared with 0 instead of being truncated.
        bool truthValue = (e->kind == Expr::BINARY && std::string_view("=!<>ZS&|").find(e->op) != std::string_view::npos) ||
                          (e->kind == Expr::UNARY && e->op == 'N');
        // For example "if speed * 0.5" is wrapped in a '!' comparison, so a value of 0.4 tests
        // true rather than becoming 0; comparisons, '&', '|' and 'not' already give a truth value
        // and stay as they are.
        if (e->realArith && !truthValue) {
            auto zero = std::make_unique<Expr>();
            auto cmp = std::make_unique<Expr>();
            cmp->kind = Expr::BINARY;
            cmp->op = '!';
            cmp->type = VAR_REAL;
            cmp->realArith = true;
            cmp->left = std::move(e);
            cmp->right = std::move(zero);
            e = std::move(cmp);
        }
        out = Descriptor{};
        out.argId = 0;
        // expectEnd comes first, so trailing tokens fail before any code is written into out.
        return expectEnd(c) && emitExpression(*e, c, out.code, out.exprType);
    }

    // loop picks which counter is checked; the block is not opened when this fails.
    bool checkDepth(Cursor& c, bool loop) {
        int& depth = loop ? loopDepth : ifDepth;
        if (depth >= MAX_BLOCK_DEPTH) {
            c.fail(std::string("more than ") + std::to_string(MAX_BLOCK_DEPTH) + (loop ? " loops" : " if blocks") + " are open");
            return false;
        }
        return true;
    }

    // Emits IF with its condition and two targets, next branch and END_IF, both 0 until later
    // statements patch them, and pushes the block with the IF itself as the branch still open.
    void statementIf(Cursor& c, int line) {
        Descriptor cond;
        if (!checkDepth(c, false)) return;
        condition(c, cond);                 // after an error the block still opens: its endif is no news
        size_t k = emit(CMD_IF, line);
        auto& args = script.instructions[k].args;
        args.push_back(std::move(cond));
        args.push_back(jumpTarget(CMD_IF, 0, 0));   // next branch
        args.push_back(jumpTarget(CMD_IF, 1, 0));   // END_IF
        // The aggregate sets loop, line, open, branch and elseSeen; counted and placeholder stay
        // false.
        blocks.push_back({false, line, static_cast<uint32_t>(k), static_cast<int64_t>(k), false});
        ifDepth++;
    }

    // The innermost block must be an if, and after 'else' only 'endif' may follow; on failure the
    // cursor carries the message and nullptr is returned.
    Block* openIf(Cursor& c, const char* word) {
        if (blocks.empty() || blocks.back().loop) {
            c.fail(std::string("'") + word + "' without 'if'" + (blocks.empty() ? "" : " (a loop is open: close it with 'endloop' first)"));
            return nullptr;
        }
        if (blocks.back().elseSeen && std::string_view(word) != "endif") {
            c.fail(std::string("'") + word + "' after 'else'");
            return nullptr;
        }
        return &blocks.back();
    }

    // In both IF and ELSE_IF the next-branch target is argument 1, after the condition; once set,
    // branch is -1 so a later call changes nothing.
    void setBranchTarget(Block& b, uint32_t target) {
        if (b.branch >= 0) script.instructions[static_cast<size_t>(b.branch)].args[1].target = target;
        b.branch = -1;
    }

    // Trace: "if a / x / elseif b / y / else / z / endif" emits IF 0, x 1, ELSE 2, ELSE_IF 3, y 4,
    // ELSE 5, z 6, END_IF 7; the IF's next branch becomes 3, the ELSE_IF's 6, and the IF's END_IF
    // target 7.
    void statementElseIf(Cursor& c, int line) {
        Block* b = openIf(c, "elseif");
        Descriptor cond;
        if (!b || !condition(c, cond)) return;
        emit(CMD_ELSE, line);               // the branch before ends here: on to END_IF
        size_t k = emit(CMD_ELSE_IF, line);
        // The open branch, the IF or the previous ELSE_IF, now leads to this ELSE_IF when its
        // condition fails.
        setBranchTarget(*b, static_cast<uint32_t>(k));
        auto& args = script.instructions[k].args;
        args.push_back(std::move(cond));
        args.push_back(jumpTarget(CMD_ELSE_IF, 0, 0));
        b->branch = static_cast<int64_t>(k);
    }

    void statementElse(Cursor& c, int line) {
        Block* b = openIf(c, "else");
        if (!b || !expectEnd(c)) return;
        emit(CMD_ELSE, line);
        // The target is the instruction after the ELSE, since emit has already added it: in the
        // trace above the ELSE_IF's next branch is 6, not 5.
        setBranchTarget(*b, here());
        b->elseSeen = true;
    }

    // Closes the innermost if: a branch still open gets target 0, the IF's END_IF target (argument
    // 2) becomes the END_IF's index, and the block is popped.
    void statementEndIf(Cursor& c, int line) {
        Block* b = openIf(c, "endif");
        if (!b || !expectEnd(c)) return;
        size_t k = emit(CMD_END_IF, line);
        setBranchTarget(*b, 0);             // 0: no further branch, on to END_IF
        script.instructions[b->open].args[2].target = static_cast<uint32_t>(k);
        blocks.pop_back();
        ifDepth--;
    }

    // With no count the LOOP gets the integer -1; otherwise the count is converted to an integer
    // argument. The END_LOOP target stays 0 until statementEndLoop.
    void statementLoop(Cursor& c, int line) {
        if (!checkDepth(c, true)) return;
        Descriptor count;
        if (c.atEnd()) {
            count.argId = 0;
            count.exprType = EXPR_INT;
            emitInteger(-1, count.code);
        } else {
            ExprPtr e = parseExpression(c, symbols);
            if (!e || !expectEnd(c) || !argument(c, std::move(e), VAR_INT, 0, count)) return;
        }
        size_t k = emit(CMD_LOOP, line);
        script.instructions[k].args.push_back(std::move(count));
        script.instructions[k].args.push_back(jumpTarget(CMD_LOOP, 0, 0));   // END_LOOP (the engine reads argument slot 2)
        blocks.push_back({true, line, static_cast<uint32_t>(k), -1, false});
        loopDepth++;
    }

    // A 'for' closed with 'endloop' is reported but still closed, so the block stack stays in step
    // with the rest of the file.
    void statementEndLoop(Cursor& c, int line) {
        if (blocks.empty() || !blocks.back().loop) {
            c.fail(blocks.empty() ? "'endloop' without 'loop'" : "'endloop' while an 'if' is open (close it with 'endif' first)");
            return;
        }
        if (blocks.back().counted) c.fail("the 'for' of line " + std::to_string(blocks.back().line) + " is closed with 'endfor'");
        else if (!expectEnd(c)) return;
        size_t k = emit(CMD_END_LOOP, line);
        // A placeholder block has no LOOP instruction of its own to patch.
        if (!blocks.back().placeholder) script.instructions[blocks.back().open].args[1].target = static_cast<uint32_t>(k);
        blocks.pop_back();
        loopDepth--;
    }

    // Without a value the command is emitted with no arguments; with one, the value is converted
    // to an integer argument.
    void statementLeave(Cursor& c, int line, uint8_t command, const char* word) {
        if (loopDepth == 0) {
            c.fail(std::string("'") + word + "' outside a loop");
            return;
        }
        if (c.atEnd()) {
            emit(command, line);
            return;
        }
        ExprPtr e = parseExpression(c, symbols);
        if (!e || !expectEnd(c)) return;
        // Only a constant can be checked here: "break 3" with two loops open fails, while a count
        // held in a variable is not checked.
        if (e->kind == Expr::CONSTANT && e->type == VAR_INT && (e->value.i < 1 || e->value.i > loopDepth)) {
            c.fail(std::string("'") + word + " " + std::to_string(e->value.i) + "' but " + std::to_string(loopDepth) + " loop" + (loopDepth > 1 ? "s are" : " is") + " open");
            return;
        }
        Descriptor d;
        if (!argument(c, std::move(e), VAR_INT, 0, d)) return;
        size_t k = emit(command, line);
        script.instructions[k].args.push_back(std::move(d));
    }

    // ---- jumps and calls

    // A label operand: a name (a constant label, checked), or an expression in parentheses.
    bool labelOperand(Cursor& c, int line, Descriptor& out) {
        // Both forms give a text descriptor with argument id 0; only a constant name can be
        // recorded as a label use and checked later.
        out = Descriptor{};
        out.argId = 0;
        out.exprType = EXPR_TEXT;
        // A bare name is converted to the game code page and written as a text literal; keywords
        // are excluded, so "goto if" fails here.
        if (c.peek().kind == TOKEN_NAME && !isStatementKeyword(c.peek().text)) {
            std::string name, problem;
            if (!toCodePage(c.next().text, codePage(), name, problem)) {
                c.fail("the label name cannot be written in the game code page: " + problem);
                return false;
            }
            useLabel(name, line);
            if (!emitTextLiteral(name, out.code)) c.fail("the label name cannot be written as a text");
            return !c.failed;
        }
        // Anything else must be a text expression starting with '(' or a quoted text, such as goto
        // ("scene" + str(n)).
        if (!c.isOp("(") && c.peek().kind != TOKEN_STRING) {
            c.fail("expected a label name, or a text expression in parentheses");
            return false;
        }
        ExprPtr e = parseExpression(c, symbols);
        if (!e) return false;
        if (e->type != VAR_STR) {
            c.fail("a label is named by a text");
            return false;
        }
        if (e->realArith) {
            c.fail("a label name is computed in integer arithmetic; build it without real numbers");
            return false;
        }
        // A constant text such as goto ("intro") is checked like a bare name; a computed one
        // cannot be.
        if (e->kind == Expr::CONSTANT) useLabel(e->value.s, line);
        return emitExpression(*e, c, out.code, out.exprType);
    }

    void statementGoto(Cursor& c, int line) {
        Descriptor d;
        if (!labelOperand(c, line, d) || !expectEnd(c)) return;
        size_t k = emit(CMD_GOTO, line);
        script.instructions[k].args.push_back(std::move(d));
    }

    // Values that go to the next parameter of their kind: integers, reals, texts.
    bool parameters(Cursor& c, std::vector<ExprPtr>& values, bool parenthesised, std::vector<std::string>* names = nullptr) {
        // Reads comma-separated expressions into values, either inside parentheses (the current
        // token is the '(') or to the end of the statement; "()" or an empty rest gives no values.
        if (parenthesised) {
            c.next();   // '('
            if (c.isOp(")")) {
                c.next();
                return true;
            }
        } else if (c.atEnd()) {
            return true;
        }
        for (;;) {
            std::string name;
            // names gets one entry per value, empty for a positional one, so the two vectors stay
            // index-aligned for checkedParameters.
            if (names && c.peek().kind == TOKEN_NAME && c.isOp("=", 1)) {
                name = c.next().text;   // count = 3: a value given by the parameter's name
                c.next();
            }
            ExprPtr e = parseExpression(c, symbols);
            if (!e) return false;
            values.push_back(std::move(e));
            if (names) names->push_back(name);
            if (c.isOp(",")) {
                c.next();
                continue;
            }
            if (parenthesised) {
                if (!c.isOp(")")) {
                    c.fail("expected ',' or ')' in the parameter list");
                    return false;
                }
                c.next();
            }
            return true;
        }
    }

    // Used where no declared parameter list applies: each value goes to the next free id of its
    // kind in the order written, and packed receives the counts of each kind.
    bool parameterDescriptors(Cursor& c, uint8_t command, const ParameterIds& ids, std::vector<ExprPtr>& values,
                              std::vector<Descriptor>& out, uint16_t& packed) {
        int counts[3] = {0, 0, 0};  // int, real, text
        for (ExprPtr& e : values) {
            if (e->kind == Expr::VARIABLE && e->whole) {
                c.fail("a whole variable ([]) cannot be passed");
                return false;
            }
            // A text is kind 2 however it is built; a number is kind 1 (real) only when computed
            // in real arithmetic, so "2 / 4" is an integer value.
            int kind = e->type == VAR_STR ? 2 : e->realArith ? 1 : 0;
            if (++counts[kind] > MAX_PARAMETERS) {
                c.fail(std::string("more than ") + std::to_string(MAX_PARAMETERS) + (kind == 0 ? " integer" : kind == 1 ? " real" : " text") + " values");
                return false;
            }
            // Refused for GOSUB only; RETURN does not refuse this case.
            if (kind == 2 && e->realArith && command == CMD_GOSUB) {
                c.fail("a text parameter is computed in integer arithmetic; store the text in a variable first");
                return false;
            }
            // Example for RETURN: return 1, "a", 2 gives ids 0, 32 and 1.
            int id = (kind == 0 ? ids.intFirst : kind == 1 ? ids.realFirst : ids.textFirst) + counts[kind] - 1;
            uint8_t fallback = kind == 0 ? script::VALUE_INT : kind == 1 ? script::VALUE_RAW : script::VALUE_STRING;
            Descriptor d;
            // When the catalogue has no argument with this id, the fallback value type of the kind
            // decides the conversion.
            if (!argument(c, std::move(e), wantedType(valueTypeOf(command, id, fallback)), static_cast<uint8_t>(id), d)) return false;
            out.push_back(std::move(d));
        }
        packed = packCounts(counts[0], counts[1], counts[2]);
        return true;
    }

    // For example "greet(int count, str who)", used in the messages about a call.
    static std::string signature(const std::string& name, const Routine& r) {
        std::string s = name + "(";
        for (size_t k = 0; k < r.parameters.size(); k++)
            s += (k ? ", " : "") + std::string(typeName(r.parameters[k].varType)) + " " + r.parameters[k].name;
        return s + ")";
    }

    // The values of a call to a routine declared with its parameters: by position, then by name;
    // each goes to its parameter's slot, checked against its type.
    bool checkedParameters(Cursor& c, const std::string& name, const Routine& r, std::vector<ExprPtr>& values,
                           const std::vector<std::string>& names, std::vector<Descriptor>& out, uint16_t& packed) {
        // Two passes over a declared routine: positional values fill parameters in order and named
        // ones by name, with no positional value after a named one; then each parameter needs
        // exactly one value of a fitting type. Descriptors go to the parameter's declared slot, so
        // the order the values are written in does not change the ids.
        const std::vector<RoutineParameter>& ps = r.parameters;
        // Maps each parameter index to its value's expression; nullptr while none is given.
        std::vector<Expr*> given(ps.size(), nullptr);
        bool named = false;
        for (size_t k = 0; k < values.size(); k++) {
            size_t at = k;
            if (!names[k].empty()) {
                named = true;
                at = ps.size();
                for (size_t j = 0; j < ps.size(); j++)
                    if (ps[j].name == names[k]) at = j;
                if (at == ps.size()) {
                    std::vector<std::string> known;
                    for (const RoutineParameter& p : ps) known.push_back(p.name);
                    std::string near = nearestName(names[k], known);
                    c.fail(name + " has no parameter '" + names[k] + "'" + (near.empty() ? "" : "; did you mean '" + near + "'?") + " It is " + signature(name, r));
                    return false;
                }
            } else if (named) {
                c.fail("a value without a name after named values; name it too (" + signature(name, r) + ")");
                return false;
            } else if (k >= ps.size()) {
                c.fail(name + " takes " + std::to_string(ps.size()) + " value" + (ps.size() == 1 ? "" : "s") + ", " + std::to_string(values.size()) + " given: " + signature(name, r));
                return false;
            }
            // For example greet(1, count = 2) gives count twice, once by position and once by
            // name.
            if (given[at]) {
                c.fail("parameter '" + ps[at].name + "' of " + name + " is given twice");
                return false;
            }
            given[at] = values[k].get();
        }
        int counts[3] = {0, 0, 0};
        // Every parameter needs a value: a text parameter takes only a text, an int only a number
        // not computed in real arithmetic, and a real any number.
        for (size_t j = 0; j < ps.size(); j++) {
            const RoutineParameter& p = ps[j];
            if (!given[j]) {
                c.fail(name + " needs a value for '" + p.name + "' (" + typeName(p.varType) + "): " + signature(name, r));
                return false;
            }
            Expr& e = *given[j];
            std::string which = "parameter '" + p.name + "' of " + name + " is " + (p.varType == VAR_INT ? "an " : "a ") + typeName(p.varType);
            if (e.kind == Expr::VARIABLE && e.whole) {
                c.fail("a whole variable ([]) cannot be passed");
                return false;
            }
            if (p.varType != VAR_STR && e.type == VAR_STR) {
                c.fail(which + ", but a text is given; pass a number (or int(text) to read one)");
                return false;
            }
            if (p.varType == VAR_STR && e.type != VAR_STR) {
                c.fail(which + ", but a number is given; pass a text (str(number) makes one)");
                return false;
            }
            if (p.varType == VAR_INT && e.realArith) {
                c.fail(which + ", but a real value is given");
                return false;
            }
            if (p.varType == VAR_STR && e.realArith) {
                c.fail("a text parameter is computed in integer arithmetic; store the text in a variable first");
                return false;
            }
            // Counted by declared type, not by the value's type, so the packed counts follow the
            // routine's declaration.
            int kind = p.varType == VAR_INT ? 0 : p.varType == VAR_REAL ? 1 : 2;
            counts[kind]++;
        }
        // Each parameter's ExprPtr is moved out of values by matching the stored pointer, so each
        // value is used once.
        for (size_t j = 0; j < ps.size(); j++) {
            const RoutineParameter& p = ps[j];
            ExprPtr e;
            for (ExprPtr& v : values)
                if (v.get() == given[j]) e = std::move(v);
            // For example a real parameter given 3 gets CONVERT(3) computed in real arithmetic, so
            // the value lands in the real slot.
            if (p.varType == VAR_REAL && !e->realArith) {
                // an integer for a real parameter is computed in real arithmetic, into the real slot
                auto n = std::make_unique<Expr>();
                n->kind = Expr::CONVERT;
                n->op = 0;
                n->type = VAR_REAL;
                n->realArith = true;
                n->left = std::move(e);
                e = std::move(n);
            }
            // p.slot counts from 1 within its type, so the second real parameter gets id 18.
            int id = (p.varType == VAR_INT ? CALL_IDS.intFirst : p.varType == VAR_REAL ? CALL_IDS.realFirst : CALL_IDS.textFirst) + p.slot - 1;
            uint8_t fallback = p.varType == VAR_INT ? script::VALUE_INT : p.varType == VAR_REAL ? script::VALUE_RAW : script::VALUE_STRING;
            Descriptor d;
            if (!argument(c, std::move(e), wantedType(valueTypeOf(CMD_GOSUB, id, fallback)), static_cast<uint8_t>(id), d)) return false;
            out.push_back(std::move(d));
        }
        // The label stays first; the values are ordered by argument id, so a named text written
        // before an integer ends up after it.
        std::sort(out.begin() + 1, out.end(), [](const Descriptor& a, const Descriptor& b) { return a.argId < b.argId; });
        packed = packCounts(counts[0], counts[1], counts[2]);
        return true;
    }

    // A call of one of the game's routines with text values (dialogue lines and menus).
    void callRoutine(Cursor& c, int line, const std::string& routine, const char* what, const char* setting,
                     std::vector<ExprPtr> values) {
        // Builds a GOSUB to the routine named in the settings: the name converted to the code page
        // as argument 0, then the values through parameterDescriptors; a name that cannot be
        // converted fails the statement.
        Descriptor label;
        label.argId = 0;
        label.exprType = EXPR_TEXT;
        std::string name, problem;
        if (!toCodePage(routine, codePage(), name, problem) || !emitTextLiteral(name, label.code))
            return c.fail("the routine name '" + routine + "' cannot be written in the game code page");
        // Recorded before the values are checked; compileSources reports it when no label of that
        // name exists, naming the setting to change.
        comp.shorthandUses.push_back({routine, what, setting, file, line});
        std::vector<Descriptor> args;
        uint16_t packed = 0;
        args.push_back(std::move(label));
        if (!parameterDescriptors(c, CMD_GOSUB, CALL_IDS, values, args, packed)) return;
        size_t k = emit(CMD_GOSUB, line);
        script.instructions[k].args = std::move(args);
        script.instructions[k].packedCounts = packed;
    }

    // The text must already be in the game code page; it becomes a constant text expression.
    ExprPtr textConstant(const std::string& codePageText) {
        auto e = std::make_unique<Expr>();
        e->type = VAR_STR;
        e->value.type = VAR_STR;
        e->value.s = codePageText;
        return e;
    }

    // Speaker: "text" -> call say("Speaker", "text")
    void statementDialogue(Cursor& c, int line) {
        // Speaker: "text" becomes a call of the say routine with the speaker's name, converted to
        // the code page, and the text; statement routes here when the second token is ':' and more
        // follows.
        std::string speaker, problem;
        if (!toCodePage(c.next().text, codePage(), speaker, problem))
            return c.fail("the speaker's name cannot be written in the game code page: " + problem);
        c.next();   // ':'
        ExprPtr text = parseExpression(c, symbols);
        if (!text || !expectEnd(c)) return;
        // For example Anna: 42 fails; the text may be any text expression, not only a quoted one.
        if (text->type != VAR_STR)
            return c.fail("a dialogue line says a text: Name: \"words\"");
        std::vector<ExprPtr> values;
        values.push_back(textConstant(speaker));
        values.push_back(std::move(text));
        callRoutine(c, line, comp.project->settings.sayRoutine, "a dialogue line", "sayRoutine", std::move(values));
    }

    // Opens a menu: its prompt tokens are kept and checked now, but parsed again at 'endmenu',
    // where the call with all choices is built; a menu inside a menu fails.
    void statementMenu(Cursor& c, int line) {
        if (menuOpen) return c.fail("a menu inside the menu of line " + std::to_string(menuLine));
        menuOpen = true;
        menuLine = line;
        // Copies the rest of the line after 'menu', since the cursor's tokens belong to this line
        // only.
        menuPrompt.assign(c.tokens->begin() + static_cast<std::ptrdiff_t>(c.pos), c.tokens->end());
        choices.clear();
        menuFailed = false;
        if (!menuPrompt.empty()) {
            ExprPtr prompt = parseExpression(c, symbols);   // checked here, compiled at 'endmenu'
            if (!prompt || !expectEnd(c)) return;
            if (prompt->type != VAR_STR) return c.fail("a menu's prompt is a text");
        }
    }

    // "text" -> label, one line of an open menu.
    void statementChoice(Cursor& c, int line) {
        // Any diagnostic added while reading this choice marks the menu failed, so
        // statementEndMenu then writes nothing for it.
        int before = comp.diag.count;
        choiceLine(c, line);
        if (comp.diag.count != before) menuFailed = true;
    }

    void choiceLine(Cursor& c, int line) {
        const std::vector<Token>& t = *c.tokens;
        // Finds the first '-' token directly followed by a '>' token; arrow 0 means there is no
        // text before it.
        size_t arrow = 0;
        while (arrow + 1 < t.size() && !(t[arrow].kind == TOKEN_OP && t[arrow].text == "-" && t[arrow + 1].kind == TOKEN_OP && t[arrow + 1].text == ">"))
            arrow++;
        if (arrow + 1 >= t.size() || arrow == 0)
            return c.fail("a menu's line is a choice: \"text\" -> label (close the menu with 'endmenu')");
        // After the arrow exactly one non-keyword name must end the line, as in "Yes" -> accept.
        if (arrow + 3 != t.size() || t[arrow + 2].kind != TOKEN_NAME || isStatementKeyword(t[arrow + 2].text))
            return c.fail("a choice leads to one label: \"text\" -> label");
        Choice ch{std::vector<Token>(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(arrow)), t[arrow + 2], line};
        Cursor textCursor = madeCursor(ch.text, line);
        ExprPtr text = parseExpression(textCursor, symbols);
        if (!text || !expectEnd(textCursor)) return;
        if (text->type != VAR_STR) return c.fail("a choice's text is a text");
        // The prompt takes one text value of the call, so at most MAX_PARAMETERS - 1 choices fit,
        // and the choice after them fails.
        if (choices.size() + 1 >= static_cast<size_t>(MAX_PARAMETERS))
            return c.fail("a menu has at most " + std::to_string(MAX_PARAMETERS - 1) + " choices");
        choices.push_back(std::move(ch));
    }

    // call choose(prompt, choice 1, ...); then one 'if $resultInt[1] == k / goto label / endif' per choice.
    void statementEndMenu(Cursor& c, int line) {
        // 'endmenu' closes the menu even when tokens follow it or a choice failed; in those cases
        // nothing is emitted.
        if (!menuOpen) return c.fail("'endmenu' without 'menu'");
        menuOpen = false;
        if (!expectEnd(c) || menuFailed) return;
        if (choices.empty()) return c.fail("the menu of line " + std::to_string(menuLine) + " has no choices");
        std::vector<ExprPtr> values;
        // With no prompt an empty text is passed, so the choices always start at the second text
        // value.
        if (menuPrompt.empty()) {
            values.push_back(textConstant(""));
        } else {
            Cursor pc = madeCursor(menuPrompt, menuLine);
            ExprPtr prompt = parseExpression(pc, symbols);
            if (!prompt) return;
            values.push_back(std::move(prompt));
        }
        for (const Choice& ch : choices) {
            Cursor tc = madeCursor(ch.text, ch.line);
            ExprPtr text = parseExpression(tc, symbols);
            if (!text) return;
            values.push_back(std::move(text));
        }
        callRoutine(c, menuLine, comp.project->settings.chooseRoutine, "a menu", "chooseRoutine", std::move(values));
        // Each choice becomes if / goto / endif compiled through the ordinary statements, with
        // messages at the choice's line: with three choices, the second is taken when
        // $resultInt[1] is 2.
        for (size_t k = 0; k < choices.size(); k++) {
            std::vector<Token> cond = {makeToken(TOKEN_SYSTEM, "resultInt"), opToken("["), intToken(1), opToken("]"), opToken("=="), intToken(k + 1)};
            std::vector<Token> target = {choices[k].label};
            std::vector<Token> none;
            Cursor ic = madeCursor(cond, choices[k].line), gc = madeCursor(target, choices[k].line), ec = madeCursor(none, choices[k].line);
            statementIf(ic, choices[k].line);
            if (ic.failed) return;
            statementGoto(gc, choices[k].line);
            statementEndIf(ec, choices[k].line);
        }
    }

    // for i = first to last [step s]: i = first; LOOP with the pass count; each pass after the
    // first adds the step at the top, so 'continue' moves on too. The bound is computed once.
    void statementFor(Cursor& c, int line) {
        // forLoop emits the init, the LOOP and the step; when it opened no block, a placeholder
        // for-block is pushed so the matching 'endfor' still pairs, unless the loop depth is
        // already at its limit.
        size_t open = blocks.size();
        forLoop(c, line);
        if (blocks.size() == open && loopDepth < MAX_BLOCK_DEPTH) {
            // after an error the block still opens: its endfor is no news
            blocks.push_back({true, line, 0, -1, false, true, true});
            loopDepth++;
        }
    }

    void forLoop(Cursor& c, int line) {
        // The token positions of the variable, the first value and the last value are kept so
        // their tokens can be copied into the statements built below; the first value is only
        // checked here.
        size_t targetStart = c.pos;
        ExprPtr target = parseExpression(c, symbols, ParseMode::ASSIGN_TARGET);
        if (!target) return;
        size_t targetEnd = c.pos;
        // The counter must be an int variable, not a whole variable ([]).
        if (target->type != VAR_INT || target->whole) return c.fail("a 'for' counts with an int variable");
        if (!c.isOp("=")) return c.fail("expected '=' after the variable: for i = 1 to 10");
        c.next();
        size_t firstStart = c.pos;
        if (!parseExpression(c, symbols)) return;
        size_t firstEnd = c.pos;
        if (!c.isName("to")) return c.fail("expected 'to' and the last value: for i = 1 to 10");
        c.next();
        size_t lastStart = c.pos;
        ExprPtr last = parseExpression(c, symbols);
        if (!last) return;
        size_t lastEnd = c.pos;
        int64_t step = 1;
        if (c.isName("step")) {
            c.next();
            ExprPtr s = parseExpression(c, symbols);
            if (!s) return;
            // The step has to be known now because its sign picks the operand order and operators
            // below; 'step -2' counts down by 2.
            if (s->kind != Expr::CONSTANT || s->type != VAR_INT || s->value.i == 0)
                return c.fail("the step of a 'for' is a constant integer other than 0");
            step = s->value.i;
        }
        if (!expectEnd(c)) return;
        // A text or real last value is refused; the first value is checked and converted by the
        // assignment below.
        if (last->type == VAR_STR || last->realArith) return c.fail("the last value of a 'for' is an integer");
        if (!checkDepth(c, true)) return;
        const std::vector<Token>& t = *c.tokens;
        // part copies the tokens [a, b) of this line; append adds one token list to the end of
        // another.
        auto part = [&](size_t a, size_t b) { return std::vector<Token>(t.begin() + static_cast<std::ptrdiff_t>(a), t.begin() + static_cast<std::ptrdiff_t>(b)); };
        auto append = [](std::vector<Token>& to, const std::vector<Token>& from) { to.insert(to.end(), from.begin(), from.end()); };
        std::vector<Token> var = part(targetStart, targetEnd), first = part(firstStart, firstEnd), bound = part(lastStart, lastEnd);
        // i = first
        std::vector<Token> init = var;
        init.push_back(opToken("="));
        append(init, first);
        Cursor ic = madeCursor(init, line);
        // The init is compiled as an ordinary assignment, so the first value is converted and
        // checked like any 'i = value'.
        statementAssign(ic, line);
        if (ic.failed) return;
        // LOOP ((last - i) / step + 1) * (last >= i), with the signs turned for a negative step
        std::vector<Token> count = {opToken("("), opToken("(")};
        append(count, step > 0 ? std::vector<Token>{opToken("(")} : std::vector<Token>{opToken("(")});
        append(count, step > 0 ? bound : var);
        count.push_back(opToken(")"));
        count.push_back(opToken("-"));
        count.push_back(opToken("("));
        append(count, step > 0 ? var : bound);
        count.push_back(opToken(")"));
        count.push_back(opToken(")"));
        count.push_back(opToken("/"));
        count.push_back(intToken(static_cast<uint64_t>(step > 0 ? step : -step)));
        count.push_back(opToken("+"));
        count.push_back(intToken(1));
        count.push_back(opToken(")"));
        count.push_back(opToken("*"));
        count.push_back(opToken("("));
        count.push_back(opToken("("));
        append(count, bound);
        count.push_back(opToken(")"));
        count.push_back(opToken(step > 0 ? ">=" : "<="));
        count.push_back(opToken("("));
        append(count, var);
        count.push_back(opToken(")"));
        count.push_back(opToken(")"));
        Cursor lc = madeCursor(count, line);
        // The count is compiled as an ordinary 'loop' statement, so it goes through the same depth
        // check and integer conversion.
        statementLoop(lc, line);
        if (lc.failed) return;
        // Marks the block so that only 'endfor' closes it.
        blocks.back().counted = true;
        // i += step * ($loopPass > 1)
        std::vector<Token> advance = var;
        // Trace: on pass 1 ($loopPass > 1) is 0 and i keeps its first value; on each later pass i
        // moves by the step before the body runs.
        advance.push_back(opToken(step > 0 ? "+=" : "-="));
        advance.push_back(intToken(static_cast<uint64_t>(step > 0 ? step : -step)));
        advance.push_back(opToken("*"));
        advance.push_back(opToken("("));
        advance.push_back(makeToken(TOKEN_SYSTEM, "loopPass"));
        advance.push_back(opToken(">"));
        advance.push_back(intToken(1));
        advance.push_back(opToken(")"));
        Cursor ac = madeCursor(advance, line);
        statementAssign(ac, line);
    }

    // 'endfor' needs the innermost block to be a for; counted is cleared first so statementEndLoop
    // closes it without its "closed with 'endfor'" message.
    void statementEndFor(Cursor& c, int line) {
        if (blocks.empty() || !blocks.back().loop || !blocks.back().counted) {
            c.fail(blocks.empty() || blocks.back().loop ? "'endfor' without 'for'" : "'endfor' while an 'if' is open (close it with 'endif' first)");
            return;
        }
        blocks.back().counted = false;
        statementEndLoop(c, line);
    }

    // A call of a routine declared with parameters is checked against its declaration; any other
    // label, or a computed one, takes its values by kind in order and may not name them.
    void statementCall(Cursor& c, int line) {
        Descriptor label;
        const Routine* routine = nullptr;
        std::string routineName;
        // The name is looked up before labelOperand consumes it; a parenthesised or quoted label
        // leaves routineName empty.
        if (c.peek().kind == TOKEN_NAME) {
            routineName = c.peek().text;
            if (auto it = comp.routines.find(routineName); it != comp.routines.end()) routine = &it->second;
        }
        if (!labelOperand(c, line, label)) return;
        std::vector<ExprPtr> values;
        std::vector<std::string> names;
        // Values only follow in parentheses; 'call greet 1' fails at expectEnd.
        if (c.isOp("(") && !parameters(c, values, true, &names)) return;
        if (!expectEnd(c)) return;
        std::vector<Descriptor> args;
        uint16_t packed = 0;
        args.push_back(std::move(label));
        if (routine) {
            if (!checkedParameters(c, routineName, *routine, values, names, args, packed)) return;
        } else {
            for (const std::string& n : names) {
                if (!n.empty())
                    return c.fail("'" + n + " = ' names a parameter, but '" + routineName +
                                  "' is not declared with parameters (write it as " + (routineName.empty() ? "name" : routineName) + "(int " + n + "):)");
            }
            if (!parameterDescriptors(c, CMD_GOSUB, CALL_IDS, values, args, packed)) return;
        }
        size_t k = emit(CMD_GOSUB, line);
        script.instructions[k].args = std::move(args);
        script.instructions[k].packedCounts = packed;
    }

    // RETURN takes its values without parentheses to the end of the line, with ids from
    // RETURN_IDS; 'return' alone emits RETURN with no values and packed counts 0.
    void statementReturn(Cursor& c, int line) {
        std::vector<ExprPtr> values;
        if (!parameters(c, values, false) || !expectEnd(c)) return;
        std::vector<Descriptor> args;
        uint16_t packed = 0;
        if (!parameterDescriptors(c, CMD_RETURN, RETURN_IDS, values, args, packed)) return;
        size_t k = emit(CMD_RETURN, line);
        script.instructions[k].args = std::move(args);
        script.instructions[k].packedCounts = packed;
    }

    // ---- labels, assignments, commands, text

    void statementLabel(Cursor& c, int line) {
        // Defines a label at the next instruction's index. Every label ends the scope of the
        // previous routine's parameters; a label that is a declared routine makes its parameters
        // visible until the next label.
        std::string shown = c.next().text;
        symbols.parameters = nullptr;
        if (c.isOp("(")) {
            // greet(int count, str who): checked by declareRoutines; the names hold to the next label
            auto it = comp.routines.find(shown);
            // Only the routine recorded at this very file and line binds here; a routine of the
            // same name recorded elsewhere does not.
            if (it != comp.routines.end() && it->second.file == file && it->second.line == line) symbols.parameters = &it->second.parameters;
            // The parameter list was read by declareRoutines, so the cursor jumps to the final ':'
            // token.
            c.pos = c.tokens->size() - 1;
        }
        c.next();   // ':'
        if (!expectEnd(c)) return;
        std::string name, problem;
        if (!toCodePage(shown, codePage(), name, problem))
            return c.fail("the label name cannot be written in the game code page: " + problem);
        if (name.size() > static_cast<size_t>(MAX_LABEL_BYTES))
            return c.fail("the label name is longer than " + std::to_string(MAX_LABEL_BYTES) + " bytes");
        // Label names are unique across all files: a second definition fails with the place of the
        // first.
        auto [it, added] = comp.labelPlaces.emplace(name, LabelPlace{file, line});
        if (!added)
            return c.fail("label '" + shown + "' is already defined at " + it->second.file + ":" + std::to_string(it->second.line));
        Label l;
        l.name = name;
        l.targetInstruction = here();
        l.targetScript = unit.scriptNumber;
        // The if and loop depths open at the label are stored with it in the project.
        l.ifDepth = static_cast<uint8_t>(ifDepth);
        l.loopDepth = static_cast<uint8_t>(loopDepth);
        comp.project->labels.push_back(l);
        labelsHere.push_back({comp.project->labels.size() - 1, line});
        // The list initialisers are emitted right after START_LABEL, so they are the first
        // instructions after it.
        if (name == START_LABEL) writeListInitialisers(c);
    }

    // The elements of list-initialised variables, set where the game starts.
    void writeListInitialisers(Cursor& c) {
        // Global initialisers are written at START_LABEL whichever file holds it, a script-scope
        // one only when START_LABEL is in its own file; one left unwritten is reported by
        // compileSources.
        for (ListInitialiser& li : comp.listInitialisers) {
            if (li.scope == SCOPE_SCRIPT && li.script != unit.scriptNumber) continue;
            li.written = true;
            for (size_t k = 0; k < li.values.size(); k++) {
                Expr target;
                target.kind = Expr::VARIABLE;
                target.number = li.number;
                target.type = li.varType;
                size_t rest = k;
                // The flat index k is split into one index per dimension, last dimension fastest:
                // with dims {2, 3}, k = 4 gives [1][1] and k = 2 gives [0][2].
                for (size_t d = li.dims.size(); d-- > 0;) {
                    auto index = std::make_unique<Expr>();
                    index->value.i = static_cast<int64_t>(rest % li.dims[d]);
                    rest /= li.dims[d];
                    target.indexes.insert(target.indexes.begin(), std::move(index));
                }
                target.indexed = !li.dims.empty();
                Expr value;
                value.type = li.varType;
                value.realArith = li.varType == VAR_REAL;
                value.value = li.values[k];
                Descriptor t, v;
                t.argId = 0;
                v.argId = 1;
                // The LET instructions report at the initialiser's own file and line, not at the
                // label.
                Cursor at = madeCursor(*c.tokens, li.line);
                at.file = &li.file;
                if (!emitExpression(target, at, t.code, t.exprType) || !emitExpression(value, at, v.code, v.exprType)) return;
                size_t n = emit(CMD_LET, li.line);
                script.instructions[n].args.push_back(std::move(t));
                script.instructions[n].args.push_back(std::move(v));
            }
        }
    }

    // Emits LET with the target as argument 0, the operator's ASSIGN_OPS index as its subKind, and
    // the value, converted to the target's type, as argument 1.
    void statementAssign(Cursor& c, int line) {
        ExprPtr target = parseExpression(c, symbols, ParseMode::ASSIGN_TARGET);
        if (!target) return;
        int op = assignOperator(c.peek());
        if (op < 0) return c.fail("expected an assignment ('=', '+=', ...) after the variable");
        std::string opText = c.next().text;
        uint8_t type = target->type;
        // Allowed operators by ASSIGN_OPS index: a whole variable takes only '=', a text '=' and
        // '+=', a real the first six (up to '%='), an int all nine.
        int allowed = target->whole ? 1 : type == VAR_STR ? 2 : type == VAR_REAL ? 6 : 9;
        if (op >= allowed) {
            c.fail("'" + opText + "' cannot be used on " + (target->whole ? std::string("a whole variable") : std::string("a ") + typeName(type) + " variable"));
            return;
        }
        ExprPtr value = parseExpression(c, symbols);
        if (!value || !expectEnd(c)) return;
        if (value->kind == Expr::VARIABLE && value->whole) return c.fail("a whole variable ([]) cannot be assigned from");
        // n = "5" for an int n is refused with a hint; a computed text is left to convertTo below.
        if (value->kind == Expr::CONSTANT && value->type == VAR_STR && type != VAR_STR)
            return c.fail(std::string("a text is assigned to ") + (type == VAR_INT ? "an int" : "a real") +
                          " variable; write the number without quotes (int(text) reads a number from a text)");
        value = convertTo(std::move(value), type);
        Descriptor t, v;
        t.argId = 0;
        t.subKind = static_cast<uint8_t>(op);
        v.argId = 1;
        if (!emitExpression(*target, c, t.code, t.exprType) || !emitExpression(*value, c, v.code, v.exprType)) return;
        size_t k = emit(CMD_LET, line);
        script.instructions[k].args.push_back(std::move(t));
        script.instructions[k].args.push_back(std::move(v));
    }

    void statementText(const SourceLine& sl) {
        Descriptor d;
        d.argId = 0;
        d.exprType = EXPR_TEXT;
        // When the catalogue's TEXT argument is raw, the line's bytes go in unchanged; otherwise
        // as a text literal, which fails when emitTextLiteral finds no quote byte to use.
        if (valueTypeOf(CMD_TEXT, 0, script::VALUE_RAW) == script::VALUE_RAW) {
            d.kind = DESC_RAW_TEXT;
            d.code.assign(sl.text.begin(), sl.text.end());
        } else if (!emitTextLiteral(sl.text, d.code)) {
            comp.diag.error(file, sl.line, "the text uses every possible quote byte; shorten it");
            return;
        }
        size_t k = emit(CMD_TEXT, sl.line);
        script.instructions[k].args.push_back(std::move(d));
    }

    // Reads 'COMMAND name = value name2 ...' into descriptors sorted by argument id, after
    // refusing commands that have a statement of their own.
    void statementCommand(Cursor& c, int line, const script::CatalogueCommand& cmd) {
        for (const WrittenAs& w : WRITTEN_AS) {
            if (w.command == cmd.number) {
                c.fail(std::string(cmd.name) + " is written as " + (w.statement[0] == 'a' ? "" : "'") + w.statement + (w.statement[0] == 'a' ? "" : "'"));
                return;
            }
        }
        bool declaration = cmd.number == CMD_INT_DECLARE || cmd.number == CMD_REAL_DECLARE || cmd.number == CMD_STR_DECLARE;
        struct Given {
            const script::CatalogueArg* arg;
            ExprPtr value;
            uint8_t subKind;
        };
        std::vector<Given> given;
        // Each argument is a name, optionally followed by an operator and a value; a name may
        // appear once, and arguments without a value type are filled by the compiler only.
        while (!c.atEnd()) {
            const Token& nameToken = c.peek();
            if (nameToken.kind != TOKEN_NAME) return c.fail(std::string("expected an argument name of ") + cmd.name);
            const script::CatalogueArg* arg = script::findArgumentByName(cmd, nameToken.text);
            if (!arg) {
                std::vector<std::string> names;
                for (int k = 0; k < cmd.argCount; k++)
                    if (cmd.args[k].valueType != script::VALUE_NONE) names.push_back(cmd.args[k].name);
                std::string near = nearestName(nameToken.text, names);
                return c.fail(std::string(cmd.name) + " has no argument '" + nameToken.text + "'" + (near.empty() ? "" : "; did you mean '" + near + "'?"));
            }
            if (arg->valueType == script::VALUE_NONE)
                return c.fail("argument '" + nameToken.text + "' of " + cmd.name + " is written by the compiler");
            for (const Given& g : given)
                if (g.arg->id == arg->id) return c.fail("argument '" + nameToken.text + "' is given twice");
            c.next();
            Given g{arg, nullptr, 0};
            int op = assignOperator(c.peek());
            // A bare name must be followed by the end or another argument name: "name other = 2"
            // gives name the value 1, while "name 3" fails.
            if (op < 0) {
                // A bare name gives the argument the value 1 (switches and selectors).
                if (!c.atEnd() && c.peek().kind != TOKEN_NAME)
                    return c.fail("expected '=' after argument '" + std::string(arg->name) + "'");
                g.value = std::make_unique<Expr>();
                g.value->value.i = 1;
            } else {
                std::string opText = c.next().text;
                // Only '=', '+=', '-=', '*=' and '/=' (ASSIGN_OPS 0..4) are accepted, and the last
                // four only where the catalogue argument takes an operator.
                if (op > 4 || (op > 0 && !arg->takesOperator))
                    return c.fail("argument '" + std::string(arg->name) + "' takes '='" + (arg->takesOperator ? ", '+=', '-=', '*=' or '/='" : "") + ", not '" + opText + "'");
                g.subKind = static_cast<uint8_t>(op);
                // The declared variable (argument 0 of a declaration) and LET's target are parsed
                // as targets; every other argument as a value.
                bool target = declaration && arg->id == 0;
                bool assigned = cmd.number == CMD_LET && arg->id == 0;   // the same rule as 'name = value'
                g.value = parseExpression(c, symbols, target ? ParseMode::DECLARATION_TARGET : assigned ? ParseMode::ASSIGN_TARGET : ParseMode::VALUE);
                if (!g.value) return;
            }
            given.push_back(std::move(g));
        }
        if (c.failed) return;
        uint8_t declaredType = VAR_NONE;
        // A declaration must name a variable of its own type, so a str variable given to the int
        // declaration fails; declaredType then converts the initial value (argument 1) to that
        // type.
        if (declaration) {
            uint8_t wanted = cmd.number == CMD_INT_DECLARE ? VAR_INT : cmd.number == CMD_REAL_DECLARE ? VAR_REAL : VAR_STR;
            for (const Given& g : given) {
                if (g.arg->id != 0) continue;
                if (g.value->kind != Expr::VARIABLE) return c.fail(std::string(cmd.name) + " declares a variable: give its name");
                if (g.value->type != wanted)
                    return c.fail("the variable is declared " + std::string(typeName(g.value->type)) + "; " + cmd.name + " declares " + typeName(wanted) + " variables");
                declaredType = wanted;
            }
        }
        // Descriptors go out in argument id order, whatever order the script wrote them in.
        std::sort(given.begin(), given.end(), [](const Given& a, const Given& b) { return a.arg->id < b.arg->id; });
        std::vector<Descriptor> args;
        for (Given& g : given) {
            Descriptor d;
            // TEXT_PRINT appends texts of the integer-arithmetic kind only (a real one would vanish).
            if (cmd.number == CMD_TEXT_PRINT && g.value->type == VAR_STR && g.value->realArith)
                return c.fail("TEXT_PRINT prints a text built with real numbers as nothing; store it in a variable first");
            // A constant text given to a label argument from LABEL_ARGUMENTS is recorded for the
            // label check.
            for (const LabelArgument& la : LABEL_ARGUMENTS)
                if (la.command == cmd.number && la.argId == g.arg->id && g.value->kind == Expr::CONSTANT && g.value->type == VAR_STR)
                    useLabel(g.value->value.s, line);
            if (declaration && g.arg->id == 0) {
                d.argId = 0;
                if (!emitExpression(*g.value, c, d.code, d.exprType)) return;
            } else if (declaration && g.arg->id == 1 && declaredType != VAR_NONE) {
                ExprPtr v = convertTo(std::move(g.value), declaredType);
                d.argId = 1;
                if (!emitExpression(*v, c, d.code, d.exprType)) return;
            } else if (script::isVariableArgument(cmd, *g.arg)) {
                // The command reads or writes the variable the argument names: a plain variable.
                if (!isBareVariable(*g.value))
                    return c.fail("argument '" + std::string(g.arg->name) + "' of " + cmd.name + " names a variable");
                d.argId = g.arg->id;
                if (!emitExpression(*g.value, c, d.code, d.exprType)) return;
            } else if (!argument(c, std::move(g.value), wantedType(g.arg->valueType), g.arg->id, d)) {
                return;
            }
            d.subKind = g.subKind;
            args.push_back(std::move(d));
        }
        size_t k = emit(cmd.number, line);
        script.instructions[k].args = std::move(args);
    }

    // Routes one source line by testing, in this order: text lines, menu choices, declarations,
    // misspelled block ends, block words, keywords, labels, dialogue, assignments and catalogue
    // commands.
    void statement(const SourceLine& sl) {
        // A text line inside a menu ends it with one message; strayMenuEnds lets the later
        // 'endmenu' pass silently.
        if (sl.isText && menuOpen) {
            comp.diag.error(file, sl.line, "the menu of line " + std::to_string(menuLine) + " ends without 'endmenu': each of its lines is a choice, \"text\" -> label");
            menuOpen = false;
            strayMenuEnds++;
        }
        if (sl.isText) return statementText(sl);
        Cursor c;
        c.tokens = &sl.tokens;
        c.file = &file;
        c.line = sl.line;
        c.diag = &comp.diag;
        c.codePage = codePage();
        const Token& first = c.peek();
        if (menuOpen && first.kind == TOKEN_STRING) return statementChoice(c, sl.line);
        if (menuOpen && !(first.kind == TOKEN_NAME && first.text == "endmenu")) {
            // the menu ends here: reported once, and the line is compiled as it stands
            c.fail("the menu of line " + std::to_string(menuLine) + " ends without 'endmenu': each of its lines is a choice, \"text\" -> label");
            menuOpen = false;
            strayMenuEnds++;
            // The line is then compiled as usual, but further messages through this cursor go to
            // quietDiag and are not reported.
            c.failed = false;
            c.diag = &quietDiag;
        }
        // An 'endmenu' after a menu that was already ended is consumed without a message.
        if (strayMenuEnds > 0 && first.kind == TOKEN_NAME && first.text == "endmenu") {
            strayMenuEnds--;
            return;
        }
        // A line starting with a system variable can only be an assignment.
        if (first.kind == TOKEN_SYSTEM) return statementAssign(c, sl.line);
        if (first.kind != TOKEN_NAME) return c.fail("a statement starts with a command, a keyword, a variable or a label");
        const std::string& w = first.text;
        // Declarations are handled before this pass; here they are only checked to stand outside
        // blocks.
        if (w == "var" || w == "global" || w == "keep" || w == "const") {
            if (!blocks.empty()) c.fail("a declaration cannot stand inside an if or loop block");
            return;   // declared before the statements
        }
        if (w == "else" && c.isName("if", 1)) return c.fail("'else if' is written 'elseif'");
        // "end if", "end loop" and the like get a hint, and the block is closed as if written
        // right, so the rest of the file is not misread.
        if (w == "end" && c.peek(1).kind == TOKEN_NAME && c.peek(2).kind == TOKEN_END) {
            const std::string what = c.peek(1).text;
            if (what == "if" || what == "loop" || what == "for" || what == "menu") {
                c.fail("'end " + what + "' is written 'end" + what + "'");
                return closeQuietly("end" + what, sl.line);
            }
        }
        // A block end in other letter cases, such as "EndIf", is reported with a hint and its
        // block closed quietly; "endif" itself goes on to the keyword branch.
        if (!isStatementKeyword(w) && isBlockEnd(lower(w)) && w != lower(w)) {
            c.fail("unknown command '" + w + "'" + misspelling(w));
            return closeQuietly(lower(w), sl.line);
        }
        // Tested before the keywords, since 'for' and 'menu' are not keywords and may be names
        // elsewhere.
        if (blockWord(c)) {
            c.next();
            if (w == "for") return statementFor(c, sl.line);
            if (w == "endfor") return statementEndFor(c, sl.line);
            if (w == "menu") return statementMenu(c, sl.line);
            return statementEndMenu(c, sl.line);
        }
        if (isStatementKeyword(w)) {
            c.next();
            if (w == "if") return statementIf(c, sl.line);
            if (w == "elseif") return statementElseIf(c, sl.line);
            if (w == "else") return statementElse(c, sl.line);
            if (w == "endif") return statementEndIf(c, sl.line);
            if (w == "loop") return statementLoop(c, sl.line);
            if (w == "endloop") return statementEndLoop(c, sl.line);
            if (w == "break") return statementLeave(c, sl.line, CMD_BREAK, "break");
            if (w == "continue") return statementLeave(c, sl.line, CMD_CONTINUE, "continue");
            if (w == "goto") return statementGoto(c, sl.line);
            if (w == "call") return statementCall(c, sl.line);
            if (w == "return") return statementReturn(c, sl.line);
            return c.fail("'" + w + "' cannot start a statement");
        }
        // "name:" alone is a label; "name: more" is a dialogue line; "name(...):" is a label with
        // parameters.
        if (c.isOp(":", 1) && c.peek(2).kind == TOKEN_END) return statementLabel(c, sl.line);
        if (c.isOp(":", 1)) return statementDialogue(c, sl.line);
        if (c.isOp("(", 1) && sl.tokens.back().kind == TOKEN_OP && sl.tokens.back().text == ":") return statementLabel(c, sl.line);
        // An index or an assignment operator after the first name makes the line an assignment, so
        // a variable may share a command's name.
        if (c.isOp("[", 1) || assignOperator(c.peek(1)) >= 0) return statementAssign(c, sl.line);
        if (const script::CatalogueCommand* cmd = script::findCommandByName(w)) {
            c.next();
            return statementCommand(c, sl.line, *cmd);
        }
        c.fail("unknown command '" + w + "'" + misspelling(w));
    }

    static bool isBlockEnd(const std::string& w) { return w == "endif" || w == "endloop" || w == "endfor" || w == "endmenu"; }

    // for / endfor / menu / endmenu where they start a statement: not followed by what makes the
    // word a variable (an index, an assignment) or a label or dialogue line (':').
    bool blockWord(const Cursor& c) const {
        const std::string& w = c.peek().text;
        // 'endfor' and 'endmenu' count only when alone on the line, 'for' only when a variable
        // follows, so "for = 3" stays an assignment, and 'menu' unless an index, ':' or assignment
        // follows.
        if (w == "endfor" || w == "endmenu") return c.peek(1).kind == TOKEN_END;
        if (w == "for") return c.peek(1).kind == TOKEN_NAME || c.peek(1).kind == TOKEN_SYSTEM;
        if (w == "menu") return !c.isOp("[", 1) && !c.isOp(":", 1) && assignOperator(c.peek(1)) < 0;
        return false;
    }

    // After a misspelled block end was reported: closes the block as meant, reporting nothing more.
    void closeQuietly(const std::string& word, int line) {
        // Closes the block through an empty cursor, so expectEnd passes, and a local Diagnostics,
        // so nothing more is reported; 'endmenu' only clears menuOpen.
        Diagnostics quiet;
        std::vector<Token> none;
        Cursor c = madeCursor(none, line);
        c.diag = &quiet;
        if (word == "endif") statementEndIf(c, line);
        else if (word == "endloop") statementEndLoop(c, line);
        else if (word == "endfor") statementEndFor(c, line);
        else if (word == "endmenu") menuOpen = false;
    }

    // "; did you mean ...?" for a keyword in capitals, a command in small letters, or a near name.
    static std::string misspelling(const std::string& w) {
        // A keyword or block word in the wrong case gets its lower-case form, a command in the
        // wrong case its upper-case form; otherwise nearestName picks from all commands, keywords
        // and block words, if any is near.
        if (isStatementKeyword(lower(w)) || isBlockEnd(lower(w)) || lower(w) == "for" || lower(w) == "menu")
            return "; did you mean '" + lower(w) + "'? Keywords are written in small letters";
        if (script::findCommandByName(upper(w))) return "; did you mean '" + upper(w) + "'? Commands are written in capitals";
        std::vector<std::string> names;
        // Catalogue entries with an empty name are left out of the candidates.
        for (const script::CatalogueCommand& cmd : script::COMMAND_CATALOGUE)
            if (cmd.name[0]) names.push_back(cmd.name);
        for (const char* k : STATEMENT_KEYWORDS) names.push_back(k);
        for (const char* k : BLOCK_WORDS) names.push_back(k);
        std::string near = nearestName(w, names);
        return near.empty() ? "" : "; did you mean '" + near + "'?";
    }

    // Compiles the lines in order and stops once the diagnostics are full; after the last line it
    // reports an unclosed menu, each unclosed block and each label with no instruction after it.
    void run() {
        for (const SourceLine& sl : unit.lines) {
            statement(sl);
            if (comp.diag.full()) return;
        }
        if (menuOpen) comp.diag.error(file, menuLine, "'menu' has no 'endmenu'");
        for (const Block& b : blocks)
            comp.diag.error(file, b.line, b.counted ? "'for' has no 'endfor'" : b.loop ? "'loop' has no 'endloop'" : "'if' has no 'endif'");
        // after a statement that failed (here or in the lexer), the missing instruction is no news
        std::vector<int> failedLines;
        // Only errors in this file count; warnings do not.
        for (const Diagnostics::Entry& e : comp.diag.entries)
            if (!e.warning && e.file == file) failedLines.push_back(e.line);
        for (auto [index, line] : labelsHere) {
            const int labelLine = line;     // a plain copy: older compilers cannot capture a binding
            bool failedAfter = std::any_of(failedLines.begin(), failedLines.end(), [&](int l) { return l > labelLine; });
            // Example: a label on the file's last statement line is reported, unless an error in
            // this file lies on a later line than the label, since the failed statement would have
            // been its instruction.
            if (comp.project->labels[index].targetInstruction >= here() && !failedAfter)
                comp.diag.error(file, line, "no instruction follows label '" + displayText(comp.project->labels[index].name, comp.project->settings.codePage) + "'");
        }
    }
};

}  // namespace

// An exact, case-sensitive match: "If" is not a keyword.
bool isStatementKeyword(const std::string& name) {
    for (const char* k : STATEMENT_KEYWORDS)
        if (name == k) return true;
    return false;
}

// Runs over all files before any statement is compiled, so a call may come before its routine:
// each line shaped "name(type name, ...):" is read, and a routine is registered only when its list
// had no error.
void declareRoutines(Compilation& comp) {
    for (FileUnit& unit : comp.files) {
        const std::string& file = unit.source->path;
        for (const SourceLine& sl : unit.lines) {
            const std::vector<Token>& t = sl.tokens;
            // At least four tokens: name, '(', ')', ':'; the '(' must follow the name and ':' must
            // end the line.
            if (sl.isText || t.size() < 4 || t[0].kind != TOKEN_NAME || isStatementKeyword(t[0].text) ||
                t[1].kind != TOKEN_OP || t[1].text != "(" || t.back().kind != TOKEN_OP || t.back().text != ":")
                continue;
            Cursor c;
            c.tokens = &t;
            c.pos = 2;
            c.file = &file;
            c.line = sl.line;
            c.diag = &comp.diag;
            Routine r{file, sl.line, {}};
            // Slots are counted per type from 1, the array being indexed by the type value, so a
            // routine's second int parameter gets slot 2.
            int slots[4] = {0, 0, 0, 0};
            while (!c.isOp(")")) {
                const Token& typeWord = c.peek();
                uint8_t type = typeWord.text == "int" ? VAR_INT : typeWord.text == "real" ? VAR_REAL : typeWord.text == "str" ? VAR_STR : VAR_NONE;
                if (typeWord.kind != TOKEN_NAME || type == VAR_NONE) {
                    c.fail("a parameter is written with its type: int count, real speed or str name");
                    break;
                }
                c.next();
                const Token& n = c.peek();
                if (n.kind != TOKEN_NAME || isStatementKeyword(n.text)) {
                    c.fail("expected the parameter's name after '" + typeWord.text + "'");
                    break;
                }
                // A parameter name may not repeat in the list or reuse a global, a constant or a
                // variable of this file; each message names where the other one stands.
                for (const RoutineParameter& p : r.parameters)
                    if (p.name == n.text) c.fail("parameter '" + n.text + "' is named twice");
                if (auto g = comp.globals.find(n.text); g != comp.globals.end())
                    c.fail("parameter '" + n.text + "' has the name of the global variable of " + g->second.file + ":" + std::to_string(g->second.line));
                if (auto k = comp.constants.find(n.text); k != comp.constants.end())
                    c.fail("parameter '" + n.text + "' has the name of the constant of " + k->second.file + ":" + std::to_string(k->second.line));
                if (auto v = unit.variables.find(n.text); v != unit.variables.end())
                    c.fail("parameter '" + n.text + "' has the name of the variable of line " + std::to_string(v->second.line));
                // Each type has its own limit, so a routine may have MAX_PARAMETERS ints and as
                // many strs.
                if (++slots[type] > MAX_PARAMETERS)
                    c.fail("more than " + std::to_string(MAX_PARAMETERS) + " " + typeName(type) + " parameters");
                if (c.failed) break;
                r.parameters.push_back({n.text, type, slots[type]});
                c.next();
                if (c.isOp(",")) c.next();
                else if (!c.isOp(")")) {
                    c.fail("expected ',' or ')' in the parameter list");
                    break;
                }
            }
            // The loop ends at ')', so exactly one more token, the ':', must follow: "f(int a) x:"
            // fails.
            if (!c.failed && c.pos + 2 != t.size()) c.fail("a label with parameters ends with '):'");
            if (!c.failed) comp.routines.emplace(t[0].text, std::move(r));
        }
    }
}

// Compiles one file unit's statements into its script; compileSources calls it once per file,
// after declareNames and declareRoutines.
void compileStatements(Compilation& comp, FileUnit& unit) {
    StatementCompiler sc(comp, unit);
    sc.run();
}

}  // namespace ztcom
