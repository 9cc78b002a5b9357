// Starting a game in development mode: 50 scripts of about 400 lines each (20,000 lines), from
// text to the first frame through the compiler link, against the two steps an author would
// otherwise take: compiling the folder with ztcom to disk, then starting the game from ztbin.
// Both runs must log the same first-frame line. Wall-clock time (two processes each way).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/benchSupport.h"
#include "support/testSupport.h"

namespace {

// Each round starts whole processes, hence only 5 rounds.
constexpr int SCRIPTS = 50;
constexpr int LINES_PER_SCRIPT = 400;
constexpr int ROUNDS = 5;

// Writes project.ini and s00.zs to s49.zs; only s00 has SYSTEM_START, which calls part0 and logs
// "first frame " followed by counter0.
void writeGame(const testsupport::TempDir& dir) {
    dir.write("project.ini", "title = DevLink\nwidth = 640\nheight = 360\n");
    for (int n = 0; n < SCRIPTS; n++) {
        const std::string counter = "counter" + std::to_string(n);
        std::string text = "global int " + counter + " = 0\n";
        // This counts the script's lines so far, starting with the global line; the label line is
        // not counted.
        int lines = 1;
        if (n == 0) {
            text += "SYSTEM_START:\n    call part0()\n    SYSTEM_CALL function=52 s1=\"first frame \" + counter0\n    EXIT\n";
            lines += 4;
        }
        text += "part" + std::to_string(n) + ":\n";
        // Each pass adds a four-line block until lines reaches 395; for script 1, 1 + 4 · 99 =
        // 397, giving 399 lines with the label and return.
        for (int body = 0; lines < LINES_PER_SCRIPT - 5; body++, lines += 4)
            text += "    " + counter + " += " + std::to_string(body % 7 + 1) + "\n    if " + counter + " > " +
                    std::to_string(100 + body) + "\n        " + counter + " = " + counter + " - 50\n    endif\n";
        text += "    return\n";
        char name[16];
        std::snprintf(name, sizeof name, "s%02d.zs", n);
        dir.write(name, text);
    }
}

bool run(const std::vector<std::string>& args, const testsupport::TempDir& scratch) {
    return testsupport::runProgramAndWait(args, scratch.path, scratch.file("err.txt")) == 0;
}

}  // namespace

int main() {
    testsupport::TempDir linked, twoSteps, scratch;
    writeGame(linked);
    writeGame(twoSteps);
    // Only the linked folder gets the compiler, so only its start can compile the scripts itself.
    linked.mkdir("system/ZTCom");
    if (symlink(ZTCOM_BINARY, linked.file("system/ZTCom/ZTCom").c_str()) != 0) {
        std::printf("devlink: cannot link the compiler into the game folder\n");
        return 1;
    }
    const std::vector<std::string> start = {"--headless", "--virtual-clock", "--frames", "1", "--game"};
    auto startArgs = [&](const std::string& game) {
        std::vector<std::string> args = {ZETHRA_BINARY};
        args.insert(args.end(), start.begin(), start.end());
        args.push_back(game);
        return args;
    };
    bool ok = true;
    // The run comes before && ok, so it executes every round, and one failure keeps ok false.
    const double linkedSeconds = bench::bestSeconds(ROUNDS, [&] { ok = run(startArgs(linked.path), scratch) && ok; });
    // Each round times both processes: compiling the folder, then starting the game from it.
    const double twoStepSeconds = bench::bestSeconds(ROUNDS, [&] {
        ok = run({ZTCOM_BINARY, twoSteps.path}, scratch) && ok;
        ok = run(startArgs(twoSteps.path), scratch) && ok;
    });
    const std::string linkedLog = testsupport::readFile(linked.file("debuglog.txt"));
    const std::string twoStepLog = testsupport::readFile(twoSteps.file("debuglog.txt"));
    // Both logs are compared from the last "first frame " to the end, so the counter value must
    // match too.
    const size_t at = linkedLog.rfind("first frame ");
    if (!ok || at == std::string::npos || linkedLog.substr(at) != twoStepLog.substr(twoStepLog.rfind("first frame "))) {
        std::printf("devlink: the two starts disagree or failed: %s\n",
                    testsupport::readFile(scratch.file("err.txt")).c_str());
        return 1;
    }
    std::printf("devlink linked start: %.3f s\n", linkedSeconds);
    std::printf("devlink compile and start: %.3f s\n", twoStepSeconds);
    // The ratio is linked over two steps, so the linked start may be at most 10 % slower.
    std::printf("devlink ratio: %.2f (goal <= 1.1)\n", linkedSeconds / twoStepSeconds);
    return 0;
}
