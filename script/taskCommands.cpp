// Placeholder: the handlers of this set are not written yet.
#include "script/commandSets.h"

namespace script {

void registerTaskCommands(HandlerTable&) {}

}  // namespace script
