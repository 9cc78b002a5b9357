// FILE_QUERY (21): whether a file exists (in the file system, with wildcards, or among the
// resources), the size of a file, or the program the desktop opens it with.
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "files/files.h"
#include "files/filesLocal.h"
#include "fs/fs.h"
#include "platform/platform.h"
#include "script/commands.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/variables.h"

namespace files {

namespace {

constexpr int FILE_QUERY = 21;
enum : int { A_PATH = 0, A_RESOURCE = 1, A_IMAGE = 2, A_SOUND = 3, A_EXISTS = 4, A_SIZE = 5, A_PROGRAM = 6, A_RESULT = 7 };
enum NameKind { KIND_FILE_SYSTEM = 0, KIND_RESOURCE = 1, KIND_IMAGE = 2, KIND_SOUND = 3 };
constexpr int RESOURCE_KIND_OF[] = {0, fs::EXACT_KIND, fs::IMAGE_KIND, fs::SOUND_KIND};   // by NameKind

bool switchOn(int argId) { return script::givenArg(argId) && script::intArg(argId) != 0; }

// Kind 0: any file or folder matching the name; '*' and '?' in its last part match as wildcards.
bool fileSystemMatch(const std::string& name) {
    const size_t cut = name.rfind('\\');
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last.find_first_of("*?") == std::string::npos)
        return !name.empty() && platform::pathKind(readablePath(name)) != platform::PathKind::NONE;
    const std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    std::string osFolder = folder.empty() ? core::engine().host.gameFolder : readablePath(folder);
    std::vector<std::string> entries;
    if (platform::listDirectory(osFolder, entries) < 0) return false;
    const std::string pattern = core::gameTextToUtf8(last);
    for (const std::string& entry : entries)
        if (platform::wildcardMatch(pattern, entry)) return true;
    return false;
}

// The file-system size of a resource name's file: 0 for folders and missing files.
int64_t fileSize(const std::string& name) {
    const std::string os = readablePath(name);
    if (platform::pathKind(os) != platform::PathKind::FILE) return 0;
    platform::File file;
    if (platform::openRead(os, file) < 0) return 0;
    const int64_t length = platform::fileLength(file);
    return length < 0 ? 0 : length;
}

// The desktop's program for the named file, without a trailing space; empty when none.
std::string associatedProgram(const std::string& name) {
    const std::string type = platform::mimeTypeForName(core::gameTextToUtf8(name));
    if (type.empty()) return {};
    std::string program = platform::defaultProgramFor(type);
    while (!program.empty() && program.back() == ' ') program.pop_back();
    return platform::fromUtf8(program, core::engine().host.gameCodePage);   // script texts are game code page
}

// FILE_QUERY (21): one answer into argument 7 (exists, else size, else program)
int cmdFileQuery() {
    if (script::fetchArguments(FILE_QUERY) < 0) return -1;
    int kind = -1;
    for (int k = A_PATH; k <= A_SOUND; k++)
        if (script::givenArg(k)) kind = k;  // the last given names the file
    if (kind < 0) return 0;
    const std::string name = pathArg(kind);
    const script::ResultTarget target = script::resultTarget(script::argSlot(A_RESULT));
    const uint8_t targetType = script::variableTypeOf(target.varNo);
    auto number = [&](int64_t v) { return script::storeIntResult(target.varNo, target.element, v); };

    if (switchOn(A_EXISTS)) {
        if (targetType == script::VAR_STRING) return core::reportScriptError(101140, 1);
        if (kind == KIND_FILE_SYSTEM) return number(fileSystemMatch(name) ? 1 : 0);
        fs::ResourceLookup lookup;
        std::string found;
        const int rc = fs::resolveResourceName(lookup, found, name, RESOURCE_KIND_OF[kind]);
        if (number(rc == 0 ? 1 : 0) < 0) return -1;
        return rc < 0 ? -1 : 0;
    }
    if (switchOn(A_SIZE)) return number(kind == KIND_RESOURCE ? fileSize(name) : 0);
    if (switchOn(A_PROGRAM)) {
        std::string program;
        if (kind != KIND_FILE_SYSTEM) {
            std::string named = name;
            if (kind != KIND_RESOURCE) {    // an image or sound name: the file its candidates find
                fs::ResourceLookup lookup;
                std::string found;
                const int rc = fs::resolveResourceName(lookup, found, name, RESOURCE_KIND_OF[kind]);
                if (rc < 0) return -1;
                if (rc == 0) named = found;
            }
            program = associatedProgram(named);
        }
        if (targetType == script::VAR_STRING)
            return script::storeTextResult(target.varNo, target.element, program.data(), program.size());
        return number(0);
    }
    return 0;
}

}  // namespace

void registerFileQueryCommand(std::array<int (*)(), 121>& handlers) { handlers[FILE_QUERY] = cmdFileQuery; }

}  // namespace files
