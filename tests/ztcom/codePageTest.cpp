// The game code page in the compiler: texts, labels and script names in 936 (the default) or 932,
// half-width katakana turned full-width, and a character the code page lacks named in the error.
#include <gtest/gtest.h>

#include "ztcom/ztcomTestSupport.h"

namespace {

using namespace ztcomtest;

std::string textLine(const ztcom::Project& p, size_t instruction) {
    const ztcom::Descriptor& d = p.scripts.at(0).instructions.at(instruction).args.at(0);
    return std::string(d.code.begin(), d.code.end());
}

ztcom::Settings withCodePage(int codePage) {
    ztcom::Settings s;
    s.codePage = codePage;
    return s;
}

TEST(CodePage, TextsLabelsAndNamesAreWrittenInTheGameCodePage) {
    struct Case {
        int codePage;
        std::string chineseText, labelText, fileText;        // UTF-8
        std::string chinese, japanese, label, scriptName;   // expected bytes
    };
    // a Chinese line, こんゲーム, the label 开始 / 開始, the file 场面 / 場面
    const Case cases[] = {
        {936, "中文你好", "开始", "场面.zs", "\xD6\xD0\xCE\xC4\xC4\xE3\xBA\xC3", "\xA4\xB3\xA4\xF3\xA5\xB2\xA9\x60\xA5\xE0",
         "\xBF\xAA\xCA\xBC", "\xB3\xA1\xC3\xE6.zs"},
        {932, "中文", "開始", "場面.zs", "\x92\x86\x95\xB6", "\x82\xB1\x82\xF1\x83\x51\x81\x5B\x83\x80", "\x8A\x4A\x8E\x6E",
         "\x8F\xEA\x96\xCA.zs"},
    };
    for (const Case& c : cases) {
        const std::string& label = c.labelText;
        Compiled r = compileFiles({{c.fileText, "SYSTEM_START:\n> " + c.chineseText + "\n> こんゲーム\n" + label + ":\n  goto " + label + "\n"}},
                                  withCodePage(c.codePage));
        ASSERT_EQ(r.rc, 0) << c.codePage << ": " << r.errors;
        EXPECT_EQ(textLine(r.project, 0), c.chinese) << c.codePage;
        EXPECT_EQ(textLine(r.project, 1), c.japanese) << c.codePage;
        ASSERT_EQ(r.project.labels.size(), 2u);
        bool found = false;
        for (const ztcom::Label& l : r.project.labels) found = found || l.name == c.label;
        EXPECT_TRUE(found) << c.codePage;
        EXPECT_EQ(r.project.scripts[0].sourceName, c.scriptName) << c.codePage;
        Bytes config = ztcom::buildConfigFile(r.project.settings);
        EXPECT_EQ(u32At(config, 72), static_cast<uint32_t>(c.codePage));
    }
}

TEST(CodePage, HalfWidthKatakanaBecomeFullWidth) {
    struct Case {
        int codePage;
        std::string expected;
    };
    // ｶﾞｷﾞ ﾊﾟﾋﾞ ｳﾞ ｱﾞ ｰ｡ -> ガギ パビ ヴ ア゛ ー。 (ア has no voiced form: the mark stays a character)
    const Case cases[] = {
        {932, "\x83\x4B\x83\x4D\x20\x83\x70\x83\x72\x20\x83\x94\x20\x83\x41\x81\x4A\x20\x81\x5B\x81\x42"},
        {936, "\xA5\xAC\xA5\xAE\x20\xA5\xD1\xA5\xD3\x20\xA5\xF4\x20\xA5\xA2\xA9\x61\x20\xA9\x60\xA1\xA3"},
    };
    for (const Case& c : cases) {
        Compiled r = compileFiles({{"main.zs", "SYSTEM_START:\n> ｶﾞｷﾞ ﾊﾟﾋﾞ ｳﾞ ｱﾞ ｰ｡\n  EXIT\n"}}, withCodePage(c.codePage));
        ASSERT_EQ(r.rc, 0) << r.errors;
        EXPECT_EQ(textLine(r.project, 0), c.expected) << c.codePage;
        // no single byte 0xA1..0xDF is left for the engine to read as a lead byte
        const std::string& t = textLine(r.project, 0);
        for (size_t k = 0; k < t.size(); k++) {
            uint8_t b = static_cast<uint8_t>(t[k]);
            if (b >= 0x81 && b <= 0xFE) k++;
            else EXPECT_LT(b, 0x80) << c.codePage << " at " << k;
        }
    }
}

TEST(CodePage, ACharacterTheCodePageLacksIsNamedWithItsLine) {
    struct Case {
        int codePage;
        std::string source, message;
    };
    const Case cases[] = {
        {936, "SYSTEM_START:\n  EXIT\n> 你好한\n",
         "main.zs:3: the text line cannot be written in the game code page: '\xED\x95\x9C' (U+D55C) is not in code page 936"},
        {932, "SYSTEM_START:\n  EXIT\n> 这\n",
         "main.zs:3: the text line cannot be written in the game code page: '\xE8\xBF\x99' (U+8FD9) is not in code page 932"},
        // after half-width katakana that were joined, the offending character is still the one named
        {932, "SYSTEM_START:\n  SYSTEM_CALL s1=\"ｶﾞｶﾞ这\"\n",
         "main.zs:2: the text cannot be written in the game code page: '\xE8\xBF\x99' (U+8FD9) is not in code page 932"},
        {936, "SYSTEM_START:\n  goto 한\n",
         "main.zs:2: the label name cannot be written in the game code page: '\xED\x95\x9C' (U+D55C) is not in code page 936"},
        {932, "SYSTEM_START:\n  EXIT\n这:\n  EXIT\n",
         "main.zs:3: the label name cannot be written in the game code page: '\xE8\xBF\x99' (U+8FD9) is not in code page 932"},
    };
    for (const Case& c : cases) {
        Compiled r = compileFiles({{"main.zs", c.source}}, withCodePage(c.codePage));
        EXPECT_EQ(r.rc, -1) << c.source;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.source << "\n" << r.errors;
    }
    Compiled r = compileFiles({{"場面/这.zs", "SYSTEM_START:\n  EXIT\n"}}, withCodePage(932));
    EXPECT_EQ(r.rc, -1);
    EXPECT_NE(r.errors.find("場面/这.zs:1: the file name cannot be written in the game code page: '\xE8\xBF\x99' (U+8FD9)"),
              std::string::npos) << r.errors;
}

}  // namespace
