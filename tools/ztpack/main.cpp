// ztpack: builds, lists, extracts and verifies .zpf packs, appends a pack to the program and writes
// image sequence files.
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "tools/ztpack/ztpack.h"

namespace {

// One line per tenth of a long run, on stderr; one line per frame of a sequence.
void printProgress(void* user, const char* stage, uint64_t done, uint64_t total) {
    uint64_t& lastTenth = *static_cast<uint64_t*>(user);
    if (std::string_view(stage) == ztpack::SEQUENCE_STAGE) {
        platform::writeStderr("ztpack: frame " + std::to_string(done) + "/" + std::to_string(total) + "\n");
        return;
    }
    if (total < 1000) return;
    uint64_t tenth = done * 10 / total;
    if (tenth == lastTenth) return;
    lastTenth = tenth;
    platform::writeStderr("ztpack: " + std::string(stage) + " " + std::to_string(done) + "/" + std::to_string(total) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out, err;
    uint64_t lastTenth = 0;
    int status = ztpack::runCommandLine(args, out, err, printProgress, &lastTenth);
    if (!out.empty()) platform::writeStdout(out);
    if (!err.empty()) platform::writeStderr(err);
    return status;
}
