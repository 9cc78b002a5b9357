// The error dialog's "Edit" in development mode: the script opens at the error's line in the
// desktop's default text editor, with that editor's arguments, the path always one argument.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "devtools/devtools.h"
#include "platform/platform.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

TEST(Editor, ArgumentsByEditor) {
    const std::string p = "/games/my game/main.zs";
    const struct {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {"sakura.exe", {p, "-Y=120"}},
        {"C:\\Program Files\\sakura\\SAKURA.EXE", {p, "-Y=120"}},   // a Windows path, any letter case
        {"apsaly.exe", {"/j120", p}},
        {"EmEditor.exe", {p, "/l", "120"}},
        {"JmEdit2.exe", {p + "/120"}},
        {"MIW.exe", {p + "+120"}},
        {"QXW32.exe", {"-J120", p}},
        {"TeraPad.exe", {"/jl=120", p}},
        {"hidemaru.exe", {"/j120", p}},
        {"/usr/bin/code", {"-g", p + ":120"}},
        {"gedit", {"+120", p}},
        {"kate", {"-l", "120", p}},
        {"vim", {"+120", p}},
        {"notepad++.exe", {p}},             // not in the table: the path alone
        {"sakura", {p}},                    // the name must match whole
        {"sublime_text", {p + ":120"}},
    };
    for (const auto& c : cases) EXPECT_EQ(devtools::editorArguments(c.program, p, 120), c.args) << c.program;
}

// Sets an environment variable for this test and puts the old value back afterwards.
struct ScopedEnvironment {
    std::string name;
    std::string old;
    bool had;
    ScopedEnvironment(const char* n, const std::string& value) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        if (had) old = v;
        setenv(n, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// A development-mode game stops on an error at line 3 of a script whose name has a space and a
// semicolon; "Edit" starts the desktop's text editor (here a stand-in named sakura.exe that writes
// its arguments, one per line) with the script's path as one argument and the line.
TEST(Editor, EditOpensTheScriptAtTheErrorLine) {
    testsupport::TempDir game, home, runtime, logs;
    game.write("project.ini", "title = Edit\nwidth = 320\nheight = 240\ndevelopmentMode = 1\n");
    game.write("main.zs", "SYSTEM_START:\n    call fail()\n    EXIT\n");
    const std::string script = "a b;touch x.zs";
    game.write(script, "fail:\n    var int n = 0\n    CG_LAYER name=\"missing\" x=1\n    return\n");
    std::string errors;
    ASSERT_EQ(ztcom::compileProject(game.path, game.path, ztcom::Options(), errors), 0) << errors;

    const std::string editor = home.file("bin/sakura.exe");
    home.write("bin/sakura.exe", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
                                 "mv \"$0.args.tmp\" \"$0.args\"\n");
    ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
    home.write("config/mimeapps.list", "[Default Applications]\ntext/plain=missing.desktop;stand-in.desktop;\n");
    home.write("data/applications/stand-in.desktop",
               "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=\"" + editor + "\" %F\n");
    ScopedEnvironment config("XDG_CONFIG_HOME", home.file("config"));
    ScopedEnvironment data("XDG_DATA_HOME", home.file("data"));
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", home.file("none"));
    ScopedEnvironment configDirs("XDG_CONFIG_DIRS", home.file("none"));
    ASSERT_EQ(platform::defaultProgramFor("text/plain"), editor);

    const int status = testsupport::runProgramAndWait(
        {ZETHRA_BINARY, "--headless", "--virtual-clock", "--game", game.path, "--frames", "5", "--answer", "edit",
         "--answer", "exit"},
        runtime.path, logs.file("err.txt"));
    const std::string err = testsupport::readFile(logs.file("err.txt"));
    EXPECT_NE(status, 0) << err;
    EXPECT_NE(err.find("error 101230"), std::string::npos) << err;
    // the editor runs on its own; its arguments appear once it has written them
    std::string args;
    for (int i = 0; i < 1000 && args.empty(); i++) {
        args = testsupport::readFile(editor + ".args");
        if (args.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(args, game.file(script) + "\n-Y=3\n") << err;
    EXPECT_EQ(platform::pathKind(game.file("x")), platform::PathKind::NONE);
}

}  // namespace
