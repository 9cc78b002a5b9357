// The script text tokeniser of SYSTEM_CALL 22: cuts one line of script text into classed tokens for
// an editor written in script, carrying the block-comment state from one call to the next.
//
// Quirks kept on purpose (editors written against them rely on them): "/*" moves on by one byte,
// so "/*/" is a complete comment; "//" ends the call at once without writing the state; a word or
// string still open at the end of the text is dropped.
#include "devtools/devtools.h"

namespace devtools {

namespace {

enum TokenClass : int32_t {
    CLASS_LINE_END = 0,                     // a carriage return in a comment, or "//"
    CLASS_INCREMENT = 11,                   // "++"
    CLASS_ADD_ASSIGN = 12,                  // "+="
    CLASS_MULTIPLY_ASSIGN = 14,             // "*="
    CLASS_DIVIDE_ASSIGN = 15,               // "/="
    CLASS_OTHER = 16,                       // any other character (its first byte)
    CLASS_STRING = 31,                      // "..." or up to a carriage return
    CLASS_WORD = 32,
    CLASS_BACKSLASH = 51, CLASS_OPEN = 52, CLASS_CLOSE = 53, CLASS_COMMA = 54, CLASS_AT = 55,
    CLASS_DOLLAR = 56, CLASS_HASH = 57,
};

struct SingleCharacter {
    char c;
    int32_t tokenClass;
};
constexpr SingleCharacter SINGLE_CHARACTERS[] = {
    {'\\', CLASS_BACKSLASH}, {'(', CLASS_OPEN}, {')', CLASS_CLOSE}, {',', CLASS_COMMA}, {'@', CLASS_AT}, {'$', CLASS_DOLLAR},
};

struct Pair {
    char first, second;
    int32_t tokenClass;
};
constexpr Pair PAIRS[] = {
    {'+', '+', CLASS_INCREMENT}, {'+', '=', CLASS_ADD_ASSIGN}, {'*', '=', CLASS_MULTIPLY_ASSIGN},
    {'/', '=', CLASS_DIVIDE_ASSIGN},
};

bool isAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isLead(uint8_t c) { return c >= 0x81 && c <= 0xFE; }

// Bytes of the character at pos: two for a lead byte with a byte after it, else one.
size_t characterSize(std::string_view t, size_t pos) { return isLead(uint8_t(t[pos])) && pos + 1 < t.size() ? 2 : 1; }

// A two-byte character that counts as a word character.
bool isWideWordCharacter(std::string_view t, size_t pos) {
    const uint8_t c = uint8_t(t[pos]);
    return characterSize(t, pos) == 2 && ((c >= 0x81 && c <= 0xC6) || (c >= 0xC9 && c <= 0xFC));
}

bool startsWord(std::string_view t, size_t pos) {
    const uint8_t c = uint8_t(t[pos]);
    return isDigit(c) || c == '-' || isAsciiLetter(c) || c == '_' || c == '.' || isWideWordCharacter(t, pos);
}

bool continuesWord(std::string_view t, size_t pos) {
    const uint8_t c = uint8_t(t[pos]);
    return isDigit(c) || isAsciiLetter(c) || c == '_' || c == '.' || c == '/' || isWideWordCharacter(t, pos);
}

void addToken(TokenRun& run, int32_t tokenClass, std::string_view text) {
    run.stores.push_back(TokenStore{run.tokenCount, tokenClass, std::string(text)});
    run.tokenCount++;
}

}  // namespace

TokenRun tokenizeScriptText(std::string_view t, int64_t stateIn) {
    TokenRun run;
    run.state = stateIn;
    bool inComment = stateIn != 0;
    size_t commentStart = 0;                // the start of the text when the call begins in a comment
    size_t pos = 0;
    while (pos < t.size()) {
        const char c = t[pos];
        const char next = pos + 1 < t.size() ? t[pos + 1] : '\0';
        if (inComment) {
            if (c == '*' && next == '/') {
                // The comment's text lands in the current token's text element; the next token
                // overwrites it.
                pos += 2;
                run.stores.push_back(TokenStore{run.tokenCount, NO_TOKEN_CLASS, std::string(t.substr(commentStart, pos - commentStart))});
                inComment = false;
                run.state = 0;
            } else {
                if (c == '\r') addToken(run, CLASS_LINE_END, "\r");
                pos++;
            }
            continue;
        }
        if (startsWord(t, pos)) {
            size_t end = pos + characterSize(t, pos);
            while (end < t.size() && continuesWord(t, end)) end += characterSize(t, end);
            if (end >= t.size()) break;     // still open at the end: dropped
            addToken(run, CLASS_WORD, t.substr(pos, end - pos));
            pos = end;
            continue;
        }
        if (c == '"') {
            size_t end = pos + 1;
            while (end < t.size() && t[end] != '"' && t[end] != '\r') end++;
            if (end >= t.size()) break;     // still open at the end: dropped
            addToken(run, CLASS_STRING, t.substr(pos, end + 1 - pos));
            pos = end + 1;
            continue;
        }
        if (c == ' ' || c == '\t' || c == ';') {
            pos++;
            continue;
        }
        if (c == '/' && next == '/') {
            addToken(run, CLASS_LINE_END, "\r");
            run.writeState = false;
            return run;
        }
        if (c == '/' && next == '*') {
            inComment = true;
            run.state = 1;
            commentStart = pos;
            pos++;                          // one byte only: "/*/" closes at once
            continue;
        }
        int32_t single = NO_TOKEN_CLASS;
        for (const SingleCharacter& s : SINGLE_CHARACTERS)
            if (s.c == c) single = s.tokenClass;
        if (single != NO_TOKEN_CLASS) {
            addToken(run, single, t.substr(pos, 1));
            pos++;
            continue;
        }
        if (c == '#') {
            addToken(run, CLASS_HASH, "#");
            pos += next == '=' ? 2 : 1;
            continue;
        }
        int32_t pair = NO_TOKEN_CLASS;
        for (const Pair& p : PAIRS)
            if (p.first == c && p.second == next) pair = p.tokenClass;
        if (pair != NO_TOKEN_CLASS) {
            addToken(run, pair, t.substr(pos, 2));
            pos += 2;
            continue;
        }
        addToken(run, CLASS_OTHER, t.substr(pos, 1));
        pos += characterSize(t, pos);
    }
    return run;
}

}  // namespace devtools
