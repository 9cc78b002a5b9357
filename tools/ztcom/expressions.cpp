// Expressions: infix text -> typed tree -> the engine's postfix code. Also the constant folder,
// which computes a constant tree with the engine's own arithmetic (integer or real for the whole
// expression, wrap-around, division by zero giving 0).
//
// Precedence, loosest first: or; and; == != < > <= >=; |; ^; &; + -; * / %; unary - not ~ +.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

// ---------------------------------------------------------------------------------------------
// Cursor

const Token& Cursor::peek(size_t ahead) const {
    // Returns endToken for any position at or past the end, so callers can look ahead freely: with
    // 6 tokens and pos 5, peek(1) gives endToken.
    size_t k = pos + ahead;
    return k < tokens->size() ? (*tokens)[k] : endToken;
}

// Never moves pos past the end, so calling next() repeatedly at the end keeps returning endToken.
const Token& Cursor::next() {
    const Token& t = peek();
    if (pos < tokens->size()) pos++;
    return t;
}

bool Cursor::isOp(const char* op, size_t ahead) const {
    const Token& t = peek(ahead);
    return t.kind == TOKEN_OP && t.text == op;
}

bool Cursor::isName(const char* name, size_t ahead) const {
    const Token& t = peek(ahead);
    return t.kind == TOKEN_NAME && t.text == name;
}

// Only the first failure is reported; later calls just keep failed set.
void Cursor::fail(const std::string& message) {
    if (!failed) diag->error(*file, line, message);
    failed = true;
}

void Cursor::warn(const std::string& message) { diag->warning(*file, line, message); }

const char* typeName(uint8_t varType) {
    switch (varType) {
    case VAR_INT: return "int";
    case VAR_REAL: return "real";
    case VAR_STR: return "str";
    default: return "none";
    }
}

namespace {

// Texts are the only non-numeric type the parser builds.
bool isNumeric(const Expr& e) { return e.type == VAR_INT || e.type == VAR_REAL; }
uint8_t numericType(bool realArith) { return realArith ? VAR_REAL : VAR_INT; }

}  // namespace

// Wording for error messages: names and operators appear quoted, system variables with their '$',
// and literals only by kind.
std::string describeToken(const Token& t) {
    switch (t.kind) {
    case TOKEN_END: return "the end of the line";
    case TOKEN_STRING: return "a text";
    case TOKEN_INT: case TOKEN_REAL: return "a number";
    case TOKEN_SYSTEM: return "'$" + t.text + "'";
    default: return "'" + t.text + "'";
    }
}

namespace {

// Names that parsePrimary will not read as variables; int, real and str act as conversions only
// when followed by '('.
constexpr const char* KEYWORDS[] = {"and", "or", "not", "int", "real", "str"};

// One row per operator of a precedence level. Word operators are matched against name tokens,
// symbols against operator tokens, and op is the opcode stored in the tree and later emitted.
struct BinaryOp {
    const char* text;                       // the operator as written
    bool word;                              // written as a word ("and")
    char op;                                // opcode
};
constexpr BinaryOp OR_OPS[] = {{"or", true, '|'}};
constexpr BinaryOp AND_OPS[] = {{"and", true, '&'}};
// Tokens are compared by their full text, so '<' never matches a '<=' token; '<=' and '>=' become
// the opcodes 'S' and 'Z'.
constexpr BinaryOp COMPARE_OPS[] = {{"==", false, '='}, {"!=", false, '!'}, {"<", false, '<'},
                                    {">", false, '>'}, {"<=", false, 'S'}, {">=", false, 'Z'}};
constexpr BinaryOp BIT_OR_OPS[] = {{"|", false, 'O'}};
constexpr BinaryOp BIT_XOR_OPS[] = {{"^", false, '^'}};
constexpr BinaryOp BIT_AND_OPS[] = {{"&", false, 'A'}};
constexpr BinaryOp ADD_OPS[] = {{"+", false, '+'}, {"-", false, '-'}};
constexpr BinaryOp MUL_OPS[] = {{"*", false, '*'}, {"/", false, '/'}, {"%", false, '%'}};

bool isKeyword(const std::string& s) {
    for (const char* k : KEYWORDS)
        if (s == k) return true;
    return false;
}

// Recursive-descent parser over the shared Cursor. nodes counts every node made for the whole
// expression, and depth counts nesting through unary operators, parentheses and index lists. Each
// successful enter() is paired with a depth-- by its caller once the nested part is parsed. A null
// result always means a failure has already been reported on the cursor.
struct Parser {
    Cursor& c;
    const Symbols& sym;
    int nodes = 0;
    int depth = 0;

    // Past MAX_EXPRESSION_NODES, every later make fails and returns null, which callers pass
    // straight up.
    ExprPtr make(Expr::Kind kind) {
        if (++nodes > MAX_EXPRESSION_NODES) {
            c.fail("the expression is too long");
            return nullptr;
        }
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        return e;
    }

    bool enter() {
        if (++depth > MAX_NESTING) {
            c.fail("the expression is nested too deeply");
            return false;
        }
        return true;
    }

    // A whole variable (name[]) may only stand alone as a value; as an operand of any operator,
    // conversion or index it is rejected.
    bool checkOperand(const Expr& e, const std::string& op) {
        if (e.kind == Expr::VARIABLE && e.whole) {
            c.fail("a whole variable ([]) cannot be used with '" + op + "'");
            return false;
        }
        return true;
    }

