// Placeholder until the host lands.
#include "host/engine.h"

namespace host {
int runProgram(int, char**) { return 0; }
}  // namespace host
