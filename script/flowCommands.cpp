// Placeholder: the handlers of this set are not written yet.
#include "script/commandSets.h"

namespace script {

void registerFlowCommands(HandlerTable&) {}

}  // namespace script
