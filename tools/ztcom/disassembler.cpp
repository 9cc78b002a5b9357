// The disassembler: compiled files back to readable text. Commands and arguments are named from
// the folder's ztc.zbn (or the catalogue), expressions shown in infix (or postfix) form. Every
// count, size and offset is checked against the bytes that are there; what does not fit is
// reported in the listing and the rest of that file is skipped.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "fs/fs.h"
#include "platform/platform.h"
#include "script/catalogue.h"
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

// ---------------------------------------------------------------------------------------------
// ByteReader

uint32_t ByteReader::u8() {
    // Every ByteReader read that lacks bytes sets bad and moves pos to the end, so each later read
    // also fails and returns zero or empty. Callers can therefore check bad once after a group of
    // reads.
    if (!has(1)) { bad = true; pos = size; return 0; }
    return data[pos++];
}
uint32_t ByteReader::u16() {
    if (!has(2)) { bad = true; pos = size; return 0; }
    // Little-endian: the bytes 34 12 give 0x1234.
    uint32_t v = data[pos] | data[pos + 1] << 8;
    pos += 2;
    return v;
}
uint32_t ByteReader::u32() {
    if (!has(4)) { bad = true; pos = size; return 0; }
    // The top byte is widened to uint32_t before the shift by 24, so it is not shifted as a signed
    // int.
    uint32_t v = data[pos] | data[pos + 1] << 8 | data[pos + 2] << 16 | static_cast<uint32_t>(data[pos + 3]) << 24;
    pos += 4;
    return v;
}
// Low word first, then high. If the first read fails, the second fails too, and the result is 0.
uint64_t ByteReader::u64() {
    uint64_t lo = u32();
    return lo | static_cast<uint64_t>(u32()) << 32;
}
std::string ByteReader::cstring() {
    // Reads up to the next NUL byte and steps past it. If no NUL remains, this fails and the text
    // is empty.
    if (pos >= size) { bad = true; return {}; }
    const void* nul = std::memchr(data + pos, 0, size - pos);
    if (!nul) { bad = true; pos = size; return {}; }
    size_t n = static_cast<const uint8_t*>(nul) - (data + pos);
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos += n + 1;
    return s;
}
std::string ByteReader::bytesOf(size_t n) {
    if (!has(n)) { bad = true; pos = size; return {}; }
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return s;
}
void ByteReader::skip(size_t n) {
    if (!has(n)) { bad = true; pos = size; return; }
    pos += n;
}

namespace {

// OPERATORS is indexed by a descriptor's subKind from 0 to 8. SCOPE_NAMES is indexed by a scope
// byte, and any value above 3 is shown as "?".
constexpr const char* OPERATORS[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
constexpr const char* SCOPE_NAMES[] = {"?", "global", "var", "keep"};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts the output at 511 characters, so a longer result comes back truncated.
std::string format(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Text as a quoted UTF-8 literal of the script language.
// A code page that is a game code page, else the fallback.
int codePageOr(int64_t codePage, int fallback) {
    // The value must lie between 1 and 65535 and must be accepted by fs::isGameCodePage; otherwise
    // the fallback is used.
    return codePage > 0 && codePage < 65536 && fs::isGameCodePage(static_cast<int>(codePage)) ? static_cast<int>(codePage) : fallback;
}

// The text is first converted to UTF-8 with the given code page. Quote, backslash, newline, tab
// and carriage return get letter escapes; other control bytes become \xHH; bytes of 0x80 and above
// pass through unchanged.
std::string quoted(std::string_view text, int codePage) {
    std::string utf8 = displayText(text, codePage), out = "\"";
    for (char ch : utf8) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<uint8_t>(ch) < 0x20) out += format("\\x%02X", static_cast<uint8_t>(ch));
            else out += ch;
        }
    }
    return out + "\"";
}

// The names of user variables while a listing is made (from ztnames.txt), else null.
const std::map<uint32_t, std::string>* listedVariableNames = nullptr;

struct VariableNamesInForce {
    // An empty map leaves the pointer null, so variableName falls back to "v" plus the number. The
    // destructor clears the pointer when the listing ends, and copying is deleted so it is cleared
    // only once.
    explicit VariableNamesInForce(const std::map<uint32_t, std::string>& names) { listedVariableNames = names.empty() ? nullptr : &names; }
    ~VariableNamesInForce() { listedVariableNames = nullptr; }
    VariableNamesInForce(const VariableNamesInForce&) = delete;
    VariableNamesInForce& operator=(const VariableNamesInForce&) = delete;
};

std::string variableName(uint32_t number) {
    // Numbers below FIRST_USER_VARIABLE are system variables. A user number takes its ztnames name
    // if one is in force, else for example 1005 becomes "v1005".
    if (number < static_cast<uint32_t>(FIRST_USER_VARIABLE)) return systemVariableName(static_cast<int>(number));
    if (listedVariableNames) {
        auto it = listedVariableNames->find(number);
        if (it != listedVariableNames->end()) return it->second;
    }
    return "v" + std::to_string(number);
}

