// Text routines of the variable commands: character counts of double-byte text, ASCII and
// multibyte case conversion, and the full-width / half-width tables of the game code pages.
#include <array>
#include <cstring>
#include <string>

#include "fs/fs.h"
#include "script/variableLocal.h"

namespace script {

namespace {

constexpr uint8_t FIRST_PRINTABLE = 0x20, LAST_PRINTABLE = 0x7E;

// Full-width form in code page 932 of each ASCII character 0x20..0x7E.
constexpr uint16_t FULL_WIDTH_932[LAST_PRINTABLE - FIRST_PRINTABLE + 1] = {
    0x8140, 0x8149, 0xFA57, 0x8194, 0x8190, 0x8193, 0x8195, 0xFA56,   //   ! " # $ % & '
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,   // ( ) * + , - . /
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,   // 0 .. 7
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,   // 8 9 : ; < = > ?
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,   // @ A .. G
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,   // H .. O
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,   // P .. W
    0x8277, 0x8278, 0x8279, 0x816D, 0x815F, 0x816E, 0x814F, 0x8151,   // X Y Z [ \ ] ^ _
    0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,   // ` a .. g
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,   // h .. o
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,   // p .. w
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160,           // x y z { | } ~
};

// Full-width form in code page 936 (GBK): the ideographic space A1A1, the full-width forms
// A3A1..A3FE in ASCII order, except '$' and '~', whose places there hold the full-width yen sign
// and macron; their full-width forms are A1E7 and A1AB.
consteval std::array<uint16_t, LAST_PRINTABLE - FIRST_PRINTABLE + 1> fullWidth936() {
    std::array<uint16_t, LAST_PRINTABLE - FIRST_PRINTABLE + 1> t{};
    for (int c = FIRST_PRINTABLE + 1; c <= LAST_PRINTABLE; c++) t[static_cast<size_t>(c - FIRST_PRINTABLE)] = static_cast<uint16_t>(0xA3A1 + (c - 0x21));
    t[0] = 0xA1A1;
    t['$' - FIRST_PRINTABLE] = 0xA1E7;
    t['~' - FIRST_PRINTABLE] = 0xA1AB;
    return t;
}
constexpr std::array<uint16_t, LAST_PRINTABLE - FIRST_PRINTABLE + 1> FULL_WIDTH_936 = fullWidth936();

// The quotation marks of code page 932 also have NEC-selected codes; both read back as ASCII.
constexpr uint16_t ALT_DOUBLE_QUOTE = 0xEEFC, ALT_SINGLE_QUOTE = 0xEEFB;

// Double-byte character -> ASCII (0 when it has no half-width form).
struct HalfWidthEntry {
    uint16_t code;
    uint8_t ascii;
};
constexpr size_t HALF_WIDTH_932_COUNT = 97, HALF_WIDTH_936_COUNT = 95;
consteval std::array<HalfWidthEntry, HALF_WIDTH_932_COUNT> halfWidth932() {
    std::array<HalfWidthEntry, HALF_WIDTH_932_COUNT> t{};
    for (int c = FIRST_PRINTABLE; c <= LAST_PRINTABLE; c++)
        t[static_cast<size_t>(c - FIRST_PRINTABLE)] = {FULL_WIDTH_932[c - FIRST_PRINTABLE], static_cast<uint8_t>(c)};
    t[95] = {ALT_DOUBLE_QUOTE, '"'};
    t[96] = {ALT_SINGLE_QUOTE, '\''};
    return t;
}
consteval std::array<HalfWidthEntry, HALF_WIDTH_936_COUNT> halfWidth936() {
    std::array<HalfWidthEntry, HALF_WIDTH_936_COUNT> t{};
    for (int c = FIRST_PRINTABLE; c <= LAST_PRINTABLE; c++)
        t[static_cast<size_t>(c - FIRST_PRINTABLE)] = {FULL_WIDTH_936[static_cast<size_t>(c - FIRST_PRINTABLE)], static_cast<uint8_t>(c)};
    return t;
}
constexpr std::array<HalfWidthEntry, HALF_WIDTH_932_COUNT> HALF_WIDTH_932 = halfWidth932();
constexpr std::array<HalfWidthEntry, HALF_WIDTH_936_COUNT> HALF_WIDTH_936 = halfWidth936();

template <size_t N>
consteval bool fullWidthFormsAreDistinct(const std::array<HalfWidthEntry, N>& table) {
    for (size_t i = 0; i < N; i++)
        for (size_t j = i + 1; j < N; j++)
            if (table[i].code == table[j].code) return false;
    return true;
}
static_assert(fullWidthFormsAreDistinct(HALF_WIDTH_932), "two ASCII characters share a code page 932 full-width form");
static_assert(fullWidthFormsAreDistinct(HALF_WIDTH_936), "two ASCII characters share a code page 936 full-width form");

// Multibyte case: runs of double-byte upper-case letters and their lower-case partners.
struct CaseRun {
    uint16_t upperFirst, upperLast;
    uint16_t lowerFirst;
    bool skip7F;                            // the lower-case run steps over the trail byte 0x7F
};
constexpr CaseRun CASE_RUNS_932[] = {
    {0x8260, 0x8279, 0x8281, false},        // full-width Latin
    {0x839F, 0x83B6, 0x83BF, false},        // Greek
    {0x8440, 0x8460, 0x8470, true},         // Cyrillic (lower case skips the trail byte 0x7F)
};
constexpr CaseRun CASE_RUNS_936[] = {
    {0xA3C1, 0xA3DA, 0xA3E1, false},        // full-width Latin
    {0xA6A1, 0xA6B8, 0xA6C1, false},        // Greek
    {0xA7A1, 0xA7C1, 0xA7D1, false},        // Cyrillic
};

// The rules of one game code page.
struct CodePageRules {
    const uint16_t* fullWidth;              // by ASCII 0x20..0x7E
    const HalfWidthEntry* halfWidth;
    size_t halfWidthCount;
    const CaseRun* caseRuns;
    size_t caseRunCount;
};
constexpr CodePageRules RULES_932 = {FULL_WIDTH_932, HALF_WIDTH_932.data(), HALF_WIDTH_932.size(), CASE_RUNS_932, 3};
constexpr CodePageRules RULES_936 = {FULL_WIDTH_936.data(), HALF_WIDTH_936.data(), HALF_WIDTH_936.size(), CASE_RUNS_936, 3};

const CodePageRules& rulesFor(int codePage) { return codePage == fs::CODE_PAGE_SHIFT_JIS ? RULES_932 : RULES_936; }

uint8_t halfWidthOf(const CodePageRules& rules, uint16_t code) {
    for (size_t i = 0; i < rules.halfWidthCount; i++)
        if (rules.halfWidth[i].code == code) return rules.halfWidth[i].ascii;
    return 0;
}

// The lower-case partner of an upper-case letter of the run.
uint16_t lowerOf(const CaseRun& r, uint16_t upper) {
    uint16_t lower = static_cast<uint16_t>(r.lowerFirst + (upper - r.upperFirst));
    if (r.skip7F && (lower & 0xFF) >= 0x7F) lower++;
    return lower;
}

uint16_t multibyteUpper(const CodePageRules& rules, uint16_t code) {
    for (size_t i = 0; i < rules.caseRunCount; i++) {
        const CaseRun& r = rules.caseRuns[i];
        for (uint16_t u = r.upperFirst; u <= r.upperLast; u++)
            if (lowerOf(r, u) == code) return u;
    }
    return code;
}

uint16_t multibyteLower(const CodePageRules& rules, uint16_t code) {
    for (size_t i = 0; i < rules.caseRunCount; i++) {
        const CaseRun& r = rules.caseRuns[i];
        if (code >= r.upperFirst && code <= r.upperLast) return lowerOf(r, code);
    }
    return code;
}

size_t characterSize(const char* text, size_t length, size_t pos) {
    return fs::isLeadByte(static_cast<uint8_t>(text[pos])) && pos + 1 < length ? 2 : 1;
}

}  // namespace

size_t characterCount(const char* text, size_t length) {
    size_t count = 0;
    for (size_t pos = 0; pos < length; pos += characterSize(text, length, pos)) count++;
    return count;
}

size_t characterOffset(const char* text, size_t length, size_t k) {
    size_t pos = 0;
    for (size_t i = 0; i < k && pos < length; i++) pos += characterSize(text, length, pos);
    return pos < length ? pos : length;
}

size_t convertText(int conversion, int codePage, const char* in, size_t length, char* out, size_t capacity) {
    if (capacity == 0) return 0;
    const CodePageRules& rules = rulesFor(codePage);
    size_t o = 0;
    for (size_t pos = 0; pos < length;) {
        const size_t size = characterSize(in, length, pos);
        uint8_t piece[2] = {static_cast<uint8_t>(in[pos]), size == 2 ? static_cast<uint8_t>(in[pos + 1]) : uint8_t(0)};
        size_t pieceSize = size;
        const uint16_t code = static_cast<uint16_t>(piece[0] << 8 | piece[1]);
        const uint8_t c = piece[0];
        switch (conversion) {
        case TEXT_UPPER_ASCII:
            if (size == 1 && c >= 'a' && c <= 'z') piece[0] = static_cast<uint8_t>(c - 32);
            break;
        case TEXT_LOWER_ASCII:
            if (size == 1 && c >= 'A' && c <= 'Z') piece[0] = static_cast<uint8_t>(c + 32);
            break;
        case TEXT_UPPER_MULTIBYTE:
        case TEXT_LOWER_MULTIBYTE: {
            bool upper = conversion == TEXT_UPPER_MULTIBYTE;
            if (size == 1) {
                if (upper && c >= 'a' && c <= 'z') piece[0] = static_cast<uint8_t>(c - 32);
                if (!upper && c >= 'A' && c <= 'Z') piece[0] = static_cast<uint8_t>(c + 32);
            } else {
                uint16_t to = upper ? multibyteUpper(rules, code) : multibyteLower(rules, code);
                piece[0] = static_cast<uint8_t>(to >> 8);
                piece[1] = static_cast<uint8_t>(to);
            }
            break;
        }
        case TEXT_FULL_WIDTH:
            if (size == 1 && c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE) {
                uint16_t full = rules.fullWidth[c - FIRST_PRINTABLE];
                piece[0] = static_cast<uint8_t>(full >> 8);
                piece[1] = static_cast<uint8_t>(full);
                pieceSize = 2;
            }
            break;
        case TEXT_HALF_WIDTH:
            if (size == 2) {
                if (uint8_t half = halfWidthOf(rules, code)) {
                    piece[0] = half;
                    pieceSize = 1;
                }
            }
            break;
        default:
            break;
        }
        if (o + pieceSize > capacity - 1) break;   // cut on a character boundary
        std::memcpy(out + o, piece, pieceSize);
        o += pieceSize;
        pos += size;
    }
    out[o] = '\0';
    return o;
}

}  // namespace script
