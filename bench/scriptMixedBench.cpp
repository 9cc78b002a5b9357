// A pass of game logic against Lua 5.4 in one process: each pass updates an array element, runs an
// IF / ELSE_IF chain on a variable and that element, calls a subroutine with two parameters that
// returns a value, builds a text and compares it, runs MATH with arguments, and counts up in an
// endless loop left by BREAK. The script is compiled in-process with the script compiler and run
// by the engine headless on the virtual clock until EXIT; the same program is written in Lua 5.4
// as a Lua author would (locals, a table for the array, a function for the subroutine). The
// engine's figure is (time of the run with N passes - time of the run with no pass) / N, so
// compiling, start-up and shut-down do not count. Both must end with the same values.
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

constexpr int64_t PASSES = 2000000;
constexpr int COUNTS = 8;                   // elements of the array

// The values both programs end with.
struct Result {
    int64_t hp = 0, gold = 0, matches = 0, total = 0;
    int64_t counts[COUNTS] = {};
    std::string name;

    bool operator==(const Result&) const = default;
};

std::string scriptSource(int64_t passes) {
    std::ostringstream s;
    s << "global int hp = 0\n"
         "global int gold = 0\n"
         "global int k = 0\n"
         "global int dist = 0\n"
         "global int steps = 0\n"
         "global int matches = 0\n"
         "global int total = 0\n"
         "global int counts[8] = 0\n"
         "global str name = \"\"\n"
         "SYSTEM_START:\n"
         "    loop " << passes << "\n"
         "        k = $loopPass % 8\n"
         "        counts[k] += 1\n"
         "        if hp < 10\n"
         "            hp += 3\n"
         "        elseif counts[k] % 3 == 0\n"
         "            hp -= 2\n"
         "        elseif hp > 40\n"
         "            hp -= 30\n"
         "        else\n"
         "            hp += 1\n"
         "        endif\n"
         "        call addGold(k, 2)\n"
         "        gold = $resultInt[1]\n"
         "        name = \"hero\" + k\n"
         "        if name == \"hero3\"\n"
         "            matches += 1\n"
         "        endif\n"
         "        MATH result=dist x=k - 4 abs\n"
         "        steps = 0\n"
         "        loop\n"
         "            steps += 1\n"
         "            if steps >= dist\n"
         "                break\n"
         "            endif\n"
         "        endloop\n"
         "        total += steps\n"
         "    endloop\n"
         "    EXIT\n"
         "addGold:\n"
         "    return (gold + $paramInt[1] * $paramInt[2]) % 1000000\n";
    return s.str();
}

// Seconds of the best of `rounds` whole runs (compile, start, passes, shut down); out receives
// the script's values, ok whether every run reached EXIT without an error.
double engineSeconds(int64_t passes, int rounds, Result& out, bool& ok) {
    const std::string source = scriptSource(passes);
    ok = true;
    return bench::bestCpuSeconds(rounds, [&] {
        testsupport::ScriptRun run;
        bool ran = run.run(source);
        ok = ok && ran && run.exitReached && run.exitStatus == 0 && run.errorLines.empty();
        if (!ran || !run.errorLines.empty()) std::fprintf(stderr, "script-mixed: %s\n", run.report().c_str());
        out.hp = run.intVariable("hp");
        out.gold = run.intVariable("gold");
        out.matches = run.intVariable("matches");
        out.total = run.intVariable("total");
        for (int j = 0; j < COUNTS; j++) out.counts[j] = run.intVariable("counts", static_cast<uint64_t>(j));
        out.name = run.textVariable("name");
    });
}

