// The program the desktop opens a kind of file with, after the XDG MIME application rules: the
// first usable entry for the type in the mimeapps.list files (user, then system), else in the
// defaults.list files, and the program named by that entry's desktop file.
#include <string>
#include <string_view>
#include <vector>

#include "platform/platformLocal.h"

namespace platform {

namespace {

constexpr size_t MAX_LIST_SIZE = 1u << 20;   // bytes of one list or desktop file read

std::vector<std::string> searchFolders(const char* variable, const char* fallback) {
    std::string value = environmentValue(variable);
    if (value.empty()) value = fallback;
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= value.size()) {
        size_t end = value.find(':', pos);
        if (end == std::string::npos) end = value.size();
        std::string folder = value.substr(pos, end - pos);
        if (!folder.empty() && folder[0] == '/') out.push_back(folder);   // only absolute folders count
        pos = end + 1;
    }
    return out;
}

std::string readSmallFile(const std::string& path) {
    Buffer data;
    size_t size = 0;
    if (readWholeFile(path, data, size, MAX_LIST_SIZE) < 0) return {};
    return std::string(reinterpret_cast<const char*>(data.get()), size);
}

// The value of `key` in `section` of a desktop-entry style text; empty when absent.
std::string entryValue(std::string_view text, std::string_view section, std::string_view key) {
    size_t pos = 0;
    std::string_view line;
    bool inSection = false;
    while (nextLine(text, pos, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (!line.empty() && line.front() == '[') {
            inSection = line == section;
            continue;
        }
        if (inSection && line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
    }
    return {};
}

// The program of a desktop file's Exec line: its first word, double quotes removed.
std::string execProgram(const std::string& exec) {
    std::string program;
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); i++) {
        char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && quoted && i + 1 < exec.size()) {
            program += exec[++i];
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (!program.empty()) break;
        } else {
            program += c;
        }
    }
    return program;
}

std::string desktopFileProgram(const std::string& id, const std::vector<std::string>& applicationFolders) {
    if (id.empty() || id.find('/') != std::string::npos) return {};
    for (const std::string& folder : applicationFolders) {
        std::string text = readSmallFile(joinPath(folder, id));
        if (text.empty()) continue;
        return execProgram(entryValue(text, "[Desktop Entry]", "Exec"));
    }
    return {};
}

}  // namespace

std::string defaultProgramFor(const std::string& mimeType) {
    std::vector<std::string> applicationFolders = {joinPath(appDataFolder(), "applications")};
    for (const std::string& f : searchFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        applicationFolders.push_back(joinPath(f, "applications"));
    std::vector<std::string> lists = {joinPath(configFolder(), "mimeapps.list")};
    for (const std::string& f : searchFolders("XDG_CONFIG_DIRS", "/etc/xdg")) lists.push_back(joinPath(f, "mimeapps.list"));
    for (const std::string& f : applicationFolders) lists.push_back(joinPath(f, "mimeapps.list"));
    for (const std::string& f : applicationFolders) lists.push_back(joinPath(f, "defaults.list"));
    for (const std::string& list : lists) {
        const std::string text = readSmallFile(list);
        if (text.empty()) continue;
        const std::string ids = entryValue(text, "[Default Applications]", mimeType);
        size_t pos = 0;
        while (pos < ids.size()) {
            size_t end = ids.find(';', pos);
            if (end == std::string::npos) end = ids.size();
            std::string program = desktopFileProgram(ids.substr(pos, end - pos), applicationFolders);
            if (!program.empty()) return program;
            pos = end + 1;
        }
    }
    return {};
}

}  // namespace platform
