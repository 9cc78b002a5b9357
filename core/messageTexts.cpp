// Message texts: the built-in texts (converted to code page 932 once per engine), the message file
// ztbin\zte.zbn and the lookup of a number's text.
//
// Message file layout: 8 bytes not read, u32 entry count (little-endian), u32 language (0 the
// engine's own Japanese texts, 1 English; files that predate it hold 0), then the entries back to
// back: u32 error number, NUL-terminated text. An English file's texts also replace the built-in
// ones (all but the library notices) and the location header is written in English. Entries past MAX_MESSAGE_ENTRIES
// are ignored; the file is outside input, so every entry is checked against the file's end.
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "platform/platform.h"

namespace core {

namespace {

constexpr const char* MESSAGE_FILE = "ztbin\\zte.zbn";
constexpr size_t MESSAGE_HEADER_SIZE = 16;  // bytes before the first entry
constexpr size_t COUNT_OFFSET = 8;          // u32 entry count
constexpr size_t LANGUAGE_OFFSET = 12;      // u32 language
constexpr uint32_t LANGUAGE_ENGLISH = 1;

struct BuiltinText {
    int number;
    const char* utf8;                       // null: the library notices
};

// Numbers whose text the engine needs even without the message file; they take precedence.
constexpr BuiltinText BUILTIN_TEXTS[] = {
    {LICENSE_NOTICE, nullptr},
    {100010, "メモリ不足です。"},
    {104010, "[%s]ファイルを\n読み込めませんでした。"},
    // the compiled scripts were scrambled for another game identifier: the identifier in use
    {104020, "ゲーム識別子[%s]が\nスクリプトをコンパイルしたときの\n識別子と一致しません。"},
    {104030, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。"},
    {104060, "[%s]ファイルが\n存在しません。"},
    {104100, "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s"},
    {104110, "フォルダの数が多すぎます。"},
    {104111, "フォルダの階層が深すぎます。"},
    {104120, "パックファイル仕様が現在の仕様と一致しません。\n\n[%s]"},
    {104130, "パックファイルを同時に扱えるのは %d 個までです。"},
    {104140, "パックファイル内に含まれるファイルが、合計 %d 個を超えました。"},
    {104150, "パックファイル内のファイル\n[%s]が\n重複しています。"},
    {106010, "メモリ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {900040, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {901040, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。"},
    // a compiled instruction index outside its script: script source name, line, index
    // a turn that never yields (newer than the message files of older games): the limit in ms
    {108300, "スクリプトが %d ミリ秒を超えて\n制御を返しませんでした。\n(WAIT のない繰り返しがないか確かめてください)"},
    {900060, "[内部エラー]\n\nスクリプト[%s]の %d 行目から、\nスクリプトの範囲外の命令(%d)へ進もうとしました。"},
};
static_assert(sizeof(BUILTIN_TEXTS) / sizeof(BUILTIN_TEXTS[0]) == BUILTIN_TEXT_COUNT);

constexpr const char* INTERNAL_ERROR_TEXT =
    "[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。";
constexpr const char* LOCATION_FORMAT = "[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n";
constexpr const char* LOCATION_FORMAT_ENGLISH = "[File]\n%s\n\n[Line]\n%d\n\n[Message]\n\n";

uint32_t readU32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void clearMessageTable(ErrorState& st) {
    st.messageFile.clear();
    st.messageCount = 0;
    st.englishMessages = false;
    st.locationFormat = platform::fromUtf8(LOCATION_FORMAT, MESSAGE_CODE_PAGE);
    for (int i = 0; i < MAX_MESSAGE_ENTRIES; i++) {
        st.messageNumbers[i] = 0;
        st.messageTexts[i] = "";
    }
}

}  // namespace

void initErrorState(ErrorState& st) {
    for (int i = 0; i < BUILTIN_TEXT_COUNT; i++) {
        const char* utf8 = BUILTIN_TEXTS[i].utf8 ? BUILTIN_TEXTS[i].utf8 : licenseNoticeUtf8();
        st.builtinTexts[i] = platform::fromUtf8(utf8, MESSAGE_CODE_PAGE);
    }
    st.internalErrorText = platform::fromUtf8(INTERNAL_ERROR_TEXT, MESSAGE_CODE_PAGE);
    clearMessageTable(st);
    st.lastErrorFile = nullptr;
    st.lastErrorLine = 1;
    st.stopDialogShown = false;
    st.warningDialogShown = false;
    st.dialogTitle = "ZETHRA Debug Info.";
    st.lastReportText.clear();
    st.lastReportNumber = 0;
}

// Reads the message file. A truncated header, or an entry whose number or text runs past the end
// of the file, reports 104010 with the file name and returns -1; the entries before it are kept.
int loadMessageTexts() {
    ErrorState& st = core::engine().errors;
    clearMessageTable(st);
    fs::ResourceLookup lookup;
    if (fs::loadResource(lookup, MESSAGE_FILE) < 0) return -1;
    size_t size = lookup.size > 0 ? static_cast<size_t>(lookup.size) : 0;
    try {
        st.messageFile.assign(lookup.data.get(), lookup.data.get() + size);
    } catch (const std::bad_alloc&) {
        return reportError(100010, 1);
    }
    lookup.data.reset();
    // A NUL after the image keeps every text terminated even if a check below were wrong.
    st.messageFile.push_back(0);
    const uint8_t* file = st.messageFile.data();
    if (size < MESSAGE_HEADER_SIZE) return reportError(104010, 1, MESSAGE_FILE);
    uint32_t count = readU32(file + COUNT_OFFSET);
    st.englishMessages = readU32(file + LANGUAGE_OFFSET) == LANGUAGE_ENGLISH;
    if (st.englishMessages) st.locationFormat = LOCATION_FORMAT_ENGLISH;
    size_t pos = MESSAGE_HEADER_SIZE;
    for (uint32_t i = 0; i < count && i < MAX_MESSAGE_ENTRIES; i++) {
        if (size - pos < 4) return reportError(104010, 1, MESSAGE_FILE);
        uint32_t number = readU32(file + pos);
        pos += 4;
        const void* end = std::memchr(file + pos, 0, size - pos);
        if (!end) return reportError(104010, 1, MESSAGE_FILE);
        st.messageNumbers[i] = number;
        st.messageTexts[i] = reinterpret_cast<const char*>(file + pos);
        st.messageCount = static_cast<int>(i + 1);
        pos = static_cast<size_t>(static_cast<const uint8_t*>(end) - file) + 1;
    }
    return 0;
}

const char* messageText(int number) {
    if (!core::hasEngine()) return "";
    const ErrorState& st = core::engine().errors;
    if (st.englishMessages && number != LICENSE_NOTICE) {
        for (int i = 0; i < st.messageCount; i++)
            if (st.messageNumbers[i] == static_cast<uint32_t>(number)) return st.messageTexts[i];
    }
    for (int i = 0; i < BUILTIN_TEXT_COUNT; i++)
        if (BUILTIN_TEXTS[i].number == number) return st.builtinTexts[i].c_str();
    for (int i = 0; i < st.messageCount; i++)
        if (st.messageNumbers[i] == static_cast<uint32_t>(number)) return st.messageTexts[i];
    return st.internalErrorText.c_str();
}

}  // namespace core
