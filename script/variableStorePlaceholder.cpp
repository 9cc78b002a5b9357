// Placeholder: the result stores until the variable writes are written.
#include "script/variables.h"

namespace script {

int storeIntResult(int32_t, int64_t, int64_t) { return 0; }
int storeRealResult(int32_t, int64_t, double) { return 0; }
int storeTextResult(int32_t, int64_t, const char*, size_t) { return 0; }

}  // namespace script
