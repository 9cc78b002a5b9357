// Development support: the debug log that scripts append to (debuglog.txt in the game folder) and
// the numbered functions of SYSTEM_CALL (command 116).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace devtools {

constexpr const char* DEBUG_LOG_NAME = "debuglog.txt";   // in the game folder
constexpr int64_t DEBUG_LOG_BUDGET = 10 * 1024 * 1024;    // bytes a run writes before the warning

struct DevState {
    // ---- per run: the debug log
    bool logStarted = false;                // the header block of this run has been written
    int64_t logBytesWritten = 0;            // bytes this run appended (header and warnings included)
    bool logWarningShown = false;           // the 10 MB message box has been shown
};

// ---- debug log (the current engine's game folder; written under engineLock)
// Appends `line` as data followed by "\n". The first write of a run deletes the old file first when
// deleteFirst is set, then writes the header block. Once the run has written DEBUG_LOG_BUDGET bytes,
// every write also appends the warning line; the warning box is shown once per run. 0, or -1 when
// the file cannot be written (nothing is reported: the log is a development aid).
int appendDebugLog(std::string_view line, bool deleteFirst);
// An error report's line (UTF-8, as printed headless without "zethra: "), appended in the game code page.
void logReport(std::string_view utf8Line);
int deleteDebugLog();                       // removes the file; 0 also when it was absent, else -1
std::string debugLogWarningText();          // the warning line with the file name, code page 932

// ---- the error dialog's "Edit" (development mode): opens the script of the last located report at
// its line in the desktop's default text editor (docs/game-folder.md lists the editors and their
// arguments); 0, or -1 when there is no script or no editor, or it cannot start.
int openScriptInEditor();
// The arguments `program` (a path or a name) takes to open `path` at `line`, each one argument.
std::vector<std::string> editorArguments(const std::string& program, const std::string& path, int line);

}  // namespace devtools
