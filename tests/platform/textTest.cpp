// Text conversion: the code pages both ways, lone lead bytes, undecodable and unmappable input,
// and a sweep over every byte pair that must end and give valid UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

bool isValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

std::string hex(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        out += HEX_DIGITS[c >> 4];
        out += HEX_DIGITS[c & 15];
        out += ' ';
    }
    return out;
}

struct RoundTrip {
    int codePage;
    const char* bytes;
    const char* utf8;
};
constexpr RoundTrip ROUND_TRIPS[] = {
    {932, "\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67", "日本語テキスト"},
    {932, "\x82\xA0\x82\xA2 ABC \x81\x40", "あい ABC \u3000"},
    {932, "\xB1\xB2", "ｱｲ"},                     // one-byte katakana
    {0, "\x93\xFA", "日"},                       // 0 is the engine's default code page, 932
    {936, "\xD6\xD0\xCE\xC4", "中文"},
    {950, "\xA4\xA4\xA4\xE5", "中文"},
    {65001, "caf\xC3\xA9", "café"},
    {932, "plain ASCII", "plain ASCII"},
};

TEST(Text, CodePagesConvertBothWays) {
    for (const RoundTrip& c : ROUND_TRIPS) {
        EXPECT_EQ(platform::toUtf8(c.bytes, c.codePage), c.utf8) << "code page " << c.codePage << ": " << hex(c.bytes);
        EXPECT_EQ(platform::fromUtf8(c.utf8, c.codePage), c.bytes) << "code page " << c.codePage << ": " << c.utf8;
    }
}

TEST(Text, UndecodableBytesBecomeReplacementCharacters) {
    struct Case {
        int codePage;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {932, "A\x93", "A\uFFFD"},                          // a lone lead byte at the end
        {932, "\x93", "\uFFFD"},
        {932, "\x81\x20x", "\uFFFD x"},                      // a lead byte before a byte that cannot follow it
        {932, std::string("\x93\0B", 3), std::string("\uFFFD\0B", 5)},
        {936, "\xD6", "\uFFFD"},
        {950, "\xA4", "\uFFFD"},
        {65001, "\xC3\x28", "\uFFFD("},                      // broken sequence
        {65001, "\xC0\xAF", "\uFFFD\uFFFD"},                 // overlong form
        {65001, "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},       // surrogate
        {65001, "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},   // above U+10FFFF
        {65001, "\xE6\x97", "\uFFFD\uFFFD"},                 // cut at the end
        {12345, "a\x93z", "a\uFFFDz"},                       // an unknown code page passes ASCII only
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::toUtf8(c.bytes, c.codePage), c.utf8) << "code page " << c.codePage << ": " << hex(c.bytes);
}

TEST(Text, UnmappableCharactersBecomeQuestionMarks) {
    struct Case {
        int codePage;
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {932, "a\U0001F600b", "a?b"},                       // one '?' for the whole four-byte character
        {932, "\u00E9\u65E5", "?\x93\xFA"},
        {932, "x\xFFy", "x?y"},                              // a byte that is no UTF-8
        {932, "\xE6\x97", "?"},                              // a character cut at the end
        {936, "\u3042\uD55C", "\xA4\xA2?"},                  // hiragana is in GBK, hangul is not
        {65001, "ok\xFF", "ok?"},
        {12345, "a\u00E9", "a?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::fromUtf8(c.utf8, c.codePage), c.bytes) << "code page " << c.codePage << ": " << hex(c.utf8);
}

TEST(Text, EveryBytePairEndsInValidUtf8) {
    std::string all;
    for (int lead = 0x80; lead < 0x100; lead++) {
        for (int trail = 0; trail < 0x100; trail++) {
            all += static_cast<char>(lead);
            all += static_cast<char>(trail);
        }
    }
    for (int codePage : {932, 936, 950, 65001}) {
        std::string utf8 = platform::toUtf8(all, codePage);
        EXPECT_TRUE(isValidUtf8(utf8)) << "code page " << codePage;
        EXPECT_GE(utf8.size(), all.size() / 2) << "code page " << codePage;
        std::string back = platform::fromUtf8(utf8, codePage);
        EXPECT_FALSE(back.empty()) << "code page " << codePage;
    }
}

TEST(Text, LongTextsConvertWhole) {
    std::string bytes;
    std::string utf8;
    for (int i = 0; i < 20000; i++) {
        bytes += "\x93\xFA" "a";
        utf8 += "日a";
    }
    EXPECT_EQ(platform::toUtf8(bytes, 932), utf8);
    EXPECT_EQ(platform::fromUtf8(utf8, 932), bytes);
}

}  // namespace
