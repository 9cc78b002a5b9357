// ztcom: compiles a game's source folder into ztbin/, or prints compiled files back as text.
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/ztcom/ztcom.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out, err;
    int status = ztcom::runCommandLine(args, out, err);
    if (!out.empty()) platform::writeStdout(out);
    if (!err.empty()) platform::writeStderr(err);
    return status;
}
