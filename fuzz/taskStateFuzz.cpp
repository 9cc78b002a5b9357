// Fuzz target: restoring a task's saved state text (it comes from save data). One script,
// "main.zs", is known and the task stands in it, so a valid text changes only the task's frames.
#include "fuzz/fuzzEngine.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"

namespace {
core::Engine* gEngine = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    core::Engine& e = fuzzing::engineOnce(gEngine);
    fuzzing::resetRun(e);
    e.scripts.scriptCount = 1;
    e.scripts.scriptSourceNames = {"main.zs"};
    script::TaskRecord task;
    task.scriptNumber = 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (script::restoreTaskStateText(task, text) == 0) {
        // what was restored writes back to the text read (bytes after the name are not read)
        std::string again;
        script::writeTaskStateText(task, again);
        if (again.size() > size) std::abort();
    }
    return 0;
}
