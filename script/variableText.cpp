// Text routines of the variable commands: character counts of double-byte text, ASCII and
// multibyte case conversion, and the code page 932 full-width / half-width tables.
#include <array>
#include <cstring>
#include <string>

#include "fs/fs.h"
#include "script/variableLocal.h"

namespace script {

namespace {

constexpr uint8_t FIRST_PRINTABLE = 0x20, LAST_PRINTABLE = 0x7E;

// Full-width form in code page 932 of each ASCII character 0x20..0x7E.
constexpr uint16_t FULL_WIDTH[LAST_PRINTABLE - FIRST_PRINTABLE + 1] = {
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

// The same quotation marks also have NEC-selected codes; both read back as ASCII.
constexpr uint16_t ALT_DOUBLE_QUOTE = 0xEEFC, ALT_SINGLE_QUOTE = 0xEEFB;

// Double-byte character -> ASCII (0 when it has no half-width form), indexed by the code.
struct HalfWidthEntry {
    uint16_t code;
    uint8_t ascii;
};
consteval std::array<HalfWidthEntry, 97> halfWidthTable() {
    std::array<HalfWidthEntry, 97> t{};
    for (int c = FIRST_PRINTABLE; c <= LAST_PRINTABLE; c++)
        t[static_cast<size_t>(c - FIRST_PRINTABLE)] = {FULL_WIDTH[c - FIRST_PRINTABLE], static_cast<uint8_t>(c)};
    t[95] = {ALT_DOUBLE_QUOTE, '"'};
    t[96] = {ALT_SINGLE_QUOTE, '\''};
    return t;
}
constexpr std::array<HalfWidthEntry, 97> HALF_WIDTH = halfWidthTable();

consteval bool fullWidthFormsAreDistinct() {
    for (size_t i = 0; i < HALF_WIDTH.size(); i++)
        for (size_t j = i + 1; j < HALF_WIDTH.size(); j++)
            if (HALF_WIDTH[i].code == HALF_WIDTH[j].code) return false;
    return true;
}
static_assert(fullWidthFormsAreDistinct(), "two ASCII characters share a full-width form");

uint8_t halfWidthOf(uint16_t code) {
    for (const HalfWidthEntry& e : HALF_WIDTH)
        if (e.code == code) return e.ascii;
    return 0;
}

// Multibyte case: runs of double-byte lower-case letters and their upper-case partners.
struct CaseRun {
    uint16_t upperFirst, upperLast;
    uint16_t lowerFirst;
};
constexpr CaseRun CASE_RUNS[] = {
    {0x8260, 0x8279, 0x8281},               // full-width Latin
    {0x839F, 0x83B6, 0x83BF},               // Greek
    {0x8440, 0x8460, 0x8470},               // Cyrillic (lower case skips the trail byte 0x7F)
};

// Cyrillic lower case sits at upper + 0x30, one further from 0x847F on.
uint16_t cyrillicLower(uint16_t upper) {
    uint16_t lower = static_cast<uint16_t>(upper + 0x30);
    return lower >= 0x847F ? static_cast<uint16_t>(lower + 1) : lower;
}

uint16_t multibyteUpper(uint16_t code) {
    for (const CaseRun& r : CASE_RUNS) {
        for (uint16_t u = r.upperFirst; u <= r.upperLast; u++) {
            uint16_t lower = r.upperFirst == 0x8440 ? cyrillicLower(u) : static_cast<uint16_t>(r.lowerFirst + (u - r.upperFirst));
            if (lower == code) return u;
        }
    }
    return code;
}

uint16_t multibyteLower(uint16_t code) {
    for (const CaseRun& r : CASE_RUNS) {
        if (code < r.upperFirst || code > r.upperLast) continue;
        return r.upperFirst == 0x8440 ? cyrillicLower(code) : static_cast<uint16_t>(r.lowerFirst + (code - r.upperFirst));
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

size_t convertText(int conversion, const char* in, size_t length, char* out, size_t capacity) {
    if (capacity == 0) return 0;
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
                uint16_t to = upper ? multibyteUpper(code) : multibyteLower(code);
                piece[0] = static_cast<uint8_t>(to >> 8);
                piece[1] = static_cast<uint8_t>(to);
            }
            break;
        }
        case TEXT_FULL_WIDTH:
            if (size == 1 && c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE) {
                uint16_t full = FULL_WIDTH[c - FIRST_PRINTABLE];
                piece[0] = static_cast<uint8_t>(full >> 8);
                piece[1] = static_cast<uint8_t>(full);
                pieceSize = 2;
            }
            break;
        case TEXT_HALF_WIDTH:
            if (size == 2) {
                if (uint8_t half = halfWidthOf(code)) {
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
