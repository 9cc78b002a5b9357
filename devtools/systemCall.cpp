// Placeholder: SYSTEM_CALL is not written yet.
#include "script/commandSets.h"

namespace script {

void registerDevelopmentCommands(HandlerTable&) {}

}  // namespace script
