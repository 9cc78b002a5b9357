// Declarations: constants, then global and keep variables, then script variables, each kind over
// every file in script order. Variables get numbers from 1000 up in that order; their sizes and
// initial values are constants, written to ztv.zbn.
//
//   const NAME = value
//   (var | global | keep) (int | real | str) NAME [size, ...] = value class N
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

namespace {

enum Pass { PASS_CONSTANTS, PASS_GLOBALS, PASS_SCRIPT_VARIABLES };

struct Declarer {
    Compilation& comp;
    FileUnit& unit;
    const std::string& file;
    Cursor c;

    Symbols symbols() const { return {&unit.variables, &comp.globals, &comp.constants}; }

    // The name being declared: unused so far, not a keyword.
    bool newName(std::string& name) {
        const Token& t = c.peek();
        if (t.kind != TOKEN_NAME || isStatementKeyword(t.text)) {
            c.fail("expected a name to declare");
            return false;
        }
        name = c.next().text;
        auto clash = [&](const std::string& where, int line, const char* what) {
            c.fail("'" + name + "' is already declared as " + what + " at " + where + ":" + std::to_string(line));
            return false;
        };
        if (auto it = comp.constants.find(name); it != comp.constants.end())
            return clash(it->second.file, it->second.line, "a constant");
        if (auto it = comp.globals.find(name); it != comp.globals.end())
            return clash(it->second.file, it->second.line, "a global variable");
        if (auto it = unit.variables.find(name); it != unit.variables.end())
            return clash(it->second.file, it->second.line, "a variable");
        return true;
    }

    bool constantExpression(Value& out) {
        ExprPtr e = parseExpression(c, symbols());
        return e && foldConstant(*e, c, out);
    }

    void declareConstant() {
        std::string name;
        if (!newName(name)) return;
        if (!c.isOp("=")) return c.fail("expected '=' after the constant's name");
        c.next();
        Value v;
        if (!constantExpression(v) || c.failed) return;
        if (!c.atEnd()) return c.fail("unexpected '" + c.peek().text + "' after the constant's value");
        comp.constants[name] = ConstantInfo{v, file, c.line};
    }

    void declareVariable(uint8_t scope) {
        Variable var;
        var.scope = scope;
        var.script = unit.scriptNumber;
        const std::string& typeWord = c.peek().text;
        var.varType = typeWord == "int" ? VAR_INT : typeWord == "real" ? VAR_REAL : typeWord == "str" ? VAR_STR : VAR_NONE;
        if (c.peek().kind != TOKEN_NAME || var.varType == VAR_NONE) return c.fail("expected the type: int, real or str");
        c.next();
        if (!newName(var.name)) return;
        if (c.isOp("[")) {
            c.next();
            int64_t elements = 1;
            for (;;) {
                Value size;
                if (!constantExpression(size)) return;
                if (size.type != VAR_INT || size.i < 1) return c.fail("an array size must be an integer of 1 or more");
                if (var.dims.size() == static_cast<size_t>(MAX_DIMENSIONS))
                    return c.fail("an array has at most " + std::to_string(MAX_DIMENSIONS) + " dimensions");
                if (size.i > MAX_ELEMENTS || elements * size.i > MAX_ELEMENTS)
                    return c.fail("the array has more than " + std::to_string(MAX_ELEMENTS) + " elements");
                elements *= size.i;
                var.dims.push_back(static_cast<uint32_t>(size.i));
                if (c.isOp(",")) { c.next(); continue; }
                if (c.isOp("]")) { c.next(); break; }
                return c.fail("expected ',' or ']' in the array sizes");
            }
        }
        if (c.isOp("=")) {
            c.next();
            ExprPtr e = parseExpression(c, symbols());
            if (!e) return;
            if (e->kind == Expr::VARIABLE) return c.fail("the initial value must be a constant; assign variables in a statement");
            e = convertTo(std::move(e), var.varType);
            Value v;
            if (!foldConstant(*e, c, v)) return;
            var.intValue = v.i;
            var.realValue = v.type == VAR_INT ? static_cast<double>(v.i) : v.r;
            var.textValue = v.s;
            std::vector<uint8_t> probe;
            if (var.varType == VAR_STR && !emitTextLiteral(var.textValue, probe))
                return c.fail("the text uses every possible quote byte; shorten it");
        }
        if (c.isName("class")) {
            c.next();
            Value k;
            if (!constantExpression(k)) return;
            if (k.type != VAR_INT || k.i < 1 || k.i > 4) return c.fail("the storage class is 1, 2, 3 or 4");
            var.storageClass = static_cast<uint8_t>(k.i);
        }
        if (c.failed) return;
        if (!c.atEnd()) return c.fail("unexpected '" + c.peek().text + "' in the declaration");
        if (comp.nextVariable > MAX_VARIABLE_NUMBER)
            return c.fail("more than " + std::to_string(MAX_VARIABLE_NUMBER - FIRST_USER_VARIABLE + 1) + " variables");
        var.number = static_cast<uint16_t>(comp.nextVariable++);
        VariableInfo info{var.number, var.varType, static_cast<int>(var.dims.size()), file, c.line};
        if (scope == SCOPE_SCRIPT) unit.variables[var.name] = info;
        else comp.globals[var.name] = info;
        comp.project->variables.push_back(std::move(var));
    }
};

}  // namespace

void declareNames(Compilation& comp) {
    for (Pass pass : {PASS_CONSTANTS, PASS_GLOBALS, PASS_SCRIPT_VARIABLES}) {
        for (FileUnit& unit : comp.files) {
            for (const SourceLine& sl : unit.lines) {
                if (sl.isText || sl.tokens[0].kind != TOKEN_NAME) continue;
                const std::string& w = sl.tokens[0].text;
                Pass wanted = w == "const" ? PASS_CONSTANTS : w == "var" ? PASS_SCRIPT_VARIABLES : PASS_GLOBALS;
                if ((w != "const" && w != "var" && w != "global" && w != "keep") || wanted != pass) continue;
                Declarer d{comp, unit, unit.source->path, Cursor{}};
                d.c.tokens = &sl.tokens;
                d.c.pos = 1;
                d.c.file = &unit.source->path;
                d.c.line = sl.line;
                d.c.diag = &comp.diag;
                d.c.codePage = comp.project->settings.codePage;
                if (pass == PASS_CONSTANTS) d.declareConstant();
                else d.declareVariable(w == "var" ? SCOPE_SCRIPT : w == "global" ? SCOPE_GLOBAL : SCOPE_KEEP);
                if (comp.diag.full()) return;
            }
        }
    }
}

}  // namespace ztcom
