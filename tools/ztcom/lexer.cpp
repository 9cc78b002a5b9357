// The lexer: UTF-8 source text -> statement lines of tokens. One statement per line; a line that
// ends in '\' continues on the next one; "//" starts a comment; a line whose first character is
// '>' is a literal text line. Texts are converted to the game code page here.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "fs/fs.h"
#include "platform/platform.h"
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

// Once full() reports true, further errors are dropped. The file and line of the error that filled
// the list are kept in fullAt, so text() can end with "too many errors" at that position.
void Diagnostics::error(const std::string& file, int line, const std::string& message) {
    if (full()) return;
    entries.push_back({file, line, message, false});
    count++;
    if (full()) fullAt = file + ":" + std::to_string(line) + ": ";
}

// Warnings do not add to count, so they never make the list full. They are only capped at twice
// MAX_ERRORS stored entries, and past that they are dropped silently.
void Diagnostics::warning(const std::string& file, int line, const std::string& message) {
    if (entries.size() < static_cast<size_t>(2 * MAX_ERRORS)) entries.push_back({file, line, message, true});
}

// Orders entries by each file's position in fileOrder, then by line. Files missing from fileOrder
// come after all listed files, sorted by name. The stable sort keeps entries on the same line in
// the order they were reported.
std::string Diagnostics::text() const {
    auto rank = [&](const std::string& file) {
        for (size_t k = 0; k < fileOrder.size(); k++)
            if (fileOrder[k] == file) return k;
        return fileOrder.size();
    };
    std::vector<const Entry*> sorted;
    for (const Entry& e : entries) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Entry* a, const Entry* b) {
        size_t ra = rank(a->file), rb = rank(b->file);
        if (ra != rb) return ra < rb;
        if (ra == fileOrder.size() && a->file != b->file) return a->file < b->file;
        return a->line < b->line;
    });
    std::string out;
    for (const Entry* e : sorted)
        out += e->file + ":" + std::to_string(e->line) + ": " + (e->warning ? "warning: " : "") + e->message + "\n";
    if (full()) out += fullAt + "too many errors, giving up\n";
    return out;
}

namespace {
// Weighted Damerau-style distance kept in three rolling rows: before is row i-2, prev is row i-1,
// cur is row i. For example, "Color" vs "color" is 1, "ab" vs "ba" is 2 by the swap rule, and
// "cat" vs "cut" is 2.
size_t editDistance(const std::string& a, const std::string& b) {
    // doubled costs so that a change of letter case alone costs 1 (half a letter)
    std::vector<size_t> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) prev[j] = 2 * j;
    for (size_t i = 1; i <= a.size(); i++) {
        cur[0] = 2 * i;
        for (size_t j = 1; j <= b.size(); j++) {
            char x = a[i - 1], y = b[j - 1];
            size_t change = x == y ? 0 : std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)) ? 1 : 2;
            cur[j] = std::min({prev[j] + 2, cur[j - 1] + 2, prev[j - 1] + change});
            if (i > 1 && j > 1 && x == b[j - 2] && a[i - 2] == y) cur[j] = std::min(cur[j], before[j - 2] + 2);   // two letters swapped
        }
        // Copy prev into before before the swap, so that on the next row before[j-2] reads row i-1
        // relative to the new i.
        before = prev;
        std::swap(prev, cur);
    }
    return prev[b.size()];
}
}  // namespace

// Returns the closest other name within the limit, or an empty string if none is close enough. An
// exact match is skipped, and ties go to the alphabetically smaller name.
std::string nearestName(const std::string& word, const std::vector<std::string>& names) {
    // at most one edit in a short name, two from 6 characters, three from 10
    size_t limit = 2 * (word.size() >= 10 ? 3 : word.size() >= 6 ? 2 : 1);
    std::string best;
    size_t bestDistance = limit + 1;
    for (const std::string& n : names) {
        if (n == word) continue;
        size_t d = editDistance(word, n);
        // The first candidate must be at most limit, because bestDistance starts at limit + 1.
        if (d < bestDistance || (d == bestDistance && n < best)) {
            best = n;
            bestDistance = d;
        }
    }
    return best;
}

bool toCodePage(std::string_view utf8, int codePage, std::string& out, std::string& problem) {
    size_t bad = 0;
    // A nonzero result from encodeGameText means failure. bad is then used to describe the
    // offending character in problem; out's contents are not relied on here.
    if (fs::encodeGameText(utf8, codePage, out, bad) == 0) return true;
    problem = fs::describeCharacter(utf8, bad) + " is not in code page " + std::to_string(codePage);
    return false;
}

