// The "Edit" button of the error dialog in development mode: the script the error names opens at
// its line in the desktop's default text editor, with the arguments that editor takes for a line.
// The editor starts without a shell; the script's path is always one argument of its own.
#include <cctype>
#include <string>
#include <vector>

#include "core/engine.h"
#include "devtools/devtools.h"
#include "platform/platform.h"

namespace devtools {

namespace {

// How an editor takes the path P and the line N; each entry is one argument.
enum class LineForm {
    PATH_ONLY,        // P
    J_BEFORE,         // /jN P
    PATH_L,           // P /l N
    PATH_R,           // P /rN
    PATH_SLASH,       // P/N (one argument)
    PATH_J,           // P /jN
    PATH_PLUS,        // P+N (one argument)
    CAPITAL_J,        // -JN P
    JL_BEFORE,        // /jl=N P
    PATH_Y,           // P -Y=N
    PLUS_BEFORE,      // +N P
    G_PATH_COLON,     // -g P:N
    L_BEFORE,         // -l N P
    PATH_COLON,       // P:N (one argument)
};

struct EditorForm {
    const char* program;      // the program's file name, compared ignoring case
    LineForm form;
};

constexpr EditorForm EDITORS[] = {
    // Windows editors, as a game folder made on Windows may name them (through Wine, say)
    {"apsaly.exe", LineForm::J_BEFORE},
    {"EmEditor.exe", LineForm::PATH_L},
    {"Ginnie.exe", LineForm::PATH_R},
    {"GinnieFE.exe", LineForm::PATH_R},
    {"Jcref.exe", LineForm::PATH_R},
    {"JmEdit2.exe", LineForm::PATH_SLASH},
    {"K2Editor.exe", LineForm::PATH_J},
    {"MIW.exe", LineForm::PATH_PLUS},
    {"oseditor2.exe", LineForm::J_BEFORE},
    {"otbedit.exe", LineForm::PATH_R},
    {"QXW32.exe", LineForm::CAPITAL_J},
    {"tepa.exe", LineForm::J_BEFORE},
    {"TeraPad.exe", LineForm::JL_BEFORE},
    {"whinny.exe", LineForm::PATH_SLASH},
    {"WZEDITOR.exe", LineForm::PATH_J},
    {"sakura.exe", LineForm::PATH_Y},
    {"hidemaru.exe", LineForm::J_BEFORE},
    // the common editors of Linux desktops
    {"code", LineForm::G_PATH_COLON},
    {"code-oss", LineForm::G_PATH_COLON},
    {"codium", LineForm::G_PATH_COLON},
    {"gedit", LineForm::PLUS_BEFORE},
    {"pluma", LineForm::PLUS_BEFORE},
    {"xed", LineForm::PLUS_BEFORE},
    {"kate", LineForm::L_BEFORE},
    {"kwrite", LineForm::L_BEFORE},
    {"vim", LineForm::PLUS_BEFORE},
    {"gvim", LineForm::PLUS_BEFORE},
    {"nvim", LineForm::PLUS_BEFORE},
    {"nano", LineForm::PLUS_BEFORE},
    {"emacs", LineForm::PLUS_BEFORE},
    {"emacsclient", LineForm::PLUS_BEFORE},
    {"subl", LineForm::PATH_COLON},
    {"sublime_text", LineForm::PATH_COLON},
};

bool sameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && !b[i];
}

}  // namespace

std::vector<std::string> editorArguments(const std::string& program, const std::string& path, int line) {
    const size_t slash = program.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    LineForm form = LineForm::PATH_ONLY;
    for (const EditorForm& e : EDITORS)
        if (sameIgnoringCase(name, e.program)) form = e.form;
    const std::string n = std::to_string(line);
    switch (form) {
    case LineForm::PATH_ONLY: return {path};
    case LineForm::J_BEFORE: return {"/j" + n, path};
    case LineForm::PATH_L: return {path, "/l", n};
    case LineForm::PATH_R: return {path, "/r" + n};
    case LineForm::PATH_SLASH: return {path + "/" + n};
    case LineForm::PATH_J: return {path, "/j" + n};
    case LineForm::PATH_PLUS: return {path + "+" + n};
    case LineForm::CAPITAL_J: return {"-J" + n, path};
    case LineForm::JL_BEFORE: return {"/jl=" + n, path};
    case LineForm::PATH_Y: return {path, "-Y=" + n};
    case LineForm::PLUS_BEFORE: return {"+" + n, path};
    case LineForm::G_PATH_COLON: return {"-g", path + ":" + n};
    case LineForm::L_BEFORE: return {"-l", n, path};
    case LineForm::PATH_COLON: return {path + ":" + n};
    }
    return {path};
}

int openScriptInEditor() {
    core::Engine& e = core::engine();
    if (!e.errors.lastErrorFile) return -1;
    const std::string path = e.host.gameFolder + core::gameTextToUtf8(e.errors.lastErrorFile);
    const std::string program = platform::defaultProgramFor("text/plain");
    if (program.empty()) return -1;         // no editor known: nothing happens
    return platform::spawnProcess(program, editorArguments(program, path, e.errors.lastErrorLine)) < 0 ? -1 : 0;
}

}  // namespace devtools
