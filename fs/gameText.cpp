// The game code page: UTF-8 written by an author -> the bytes the engine keeps for game texts and
// names (ztcom and ztpack use it, so a name in a script and the same name in a pack agree).
// Half-width katakana become their full-width forms first: every byte 0x81..0xFE starts a
// two-byte character in the engine, so their single bytes in code page 932 would break scanning,
// and code page 936 has no half-width katakana at all.
#include <cstdio>

#include "fs/fsLocal.h"

namespace fs {

namespace {

constexpr uint32_t FIRST_HALF_KATAKANA = 0xFF61, LAST_HALF_KATAKANA = 0xFF9F;
constexpr uint32_t HALF_VOICED_MARK = 0xFF9E, HALF_SEMI_VOICED_MARK = 0xFF9F;

// Full-width form of each half-width katakana U+FF61..U+FF9F.
constexpr uint16_t FULL_KATAKANA[LAST_HALF_KATAKANA - FIRST_HALF_KATAKANA + 1] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3,   // ｡ ｢ ｣ ､ ･ ｦ ｧ ｨ
    0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC,   // ｩ ｪ ｫ ｬ ｭ ｮ ｯ ｰ
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF,   // ｱ ｲ ｳ ｴ ｵ ｶ ｷ ｸ
    0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF,   // ｹ ｺ ｻ ｼ ｽ ｾ ｿ ﾀ
    0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD,   // ﾁ ﾂ ﾃ ﾄ ﾅ ﾆ ﾇ ﾈ
    0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF,   // ﾉ ﾊ ﾋ ﾌ ﾍ ﾎ ﾏ ﾐ
    0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA,   // ﾑ ﾒ ﾓ ﾔ ﾕ ﾖ ﾗ ﾘ
    0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,           // ﾙ ﾚ ﾛ ﾜ ﾝ ﾞ ﾟ
};

// The full-width kana that a following voiced (semi-voiced) mark joins with, or 0.
uint32_t withMark(uint32_t full, uint32_t mark) {
    if (mark == HALF_VOICED_MARK) {
        if (full == 0x30A6) return 0x30F4;                                   // ウ -> ヴ
        if ((full >= 0x30AB && full <= 0x30C2 && full % 2 == 1) ||           // カ..チ
            full == 0x30C4 || full == 0x30C6 || full == 0x30C8 ||             // ツ テ ト
            (full >= 0x30CF && full <= 0x30DB && (full - 0x30CF) % 3 == 0))   // ハ ヒ フ ヘ ホ
            return full + 1;
    } else if (mark == HALF_SEMI_VOICED_MARK) {
        if (full >= 0x30CF && full <= 0x30DB && (full - 0x30CF) % 3 == 0) return full + 2;   // パ..ポ
    }
    return 0;
}

// Length of the well-formed UTF-8 character at p (shortest form, no surrogates), or 0.
size_t utf8Length(const unsigned char* p, size_t left) {
    if (left == 0) return 0;
    unsigned char b = p[0];
    if (b < 0x80) return 1;
    size_t n;
    uint32_t cp, min;
    if (b >= 0xC2 && b <= 0xDF) { n = 2; cp = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { n = 3; cp = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 4; cp = b & 0x07; min = 0x10000; }
    else return 0;
    if (left < n) return 0;
    for (size_t k = 1; k < n; k++) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

uint32_t decodeUtf8(const unsigned char* p, size_t n) {
    if (n == 1) return p[0];
    uint32_t cp = p[0] & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; k++) cp = cp << 6 | (p[k] & 0x3F);
    return cp;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool isGameCodePage(int codePage) { return codePage == CODE_PAGE_SHIFT_JIS || codePage == CODE_PAGE_GBK; }

namespace {

// Half-width katakana of utf8 -> full-width into prepared; origin maps each byte of it back to the
// input. False with badOffset at the first byte that is not UTF-8 (prepared then holds the text
// before it). changed: some katakana were turned.
bool widenKatakana(std::string_view utf8, std::string& prepared, std::vector<size_t>& origin, bool& changed,
                   size_t& badOffset) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
    changed = false;
    for (size_t k = 0; k < utf8.size();) {
        size_t n = utf8Length(p + k, utf8.size() - k);
        if (n == 0) {
            badOffset = k;
            return false;
        }
        uint32_t cp = decodeUtf8(p + k, n);
        size_t before = prepared.size(), used = n;
        if (cp >= FIRST_HALF_KATAKANA && cp <= LAST_HALF_KATAKANA) {
            uint32_t full = FULL_KATAKANA[cp - FIRST_HALF_KATAKANA];
            size_t m = k + n < utf8.size() ? utf8Length(p + k + n, utf8.size() - k - n) : 0;
            if (m == 3) {
                if (uint32_t joined = withMark(full, decodeUtf8(p + k + n, m))) {
                    full = joined;
                    used += m;
                }
            }
            appendUtf8(prepared, full);
            changed = true;
        } else {
            prepared.append(utf8.substr(k, n));
        }
        origin.insert(origin.end(), prepared.size() - before, k);
        k += used;
    }
    return true;
}

}  // namespace

std::string fullWidthKatakana(std::string_view utf8) {
    std::string prepared;
    std::vector<size_t> origin;
    bool changed = false;
    size_t bad = 0;
    if (!widenKatakana(utf8, prepared, origin, changed, bad)) prepared.append(utf8.substr(bad));
    return changed ? prepared : std::string(utf8);
}

int encodeGameText(std::string_view utf8, int codePage, std::string& out, size_t& badOffset) {
    std::string prepared;
    std::vector<size_t> origin;
    bool changed = false;
    if (!widenKatakana(utf8, prepared, origin, changed, badOffset)) {
        out.clear();
        return -1;
    }
    if (platform::fromUtf8Exact(changed ? std::string_view(prepared) : utf8, codePage, out, badOffset) == 0) return 0;
    if (changed) badOffset = badOffset < origin.size() ? origin[badOffset] : utf8.size();
    return -1;
}

int recordedGameCodePage(const uint8_t* config, size_t size) {
    if (!config || size < CONFIG_CODE_PAGE_OFFSET + 4) return 0;
    uint32_t codePage = readLe32(config + CONFIG_CODE_PAGE_OFFSET);
    return codePage < 65536 && isGameCodePage(static_cast<int>(codePage)) ? static_cast<int>(codePage) : 0;
}

std::string describeCharacter(std::string_view utf8, size_t offset) {
    if (offset >= utf8.size()) return "the end of the text";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data()) + offset;
    size_t n = utf8Length(p, utf8.size() - offset);
    char code[32];
    if (n == 0) {
        std::snprintf(code, sizeof code, "the byte 0x%02X (not UTF-8)", p[0]);
        return code;
    }
    std::snprintf(code, sizeof code, "' (U+%04X)", static_cast<unsigned>(decodeUtf8(p, n)));
    std::string out(1, '\'');
    out.append(utf8.substr(offset, n));
    out.append(code);
    return out;
}

}  // namespace fs
