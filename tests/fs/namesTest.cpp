// Name helpers: lower-casing, endings, file type codes and the case-insensitive comparison.
#include <gtest/gtest.h>

#include "fs/fs.h"

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(Names, LowercasePathLeavesSecondBytesAlone) {
    const TextCase cases[] = {
        {"BG\\Sky.PNG", "bg\\sky.png"},
        {"\x82\x41", "\x82\x41"},                       // second byte 'A' of a double-byte character
        {"\x82\x41Z", "\x82\x41z"},
        {"X\x95\x5cY", "x\x95\x5cy"},                   // second byte '\' stays
        {"AB\x82", "ab\x82"},                           // a lone first byte at the end
        {"\x81\x81\x41", "\x81\x81\x61"},              // 81 81 is one character; the 'A' after it folds
        {"", ""},
        {"[Z]@", "[z]@"},
    };
    for (const TextCase& c : cases) {
        std::string text = c.input;
        fs::lowercasePath(text);
        EXPECT_EQ(text, c.expected) << "input " << testing::PrintToString(c.input);
    }
}

TEST(Names, FileTypeFromExtension) {
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"a.bmp", 1}, {"a.png", 2}, {"a.jpg", 3}, {"a.gif", 4}, {"a.wav", 5}, {"a.ogg", 6},
        {"a.psd", 7}, {"a.zcg", 8}, {"a.psb", 9}, {"a.webp", 10}, {"BG\\SKY.PNG", 2}, {"x.WebP", 10},
        {"a.jpeg", 0}, {"a.txt", 0}, {"png", 0}, {"", 0}, {".png", 2}, {"a.png.bak", 0},
        {"a\x82.png", 0},                               // the '.' is the second byte of a double-byte character
        {"\x82\x41.png", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(fs::fileTypeFromExtension(c.name), c.type) << c.name;
}

TEST(Names, HasExtension) {
    EXPECT_TRUE(fs::hasExtension("sky.PNG", ".png"));
    EXPECT_TRUE(fs::hasExtension(".png", ".png"));
    EXPECT_FALSE(fs::hasExtension("png", ".png"));
    EXPECT_FALSE(fs::hasExtension("sky.pnga", ".png"));
    EXPECT_TRUE(fs::hasExtension("anything", ""));
}

TEST(Names, SameNameIgnoringCase) {
    EXPECT_TRUE(fs::sameNameIgnoringCase("ZTBIN\\ZTC.ZBN", "ztbin\\ztc.zbn"));
    EXPECT_FALSE(fs::sameNameIgnoringCase("ztbin\\ztc.zbn", "ztbin\\ztc.zbn2"));
    EXPECT_FALSE(fs::sameNameIgnoringCase("\x82\x41", "\x82\x61"));   // second bytes compare exactly
    EXPECT_TRUE(fs::sameNameIgnoringCase("\x82\x41X", "\x82\x41x"));
    EXPECT_FALSE(fs::sameNameIgnoringCase("a\\b", "a/b"));
    EXPECT_TRUE(fs::sameNameIgnoringCase("", ""));
}

}  // namespace
