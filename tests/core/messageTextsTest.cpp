// Message texts: the message file reader (valid, over-long, truncated and corrupt files), the
// precedence of the built-in texts and the internal-error text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/coreLocal.h"
#include "script/scriptTestSupport.h"

namespace {

using scripttest::Entries;
using scripttest::messageFile;

std::string cp932(const char* utf8) { return platform::fromUtf8(utf8, 932); }

// Each test gets a fresh EngineScope. load writes the bytes to ztbin/zte.zbn in the scope's
// directory and returns what loadMessageTexts gives: 0 when the file is read, -1 when it reports
// an error.
struct MessageFileTest : ::testing::Test {
    testsupport::EngineScope scope;
    core::ErrorState& errors() { return scope->errors; }
    int load(const std::string& bytes) {
        scope.dir.write("ztbin/zte.zbn", bytes);
        // Cleared before every load, so a 1 seen afterwards comes from this load alone, even
        // inside the prefix and byte-flip loops that load many times.
        scope->host.stopRequested = 0;
        return core::loadMessageTexts();
    }
    // Every text pointer lies inside the file image or is the shared empty text.
    void expectTextsInsideImage() {
        const auto& st = errors();
        // The image is the bytes kept in messageFile. Entries below messageCount must point into
        // it, so reading them as C strings stays inside this buffer.
        const char* begin = reinterpret_cast<const char*>(st.messageFile.data());
        const char* end = begin + st.messageFile.size();
        for (int i = 0; i < core::MAX_MESSAGE_ENTRIES; i++) {
            const char* t = st.messageTexts[i];
            ASSERT_NE(t, nullptr);
            // Slots at or past messageCount still hold a non-null pointer to the empty text, so
            // all MAX_MESSAGE_ENTRIES slots can be read without a null check.
            if (i >= st.messageCount) {
                EXPECT_STREQ(t, "") << "entry " << i;
                continue;
            }
            ASSERT_TRUE(t >= begin && t < end) << "entry " << i;
            // The terminator must lie before the end of the image. For example, "abc\0" as the
            // last four bytes passes, but the same text without its final NUL fails.
            EXPECT_NE(std::memchr(t, 0, static_cast<size_t>(end - t)), nullptr) << "entry " << i;
        }
    }
};

// A text may hold CP932 multibyte characters and newlines. An empty text is a real entry: it is
// found and it counts toward messageCount.
TEST_F(MessageFileTest, ValidFileGivesEachNumberItsText) {
    std::string t1 = cp932("コマンド[%s]の引数が\n範囲外です。");
    ASSERT_EQ(load(messageFile({{101000, t1}, {108010, "undefined"}, {100242, ""}})), 0);
    EXPECT_EQ(errors().messageCount, 3);
    EXPECT_EQ(core::messageText(101000), t1);
    EXPECT_STREQ(core::messageText(108010), "undefined");
    EXPECT_STREQ(core::messageText(100242), "");
    EXPECT_EQ(scope->host.stopRequested, 0);
    expectTextsInsideImage();
}

// When two entries share a number, lookup returns the text of the earlier one.
TEST_F(MessageFileTest, FirstOfTwoEqualNumbersWins) {
    ASSERT_EQ(load(messageFile({{101000, "first"}, {101000, "second"}})), 0);
    EXPECT_STREQ(core::messageText(101000), "first");
}

// Only the first 256 of 300 entries are kept. So 200255 (index 255) is found, while 200256 (index
// 256) falls back to the internal-error text used for unknown numbers.
TEST_F(MessageFileTest, EntriesBeyond256AreIgnored) {
    Entries entries;
    for (uint32_t i = 0; i < 300; i++) entries.push_back({200000 + i, "text " + std::to_string(i)});
    ASSERT_EQ(load(messageFile(entries)), 0);
    EXPECT_EQ(errors().messageCount, 256);
    EXPECT_STREQ(core::messageText(200255), "text 255");
    EXPECT_EQ(std::string(core::messageText(200256)), errors().internalErrorText);
}

TEST_F(MessageFileTest, CountAbove256WithShortFileReadsOnly256) {
    // The count says a million; 256 entries are read and the rest is not looked at.
    Entries entries;
    for (uint32_t i = 0; i < 256; i++) entries.push_back({300000 + i, "x"});
    // The second argument overrides the header count. Reading stops at the 256-entry cap before
    // the missing entries would be needed, so the load still succeeds.
    ASSERT_EQ(load(messageFile(entries, 1000000)), 0);
    EXPECT_EQ(errors().messageCount, 256);
}

TEST_F(MessageFileTest, TrailingBytesAfterTheEntriesAreIgnored) {
    // Bytes after the last counted entry are never parsed, even though they have no NUL.
    ASSERT_EQ(load(messageFile({{101000, "a"}}) + "junk without end"), 0);
    EXPECT_EQ(errors().messageCount, 1);
}

TEST_F(MessageFileTest, TextWithoutTerminatorReports104010AndKeepsEarlierEntries) {
    std::string bytes = messageFile({{101000, "first"}, {101010, "second"}});
    bytes.pop_back();  // the last text loses its NUL
    // The entry with no terminator is refused. The report names the file with a backslash
    // separator and requests a stop, but "first", already read, stays counted and findable.
    EXPECT_EQ(load(bytes), -1);
    EXPECT_EQ(errors().lastReportNumber, 104010);
    EXPECT_NE(errors().lastReportText.find("ztbin\\zte.zbn"), std::string::npos);
    EXPECT_EQ(scope->host.stopRequested, 1);
    EXPECT_EQ(errors().messageCount, 1);
    EXPECT_STREQ(core::messageText(101000), "first");
    expectTextsInsideImage();
}

TEST_F(MessageFileTest, CountLargerThanTheEntriesReports104010) {
    // The header claims 3 entries but only 2 exist. The third read runs out of data and is
    // reported, while the two complete entries stay counted.
    EXPECT_EQ(load(messageFile({{101000, "a"}, {101010, "b"}}, 3)), -1);
    EXPECT_EQ(errors().lastReportNumber, 104010);
    EXPECT_EQ(errors().messageCount, 2);
}

TEST_F(MessageFileTest, TruncatedHeaderReports104010) {
    // A ten-byte image and an empty one both end inside the header, so no entry is read.
    EXPECT_EQ(load(std::string("ZTE\x01\x02\x03\x04\x05\x01\x00", 10)), -1);
    EXPECT_EQ(errors().lastReportNumber, 104010);
    EXPECT_EQ(errors().messageCount, 0);
    EXPECT_EQ(load(""), -1);
    EXPECT_EQ(errors().lastReportNumber, 104010);
}

TEST_F(MessageFileTest, MissingFileReports104060) {
    // Nothing was written to ztbin/zte.zbn, so the reader reports 104060 rather than the 104010 it
    // gives for unreadable contents.
    EXPECT_EQ(core::loadMessageTexts(), -1);
    EXPECT_EQ(errors().lastReportNumber, 104060);
    EXPECT_EQ(scope->host.stopRequested, 1);
    EXPECT_EQ(errors().messageCount, 0);
}

TEST_F(MessageFileTest, ReloadForgetsTheEntriesOfTheOldFile) {
    ASSERT_EQ(load(messageFile({{101000, "old"}})), 0);
    ASSERT_EQ(load(messageFile({{101010, "new"}})), 0);
    // A second load replaces the whole table. 101000 came only from the first file, so it now
    // gives the internal-error text.
    EXPECT_EQ(std::string(core::messageText(101000)), errors().internalErrorText);
    EXPECT_STREQ(core::messageText(101010), "new");
}

TEST_F(MessageFileTest, EveryPrefixOfAValidFileIsReadOrRefused) {
    // The entry {1, ""} makes the lone NUL of an empty text part of what a prefix can cut.
    std::string full = messageFile({{101000, cp932("範囲外です。")}, {108010, "b"}, {1, ""}, {2, "%s%d"}});
    for (size_t n = 0; n <= full.size(); n++) {
        int rc = load(full.substr(0, n));
        // Only the complete image is accepted. Every shorter prefix, down to the empty one, is
        // refused with 104010, and every pointer still stays in range.
        if (n == full.size()) {
            EXPECT_EQ(rc, 0);
        } else {
            EXPECT_EQ(rc, -1) << "prefix " << n;
            EXPECT_EQ(errors().lastReportNumber, 104010) << "prefix " << n;
        }
        expectTextsInsideImage();
    }
}

TEST_F(MessageFileTest, ByteFlipsNeverReadOutsideTheImage) {
    std::string full = messageFile({{101000, "abc"}, {108010, "defgh"}, {2, "%s%d"}});
    for (size_t i = 0; i < full.size(); i++) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::string bytes = full;
            bytes[i] = static_cast<char>(bytes[i] ^ flip);
            int rc = load(bytes);
            // A flipped byte may still give a readable file, for example one with a changed number
            // or text byte. The only other allowed result is a 104010 refusal.
            EXPECT_TRUE(rc == 0 || (rc == -1 && errors().lastReportNumber == 104010)) << "byte " << i;
            expectTextsInsideImage();
            // Looking up every stored number makes messageText itself walk the damaged table.
            for (int k = 0; k < errors().messageCount; k++) core::messageText(static_cast<int>(errors().messageNumbers[k]));
        }
    }
}

