// The debug log and SYSTEM_CALL: the header block of a run, appending, the delete-first rule, texts
// written as data, the 10 MB warning (a line each time, the box once), and functions 1, 51, 52.
#include <gtest/gtest.h>

#include <string>

#include "devtools/devtools.h"
#include "platform/platform.h"
#include "script/catalogue.h"
#include "script/commandSets.h"
#include "script/runtimeTestSupport.h"
#include "script/variables.h"
#include "systemCallFixture.h"

namespace {

using namespace rtest;
using testsupport::DescSpec;
using testsupport::InstrSpec;

// In a virtual-clock run the local time is 2001-01-01 00:00:00 plus the clock.
const std::string RULE = "//" + std::string(76, '-');
// The header that the first write of a run puts before its text: a rule of "//" and 76 dashes, the
// marker line with the date and the time at virtual clock 0, and the rule again.
const std::string HEADER = RULE + "\n//\x81\xA1" "01/01/01 time=00:00:00\n" + RULE + "\n";

// Counts occurrences that do not overlap, because each search restarts just past the previous
// match; for example, "aa" is found once in "aaa".
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
    return n;
}

// The path joins the game folder and the log name directly, so gameFolder must end with a
// separator, as the unwritable case's "missing/folder/" does.
struct DebugLogTest : ::testing::Test {
    testsupport::EngineScope scope;
    std::string path() { return scope->host.gameFolder + devtools::DEBUG_LOG_NAME; }
    std::string log() { return testsupport::readFile(path()); }
};

// The bytes counted include the header, so logBytesWritten equals the whole file's size after two
// writes.
TEST_F(DebugLogTest, FirstWriteOfARunDeletesTheOldLogAndWritesTheHeader) {
    scope.dir.write("debuglog.txt", "from an earlier run\n");
    ASSERT_EQ(devtools::appendDebugLog("one", true), 0);
    ASSERT_EQ(devtools::appendDebugLog("two", true), 0);   // later writes append
    EXPECT_EQ(log(), HEADER + "one\ntwo\n");
    EXPECT_EQ(scope->dev.logBytesWritten, static_cast<int64_t>(log().size()));
}

// The virtual clock runs in milliseconds: (13·3600 + 4·60 + 5)·1000 = 47045000 shows as 13:04:05.
// An empty text still ends with its own newline, after the header.
TEST_F(DebugLogTest, WithoutDeleteFirstTheOldLogStays) {
    scope.dir.write("debuglog.txt", "kept\n");
    scope->platform.clock.virtualNow = (13 * 3600 + 4 * 60 + 5) * 1000;
    ASSERT_EQ(devtools::appendDebugLog("", false), 0);
    EXPECT_EQ(log(), "kept\n" + RULE + "\n//\x81\xA1" "01/01/01 time=13:04:05\n" + RULE + "\n\n");
}

// Format directives, %n included, reach the file unchanged, so the text never passes through a
// printf-style call.
TEST_F(DebugLogTest, TextIsDataNotAFormat) {
    ASSERT_EQ(devtools::appendDebugLog("%s %d %n %%", true), 0);
    EXPECT_EQ(log(), HEADER + "%s %d %n %%\n");
}

// A delete after the run's first write does not restart the run, so the write that recreates the
// file gets no header.
TEST_F(DebugLogTest, DeleteRemovesTheFileAndTheNextWriteStartsItAgainWithoutHeader) {
    ASSERT_EQ(devtools::appendDebugLog("a", true), 0);
    EXPECT_EQ(devtools::deleteDebugLog(), 0);
    EXPECT_EQ(platform::pathKind(path()), platform::PathKind::NONE);
    EXPECT_EQ(devtools::deleteDebugLog(), 0);               // already gone
    ASSERT_EQ(devtools::appendDebugLog("b", true), 0);
    EXPECT_EQ(log(), "b\n");                                // the header is written once per run
}

