// glyphsheet: without arguments the window, with arguments one page set from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/glyphsheet/glyphsheet.h"
#include "tools/glyphsheet/window.h"

int main(int argc, char** argv) {
    if (argc <= 1) return glyph::runWindow(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    int rc = glyph::runCommandLine(args, [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }, error);
    if (rc < 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
