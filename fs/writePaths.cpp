// Where scripts may write: below the outside folders (game, save, application-data and documents
// folders) only. A name is checked after its existing folders are resolved on disk, so "..", links
// and a changed current folder cannot lead a write anywhere else.
#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "fs/fsLocal.h"

namespace fs {

namespace {

std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The entry of `folder` (ends with '/') that `part` names: the exact name, else the smallest name
// that matches it with letters folded. Empty when there is none. kind NONE accepts any kind.
std::string entryOnDisk(const std::string& folder, const std::string& part, platform::PathKind kind) {
    auto fits = [&](const std::string& name) {
        platform::PathKind found = platform::pathKind(folder + name);
        return kind == platform::PathKind::NONE ? found != platform::PathKind::NONE : found == kind;
    };
    if (fits(part)) return part;
    std::vector<std::string> names;
    if (platform::listDirectory(folder, names) < 0) return {};
    std::sort(names.begin(), names.end());
    std::string key = diskNameKey(part);
    for (const std::string& name : names)
        if (diskNameKey(name) == key && fits(name)) return name;
    return {};
}

bool isDotName(const std::string& part) { return part == "." || part == ".."; }

// Whether `path` lies strictly below one of the outside folders, each taken in its resolved form.
bool belowOutsideFolder(const std::string& path) {
    for (const std::string& folder : core::engine().fs.outsideFolders) {
        std::string resolved = platform::canonicalPath(folder);
        if (resolved.empty()) continue;
        if (resolved.back() != '/') resolved += '/';
        if (path.size() > resolved.size() && path.compare(0, resolved.size(), resolved) == 0) return true;
    }
    return false;
}

}  // namespace

std::string writablePath(std::string_view name) {
    std::string path(name);
    replaceSeparator(path, '\\', '/');
    bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (!ascii) path = platform::toUtf8(path, core::engine().host.gameCodePage);
    if (path.empty()) return {};
    if (path[0] != '/') {
        std::string current = platform::canonicalPath(".");
        if (current.empty()) return {};
        path = current + "/" + path;
    }
    std::vector<std::string> parts = splitComponents(path);
    if (parts.empty() || isDotName(parts.back())) return {};

    std::string folder = "/";               // resolved while the folders exist, then built by name
    bool onDisk = true;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (onDisk) {
            if (part == ".") continue;
            std::string entry = part == ".." ? part : entryOnDisk(folder, part, platform::PathKind::DIRECTORY);
            if (!entry.empty()) {
                folder = platform::canonicalPath(folder + entry);
                if (folder.empty()) return {};
                if (folder.back() != '/') folder += '/';
                continue;
            }
            onDisk = false;
        }
        if (isDotName(part)) return {};     // a folder still to be made cannot step anywhere
        folder += part + "/";
    }
    std::string last = parts.back();
    if (onDisk) {
        std::string entry = entryOnDisk(folder, last, platform::PathKind::NONE);
        if (!entry.empty()) last = entry;
    }
    std::string result = folder + last;
    return belowOutsideFolder(result) ? result : std::string();
}

}  // namespace fs