// The engine's reading of an "M" operand: quote byte, text up to the quote, escapes.
std::string literalText(const uint8_t* p, size_t n) {
    // The first byte is the quote. A byte from 0x81 to 0xFE is copied together with the byte after
    // it, so that second byte is never read as a quote or backslash. Only the escapes \\, \n and
    // \t produce a character; an escaped quote ends the text, and any other escaped byte is
    // dropped.
    std::string out;
    if (n == 0) return out;
    uint8_t q = p[0];
    for (size_t k = 1; k < n; k++) {
        uint8_t b = p[k];
        if (b >= 0x81 && b <= 0xFE) {
            out += static_cast<char>(b);
            if (k + 1 < n) out += static_cast<char>(p[++k]);
            continue;
        }
        if (b == q) break;
        if (b != '\\') { out += static_cast<char>(b); continue; }
        if (k + 1 >= n) break;
        uint8_t e = p[++k];
        if (e == q) break;
        if (e == '\\') out += '\\';
        else if (e == 'n') out += '\n';
        else if (e == 't') out += '\t';
    }
    return out;
}

// Points into the code buffer it was decoded from, so it is valid only while that buffer lives.
struct Op {
    char code;
    const uint8_t* operand;
    size_t length;
};

// Each operation is a code byte, a 16-bit little-endian length and that many operand bytes.
// Example: 42 01 00 05 is 'B' with the operand 05. Returns false when a header or an operand runs
// past size; the operations decoded before that stay in ops.
bool decodeOps(const uint8_t* code, size_t size, std::vector<Op>& ops) {
    size_t k = 0;
    while (k < size) {
        if (size - k < 3) return false;
        size_t n = code[k + 1] | code[k + 2] << 8;
        if (size - k - 3 < n) return false;
        ops.push_back({static_cast<char>(code[k]), code + k + 3, n});
        k += 3 + n;
    }
    return true;
}

// Sign-extends from the operand's width. Example: one byte FF gives -1, and the two bytes FF 7F
// give 32767.
int64_t signedOperand(const Op& op, size_t bytes) {
    uint64_t v = 0;
    for (size_t k = 0; k < bytes; k++) v |= static_cast<uint64_t>(op.operand[k]) << (8 * k);
    if (bytes < 8 && (v >> (8 * bytes - 1)) & 1) v |= ~uint64_t{0} << (8 * bytes);
    return static_cast<int64_t>(v);
}

// One operation's operand as text; false when its size is wrong for the opcode.
bool operandText(const Op& op, int codePage, std::string& out) {
    // Required sizes: B is 1 byte, W 2, I 4, L 8, F an 8-byte double, and H, V and v are 3 (a
    // prefix byte and a 16-bit variable number). M takes any length. Every other code must have an
    // empty operand.
    switch (op.code) {
    case 'B': case 'W': case 'I': case 'L': {
        size_t want = op.code == 'B' ? 1 : op.code == 'W' ? 2 : op.code == 'I' ? 4 : 8;
        if (op.length != want) return false;
        out = std::to_string(signedOperand(op, want));
        return true;
    }
    case 'F': {
        if (op.length != 8) return false;
        double d;
        std::memcpy(&d, op.operand, 8);
        out = format("%.17g", d);
        // %.17g keeps every digit of the double. ".0" is added when the output has no '.', 'e',
        // 'n' or 'i', so 2.0 prints as "2.0", while nan and inf are left alone.
        if (out.find_first_of(".eni") == std::string::npos) out += ".0";
        return true;
    }
    case 'M':
        out = quoted(literalText(op.operand, op.length), codePage);
        return true;
    case 'H': case 'V': case 'v': {
        if (op.length != 3) return false;
        uint8_t prefix = op.operand[0];
        // The prefix byte appears in the output only when it is a backquote or '#'.
        out = (prefix == '`' || prefix == '#' ? std::string(1, static_cast<char>(prefix)) : "") + variableName(op.operand[1] | op.operand[2] << 8);
        return true;
    }
    default:
        out.clear();
        return op.length == 0;
    }
}

// At most 64 bytes are shown; longer code ends with "...".
std::string hexBytes(const uint8_t* p, size_t n) {
    std::string out = "<bad code:";
    for (size_t k = 0; k < n && k < 64; k++) out += format(" %02X", p[k]);
    return out + (n > 64 ? " ...>" : ">");
}

// Lists the operations in stored order, separated by " | ". If any operation cannot be decoded, or
// has the wrong operand size, the whole expression is shown as hex instead.
std::string postfixText(const uint8_t* code, size_t size, int codePage) {
    std::vector<Op> ops;
    if (!decodeOps(code, size, ops)) return hexBytes(code, size);
    std::string out;
    for (const Op& op : ops) {
        std::string operand;
        if (!out.empty()) out += " | ";
        out += op.code;
        if (!operandText(op, codePage, operand)) return hexBytes(code, size);
        if (!operand.empty()) out += " " + operand;
    }
    return out;
}

// prec is the binding strength of the text: 10 for atoms, calls and indexing, 9 for unary minus,
// and precedenceOf for binary operators.
struct Item {
    std::string text;
    int prec;
};

