// The command line of ztcom:
//   ztcom SRC [-o OUT] [--game-id ID]          compile SRC into OUT/ztbin (OUT defaults to SRC)
//   ztcom --disassemble PATH [--game-id ID] [--postfix]
//   ztcom zt                                   the compiler link of development mode (the engine starts it)
// Exit status: 0 done, 1 errors in the source or files, 2 a bad command line.
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

namespace {

constexpr const char* USAGE =
    "usage: ztcom SRC [-o OUT] [--game-id ID]\n"
    "       ztcom --disassemble PATH [--game-id ID] [--postfix]\n"
    "Compiles the game source folder SRC (project.ini and *.zs scripts) into OUT/ztbin/;\n"
    "OUT defaults to SRC. --disassemble prints compiled files (a game folder, its ztbin\n"
    "folder or one .zbn file) as text.\n";

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::string& out, std::string& err) {
    if (args.size() == 1 && args[0] == "zt") return runCompilerLink(err);
    std::string src, outDir, gameId, disassemblePath;
    bool disassembleMode = false, postfix = false;
    for (size_t k = 0; k < args.size(); k++) {
        const std::string& a = args[k];
        bool hasValue = k + 1 < args.size();
        if (a == "-h" || a == "--help") {
            out += USAGE;
            return 0;
        } else if (a == "-o" || a == "--game-id") {
            if (!hasValue) {
                err += "ztcom: " + a + " needs a value\n" + USAGE;
                return 2;
            }
            (a == "-o" ? outDir : gameId) = args[++k];
        } else if (a == "--disassemble") {
            disassembleMode = true;
        } else if (a == "--postfix") {
            postfix = true;
        } else if (!a.empty() && a[0] == '-') {
            err += "ztcom: unknown option " + a + "\n" + USAGE;
            return 2;
        } else if (src.empty()) {
            src = a;
        } else {
            err += "ztcom: more than one source folder\n" + std::string(USAGE);
            return 2;
        }
    }
    if (src.empty()) {
        err += USAGE;
        return 2;
    }
    if (disassembleMode) {
        DisassemblyOptions options;
        options.gameId = gameId;
        options.postfix = postfix;
        std::string errors;
        int rc = disassemble(src, options, out, errors);
        err += errors;
        return rc < 0 ? 1 : 0;
    }
    if (postfix) {
        err += "ztcom: --postfix belongs to --disassemble\n" + std::string(USAGE);
        return 2;
    }
    Options options;
    options.gameId = gameId;
    std::string errors;
    int rc = compileProject(src, outDir.empty() ? src : outDir, options, errors);
    err += errors;
    return rc < 0 ? 1 : 0;
}

}  // namespace ztcom
