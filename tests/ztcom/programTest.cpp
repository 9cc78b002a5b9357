// The ztcom program run as a process: exit statuses, errors on stderr, listings on stdout.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/testSupport.h"

// The test's own environment, passed unchanged to the child process.
extern char** environ;

namespace {

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs the binary with args after argv[0], sending stdout and stderr to files in logs that are
// truncated on each run, so each result holds only that run's output. status stays -1 if the spawn
// fails or the child does not exit normally.
RunResult runZtcom(const testsupport::TempDir& logs, std::vector<std::string> args) {
    std::string outPath = logs.file("ztcom.out"), errPath = logs.file("ztcom.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), ZTCOM_BINARY);
    std::vector<char*> argv;
    // args is a by-value copy, so its strings outlive posix_spawn, and data() gives the non-const
    // pointers argv needs.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    RunResult r;
    if (posix_spawn(&pid, ZTCOM_BINARY, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = testsupport::readFile(outPath);
    r.err = testsupport::readFile(errPath);
    return r;
}

TEST(Program, CompilesListsAndReportsWithItsExitStatus) {
    testsupport::TempDir src, out, logs;
    src.write("main.zs", "SYSTEM_START:\n  WAIT frames=1\n  EXIT\n");
    // Success means exit status 0 with empty stderr, and --game-id is written to zethra.ini in the
    // output directory.
    RunResult ok = runZtcom(logs, {src.path, "-o", out.path, "--game-id", "PROGRAM"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    EXPECT_EQ(testsupport::readFile(out.file("zethra.ini")), "gameId = PROGRAM\n");

    RunResult listing = runZtcom(logs, {"--disassemble", out.path});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find("WAIT frames=1"), std::string::npos) << listing.out;

    // Recompiling into the same directory with a value missing must exit with 1 and print only the
    // error, prefixed by the source directory.
    src.write("main.zs", "SYSTEM_START:\n  WAIT frames=\n  EXIT\n");
    RunResult bad = runZtcom(logs, {src.path, "-o", out.path});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, src.path + "/main.zs:2: expected a value but found the end of the line\n");

    // With no arguments at all the program exits with 2 and prints a usage message.
    RunResult usage = runZtcom(logs, {});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage: ztcom"), std::string::npos);
}

}  // namespace
