// SYSTEM_CALL (116): numbered development and system functions. Argument 0 is the function number,
// argument 1 the result variable, arguments 2..4 the integers P2..P4, arguments 6..8 the texts
// S1..S3. Numbers without a function here (and numbers beyond 32 bits) do nothing. Functions made
// for another desktop act on their equivalent here; docs/game-folder.md lists what each one does.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "devtools/devtools.h"
#include "fs/fs.h"
#include "gfx/windows.h"
#include "input/input.h"
#include "script/commandSets.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/variables.h"

namespace devtools {

namespace {

constexpr int SYSTEM_CALL = 116;
constexpr int64_t ENGINE_VERSION = 502;     // the answer of function 1
constexpr int ARG_RESULT = 1, ARG_P2 = 2, ARG_P3 = 3, ARG_P4 = 4, ARG_S1 = 6, ARG_S2 = 7;
constexpr const char* SAVE_DIALOG_TITLE_UTF8 = "保存する場所を指定してください。";
constexpr const char* LISTING_FULL_UTF8 = "リストが %d 個に達しました. 取得を中断します。";
constexpr const char* REGISTRY_CURRENT_USER = "HKEY_CURRENT_USER\\";     // prefixes of the registry store's keys
constexpr const char* REGISTRY_LOCAL_MACHINE = "HKEY_LOCAL_MACHINE\\";
constexpr const char* SYSTEM_FOLDER = "\\usr\\share";   // function 21031's answer: the system's shared data

// ---- arguments

int64_t p(int id) { return script::givenArg(id) ? script::intArg(id) : 0; }
std::string s1() { return script::textArg(ARG_S1); }
std::string s2() { return script::textArg(ARG_S2); }

int storeInt(int64_t value) {
    script::ResultTarget t = script::resultTarget(script::argSlot(ARG_RESULT));
    return script::storeIntResult(t.varNo, t.element, value) < 0 ? -1 : 0;
}

int storeText(std::string_view text) {
    script::ResultTarget t = script::resultTarget(script::argSlot(ARG_RESULT));
    return script::storeTextResult(t.varNo, t.element, text.data(), text.size()) < 0 ? -1 : 0;
}

// A script path as the operating system takes it: UTF-8, '\' read as '/'.
std::string osPathOf(std::string_view gameText) {
    std::string path = core::gameTextToUtf8(gameText);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A path from the operating system as scripts see it: game code page, '\' separated.
std::string gamePathOf(std::string_view utf8) {
    std::string path = core::gameTextFromUtf8(utf8);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// An element named by a reference value: variable number in the high 32 bits, element in the low.
struct ElementRef {
    int32_t varNo = -1;                     // -1: beyond any variable number
    int64_t element = 0;
};

ElementRef elementOf(int64_t reference, int64_t offset) {
    const uint64_t r = static_cast<uint64_t>(reference);
    const uint64_t varNo = r >> 32;
    return ElementRef{varNo <= INT32_MAX ? static_cast<int32_t>(varNo) : -1, static_cast<int64_t>(r & 0xFFFFFFFFu) + offset};
}

// A number into an integer element, or into a real element as a real; another type reports 101140.
// An element outside its variable is skipped.
int storeNumber(ElementRef at, int64_t value) {
    if (script::variableTypeOf(at.varNo) == script::VAR_REAL)
        return script::setReal(at.varNo, at.element, static_cast<double>(value));
    return script::setInt(at.varNo, at.element, value);
}

// The number in an integer or real element; 0 for an element outside its variable or another type.
int64_t readNumber(ElementRef at) {
    const script::VariableRecord* r = script::userVariable(at.varNo);
    if (!r || at.element < 0 || static_cast<uint64_t>(at.element) >= r->elementCount) return 0;
    if (r->varType == script::VAR_INT) return r->intElements[at.element];
    if (r->varType == script::VAR_REAL) return script::doubleToInt(r->realElements[at.element]);
    return 0;
}

int messageLine(const std::string& textUtf8) {
    platform::messageBox(core::engine().platform, "", textUtf8, platform::Buttons::OK);
    return 0;
}

// The answer of a dialog into the result string: the path or text, or "" when cancelled.
int dialogInto(const platform::DialogRequest& request, size_t limit, bool isPath) {
    std::string chosen;
    int answer = platform::desktopDialog(core::engine().platform, request, chosen);
    std::string text = answer == platform::ANSWER_OK ? (isPath ? gamePathOf(chosen) : core::gameTextFromUtf8(chosen)) : "";
    return storeText(core::cutAtCharacter(text, limit));
}

// ---- the functions, in number order

// 1: the engine version (a string result reports 101140)
int fnVersion() {
    script::ResultTarget t = script::resultTarget(script::argSlot(ARG_RESULT));
    if (t.varNo >= 0 && script::variableTypeOf(t.varNo) == script::VAR_STRING) return core::reportScriptError(101140, 1);
    return storeInt(ENGINE_VERSION);
}

// 2: a message box "= S1"
int fnShowText() { return messageLine(std::string("= ").append(core::gameTextToUtf8(s1()))); }

// 10, 30, 31: withdrawn; each says so
int fnWithdrawn10() { return messageLine("COM:10 Deleted."); }
int fnWithdrawn30() { return messageLine("COM:30 Deleted."); }
int fnWithdrawn31() { return messageLine("COM:31 Deleted."); }

// 12: the game file S1 (found as any resource) copied to the file S2, where scripts may write;
// search errors are reported, a refused or failed write is silent
int fnCopyGameFile() {
    fs::ResourceLookup lookup;
    if (fs::loadResource(lookup, s1()) < 0) return -1;
    const std::string target = fs::writablePath(s2());
    if (target.empty()) return 0;
    if (platform::writeFileAtomic(target, lookup.data.get(), static_cast<size_t>(lookup.size)) == 0)
        fs::forgetFolderListings();
    return 0;
}

// 15: S2 and CR LF as the new file S1, where scripts may write; a refused or failed write is silent
int fnWriteTextFile() {
    const std::string target = fs::writablePath(s1());
    if (target.empty()) return 0;
    const std::string line = s2().append("\r\n");
    if (platform::writeFileAtomic(target, line.data(), line.size()) == 0) fs::forgetFolderListings();
    return 0;
}

// 21: folder S1 (below the game folder when P2 is set) filtered by S2 into the file list
int fnListFolder() {
    core::Engine& e = core::engine();
    const std::string given = osPathOf(s1());
    std::string folder;
    if (p(ARG_P2) != 0) {
        const size_t start = std::min(given.find_first_not_of('/'), given.size());
        folder.append(e.host.gameFolder).append(given, start, std::string::npos);
    } else {
        folder = given.empty() ? std::string(".") : given;
    }
    std::vector<std::string> names;
    bool truncated = false;
    listFolder(folder, core::gameTextToUtf8(s2()), names, truncated);
    std::vector<std::string> entries;
    entries.reserve(names.size());
    for (const std::string& name : names) entries.push_back(core::gameTextFromUtf8(name));
    input::replaceFileList(std::move(entries));
    if (truncated) {
        const std::string format = platform::fromUtf8(LISTING_FULL_UTF8, core::MESSAGE_CODE_PAGE);
        core::showSystemMessage("", format.c_str(), MAX_LISTING_ENTRIES);
    }
    return 0;
}

// 22: S1 cut into tokens: texts from P2's element on, classes from P3's, the comment state in P4's.
// An argument not given stores nothing (and P4 not given reads the state as 0).
int fnTokens() {
    const int64_t textsAt = p(ARG_P2), classesAt = p(ARG_P3), stateAt = p(ARG_P4);
    const bool texts = script::givenArg(ARG_P2), classes = script::givenArg(ARG_P3), state = script::givenArg(ARG_P4);
    TokenRun run = tokenizeScriptText(s1(), state ? readNumber(elementOf(stateAt, 0)) : 0);
    for (const TokenStore& store : run.stores) {
        if (classes && store.tokenClass != NO_TOKEN_CLASS &&
            storeNumber(elementOf(classesAt, store.index), store.tokenClass) < 0)
            return -1;
        const ElementRef at = elementOf(textsAt, store.index);
        if (texts && script::setString(at.varNo, at.element, store.text.data(), store.text.size()) < 0) return -1;
    }
    if (state && run.writeState && storeNumber(elementOf(stateAt, 0), run.state) < 0) return -1;
    return storeInt(run.tokenCount);
}

// 23: byte lengths of the texts from P2's element on into the integers from P3's element on, up to
// and including the first empty text; stops at the end of either variable. Result: the non-empty ones.
int fnTextLengths() {
    const ElementRef texts = elementOf(p(ARG_P2), 0), numbers = elementOf(p(ARG_P3), 0);
    const script::VariableRecord* t = script::userVariable(texts.varNo);
    if (!t || t->varType != script::VAR_STRING) return core::reportScriptError(101140, 1);
    const script::VariableRecord* n = script::userVariable(numbers.varNo);
    if (!n || (n->varType != script::VAR_INT && n->varType != script::VAR_REAL)) return core::reportScriptError(101140, 1);
    int64_t count = 0;
    for (int64_t i = 0;; i++) {
        const uint64_t ti = static_cast<uint64_t>(texts.element + i), ni = static_cast<uint64_t>(numbers.element + i);
        if (ti >= t->elementCount || ni >= n->elementCount) break;
        const char* text = t->strElements[ti] ? t->strElements[ti].get() : "";
        const int64_t length = static_cast<int64_t>(std::strlen(text));
        if (storeNumber(ElementRef{numbers.varNo, static_cast<int64_t>(ni)}, length) < 0) return -1;
        if (length == 0) break;
        count++;
    }
    return storeInt(count);
}

// 25, 26: save-file dialog for a BMP or PNG file; the chosen path into the result string
int saveDialog(const char* filterName, const char* pattern) {
    platform::DialogRequest r;
    r.kind = platform::DialogKind::SAVE_FILE;
    r.titleUtf8 = SAVE_DIALOG_TITLE_UTF8;
    r.initialUtf8 = core::gameTextToUtf8(s1());
    r.filterName = filterName;
    r.filterPattern = pattern;
    return dialogInto(r, DIALOG_PATH_LIMIT, true);
}
int fnSaveBmpDialog() { return saveDialog("BMP File(*.bmp)", "*.bmp"); }
int fnSavePngDialog() { return saveDialog("PNG File(*.png)", "*.png"); }

// 27, 28: keep composing and presenting while an overlay movie plays, or not
int fnMovieKeepsDrawingOn() { core::engine().host.overlayMovieKeepsDrawing = 1; return 0; }
int fnMovieKeepsDrawingOff() { core::engine().host.overlayMovieKeepsDrawing = 0; return 0; }

// 32: the current folder becomes S1 (failures are silent)
int fnChangeFolder() {
    platform::setCurrentDirectory(osPathOf(s1()));
    return 0;
}

// 33: HKEY_CURRENT_USER key S1: value S2, then the key (failures are silent)
int fnDeleteUserKey() {
    const std::string key = std::string(REGISTRY_CURRENT_USER).append(s1());
    platform::registryDelete(key, s2());
    platform::registryDeleteKey(key);
    return 0;
}

// 34: free bytes of the file system holding folder S1 (0 when it cannot be asked)
int fnFreeSpace() {
    int64_t bytes = platform::freeDiskSpace(osPathOf(s1()));
    return storeInt(bytes < 0 ? 0 : bytes);
}

// 36, 37: HKEY_LOCAL_MACHINE: value S2 of key S1, or key S1 (failures are silent)
int fnDeleteMachineValue() {
    platform::registryDelete(std::string(REGISTRY_LOCAL_MACHINE).append(s1()), s2());
    return 0;
}
int fnDeleteMachineKey() {
    platform::registryDeleteKey(std::string(REGISTRY_LOCAL_MACHINE).append(s1()));
    return 0;
}

// 38: 1 when the program runs as root
int fnAdministrator() { return storeInt(platform::runsAsAdministrator() ? 1 : 0); }

// 51: delete the debug log
int fnDeleteLog() {
    deleteDebugLog();
    return 0;
}

// 52: S1 into the debug log as data; a "%" in it is never read as a conversion
int fnAppendLog() {
    appendDebugLog(s1(), true);
    return 0;
}

// 80, 81: the GPU capture switch
int fnGpuCaptureOn() { core::engine().host.gpuCapture = 1; return 0; }
int fnGpuCaptureOff() { core::engine().host.gpuCapture = 0; return 0; }

// 100, 110: hide or show the main window
int fnHideMain() {
    platform::showWindow(core::engine().platform, 0, platform::ShowCommand::HIDE);
    return 0;
}
int fnShowMain() {
    platform::showWindow(core::engine().platform, 0, platform::ShowCommand::SHOW);
    return 0;
}

// 120: S1 (an address or a document) opened by the desktop's browser or program for it
int fnOpenBrowser() {
    const std::string target = core::gameTextToUtf8(s1());
    if (!target.empty()) platform::openWithDesktop(target);
    return 0;
}

// 10102: the EDIT control at P2 (x low, y high 32 bits), size P3 (width low, height high), text S1
int fnEditCreate() {
    DevState& d = core::engine().dev;
    const uint64_t at = static_cast<uint64_t>(p(ARG_P2)), size = static_cast<uint64_t>(p(ARG_P3));
    d.editOpen = true;
    d.editFocused = false;
    d.editX = static_cast<int32_t>(at & 0xFFFFFFFFu);
    d.editY = static_cast<int32_t>(at >> 32);
    d.editWidth = static_cast<int32_t>(size & 0xFFFFFFFFu);
    d.editHeight = static_cast<int32_t>(size >> 32);
    d.editText = core::cutAtCharacter(s1(), EDIT_TEXT_LIMIT);
    return 0;
}

// 10103: close the EDIT control
int fnEditClose() {
    DevState& d = core::engine().dev;
    d.editOpen = false;
    d.editFocused = false;
    d.editText.clear();
    return 0;
}

// 10104, 10105: set the control's text to S1, or read it into the result string ("" without one)
int fnEditSetText() {
    DevState& d = core::engine().dev;
    if (d.editOpen) d.editText = core::cutAtCharacter(s1(), EDIT_TEXT_LIMIT);
    return 0;
}
int fnEditGetText() {
    DevState& d = core::engine().dev;
    return storeText(d.editOpen ? d.editText : std::string());
}

// 10201: the text dialog "Edit" pre-filled with S1; result 1 for OK, 0 for Cancel
int fnTextDialog() {
    DevState& d = core::engine().dev;
    platform::DialogRequest r;
    r.kind = platform::DialogKind::TEXT_ENTRY;
    r.titleUtf8 = "Edit";
    r.initialUtf8 = core::gameTextToUtf8(core::cutAtCharacter(s1(), EDIT_TEXT_LIMIT));
    std::string entered;
    int answer = platform::desktopDialog(core::engine().platform, r, entered);
    if (answer == platform::ANSWER_OK) d.dialogText = core::cutAtCharacter(core::gameTextFromUtf8(entered), EDIT_TEXT_LIMIT);
    return storeInt(answer == platform::ANSWER_OK ? 1 : 0);
}

// 10205: the text of the last text dialog
int fnDialogText() { return storeText(core::engine().dev.dialogText); }

// 20005, 20006: keyboard focus to or from the EDIT control
int fnEditFocus() {
    DevState& d = core::engine().dev;
    d.editFocused = d.editOpen;
    return 0;
}
int fnEditUnfocus() {
    core::engine().dev.editFocused = false;
    return 0;
}

// 20011, 20012: window events may end the inactive pause early, or not
int fnPauseEndsEarlyOn() { core::engine().host.inactivePauseEndsEarly = 1; return 0; }
int fnPauseEndsEarlyOff() { core::engine().host.inactivePauseEndsEarly = 0; return 0; }

// 20013: pause the running game timers; 20014 resumes the ones 20013 paused
int fnPauseTimers() {
    core::Engine& e = core::engine();
    const uint32_t now = platform::nowMs(e.platform.clock);
    for (int t = 0; t < gfx::GAME_TIMER_COUNT; t++) {
        if (!e.host.display.timers[t].running) continue;
        gfx::setGameTimerRunning(t, false, now);
        e.dev.timersPausedByCall |= static_cast<uint8_t>(1u << t);
    }
    return 0;
}
int fnResumeTimers() {
    core::Engine& e = core::engine();
    const uint32_t now = platform::nowMs(e.platform.clock);
    for (int t = 0; t < gfx::GAME_TIMER_COUNT; t++)
        if (e.dev.timersPausedByCall & (1u << t)) gfx::setGameTimerRunning(t, true, now);
    e.dev.timersPausedByCall = 0;
    return 0;
}

// 20021: the screen filter setting (1 bilinear, 0 nearest neighbour)
int fnScreenFilter() { return storeInt(core::engine().config.cpuBilinearScaling); }

// 21000: folder dialog titled S1; the chosen folder into the result string
int fnFolderDialog() {
    platform::DialogRequest r;
    r.kind = platform::DialogKind::CHOOSE_FOLDER;
    r.titleUtf8 = core::gameTextToUtf8(s1());
    return dialogInto(r, DIALOG_PATH_LIMIT, true);
}

// 21031: the system folder
int fnSystemFolder() { return storeText(SYSTEM_FOLDER); }

struct SystemFunction {
    int64_t number;
    int (*run)();
};

constexpr SystemFunction FUNCTIONS[] = {
    {1, fnVersion},
    {2, fnShowText},
    {10, fnWithdrawn10},
    {12, fnCopyGameFile},
    {15, fnWriteTextFile},
    {21, fnListFolder},
    {22, fnTokens},
    {23, fnTextLengths},
    {25, fnSaveBmpDialog},
    {26, fnSavePngDialog},
    {27, fnMovieKeepsDrawingOn},
    {28, fnMovieKeepsDrawingOff},
    {30, fnWithdrawn30},
    {31, fnWithdrawn31},
    {32, fnChangeFolder},
    {33, fnDeleteUserKey},
    {34, fnFreeSpace},
    {36, fnDeleteMachineValue},
    {37, fnDeleteMachineKey},
    {38, fnAdministrator},
    {51, fnDeleteLog},
    {52, fnAppendLog},
    {80, fnGpuCaptureOn},
    {81, fnGpuCaptureOff},
    {100, fnHideMain},
    {110, fnShowMain},
    {120, fnOpenBrowser},
    {10102, fnEditCreate},
    {10103, fnEditClose},
    {10104, fnEditSetText},
    {10105, fnEditGetText},
    {10201, fnTextDialog},
    {10205, fnDialogText},
    {20005, fnEditFocus},
    {20006, fnEditUnfocus},
    {20011, fnPauseEndsEarlyOn},
    {20012, fnPauseEndsEarlyOff},
    {20013, fnPauseTimers},
    {20014, fnResumeTimers},
    {20021, fnScreenFilter},
    {21000, fnFolderDialog},
    {21031, fnSystemFolder},
};

consteval bool inNumberOrder() {
    for (size_t i = 1; i < std::size(FUNCTIONS); i++)
        if (FUNCTIONS[i - 1].number >= FUNCTIONS[i].number) return false;
    return true;
}
static_assert(inNumberOrder(), "SYSTEM_CALL functions are listed in number order");

// SYSTEM_CALL (116): runs function argument 0
int cmdSystemCall() {
    if (script::fetchArguments(SYSTEM_CALL) < 0) return -1;
    const int64_t function = script::givenArg(0) ? script::intArg(0) : 0;
    for (const SystemFunction& f : FUNCTIONS)
        if (f.number == function) return f.run();
    return 0;
}

}  // namespace

}  // namespace devtools

namespace script {

void registerDevelopmentCommands(HandlerTable& handlers) { handlers[116] = devtools::cmdSystemCall; }

}  // namespace script
