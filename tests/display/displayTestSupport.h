// Helpers of the tests that need a real window: the private X display that the CTest fixture
// "display" started (tools/xvfb-display). A missing display fails the test; it is never skipped.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/testSupport.h"

namespace displaytest {

// The fixture's display name (":N"), else the terminal's DISPLAY when the test program is run by
// hand; empty when there is neither.
inline std::string testDisplay() {
    std::string name = testsupport::readFile(TEST_DISPLAY_FILE);
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    if (!name.empty()) return name;
    const char* own = std::getenv("DISPLAY");
    return own ? own : "";
}

// Points DISPLAY at the test display for this process; fails the calling test without one.
inline void useTestDisplay() {
    std::string name = testDisplay();
    ASSERT_FALSE(name.empty()) << "no X display: run the tests with ctest (its fixture starts Xvfb), or "
                                  "start one with tools/xvfb-display start DIR";
    setenv("DISPLAY", name.c_str(), 1);
}

// Starts a program (looked up on PATH) with DISPLAY and XDG_RUNTIME_DIR set and stdout and stderr
// in the files `outPath` and `errPath`; -1 when it could not be started. The display libraries
// keep a few blocks for good, so the leak check of the sanitizer build is off for the child only.
inline pid_t startOnDisplay(std::vector<std::string> args, const std::string& outPath, const std::string& errPath,
                            const std::string& runtime, const std::string& display) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string_view v(*e);
        if (!v.starts_with("XDG_RUNTIME_DIR=") && !v.starts_with("DISPLAY=") && !v.starts_with("ASAN_OPTIONS="))
            env.emplace_back(v);
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("DISPLAY=" + display);
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace displaytest
