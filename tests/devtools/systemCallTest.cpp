// SYSTEM_CALL's functions other than the log and the tokeniser: the folder listing and its limit,
// the text lengths of function 23, the dialogs answered from the command line, the EDIT control,
// the registry store, the switches and timers, and the numbers that do nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "devtools/devtools.h"
#include "fs/fs.h"
#include "platform/platform.h"
#include "systemCallFixture.h"

namespace {

using namespace rtest;

// Variable numbers that the tests define; call() always sends the result to RESULT.
constexpr int RESULT = 1000, TEXTS = 1001, NUMBERS = 1002;

// Packs a variable number into the high 32 bits and an element into the low 32, e.g. ref(1001, 2)
// is (1001 << 32) | 2; P2 and P3 of function 23 take such values.
int64_t ref(int varNo, uint32_t element) { return (int64_t(varNo) << 32) | element; }

// Each call reloads a one-instruction script through reload(), so variables defined beforehand
// outlive every call.
struct FunctionTest : SystemCallTest {
    // One SYSTEM_CALL of `function` with the given extra arguments, result into RESULT.
    int call(int64_t function, std::vector<testsupport::DescSpec> args = {}) {
        // Inserting at the front twice leaves the function as argument 0 and the result as
        // argument 1, ahead of the caller's arguments.
        args.insert(args.begin(), arg(1, H(RESULT)));
        args.insert(args.begin(), arg(0, L(function)));
        // -100 keeps a failed load apart from the handler's own codes such as -1.
        if (reload({{116, args}}) != 0) return -100;
        return run(0);
    }
    const script::VariableRecord& var(int n) { return s.scope->variables.records[static_cast<size_t>(n)]; }
    // A null text element reads as "".
    std::string text(int n, int i = 0) { return var(n).strElements[i] ? var(n).strElements[i].get() : ""; }
    int64_t number(int n, int i = 0) { return var(n).intElements[i]; }
    // What the call printed to stderr (message boxes and dialogs of a run without a display).
    std::string printedBy(int64_t function, std::vector<testsupport::DescSpec> args = {}) {
        ::testing::internal::CaptureStderr();
        int rc = call(function, std::move(args));
        // The capture is ended before the EXPECT, so stderr is restored even when the call fails.
        std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 0) << function;
        return printed;
    }
};

// ---- 12 and 15 write only where scripts may write

TEST_F(FunctionTest, CopyAndWriteOnlyBelowTheAllowedFolders) {
    defineInts(RESULT, {1});
    testsupport::TempDir outside;
    // The game folder is the only allowed folder here, so every target outside it must be refused.
    fs::setOutsideFolders({s.scope->fs.gameFolder});
    s.scope.dir.write("data.bin", std::string("\x01\x02zz", 4));
    outside.write("victim", "keep");
    s.scope.dir.mkdir("sub");
    struct Case {
        const char* what;
        std::string target;                     // as the script names it
        std::string written;                    // where the bytes must land ("" nowhere)
    };
    const std::string game = s.scope.dir.path;
    // written "" means the bytes must land nowhere. A target named with "\" lands at the "/" path,
    // and a path that climbs out through ".." is refused like a direct one.
    const Case cases[] = {
        {"below the game folder", game + "/copy.bin", game + "/copy.bin"},
        {"a folder that exists, named with \"\\\"", game + "\\sub\\copy2.bin", game + "/sub/copy2.bin"},
        {"outside", outside.file("victim"), ""},
        {"out through ..", game + "/sub/../../" + outside.path.substr(outside.path.rfind('/') + 1) + "/victim", ""},
        {"a new file outside", outside.file("new.bin"), ""},
    };
    for (const Case& c : cases) {
        std::string target;                     // backslashes doubled for the literal
        // M's text is read as a script literal, where "\\" stands for one backslash, e.g.
        // game\sub\copy2.bin becomes game\\sub\\copy2.bin.
        for (char ch : c.target) target.append(ch == '\\' ? 2 : 1, ch);
        ASSERT_EQ(call(12, {arg(6, M("data.bin"), 3), arg(7, M(target), 3)}), 0) << c.what;
        if (!c.written.empty()) {
            EXPECT_EQ(testsupport::readFile(c.written), std::string("\x01\x02zz", 4)) << c.what;
        }
        ASSERT_EQ(call(15, {arg(6, M(target), 3), arg(7, M("line"), 3)}), 0) << c.what;
        if (!c.written.empty()) {
            EXPECT_EQ(testsupport::readFile(c.written), "line\r\n") << c.what;
        }
        EXPECT_EQ(s.reported(), 0) << c.what;
    }
    // After every case the outside file keeps its content, and new.bin was never made.
    EXPECT_EQ(testsupport::readFile(outside.file("victim")), "keep");
    EXPECT_EQ(platform::pathKind(outside.file("new.bin")), platform::PathKind::NONE);
    // a game file that cannot be found is the search's error
    EXPECT_EQ(call(12, {arg(6, M("missing.bin"), 3), arg(7, M(game + "/x.bin"), 3)}), -1);
    // A missing source makes the call return -1 and report 104060, and no target is created.
    EXPECT_EQ(s.reported(), 104060);
    EXPECT_EQ(platform::pathKind(game + "/x.bin"), platform::PathKind::NONE);
}