    // Wraps e in a conversion node. 's' yields a text, and any other op yields an integer; the
    // arithmetic mode is inherited from the operand.
    ExprPtr convert(ExprPtr e, char op) {
        auto n = make(Expr::CONVERT);
        if (!n) return nullptr;
        n->op = op;
        n->realArith = e->realArith;
        n->type = op == 's' ? VAR_STR : VAR_INT;
        n->left = std::move(e);
        return n;
    }

    // Type-checks one operator and builds its node. Real arithmetic spreads upward: if either side
    // is realArith, so is the result, so 1 + 2.5 computes in doubles. With a text on either side,
    // '+' turns the other side into a text with a 's' conversion, so "a" + 1 becomes "a" + str(1).
    // '==' and '!=' need both sides text or both numbers, '%' and the bit operators need integers,
    // and every other operator rejects texts.
    ExprPtr binary(char op, const std::string& shown, ExprPtr a, ExprPtr b) {
        if (!a || !b || !checkOperand(*a, shown) || !checkOperand(*b, shown)) return nullptr;
        bool real = a->realArith || b->realArith;
        uint8_t type = numericType(real);
        bool text = a->type == VAR_STR || b->type == VAR_STR;
        switch (op) {
        case '+':
            if (text) {
                if (a->type != VAR_STR && !(a = convert(std::move(a), 's'))) return nullptr;
                if (b->type != VAR_STR && !(b = convert(std::move(b), 's'))) return nullptr;
                type = VAR_STR;
            }
            break;
        case '=': case '!':
            if (text && !(a->type == VAR_STR && b->type == VAR_STR)) {
                c.fail("'" + shown + "' compares a text with a number; convert one side with str() or int()");
                return nullptr;
            }
            break;
        case '%': case 'A': case 'O': case '^':
            if (text || real) {
                c.fail("'" + shown + "' needs integers");
                return nullptr;
            }
            break;
        default:
            if (text) {
                c.fail("'" + shown + "' needs numbers, not texts");
                return nullptr;
            }
            break;
        }
        // A constant zero divisor only warns; compilation goes on, and the folder below gives 0
        // for an integer division by zero.
        if ((op == '/' || op == '%') && b->kind == Expr::CONSTANT && b->type != VAR_STR && b->value.i == 0 && b->value.r == 0)
            c.warn(std::string("'") + shown + "' by the constant 0: " + (real ? "a real division by zero" : "integers divided by zero give 0"));
        auto n = make(Expr::BINARY);
        if (!n) return nullptr;
        n->op = op;
        n->type = type;
        n->realArith = real;
        n->left = std::move(a);
        n->right = std::move(b);
        return n;
    }

    // One precedence level of left-associative operators.
    template <size_t N>
    ExprPtr level(const BinaryOp (&ops)[N], ExprPtr (Parser::*sub)(), bool chain = true) {
        ExprPtr left = (this->*sub)();
        while (left) {
            const BinaryOp* found = nullptr;
            for (const BinaryOp& o : ops)
                if (o.word ? c.isName(o.text) : c.isOp(o.text)) found = &o;
            if (!found) break;
            c.next();
            ExprPtr right = (this->*sub)();
            if (!right) return nullptr;
            left = binary(found->op, found->text, std::move(left), std::move(right));
            if (left && !chain) {
                for (const BinaryOp& o : ops) {
                    if (o.word ? c.isName(o.text) : c.isOp(o.text)) {
                        c.fail("comparisons cannot be chained; use 'and'");
                        return nullptr;
                    }
                }
            }
        }
        return left;
    }

    // Each level calls the next tighter one, which makes the precedence listed at the top of the
    // file.
    ExprPtr parseOr() { return level(OR_OPS, &Parser::parseAnd); }
    ExprPtr parseAnd() { return level(AND_OPS, &Parser::parseCompare); }
    ExprPtr parseCompare() { return level(COMPARE_OPS, &Parser::parseBitOr, false); }
    ExprPtr parseBitOr() { return level(BIT_OR_OPS, &Parser::parseBitXor); }
    ExprPtr parseBitXor() { return level(BIT_XOR_OPS, &Parser::parseBitAnd); }
    ExprPtr parseBitAnd() { return level(BIT_AND_OPS, &Parser::parseAdd); }
    ExprPtr parseAdd() { return level(ADD_OPS, &Parser::parseMul); }
    ExprPtr parseMul() { return level(MUL_OPS, &Parser::parseUnary); }

    // Recursion handles stacked prefixes such as "- - x", with each one counted by enter(). Every
    // prefix needs a numeric operand. '+' returns the operand unchanged.
    ExprPtr parseUnary() {
        const char* op = c.isOp("-") ? "-" : c.isOp("+") ? "+" : c.isOp("~") ? "~" : c.isName("not") ? "not" : nullptr;
        if (!op) return parsePrimary();
        c.next();
        if (!enter()) return nullptr;
        ExprPtr e = parseUnary();
        depth--;
        if (!e || !checkOperand(*e, op)) return nullptr;
        if (!isNumeric(*e)) {
            c.fail(std::string("'") + op + "' needs a number, not a text");
            return nullptr;
        }
        if (op[0] == '+') return e;
        // Negating a constant is done in place and wraps through unsigned: the literal
        // 9223372036854775808 is stored as INT64_MIN with bigMagnitude set, negating it gives
        // INT64_MIN again, and clearing the flag lets -9223372036854775808 through while the bare
        // literal is later refused by checkTree.
        if (op[0] == '-' && e->kind == Expr::CONSTANT) {
            if (e->value.type == VAR_REAL) e->value.r = -e->value.r;
            else e->value.i = static_cast<int64_t>(0 - static_cast<uint64_t>(e->value.i));
            e->bigMagnitude = false;
            return e;
        }
        if (op[0] == '~' && e->realArith) {
            c.fail("'~' needs an integer");
            return nullptr;
        }
        auto n = make(Expr::UNARY);
        if (!n) return nullptr;
        // Opcodes: 'R' for negation, '~' for bit inversion and 'N' for not; the emitter and the
        // folder both read these.
        n->op = op[0] == '-' ? 'R' : op[0] == '~' ? '~' : 'N';
        n->realArith = e->realArith;
        n->type = numericType(e->realArith);
        n->left = std::move(e);
        return n;
    }

