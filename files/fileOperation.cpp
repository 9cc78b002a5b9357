// FILE_OPERATION (20): memory-cache preloads, saving a CG object as an image, creating folders,
// copying and deleting files, and opening documents or starting programs. Writes, copy targets,
// deletions and new folders go only where the write-path rule allows; reading and opening are
// unrestricted. Copy, delete, folder and open failures are silent.
#include <algorithm>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "files/files.h"
#include "files/filesLocal.h"
#include "fs/fs.h"
#include "gfx/layers.h"
#include "platform/platform.h"
#include "script/commands.h"
#include "script/eval.h"

namespace files {

namespace {

constexpr int FILE_OPERATION = 20;
enum : int {
    A_PATH_A = 0, A_PATH_B = 1, A_FOLDER = 2, A_CREATE_FOLDER = 3, A_COPY = 4, A_DELETE = 5, A_OPEN = 6,
    A_OPEN_WAIT = 7, A_PARAMETERS = 8, A_QUALITY = 9, A_CG = 10, A_CG_NUMBER = 11, A_BMP = 12, A_PNG = 13,
    A_JPEG = 14, A_WEBP = 15, A_PRELOAD_IMAGE = 16, A_PRELOAD_SOUND = 17,
};
constexpr uint32_t WAIT_POLL_MS = 10;       // how often a waited-for program is checked
constexpr const char* EXTENSIONS[] = {".bmp", ".png", ".jpg", ".webp"};   // by ImageFormat

bool flag(int argId) { return script::givenArg(argId) && script::intArg(argId) == 1; }

// Steps 3: argument 16 or 17 = n preloads A into memory-cache group n (1..4).
int preload(int argId, int kind, const std::string& pathA) {
    if (!script::givenArg(argId)) return 0;
    const int64_t n = script::intArg(argId);
    if (n == 0) return 0;
    if (n < 1 || n > fs::MEMORY_CACHE_GROUPS)
        return core::reportScriptError(101000, 1, script::commandName(FILE_OPERATION),
                                       script::argumentName(FILE_OPERATION, argId), n, 1, fs::MEMORY_CACHE_GROUPS);
    return fs::memoryCacheAdd(static_cast<int>(n - 1), pathA, kind);
}

// Step 4: the CG object of arguments 10 and 11 saved to A in the chosen format.
int saveCg(const std::string& pathA) {
    core::Engine& e = core::engine();
    std::string name = script::textArg(A_CG);
    if (script::givenArg(A_CG_NUMBER)) name = core::objectNameWithNumber(name, script::intArg(A_CG_NUMBER));
    std::string path;
    const int kind = core::resolveObjectPath(path, name, e.trees.prefixes[core::CG_TREE], false);
    if (kind < 0) return -1;
    core::ObjectNode* node =
        core::findObject(e.trees.roots[core::CG_TREE], path, kind == 1 ? core::FIND_GROUP : core::FIND_LEAF);
    const gfx::CgObject* cg = gfx::cgPayload(node);
    if (!cg) return core::reportScriptError(101250, 1, script::commandName(FILE_OPERATION), path);
    ImageFormat format = FORMAT_PNG;        // a later switch wins
    if (flag(A_BMP)) format = FORMAT_BMP;
    if (flag(A_PNG)) format = FORMAT_PNG;
    if (flag(A_JPEG)) format = FORMAT_JPEG;
    if (flag(A_WEBP)) format = FORMAT_WEBP;
    std::string target = pathA;
    if (!fs::hasExtension(target, EXTENSIONS[format])) target += EXTENSIONS[format];
    return saveCgImage(*cg, format, target, script::givenArg(A_QUALITY), script::intArg(A_QUALITY));
}

// Step 5: every level of the folder path (each prefix ending in '\'); existing levels are passed.
void createFolders(const std::string& folder) {
    for (size_t end = folder.find('\\'); end != std::string::npos; end = folder.find('\\', end + 1)) {
        const std::string level = folder.substr(0, end + 1);
        if (level == "\\") continue;
        if (platform::pathKind(readablePath(level)) == platform::PathKind::DIRECTORY) continue;
        const std::string os = writablePath(level);
        if (os.empty() || platform::makeDirectory(os) < 0) return;   // a level that cannot be made ends it
    }
    fs::forgetFolderListings();
}

// Step 6: A copied over B.
void copyFile(const std::string& pathA, const std::string& pathB) {
    const std::string target = writablePath(pathB);
    if (target.empty()) return;
    platform::Buffer data;
    size_t size = 0;
    if (platform::readWholeFile(readablePath(pathA), data, size, static_cast<size_t>(fs::MAX_FILE_SIZE)) < 0) return;
    if (platform::writeFileAtomic(target, data.get(), size) == 0) fs::forgetFolderListings();
}

// Step 7: file A, then the (empty) folder.
void deleteEntries(const std::string& pathA, const std::string& folder) {
    if (!pathA.empty()) {
        const std::string os = writablePath(pathA);
        if (!os.empty() && platform::pathKind(os) != platform::PathKind::DIRECTORY) platform::removeFile(os);
    }
    if (!folder.empty()) {
        const std::string os = writablePath(folder);
        if (!os.empty()) platform::removeDirectory(os);
    }
    fs::forgetFolderListings();
}

bool isUrl(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2) return false;   // one letter would be a drive
    for (size_t i = 0; i < colon; i++) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
    }
    return true;
}

