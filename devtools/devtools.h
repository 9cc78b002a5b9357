// Development support: the debug log that scripts append to (debuglog.txt in the game folder), the
// numbered functions of SYSTEM_CALL (command 116) with the script text tokeniser of function 22, and
// the development trace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace devtools {

constexpr const char* DEBUG_LOG_NAME = "debuglog.txt";   // in the game folder
constexpr int64_t DEBUG_LOG_BUDGET = 10 * 1024 * 1024;    // bytes a run writes before the warning
constexpr int MAX_LISTING_ENTRIES = 8192;   // names SYSTEM_CALL 21 puts into the file list at most
constexpr int EDIT_TEXT_LIMIT = 256;        // bytes of the EDIT control's and the text dialog's text
constexpr int DIALOG_PATH_LIMIT = 520;      // bytes of a path a save or folder dialog hands back

struct DevState {
    // ---- per run: the debug log
    bool logStarted = false;                // the header block of this run has been written
    int64_t logBytesWritten = 0;            // bytes this run appended (header and warnings included)
    bool logWarningShown = false;           // the 10 MB message box has been shown
    // ---- per run: the development trace (zethra.ini "developmentTrace = 1")
    bool traceEnabled = false;              // trace lines go to the debug log; otherwise they are dropped
    // ---- per run: the EDIT control (kept as state: not drawn) and the text dialog
    bool editOpen = false;                  // SYSTEM_CALL 10102 made it, 10103 closed it
    int32_t editX = 0, editY = 0, editWidth = 0, editHeight = 0;   // client pixels, as asked
    bool editFocused = false;               // 20005 gave it the keyboard focus, 20006 took it
    std::string editText;                   // game code page, at most EDIT_TEXT_LIMIT bytes
    std::string dialogText;                 // the text of the last text dialog (10205)
    // ---- per run: game timers paused by SYSTEM_CALL 20013, resumed by 20014
    uint8_t timersPausedByCall = 0;         // bit t: timer t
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

// ---- development trace
// Formats a trace line (printf rules, cut to 4,095 bytes) and appends it to the debug log when the
// game's zethra.ini says "developmentTrace = 1"; otherwise the line is dropped unformatted.
void developmentTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The environment report: system, processors, memory, privilege, the backend and screen, the
// display modes deeper than 8 bits and the sound output, one trace line each.
void traceEnvironmentReport();

// ---- SYSTEM_CALL 22: the script text tokeniser
// One store of the tokeniser: token `index` gets `tokenClass` into the class array (none when
// tokenClass is NO_TOKEN_CLASS) and then `text` into the text array.
constexpr int32_t NO_TOKEN_CLASS = -1;
struct TokenStore {
    int32_t index = 0;
    int32_t tokenClass = NO_TOKEN_CLASS;
    std::string text;
};
struct TokenRun {
    std::vector<TokenStore> stores;         // in the order they are made
    int32_t tokenCount = 0;                 // the result
    bool writeState = true;                 // false when "//" ended the run
    int64_t state = 0;                      // the block-comment state to write back
};
// Cuts `text` into tokens, starting inside a block comment when `stateIn` is nonzero.
TokenRun tokenizeScriptText(std::string_view text, int64_t stateIn);

// ---- SYSTEM_CALL 21: the names of folder `osFolder` matching `pattern` ('*' and '?', letters
// compared without case; "" and "*.*" match every name), sorted by bytes, folders with a trailing
// "/", "." and ".." left out. More than MAX_LISTING_ENTRIES: the first ones and truncated = true.
int listFolder(const std::string& osFolder, const std::string& patternUtf8, std::vector<std::string>& namesUtf8,
               bool& truncated);
bool matchesPattern(std::string_view nameUtf8, std::string_view patternUtf8);

// ---- the error dialog's "Edit" (development mode): opens the script of the last located report at
// its line in the desktop's default text editor (docs/game-folder.md lists the editors and their
// arguments); 0, or -1 when there is no script or no editor, or it cannot start.
int openScriptInEditor();
// The arguments `program` (a path or a name) takes to open `path` at `line`, each one argument.
std::vector<std::string> editorArguments(const std::string& program, const std::string& path, int line);

}  // namespace devtools