    // A real constant is what starts real arithmetic; binary() then carries realArith up the tree.
    ExprPtr constant(uint8_t type) {
        auto e = make(Expr::CONSTANT);
        if (e) e->type = e->value.type = type;
        if (e) e->realArith = type == VAR_REAL;
        return e;
    }

    ExprPtr parsePrimary() {
        const Token& t = c.peek();
        switch (t.kind) {
        case TOKEN_INT: {
            c.next();
            auto e = constant(VAR_INT);
            if (!e) return nullptr;
            e->value.i = static_cast<int64_t>(t.intValue);
            // Only a decimal literal of exactly 2^63 is flagged, since it only fits once negated;
            // a hex literal with that value is kept as the bit pattern INT64_MIN.
            e->bigMagnitude = !t.hex && t.intValue == (uint64_t{1} << 63);
            return e;
        }
        case TOKEN_REAL: {
            c.next();
            auto e = constant(VAR_REAL);
            if (e) e->value.r = t.realValue;
            return e;
        }
        case TOKEN_STRING: {
            c.next();
            auto e = constant(VAR_STR);
            if (e) e->value.s = t.text;
            return e;
        }
        case TOKEN_SYSTEM:
            return parseVariable(PREFIX_VALUE, ParseMode::VALUE);
        case TOKEN_OP:
            if (t.text == "(") {
                c.next();
                return parseInsideParentheses();
            }
            // The prefix byte is stored as the character itself ('`' or '#'), and the following
            // token must be a user or system variable.
            if (t.text == "`" || t.text == "#") {
                uint8_t prefix = static_cast<uint8_t>(t.text[0]);
                c.next();
                if (c.peek().kind != TOKEN_NAME && c.peek().kind != TOKEN_SYSTEM) {
                    c.fail("'" + t.text + "' must be followed by a variable");
                    return nullptr;
                }
                return parseVariable(prefix, ParseMode::VALUE);
            }
            break;
        case TOKEN_NAME:
            // A name such as str without a following '(' is a keyword, so it falls through to the
            // "expected a value" error.
            if ((t.text == "int" || t.text == "real" || t.text == "str") && c.isOp("(", 1)) return parseConversion();
            if (isKeyword(t.text)) break;
            return parseVariable(PREFIX_VALUE, ParseMode::VALUE);
        case TOKEN_END:
            break;
        }
        c.fail("expected a value but found " + describeToken(t));
        return nullptr;
    }

    // An expression after '(' up to and including its ')'.
    ExprPtr parseInsideParentheses() {
        if (!enter()) return nullptr;
        ExprPtr e = parseOr();
        depth--;
        if (!e) return nullptr;
        if (!c.isOp(")")) {
            c.fail("expected ')' but found " + describeToken(c.peek()));
            return nullptr;
        }
        c.next();
        return e;
    }

    // str() of a text and int() of an integer return the operand unchanged; int() of a text adds
    // an 'i' conversion, and int() of a real expression is refused.
    ExprPtr parseConversion() {
        std::string fn = c.next().text;
        c.next();   // '('
        ExprPtr e = parseInsideParentheses();
        if (!e) return nullptr;
        if (!checkOperand(*e, fn)) return nullptr;
        if (fn == "str") return e->type == VAR_STR ? std::move(e) : convert(std::move(e), 's');
        if (fn == "int") {
            if (e->type == VAR_STR) return convert(std::move(e), 'i');
            if (e->realArith) {
                c.fail("int() converts a text; a real value becomes an integer when it is stored");
                return nullptr;
            }
            return e;
        }
        // real(): text -> number in real arithmetic; a number is computed in real arithmetic.
        ExprPtr n = make(Expr::CONVERT);
        if (!n) return nullptr;
        // real() adds a node with op 0 when the operand is already a number. It emits no opcode
        // but sets realArith, so real(3) + 1 computes the whole expression in doubles.
        n->op = e->type == VAR_STR ? 'i' : 0;
        n->type = VAR_REAL;
        n->realArith = true;
        n->left = std::move(e);
        return n;
    }

    // Linear search by name; returns null when the symbols carry no parameter list.
    const RoutineParameter* parameterOf(const std::string& name) const {
        if (!sym.parameters) return nullptr;
        for (const RoutineParameter& p : *sym.parameters)
            if (p.name == name) return &p;
        return nullptr;
    }

