// Numbered errors: message texts from ztbin\zte.zbn and the built-in texts, the location header
// of the running script line, the stop flag and the error dialog (shown for the first stopping and
// the first non-stopping report of a run). Texts are code page 932 bytes; UTF-8 only at the platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

constexpr int MAX_MESSAGE_ENTRIES = 256;    // entries read from the message file
constexpr int MESSAGE_BUFFER_SIZE = 1024;   // formatted report text, bytes with the NUL
constexpr int DIALOG_TEXT_SIZE = 2048;      // dialog text after "\n" -> "\r\n", bytes with the NUL
constexpr int BUILTIN_TEXT_COUNT = 18;      // numbers whose text is built in (they win over the file)
constexpr int LICENSE_NOTICE = 100000;      // the library notices; formatted in a DIALOG_TEXT_SIZE buffer
constexpr int MAX_FORMAT_WIDTH = 1024;      // larger widths and precisions in a format are cut to this
constexpr int MESSAGE_CODE_PAGE = 932;      // code page of message texts and the message file

// Where the running script stands, asked of the scheduler for the location header.
struct ScriptLocation {
    const char* sourceName = nullptr;       // script source file, or null when no task is current
    int32_t line = 0;
    std::string task;                       // the running task's path ("SYSTEM", "SYSTEM/menu")
};
using LocationHook = ScriptLocation (*)();

// One printf argument of a report. The formatter checks each conversion against its kind.
struct ErrorArg {
    enum Kind : uint8_t { INT, REAL, TEXT } kind;
    int64_t i = 0;
    double d = 0;
    std::string_view s;
    ErrorArg(int v) : kind(INT), i(v) {}
    ErrorArg(unsigned v) : kind(INT), i(v) {}
    ErrorArg(long v) : kind(INT), i(v) {}
    ErrorArg(long long v) : kind(INT), i(v) {}
    ErrorArg(unsigned long v) : kind(INT), i(static_cast<int64_t>(v)) {}
    ErrorArg(double v) : kind(REAL), d(v) {}
    ErrorArg(const char* v) : kind(TEXT), s(v ? v : "") {}
    ErrorArg(const std::string& v) : kind(TEXT), s(v) {}
    ErrorArg(std::string_view v) : kind(TEXT), s(v) {}
};

struct ErrorState {
    // ---- for the run: built-in texts in code page 932, converted once by initErrorState
    std::string builtinTexts[BUILTIN_TEXT_COUNT];  // in the order of the built-in number table
    std::string internalErrorText;          // for numbers found nowhere
    std::string locationFormat;             // the location header: "%s" file name, "%d" line
    // ---- for the run (message file)
    std::vector<uint8_t> messageFile;       // the file image the texts point into
    uint32_t messageNumbers[MAX_MESSAGE_ENTRIES] = {};
    const char* messageTexts[MAX_MESSAGE_ENTRIES] = {};
    int messageCount = 0;
    bool englishMessages = false;           // the file is in English: its texts win over the built-in ones
    // ---- reports
    const char* lastErrorFile = nullptr;    // source file of the last located report, or null
    int32_t lastErrorLine = 1;
    bool stopDialogShown = false;           // first stopping report shown
    bool warningDialogShown = false;        // first non-stopping report shown
    std::string dialogTitle;                // code-page bytes; "ZETHRA Debug Info." unless set
    std::string lastReportText;             // the last formatted report, code-page bytes (for tests and logs)
    int lastReportNumber = 0;
    LocationHook locationHook = nullptr;    // set by the scheduler; null: reports have no location
    int (*editHook)() = nullptr;            // set by development support: opens lastErrorFile in the editor
    void (*logHook)(std::string_view line) = nullptr;  // set by development support: appends a report to the debug log
    std::string detail;                     // what the next report knows besides its text ("score, index 3, size 3")
    void (*showCursorHook)() = nullptr;     // set by input: makes the cursor visible before a dialog
};

void initErrorState(ErrorState& state);     // defaults, before any report

// ---- message texts
int loadMessageTexts();                     // reads ztbin\zte.zbn; 0 or -1 (reported)
const char* messageText(int number);        // built-in, file or internal-error text; never null
                                            // (points into ErrorState, valid until the next load)
const char* licenseNoticeUtf8();            // text 100000 (the notices of the linked libraries), UTF-8

// ---- reports; each returns -1 so a failure path reads `return reportError(...);`
// stop 1 sets host stopRequested; stop 0 leaves it as it is (never clears it). Every report updates
// lastReportNumber/lastReportText and lastErrorFile/lastErrorLine; headless runs also print it.
int reportErrorArgs(int number, int stop, bool withLocation, const ErrorArg* args, int argCount);
template <class... A> int reportError(int number, int stop, const A&... args) {
    const ErrorArg list[] = {ErrorArg(args)..., ErrorArg(0)};
    return reportErrorArgs(number, stop, false, list, static_cast<int>(sizeof...(A)));
}
template <class... A> int reportScriptError(int number, int stop, const A&... args) {
    const ErrorArg list[] = {ErrorArg(args)..., ErrorArg(0)};
    return reportErrorArgs(number, stop, true, list, static_cast<int>(sizeof...(A)));
}

// Bounded printf-style formatting of a format from outside: %d %i %u %x %X %c %s %f %g %e (and
// %F %G %E) %% with flags, width and precision (length modifiers ignored; integers are 64-bit);
// a conversion whose kind does not match its argument, or that has no
// argument, is copied literally. The result is cut at a character boundary to fit size - 1 bytes.
// Each conversion takes the next argument, also when it is copied literally for a kind mismatch.
std::string formatMessage(std::string_view format, const ErrorArg* args, int argCount, size_t size);
// The longest start of `text` of at most maxBytes bytes that ends on a character boundary (a byte
// 0x81..0xFE starts a two-byte character; a lone lead byte at the end is one character).
std::string_view cutAtCharacter(std::string_view text, size_t maxBytes);

// Gives the next report what it knows besides its text (the variable, the index, the value); the
// report prints it in brackets after the text and clears it.
void setReportDetail(std::string detail);

// ---- how a report is shown (used by the report; public so tools and tests see the same text)
// "zethra: error NNNNNN: TEXT\n", or with a script running "zethra: error NNNNNN at FILE:LINE (task
// NAME): TEXT [DETAIL]\n"; UTF-8, line breaks of the text turned into spaces.
std::string headlessReportLine(int number, std::string_view text, const ScriptLocation& where = {},
                               std::string_view detail = {});
std::string errorDialogText(std::string_view text);  // "\n" -> "\r\n", cut to DIALOG_TEXT_SIZE - 1; code-page bytes
bool errorEditEnabled();                    // "Edit" is offered: an edit hook is set and the last report has a file

// A message box without a number (device, sound and image failures); text formatted like a report;
// caption may be null or empty. Not a report: the stop flag and the last-report state stay.
template <class... A> int showSystemMessage(const char* caption, const char* format, const A&... args);
int showSystemMessageArgs(const char* caption, const char* format, const ErrorArg* args, int argCount);
template <class... A> int showSystemMessage(const char* caption, const char* format, const A&... args) {
    const ErrorArg list[] = {ErrorArg(args)..., ErrorArg(0)};
    return showSystemMessageArgs(caption, format, list, static_cast<int>(sizeof...(A)));
}


}  // namespace core