// ---- 21: the folder listing

TEST(FolderListing, Patterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // Matching ignores case, also for the ASCII part of a UTF-8 name. An empty pattern matches
    // everything, and "*.*" also matches a name without a dot.
    const Case cases[] = {
        {"a.png", "*.png", true},    {"A.PNG", "*.png", true},   {"a.png.bak", "*.png", false},
        {"a.pn", "*.png", false},    {"abc", "a?c", true},       {"ac", "a?c", false},
        {"abc", "*", true},          {"abc", "", true},          {"noext", "*.*", true},
        {"a.b", "*.*", true},        {"abc", "*b*", true},       {"abc", "*d*", false},
        {"aaab", "*a*a*b", true},    {"ab", "ab*", true},        {"ab", "abc", false},
        {"\xe6\x97\xa5.txt", "*.TXT", true},   {"", "*", true},  {"x", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(devtools::matchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

struct ListingTest : FunctionTest {
    void makeFiles(const std::string& folder, int count) {
        s.scope.dir.mkdir(folder);
        for (int i = 0; i < count; i++) {
            char name[32];
            // Five zero-padded digits, so the 8192nd file made (i = 8191) is f08191.txt.
            std::snprintf(name, sizeof name, "/f%05d.txt", i);
            s.scope.dir.write(folder + name, "");
        }
    }
    std::string list(const std::string& folder, const std::string& pattern = "*.txt") {
        return printedBy(21, {arg(2, B(1)), arg(6, M(folder), 3), arg(7, M(pattern), 3)});
    }
};

TEST_F(ListingTest, AtMost8192EntriesThenTheMessage) {
    defineInts(RESULT, {1});
    makeFiles("full", devtools::MAX_LISTING_ENTRIES);
    std::string printed = list("full");
    EXPECT_EQ(s.scope->input.fileListCount, 8192u);
    EXPECT_EQ(s.scope->input.fileList.back(), "f08191.txt");
    EXPECT_EQ(printed.find("zethra: message:"), std::string::npos) << printed;

    makeFiles("over", devtools::MAX_LISTING_ENTRIES + 1);
    printed = list("over");
    EXPECT_EQ(s.scope->input.fileListCount, 8192u);
    EXPECT_EQ(s.scope->input.fileList.back(), "f08191.txt");
    EXPECT_NE(printed.find("リストが 8192 個に達しました. 取得を中断します。"), std::string::npos) << printed;
}

TEST_F(ListingTest, FoldersEndWithSlashAndThePatternFilters) {
    defineInts(RESULT, {1});
    s.scope.dir.write("game/b.txt", "");
    s.scope.dir.write("game/a.png", "");
    s.scope.dir.write("game/sub.txt/inner", "");
    list("\\\\game\\\\");                           // "\game\" as scripts write it; below the game folder
    // *.txt drops a.png. The folder sub.txt matches and is listed with a trailing "/", and its
    // inner file is not listed.
    EXPECT_EQ(s.scope->input.fileList, (std::vector<std::string>{"b.txt", "sub.txt/"}));
    list("game", "");
    EXPECT_EQ(s.scope->input.fileList, (std::vector<std::string>{"a.png", "b.txt", "sub.txt/"}));
    // without P2 the folder is taken as the operating system sees it (absolute here)
    printedBy(21, {arg(6, M(s.scope.dir.file("game")), 3), arg(7, M("*.png"), 3)});
    EXPECT_EQ(s.scope->input.fileList, (std::vector<std::string>{"a.png"}));
    // The count is 0 afterwards, not the previous listing's.
    list("missing");                                // an absent folder empties the list
    EXPECT_EQ(s.scope->input.fileListCount, 0u);
}

// ---- 23: text lengths

TEST_F(FunctionTest, TextLengthsUpToTheFirstEmptyTextWithinBothVariables) {
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        uint32_t textStart;
        uint32_t numberCount, numberStart;
        std::vector<int64_t> numbers;           // after the call (-1: untouched)
        int64_t result;
    };
    // For each text from P2's element on, its length goes into the next number from P3's element
    // on. Writing stops after the first empty text (its 0 is written) or when either array ends,
    // and the result counts the non-empty texts. E.g. "ab", "c", "" gives 2, 1, 0 and result 2,
    // with elements 3 and 4 left at -1.
    const Case cases[] = {
        {"up to and including the empty one", {"ab", "c", "", "d"}, 0, 5, 0, {2, 1, 0, -1, -1}, 2},
        {"from a start element", {"ab", "c", "", "d"}, 1, 5, 0, {1, 0, -1, -1, -1}, 1},
        {"the text array ends first", {"ab", "cde"}, 0, 5, 0, {2, 3, -1, -1, -1}, 2},
        {"the number array ends first", {"ab", "c", "d", ""}, 0, 2, 0, {2, 1}, 2},
        {"into numbers from a start element", {"ab", "c", "d", ""}, 0, 3, 1, {-1, 2, 1}, 2},
        {"the first text is empty", {"", "x"}, 0, 2, 0, {0, -1}, 0},
        {"a start beyond the texts", {"a"}, 1, 2, 0, {-1, -1}, 0},
    };
    for (const Case& c : cases) {
        defineTexts(TEXTS, {static_cast<uint32_t>(c.texts.size())}, c.texts);
        defineInts(NUMBERS, {c.numberCount}, std::vector<int64_t>(c.numberCount, -1));
        // -7 would stay if the call did not write the result.
        defineInts(RESULT, {1}, {-7});
        ASSERT_EQ(call(23, {arg(2, L(ref(TEXTS, c.textStart))), arg(3, L(ref(NUMBERS, c.numberStart)))}), 0) << c.what;
        for (uint32_t i = 0; i < c.numberCount; i++) EXPECT_EQ(number(NUMBERS, int(i)), c.numbers[i]) << c.what << " " << i;
        EXPECT_EQ(number(RESULT), c.result) << c.what;
    }
    // Reals take the lengths too: TEXTS still holds the last case's {"a"}, so element 0 becomes
    // 1.0.
    defineReals(NUMBERS, {2});
    ASSERT_EQ(call(23, {arg(2, L(ref(TEXTS, 0))), arg(3, L(ref(NUMBERS, 0)))}), 0);
    EXPECT_EQ(var(NUMBERS).realElements[0], 1.0);
    // Each wrong reference below, wrong kind or variable 5 in either position, returns -1 with
    // code 101140.
    EXPECT_EQ(call(23, {arg(2, L(ref(NUMBERS, 0))), arg(3, L(ref(NUMBERS, 0)))}), -1);   // texts must be texts
    EXPECT_EQ(s.reported(), 101140);
    EXPECT_EQ(call(23, {arg(2, L(ref(TEXTS, 0))), arg(3, L(ref(TEXTS, 0)))}), -1);       // numbers must be numbers
    EXPECT_EQ(s.reported(), 101140);
    EXPECT_EQ(call(23, {arg(2, L(ref(TEXTS, 0))), arg(3, L(ref(5, 0)))}), -1);           // ... of a user variable
    EXPECT_EQ(s.reported(), 101140);
    EXPECT_EQ(call(23, {arg(2, L(ref(5, 0))), arg(3, L(ref(NUMBERS, 0)))}), -1);
    EXPECT_EQ(s.reported(), 101140);
}

// ---- messages and numbers that do nothing

TEST_F(FunctionTest, MessagesAndNumbersWithoutAFunction) {
    // None of these functions writes the result, so it must stay -7.
    defineInts(RESULT, {1}, {-7});
    struct Case {
        int64_t function;
        const char* printed;                    // nullptr: nothing
    };
    // 2 shows S1 in a message box, and 10, 30 and 31 show a fixed message naming their number. The
    // function is compared on all 64 bits, so 2 or 10 with bit 32 set does nothing.
    const Case cases[] = {
        {2, "zethra: message: : = shown -> OK"},
        {10, "zethra: message: : COM:10 Deleted. -> OK"},
        {30, "zethra: message: : COM:30 Deleted. -> OK"},
        {31, "zethra: message: : COM:31 Deleted. -> OK"},
        {0, nullptr}, {3, nullptr}, {29, nullptr}, {21032, nullptr},
        {(int64_t(1) << 32) | 2, nullptr},    // beyond 32 bits
        {(int64_t(1) << 32) | 10, nullptr},
    };
    for (const Case& c : cases) {
        // A printed line holds more than the case's text, so only a find is checked.
        std::string printed = printedBy(c.function, {arg(6, M("shown"), 3)});
        if (c.printed) EXPECT_NE(printed.find(c.printed), std::string::npos) << c.function << ": " << printed;
        else EXPECT_EQ(printed, "") << c.function;
        EXPECT_EQ(number(RESULT), -7) << c.function;
    }
}

// ---- dialogs, answered from the command line

TEST_F(FunctionTest, DialogsTakeTheCommandLineAnswers) {
    defineTexts(RESULT, {1}, {"before"});
    struct Case {
        int64_t function;
        std::vector<std::string> answers;
        std::string s1;
        std::string result;
        const char* printed;
    };
    // A path answer comes back with "/" turned to "\". "cancel" gives "", "ok" takes S1 as it
    // stands, and no answer left counts as a cancel.
    const Case cases[] = {
        {25, {"/tmp/shot.bmp"}, "shot.bmp", "\\tmp\\shot.bmp", "dialog: save file: 保存する場所を指定してください。: shot.bmp -> /tmp/shot.bmp"},
        {26, {"cancel"}, "a.png", "", "-> Cancel"},
        {26, {"ok"}, "a.png", "a.png", "-> a.png"},
        {26, {}, "a.png", "", "-> Cancel"},    // nothing to answer with: cancelled
        {21000, {"/home/u/pictures"}, "Where?", "\\home\\u\\pictures", "dialog: choose folder: Where?"},
        {21000, {}, "Where?", "", "-> Cancel"},
    };
    for (const Case& c : cases) {
        // Resetting nextAnswer makes each case read from its own first answer.
        s.scope->platform.answers = c.answers;
        s.scope->platform.nextAnswer = 0;
        std::string printed = printedBy(c.function, {arg(6, M(c.s1), 3)});
        EXPECT_EQ(text(RESULT), c.result) << c.function;
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    }
    // a path longer than the 520 bytes a dialog hands back is cut there
    s.scope->platform.answers = {std::string(1, '/').append(600, 'p')};
    s.scope->platform.nextAnswer = 0;
    printedBy(25);
    EXPECT_EQ(text(RESULT), std::string(1, '\\').append(519, 'p'));
    s.scope->platform.answers = {std::string(1, '/').append(519, 'p')};
    s.scope->platform.nextAnswer = 0;
    printedBy(25);
    EXPECT_EQ(text(RESULT), std::string(1, '\\').append(519, 'p'));
}

TEST_F(FunctionTest, TextDialogAndItsText) {
    defineInts(RESULT, {1});
    defineTexts(TEXTS, {1});
    struct Case {
        std::vector<std::string> answers;
        int64_t result;
        std::string textAfter;                  // what 10205 reads afterwards
    };
    // 10201 returns 1 on OK and 0 on cancel, and 10205 reads the dialog's text afterwards. A
    // cancel keeps the previous text, and a 300-byte answer is cut to 256.
    const Case cases[] = {
        {{"typed"}, 1, "typed"},
        {{"cancel"}, 0, "typed"},               // a cancelled dialog keeps the last text
        {{"ok"}, 1, "prefilled"},
        {{}, 1, "prefilled"},
        {{std::string(300, 'x')}, 1, std::string(256, 'x')},   // 256 bytes at most
        {{std::string(256, 'y')}, 1, std::string(256, 'y')},
    };
    for (const Case& c : cases) {
        s.scope->platform.answers = c.answers;
        s.scope->platform.nextAnswer = 0;
        printedBy(10201, {arg(6, M("prefilled"), 3)});
        EXPECT_EQ(number(RESULT), c.result);
        ASSERT_EQ(reload({{116, {arg(0, I(10205)), arg(1, H(TEXTS))}}}), 0);
        ASSERT_EQ(run(0), 0);
        EXPECT_EQ(text(TEXTS), c.textAfter);
    }
}

// ---- the EDIT control: its text round-trips; without a control it reads empty

TEST_F(FunctionTest, EditControlText) {
    defineTexts(RESULT, {1}, {"old"});
    const devtools::DevState& d = s.scope->dev;
    // With no control, 10105 returns "" in place of "old", and 10104 changes nothing.
    ASSERT_EQ(call(10105), 0);
    EXPECT_EQ(text(RESULT), "");
    ASSERT_EQ(call(10104, {arg(6, M("ignored"), 3)}), 0);   // no control yet
    EXPECT_FALSE(d.editOpen);
    // Each argument packs two values, high 32 bits and low 32 bits: (20 << 32) | 10 gives y 20 and
    // x 10, and (24 << 32) | 200 gives height 24 and width 200.
    ASSERT_EQ(call(10102, {arg(2, L((int64_t(20) << 32) | 10)), arg(3, L((int64_t(24) << 32) | 200)),
                           arg(6, M("first"), 3)}), 0);
    EXPECT_TRUE(d.editOpen);
    EXPECT_EQ(d.editX, 10);
    EXPECT_EQ(d.editY, 20);
    EXPECT_EQ(d.editWidth, 200);
    EXPECT_EQ(d.editHeight, 24);
    ASSERT_EQ(call(10105), 0);
    EXPECT_EQ(text(RESULT), "first");
    // 257 bytes are set, and 256 of them are read back.
    ASSERT_EQ(call(10104, {arg(6, M(std::string(257, 'z')), 3)}), 0);
    ASSERT_EQ(call(10105), 0);
    EXPECT_EQ(text(RESULT), std::string(256, 'z'));
    ASSERT_EQ(call(20005), 0);
    EXPECT_TRUE(d.editFocused);
    ASSERT_EQ(call(20006), 0);
    EXPECT_FALSE(d.editFocused);
    ASSERT_EQ(call(20005), 0);
    // Closing also drops focus, so the text reads empty again and 20005 cannot focus.
    ASSERT_EQ(call(10103), 0);
    EXPECT_FALSE(d.editOpen);
    EXPECT_FALSE(d.editFocused);
    ASSERT_EQ(call(10105), 0);
    EXPECT_EQ(text(RESULT), "");
    ASSERT_EQ(call(20005), 0);                     // no control: no focus
    EXPECT_FALSE(d.editFocused);
}

// ---- switches, timers and answers

TEST_F(FunctionTest, SwitchesSetAndClear) {
    defineInts(RESULT, {1});
    struct Case {
        int64_t set, clear;
        // A pointer to member, so each case names the HostState byte that its pair of functions
        // sets to 1 and 0.
        uint8_t core::HostState::*field;
    };
    const Case cases[] = {
        {27, 28, &core::HostState::overlayMovieKeepsDrawing},
        {80, 81, &core::HostState::gpuCapture},
        {20011, 20012, &core::HostState::inactivePauseEndsEarly},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(call(c.set), 0);
        EXPECT_EQ(s.scope->host.*c.field, 1) << c.set;
        ASSERT_EQ(call(c.clear), 0);
        EXPECT_EQ(s.scope->host.*c.field, 0) << c.clear;
    }
}

TEST_F(FunctionTest, PausedTimersStandAndOnlyThoseResume) {
    defineInts(RESULT, {1});
    s.scope->platform.clock.virtualMode = true;
    s.scope->platform.clock.virtualNow = 1000;
    // Every timer starts at 1000 and runs; timer 3 is then switched off as the game would do it.
    for (core::GameTimer& t : s.scope->host.display.timers) t = core::GameTimer{1000, 1, 0};
    s.scope->host.display.timers[3] = core::GameTimer{1000, 0, 1000};   // switched off by the game itself
    s.scope->platform.clock.virtualNow = 1500;
    // Paused at 1500, 500 ms in. At 4500 timers 0 to 2 still show 500, and resumed there, they
    // show 1000 at 5000.
    ASSERT_EQ(call(20013), 0);
    s.scope->platform.clock.virtualNow = 4500;
    for (int t = 0; t < 3; t++) EXPECT_EQ(core::gameTimerElapsed(s.scope->host, t, 4500), 500u) << t;
    ASSERT_EQ(call(20014), 0);
    s.scope->platform.clock.virtualNow = 5000;
    for (int t = 0; t < 3; t++) EXPECT_EQ(core::gameTimerElapsed(s.scope->host, t, 5000), 1000u) << t;
    // Timer 3 was not running when the pause came, so resuming leaves it off; a second 20014
    // changes nothing.
    EXPECT_EQ(s.scope->host.display.timers[3].running, 0);   // 20014 leaves the game's own switch
    ASSERT_EQ(call(20014), 0);                                // nothing paused any more
    EXPECT_EQ(s.scope->host.display.timers[3].running, 0);
}

TEST_F(FunctionTest, Answers) {
    defineInts(RESULT, {1}, {-7});
    s.scope->config.cpuBilinearScaling = 0;
    // 20021 returns the configuration's cpuBilinearScaling as it stands.
    ASSERT_EQ(call(20021), 0);
    EXPECT_EQ(number(RESULT), 0);
    s.scope->config.cpuBilinearScaling = 1;
    ASSERT_EQ(call(20021), 0);
    EXPECT_EQ(number(RESULT), 1);
    ASSERT_EQ(call(38), 0);
    EXPECT_EQ(number(RESULT), platform::runsAsAdministrator() ? 1 : 0);
    // 34 returns the free space of S1's folder, as platform::freeDiskSpace gives it, and 0 for a
    // folder that does not exist.
    ASSERT_EQ(call(34, {arg(6, M(s.scope.dir.path), 3)}), 0);
    EXPECT_GT(number(RESULT), 0);
    EXPECT_EQ(number(RESULT), platform::freeDiskSpace(s.scope.dir.path));
    ASSERT_EQ(call(34, {arg(6, M(s.scope.dir.file("missing/folder")), 3)}), 0);
    EXPECT_EQ(number(RESULT), 0);
    defineTexts(RESULT, {1});
    // RESULT is a text here; 21031 returns its path with backslashes.
    ASSERT_EQ(call(21031), 0);
    EXPECT_EQ(text(RESULT), "\\usr\\share");
}

// ---- the registry store: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are prefixes of its keys

TEST_F(FunctionTest, RegistryDeletions) {
    defineInts(RESULT, {1});
    testsupport::TempDir config;
    const std::string saved = platform::environmentValue("XDG_CONFIG_HOME");
    // Points the store at a temporary folder; the old value goes back at the end.
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    // The same key under both roots, each with the values Volume and Other.
    const std::string user = "HKEY_CURRENT_USER\\Software\\Maker", machine = "HKEY_LOCAL_MACHINE\\Software\\Maker";
    for (const std::string& key : {user, machine}) {
        ASSERT_EQ(platform::registryWrite(key, "Volume", "1"), 0);
        ASSERT_EQ(platform::registryWrite(key, "Other", "2"), 0);
    }
    std::string out;
    ASSERT_EQ(call(36, {arg(6, M("Software\\\\Maker"), 3), arg(7, M("Volume"), 3)}), 0);
    EXPECT_EQ(platform::registryRead(machine, "Volume", out), -ENOENT);
    EXPECT_EQ(platform::registryRead(machine, "Other", out), 0);
    EXPECT_EQ(platform::registryRead(user, "Volume", out), 0);
    ASSERT_EQ(call(37, {arg(6, M("Software\\\\Maker"), 3)}), 0);
    EXPECT_EQ(platform::registryRead(machine, "Other", out), -ENOENT);
    EXPECT_EQ(platform::registryRead(user, "Other", out), 0);
    // 33 works under the user root: naming Volume removes the key with it, so Other goes too.
    ASSERT_EQ(call(33, {arg(6, M("Software\\\\Maker"), 3), arg(7, M("Volume"), 3)}), 0);
    EXPECT_EQ(platform::registryRead(user, "Volume", out), -ENOENT);
    EXPECT_EQ(platform::registryRead(user, "Other", out), -ENOENT);   // then the key went
    // Deleting a key that is already gone returns 0 and reports nothing.
    ASSERT_EQ(call(33, {arg(6, M("Software\\\\Maker"), 3)}), 0);       // already gone: silent
    EXPECT_EQ(s.reported(), 0);
    if (saved.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
