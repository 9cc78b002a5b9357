// The compiler's name file ztbin\ztnames.txt: a development aid that lets reports name variables.
// Text lines "NUMBER NAME" (UTF-8); any other line is passed over. A game without the file (a
// packed release) names variables by number.
#include <map>
#include <string_view>

#include "core/engine.h"
#include "fs/fs.h"
#include "platform/platform.h"
#include "script/variables.h"

namespace script {

namespace {

constexpr const char* NAMES_FILE = "ztbin\\ztnames.txt";
constexpr size_t MAX_NAME_BYTES = 255;
constexpr uint32_t LAST_VARIABLE = 65535;   // variable numbers are u16 in the compiled files

}  // namespace

void parseVariableNames(std::string_view text, std::map<uint32_t, std::string>& out) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t space = line.find(' ');
        if (space == 0 || space == std::string_view::npos || space > 5) continue;
        uint32_t number = 0;
        bool digits = true;
        for (size_t k = 0; k < space; k++) {
            if (line[k] < '0' || line[k] > '9') digits = false;
            else number = number * 10 + static_cast<uint32_t>(line[k] - '0');
        }
        std::string_view name = line.substr(space + 1);
        if (!digits || number < static_cast<uint32_t>(FIRST_USER_VARIABLE) || number > LAST_VARIABLE || name.empty() ||
            name.size() > MAX_NAME_BYTES || name.find(' ') != std::string_view::npos)
            continue;
        out[number] = std::string(name);
    }
}

void loadVariableNames() {
    core::Engine& e = core::engine();
    std::vector<std::string>& names = e.variables.names;
    names.clear();
    fs::ResourceLookup lookup;
    if (fs::findResource(lookup, NAMES_FILE) <= 0 || fs::readResource(lookup, NAMES_FILE) < 0) return;
    std::map<uint32_t, std::string> byNumber;
    parseVariableNames(std::string_view(reinterpret_cast<const char*>(lookup.data.get()),
                                        lookup.size > 0 ? static_cast<size_t>(lookup.size) : 0),
                       byNumber);
    if (byNumber.empty()) return;
    names.resize(static_cast<size_t>(byNumber.rbegin()->first) + 1);
    for (auto& [number, name] : byNumber) names[number] = platform::fromUtf8(name, e.host.gameCodePage);
}

}  // namespace script