    // "unknown name 'scroe'; did you mean 'score'?", or where the name is another file's var.
    std::string unknownName(const std::string& shown) const {
        for (const auto* vars : sym.otherFiles) {
            if (!vars || vars == sym.fileVariables) continue;
            auto it = vars->find(shown);
            if (it != vars->end())
                return "'" + shown + "' is a var of " + it->second.file + ":" + std::to_string(it->second.line) +
                       ", seen only in that file; declare it global there to use it here";
        }
        std::vector<std::string> names;
        for (const auto* m : {sym.fileVariables, sym.globals})
            if (m) for (const auto& [n, info] : *m) names.push_back(n);
        if (sym.constants) for (const auto& [n, info] : *sym.constants) names.push_back(n);
        if (sym.parameters) for (const RoutineParameter& p : *sym.parameters) names.push_back(p.name);
        std::string near = nearestName(shown, names);
        return "unknown name '" + shown + "'" + (near.empty() ? "" : "; did you mean '" + near + "'?");
    }

    // A variable, user or system, with its optional prefix, index list or "[]".
    ExprPtr parseVariable(uint8_t prefix, ParseMode mode) {
        const Token& t = c.next();
        auto e = make(Expr::VARIABLE);
        if (!e) return nullptr;
        e->prefix = prefix;
        int dimCount = 0;
        int maxIndexes = 0;
        const std::vector<uint32_t>* dims = nullptr;
        bool indirect = false;
        std::string shown = t.kind == TOKEN_SYSTEM ? "$" + t.text : t.text;
        if (t.kind == TOKEN_SYSTEM) {
            SystemVariable sv{};
            if (!findSystemVariable(t.text, sv)) {
                c.fail("unknown system variable '$" + t.text + "'");
                return nullptr;
            }
            if (mode == ParseMode::DECLARATION_TARGET) {
                c.fail("'" + shown + "' is a system variable; only user variables are declared");
                return nullptr;
            }
            if (mode == ParseMode::ASSIGN_TARGET && !sv.writable) {
                c.fail("'" + shown + "' cannot be assigned");
                return nullptr;
            }
            e->system = true;
            e->number = sv.number;
            e->type = sv.varType;
            maxIndexes = sv.maxIndexes;
            // A system variable whose maxIndexes is 9 is handled as the indirect case, which later
            // requires at least one index unless the variable is used whole.
            indirect = sv.maxIndexes == 9;
        } else if (t.kind == TOKEN_NAME && parameterOf(t.text)) {
            // a named parameter: the parameter slot of its kind, $paramInt[k] and so on
            const RoutineParameter& p = *parameterOf(t.text);
            SystemVariable sv{};
            findSystemVariable(p.varType == VAR_INT ? "paramInt" : p.varType == VAR_REAL ? "paramReal" : "paramStr", sv);
            if (mode == ParseMode::DECLARATION_TARGET) {
                c.fail("'" + shown + "' is a parameter of this subroutine; only variables are declared");
                return nullptr;
            }
            if (mode == ParseMode::ASSIGN_TARGET && !sv.writable) {
                c.fail("'" + shown + "' is a text parameter and cannot be assigned; copy it into a variable");
                return nullptr;
            }
            if (c.isOp("[")) {
                c.fail("'" + shown + "' is a parameter, not an array");
                return nullptr;
            }
            e->system = true;
            e->number = sv.number;
            e->type = p.varType;
            e->indexed = true;
            auto index = make(Expr::CONSTANT);
            if (!index) return nullptr;
            index->value.i = p.slot;
            e->indexes.push_back(std::move(index));
            if (prefix != PREFIX_VALUE) {
                e->type = VAR_INT;
                e->realArith = false;
            } else {
                e->realArith = e->type == VAR_REAL;
            }
            return e;
        } else if (t.kind == TOKEN_NAME) {
            const VariableInfo* v = nullptr;
            if (sym.fileVariables) {
                auto it = sym.fileVariables->find(t.text);
                if (it != sym.fileVariables->end()) v = &it->second;
            }
            if (!v && sym.globals) {
                auto it = sym.globals->find(t.text);
                if (it != sym.globals->end()) v = &it->second;
            }
            if (!v) {
                if (sym.constants) {
                    auto it = sym.constants->find(t.text);
                    if (it != sym.constants->end()) {
                        // A constant is only usable as a plain value: a reference prefix, an
                        // assignment or declaration target, or an index list all fail.
                        if (prefix != PREFIX_VALUE || mode != ParseMode::VALUE || c.isOp("[")) {
                            c.fail("'" + shown + "' is a constant, not a variable");
                            return nullptr;
                        }
                        // The node built for the variable is reused as the constant, so the node
                        // count stays the same.
                        e->kind = Expr::CONSTANT;
                        e->value = it->second.value;
                        e->type = e->value.type;
                        e->realArith = e->type == VAR_REAL;
                        return e;
                    }
                }
                c.fail(unknownName(shown));
                return nullptr;
            }
            dims = &v->dims;
            e->number = v->number;
            e->type = v->varType;
            dimCount = v->dimCount;
            maxIndexes = mode == ParseMode::DECLARATION_TARGET ? MAX_DIMENSIONS : dimCount;
        } else {
            c.fail("expected a variable");
            return nullptr;
        }
        // "[]" marks the whole variable, and is refused in declarations. Otherwise the indexes are
        // full expressions separated by commas, each starting at the loosest level, and each must
        // be numeric.
        if (c.isOp("[")) {
            c.next();
            if (c.isOp("]")) {
                c.next();
                if (mode == ParseMode::DECLARATION_TARGET) {
                    c.fail("a declaration names the sizes of the array: '" + shown + "[3, 4]'");
                    return nullptr;
                }
                e->whole = true;
            } else {
                e->indexed = true;
                if (!enter()) return nullptr;
                for (;;) {
                    ExprPtr index = parseOr();
                    if (!index) return nullptr;
                    if (!checkOperand(*index, "[]")) return nullptr;
                    if (!isNumeric(*index)) {
                        c.fail("an index of '" + shown + "' must be a number");
                        return nullptr;
                    }
                    e->indexes.push_back(std::move(index));
                    if (c.isOp(",")) { c.next(); continue; }
                    if (c.isOp("]")) { c.next(); break; }
                    c.fail("expected ',' or ']' but found " + describeToken(c.peek()));
                    return nullptr;
                }
                depth--;
            }
        }
        // Count rules: a system variable takes up to maxIndexes, a declaration up to
        // MAX_DIMENSIONS, and a user variable in use exactly its dimCount unless written as [].
        int count = static_cast<int>(e->indexes.size());
        if (e->system) {
            if (count > maxIndexes) {
                c.fail("'" + shown + "' takes " + (maxIndexes == 0 ? std::string("no index") : "at most " + std::to_string(maxIndexes) + " index" + (maxIndexes > 1 ? "es" : "")));
                return nullptr;
            }
            if (indirect && count == 0 && !e->whole) {
                c.fail("'" + shown + "' needs a reference as its first index");
                return nullptr;
            }
        } else if (mode == ParseMode::DECLARATION_TARGET) {
            if (prefix != PREFIX_VALUE) {
                c.fail("a declared variable is written without a reference prefix");
                return nullptr;
            }
            if (count > MAX_DIMENSIONS) {
                c.fail("an array has at most " + std::to_string(MAX_DIMENSIONS) + " dimensions");
                return nullptr;
            }
        } else if (!e->whole && count != dimCount) {
            if (dimCount == 0) c.fail("'" + shown + "' is not an array");
            else c.fail("'" + shown + "' is an array of " + std::to_string(dimCount) + " dimension" + (dimCount > 1 ? "s" : "") + ": give " + std::to_string(dimCount) + " index" + (dimCount > 1 ? "es" : "") + ", or [] for the whole variable");
            return nullptr;
        }
        // Only constant integer indexes are checked here, and only when the declared sizes match
        // the index count. For a variable declared a[3], a[3] fails with "the indexes are 0 to 2";
        // computed and real indexes are not checked.
        if (!e->system && mode != ParseMode::DECLARATION_TARGET && dims && dims->size() == e->indexes.size()) {
            // a constant index must lie inside the declared size
            for (size_t k = 0; k < e->indexes.size(); k++) {
                const Expr& index = *e->indexes[k];
                if (index.kind != Expr::CONSTANT || index.type != VAR_INT) continue;
                int64_t i = index.value.i;
                if (i >= 0 && i < static_cast<int64_t>((*dims)[k])) continue;
                c.fail("index " + std::to_string(i) + " is outside '" + shown + "'" + (dims->size() > 1 ? " (dimension " + std::to_string(k + 1) + ")" : "") +
                       ": its size is " + std::to_string((*dims)[k]) + ", so the indexes are 0 to " + std::to_string((*dims)[k] - 1));
                return nullptr;
            }
        }
        // A reference prefix always yields an integer. A whole variable never starts real
        // arithmetic, even if its type is real.
        if (prefix != PREFIX_VALUE) {
            e->type = VAR_INT;
            e->realArith = false;
        } else {
            e->realArith = e->type == VAR_REAL && !e->whole;
        }
        return e;
    }
};

// ---------------------------------------------------------------------------------------------
// Constant folding with the engine's arithmetic.

struct Folder {
    Cursor& c;
    bool real;                              // the whole expression computes in doubles