// Step 8: A opened. An executable file starts directly with the parameters of argument 8; any
// other file or a URL goes to the desktop's opener as one argument. wait: until the started
// process ends (the engine stands still meanwhile).
void openEntry(const std::string& pathA, bool wait) {
    std::string target;
    std::string given = script::textArg(A_PATH_A);
    given = given.substr(0, given.find('\0'));
    bool program = false;
    if (isUrl(given)) {
        target = given;                     // as the script wrote it: a URL's case matters
        for (char& c : target)
            if (c == '\\') c = '/';
    } else {
        target = readablePath(pathA);
        program = platform::isExecutableFile(target);
    }
    if (target.empty()) return;
    std::vector<std::string> args;
    std::string starter = target;
    if (program) {
        args = splitParameters(core::gameTextToUtf8(script::textArg(A_PARAMETERS)));
    } else {
        starter = "xdg-open";
        args = {target[0] == '-' ? "./" + target : target};
    }
    if (!wait) {
        platform::spawnProcess(starter, args);   // reaped by later calls once it ends
        return;
    }
    int pid = 0;
    if (platform::startChild(starter, args, {}, pid) < 0) return;   // no wait when nothing started
    while (platform::childExitStatus(pid) < 0) platform::pauseMs(WAIT_POLL_MS);
    core::engine().platform.userWaits++;        // a wait on the user: the turn's pass-limit clock starts again
}

// FILE_OPERATION (20): the steps in their fixed order
int cmdFileOperation() {
    if (script::fetchArguments(FILE_OPERATION) < 0) return -1;
    const std::string pathA = pathArg(A_PATH_A), pathB = pathArg(A_PATH_B);
    std::string folder = pathArg(A_FOLDER);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    if (preload(A_PRELOAD_IMAGE, fs::IMAGE_KIND, pathA) < 0) return -1;
    if (preload(A_PRELOAD_SOUND, fs::SOUND_KIND, pathA) < 0) return -1;
    if (script::givenArg(A_CG) && saveCg(pathA) < 0) return -1;
    if (flag(A_CREATE_FOLDER) && !folder.empty()) createFolders(folder);
    if (flag(A_COPY) && !pathA.empty() && !pathB.empty()) copyFile(pathA, pathB);
    if (flag(A_DELETE)) deleteEntries(pathA, folder);
    if (!pathA.empty()) {
        if (flag(A_OPEN)) openEntry(pathA, false);
        else if (flag(A_OPEN_WAIT)) openEntry(pathA, true);
    }
    return 0;
}

}  // namespace

std::string pathArg(int argId) {
    std::string text = script::textArg(argId);
    text.resize(std::min(text.size(), text.find('\0')));
    fs::lowercasePath(text);
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

std::string readablePath(std::string_view enginePath) {
    std::string os = core::gameTextToUtf8(enginePath);
    for (char& c : os)
        if (c == '\\') c = '/';
    if (os.empty() || os[0] != '/') os = core::engine().host.gameFolder + os;
    if (platform::pathKind(os) != platform::PathKind::NONE) return os;
    const std::string found = fs::looseFilePath(enginePath);   // names on disk in any case
    return found.empty() ? os : found;
}

std::string writablePath(std::string_view enginePath) { return fs::writablePath(enginePath); }

std::vector<std::string> splitParameters(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    bool inWord = false, quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;                  // "" is an argument of its own
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) out.push_back(std::move(current));
            current.clear();
            inWord = false;
        } else {
            current.push_back(c);
            inWord = true;
        }
    }
    if (inWord) out.push_back(std::move(current));
    return out;
}

void registerFileOperationCommands(std::array<int (*)(), 121>& handlers) {
    handlers[FILE_OPERATION] = cmdFileOperation;
    registerFileQueryCommand(handlers);
}

}  // namespace files
