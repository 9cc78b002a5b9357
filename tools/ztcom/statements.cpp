// Statements -> instructions: commands with named arguments, assignments, IF and LOOP blocks with
// the jump targets the engine reads from their extra descriptors, GOTO, calls with parameters,
// RETURN with results, labels and literal text lines.
#include <algorithm>
#include <string_view>

#include "script/catalogue.h"
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

namespace {

// Command numbers whose meaning the compiler builds on.
enum : uint8_t {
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
constexpr LabelArgument LABEL_ARGUMENTS[] = {{CMD_GOTO, 0}, {CMD_TASK_START, 34}};

constexpr const char* STATEMENT_KEYWORDS[] = {
    "if", "elseif", "else", "endif", "loop", "endloop", "break", "continue", "goto", "call", "return",
    "var", "global", "keep", "const", "class", "and", "or", "not", "int", "real", "str",
};

// Assignment operators as LET's subKind.
constexpr const char* ASSIGN_OPS[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};

int assignOperator(const Token& t) {
    if (t.kind != TOKEN_OP) return -1;
    for (int k = 0; k < 9; k++)
        if (t.text == ASSIGN_OPS[k]) return k;
    return -1;
}

// First and count of argument ids of each parameter kind: GOSUB after its label, RETURN from 0.
struct ParameterIds {
    int intFirst, realFirst, textFirst;
};
constexpr ParameterIds CALL_IDS = {1, 17, 33};
constexpr ParameterIds RETURN_IDS = {0, 16, 32};

uint16_t packCounts(int ints, int reals, int texts) {
    return static_cast<uint16_t>((ints << 3) | (texts << 9) | ((reals >> 2) & 7) | ((reals & 3) << 14));
}

uint8_t valueTypeOf(uint8_t command, int id, uint8_t fallback) {
    const script::CatalogueArg* a = script::findArgumentById(script::COMMAND_CATALOGUE[command], id);
    return a ? a->valueType : fallback;
}

// The argument id of a command's n-th jump target: its n-th argument without a value type (the
// catalogue names them), or JUMP_TARGET_ARG when the catalogue has none there.
uint8_t jumpTargetId(uint8_t command, int n) {
    const script::CatalogueCommand& cmd = script::COMMAND_CATALOGUE[command];
    for (int k = 0; k < cmd.argCount; k++)
        if (cmd.args[k].valueType == script::VALUE_NONE && n-- == 0) return cmd.args[k].id;
    return JUMP_TARGET_ARG;
}

struct Block {
    bool loop;
    int line;
    uint32_t open;                          // the IF or LOOP instruction
    int64_t branch;                         // IF / ELSE_IF whose "next branch" target is still open, or -1
    bool elseSeen;
};

struct StatementCompiler {
    Compilation& comp;
    FileUnit& unit;
    Script& script;
    const std::string& file;
    Symbols symbols;
    std::vector<Block> blocks;
    int ifDepth = 0, loopDepth = 0;
    std::vector<std::pair<size_t, int>> labelsHere;   // project label index, line

    int codePage() const { return comp.project->settings.codePage; }

    StatementCompiler(Compilation& c, FileUnit& u)
        : comp(c), unit(u), script(c.project->scripts[u.scriptNumber]), file(u.source->path) {
        symbols.fileVariables = &u.variables;
        symbols.globals = &c.globals;
        symbols.constants = &c.constants;
    }

    size_t emit(uint8_t command, int line) {
        Instruction in;
        in.command = command;
        in.line = static_cast<uint32_t>(line);
        script.instructions.push_back(std::move(in));
        return script.instructions.size() - 1;
    }

    uint32_t here() const { return static_cast<uint32_t>(script.instructions.size()); }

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
        if (!(e->kind == Expr::VARIABLE && e->whole)) e = convertTo(std::move(e), want);
        out = Descriptor{};
        out.argId = argId;
        return emitExpression(*e, c, out.code, out.exprType);
    }

    static uint8_t wantedType(uint8_t valueType) {
        return valueType == script::VALUE_STRING ? VAR_STR : valueType == script::VALUE_INT ? VAR_INT : VAR_NONE;
    }