// Higher numbers bind tighter. Codes that are not binary operators get 0.
int precedenceOf(char op) {
    switch (op) {
    case '|': return 1;
    case '&': return 2;
    case '=': case '!': case '<': case '>': case 'S': case 'Z': return 3;
    case 'O': return 4;
    case '^': return 5;
    case 'A': return 6;
    case '+': case '-': return 7;
    case '*': case '/': case '%': return 8;
    default: return 0;
    }
}

const char* infixOperator(char op) {
    switch (op) {
    case '|': return "or";
    case '&': return "and";
    case '=': return "==";
    case '!': return "!=";
    case 'S': return "<=";
    case 'Z': return ">=";
    case 'O': return "|";
    case 'A': return "&";
    case '<': return "<";
    case '>': return ">";
    case '^': return "^";
    case '+': return "+";
    case '-': return "-";
    case '*': return "*";
    case '/': return "/";
    case '%': return "%";
    default: return nullptr;
    }
}

// An item is wrapped in parentheses when it binds looser than its position needs.
std::string paren(const Item& it, int prec) { return it.prec < prec ? "(" + it.text + ")" : it.text; }

// Replays the postfix code on a stack of Items. 'V' opens an indexed variable and records the
// stack height; ')' joins the items pushed since then into name[a, b]; ',' only separates. For
// 'i', the real flag chooses between "real(" and "int(".
bool infixText(const uint8_t* code, size_t size, bool real, int codePage, std::string& out) {
    std::vector<Op> ops;
    if (!decodeOps(code, size, ops)) return false;
    std::vector<Item> stack;
    std::vector<std::pair<std::string, size_t>> open;   // indexed variables: name, stack size at "V"
    for (const Op& op : ops) {
        std::string operand;
        if (!operandText(op, codePage, operand)) return false;
        switch (op.code) {
        case 'B': case 'W': case 'I': case 'L': case 'F': case 'M': case 'H':
            stack.push_back({operand, 10});
            break;
        case 'v':
            stack.push_back({operand + "[]", 10});
            break;
        case 'V':
            open.push_back({operand, stack.size()});
            break;
        case ')': {
            if (open.empty() || stack.size() < open.back().second) return false;
            std::string text = open.back().first + "[";
            for (size_t k = open.back().second; k < stack.size(); k++)
                text += (k > open.back().second ? ", " : "") + stack[k].text;
            stack.resize(open.back().second);
            open.pop_back();
            stack.push_back({text + "]", 10});
            break;
        }
        case ',':
            break;
        case 'R': case 's': case 'i': {
            if (stack.empty()) return false;
            Item a = stack.back();
            stack.pop_back();
            if (op.code == 'R') stack.push_back({"-" + paren(a, 9), 9});
            else stack.push_back({std::string(op.code == 's' ? "str(" : real ? "real(" : "int(") + a.text + ")", 10});
            break;
        }
        default: {
            const char* text = infixOperator(op.code);
            if (!text || stack.size() < 2) return false;
            int p = precedenceOf(op.code);
            Item b = stack.back();
            stack.pop_back();
            Item a = stack.back();
            stack.pop_back();
            // The left operand needs at least precedence p and the right needs p + 1, so a right
            // operand of equal precedence gets parentheses: a - (b - c). Comparisons (3) require 4
            // on the left, so (a < b) == c keeps its parentheses.
            stack.push_back({paren(a, p == 3 ? 4 : p) + " " + text + " " + paren(b, p + 1), p});
        }
        }
    }
    // The code is valid only when exactly one item remains and every 'V' was closed.
    if (stack.size() != 1 || !open.empty()) return false;
    out = stack[0].text;
    return true;
}

// Names of commands and arguments: from a ztc.zbn, or the catalogue.
struct Names {
    // commands[n] and args[n][id] are indexed by command number and argument id. An empty string
    // means no name is known, and command() and arg() then make one up.
    std::vector<std::string> commands;
    std::vector<std::vector<std::string>> args;
    int codePage = DEFAULT_CODE_PAGE;       // of the game's texts

    // Each command's argument list has definedArgCount slots. Catalogue arguments whose id falls
    // outside that range, or that have no name, are left out.
    void fromCatalogue() {
        commands.assign(script::COMMAND_COUNT, "");
        args.assign(script::COMMAND_COUNT, {});
        for (int n = 0; n < script::COMMAND_COUNT; n++) {
            const script::CatalogueCommand& c = script::COMMAND_CATALOGUE[n];
            commands[n] = c.name ? c.name : "";
            args[n].assign(c.definedArgCount, "");
            for (int k = 0; k < c.argCount; k++)
                if (c.args[k].id < args[n].size() && c.args[k].name) args[n][c.args[k].id] = c.args[k].name;
        }
    }

