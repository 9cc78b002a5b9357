// Canonical paths.
#include <climits>
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

std::string canonicalPath(const std::string& path) {
    // With a null buffer, realpath allocates the result; it fails when the path cannot be
    // resolved.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string out = resolved;
    // That allocated buffer must be released with free.
    std::free(resolved);
    return out;
}

}  // namespace platform
