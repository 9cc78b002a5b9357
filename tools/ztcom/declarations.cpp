// Declarations: constants, then global and keep variables, then script variables, each kind over
// every file in script order. Variables get numbers from 1000 up in that order; their sizes and
// initial values are constants, written to ztv.zbn.
//
//   const NAME = value
//   (var | global | keep) (int | real | str) NAME [size, ...] = value class N
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

namespace {

// Global and keep declarations are all numbered in the first pass and var declarations in the
// second, so every global or keep variable gets a lower number than any script variable, whatever
// their order in the files.
enum Pass { PASS_GLOBALS, PASS_SCRIPT_VARIABLES };

// Parses one declaration line through its cursor, which starts just after the keyword. A line that
// fails adds no constant, variable or list initialiser and does not advance comp.nextVariable.
struct Declarer {
    Compilation& comp;
    FileUnit& unit;
    const std::string& file;
    Cursor c;

    // Expressions here can see this file's script variables, the globals and the constants; the
    // fourth slot is null and the last is left empty.
    Symbols symbols() const { return {&unit.variables, &comp.globals, &comp.constants, nullptr, {}}; }

    // The name being declared: unused so far, not a keyword.
    bool newName(std::string& name) {
        // The name is consumed before the clash checks, so the cursor moves past it even when it
        // clashes. The checks go constants, then globals, then this file's variables, and the
        // first match is reported with the file and line where it was declared.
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

    // Folding reports its own errors through the cursor, so a false result here already has a
    // diagnostic.
    bool constantExpression(Value& out) {
        ExprPtr e = parseExpression(c, symbols());
        return e && foldConstant(*e, c, out);
    }

    // false when the value uses a name not declared yet (the caller tries again after the others)
    void declareConstant() {
        // A constant that failed in a scratch round was never put into comp.constants, so newName
        // accepts its name again when declareNames retries the line.
        std::string name;
        if (!newName(name)) return;
        if (!c.isOp("=")) return c.fail("expected '=' after the constant's name");
        c.next();
        Value v;
        // c.failed also catches errors that were reported while the parse still returned a value.
        if (!constantExpression(v) || c.failed) return;
        if (!c.atEnd()) return c.fail("unexpected '" + c.peek().text + "' after the constant's value");
        comp.constants[name] = ConstantInfo{v, file, c.line};
    }

    // Each line gets a fresh Declarer in declareNames, so this list starts empty for every
    // declaration. declareVariable moves it into comp.listInitialisers only when it holds values.
    ListInitialiser list;

    // {value, value, ...}: constants for the elements in row-major order; the rest keep the
    // variable's default (0, 0.0 or "").
    bool initialiserList(const Variable& var) {
        // elements is the product of the sizes; a variable without sizes keeps 1 and so takes one
        // value. Example: sizes [2, 3] give 6, so a seventh value is refused.
        int64_t elements = 1;
        for (uint32_t d : var.dims) elements *= d;
        for (;;) {
            ExprPtr e = parseExpression(c, symbols());
            if (!e) return false;
            // Text is refused for int and real variables; numbers for a str variable go through
            // convertTo like any other value.
            if (var.varType != VAR_STR && e->type == VAR_STR)
                return c.fail("a text in the list of the " + std::string(typeName(var.varType)) + " variable '" + var.name + "'"), false;
            e = convertTo(std::move(e), var.varType);
            Value v;
            if (!foldConstant(*e, c, v)) return false;
            // An int folded for a real variable is copied into r, and then the type is forced, so
            // every stored element carries the variable's own type.
            if (var.varType == VAR_REAL && v.type == VAR_INT) v.r = static_cast<double>(v.i);
            v.type = var.varType;
            // The extra value is parsed and folded before the count check, so an error inside that
            // value is reported ahead of the "more than" error.
            if (static_cast<int64_t>(list.values.size()) == elements)
                return c.fail("the list has more than the " + std::to_string(elements) + " element" + (elements > 1 ? "s" : "") + " of '" + var.name + "'"), false;
            list.values.push_back(std::move(v));
            if (c.isOp(",")) { c.next(); continue; }
            if (c.isOp("}")) { c.next(); return true; }
            return c.fail("expected ',' or '}' in the list"), false;
        }
    }

    // declareNames chooses scope from the keyword: SCOPE_SCRIPT for var, SCOPE_GLOBAL for global,
    // SCOPE_KEEP for keep. The cursor starts on the type word.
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
            // elements tracks the product so far. Testing size.i against MAX_ELEMENTS on its own,
            // before the product, limits the factor before it is multiplied.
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
        // "= {" starts a list and a plain "=" takes one constant. Without "=", the Variable keeps
        // its default values.
        if (c.isOp("=") && c.isOp("{", 1)) {
            c.next();
            c.next();
            if (!initialiserList(var)) return;
        } else if (c.isOp("=")) {
            c.next();
            ExprPtr e = parseExpression(c, symbols());
            if (!e) return;
            // A bare variable reference gets this pointed message; other expressions that are not
            // constant are left for foldConstant to reject.
            if (e->kind == Expr::VARIABLE) return c.fail("the initial value must be a constant; assign variables in a statement");
            e = convertTo(std::move(e), var.varType);
            Value v;
            if (!foldConstant(*e, c, v)) return;
            // All three value fields are set whatever the type; when the folded value is an int,
            // realValue takes it as a double.
            var.intValue = v.i;
            var.realValue = v.type == VAR_INT ? static_cast<double>(v.i) : v.r;
            var.textValue = v.s;
            // probe is a throwaway buffer. emitTextLiteral is called only to learn whether the
            // text can be written as a literal at all.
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
        // comp.nextVariable is shared by every file and both passes and goes up only here, after
        // every check has passed. Numbers therefore follow pass order, then file order, then line
        // order.
        if (comp.nextVariable > MAX_VARIABLE_NUMBER)
            return c.fail("more than " + std::to_string(MAX_VARIABLE_NUMBER - FIRST_USER_VARIABLE + 1) + " variables");
        var.number = static_cast<uint16_t>(comp.nextVariable++);
        // info is what name lookups need: number, type, dimension count, where it was declared,
        // and the sizes.
        VariableInfo info{var.number, var.varType, static_cast<int>(var.dims.size()), file, c.line, var.dims};
        // The initialiser record copies the number, type, scope, sizes, name and place, so it can
        // be matched to its variable later without a lookup by name.
        if (!list.values.empty()) {
            list.number = var.number;
            list.varType = var.varType;
            list.scope = scope;
            list.dims = var.dims;
            list.name = var.name;
            list.file = file;
            list.line = c.line;
            list.script = unit.scriptNumber;
            comp.listInitialisers.push_back(std::move(list));
        }
        // Script variables go into this file's own table; global and keep variables go into
        // comp.globals, which every file shares.
        if (scope == SCOPE_SCRIPT) unit.variables[var.name] = info;
        else comp.globals[var.name] = info;
        comp.project->variables.push_back(std::move(var));
    }
};

}  // namespace

// Must run before any expression that uses these names is compiled, because it fills
// comp.constants, comp.globals and each unit's variables, and adds every variable to comp.project.
void declareNames(Compilation& comp) {
    // Constants may use each other in any order, across files: each round declares those whose
    // values can be computed now; the last round, when no round makes progress, reports the rest.
    std::vector<std::pair<FileUnit*, const SourceLine*>> pending;
    // Text lines are skipped; only lines whose first token is the name "const" are gathered.
    for (FileUnit& unit : comp.files)
        for (const SourceLine& sl : unit.lines)
            if (!sl.isText && sl.tokens[0].kind == TOKEN_NAME && sl.tokens[0].text == "const") pending.push_back({&unit, &sl});
    // Builds a Declarer whose cursor sits on token 1, just past the keyword. The caller chooses
    // whether errors go to a scratch list or to comp.diag.
    auto declarer = [&](FileUnit& unit, const SourceLine& sl, Diagnostics& diag) {
        Declarer d{comp, unit, unit.source->path, Cursor{}, {}};
        d.c.tokens = &sl.tokens;
        d.c.pos = 1;
        d.c.file = &unit.source->path;
        d.c.line = sl.line;
        d.c.diag = &diag;
        d.c.codePage = comp.project->settings.codePage;
        return d;
    };
    // Example: "const A = B + 1" in one file and "const B = 2" in a later one. Round one declares
    // B and drops A's error; round two declares A; pending is then empty. The loop also stops
    // after a round that declares nothing.
    for (bool progress = true; progress && !pending.empty();) {
        progress = false;
        std::vector<std::pair<FileUnit*, const SourceLine*>> left;
        for (auto [unit, sl] : pending) {
            // Errors in a round go to this scratch list and are thrown away; a line counts as
            // progress only when it reports nothing.
            Diagnostics scratch;
            Declarer d = declarer(*unit, *sl, scratch);
            d.declareConstant();
            if (scratch.count == 0) progress = true;
            else left.push_back({unit, sl});
        }
        pending = std::move(left);
    }
    // The lines still pending are run once more against comp.diag, so their real errors are
    // reported; this stops as soon as the diagnostics are full.
    for (auto [unit, sl] : pending) {
        Declarer d = declarer(*unit, *sl, comp.diag);
        d.declareConstant();
        if (comp.diag.full()) return;
    }
    // Lines that start with anything other than var, global or keep are skipped in both passes.
    for (Pass pass : {PASS_GLOBALS, PASS_SCRIPT_VARIABLES}) {
        for (FileUnit& unit : comp.files) {
            for (const SourceLine& sl : unit.lines) {
                if (sl.isText || sl.tokens[0].kind != TOKEN_NAME) continue;
                const std::string& w = sl.tokens[0].text;
                Pass wanted = w == "var" ? PASS_SCRIPT_VARIABLES : PASS_GLOBALS;
                if ((w != "var" && w != "global" && w != "keep") || wanted != pass) continue;
                Declarer d = declarer(unit, sl, comp.diag);
                d.declareVariable(w == "var" ? SCOPE_SCRIPT : w == "global" ? SCOPE_GLOBAL : SCOPE_KEEP);
                if (comp.diag.full()) return;
            }
        }
    }
}

}  // namespace ztcom