    struct V {
        bool text = false;
        int64_t i = 0;
        double r = 0;
        std::string s;
    };

    // Values outside [-2^63, 2^63), and NaN (which fails both comparisons), become INT64_MIN
    // instead of casting out of range: 1e19 gives INT64_MIN, while 3.9 gives 3.
    static int64_t toInt(double d) {
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
        return static_cast<int64_t>(d);
    }

    V number(int64_t i, double r) const {
        V v;
        if (real) v.r = r;
        else v.i = i;
        return v;
    }

    // Parses the text given to int() or real(). With a lowercase "0x" prefix it takes 1 to 16 hex
    // digits, read as a bit pattern: "0xff" gives 255 and "0xffffffffffffffff" gives -1. Otherwise
    // it accepts only digits, '-' and '.'; a '.' means strtod, else strtoll in base 10.
    bool parseNumber(const std::string& s, V& out) {
        if (s.size() >= 2 && s[0] == '0' && s[1] == 'x') {
            if (s.size() < 3 || s.size() > 18) return false;
            uint64_t v = 0;
            for (size_t k = 2; k < s.size(); k++) {
                char ch = s[k];
                int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
                if (d < 0) return false;
                v = v << 4 | static_cast<uint64_t>(d);
            }
            out = number(static_cast<int64_t>(v), static_cast<double>(static_cast<int64_t>(v)));
            return true;
        }
        bool dot = false;
        for (char ch : s) {
            if (ch == '.') dot = true;
            else if (!(ch >= '0' && ch <= '9') && ch != '-') return false;
        }
        if (dot) {
            double d = std::strtod(s.c_str(), nullptr);
            out = number(toInt(d), d);
        } else {
            long long i = std::strtoll(s.c_str(), nullptr, 10);
            out = number(i, static_cast<double>(i));
        }
        return true;
    }

    // "%f" prints six decimals, so 2.5 becomes "2.500000". The buffer is larger than the widest %f
    // output of a double, which is about 317 characters.
    static std::string formatReal(double d) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%f", d);
        return buf;
    }