const char LUA_PROGRAM[] =
    "local n = ...\n"
    "local hp, gold, k, dist, steps, matches, total = 0, 0, 0, 0, 0, 0, 0\n"
    "local counts = {0, 0, 0, 0, 0, 0, 0, 0}\n"
    "local name = ''\n"
    "local function addGold(a, b) return (gold + a * b) % 1000000 end\n"
    "for i = 1, n do\n"
    "    k = i % 8\n"
    "    counts[k + 1] = counts[k + 1] + 1\n"
    "    if hp < 10 then\n"
    "        hp = hp + 3\n"
    "    elseif counts[k + 1] % 3 == 0 then\n"
    "        hp = hp - 2\n"
    "    elseif hp > 40 then\n"
    "        hp = hp - 30\n"
    "    else\n"
    "        hp = hp + 1\n"
    "    end\n"
    "    gold = addGold(k, 2)\n"
    "    name = 'hero' .. k\n"
    "    if name == 'hero3' then matches = matches + 1 end\n"
    "    dist = math.abs(k - 4)\n"
    "    steps = 0\n"
    "    while true do\n"
    "        steps = steps + 1\n"
    "        if steps >= dist then break end\n"
    "    end\n"
    "    total = total + steps\n"
    "end\n"
    "return hp, gold, matches, total, name, table.unpack(counts)\n";

// Seconds of the Lua program over `passes`; out receives its values, ok whether it ran.
double luaSeconds(int64_t passes, int rounds, Result& out, bool& ok) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ok = luaL_loadstring(L, LUA_PROGRAM) == LUA_OK;
    if (!ok) {
        std::fprintf(stderr, "script-mixed: %s\n", lua_tostring(L, -1));
        lua_close(L);
        return 0;
    }
    double seconds = bench::bestCpuSeconds(rounds, [&] {
        const int base = lua_gettop(L);
        lua_pushvalue(L, -1);
        lua_pushinteger(L, passes);
        if (lua_pcall(L, 1, LUA_MULTRET, 0) != LUA_OK) {
            std::fprintf(stderr, "script-mixed: %s\n", lua_tostring(L, -1));
            ok = false;
        } else {
            out.hp = lua_tointeger(L, base + 1);
            out.gold = lua_tointeger(L, base + 2);
            out.matches = lua_tointeger(L, base + 3);
            out.total = lua_tointeger(L, base + 4);
            size_t length = 0;
            const char* text = lua_tolstring(L, base + 5, &length);
            out.name.assign(text ? text : "", text ? length : 0);
            for (int j = 0; j < COUNTS; j++) out.counts[j] = lua_tointeger(L, base + 6 + j);
        }
        lua_settop(L, base);
    });
    lua_close(L);
    return seconds;
}

}  // namespace

int main() {
    Result empty, engine, lua;
    bool emptyOk = false, engineOk = false, luaOk = false;
    double emptySeconds = engineSeconds(0, 5, empty, emptyOk);
    double fullSeconds = engineSeconds(PASSES, 3, engine, engineOk);
    double luaTime = luaSeconds(PASSES, 3, lua, luaOk);

    double engineNs = (fullSeconds - emptySeconds) * 1e9 / double(PASSES);
    double luaNs = luaTime * 1e9 / double(PASSES);
    std::printf("script-mixed engine: %.1f ns\n", engineNs);
    std::printf("script-mixed lua: %.1f ns\n", luaNs);
    if (!emptyOk || !engineOk || !luaOk || !(engine == lua)) {
        std::printf("script-mixed: the engine's run failed or disagrees with Lua (hp %" PRId64 "/%" PRId64
                    ", gold %" PRId64 "/%" PRId64 ", matches %" PRId64 "/%" PRId64 ", total %" PRId64 "/%" PRId64
                    ", name \"%s\"/\"%s\")\n",
                    engine.hp, lua.hp, engine.gold, lua.gold, engine.matches, lua.matches, engine.total, lua.total,
                    engine.name.c_str(), lua.name.c_str());
        std::printf("script-mixed ratio: inf (goal <= 1.5)\n");
        return 1;
    }
    std::printf("script-mixed ratio: %.2f (goal <= 1.5)\n", luaNs > 0 ? engineNs / luaNs : 0.0);
    return 0;
}