    bool expectEnd(Cursor& c) {
        if (c.failed) return false;
        if (!c.atEnd()) {
            c.fail("unexpected " + describeToken(c.peek()) + " at the end of the statement");
            return false;
        }
        return true;
    }

    void useLabel(const std::string& name, int line) { comp.labelUses.push_back({name, file, line}); }

    // ---- conditions and blocks

    bool condition(Cursor& c, Descriptor& out) {
        ExprPtr e = parseExpression(c, symbols);
        if (!e) return false;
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
        return expectEnd(c) && emitExpression(*e, c, out.code, out.exprType);
    }

    bool checkDepth(Cursor& c, bool loop) {
        int& depth = loop ? loopDepth : ifDepth;
        if (depth >= MAX_BLOCK_DEPTH) {
            c.fail(std::string("more than ") + std::to_string(MAX_BLOCK_DEPTH) + (loop ? " loops" : " if blocks") + " are open");
            return false;
        }
        return true;
    }

    void statementIf(Cursor& c, int line) {
        Descriptor cond;
        if (!checkDepth(c, false) || !condition(c, cond)) return;
        size_t k = emit(CMD_IF, line);
        auto& args = script.instructions[k].args;
        args.push_back(std::move(cond));
        args.push_back(jumpTarget(CMD_IF, 0, 0));   // next branch
        args.push_back(jumpTarget(CMD_IF, 1, 0));   // END_IF
        blocks.push_back({false, line, static_cast<uint32_t>(k), static_cast<int64_t>(k), false});
        ifDepth++;
    }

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

    void setBranchTarget(Block& b, uint32_t target) {
        if (b.branch >= 0) script.instructions[static_cast<size_t>(b.branch)].args[1].target = target;
        b.branch = -1;
    }

    void statementElseIf(Cursor& c, int line) {
        Block* b = openIf(c, "elseif");
        Descriptor cond;
        if (!b || !condition(c, cond)) return;
        emit(CMD_ELSE, line);               // the branch before ends here: on to END_IF
        size_t k = emit(CMD_ELSE_IF, line);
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
        setBranchTarget(*b, here());
        b->elseSeen = true;
    }

    void statementEndIf(Cursor& c, int line) {
        Block* b = openIf(c, "endif");
        if (!b || !expectEnd(c)) return;
        size_t k = emit(CMD_END_IF, line);
        setBranchTarget(*b, 0);             // 0: no further branch, on to END_IF
        script.instructions[b->open].args[2].target = static_cast<uint32_t>(k);
        blocks.pop_back();
        ifDepth--;
    }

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