// "last\n" is exactly the 5 bytes left, so it still fits. Each write after it gets the warning
// line in front, but stderr shows the message only once.
TEST_F(DebugLogTest, WarningLineEachTimeBoxOnce) {
    ASSERT_EQ(devtools::appendDebugLog("start", true), 0);
    scope->dev.logBytesWritten = devtools::DEBUG_LOG_BUDGET - 5;   // 5 bytes left:
    ASSERT_EQ(devtools::appendDebugLog("last", true), 0);          // this write still has budget and uses it up
    EXPECT_EQ(count(log(), devtools::debugLogWarningText()), 0);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(devtools::appendDebugLog("over 1", true), 0);
    ASSERT_EQ(devtools::appendDebugLog("over 2", true), 0);
    std::string printed = ::testing::internal::GetCapturedStderr();
    const std::string warning = devtools::debugLogWarningText();
    EXPECT_NE(warning.find("debuglog.txt"), std::string::npos);
    EXPECT_EQ(count(log(), warning + "\n"), 2);
    EXPECT_NE(log().find(warning + "\nover 1\n" + warning + "\nover 2\n"), std::string::npos);
    EXPECT_EQ(count(printed, "zethra: message:"), 1);
    EXPECT_TRUE(scope->dev.logWarningShown);
}

// A failed first write leaves logStarted false, so the header is still pending for the next write.
TEST_F(DebugLogTest, UnwritableLogFails) {
    scope->host.gameFolder = scope.dir.file("missing/folder/");
    EXPECT_EQ(devtools::appendDebugLog("x", true), -1);
    EXPECT_FALSE(scope->dev.logStarted);
}

// ---- SYSTEM_CALL through its handler

TEST_F(SystemCallTest, LogFunctions) {
    // Six SYSTEM_CALLs: function 52 with a text that contains directives, function 51, 52 with
    // "42", and 52 without S1. Then come a function number that has bit 32 set besides 52, and an
    // unknown number 9999; neither of these two writes anything.
    ASSERT_EQ(load({{116, {arg(0, B(52)), arg(6, M("100%s done %d"), 3)}},
                    {116, {arg(0, B(51))}},
                    {116, {arg(0, B(52)), arg(6, M("42"), 3)}},
                    {116, {arg(0, B(52))}},                                      // no S1: an empty line
                    {116, {arg(0, L(int64_t(1) << 32 | 52)), arg(6, M("no"), 3)}},   // beyond 32 bits: nothing
                    {116, {arg(0, I(9999)), arg(6, M("no"), 3)}}}), 0);             // unknown: nothing
    // The calls run one at a time so that the log can be checked between them. After function 51
    // deletes the log, the later writes start it again without a header.
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(log(), HEADER + "100%s done %d\n");
    ASSERT_EQ(run(1), 0);
    EXPECT_EQ(log(), "");
    for (int i = 2; i <= 5; i++) ASSERT_EQ(run(i), 0) << i;
    EXPECT_EQ(log(), "42\n\n");
    EXPECT_EQ(s.reported(), 0);
}

// Function 1 answers 502 into an integer or real result. The refused text result keeps its "x",
// and the call without a result runs first to show that it changes nothing.
TEST_F(SystemCallTest, VersionAnswer) {
    ASSERT_EQ(load({{116, {arg(0, B(1)), arg(1, H(1000))}},
                    {116, {arg(0, B(1)), arg(1, H(1001))}},
                    {116, {arg(0, B(1)), arg(1, H(1002))}},
                    {116, {arg(0, B(1))}}}), 0);
    defineInts(1000, {1});
    defineReals(1001, {1});
    defineTexts(1002, {1}, {"x"});
    EXPECT_EQ(run(3), 0);                                   // no result variable: nothing
    EXPECT_EQ(run(2), -1);                                  // a string result is refused
    EXPECT_EQ(s.reported(), 101140);
    EXPECT_STREQ(s.scope->variables.records[1002].strElements[0].get(), "x");
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(s.scope->variables.records[1000].intElements[0], 502);
    ASSERT_EQ(run(1), 0);
    EXPECT_EQ(s.scope->variables.records[1001].realElements[0], 502.0);
}

}  // namespace
