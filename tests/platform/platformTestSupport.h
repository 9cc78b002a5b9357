// Helpers of the platform tests: an environment variable set for one scope, captured stderr
// (through the call table), and a fixture that restores the real calls after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace platformtest {

// Sets (or with null unsets) an environment variable until the end of the scope.
struct ScopedEnv {
    std::string name, old;
    bool had = false;
    ScopedEnv(const char* n, const char* value) : name(n) {
        const char* current = std::getenv(n);
        had = current != nullptr;
        if (had) old = current;
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~ScopedEnv() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};

inline constinit std::string* capturedStderr = nullptr;

inline long captureWrite(int fd, const void* buffer, size_t size) {
    if (fd == STDERR_FILENO && capturedStderr) {
        capturedStderr->append(static_cast<const char*>(buffer), size);
        return static_cast<long>(size);
    }
    return ::write(fd, buffer, size);
}

// Everything written to stderr through platform/ while it lives goes into text instead.
struct StderrCapture {
    std::string text;
    StderrCapture() {
        capturedStderr = &text;
        platform::sys.write = captureWrite;
    }
    ~StderrCapture() {
        capturedStderr = nullptr;
        platform::resetSysCalls();
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
};

// Restores the real calls after every test, whatever the test replaced.
class SysCallsFixture : public ::testing::Test {
protected:
    void TearDown() override { platform::resetSysCalls(); }
};

}  // namespace platformtest