    // Variables make folding fail. Conversions with op 0, or an 's' on a value that is already
    // text, leave the value as it is. In integer mode a real constant is truncated through toInt.
    bool eval(const Expr& e, V& out) {
        switch (e.kind) {
        case Expr::CONSTANT:
            if (e.value.type == VAR_STR) {
                out.text = true;
                out.s = e.value.s;
            } else if (e.value.type == VAR_REAL) {
                out = number(toInt(e.value.r), e.value.r);
            } else {
                out = number(e.value.i, static_cast<double>(e.value.i));
            }
            return true;
        case Expr::VARIABLE:
            c.fail("the value must be a constant; a variable cannot be used here");
            return false;
        case Expr::CONVERT: {
            if (!eval(*e.left, out)) return false;
            if (e.op == 's' && !out.text) {
                // In real mode str(3) folds to "3.000000", since every number is a double there.
                out.s = real ? formatReal(out.r) : std::to_string(out.i);
                out.text = true;
            } else if (e.op == 'i' && out.text) {
                V n;
                if (!parseNumber(out.s, n)) {
                    c.fail("the text \"" + displayText(out.s, c.codePage) + "\" is not a number");
                    return false;
                }
                out = n;
            }
            return true;
        }
        case Expr::UNARY: {
            if (!eval(*e.left, out)) return false;
            // 'R' negates with wrap-around in integer mode. 'N' gives 1 for zero and 0 otherwise.
            // '~' xors with -1 and leaves a real value as it is; checkTree has already refused '~'
            // in real arithmetic.
            if (e.op == 'R') out = number(static_cast<int64_t>(0 - static_cast<uint64_t>(out.i)), -out.r);
            else if (e.op == 'N') out = number(out.i == 0, out.r == 0 ? 1.0 : 0.0);
            else out = number(out.i ^ -1, out.r);
            return true;
        }
        case Expr::BINARY: {
            V a, b;
            if (!eval(*e.left, a) || !eval(*e.right, b)) return false;
            out = binary(e.op, a, b);
            return true;
        }
        }
        return false;
    }

    // Applies one operator to two values. When both are texts, '+' concatenates only while the
    // combined length stays under 4096 and otherwise keeps the left text; '==' and '!=' give 1 or
    // 0, and any other operator gives 0.
    V binary(char op, const V& a, const V& b) const {
        if (a.text && b.text) {
            switch (op) {
            case '+': {
                V v = a;
                if (a.s.size() + b.s.size() < 4096) v.s += b.s;
                return v;
            }
            case '=': return number(a.s == b.s, a.s == b.s ? 1.0 : 0.0);
            case '!': return number(a.s != b.s, a.s != b.s ? 1.0 : 0.0);
            default: return number(0, 0);
            }
        }
        if (real) {
            double x = a.r, y = b.r, r = x;
            switch (op) {
            case '+': r = x + y; break;
            case '-': r = x - y; break;
            case '*': r = x * y; break;
            // A real division by zero gives 0, not an infinity; comparisons and 'and'/'or' give
            // 1.0 or 0.0.
            case '/': r = y == 0 ? 0 : x / y; break;
            case '=': r = x == y; break;
            case '!': r = x != y; break;
            case '>': r = x > y; break;
            case '<': r = x < y; break;
            case 'Z': r = x >= y; break;
            case 'S': r = x <= y; break;
            case '&': r = x != 0 && y != 0; break;
            case '|': r = x != 0 || y != 0; break;
            default: break;   // % and the bit operators leave the left value
            }
            return number(0, r);
        }
        // Integer +, - and * go through uint64_t so they wrap instead of overflowing: INT64_MAX +
        // 1 gives INT64_MIN.
        uint64_t x = static_cast<uint64_t>(a.i), y = static_cast<uint64_t>(b.i);
        int64_t r = 0;
        switch (op) {
        case '+': r = static_cast<int64_t>(x + y); break;
        case '-': r = static_cast<int64_t>(x - y); break;
        case '*': r = static_cast<int64_t>(x * y); break;
        // Division truncates toward zero (-7 / 2 is -3), and division by 0 gives 0. Division by -1
        // is negation through unsigned, so INT64_MIN / -1 gives INT64_MIN instead of trapping.
        case '/': r = b.i == 0 ? 0 : b.i == -1 ? static_cast<int64_t>(0 - x) : a.i / b.i; break;
        // Any value % -1 is 0, and returning 0 directly also avoids the INT64_MIN % -1 trap; % 0
        // gives 0, and -7 % 2 is -1.
        case '%': r = b.i == 0 || b.i == -1 ? 0 : a.i % b.i; break;
        case '=': r = a.i == b.i; break;
        case '!': r = a.i != b.i; break;
        case '>': r = a.i > b.i; break;
        case '<': r = a.i < b.i; break;
        case 'Z': r = a.i >= b.i; break;
        case 'S': r = a.i <= b.i; break;
        case '&': r = a.i != 0 && b.i != 0; break;
        case '|': r = a.i != 0 || b.i != 0; break;
        case 'A': r = static_cast<int64_t>(x & y); break;
        case 'O': r = static_cast<int64_t>(x | y); break;
        case '^': r = static_cast<int64_t>(x ^ y); break;
        default: break;
        }
        return number(r, 0);
    }
};

// ---------------------------------------------------------------------------------------------
// Code generation.

struct Emitter {
    Cursor& c;
    std::vector<uint8_t>& code;
    int depth = 0, maxDepth = 0, texts = 0;

