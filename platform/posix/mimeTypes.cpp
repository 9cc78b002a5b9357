// The MIME type of a file name from the shared-mime-info glob tables (the "globs2" files of
// $XDG_DATA_HOME/mime and of each folder of $XDG_DATA_DIRS). Lines read "weight:type:glob[:flags]";
// the "cs" flag asks for a case-sensitive match. The heaviest match wins, then the longest glob.
#include <string>
#include <string_view>
#include <vector>

#include "platform/platformLocal.h"

namespace platform {

namespace {

constexpr size_t MAX_GLOBS_SIZE = 4u << 20;  // bytes of one globs2 file read

// The user's file comes first, then each system folder in order, so it wins ties in both weight
// and glob length.
std::vector<std::string> globFiles() {
    std::vector<std::string> out;
    const std::string home = appDataFolder();
    if (!home.empty()) out.push_back(home + "/mime/globs2");
    std::string dirs = environmentValue("XDG_DATA_DIRS");
    // This default is used when the variable is unset or empty.
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    size_t pos = 0;
    // Using <= lets the part after the last colon be read; "/a:/b" yields "/a", then "/b", then
    // pos reaches 6 and stops.
    while (pos <= dirs.size()) {
        size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        const std::string folder = dirs.substr(pos, end - pos);
        // Empty and relative entries are skipped.
        if (!folder.empty() && folder[0] == '/') out.push_back(folder + "/mime/globs2");
        pos = end + 1;
    }
    return out;
}

}  // namespace

std::string mimeTypeForName(std::string_view fileName) {
    // Only the last path part is matched; a name ending in '/' gives an empty name and an empty
    // result.
    const size_t slash = fileName.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    if (name.empty()) return {};
    std::string best;
    // Starting at -1 lets a first match of weight 0 still be taken.
    long bestWeight = -1;
    size_t bestLength = 0;
    for (const std::string& path : globFiles()) {
        Buffer data;
        size_t size = 0;
        // Missing or unreadable files are skipped, not treated as failures.
        if (readWholeFile(path, data, size, MAX_GLOBS_SIZE) < 0) continue;
        const std::string_view text(reinterpret_cast<const char*>(data.get()), size);
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(pos, end - pos);
            pos = end + 1;
            if (line.empty() || line[0] == '#') continue;
            const size_t c1 = line.find(':');
            const size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
            // Lines with fewer than two colons are skipped.
            if (c2 == std::string_view::npos) continue;
            const size_t c3 = line.find(':', c2 + 1);
            const std::string_view weightText = line.substr(0, c1);
            const std::string_view type = line.substr(c1 + 1, c2 - c1 - 1);
            // The glob runs to the third colon, or to the line's end when there are no flags.
            const std::string_view glob = line.substr(c2 + 1, c3 == std::string_view::npos ? std::string_view::npos : c3 - c2 - 1);
            const std::string_view flags = c3 == std::string_view::npos ? std::string_view() : line.substr(c3 + 1);
            long weight = 0;
            // A weight has one to five digits, at most 99999, so it cannot overflow.
            bool number = !weightText.empty() && weightText.size() < 6;
            for (char ch : weightText) {
                if (ch < '0' || ch > '9') number = false;
                else weight = weight * 10 + (ch - '0');
            }
            if (!number || type.empty() || glob.empty()) continue;
            // Any flags field containing "cs" counts.
            const bool cs = flags.find("cs") != std::string_view::npos;
            if (!wildcardMatch(glob, name, !cs)) continue;
            // For "a.tar.gz", weight-50 globs "*.gz" and "*.tar.gz" tie, so the longer one wins at
            // 8 characters over 4.
            if (weight > bestWeight || (weight == bestWeight && glob.size() > bestLength)) {
                best.assign(type);
                bestWeight = weight;
                bestLength = glob.size();
            }
        }
    }
    // An empty string means no glob matched.
    return best;
}

}  // namespace platform
