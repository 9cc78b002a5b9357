// Fuzz target: the script compiler on a source folder holding a fixed project.ini and the input
// as main.zs, written into an output folder; both folders are made once per run.
#include <fstream>

#include "fuzz/fuzzEngine.h"
#include "tools/ztcom/ztcom.h"

namespace {

core::Engine* gEngine = nullptr;
std::string* gSource = nullptr;             // source folder, ends with '/'
std::string* gOutput = nullptr;             // output folder, ends with '/'

constexpr const char PROJECT_INI[] = "title = fuzz\nwidth = 640\nheight = 480\n";

void writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    if (!gSource) {
        gSource = new std::string(fuzzing::makeTempFolder("zethra-fuzz-src"));
        gOutput = new std::string(fuzzing::makeTempFolder("zethra-fuzz-out"));
        writeFile(*gSource + "project.ini", PROJECT_INI, sizeof PROJECT_INI - 1);
    }
    fuzzing::resetRun(e);
    writeFile(*gSource + "main.zs", data, size);
    ztcom::Options options;
    options.writeGameSettings = false;
    std::string errors;
    (void)ztcom::compileProject(*gSource, *gOutput, options, errors);
    return 0;
}
