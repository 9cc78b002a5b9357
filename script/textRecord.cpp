// Placeholder: the text record's routines are not written yet.
#include "script/runtime.h"

namespace script {

void resetTextRecord() {}

}  // namespace script
