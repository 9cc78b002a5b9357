// Bounded message formatting: conversions checked against their arguments, bounded widths and
// precisions, two-byte characters kept whole, and the cut on a character boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"

namespace {

using core::ErrorArg;

std::string format(std::string_view f, const std::vector<ErrorArg>& args, size_t size = core::MESSAGE_BUFFER_SIZE) {
    return core::formatMessage(f, args.data(), static_cast<int>(args.size()), size);
}

struct FormatCase {
    const char* format;
    std::vector<ErrorArg> args;
    std::string expected;
};

TEST(FormatMessage, ConversionsAgainstTheirArguments) {
    const FormatCase cases[] = {
        {"%d", {42}, "42"},
        {"%i|%u", {-7, 7}, "-7|7"},
        {"%x %X", {255, 255}, "ff FF"},
        {"%#x", {255}, "0xff"},
        {"%c%c", {'O', 'K'}, "OK"},
        {"[%s]", {"a.png"}, "[a.png]"},
        {"%.2f", {1.5}, "1.50"},
        {"%g %e", {0.25, 1.0}, "0.25 1.000000e+00"},
        {"%d", {9223372036854775807LL}, "9223372036854775807"},
        {"%ld %lld %I64d %hd", {1, 2, 3, 4}, "1 2 3 4"},
        {"100%%", {}, "100%"},
        // mismatches are copied literally and still take their argument
        {"%d|%s", {"text", "b"}, "%d|b"},
        {"%s|%d", {5, 6}, "%s|6"},
        {"%f", {3}, "%f"},
        {"%d", {2.5}, "%d"},
        {"%c", {"x"}, "%c"},
        // conversions without an argument
        {"%s %s", {"one"}, "one %s"},
        {"[%s]\n%d", {}, "[%s]\n%d"},
        // not conversions: copied, no argument taken
        {"%q %s", {"a"}, "%q a"},
        {"%*d %d", {4}, "%*d 4"},
        {"%p", {1}, "%p"},
        {"end%", {}, "end%"},
        {"%-", {1}, "%-"},
        // flags, width and precision
        {"%5d|%-5d|%05d|%+d", {42, 42, 42, 42}, "   42|42   |00042|+42"},
        {"%5s|%-5s|%.2s", {"ab", "ab", "abcd"}, "   ab|ab   |ab"},
        {"%3c", {'z'}, "  z"},
        {"%c", {0}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(format(c.format, c.args), c.expected) << "format " << c.format;
}

TEST(FormatMessage, TextArgumentsAreData) {
    EXPECT_EQ(format("%s", {"50%d %s"}), "50%d %s");
    EXPECT_EQ(format("%s", {std::string_view("ab\0cd", 5)}), "ab");  // a text ends at a NUL
}

TEST(FormatMessage, TwoByteCharactersAreKeptWhole) {
    // "\x81%" is one character: its trail byte is not a conversion.
    EXPECT_EQ(format("\x81%d", {1}), "\x81%d");
    EXPECT_EQ(format("\x82\xa0%d", {1}), "\x82\xa0" "1");
    EXPECT_EQ(format("a\x82", {}), "a\x82");  // a lone lead byte at the end
    // precision never splits a character
    EXPECT_EQ(format("%.1s|%.2s|%.3s", {"\x82\xa0x", "\x82\xa0x", "\x82\xa0x"}), "|\x82\xa0|\x82\xa0x");
}

TEST(FormatMessage, WidthsAndPrecisionsAreBounded) {
    EXPECT_EQ(format("%5000d", {1}, 100000).size(), static_cast<size_t>(core::MAX_FORMAT_WIDTH));
    EXPECT_EQ(format("%99999999999999999999999d", {1}, 100000).size(), static_cast<size_t>(core::MAX_FORMAT_WIDTH));
    EXPECT_EQ(format("%.5000d", {1}, 100000).size(), static_cast<size_t>(core::MAX_FORMAT_WIDTH));
    EXPECT_EQ(format("%.5000f", {1e308}, 100000).size(), 309u + 1u + core::MAX_FORMAT_WIDTH);
    EXPECT_EQ(format("%-3000s|", {"a"}, 100000).size(), core::MAX_FORMAT_WIDTH + 1u);
    // the result never exceeds size - 1
    std::string many(2000, 'x');
    EXPECT_EQ(format("%s%s%s", {many, many, many}).size(), core::MESSAGE_BUFFER_SIZE - 1u);
    EXPECT_EQ(format("%1024d%1024d", {1, 2}).size(), core::MESSAGE_BUFFER_SIZE - 1u);
    EXPECT_EQ(format("abc", {}, 0), "");
    EXPECT_EQ(format("abc", {}, 1), "");
}

TEST(FormatMessage, CutFallsOnACharacterBoundary) {
    // 1022 single bytes and a two-byte character: the character does not fit in 1023 bytes.
    std::string text(1022, 'a');
    text += "\x82\xa0";
    EXPECT_EQ(format(text, {}), std::string(1022, 'a'));
    EXPECT_EQ(format("%s", {text}), std::string(1022, 'a'));
    // 1021 single bytes: it fits exactly.
    std::string fits(1021, 'a');
    fits += "\x82\xa0";
    EXPECT_EQ(format(fits, {}), fits);
    // a run of two-byte characters after an odd start
    std::string odd = "a";
    for (int i = 0; i < 600; i++) odd += "\x88\x9f";
    std::string cut = format(odd, {});
    EXPECT_EQ(cut.size(), 1023u);
    EXPECT_EQ(cut, odd.substr(0, 1023));
    std::string even = "ab";
    for (int i = 0; i < 600; i++) even += "\x88\x9f";
    EXPECT_EQ(format(even, {}).size(), 1022u);
}

TEST(CutAtCharacter, Boundaries) {
    struct Case {
        std::string_view text;
        size_t max;
        std::string_view expected;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"a\x82\xa0" "b", 2, "a"},
        {"a\x82\xa0" "b", 3, "a\x82\xa0"},
        {"a\x82", 2, "a\x82"},      // lone lead byte at the end is one character
        {"\x82\xa0", 1, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(core::cutAtCharacter(c.text, c.max), c.expected) << c.text << " " << c.max;
}

}  // namespace