TEST_F(MessageFileTest, BuiltInTextsTakePrecedenceOverTheFile) {
    // 104060 and 100010 have built-in texts, and these take precedence over the file's entries
    // with the same numbers.
    ASSERT_EQ(load(messageFile({{104060, "from the file"}, {100010, "also from the file"}})), 0);
    EXPECT_EQ(core::messageText(104060), cp932("[%s]ファイルが\n存在しません。"));
    EXPECT_EQ(core::messageText(100010), cp932("メモリ不足です。"));
}

TEST_F(MessageFileTest, BuiltInTextsWorkWithoutTheFile) {
    const std::pair<int, const char*> cases[] = {
        {104010, "[%s]ファイルを\n読み込めませんでした。"},
        {104020, "ゲーム識別子[%s]が\nスクリプトをコンパイルしたときの\n識別子と一致しません。"},
        {104100, "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s"},
        {104130, "パックファイルを同時に扱えるのは %d 個までです。"},
        {900040, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。"},
        {901040, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。"},
    };
    // No file is loaded here, yet each number returns its built-in text converted to CP932.
    for (const auto& [number, utf8] : cases) EXPECT_EQ(core::messageText(number), cp932(utf8)) << number;
}

TEST_F(MessageFileTest, UnknownNumberGivesTheInternalErrorText) {
    ASSERT_EQ(load(messageFile({{101000, "a"}})), 0);
    std::string expected = cp932("[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。");
    // The numbers 555555, 0 and -1 are in neither the file nor the built-ins, and all three give
    // the same fallback text.
    EXPECT_EQ(core::messageText(555555), expected);
    EXPECT_EQ(core::messageText(0), expected);
    EXPECT_EQ(core::messageText(-1), expected);
}

TEST(LicenseNotice, NamesEveryLinkedLibraryAndFitsTheDialog) {
    testsupport::EngineScope scope;
    std::string notice = core::licenseNoticeUtf8();
    // rfind with position 0 can only match at the start, so this checks that the notice begins
    // with the heading.
    EXPECT_EQ(notice.rfind("■ライセンスについて", 0), 0u);
    // the section of every credited library this build links (the link list itself is checked
    // against the program in licenseNoticeTest)
    for (std::string_view module : core::linkedModules())
        for (const core::LibraryCredit& c : core::libraryCredits())
            if (c.module == module) {
                EXPECT_NE(notice.find(c.notice), std::string::npos) << module;
            }
    EXPECT_NE(notice.find("●GNU C++ runtime"), std::string::npos);
    EXPECT_EQ(notice.find('%'), std::string::npos);  // it is used as a format without arguments
    std::string text = core::messageText(core::LICENSE_NOTICE);
    EXPECT_EQ(text, cp932(notice.c_str()));
    // The text formatted for the dialog must stay below DIALOG_TEXT_SIZE - 1 bytes.
    EXPECT_LT(core::errorDialogText(text).size(), static_cast<size_t>(core::DIALOG_TEXT_SIZE - 1))
        << "the notice no longer fits the dialog";
    // A report of it is not cut.
    scope->errors.dialogTitle = "License Information";
    core::reportError(core::LICENSE_NOTICE, 1);
    // lastReportText holds what reportError formatted. Equality with the full converted notice
    // shows no byte was dropped.
    EXPECT_EQ(scope->errors.lastReportText, text);
}

}  // namespace