std::string displayText(std::string_view text, int codePage) { return platform::toUtf8(text, codePage); }

namespace {

// Every byte from 0x80 up counts as a name byte, so non-ASCII UTF-8 letters become part of names
// unchanged.
bool isNameStart(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 0x80; }
bool isNameByte(uint8_t b) { return isNameStart(b) || (b >= '0' && b <= '9'); }
bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }
int hexValue(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 character at p (shortest form, no surrogates), or 0.
size_t utf8Length(const uint8_t* p, size_t left) {
    uint8_t b = p[0];
    if (b < 0x80) return 1;
    size_t n;
    uint32_t cp;
    // Starting at 0xC2 rules out the overlong two-byte lead bytes C0 and C1. Leads 0x80–0xC1 and
    // 0xF5 and above fall to the "return 0" branch.
    if (b >= 0xC2 && b <= 0xDF) { n = 2; cp = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { n = 3; cp = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 4; cp = b & 0x07; }
    else return 0;
    if (left < n) return 0;
    for (size_t k = 1; k < n; k++) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[k] & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, values above U+10FFFF and surrogates. For
    // example, E0 80 80 decodes to 0, which is below 0x800, so it returns 0.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Two-character operators are tried before single characters, so "<=" becomes one token rather
// than '<' followed by '='.
const char* const TWO_CHAR_OPS[] = {"==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
constexpr const char ONE_CHAR_OPS[] = "+-*/%<>&|^~()[],:=`#{}";

struct Lexer {
    const std::string& src;
    const std::string& file;
    int codePage;
    Diagnostics& diag;
    std::vector<SourceLine>& out;
    size_t pos = 0;
    int line = 1;
    // Ensures that only the first error of a statement is reported. It also stops a failed
    // statement from being added to out.
    bool lineFailed = false;

    // Returns 0 past the end of src, so lookahead like at(pos + 2) never indexes out of range.
    // lexSource has already rejected NUL bytes, so 0 can only mean end of text.
    uint8_t at(size_t k) const { return k < src.size() ? static_cast<uint8_t>(src[k]) : 0; }
    bool atLineEnd() const { return pos >= src.size() || src[pos] == '\n'; }

    void fail(const std::string& message) {
        if (!lineFailed) diag.error(file, line, message);
        lineFailed = true;
    }

    // Skips to the end of the physical line (not past the '\n').
    void skipRestOfLine() {
        while (!atLineEnd()) pos++;
    }

    void skipBlanks() {
        while (pos < src.size() && (src[pos] == ' ' || src[pos] == '\t' || src[pos] == '\r')) pos++;
    }

    // At most one space after '>' is dropped, so extra leading spaces stay in the text. Trailing
    // '\r' bytes from CRLF files are cut off.
    void lexText(SourceLine& sl) {
        pos++;   // '>'
        if (at(pos) == ' ') pos++;
        size_t start = pos;
        skipRestOfLine();
        size_t end = pos;
        while (end > start && src[end - 1] == '\r') end--;
        sl.isText = true;
        std::string problem;
        if (!toCodePage(std::string_view(src).substr(start, end - start), codePage, sl.text, problem))
            return fail("the text line cannot be written in the game code page: " + problem);
        // An over-long line still had its text converted, but fail() sets lineFailed, so run()
        // discards the SourceLine.
        if (sl.text.size() > static_cast<size_t>(MAX_TEXT_BYTES))
            fail("the text line is longer than " + std::to_string(MAX_TEXT_BYTES) + " bytes (" + std::to_string(sl.text.size()) +
                 "); split it into two text lines");
    }

    void lexNumber(Token& t) {
        size_t start = pos;
        // Hexadecimal allows at most 16 digits, which is 64 bits, so the shift never loses bits.
        // The value is marked hex, and no range check is applied.
        if (at(pos) == '0' && (at(pos + 1) == 'x' || at(pos + 1) == 'X')) {
            pos += 2;
            uint64_t v = 0;
            int digits = 0;
            while (hexValue(at(pos)) >= 0) {
                v = v << 4 | static_cast<uint64_t>(hexValue(at(pos)));
                pos++;
                digits++;
            }
            if (digits == 0 || digits > 16) return fail("a hexadecimal number needs 1 to 16 digits");
            if (isNameByte(at(pos))) return fail("bad number");
            t.kind = TOKEN_INT;
            t.intValue = v;
            t.hex = true;
            return;
        }
        while (isDigit(at(pos))) pos++;
        bool real = false;
        // A '.' starts a fraction only when a digit follows. Otherwise "1." reaches the '.' check
        // below and fails as a bad number, and so does "1.5.2".
        if (at(pos) == '.' && isDigit(at(pos + 1))) {
            real = true;
            pos++;
            while (isDigit(at(pos))) pos++;
        }
        if ((at(pos) == 'e' || at(pos) == 'E') &&
            (isDigit(at(pos + 1)) || ((at(pos + 1) == '+' || at(pos + 1) == '-') && isDigit(at(pos + 2))))) {
            real = true;
            // Skips the 'e' together with either the sign or the first exponent digit; both cases
            // were checked above to be followed by a digit.
            pos += 2;
            while (isDigit(at(pos))) pos++;
        }
        // Rejects numbers that run straight into a name or another dot, such as "12abc" or "0x1g".
        if (isNameByte(at(pos)) || at(pos) == '.') return fail("bad number");
        std::string digits = src.substr(start, pos - start);
        if (real) {
            t.kind = TOKEN_REAL;
            t.realValue = std::strtod(digits.c_str(), nullptr);
            if (!std::isfinite(t.realValue)) fail("the real number is out of range");
            return;
        }
        uint64_t v = 0;
        for (char ch : digits) {
            uint64_t d = static_cast<uint64_t>(ch - '0');
            // Stops before v * 10 + d could wrap past UINT64_MAX.
            if (v > (UINT64_MAX - d) / 10) return fail("the number is too large");
            v = v * 10 + d;
        }
        // Accepts values up to 2^63 (9223372036854775808), which is one more than the largest
        // int64.
        if (v > (uint64_t{1} << 63)) return fail("the number is too large");
        t.kind = TOKEN_INT;
        t.intValue = v;
    }

    void lexString(Token& t) {
        pos++;   // opening quote
        std::string out;
        // UTF-8 is collected here and converted in chunks. \xHH bytes are already code-page bytes,
        // so they go straight into out and must not pass through conversion.
        std::string segment;   // UTF-8 waiting for conversion
        auto flush = [&]() {
            std::string converted, problem;
            if (!toCodePage(segment, codePage, converted, problem))
                fail("the text cannot be written in the game code page: " + problem);
            out += converted;
            segment.clear();
        };
        for (;;) {
            if (atLineEnd()) return fail("the text has no closing quote");
            uint8_t b = at(pos);
            if (b == '"') { pos++; break; }
            if (b != '\\') {
                segment += static_cast<char>(b);
                pos++;
                continue;
            }
            uint8_t e = at(pos + 1);
            pos += 2;
            switch (e) {
            case '\\': segment += '\\'; break;
            case '"': segment += '"'; break;
            case 'n': segment += '\n'; break;
            case 't': segment += '\t'; break;
            case 'r': segment += '\r'; break;
            case 'x': {
                int h = hexValue(at(pos)), l = hexValue(at(pos + 1));
                if (h < 0 || l < 0) return fail("\\x needs two hexadecimal digits");
                pos += 2;
                if (h == 0 && l == 0) return fail("a text cannot hold the byte 0");
                // Pending UTF-8 is converted first, so it lands in out before the raw byte and the
                // text keeps its order.
                flush();
                out += static_cast<char>(h * 16 + l);
                break;
            }
            default:
                // Steps back to the byte after '\'. If that is the line end, a '\' just before the
                // end of the line shows up as a missing closing quote rather than a bad escape.
                pos--;
                if (atLineEnd()) return fail("the text has no closing quote");
                return fail("unknown escape in a text (use \\\\ \\\" \\n \\t \\r \\xHH)");
            }
        }
        // Converts whatever UTF-8 follows the last escape. The length limit then applies to the
        // converted code-page bytes, not to the UTF-8 source.
        flush();
        if (out.size() > static_cast<size_t>(MAX_TEXT_BYTES))
            return fail("the text is longer than " + std::to_string(MAX_TEXT_BYTES) + " bytes (" + std::to_string(out.size()) +
                        "); split it into two texts");
        t.kind = TOKEN_STRING;
        t.text = std::move(out);
    }

    // One token at pos (blanks already skipped, not at a line end or comment).
    void lexToken(SourceLine& sl) {
        Token t;
        uint8_t b = at(pos);
        if (isNameStart(b)) {
            size_t start = pos;
            while (isNameByte(at(pos))) pos++;
            t.kind = TOKEN_NAME;
            t.text = src.substr(start, pos - start);
        } else if (isDigit(b)) {
            lexNumber(t);
        } else if (b == '"') {
            lexString(t);
        } else if (b == '$') {
            // The '$' is not part of the stored text; "$time" gives a TOKEN_SYSTEM whose text is
            // "time".
            size_t start = ++pos;
            while (isNameByte(at(pos))) pos++;
            if (pos == start) return fail("'$' must be followed by a system variable name");
            t.kind = TOKEN_SYSTEM;
            t.text = src.substr(start, pos - start);
        } else {
            for (const char* op : TWO_CHAR_OPS) {
                if (b == static_cast<uint8_t>(op[0]) && at(pos + 1) == static_cast<uint8_t>(op[1])) {
                    t.kind = TOKEN_OP;
                    t.text = src.substr(pos, 2);
                    pos += 2;
                    break;
                }
            }
            // The kind is still TOKEN_END only if no two-character operator matched.
            if (t.kind == TOKEN_END) {
                bool found = false;
                for (const char* p = ONE_CHAR_OPS; *p; p++) found = found || b == static_cast<uint8_t>(*p);
                if (!found) {
                    // Printable ASCII is shown as the character itself, and anything else as "byte
                    // N".
                    std::string shown = b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "byte " + std::to_string(b);
                    return fail("unexpected character '" + shown + "'");
                }
                t.kind = TOKEN_OP;
                t.text = std::string(1, static_cast<char>(b));
                pos++;
            }
        }
        // On failure the partial token is dropped. Since lineFailed also stops further lexing, the
        // whole statement is discarded.
        if (!lineFailed) sl.tokens.push_back(std::move(t));
    }

    // True when a '\' at pos ends the physical line (only blanks or a comment after it).
    bool isContinuation() const {
        size_t k = pos + 1;
        while (k < src.size() && (src[k] == ' ' || src[k] == '\t' || src[k] == '\r')) k++;
        return k >= src.size() || src[k] == '\n' || (src[k] == '/' && k + 1 < src.size() && src[k + 1] == '/');
    }

    void run() {
        // A leading UTF-8 byte order mark is skipped.
        if (src.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
        while (pos < src.size()) {
            lineFailed = false;
            SourceLine sl;
            // A continued statement keeps the line number of its first physical line, while line
            // keeps counting physical lines for later errors.
            sl.line = line;
            skipBlanks();
            // '>' marks a text line only at the start of a statement. After a '\' continuation it
            // is lexed as an operator.
            if (at(pos) == '>') {
                lexText(sl);
            } else {
                for (;;) {
                    skipBlanks();
                    if (atLineEnd()) break;
                    if (at(pos) == '/' && at(pos + 1) == '/') { skipRestOfLine(); break; }
                    if (at(pos) == '\\') {
                        if (!isContinuation()) { fail("'\\' may only end a line (to continue it)"); skipRestOfLine(); break; }
                        skipRestOfLine();
                        if (pos >= src.size()) break;
                        // Steps over the '\n' and counts the physical line, so the statement
                        // carries on at the start of the next line.
                        pos++;
                        line++;
                        continue;
                    }
                    lexToken(sl);
                    if (lineFailed) { skipRestOfLine(); break; }
                }
            }
            if (pos < src.size()) pos++;   // the '\n'
            line++;
            // Blank and comment-only lines produce no SourceLine. Text lines are kept even when
            // empty.
            if (!lineFailed && (sl.isText || !sl.tokens.empty())) out.push_back(std::move(sl));
            // Stops lexing once too many errors have been reported.
            if (diag.full()) return;
        }
    }
};

}  // namespace

void lexSource(const std::string& text, const std::string& file, int codePage, std::vector<SourceLine>& out,
               Diagnostics& diag) {
    // The whole file must be UTF-8 without NUL bytes; the first bad byte is reported and the file dropped.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    // Counts lines only so the first bad byte can be reported at its line. On any bad byte,
    // nothing is lexed and out stays unchanged.
    int line = 1;
    for (size_t k = 0; k < text.size();) {
        size_t n = p[k] == 0 ? 0 : utf8Length(p + k, text.size() - k);
        if (n == 0) {
            diag.error(file, line, p[k] == 0 ? "the file holds a NUL byte" : "the file is not UTF-8 text");
            return;
        }
        if (p[k] == '\n') line++;
        k += n;
    }
    // Runs only after the whole text passed the UTF-8 and NUL check.
    Lexer lx{text, file, codePage, diag, out};
    lx.run();
}

}  // namespace ztcom
