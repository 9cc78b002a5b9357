// The game's own settings file, zethra.ini: "key = value" lines, '#' comments. It carries the values
// a game fixes for itself: the identifier behind the script key, the instance and pause switches,
// the pack name settings, the image sequence key and the development trace switch. It is read from the game folder before the
// packs are mounted and, when the folder has none, from the packs (a packed or appended game
// carries it inside).
#include <cerrno>

#include "core/errors.h"
#include "devtools/devtools.h"
#include "fs/fs.h"
#include "gfx/sequenceFormat.h"
#include "host/hostLocal.h"

namespace host {

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// "0" or "1" only.
bool parseSwitch(const std::string& v, uint8_t& out) {
    if (v == "0" || v == "1") {
        out = static_cast<uint8_t>(v[0] - '0');
        return true;
    }
    return false;
}

}  // namespace

int parseGameSettings(Engine& e, const std::string& text, std::string& error, bool packSettings) {
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        lineNumber++;
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(lineNumber) + ": expected key = value";
            return -1;
        }
        std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "gameId") {
            ok = !value.empty() && value.size() <= 255;
            for (unsigned char c : value) ok = ok && c >= 0x20 && c < 0x7F;
            if (ok) e.host.gameId = value;
        } else if (key == "closeRunningCopy") {
            ok = parseSwitch(value, e.host.closeRunningCopy);
        } else if (key == "runWhileInactive") {
            ok = parseSwitch(value, e.host.runWhileInactive);
        } else if (key == "developmentTrace") {
            uint8_t on = 0;
            ok = parseSwitch(value, on);
            if (ok) e.dev.traceEnabled = on != 0;
        } else if (int sequenceTaken = gfx::setSequenceSetting(e.gfx.sequenceSettings, key, value)) {
            ok = sequenceTaken > 0;   // sequenceKey: shared with ztpack, also from a zethra.ini in a pack
        } else if (!packSettings && (key == "packNameKey" || key == "packLengthSwaps")) {
            continue;   // read from a pack: the settings that found it are in force
        } else if (int taken = fs::setPackSetting(e.fs.packs.settings, key, value)) {
            ok = taken > 0;   // packNameKey, packLengthSwaps: shared with ztpack
        } else {
            continue;   // keys of other tools and later versions
        }
        if (!ok) {
            error = "line " + std::to_string(lineNumber) + ": bad value for " + key;
            return -1;
        }
    }
    return 0;
}

int loadGameSettings(Engine& e) {
    const std::string path = e.host.gameFolder + SETTINGS_FILE;
    platform::Buffer data;
    size_t size = 0;
    int rc = platform::readWholeFile(path, data, size, MAX_SETTINGS_FILE_SIZE);
    if (rc == -ENOENT || platform::pathKind(path) == platform::PathKind::NONE) return 0;
    std::string error;
    if (rc < 0)
        error = rc == -EFBIG ? "the file is larger than 64 KiB" : "the file cannot be read";
    else if (parseGameSettings(e, std::string(reinterpret_cast<const char*>(data.get()), size), error, true) == 0)
        return 0;
    platform::messageBox(e.platform, "ZETHRA", path + ": " + error, platform::Buttons::OK);
    return -1;
}

int loadPackedGameSettings(Engine& e) {
    if (platform::pathKind(e.host.gameFolder + SETTINGS_FILE) != platform::PathKind::NONE) return 0;   // read already
    fs::ResourceLookup lookup;
    int rc = fs::findResource(lookup, SETTINGS_FILE);
    if (rc == 0) return 0;
    if (rc < 0) return core::reportError(901040, 1, fs::packFileName(lookup.packNumber));
    if (fs::readResource(lookup, SETTINGS_FILE) != 0) return -1;   // reported
    const std::string where = fs::packFileName(lookup.packNumber) + " (" + SETTINGS_FILE + ")";
    std::string error;
    if (static_cast<size_t>(lookup.size) > MAX_SETTINGS_FILE_SIZE)
        error = "the file is larger than 64 KiB";
    else if (parseGameSettings(e, std::string(reinterpret_cast<const char*>(lookup.data.get()), size_t(lookup.size)),
                               error, false) == 0)
        return 0;
    platform::messageBox(e.platform, "ZETHRA", where + ": " + error, platform::Buttons::OK);
    return -1;
}

int loadLinkedGameSettings(Engine& e) {
    for (const fs::CompilerFile& file : e.fs.compilerFiles) {
        if (file.name != SETTINGS_FILE) continue;
        std::string error;
        if (file.data.size() > MAX_SETTINGS_FILE_SIZE)
            error = "the file is larger than 64 KiB";
        else if (parseGameSettings(e, std::string(file.data.begin(), file.data.end()), error, false) == 0) {
            e.host.scriptKey = scriptKeyOf(e.host.gameId);
            return 0;
        }
        platform::messageBox(e.platform, "ZETHRA", std::string("ztcom (") + SETTINGS_FILE + "): " + error,
                             platform::Buttons::OK);
        return -1;
    }
    return 0;
}

std::string instanceNameOf(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '/' || c == '\\') c = ':';
    return out;
}

uint32_t scriptKeyOf(const std::string& gameId) { return fs::crc32(gameId.data(), gameId.size()); }

}  // namespace host