    // Skips 8 bytes, reads the command count and skips 4 more; a count above 4096 is refused. Each
    // entry is a NUL-terminated name, an argument count byte, and for each argument a name plus 2
    // skipped bytes. The result is built in a fresh Names and assigned only when the whole read
    // succeeds, so on failure this one is unchanged; codePage is carried over.
    bool fromFile(const std::vector<uint8_t>& bytes) {
        ByteReader r{bytes.data(), bytes.size()};
        r.skip(8);
        uint32_t count = r.u32();
        r.skip(4);
        if (r.bad || count > 4096) return false;
        Names n;
        for (uint32_t k = 0; k < count && !r.bad; k++) {
            n.commands.push_back(r.cstring());
            uint32_t argCount = r.u8();
            n.args.emplace_back();
            for (uint32_t j = 0; j < argCount && !r.bad; j++) {
                n.args.back().push_back(r.cstring());
                r.skip(2);
            }
        }
        if (r.bad) return false;
        n.codePage = codePage;
        *this = std::move(n);
        return true;
    }

    std::string command(uint32_t n) const {
        // Example: an unnamed command 7 is shown as COMMAND_7.
        return n < commands.size() && !commands[n].empty() ? commands[n] : "COMMAND_" + std::to_string(n);
    }
    std::string arg(uint32_t command, uint32_t id) const {
        if (command < args.size() && id < args[command].size() && !args[command][id].empty()) return args[command][id];
        return "arg" + std::to_string(id);
    }
};

// Names a jump-target argument from its command number and its position among the descriptors.
// Only the listed command and position pairs get "next" or "end"; all others are "target".
std::string jumpName(uint32_t command, size_t position) {
    if ((command == 44 || command == 11) && position == 1) return "next";
    if ((command == 44 && position == 2) || (command == 55 && position == 1)) return "end";
    return "target";
}

// After 8 skipped bytes, the header holds the instruction count, four section sizes and 4 more
// bytes. The sections follow in order: instructions (4 bytes each), descriptors, argument data,
// and line numbers (4 bytes each). Each section is copied and passed through scrambleSection with
// the key before it is read.
void listScript(const std::string& fileName, const std::vector<uint8_t>& bytes, uint32_t key, const Names& names,
                bool postfix, std::string& out) {
    ByteReader r{bytes.data(), bytes.size()};
    r.skip(8);
    uint32_t count = r.u32();
    uint32_t sizes[4];
    for (uint32_t& s : sizes) s = r.u32();
    r.skip(4);
    if (r.bad) {
        out += fileName + ": the header is cut short\n";
        return;
    }
    // The sum is taken in 64 bits so four large sizes cannot wrap.
    uint64_t total = uint64_t{sizes[0]} + sizes[1] + sizes[2] + sizes[3];
    if (total > bytes.size() - SCRIPT_HEADER_SIZE) {
        out += fileName + ": the sections are larger than the file\n";
        return;
    }
    // Example: a count of 10 needs both the instruction and the line section to be exactly 40
    // bytes.
    if (uint64_t{count} * 4 != sizes[0] || uint64_t{count} * 4 != sizes[3]) {
        out += fileName + ": the instruction and line sections do not match the instruction count\n";
        return;
    }
    std::vector<uint8_t> section[4];
    size_t at = SCRIPT_HEADER_SIZE;
    for (int k = 0; k < 4; k++) {
        section[k].assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + sizes[k]));
        scrambleSection(section[k].data(), section[k].size(), key);
        at += sizes[k];
    }
    out += format("%s: %u instructions, %u descriptor bytes, %u argument data bytes\n", fileName.c_str(), count, sizes[1], sizes[2]);
    size_t desc = 0;
    const std::vector<uint8_t>& d = section[1];
    const std::vector<uint8_t>& data = section[2];
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* in = section[0].data() + 4 * i;
        // An instruction is a command byte, its descriptor count n and a 16-bit packed value.
        // Descriptors are consumed in order across all instructions, so desc runs once through the
        // whole descriptor section.
        uint32_t command = in[0], n = in[1], packed = in[2] | in[3] << 8;
        const uint8_t* ln = section[3].data() + 4 * i;
        uint32_t line = ln[0] | ln[1] << 8 | ln[2] << 16 | static_cast<uint32_t>(ln[3]) << 24;
        std::string text = format("  %04u  line %-5u %s", i, line, names.command(command).c_str());
        // Checks that all n descriptors fit before reading any of them; if they do not, the
        // listing of this file stops here.
        if (desc + uint64_t{n} * DESCRIPTOR_SIZE > d.size()) {
            out += text + "  <the descriptors run past their section>\n";
            return;
        }
        for (uint32_t k = 0; k < n; k++, desc += DESCRIPTOR_SIZE) {
            const uint8_t* p = d.data() + desc;
            // The first twelve bytes of a descriptor are argId, kind, exprType, subKind, a 32-bit
            // length and a 32-bit offset into the argument data.
            uint32_t argId = p[0], kind = p[1], exprType = p[2], subKind = p[3];
            uint32_t length = p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24;
            uint32_t offset = p[8] | p[9] << 8 | p[10] << 16 | static_cast<uint32_t>(p[11]) << 24;
            // For a jump target, the length field holds the target instruction number, shown as
            // =@N, and no argument data is read.
            if (kind == DESC_JUMP_TARGET || argId == JUMP_TARGET_ARG) {
                text += ' ';
                text += argId == JUMP_TARGET_ARG ? jumpName(command, k) : names.arg(command, argId);
                text += "=@" + std::to_string(length);
                continue;
            }
            const char* op = subKind < 9 ? OPERATORS[subKind] : "=";
            text += ' ';
            text += names.arg(command, argId);
            text += subKind < 9 ? op : "?=";
            // The end of the argument is computed in 64 bits. An argument outside the data is
            // marked and the listing goes on with the next one.
            if (uint64_t{offset} + length > data.size()) {
                text += "<outside the argument data>";
                continue;
            }
            const uint8_t* code = data.data() + offset;
            if (kind == DESC_RAW_TEXT) {
                text += quoted(std::string_view(reinterpret_cast<const char*>(code), length), names.codePage);
                continue;
            }
            std::string expr;
            // Postfix mode shows the code and its exprType. Infix mode wraps any expression that
            // contains a space in parentheses, and falls back to braced postfix when the code
            // cannot be rebuilt.
            if (postfix) text += "{" + postfixText(code, length, names.codePage) + format(" : type %u}", exprType);
            else if (infixText(code, length, exprType == EXPR_REAL || exprType == EXPR_TEXT_REAL, names.codePage, expr))
                text += expr.find(' ') == std::string::npos ? expr : "(" + expr + ")";
            else text += "{" + postfixText(code, length, names.codePage) + "}";
        }
        // For these two commands, packed holds three counts: ints in bits 3–7, texts in bits 9–13,
        // and reals as bits 0–2 times 4 plus bits 14–15. Example: 0x4211 gives ints 2, texts 1 and
        // reals 1*4+1 = 5.
        if (command == 43 || command == 79)
            text += format("  [ints %u, reals %u, texts %u]", (packed >> 3) & 31, (packed & 7) * 4 + (packed >> 14), (packed >> 9) & 31);
        out += text + "\n";
    }
    // Bytes left in the descriptor section after the last instruction are reported.
    if (desc != d.size()) out += format("  (%zu descriptor bytes after the last instruction)\n", d.size() - desc);
}

