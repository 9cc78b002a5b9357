// Registration of every command set of the script runtime.
#include "script/commandSets.h"

namespace script {

void registerScriptCommands(HandlerTable& handlers) {
    registerTaskCommands(handlers);
    registerFlowCommands(handlers);
    registerVariableCommands(handlers);
    registerRuntimeCommands(handlers);
    registerDevelopmentCommands(handlers);
}

}  // namespace script
