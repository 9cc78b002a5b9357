// What the compiler's files share: tokens, the error list, expression trees, the symbol tables,
// the system variable names and the little-endian byte writer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/catalogue.h"
#include "tools/ztcom/ztcom.h"

namespace ztcom {

constexpr int MAX_EXPRESSION_NODES = 4000;  // nodes of one expression tree
constexpr int MAX_NESTING = 100;
constexpr const char* START_LABEL = "SYSTEM_START";   // where the game starts            // nested parentheses, brackets and unary operators

// ---------------------------------------------------------------------------------------------
// Errors and warnings: "file:line: message" lines, listed by file (in script order) and line
// whatever order the passes found them in. Warnings do not stop a compilation.
struct Diagnostics {
    struct Entry {
        std::string file;
        int line = 0;
        std::string message;
        bool warning = false;
    };
    std::vector<Entry> entries;
    std::vector<std::string> fileOrder;     // how files sort: their script order
    int count = 0;                          // errors
    std::string fullAt;                     // "file:line: " of the error that filled the list
    void error(const std::string& file, int line, const std::string& message);
    void warning(const std::string& file, int line, const std::string& message);
    bool full() const { return count >= MAX_ERRORS; }
    std::string text() const;               // the sorted lines
};

// The nearest of `names` to `word` (edit distance, letter case counting half), or "" when none is
// close enough to be a likely misspelling.
std::string nearestName(const std::string& word, const std::vector<std::string>& names);

// UTF-8 -> the code page (half-width katakana become full-width); false when a character has no
// form there (or bad UTF-8), with `problem` naming it: "'한' (U+D55C) is not in code page 936".
bool toCodePage(std::string_view utf8, int codePage, std::string& out, std::string& problem);
std::string displayText(std::string_view text, int codePage);   // code page -> UTF-8 for messages

// ---------------------------------------------------------------------------------------------
// Tokens and statement lines (lexer.cpp).
enum TokenKind : uint8_t { TOKEN_END, TOKEN_NAME, TOKEN_INT, TOKEN_REAL, TOKEN_STRING, TOKEN_SYSTEM, TOKEN_OP };

struct Token {
    TokenKind kind = TOKEN_END;
    std::string text;                       // NAME: UTF-8; OP: the operator; STRING: game code page; SYSTEM: after '$'
    uint64_t intValue = 0;                  // INT: magnitude (hexadecimal: the bit pattern)
    bool hex = false;
    double realValue = 0;
};

struct SourceLine {
    int line = 0;                           // physical line where the statement starts
    bool isText = false;                    // a literal text line ("> ...")
    std::string text;                       // isText: game code page bytes
    std::vector<Token> tokens;              // otherwise: the statement's tokens (never empty)
};

// Splits UTF-8 source into statement lines, texts in the game code page; lexical errors go to
// diag (the line is dropped).
void lexSource(const std::string& text, const std::string& file, int codePage, std::vector<SourceLine>& out,
               Diagnostics& diag);

// ---------------------------------------------------------------------------------------------
// System variables by name (systemVariables.cpp).
struct SystemVariable {
    uint16_t number;
    const char* name;                       // written with a leading '$' in scripts
    uint8_t varType;                        // VAR_INT, VAR_REAL, VAR_STR
    bool writable;
    uint8_t maxIndexes;                     // indexes allowed: 0, 1, or 9 for the indirect variables
};
// By name without the '$' (also "N" for any number 0..999 and the numbered key families); false when unknown.
bool findSystemVariable(std::string_view name, SystemVariable& out);
// The name of a system variable number for listings ("$pi", "$keyCounter3", "$276").
std::string systemVariableName(int number);

// ---------------------------------------------------------------------------------------------
// Values and expression trees (expressions.cpp).
struct Value {
    uint8_t type = VAR_INT;
    int64_t i = 0;
    double r = 0;
    std::string s;                          // game code page
};

struct Expr {
    enum Kind : uint8_t { CONSTANT, VARIABLE, UNARY, BINARY, CONVERT };
    Kind kind = CONSTANT;
    uint8_t type = VAR_INT;                 // type of the result
    bool realArith = false;                 // the value involves real arithmetic (index lists excluded)
    Value value;                            // CONSTANT
    bool bigMagnitude = false;              // CONSTANT: 2^63 written in decimal, valid only negated
    // VARIABLE
    int number = 0;
    uint8_t prefix = PREFIX_VALUE;
    bool whole = false, indexed = false, system = false;
    std::vector<std::unique_ptr<Expr>> indexes;
    // UNARY: 'R' negate, 'N' not, '~' bit complement; BINARY: the opcode; CONVERT: 's', 'i' or 0 (real marker)
    char op = 0;
    std::unique_ptr<Expr> left, right;
};
using ExprPtr = std::unique_ptr<Expr>;

struct VariableInfo {
    int number = 0;
    uint8_t varType = VAR_INT;
    int dimCount = 0;
    std::string file;
    int line = 0;
    std::vector<uint32_t> dims;             // array sizes (empty: a scalar)
};

// A named parameter of a subroutine: `greet(int count, str who):` binds `count` to $paramInt[1]
// and `who` to $paramStr[1] (each kind counts on its own, from 1).
struct RoutineParameter {
    std::string name;
    uint8_t varType = VAR_INT;
    int slot = 1;
};

struct Routine {
    std::string file;
    int line = 0;
    std::vector<RoutineParameter> parameters;
};

struct ConstantInfo {
    Value value;
    std::string file;
    int line = 0;
};

// Names the expression parser can see.
struct Symbols {
    const std::map<std::string, VariableInfo>* fileVariables = nullptr;
    const std::map<std::string, VariableInfo>* globals = nullptr;
    const std::map<std::string, ConstantInfo>* constants = nullptr;
    const std::vector<RoutineParameter>* parameters = nullptr;   // of the subroutine being compiled
    // every file's script variables, to tell an author that a name is another file's `var`
    std::vector<const std::map<std::string, VariableInfo>*> otherFiles;
};

// Token cursor over one statement with the error sink.
struct Cursor {
    const std::vector<Token>* tokens = nullptr;
    size_t pos = 0;
    const std::string* file = nullptr;
    int line = 0;
    Diagnostics* diag = nullptr;
    int codePage = DEFAULT_CODE_PAGE;       // of the texts, for messages
    bool failed = false;
    Token endToken;                         // what peek() gives past the last token
    const Token& peek(size_t ahead = 0) const;
    const Token& next();
    bool atEnd() const { return peek().kind == TOKEN_END; }
    bool isOp(const char* op, size_t ahead = 0) const;
    bool isName(const char* name, size_t ahead = 0) const;
    void fail(const std::string& message);  // reports once per statement
    void warn(const std::string& message);  // a warning; the statement goes on
};

enum class ParseMode { VALUE, DECLARATION_TARGET, ASSIGN_TARGET };
// Parses one expression at the cursor; null after an error (reported).
ExprPtr parseExpression(Cursor& c, const Symbols& symbols, ParseMode mode = ParseMode::VALUE);
// Computes a constant expression as the engine would; false (reported) when it is not constant.
bool foldConstant(const Expr& e, Cursor& c, Value& out);
bool isBareVariable(const Expr& e);         // a variable (not a reference) with nothing around it
// Wraps e in a conversion to text ("s") or number ("i") as `want` needs.
ExprPtr convertTo(ExprPtr e, uint8_t want);
// Expression -> code and exprType; checks the engine's limits. False after an error (reported).
bool emitExpression(const Expr& e, Cursor& c, std::vector<uint8_t>& code, uint8_t& exprType);
void emitInteger(int64_t v, std::vector<uint8_t>& code);
const char* typeName(uint8_t varType);
std::string describeToken(const Token& t);  // for messages: "'+'", "a number", "the end of the line"

// ---------------------------------------------------------------------------------------------
// One compilation (project.cpp runs it: declarations of every file first, then the statements).

struct LabelUse {                           // a constant label name a statement jumps to
    std::string name;                       // game code page
    std::string file;
    int line = 0;
};

struct LabelPlace {
    std::string file;
    int line = 0;
};

struct FileUnit {
    const SourceText* source = nullptr;
    uint16_t scriptNumber = 0;
    std::vector<SourceLine> lines;
    std::map<std::string, VariableInfo> variables;   // script-scope names
};

// A list initialiser: the elements are set by LET instructions at the start of SYSTEM_START.
struct ListInitialiser {
    int number = 0;
    uint8_t varType = VAR_INT;
    uint8_t scope = SCOPE_GLOBAL;
    std::vector<uint32_t> dims;
    std::vector<Value> values;              // converted to varType, in element (row-major) order
    std::string name, file;
    int line = 0;
    uint16_t script = 0;
    bool written = false;
};

// A dialogue line or menu calls one of the game's routines; the label must exist.
struct ShorthandUse {
    std::string routine;                    // UTF-8
    std::string what;                       // "a dialogue line", "a menu"
    std::string setting;                    // the project.ini key that names the routine
    std::string file;
    int line = 0;
};

struct Compilation {
    Diagnostics diag;
    Project* project = nullptr;
    std::map<std::string, VariableInfo> globals;      // global and keep names
    std::map<std::string, ConstantInfo> constants;
    std::vector<FileUnit> files;
    std::vector<LabelUse> labelUses;
    std::map<std::string, LabelPlace> labelPlaces;    // by game code page name
    int nextVariable = FIRST_USER_VARIABLE;
    std::map<std::string, Routine> routines;          // labels declared with parameters (UTF-8 names)
    std::vector<ListInitialiser> listInitialisers;
    std::vector<ShorthandUse> shorthandUses;
};

// Labels declared with a parameter list, of every file (before any statement is compiled, so a
// call can be checked whatever the order of the files).
void declareRoutines(Compilation& comp);

bool isStatementKeyword(const std::string& name);     // if, loop, var, ... (not usable as names)
void declareNames(Compilation& comp);   // const, then global / keep, then var lines of every file
void compileStatements(Compilation& comp, FileUnit& unit);   // everything else, into the unit's script
// The game identifier in force (options, then settings, then the default); false (with errors) when malformed.
bool chooseGameId(const Settings& settings, const Options& options, std::string& id, std::string& errors);
std::string joinPath(const std::string& dir, const std::string& name);   // dir + "/" + name (one '/')

// ---------------------------------------------------------------------------------------------
// Little-endian writer.
struct ByteWriter {
    std::vector<uint8_t> bytes;
    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) { u8(v); u8(v >> 8); }
    void u32(uint32_t v) { u16(v); u16(v >> 16); }
    void u64(uint64_t v) { u32(static_cast<uint32_t>(v)); u32(static_cast<uint32_t>(v >> 32)); }
    void raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void text(std::string_view s) { raw(s.data(), s.size()); }
    void zero(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void putU32(size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
};

// Little-endian reader that never reads past its end (reads past it give 0 and set `bad`).
struct ByteReader {
    const uint8_t* data = nullptr;
    size_t size = 0, pos = 0;
    bool bad = false;
    bool has(size_t n) const { return pos <= size && size - pos >= n; }
    uint32_t u8();
    uint32_t u16();
    uint32_t u32();
    uint64_t u64();
    std::string cstring();                  // up to a NUL; no NUL before the end sets bad
    std::string bytesOf(size_t n);
    void skip(size_t n);
};

// The compiled file names.
constexpr const char* COMMAND_FILE = "ztc.zbn";
constexpr const char* MESSAGE_FILE = "zte.zbn";
constexpr const char* PROJECT_FILE = "ztt.zbn";
constexpr const char* LIST_FILE = "ztt_list.zbn";
constexpr const char* LABEL_FILE = "ztl.zbn";
constexpr const char* CONFIG_FILE = "ztcfg.zbn";
constexpr const char* VARIABLE_FILE = "ztv.zbn";
std::string scriptFileName(uint32_t number);    // "ztt00003.zbn"
bool parseScriptFileName(const std::string& name, uint32_t& number);   // "ztt00003.zbn" -> 3

// Sizes of the fixed parts of the compiled files.
constexpr size_t SCRIPT_HEADER_SIZE = 32;
constexpr size_t DESCRIPTOR_SIZE = 12;
constexpr size_t LABEL_HEADER_SIZE = 12 + 256 * 4;
constexpr size_t CONFIG_TITLE_OFFSET = 78;

}  // namespace ztcom