// After 8 skipped bytes come the label count and 256 bucket words. Each label is a length byte,
// the name, hash, target, script number, if depth and loop depth. Its bucket is chosen by the top
// byte of the hash.
void listLabels(const std::vector<uint8_t>& bytes, int codePage, std::string& out) {
    ByteReader r{bytes.data(), bytes.size()};
    r.skip(8);
    uint32_t count = r.u32();
    uint32_t buckets[256];
    for (uint32_t& b : buckets) b = r.u32();
    if (r.bad) {
        out += "ztl.zbn: the header is cut short\n";
        return;
    }
    out += format("ztl.zbn: %u labels\n", count);
    for (uint32_t k = 0; k < count; k++) {
        uint32_t n = r.u8();
        std::string name = r.bytesOf(n);
        uint32_t hash = r.u32(), target = r.u32(), scriptNumber = r.u16(), ifDepth = r.u8(), loopDepth = r.u8();
        if (r.bad) {
            out += "  <the label records run past the end of the file>\n";
            return;
        }
        out += format("  %4u  %-24s script %u @%u  if %u loop %u  hash %08X  bucket %02X starts at %u\n", k,
                      displayText(name, codePage).c_str(), scriptNumber, target, ifDepth, loopDepth, hash, hash >> 24, buckets[hash >> 24]);
    }
}

// After 8 skipped bytes comes a 16-bit count. Each entry is scope, class, script number, number,
// type, dimension count, the 32-bit sizes, and then the value: an 8-byte int, an 8-byte double, or
// a 16-bit length with expression code for str. An unknown type stops the listing, because the
// length of the rest cannot be known.
void listVariables(const std::vector<uint8_t>& bytes, int codePage, std::string& out) {
    ByteReader r{bytes.data(), bytes.size()};
    r.skip(8);
    uint32_t count = r.u16();
    if (r.bad) {
        out += "ztv.zbn: the header is cut short\n";
        return;
    }
    out += format("ztv.zbn: %u variables\n", count);
    for (uint32_t k = 0; k < count; k++) {
        uint32_t scope = r.u8(), storageClass = r.u8(), scriptNumber = r.u16(), number = r.u16(), type = r.u8(), dims = r.u8();
        if (r.bad) {
            out += "  <the entries run past the end of the file>\n";
            return;
        }
        if (dims > static_cast<uint32_t>(MAX_DIMENSIONS)) {
            out += "  <a variable has more than 8 dimensions>\n";
            return;
        }
        std::string text = format("  v%-5u %s %s class %u", number, SCOPE_NAMES[scope <= 3 ? scope : 0], typeName(static_cast<uint8_t>(type)), storageClass);
        // A name is shown beside vN only when the names in force give one.
        if (std::string shown = variableName(number); shown != "v" + std::to_string(number)) text += " " + shown;
        // A script number is shown only for script-scope variables.
        if (scope == SCOPE_SCRIPT) text += format(" script %u", scriptNumber);
        if (dims) {
            text += " [";
            for (uint32_t j = 0; j < dims; j++) text += (j ? ", " : "") + std::to_string(r.u32());
            text += "]";
        }
        if (type == VAR_INT) {
            text += " = " + std::to_string(static_cast<int64_t>(r.u64()));
        } else if (type == VAR_REAL) {
            uint64_t bits = r.u64();
            double v;
            std::memcpy(&v, &bits, 8);
            text += format(" = %.17g", v);
        } else if (type == VAR_STR) {
            uint32_t n = r.u16();
            std::string code = r.bytesOf(n);
            std::string expr;
            if (!r.bad) {
                const uint8_t* p = reinterpret_cast<const uint8_t*>(code.data());
                text += " = " + (infixText(p, code.size(), false, codePage, expr) ? expr : "{" + postfixText(p, code.size(), codePage) + "}");
            }
        } else {
            out += text + "  <unknown type: the rest cannot be read>\n";
            return;
        }
        if (r.bad) {
            out += "  <the entries run past the end of the file>\n";
            return;
        }
        out += text + "\n";
    }
}