    // Each instruction is the opcode byte, the operand length as 16 bits little-endian, then the
    // operand bytes: op('F', b, 8) writes 'F', 8, 0 and the eight bytes.
    void op(char opcode, const uint8_t* operand = nullptr, size_t n = 0) {
        code.push_back(static_cast<uint8_t>(opcode));
        code.push_back(static_cast<uint8_t>(n));
        code.push_back(static_cast<uint8_t>(n >> 8));
        if (n) code.insert(code.end(), operand, operand + n);
    }
    void push(int n = 1) {
        depth += n;
        if (depth > maxDepth) maxDepth = depth;
    }

    bool node(const Expr& e) {
        switch (e.kind) {
        case Expr::CONSTANT:
            push();
            if (e.value.type == VAR_STR) {
                texts++;
                if (!emitTextLiteral(e.value.s, code)) {
                    c.fail("the text uses every possible quote byte; shorten it");
                    return false;
                }
            } else if (e.value.type == VAR_REAL) {
                uint8_t b[8];
                std::memcpy(b, &e.value.r, 8);
                // A real constant is written as its 8 raw bytes in host byte order.
                op('F', b, 8);
            } else {
                emitInteger(e.value.i, code);
            }
            return true;
        case Expr::VARIABLE: {
            // The operand is the prefix byte followed by the low two bytes of the variable number,
            // little-endian.
            uint8_t operand[3] = {e.prefix, static_cast<uint8_t>(e.number), static_cast<uint8_t>(e.number >> 8)};
            if (e.type == VAR_STR && e.prefix == PREFIX_VALUE && !e.whole) texts++;
            // Opcodes: 'v' for a whole variable, 'H' for a plain one, and for an indexed one 'V',
            // the indexes separated by ',' and then ')'. For a[i, j] the depth rises by 3 and the
            // final subtraction brings it back to a net of one value.
            if (e.whole) {
                op('v', operand, 3);
                push();
                return true;
            }
            if (!e.indexed) {
                op('H', operand, 3);
                push();
                return true;
            }
            op('V', operand, 3);
            push();
            for (size_t k = 0; k < e.indexes.size(); k++) {
                if (k > 0) op(',');
                if (!node(*e.indexes[k])) return false;
            }
            op(')');
            depth -= static_cast<int>(e.indexes.size());
            return true;
        }
        case Expr::UNARY:
            if (!node(*e.left)) return false;
            if (e.op == 'R') {
                op('R');
            } else {
                emitInteger(e.op == 'N' ? 0 : -1, code);
                push();
                op(e.op == 'N' ? '=' : '^');
                depth--;
            }
            return true;
        case Expr::BINARY:
            if (!node(*e.left) || !node(*e.right)) return false;
            // A binary operator takes two values and leaves one, so depth falls by one.
            op(e.op);
            depth--;
            return true;
        case Expr::CONVERT:
            if (!node(*e.left)) return false;
            // Op 0 (real() of a number) writes nothing; the conversion only changed the arithmetic
            // mode.
            if (e.op) op(e.op);
            if (e.op == 's') texts++;
            return true;
        }
        return false;
    }
};

// Integer-only operations inside real arithmetic, and undone 2^63 literals.
bool checkTree(const Expr& e, bool real, Cursor& c) {
    if (e.kind == Expr::CONSTANT && e.bigMagnitude) {
        c.fail("the number is too large");
        return false;
    }
    if (real && ((e.kind == Expr::BINARY && (e.op == '%' || e.op == 'A' || e.op == 'O' || e.op == '^')) ||
                 (e.kind == Expr::UNARY && e.op == '~'))) {
        c.fail("'%', '&', '|', '^' and '~' need integer arithmetic, but this expression computes with real numbers");
        return false;
    }
    for (const auto& index : e.indexes)
        if (!checkTree(*index, false, c)) return false;
    if (e.left && !checkTree(*e.left, real, c)) return false;
    if (e.right && !checkTree(*e.right, real, c)) return false;
    return true;
}

}  // namespace

// In VALUE mode this parses a full expression. In the target modes only a single variable is
// parsed, and the first token must be a system token or a non-keyword name.
ExprPtr parseExpression(Cursor& c, const Symbols& symbols, ParseMode mode) {
    Parser p{c, symbols};
    if (mode == ParseMode::VALUE) return p.parseOr();
    const Token& t = c.peek();
    if (t.kind != TOKEN_SYSTEM && (t.kind != TOKEN_NAME || isKeyword(t.text))) {
        c.fail("expected a variable but found " + describeToken(t));
        return nullptr;
    }
    return p.parseVariable(PREFIX_VALUE, mode);
}

// Folds in the root's arithmetic and fills both numeric fields so either can be read: 7 / 2 gives
// i 3 and r 3.0, and 7.0 / 2 gives r 3.5 and i 3.
bool foldConstant(const Expr& e, Cursor& c, Value& out) {
    if (!checkTree(e, e.realArith, c)) return false;
    Folder f{c, e.realArith};
    Folder::V v;
    if (!f.eval(e, v)) return false;
    out = Value{};
    if (v.text) {
        out.type = VAR_STR;
        out.s = v.s;
    } else if (e.realArith) {
        out.type = VAR_REAL;
        out.r = v.r;
        out.i = Folder::toInt(v.r);
    } else {
        out.type = VAR_INT;
        out.i = v.i;
        out.r = static_cast<double>(v.i);
    }
    return true;
}

