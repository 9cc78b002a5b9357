// Helpers of the tests that need a real window: the private X display that the CTest fixture
// "display" started (tools/xvfb-display). A missing display fails the test; it is never skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace displaytest
