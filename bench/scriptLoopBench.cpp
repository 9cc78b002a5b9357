// A whole script against Lua 5.4 in one process: a counted loop of integer arithmetic with one
// assignment per pass,
//     loop N
//         x = x + $loopPass * 3 - 1
//     endloop
// compiled in-process with the script compiler and run by the engine headless on the virtual clock
// until EXIT, against the same loop in Lua 5.4 (`x = x + i * 3 - 1` over i = 1..N, x a local).
// The engine's figure is (time of the run with N passes - time of the run with no pass) / N, so
// start-up and shut-down do not count. Both loops must compute the same x (the script writes it
// into the debug log).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/benchSupport.h"
#include "host/host.h"
#include "tools/ztcom/ztcom.h"

namespace {

constexpr int64_t PASSES = 10000000;

std::string loopSource(int64_t passes) {
    std::ostringstream s;
    s << "global int x = 0\n"
         "SYSTEM_START:\n"
         "    loop " << passes << "\n"
         "        x = x + $loopPass * 3 - 1\n"
         "    endloop\n"
         "    SYSTEM_CALL function=52 s1=\"x=\" + x\n"
         "    EXIT\n";
    return s.str();
}

// Compiles the loop into `dir` (a game folder); 0 or -1 with the compiler's errors printed.
int writeGame(const std::string& dir, int64_t passes) {
    std::string errors;
    ztcom::Settings settings;
    settings.sound = 0;
    ztcom::Project project;
    std::vector<ztcom::SourceText> sources = {{"main.zs", "main.zs", loopSource(passes)}};
    ztcom::Options options;
    if (ztcom::compileSources(sources, settings, project, errors) < 0 ||
        ztcom::writeProject(project, dir, options, errors) < 0) {
        std::fprintf(stderr, "script-loop: %s", errors.c_str());
        return -1;
    }
    return 0;
}

// Runs the game headless to its EXIT; the exit status.
int runGame(const std::string& dir) {
    std::vector<std::string> args = {"zethra", "--game", dir, "--headless", "--virtual-clock", "--frames", "1000"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return host::runProgram(static_cast<int>(args.size()), argv.data());
}

// The value after "x=" in the game's debug log, or INT64_MIN.
int64_t loggedX(const std::string& dir) {
    std::ifstream in(dir + "/debuglog.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = text.rfind("x=");
    if (at == std::string::npos) return INT64_MIN;
    return std::strtoll(text.c_str() + at + 2, nullptr, 10);
}

double engineSeconds(const std::string& dir, int rounds, int& status) {
    status = 0;
    return bench::bestSeconds(rounds, [&] { status |= runGame(dir); });
}

const char LUA_LOOP[] =
    "local n = ...\n"
    "local x = 0\n"
    "for i = 1, n do x = x + i * 3 - 1 end\n"
    "return x\n";

// Seconds of the Lua loop over `passes`; x receives its result.
double luaSeconds(int64_t passes, int rounds, int64_t& x) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, LUA_LOOP) != LUA_OK) {
        std::fprintf(stderr, "script-loop: %s\n", lua_tostring(L, -1));
        lua_close(L);
        return 0;
    }
    double seconds = bench::bestSeconds(rounds, [&] {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, passes);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            std::fprintf(stderr, "script-loop: %s\n", lua_tostring(L, -1));
            x = INT64_MIN;
        } else {
            x = lua_tointeger(L, -1);
        }
        lua_pop(L, 1);
    });
    lua_close(L);
    return seconds;
}

}  // namespace

int main() {
    namespace stdfs = std::filesystem;
    const stdfs::path base = stdfs::temp_directory_path() / ("zethra-script-loop-" + std::to_string(getpid()));
    const std::string empty = (base / "empty").string(), full = (base / "full").string();
    const std::string runtime = (base / "runtime").string();
    stdfs::create_directories(base / "runtime");
    stdfs::permissions(base / "runtime", stdfs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (writeGame(empty, 0) < 0 || writeGame(full, PASSES) < 0) return 1;

    int status = 0, emptyStatus = 0;
    double emptySeconds = engineSeconds(empty, 5, emptyStatus);
    double fullSeconds = engineSeconds(full, 3, status);
    int64_t engineX = loggedX(full);
    int64_t luaX = 0;
    double lua = luaSeconds(PASSES, 3, luaX);
    stdfs::remove_all(base);

    double engineNs = (fullSeconds - emptySeconds) * 1e9 / double(PASSES);
    double luaNs = lua * 1e9 / double(PASSES);
    std::printf("script-loop engine: %.2f ns/iter\n", engineNs);
    std::printf("script-loop lua: %.2f ns/iter\n", luaNs);
    if (status || emptyStatus || engineX != luaX) {
        std::printf("script-loop: the engine's run failed or disagrees with Lua (exit %d/%d, x %" PRId64 " vs %" PRId64 ")\n",
                    emptyStatus, status, engineX, luaX);
        std::printf("script-loop ratio: inf (goal <= 1.0)\n");
        return 1;
    }
    std::printf("script-loop ratio: %.2f (goal <= 1.0)\n", luaNs > 0 ? engineNs / luaNs : 0.0);
    return 0;
}
