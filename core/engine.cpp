// Creation and the current-engine accessor.
#include "core/engine.h"

#include <cassert>

#include "files/files.h"
#include "gfx/gfx.h"
#include "script/commandSets.h"

namespace core {

// Null from static initialization, so hasEngine is false before any makeCurrent.
constinit Engine* currentEngine = nullptr;

Engine* createEngine() {
    // Handlers from every subsystem go into one table before the engine is returned, so scripts
    // can reach every command from the start.
    Engine* e = new Engine();
    initErrorState(e->errors);
    script::registerScriptCommands(e->commands.handlers);
    gfx::registerLayerCommands(e->commands.handlers);
    gfx::registerImageOpCommand(e->commands.handlers);
    gfx::registerWindowCommands(e->commands.handlers);
    gfx::registerSequenceCommands(e->commands.handlers);
    gfx::registerTextCommands(e->commands.handlers);
    sound::registerSoundCommands(e->commands.handlers);
    input::registerInputCommands(e->commands.handlers);
    persist::registerSaveCommands(e->commands.handlers);
    files::registerFileCommands(e->commands.handlers);
    return e;
}

void destroyEngine(Engine* e) {
    if (!e) return;
    sound::stopSound(*e);                   // the thread ends before the trees it walks
    // Cleared before the engine is freed, so a later engine() asserts instead of reaching freed
    // memory.
    if (currentEngine == e) currentEngine = nullptr;
    destroyTrees(e->trees);
    fs::releaseFileSources(e->fs);
    platform::closeBackend(e->platform);
    delete e;
}

// No check: null is allowed and makes hasEngine false.
void makeCurrent(Engine* e) { currentEngine = e; }

bool hasEngine() { return currentEngine != nullptr; }

}  // namespace core
