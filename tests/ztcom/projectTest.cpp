// The whole compiler on folders: the settings file, reading the source folder, writing ztbin/
// and zethra.ini, the command line, and the example game.
#include <gtest/gtest.h>

#include "support/testSupport.h"
#include "ztcom/ztcomTestSupport.h"

namespace {

using namespace ztcomtest;
using testsupport::TempDir;
using testsupport::readFile;

// Builds the examples path from ZETHRA_SOURCE_DIR, so the example game is read from the source
// tree.
std::string examplesFolder() {
    return std::string(ZETHRA_SOURCE_DIR) + "/examples";
}

// There is one line per key. The width line ends in "\r\n", so the carriage return must be dropped
// from the value. The non-ASCII title text must come back exactly as written.
TEST(Settings, EveryKeyIsRead) {
    ztcom::Settings s;
    std::string errors;
    const char* text =
        "# comment\n"
        "title = 題名 of the game\n"
        "width = 1024\r\n"
        "height = 768\n"
        "gameId = My Game 1\n"
        "showAtStart = 0\n"
        "imageExtensions = webp, png .jpg\n"
        "soundExtensions = wav\n"
        "threadedFrameLoop = 1\n"
        "developmentMode = 1\n"
        "sound = 0\n"
        "resizable = 1\n"
        "borderless = 1\n"
        "looseOverrideUnpacked = 1\n"
        "looseOverridePackaged = 1\n"
        "projectValue = 4294967295\n";
    // parseSettings returns 0 on success and -1 on failure, with its messages in errors; the test
    // prints them when it fails.
    ASSERT_EQ(ztcom::parseSettings(text, "project.ini", s, errors), 0) << errors;
    EXPECT_EQ(s.title, "題名 of the game");
    EXPECT_EQ(s.width, 1024);
    EXPECT_EQ(s.height, 768);
    EXPECT_EQ(s.gameId, "My Game 1");
    EXPECT_EQ(s.showAtStart, 0);
    // The extension list may be split by a comma, a space or a leading dot: "webp, png .jpg" gives
    // 6, 1, 3 in the order written, and the other four of the seven slots stay 0.
    EXPECT_EQ(std::vector<uint8_t>(s.imageExtensionOrder, s.imageExtensionOrder + 7), (std::vector<uint8_t>{6, 1, 3, 0, 0, 0, 0}));
    EXPECT_EQ(s.soundExtensionOrder[0], 2);
    EXPECT_EQ(s.soundExtensionOrder[1], 0);
    // Each of the six flags was set to 1, so their sum is 6 only if every one of them was read.
    EXPECT_EQ(s.threadedFrameLoop + s.developmentMode + s.resizable + s.borderless + s.looseOverrideUnpacked + s.looseOverridePackaged, 6);
    EXPECT_EQ(s.sound, 0);
    // 4294967295 is the largest uint32_t, so the full unsigned range is accepted; the error cases
    // show that -1 is refused.
    EXPECT_EQ(s.projectValue, 4294967295u);
    ztcom::Settings screen;
    // A size of 0 by 0 is accepted, although the error cases hold other values to 128..8192 x
    // 16..8192.
    EXPECT_EQ(ztcom::parseSettings("width = 0\nheight = 0\n", "p", screen, errors), 0) << errors;
    ztcom::Settings smallest;
    // The smallest size inside the range, 128 x 16, is accepted.
    EXPECT_EQ(ztcom::parseSettings("width = 128\nheight = 16\n", "p", smallest, errors), 0) << errors;
}

// Each message is found as a substring, so a case needs only its distinctive part; most carry
// "p.ini:line:" from the file name passed to parseSettings.
TEST(Settings, ErrorsNameTheLine) {
    struct Case {
        std::string text, message;
    };
    // width = 127 passes the value check on its own line but fails the combined size check, whose
    // message has no line prefix, while 8193 fails as a bad value on its line. The codePage cases
    // show that the title is checked against the code page of the whole file even when codePage
    // comes after it.
    const Case cases[] = {
        {"title\n", "p.ini:1: expected key = value"},
        {"\nwidht = 3\n", "p.ini:2: unknown setting 'widht'"},
        {"sound = 2\n", "p.ini:1: bad value for sound"},
        {"width = x\n", "p.ini:1: bad value for width"},
        {"width = 127\nheight = 16\n", "the game size must be 128..8192 x 16..8192"},
        {"width = 8193\n", "p.ini:1: bad value for width"},
        {"height = 15\n", "the game size must be"},
        {"gameId =\n", "p.ini:1: bad value for gameId"},
        {"gameId = caf\xC3\xA9\n", "p.ini:1: bad value for gameId"},
        {"imageExtensions = png tiff\n", "p.ini:1: bad value for imageExtensions"},
        {"imageExtensions = png png\n", "p.ini:1: bad value for imageExtensions"},
        {"soundExtensions = ogg wav ogg\n", "p.ini:1: bad value for soundExtensions"},
        {"projectValue = -1\n", "p.ini:1: bad value for projectValue"},
        {"title = " + std::string(126, 'x') + "題名\n", "p.ini:1: the title is longer than 128 bytes"},
        {"title = \xF0\x9F\x98\x80\n", "p.ini:1: the title cannot be written in the game code page: '\xF0\x9F\x98\x80' (U+1F600) is not in code page 936"},
        // the title is checked in the code page of the whole file, wherever codePage stands
        {"title = \xE3\x81\x82\xED\x95\x9C\ncodePage = 932\n", "p.ini:1: the title cannot be written in the game code page: '\xED\x95\x9C' (U+D55C) is not in code page 932"},
        {"codePage = 950\n", "p.ini:1: codePage must be 936 (the default, GBK) or 932 (Shift-JIS), not 950"},
        {"codePage = 65001\n", "p.ini:1: codePage must be 936 (the default, GBK) or 932 (Shift-JIS), not 65001"},
        {"codePage = gbk\n", "p.ini:1: bad value for codePage"},
    };
    for (const Case& tc : cases) {
        ztcom::Settings s;
        std::string errors;
        // Every case must fail with -1. A fresh Settings and errors for each case keep one case's
        // messages out of the next.
        EXPECT_EQ(ztcom::parseSettings(tc.text, "p.ini", s, errors), -1) << tc.text;
        EXPECT_NE(errors.find(tc.message), std::string::npos) << tc.text << "\n" << errors;
    }
    ztcom::Settings s;
    std::string errors;
    // Exactly 128 single-byte characters is accepted, so the title limit is inclusive.
    EXPECT_EQ(ztcom::parseSettings("title = " + std::string(128, 'x') + "\n", "p.ini", s, errors), 0) << errors;
}

// Two temporary folders, one for the sources and one for the output. script() is only a named
// write into the source folder.
struct ProjectDir {
    TempDir src, out;
    void script(const std::string& name, const std::string& text) { src.write(name, text); }
    // Default Options mean no identifier is given on the command side; a later test shows the
    // compiler then writes gameId = ZETHRA.
    int compile(std::string& errors, const ztcom::Options& options = {}) {
        return ztcom::compileProject(src.path, out.path, options, errors);
    }
};

TEST(Project, CompilesAFolderIntoZtbinAndZethraIni) {
    ProjectDir p;
    // The settings file next to the scripts names the game identifier that goes into zethra.ini.
    p.src.write("project.ini", "title = Test\ngameId = TESTGAME\n");
    p.script("main.zs", "SYSTEM_START:\n  call start_b\n  EXIT\n");
    p.script("sub/b.zs", "start_b:\n  return\n");
    // Files under ztbin/, under a folder whose name starts with a dot, or without the .zs ending
    // must be left out of the compile.
    p.script("ztbin/ignored.zs", "this is not compiled\n");
    p.script(".hidden/ignored.zs", "neither is this\n");
    p.script("notes.txt", "not a script\n");
    // An existing zethra.ini in the output: its comment and other keys must survive, and only the
    // gameId line changes.
    p.out.write("zethra.ini", "# mine\nrunWhileInactive = 0\ngameId = OLD\n");
    std::string errors;
    ASSERT_EQ(p.compile(errors), 0) << errors;
    // The two compiled scripts become ztt00000 and ztt00001. ztt00002 must be absent, which shows
    // there is one numbered file per script.
    for (const char* name : {"ztc.zbn", "zte.zbn", "ztt.zbn", "ztt_list.zbn", "ztl.zbn", "ztcfg.zbn", "ztv.zbn", "ztt00000.zbn", "ztt00001.zbn"})
        EXPECT_FALSE(readFile(p.out.file(std::string("ztbin/") + name)).empty()) << name;
    EXPECT_TRUE(readFile(p.out.file("ztbin/ztt00002.zbn")).empty());
    // The line order and the comment are kept, and OLD becomes TESTGAME from project.ini.
    EXPECT_EQ(readFile(p.out.file("zethra.ini")), "# mine\nrunWhileInactive = 0\ngameId = TESTGAME\n");
    std::string list = readFile(p.out.file("ztbin/ztt_list.zbn"));
    // The script list records each source path relative to the source folder, with its subfolder
    // kept.
    EXPECT_NE(list.find("sub/b.zs"), std::string::npos);
    // The script is scrambled with the key of TESTGAME: the disassembler reads it back through zethra.ini.
    std::string listing, derrors;
    ASSERT_EQ(ztcom::disassemble(p.out.path, {}, listing, derrors), 0) << derrors;
    // The call statement in main.zs comes out as a GOSUB that names its label.
    EXPECT_NE(listing.find("GOSUB label=\"start_b\""), std::string::npos) << listing;
}

// Compiles twice into the same output folder: once with no identifier anywhere, then with the
// identifier given in Options.
TEST(Project, TheCommandLineIdentifierWinsAndChangesTheScriptBytes) {
    ProjectDir p;
    p.script("main.zs", "SYSTEM_START:\n  EXIT\n");
    std::string errors;
    ASSERT_EQ(p.compile(errors), 0) << errors;
    std::string withDefault = readFile(p.out.file("ztbin/ztt00000.zbn"));
    // With no project.ini and no option, zethra.ini holds only the default identifier.
    EXPECT_EQ(readFile(p.out.file("zethra.ini")), "gameId = ZETHRA\n");
    ztcom::Options options;
    options.gameId = "OTHER";
    ASSERT_EQ(p.compile(errors, options), 0) << errors;
    std::string withOther = readFile(p.out.file("ztbin/ztt00000.zbn"));
    EXPECT_EQ(readFile(p.out.file("zethra.ini")), "gameId = OTHER\n");
    // Another identifier changes the script bytes but not their length. The first 32 bytes match
    // in both files, so that leading part is not scrambled with the key.
    ASSERT_EQ(withDefault.size(), withOther.size());
    EXPECT_NE(withDefault, withOther);
    EXPECT_EQ(withDefault.substr(0, 32), withOther.substr(0, 32));
    // 256 characters is too long for a game identifier; the compile fails with a message that
    // names it.
    options.gameId = std::string(256, 'x');
    EXPECT_EQ(p.compile(errors, options), -1);
    EXPECT_NE(errors.find("game identifier"), std::string::npos);
}

// A later compile with fewer numbered outputs must remove stale numbered script files but leave
// other files in ztbin alone.
TEST(Project, ScriptsOfAnEarlierLongerProjectAreRemoved) {
    ProjectDir p;
    p.script("a.zs", "SYSTEM_START:\n  EXIT\n");
    p.script("b.zs", "b:\n  EXIT\n");
    std::string errors;
    ASSERT_EQ(p.compile(errors), 0) << errors;
    EXPECT_FALSE(readFile(p.out.file("ztbin/ztt00001.zbn")).empty());
    // Plants a numbered file that no current script produces, and a file whose name is not a
    // script file name.
    p.out.write("ztbin/ztt00007.zbn", "stale");
    p.out.write("ztbin/keep.txt", "other");
    // b.zs is emptied but kept. An empty .zs file still counts as a script and still gets its
    // numbered output.
    p.src.write("b.zs", "");
    ASSERT_EQ(ztcom::compileProject(p.src.path, p.out.path, {}, errors), 0) << errors;
    EXPECT_FALSE(readFile(p.out.file("ztbin/ztt00001.zbn")).empty());   // b.zs is still a script
    // ztt00007 is gone after the second compile, while keep.txt keeps its contents.
    EXPECT_TRUE(readFile(p.out.file("ztbin/ztt00007.zbn")).empty());
    EXPECT_EQ(readFile(p.out.file("ztbin/keep.txt")), "other");
}

// A compile error must leave the output folder untouched: no header and no zethra.ini.
TEST(Project, AnErrorWritesNothing) {
    ProjectDir p;
    p.script("main.zs", "SYSTEM_START:\n  EXIT\n  bogus\n");
    std::string errors;
    EXPECT_EQ(p.compile(errors), -1);
    EXPECT_EQ(errors, p.src.path + "/main.zs:3: unknown command 'bogus'\n");
    EXPECT_TRUE(readFile(p.out.file("ztbin/ztt.zbn")).empty());
    EXPECT_TRUE(readFile(p.out.file("zethra.ini")).empty());
}

// Each folder problem makes compileProject return -1 with a message. errors is cleared between
// checks, so each find sees only the latest call's text.
TEST(Project, FolderProblemsAreReported) {
    TempDir empty;
    std::string errors;
    // An empty folder, used as both source and output, has no .zs files.
    EXPECT_EQ(ztcom::compileProject(empty.path, empty.path, {}, errors), -1);
    EXPECT_NE(errors.find("no script files"), std::string::npos) << errors;
    errors.clear();
    EXPECT_EQ(ztcom::compileProject(empty.path + "/missing", empty.path, {}, errors), -1);
    EXPECT_NE(errors.find("not a folder"), std::string::npos) << errors;
    ProjectDir p;
    // A settings error stops the compile, and its message uses the full path of project.ini.
    p.src.write("project.ini", "width = 5\n");
    p.script("main.zs", "SYSTEM_START:\n  EXIT\n");
    errors.clear();
    EXPECT_EQ(p.compile(errors), -1);
    EXPECT_NE(errors.find(p.src.path + "/project.ini:1: "), std::string::npos) << errors;
    errors.clear();
    // The size is valid now, so the only problem left is the output path, whose parent folder does
    // not exist; missing parents are not created.
    p.src.write("project.ini", "width = 0\nheight = 0\n");
    EXPECT_EQ(ztcom::compileProject(p.src.path, p.out.path + "/no/such/parent", {}, errors), -1);
    EXPECT_NE(errors.find("cannot create the folder"), std::string::npos) << errors;
}

TEST(Project, TheHelloExampleCompiles) {
    TempDir out;
    std::string stdoutText, stderrText;
    // Runs the command-line entry point in the same process, with stdout and stderr captured into
    // strings.
    int status = ztcom::runCommandLine({examplesFolder() + "/hello", "-o", out.path}, stdoutText, stderrText);
    ASSERT_EQ(status, 0) << stderrText;
    EXPECT_EQ(stderrText, "");
    std::string header = readFile(out.file("ztbin/ztt.zbn"));
    ASSERT_EQ(header.size(), 20u);          // with the key check
    // zethra.ini gets only the gameId line.
    EXPECT_EQ(readFile(out.file("zethra.ini")), "gameId = ZETHRA\n");
    std::string listing;
    // --disassemble takes the output folder and prints the listing to stdout.
    ASSERT_EQ(ztcom::runCommandLine({"--disassemble", out.path}, listing, stderrText), 0) << stderrText;
    EXPECT_NE(listing.find("SYSTEM_START"), std::string::npos);
    // The listing must show the start label, a SYSTEM_CALL with function 52, and the EXIT.
    EXPECT_NE(listing.find("SYSTEM_CALL function=52"), std::string::npos) << listing;
    EXPECT_NE(listing.find("EXIT"), std::string::npos);
}

// Status 2 is a malformed command line, 1 is a failure to read or compile, and 0 is success. inErr
// only needs to appear somewhere in stderr.
TEST(CommandLine, StatusAndMessages) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* inErr;
    };
    // --postfix is accepted only together with --disassemble. A missing source folder gives 1, not
    // 2, because the command line itself was well formed.
    const Case cases[] = {
        {{}, 2, "usage: ztcom SRC"},
        {{"-o"}, 2, "-o needs a value"},
        {{"a", "b"}, 2, "more than one source folder"},
        {{"--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"a", "--postfix"}, 2, "--postfix belongs to --disassemble"},
        {{"/nonexistent/folder"}, 1, "/nonexistent/folder: not a folder"},
        {{"--disassemble", "/nonexistent/folder"}, 1, "no such file or folder"},
    };
    for (const Case& tc : cases) {
        std::string out, err;
        EXPECT_EQ(ztcom::runCommandLine(tc.args, out, err), tc.status) << err;
        EXPECT_NE(err.find(tc.inErr), std::string::npos) << err;
    }
    std::string out, err;
    // --help succeeds and writes its usage text to stdout.
    EXPECT_EQ(ztcom::runCommandLine({"--help"}, out, err), 0);
    EXPECT_NE(out.find("usage"), std::string::npos);
}

// Without -o the output goes into the source folder itself, so ztbin/ and zethra.ini appear beside
// main.zs.
TEST(CommandLine, CompilesIntoTheSourceFolderByDefault) {
    TempDir src;
    src.write("main.zs", "SYSTEM_START:\n  EXIT\n");
    std::string out, err;
    // --game-id sets the identifier that is written to zethra.ini.
    ASSERT_EQ(ztcom::runCommandLine({src.path, "--game-id", "X"}, out, err), 0) << err;
    EXPECT_FALSE(readFile(src.file("ztbin/ztt00000.zbn")).empty());
    EXPECT_EQ(readFile(src.file("zethra.ini")), "gameId = X\n");
    // Compiling again reads the folder without its ztbin.
    ASSERT_EQ(ztcom::runCommandLine({src.path}, out, err), 0) << err;
}

}  // namespace
