// Error reports: the location header, the stop flag, the last-error state, which reports show the
// dialog, the headless stderr line and the dialog text.
#include <gtest/gtest.h>

#include <string>

#include "support/testSupport.h"

namespace {

// Converts a UTF-8 literal to code page 932, the encoding reportError stores its text in, so the
// expected texts can be compared byte for byte.
std::string cp932(const char* utf8) { return platform::fromUtf8(utf8, 932); }

// Hooks are plain routines; the tests count their calls here.
int cursorShows = 0;
int editCalls = 0;
// hookLocation reports these two values. A null hookFile acts as a hook that knows no current
// task, so the report gets no header.
const char* hookFile = nullptr;
int32_t hookLine = 0;

void countCursor() { cursorShows++; }
int countEdit() { return ++editCalls; }
// Reads the globals on every call, so a test can change hookFile and hookLine between reports
// without setting the hook again.
core::ScriptLocation hookLocation() {
    core::ScriptLocation where;
    where.sourceName = hookFile;
    where.line = hookLine;
    return where;
}

// Each test gets a fresh engine from EngineScope and resets the hook globals, which outlive the
// fixture. Only the cursor hook is installed, so locationHook and editHook stay unset until a test
// sets them.
struct ReportTest : ::testing::Test {
    testsupport::EngineScope scope;
    core::ErrorState& st = scope->errors;
    ReportTest() {
        cursorShows = 0;
        editCalls = 0;
        hookFile = nullptr;
        hookLine = 0;
        // Every dialog the reports show calls this hook, so cursorShows counts the dialogs shown.
        st.showCursorHook = countCursor;
    }
};

TEST_F(ReportTest, ReportFormatsTheTextAndSetsTheLastReport) {
    // A stopping report (level 1) returns -1, requests a stop, shows the stop dialog and records
    // its number and formatted text.
    EXPECT_EQ(core::reportError(104060, 1, "a.png"), -1);
    EXPECT_EQ(st.lastReportNumber, 104060);
    EXPECT_EQ(st.lastReportText, cp932("[a.png]ファイルが\n存在しません。"));
    EXPECT_EQ(scope->host.stopRequested, 1);
    EXPECT_TRUE(st.stopDialogShown);
    EXPECT_EQ(cursorShows, 1);
}

TEST_F(ReportTest, ReportWithoutArgumentsKeepsConversionsLiteral) {
    core::reportError(104100, 1);
    EXPECT_EQ(st.lastReportText, cp932("パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s"));
}

// Even after the flag is cleared, the second stopping report sets it again, but cursorShows stays
// at 1 because only the first stop dialog is shown.
TEST_F(ReportTest, TwoReportsInOneFrameShowOnlyTheFirstButBothStop) {
    core::reportError(100010, 1);
    EXPECT_EQ(scope->host.stopRequested, 1);
    scope->host.stopRequested = 0;          // as if something had cleared it
    core::reportError(104060, 1, "b.png");
    EXPECT_EQ(scope->host.stopRequested, 1);
    EXPECT_EQ(cursorShows, 1);
    EXPECT_EQ(st.lastReportNumber, 104060);  // the later report still updates the last-error state
}

// A warning shows its own dialog without stopping. A later fatal error still gets the stop dialog,
// and once a stop is pending no dialog of either kind appears.
TEST_F(ReportTest, WarningFirstDoesNotHideAFatalError) {
    core::reportError(104060, 0, "w.png");
    EXPECT_TRUE(st.warningDialogShown);
    EXPECT_FALSE(st.stopDialogShown);
    EXPECT_EQ(scope->host.stopRequested, 0);
    core::reportError(104060, 0, "w2.png");  // a second warning stays quiet
    EXPECT_EQ(cursorShows, 1);
    core::reportError(100010, 1);
    EXPECT_TRUE(st.stopDialogShown);
    EXPECT_EQ(cursorShows, 2);
    EXPECT_EQ(scope->host.stopRequested, 1);
    core::reportError(104060, 0, "w3.png");  // the program is closing: no more dialogs
    EXPECT_EQ(cursorShows, 2);
}

TEST_F(ReportTest, NonStoppingReportNeverClearsAStop) {
    core::reportError(100010, 1);
    core::reportError(104060, 0, "x");
    EXPECT_EQ(scope->host.stopRequested, 1);
    core::reportScriptError(104060, 0, "y");
    EXPECT_EQ(scope->host.stopRequested, 1);
}

TEST_F(ReportTest, LocationHeaderComesFromTheHookWithTheFileNameAsData) {
    st.locationHook = hookLocation;
    // The file name holds %s and %d to show that it is inserted as an argument of locationFormat
    // and is never itself used as a format.
    hookFile = "scr/100%s_%d.txt";
    hookLine = 12;
    core::reportScriptError(104060, 1, "c.png");
    std::string expected = cp932("[対象ファイル]\nscr/100%s_%d.txt\n\n[場所]\n12 行目\n\n[内容]\n\n[c.png]ファイルが\n存在しません。");
    EXPECT_EQ(st.lastReportText, expected);
    EXPECT_EQ(st.lastErrorFile, hookFile);
    EXPECT_EQ(st.lastErrorLine, 12);
}

TEST_F(ReportTest, ReportsWithoutALocationHaveNoHeader) {
    const std::string body = cp932("[d.png]ファイルが\n存在しません。");
    // no hook
    core::reportScriptError(104060, 0, "d.png");
    EXPECT_EQ(st.lastReportText, body);
    EXPECT_EQ(st.lastErrorFile, nullptr);
    // With no location, the line falls back to 1, the same default ErrorState starts with.
    EXPECT_EQ(st.lastErrorLine, 1);
    // a hook that knows no current task
    st.locationHook = hookLocation;
    core::reportScriptError(104060, 0, "d.png");
    EXPECT_EQ(st.lastReportText, body);
    EXPECT_EQ(st.lastErrorFile, nullptr);
    // reportError never has a header, and it forgets the last location
    hookFile = "a.txt";
    hookLine = 3;
    core::reportScriptError(104060, 0, "d.png");
    EXPECT_EQ(st.lastErrorFile, hookFile);
    core::reportError(104060, 0, "d.png");
    EXPECT_EQ(st.lastReportText, body);
    EXPECT_EQ(st.lastErrorFile, nullptr);
    EXPECT_EQ(st.lastErrorLine, 1);
}

TEST_F(ReportTest, LongReportIsCutOnACharacterBoundary) {
    st.locationHook = hookLocation;
    hookFile = "a.txt";
    hookLine = 1;
    std::string name;
    // 700 two-byte characters (1400 bytes) plus the header overflow the buffer, so the text must
    // be cut. Its length is size - 1 or size - 2, depending on where the last whole character
    // ends.
    for (int i = 0; i < 700; i++) name += "\x88\x9f";
    core::reportScriptError(104060, 1, name);
    const std::string& t = st.lastReportText;
    EXPECT_LE(t.size(), core::MESSAGE_BUFFER_SIZE - 1u);
    EXPECT_GE(t.size(), core::MESSAGE_BUFFER_SIZE - 2u);
    // Cutting one byte shorter removes two bytes only if the last two bytes form one whole
    // character, which shows the cut did not split one.
    EXPECT_EQ(core::cutAtCharacter(t, t.size() - 1).size(), t.size() - 2) << "ends inside a character";
}

TEST_F(ReportTest, EditIsOfferedOnlyWithAHookAndAFile) {
    st.locationHook = hookLocation;
    hookFile = "a.txt";
    hookLine = 5;
    core::reportScriptError(104060, 1, "x");
    // Edit needs both an editHook and a last error file. reportError clears the file, so it turns
    // edit off again.
    EXPECT_FALSE(core::errorEditEnabled());   // no edit hook
    st.editHook = countEdit;
    EXPECT_TRUE(core::errorEditEnabled());
    core::reportError(104060, 1, "x");        // no file
    EXPECT_FALSE(core::errorEditEnabled());
}

TEST(ErrorState, Defaults) {
    testsupport::EngineScope scope;
    const core::ErrorState& st = scope->errors;
    EXPECT_EQ(st.dialogTitle, "ZETHRA Debug Info.");
    EXPECT_EQ(st.lastErrorFile, nullptr);
    EXPECT_EQ(st.lastErrorLine, 1);
    EXPECT_FALSE(st.stopDialogShown);
    EXPECT_FALSE(st.warningDialogShown);
    EXPECT_EQ(st.locationFormat, cp932("[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n"));
}

TEST(HeadlessReportLine, OneLineInUtf8WithSixDigits) {
    testsupport::EngineScope scope;
    EXPECT_EQ(core::headlessReportLine(104060, cp932("[a.png]ファイルが\n存在しません。")),
              "zethra: error 104060: [a.png]ファイルが 存在しません。\n");
    // CR, LF and CRLF each become a single space, and the number is zero-padded to six digits.
    EXPECT_EQ(core::headlessReportLine(42, "a\r\nb\rc\n"), "zethra: error 000042: a b c \n");
    // a two-byte character whose trail byte is a backslash (0x95 0x5C) stays whole
    EXPECT_EQ(core::headlessReportLine(100010, cp932("表示")), "zethra: error 100010: 表示\n");
}

TEST(ErrorDialogText, LineBreaksAndLimit) {
    testsupport::EngineScope scope;
    // Each LF becomes CRLF, and the output is limited to 2046 bytes.
    EXPECT_EQ(core::errorDialogText("a\nb\n"), "a\r\nb\r\n");
    // 2046 bytes and a line break: the break would need 2 bytes, only 1 is left; no half break stays.
    std::string t(2046, 'a');
    t += "\nb";
    // The text after the limit is dropped along with the break that no longer fits whole.
    EXPECT_EQ(core::errorDialogText(t), std::string(2046, 'a'));
    // a two-byte character across the limit is left out whole
    std::string d(2046, 'a');
    d += "\x82\xa0";
    EXPECT_EQ(core::errorDialogText(d), std::string(2046, 'a'));
    std::string many;
    // 3000 LFs would expand to 6000 bytes. The output holds 1023 whole CRLF pairs, 2046 bytes, and
    // ends on a complete pair.
    for (int i = 0; i < 3000; i++) many += "\n";
    std::string out = core::errorDialogText(many);
    EXPECT_EQ(out.size(), 2046u);
    EXPECT_EQ(out.substr(2044), "\r\n");
}

TEST(SystemMessage, IsNotANumberedReport) {
    testsupport::EngineScope scope;
    // showSystemMessage returns 0 even with a null caption or format, and unlike reportError it
    // leaves the stop flag, the last report number and both dialog flags unchanged.
    EXPECT_EQ(core::showSystemMessage(nullptr, "device %d failed: %s", 3, "x"), 0);
    EXPECT_EQ(core::showSystemMessage("", nullptr), 0);
    EXPECT_EQ(core::showSystemMessage("caption", "%s %d", 1, "mismatch"), 0);
    EXPECT_EQ(scope->host.stopRequested, 0);
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
    EXPECT_FALSE(scope->errors.stopDialogShown);
    EXPECT_FALSE(scope->errors.warningDialogShown);
}

}  // namespace
