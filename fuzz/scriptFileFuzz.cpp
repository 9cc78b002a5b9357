// Fuzz target: the compiled script reader (ztbin\ztt00000.zbn) after a small valid project is
// loaded: the command definitions of the compiler's catalogue, a project header, a list naming
// script 0 "main.zs", and no labels. The script key is the compiler's default, so scripts the
// compiler writes for the default game identifier make good seeds.
#include "fuzz/fuzzEngine.h"
#include "script/commands.h"
#include "script/scriptFiles.h"
#include "support/gameFiles.h"
#include "tools/ztcom/ztcom.h"

namespace {

core::Engine* gEngine = nullptr;
bool gProjectLoaded = false;

// 0, or -1 when the fixed project does not load (then every input is skipped).
int loadProject(core::Engine& e) {
    std::string errors;
    std::vector<uint8_t> commands = ztcom::buildCommandFile(errors);
    if (commands.empty()) return -1;
    fuzzing::serve(e, "ztbin\\ztc.zbn", commands.data(), commands.size());
    fuzzing::serve(e, "ztbin\\ztt.zbn", testsupport::projectHeaderFile(2000));
    fuzzing::serve(e, "ztbin\\ztt_list.zbn", testsupport::scriptListFile({{0, "main.zs", 5}}));
    fuzzing::serve(e, "ztbin\\ztl.zbn", testsupport::labelFile({}));
    e.host.scriptKey = ztcom::scriptKey(ztcom::defaultGameId());
    if (script::loadCommandDefinitions() < 0 || script::loadProjectHeader() < 0 || script::loadScriptList() < 0 ||
        script::loadLabels() < 0)
        return -1;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    if (!gProjectLoaded) {
        if (loadProject(e) < 0) return 0;
        gProjectLoaded = true;
    }
    fuzzing::resetRun(e);
    e.scripts.scripts.at(0).reset();
    fuzzing::serve(e, "ztbin\\ztt00000.zbn", data, size);
    (void)script::ensureScriptLoaded(0);
    return 0;
}