// After 16 skipped bytes come width, height, a show word, 8 image bytes, 4 sound bytes, eight
// switch words, the code page and a titled length with its text. Only the low byte of the show and
// switch words is printed, and only 7 image and 2 sound bytes.
void listConfig(const std::vector<uint8_t>& bytes, std::string& out) {
    ByteReader r{bytes.data(), bytes.size()};
    r.skip(16);
    int32_t width = static_cast<int32_t>(r.u32()), height = static_cast<int32_t>(r.u32());
    uint32_t show = r.u32();
    std::string image = r.bytesOf(8), sound = r.bytesOf(4);
    const char* switchNames[] = {"threadedFrameLoop", "developmentMode", "sound", "resizable", "borderless", "kept",
                                 "looseOverrideUnpacked", "looseOverridePackaged"};
    uint32_t switches[8];
    for (uint32_t& s : switches) s = r.u32();
    uint32_t codePage = r.u32();
    uint32_t titleLength = r.u16();
    std::string title = r.bytesOf(titleLength);
    if (r.bad) {
        out += "ztcfg.zbn: the file is cut short\n";
        return;
    }
    out += format("ztcfg.zbn: game size %d x %d, showAtStart %u\n", width, height, show & 0xFF);
    out += "  image extension order:";
    for (int k = 0; k < 7; k++) out += format(" %u", static_cast<uint8_t>(image[k]));
    out += format("\n  sound extension order: %u %u\n", static_cast<uint8_t>(sound[0]), static_cast<uint8_t>(sound[1]));
    for (int k = 0; k < 8; k++) out += format("  %s %u\n", switchNames[k], switches[k] & 0xFF);
    out += format("  codePage %u\n", codePage);
    // The title is decoded with the file's own code page when it is a game code page, else with
    // the default.
    out += "  title " + quoted(title, codePageOr(codePage, DEFAULT_CODE_PAGE)) + "\n";
}

// Each entry is a number, a name length, the name, 16 skipped bytes and a 32-bit value.
void listScriptList(const std::vector<uint8_t>& bytes, int codePage, std::string& out) {
    ByteReader r{bytes.data(), bytes.size()};
    r.skip(8);
    uint32_t count = r.u32();
    if (r.bad) {
        out += "ztt_list.zbn: the header is cut short\n";
        return;
    }
    out += format("ztt_list.zbn: %u scripts\n", count);
    for (uint32_t k = 0; k < count; k++) {
        uint32_t number = r.u32(), n = r.u32();
        std::string name = r.bytesOf(n);
        r.skip(16);
        uint32_t value = r.u32();
        if (r.bad) {
            out += "  <the entries run past the end of the file>\n";
            return;
        }
        out += format("  %5u  %s  listValue %08X\n", number, quoted(name, codePage).c_str(), value);
    }
}

constexpr size_t PROJECT_HEADER_SIZE_WITHOUT_CHECK = 16;  // bytes of a header written before the key check

// Skips 4 bytes, then reads the format, variable count and project value. A file of exactly 16
// bytes ends there; a longer one also has a key check word.
void listProjectHeader(const std::vector<uint8_t>& bytes, std::string& out) {
    ByteReader r{bytes.data(), bytes.size()};
    r.skip(4);
    uint32_t formatNumber = r.u32(), variableCount = r.u32(), value = r.u32();
    if (r.bad) {
        out += "ztt.zbn: the file is cut short\n";
        return;
    }
    out += format("ztt.zbn: format %u, variableCount %u, projectValue %u\n", formatNumber, variableCount, value);
    if (bytes.size() == PROJECT_HEADER_SIZE_WITHOUT_CHECK) {
        out += "ztt.zbn: no key check (compiled before the check was written)\n";
        return;
    }
    uint32_t keyCheck = r.u32();
    out += r.bad ? std::string("ztt.zbn: the key check is cut short\n") : format("ztt.zbn: key check %08X\n", keyCheck);
}