    void statementEndLoop(Cursor& c, int line) {
        if (blocks.empty() || !blocks.back().loop) {
            c.fail(blocks.empty() ? "'endloop' without 'loop'" : "'endloop' while an 'if' is open (close it with 'endif' first)");
            return;
        }
        if (!expectEnd(c)) return;
        size_t k = emit(CMD_END_LOOP, line);
        script.instructions[blocks.back().open].args[1].target = static_cast<uint32_t>(k);
        blocks.pop_back();
        loopDepth--;
    }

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
        out = Descriptor{};
        out.argId = 0;
        out.exprType = EXPR_TEXT;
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
    bool parameters(Cursor& c, std::vector<ExprPtr>& values, bool parenthesised) {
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
            ExprPtr e = parseExpression(c, symbols);
            if (!e) return false;
            values.push_back(std::move(e));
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

    bool parameterDescriptors(Cursor& c, uint8_t command, const ParameterIds& ids, std::vector<ExprPtr>& values,
                              std::vector<Descriptor>& out, uint16_t& packed) {
        int counts[3] = {0, 0, 0};  // int, real, text
        for (ExprPtr& e : values) {
            if (e->kind == Expr::VARIABLE && e->whole) {
                c.fail("a whole variable ([]) cannot be passed");
                return false;
            }
            int kind = e->type == VAR_STR ? 2 : e->realArith ? 1 : 0;
            if (++counts[kind] > MAX_PARAMETERS) {
                c.fail(std::string("more than ") + std::to_string(MAX_PARAMETERS) + (kind == 0 ? " integer" : kind == 1 ? " real" : " text") + " values");
                return false;
            }
            if (kind == 2 && e->realArith && command == CMD_GOSUB) {
                c.fail("a text parameter is computed in integer arithmetic; store the text in a variable first");
                return false;
            }
            int id = (kind == 0 ? ids.intFirst : kind == 1 ? ids.realFirst : ids.textFirst) + counts[kind] - 1;
            uint8_t fallback = kind == 0 ? script::VALUE_INT : kind == 1 ? script::VALUE_RAW : script::VALUE_STRING;
            Descriptor d;
            if (!argument(c, std::move(e), wantedType(valueTypeOf(command, id, fallback)), static_cast<uint8_t>(id), d)) return false;
            out.push_back(std::move(d));
        }
        packed = packCounts(counts[0], counts[1], counts[2]);
        return true;
    }

    void statementCall(Cursor& c, int line) {
        Descriptor label;
        if (!labelOperand(c, line, label)) return;
        std::vector<ExprPtr> values;
        if (c.isOp("(") && !parameters(c, values, true)) return;
        if (!expectEnd(c)) return;
        std::vector<Descriptor> args;
        uint16_t packed = 0;
        args.push_back(std::move(label));
        if (!parameterDescriptors(c, CMD_GOSUB, CALL_IDS, values, args, packed)) return;
        size_t k = emit(CMD_GOSUB, line);
        script.instructions[k].args = std::move(args);
        script.instructions[k].packedCounts = packed;
    }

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
        std::string shown = c.next().text;
        c.next();   // ':'
        if (!expectEnd(c)) return;
        std::string name, problem;
        if (!toCodePage(shown, codePage(), name, problem))
            return c.fail("the label name cannot be written in the game code page: " + problem);
        if (name.size() > static_cast<size_t>(MAX_LABEL_BYTES))
            return c.fail("the label name is longer than " + std::to_string(MAX_LABEL_BYTES) + " bytes");
        auto [it, added] = comp.labelPlaces.emplace(name, LabelPlace{file, line});
        if (!added)
            return c.fail("label '" + shown + "' is already defined at " + it->second.file + ":" + std::to_string(it->second.line));
        Label l;
        l.name = name;
        l.targetInstruction = here();
        l.targetScript = unit.scriptNumber;
        l.ifDepth = static_cast<uint8_t>(ifDepth);
        l.loopDepth = static_cast<uint8_t>(loopDepth);
        comp.project->labels.push_back(l);
        labelsHere.push_back({comp.project->labels.size() - 1, line});
    }

