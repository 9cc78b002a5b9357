// SYSTEM_CALL 21's folder listing: the names of one folder that match a wildcard pattern, folders
// marked with a trailing "/", at most MAX_LISTING_ENTRIES of them.
#include "devtools/devtools.h"
#include "platform/platform.h"

namespace devtools {

bool matchesPattern(std::string_view nameUtf8, std::string_view patternUtf8) {
    // "*.*" names every file, also those without a dot, as it always has on the desktop it comes from.
    if (patternUtf8.empty() || patternUtf8 == "*.*") return true;
    return platform::wildcardMatch(patternUtf8, nameUtf8);
}

int listFolder(const std::string& osFolder, const std::string& patternUtf8, std::vector<std::string>& namesUtf8,
               bool& truncated) {
    namesUtf8.clear();
    truncated = false;
    std::vector<std::string> names;
    int rc = platform::listDirectory(osFolder, names);
    if (rc < 0) return rc;
    const std::string base = osFolder.empty() || osFolder.back() == '/' ? osFolder : osFolder + "/";
    for (const std::string& name : names) {
        if (!matchesPattern(name, patternUtf8)) continue;
        if (namesUtf8.size() == static_cast<size_t>(MAX_LISTING_ENTRIES)) {
            truncated = true;
            break;
        }
        const bool folder = platform::pathKind(base + name) == platform::PathKind::DIRECTORY;
        namesUtf8.push_back(folder ? name + "/" : name);
    }
    return 0;
}

}  // namespace devtools