// Entries use the same layout as Names::fromFile, but the two bytes after each argument name are
// shown: type (0 int, 1 text, 2 raw, else none) and check, when non-zero. Then come
// ERRNO_TEXT_COUNT NUL-terminated texts and KEY_MAP_SIZE map bytes, printed 32 to a line.
void listCommands(const std::vector<uint8_t>& bytes, std::string& out) {
    ByteReader r{bytes.data(), bytes.size()};
    r.skip(8);
    uint32_t count = r.u32();
    r.skip(4);
    if (r.bad) {
        out += "ztc.zbn: the header is cut short\n";
        return;
    }
    out += format("ztc.zbn: %u commands\n", count);
    for (uint32_t k = 0; k < count; k++) {
        std::string name = r.cstring();
        uint32_t argCount = r.u8();
        std::string text = format("  %3u %s", k, name.empty() ? "-" : name.c_str());
        for (uint32_t j = 0; j < argCount && !r.bad; j++) {
            std::string arg = r.cstring();
            uint32_t type = r.u8(), check = r.u8();
            if (!arg.empty()) text += format(" %u:%s/%s%s", j, arg.c_str(), type == 0 ? "int" : type == 1 ? "text" : type == 2 ? "raw" : "none", check ? format("/check%u", check).c_str() : "");
        }
        if (r.bad) {
            out += "  <the command entries run past the end of the file>\n";
            return;
        }
        out += text + "\n";
    }
    for (int k = 0; k < script::ERRNO_TEXT_COUNT; k++) {
        std::string text = r.cstring();
        if (r.bad) {
            out += "  <the errno texts run past the end of the file>\n";
            return;
        }
        out += format("  errno %2d %s\n", k, quoted(text, MESSAGE_CODE_PAGE).c_str());
    }
    std::string map = r.bytesOf(script::KEY_MAP_SIZE);
    if (r.bad) {
        out += "  <the key map is cut short>\n";
        return;
    }
    out += "  key map:";
    for (int k = 0; k < script::KEY_MAP_SIZE; k++) out += format("%s%u", k % 32 == 0 ? "\n   " : " ", static_cast<uint8_t>(map[k]));
    out += "\n";
}

// Each message is a 32-bit number and a NUL-terminated text, shown with a six-digit zero-padded
// number and decoded with MESSAGE_CODE_PAGE.
void listMessages(const std::vector<uint8_t>& bytes, std::string& out) {
    ByteReader r{bytes.data(), bytes.size()};
    r.skip(8);
    uint32_t count = r.u32();
    r.skip(4);
    if (r.bad) {
        out += "zte.zbn: the header is cut short\n";
        return;
    }
    out += format("zte.zbn: %u messages\n", count);
    for (uint32_t k = 0; k < count; k++) {
        uint32_t number = r.u32();
        std::string text = r.cstring();
        if (r.bad) {
            out += "  <the entries run past the end of the file>\n";
            return;
        }
        out += format("  %06u %s\n", number, quoted(text, MESSAGE_CODE_PAGE).c_str());
    }
}

// Passes a limit of 256 MiB to readWholeFile; a negative result counts as failure and leaves out
// untouched.
bool readBytes(const std::string& path, std::vector<uint8_t>& out) {
    platform::Buffer data;
    size_t size = 0;
    if (platform::readWholeFile(path, data, size, 256u << 20) < 0) return false;
    out.assign(data.get(), data.get() + size);
    return true;
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Examples: "a/b" gives "a", "/x" gives "/", and "x" gives ".".
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The gameId of a game folder's zethra.ini (the last one counts, as in the engine); empty when none.
std::string gameIdOf(const std::string& gameFolder) {
    std::vector<uint8_t> bytes;
    if (!readBytes(gameFolder + "/zethra.ini", bytes)) return {};
    std::string text(bytes.begin(), bytes.end()), id;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t b = line.find_first_not_of(" \t"), eq = line.find('=');
        if (b == std::string::npos || line[b] == '#' || eq == std::string::npos) continue;
        std::string key = line.substr(b, eq - b);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        if (key != "gameId") continue;
        size_t vb = line.find_first_not_of(" \t", eq + 1), ve = line.find_last_not_of(" \t\r");
        // When the value is all blanks, ve falls before vb and the id becomes empty.
        id = vb == std::string::npos || ve < vb ? "" : line.substr(vb, ve - vb + 1);
    }
    return id;
}

// Chooses the lister by exact file name, with script files recognised by parseScriptFileName. Any
// other name returns -1 and writes nothing.
int listFile(const std::string& fileName, const std::vector<uint8_t>& bytes, uint32_t key, const Names& names,
             bool postfix, std::string& out) {
    uint32_t number = 0;
    bool scriptFile = parseScriptFileName(fileName, number);
    if (fileName == PROJECT_FILE) listProjectHeader(bytes, out);
    else if (fileName == CONFIG_FILE) listConfig(bytes, out);
    else if (fileName == LIST_FILE) listScriptList(bytes, names.codePage, out);
    else if (fileName == LABEL_FILE) listLabels(bytes, names.codePage, out);
    else if (fileName == VARIABLE_FILE) listVariables(bytes, names.codePage, out);
    else if (fileName == COMMAND_FILE) listCommands(bytes, out);
    else if (fileName == MESSAGE_FILE) listMessages(bytes, out);
    else if (scriptFile) listScript(fileName, bytes, key, names, postfix, out);
    else return -1;
    return 0;
}

}  // namespace

