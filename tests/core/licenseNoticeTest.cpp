// The license notice (/info) against what the program really links: every shared library the
// zethra program needs (its ELF NEEDED entries, read with readelf) and every pkg-config module
// CMake linked has its section in the notice that the program prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/coreLocal.h"
#include "core/errors.h"
#include "support/testSupport.h"

namespace {

// The file names of the shared libraries a program needs, from its dynamic section.
std::vector<std::string> neededLibraries(const std::string& program) {
    std::vector<std::string> names;
    std::string command = "readelf -d '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (text.find("(NEEDED)") == std::string::npos) continue;
        size_t open = text.find('['), close = text.find(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            names.push_back(text.substr(open + 1, close - open - 1));
    }
    pclose(pipe);
    return names;
}

// The credit whose shared objects include `soname` ("libz.so.1" -> stem "libz").
const core::LibraryCredit* creditOfSoname(const std::string& soname) {
    const std::string stem = soname.substr(0, soname.find(".so"));
    for (const core::LibraryCredit& c : core::libraryCredits()) {
        std::string_view list = c.sonames;
        while (!list.empty()) {
            size_t space = list.find(' ');
            std::string_view word = list.substr(0, space);
            if (word == stem) return &c;
            list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
        }
    }
    return nullptr;
}

// "SDL2" from "●SDL2\n...": the name the notice shows.
std::string shownName(const core::LibraryCredit& c) {
    std::string_view first = c.notice.substr(0, c.notice.find('\n'));
    const std::string_view bullet = "●";
    if (first.starts_with(bullet)) first.remove_prefix(bullet.size());
    return std::string(first);
}

// What `zethra /info` prints, headless, for a minimal game.
std::string infoOutput() {
    testsupport::TempDir game, runtime, logs;
    testsupport::writeMinimalGame(game);
    const std::string errPath = logs.file("info.err");
    testsupport::runProgramAndWait({ZETHRA_BINARY, "--game", game.path, "--headless", "/info"}, runtime.path, errPath);
    return testsupport::readFile(errPath);
}

TEST(LicenseNotice, EveryLibraryTheProgramNeedsIsCredited) {
    const std::vector<std::string> needed = neededLibraries(ZETHRA_BINARY);
    ASSERT_FALSE(needed.empty()) << "readelf found no NEEDED entry in " << ZETHRA_BINARY;
    const std::string info = infoOutput();
    ASSERT_NE(info.find("zethra: error 100000: "), std::string::npos) << info;
    const std::string notice = core::licenseNoticeUtf8();
    for (const std::string& soname : needed) {
        const core::LibraryCredit* credit = creditOfSoname(soname);
        ASSERT_NE(credit, nullptr) << soname << " is linked but has no row in core/licenseNotice.cpp";
        if (credit->notice.empty()) continue;   // the system's C library
        EXPECT_NE(notice.find(credit->notice), std::string::npos) << soname;
        EXPECT_NE(info.find(shownName(*credit)), std::string::npos) << soname << " is not named by /info";
    }
    // and every module CMake linked, whether or not the linker kept it
    ASSERT_FALSE(core::linkedModules().empty());
    for (std::string_view module : core::linkedModules()) {
        const core::LibraryCredit* credit = nullptr;
        for (const core::LibraryCredit& c : core::libraryCredits())
            if (c.module == module) credit = &c;
        ASSERT_NE(credit, nullptr) << module;
        EXPECT_NE(info.find(shownName(*credit)), std::string::npos) << module << " is not named by /info";
    }
}

}  // namespace
