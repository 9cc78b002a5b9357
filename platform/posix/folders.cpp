// The user's folders after the XDG base-directory rules, and the environment.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platformLocal.h"

namespace platform {

namespace {

constexpr size_t MAX_USER_DIRS_SIZE = 1u << 20;   // bytes of user-dirs.dirs read

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An XDG variable is used only when it holds an absolute path (the rules say to ignore others).
std::string absoluteEnvironmentValue(const char* name) {
    std::string value = environmentValue(name);
    if (value.empty() || value[0] != '/') return {};
    return withoutTrailingSlash(value);
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs text: "$HOME/..." or an absolute path,
// inside double quotes, with backslash escapes. Empty when absent or malformed.
std::string documentsFromUserDirs(std::string_view text, const std::string& home) {
    std::string result;
    size_t pos = 0;
    std::string_view line;
    while (nextLine(text, pos, line)) {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        constexpr std::string_view KEY = "XDG_DOCUMENTS_DIR=";
        if (line.substr(0, KEY.size()) != KEY) continue;
        line.remove_prefix(KEY.size());
        if (line.empty() || line.front() != '"') continue;
        line.remove_prefix(1);
        std::string value;
        bool closed = false;
        for (size_t i = 0; i < line.size(); i++) {
            char c = line[i];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c == '\\' && i + 1 < line.size()) c = line[++i];
            value += c;
        }
        if (!closed) continue;
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        result = withoutTrailingSlash(value);   // the last assignment counts, as in a shell
    }
    return result;
}

}  // namespace

std::string environmentValue(const char* name) {
    if (!name) return {};
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder() {
    std::string home = absoluteEnvironmentValue("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384u);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return withoutTrailingSlash(found->pw_dir);
    return "/";
}

std::string appDataFolder() {
    std::string value = absoluteEnvironmentValue("XDG_DATA_HOME");
    return value.empty() ? joinPath(homeFolder(), ".local/share") : value;
}

std::string configFolder() {
    std::string value = absoluteEnvironmentValue("XDG_CONFIG_HOME");
    return value.empty() ? joinPath(homeFolder(), ".config") : value;
}

std::string documentsFolder() {
    std::string home = homeFolder();
    Buffer data;
    size_t size = 0;
    if (readWholeFile(joinPath(configFolder(), "user-dirs.dirs"), data, size, MAX_USER_DIRS_SIZE) == 0) {
        std::string found = documentsFromUserDirs(std::string_view(reinterpret_cast<const char*>(data.get()), size), home);
        if (!found.empty()) return found;
    }
    return joinPath(home, "Documents");
}

}  // namespace platform