    void statementAssign(Cursor& c, int line) {
        ExprPtr target = parseExpression(c, symbols, ParseMode::ASSIGN_TARGET);
        if (!target) return;
        int op = assignOperator(c.peek());
        if (op < 0) return c.fail("expected an assignment ('=', '+=', ...) after the variable");
        std::string opText = c.next().text;
        uint8_t type = target->type;
        int allowed = target->whole ? 1 : type == VAR_STR ? 2 : type == VAR_REAL ? 6 : 9;
        if (op >= allowed) {
            c.fail("'" + opText + "' cannot be used on " + (target->whole ? std::string("a whole variable") : std::string("a ") + typeName(type) + " variable"));
            return;
        }
        ExprPtr value = parseExpression(c, symbols);
        if (!value || !expectEnd(c)) return;
        if (value->kind == Expr::VARIABLE && value->whole) return c.fail("a whole variable ([]) cannot be assigned from");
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
        while (!c.atEnd()) {
            const Token& nameToken = c.peek();
            if (nameToken.kind != TOKEN_NAME) return c.fail(std::string("expected an argument name of ") + cmd.name);
            const script::CatalogueArg* arg = script::findArgumentByName(cmd, nameToken.text);
            if (!arg) return c.fail(std::string(cmd.name) + " has no argument '" + nameToken.text + "'");
            if (arg->valueType == script::VALUE_NONE)
                return c.fail("argument '" + nameToken.text + "' of " + cmd.name + " is written by the compiler");
            for (const Given& g : given)
                if (g.arg->id == arg->id) return c.fail("argument '" + nameToken.text + "' is given twice");
            c.next();
            Given g{arg, nullptr, 0};
            int op = assignOperator(c.peek());
            if (op < 0) {
                // A bare name gives the argument the value 1 (switches and selectors).
                if (!c.atEnd() && c.peek().kind != TOKEN_NAME)
                    return c.fail("expected '=' after argument '" + std::string(arg->name) + "'");
                g.value = std::make_unique<Expr>();
                g.value->value.i = 1;
            } else {
                std::string opText = c.next().text;
                if (op > 4 || (op > 0 && !arg->takesOperator))
                    return c.fail("argument '" + std::string(arg->name) + "' takes '='" + (arg->takesOperator ? ", '+=', '-=', '*=' or '/='" : "") + ", not '" + opText + "'");
                g.subKind = static_cast<uint8_t>(op);
                bool target = declaration && arg->id == 0;
                g.value = parseExpression(c, symbols, target ? ParseMode::DECLARATION_TARGET : ParseMode::VALUE);
                if (!g.value) return;
            }
            given.push_back(std::move(g));
        }
        if (c.failed) return;
        uint8_t declaredType = VAR_NONE;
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
        std::sort(given.begin(), given.end(), [](const Given& a, const Given& b) { return a.arg->id < b.arg->id; });
        std::vector<Descriptor> args;
        for (Given& g : given) {
            Descriptor d;
            // TEXT_PRINT appends texts of the integer-arithmetic kind only (a real one would vanish).
            if (cmd.number == CMD_TEXT_PRINT && g.value->type == VAR_STR && g.value->realArith)
                return c.fail("TEXT_PRINT prints a text built with real numbers as nothing; store it in a variable first");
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

    void statement(const SourceLine& sl) {
        if (sl.isText) return statementText(sl);
        Cursor c;
        c.tokens = &sl.tokens;
        c.file = &file;
        c.line = sl.line;
        c.diag = &comp.diag;
        c.codePage = codePage();
        const Token& first = c.peek();
        if (first.kind == TOKEN_SYSTEM) return statementAssign(c, sl.line);
        if (first.kind != TOKEN_NAME) return c.fail("a statement starts with a command, a keyword, a variable or a label");
        const std::string& w = first.text;
        if (w == "var" || w == "global" || w == "keep" || w == "const") {
            if (!blocks.empty()) c.fail("a declaration cannot stand inside an if or loop block");
            return;   // declared before the statements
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
        if (c.isOp(":", 1)) return statementLabel(c, sl.line);
        if (c.isOp("[", 1) || assignOperator(c.peek(1)) >= 0) return statementAssign(c, sl.line);
        if (const script::CatalogueCommand* cmd = script::findCommandByName(w)) {
            c.next();
            return statementCommand(c, sl.line, *cmd);
        }
        c.fail("unknown command '" + w + "'");
    }

    void run() {
        for (const SourceLine& sl : unit.lines) {
            statement(sl);
            if (comp.diag.full()) return;
        }
        for (const Block& b : blocks)
            comp.diag.error(file, b.line, b.loop ? "'loop' has no 'endloop'" : "'if' has no 'endif'");
        for (auto [index, line] : labelsHere) {
            if (comp.project->labels[index].targetInstruction >= here())
                comp.diag.error(file, line, "no instruction follows label '" + displayText(comp.project->labels[index].name, comp.project->settings.codePage) + "'");
        }
    }
};

}  // namespace

bool isStatementKeyword(const std::string& name) {
    for (const char* k : STATEMENT_KEYWORDS)
        if (name == k) return true;
    return false;
}

void compileStatements(Compilation& comp, FileUnit& unit) {
    StatementCompiler sc(comp, unit);
    sc.run();
}

}  // namespace ztcom