// Infix output treats conversions as int, since no expression type is passed; if the code cannot
// be rebuilt as infix, braced postfix is shown instead.
std::string expressionText(const uint8_t* code, size_t size, bool postfix, int codePage) {
    std::string out;
    if (postfix) return postfixText(code, size, codePage);
    return infixText(code, size, false, codePage, out) ? out : "{" + postfixText(code, size, codePage) + "}";
}

// Lists one buffer with catalogue names only. The code page comes from the options or the default,
// the key from the given game id or defaultGameId(), and the option's variable names apply during
// the listing.
int disassembleFile(const std::string& fileName, const std::vector<uint8_t>& bytes, const DisassemblyOptions& options,
                    std::string& out) {
    Names names;
    names.fromCatalogue();
    names.codePage = codePageOr(options.codePage, DEFAULT_CODE_PAGE);
    std::string id = options.gameId.empty() ? defaultGameId() : options.gameId;
    VariableNamesInForce shown(options.variableNames);
    return listFile(fileName, bytes, scriptKey(id), names, options.postfix, out);
}

// For a folder, its ztbin subfolder is listed when present; otherwise the folder itself is listed
// and its parent is the game folder. For a single file, the file's folder is the bin folder and
// that folder's parent is the game folder.
int disassemble(const std::string& path, const DisassemblyOptions& options, std::string& out, std::string& errors) {
    std::string bin, gameFolder;
    std::vector<std::string> files;
    platform::PathKind kind = platform::pathKind(path);
    if (kind == platform::PathKind::DIRECTORY) {
        bin = platform::pathKind(path + "/ztbin") == platform::PathKind::DIRECTORY ? path + "/ztbin" : path;
        gameFolder = bin == path ? folderOf(path) : path;
        std::vector<std::string> names;
        if (platform::listDirectory(bin, names) < 0) {
            errors += bin + ": cannot list the folder\n";
            return -1;
        }
        // Order of the listing: project, config, script list, labels and variables first, then the
        // script files in directory order, then commands and messages.
        for (const char* first : {PROJECT_FILE, CONFIG_FILE, LIST_FILE, LABEL_FILE, VARIABLE_FILE})
            for (const std::string& n : names)
                if (n == first) files.push_back(n);
        for (const std::string& n : names) {
            uint32_t number;
            if (parseScriptFileName(n, number)) files.push_back(n);
        }
        for (const char* last : {COMMAND_FILE, MESSAGE_FILE})
            for (const std::string& n : names)
                if (n == last) files.push_back(n);
        if (files.empty()) {
            errors += bin + ": no compiled files\n";
            return -1;
        }
    } else if (kind == platform::PathKind::FILE) {
        bin = folderOf(path);
        gameFolder = folderOf(bin);
        files.push_back(baseName(path));
    } else {
        errors += path + ": no such file or folder\n";
        return -1;
    }
    // The game id comes from the options, else from zethra.ini, else from defaultGameId().
    std::string id = options.gameId;
    if (id.empty()) id = gameIdOf(gameFolder);
    if (id.empty()) id = defaultGameId();
    Names names;
    std::vector<uint8_t> commandBytes, configBytes;
    // Command names come from the folder's ztc.zbn when it can be read and parsed, else from the
    // catalogue.
    if (!readBytes(bin + "/" + COMMAND_FILE, commandBytes) || !names.fromFile(commandBytes)) names.fromCatalogue();
    int recorded = readBytes(bin + "/" + CONFIG_FILE, configBytes)
                       ? fs::recordedGameCodePage(configBytes.data(), configBytes.size()) : 0;
    // The code page comes from the options, else from the one recorded in ztcfg.zbn, else the
    // default; each is checked by codePageOr.
    names.codePage = codePageOr(options.codePage, codePageOr(recorded, DEFAULT_CODE_PAGE));
    std::map<uint32_t, std::string> variableNames = options.variableNames;
    std::vector<uint8_t> namesBytes;
    // ztnames is read only when the options supply no variable names.
    if (variableNames.empty() && readBytes(bin + "/" + NAMES_FILE, namesBytes)) parseNamesFile(namesBytes, variableNames);
    VariableNamesInForce shown(variableNames);
    int rc = 0;
    // A file that cannot be read, or whose name is not a compiled file name, is recorded in errors
    // and makes the result -1, while the remaining files are still listed.
    for (const std::string& name : files) {
        std::vector<uint8_t> bytes;
        if (!readBytes(bin + "/" + name, bytes)) {
            errors += bin + "/" + name + ": cannot read the file\n";
            rc = -1;
            continue;
        }
        if (listFile(name, bytes, scriptKey(id), names, options.postfix, out) < 0) {
            errors += name + ": not a compiled file name\n";
            rc = -1;
        }
    }
    return rc;
}

}  // namespace ztcom
