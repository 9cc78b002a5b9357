// A whole script against Lua 5.4 in one process: a counted loop of integer arithmetic with one
// assignment per pass,
//     loop N
//         x = x + $loopPass * 3 - 1
//     endloop
// compiled in-process with the script compiler and run by the engine headless on the virtual clock
// until EXIT, against the same loop in Lua 5.4 (`x = x + i * 3 - 1` over i = 1..N, x a local).
// The engine's figure is (time of the run with N passes - time of the run with no pass) / N, so
// compiling, start-up and shut-down do not count. Both loops must compute the same x.
#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/benchSupport.h"
#include "support/scriptHarness.h"

namespace {

constexpr int64_t PASSES = 10000000;

std::string loopSource(int64_t passes) {
    std::ostringstream s;
    s << "global int x = 0\n"
         "SYSTEM_START:\n"
         "    loop " << passes << "\n"
         "        x = x + $loopPass * 3 - 1\n"
         "    endloop\n"
         "    EXIT\n";
    return s.str();
}

// Seconds of the best of `rounds` whole runs (compile, start, loop, shut down) of the loop over
// `passes`; x receives the script's result, ok whether every run reached EXIT without an error.
double engineSeconds(int64_t passes, int rounds, int64_t& x, bool& ok) {
    const std::string source = loopSource(passes);
    ok = true;
    return bench::bestCpuSeconds(rounds, [&] {
        testsupport::ScriptRun run;
        bool ran = run.run(source);
        ok = ok && ran && run.exitReached && run.exitStatus == 0 && run.errorLines.empty();
        if (!ran) std::fprintf(stderr, "script-loop: %s\n", run.report().c_str());
        x = run.intVariable("x");
    });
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
    double seconds = bench::bestCpuSeconds(rounds, [&] {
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
    int64_t emptyX = 0, engineX = 0, luaX = 0;
    bool emptyOk = false, ok = false;
    double emptySeconds = engineSeconds(0, 5, emptyX, emptyOk);
    double fullSeconds = engineSeconds(PASSES, 3, engineX, ok);
    double lua = luaSeconds(PASSES, 3, luaX);

    double engineNs = (fullSeconds - emptySeconds) * 1e9 / double(PASSES);
    double luaNs = lua * 1e9 / double(PASSES);
    std::printf("script-loop engine: %.2f ns/iter\n", engineNs);
    std::printf("script-loop lua: %.2f ns/iter\n", luaNs);
    if (!ok || !emptyOk || engineX != luaX) {
        std::printf("script-loop: the engine's run failed or disagrees with Lua (x %" PRId64 " vs %" PRId64 ")\n",
                    engineX, luaX);
        std::printf("script-loop ratio: inf (goal <= 1.0)\n");
        return 1;
    }
    std::printf("script-loop ratio: %.2f (goal <= 1.0)\n", luaNs > 0 ? engineNs / luaNs : 0.0);
    return 0;
}