// Indexed and whole variables count as bare too; only a reference prefix excludes one.
bool isBareVariable(const Expr& e) { return e.kind == Expr::VARIABLE && e.prefix == PREFIX_VALUE; }

// Adds the conversion needed to store e as type want. A number becomes a text with 's' and a text
// becomes a number with 'i', while int and real values pass unchanged. Converting a text to real
// marks real arithmetic. The node is made directly, so it does not count against the parser's node
// limit.
ExprPtr convertTo(ExprPtr e, uint8_t want) {
    if (!e) return e;
    bool toText = want == VAR_STR && e->type != VAR_STR;
    bool toNumber = (want == VAR_INT || want == VAR_REAL) && e->type == VAR_STR;
    if (!toText && !toNumber) return e;
    auto n = std::make_unique<Expr>();
    n->kind = Expr::CONVERT;
    n->op = toText ? 's' : 'i';
    n->type = toText ? static_cast<uint8_t>(VAR_STR) : want;
    n->realArith = e->realArith || (toNumber && want == VAR_REAL);
    n->left = std::move(e);
    return n;
}

// The type of the root and its arithmetic mode pick exprType. Code is written before the stack and
// text limits are checked, so on failure code may already hold part of the expression.
bool emitExpression(const Expr& e, Cursor& c, std::vector<uint8_t>& code, uint8_t& exprType) {
    if (!checkTree(e, e.realArith, c)) return false;
    Emitter em{c, code};
    if (!em.node(e)) return false;
    if (em.maxDepth > MAX_EVAL_DEPTH) {
        c.fail("the expression needs more than " + std::to_string(MAX_EVAL_DEPTH) + " stack slots");
        return false;
    }
    if (em.texts > MAX_EVAL_TEXTS) {
        c.fail("the expression makes more than " + std::to_string(MAX_EVAL_TEXTS) + " texts");
        return false;
    }
    if (e.type == VAR_STR) exprType = e.realArith ? EXPR_TEXT_REAL : EXPR_TEXT;
    else exprType = e.realArith ? EXPR_REAL : EXPR_INT;
    return true;
}

// Writes a text as an 'M' instruction whose operand is the text between two copies of a quote
// byte. The quote must not appear in the text; the common choices are tried first, then the lowest
// byte from 1 to 0x80, or 0xFF, that is unused and not a backslash. Backslashes are doubled.
// Returns false only when every candidate appears in the text.
bool emitTextLiteral(const std::string& text, std::vector<uint8_t>& code) {
    // The engine reads a byte 0x81..0xFE and the byte after it as one character, never as an
    // escape or a quote; only the other bytes need care.
    bool used[256] = {};
    for (size_t k = 0; k < text.size(); k++) {
        uint8_t b = static_cast<uint8_t>(text[k]);
        // Skips the second byte of a pair, so it never rules out a quote byte.
        if (b >= 0x81 && b <= 0xFE) k++;
        else used[b] = true;
    }
    int quote = -1;
    for (uint8_t q : {'"', '\'', '|', '~', '^', '`', '#', '@'}) {
        if (!used[q]) { quote = q; break; }
    }
    for (int q = 1; quote < 0 && q <= 0xFF; q++)
        if (!used[q] && q != '\\' && (q < 0x81 || q == 0xFF)) quote = q;
    if (quote < 0) return false;
    std::vector<uint8_t> operand;
    operand.push_back(static_cast<uint8_t>(quote));
    bool loneLeadAtEnd = false;
    for (size_t k = 0; k < text.size(); k++) {
        uint8_t b = static_cast<uint8_t>(text[k]);
        if (b >= 0x81 && b <= 0xFE) {
            operand.push_back(b);
            // A lead byte is copied together with the byte after it, so neither is ever doubled or
            // taken as a quote.
            if (k + 1 < text.size()) operand.push_back(static_cast<uint8_t>(text[++k]));
            else loneLeadAtEnd = true;
        } else if (b == '\\') {
            operand.push_back('\\');
            operand.push_back('\\');
        } else {
            operand.push_back(b);
        }
    }
    // A closing quote after a lone lead byte would be read as its second byte: the literal then
    // ends with its operand instead.
    if (!loneLeadAtEnd) operand.push_back(static_cast<uint8_t>(quote));
    // Same header layout as Emitter::op: opcode, then the 16-bit little-endian operand length.
    code.push_back('M');
    code.push_back(static_cast<uint8_t>(operand.size()));
    code.push_back(static_cast<uint8_t>(operand.size() >> 8));
    code.insert(code.end(), operand.begin(), operand.end());
    return true;
}

// Uses the smallest signed width that holds v, with its bytes little-endian: 100 gives 'B', 1, 0,
// 0x64; 300 gives 'W', 2, 0, 0x2C, 0x01; and -1 gives 'B', 1, 0, 0xFF.
void emitInteger(int64_t v, std::vector<uint8_t>& code) {
    int n;
    char opcode;
    if (v >= INT8_MIN && v <= INT8_MAX) { n = 1; opcode = 'B'; }
    else if (v >= INT16_MIN && v <= INT16_MAX) { n = 2; opcode = 'W'; }
    else if (v >= INT32_MIN && v <= INT32_MAX) { n = 4; opcode = 'I'; }
    else { n = 8; opcode = 'L'; }
    code.push_back(static_cast<uint8_t>(opcode));
    code.push_back(static_cast<uint8_t>(n));
    code.push_back(0);
    uint64_t u = static_cast<uint64_t>(v);
    for (int k = 0; k < n; k++) code.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

}  // namespace ztcom
