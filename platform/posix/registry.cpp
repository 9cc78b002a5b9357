// The registry store: a text file configFolder()/zethra/registry of "[key]" sections with
// "name=value" lines below them. Backslash escapes keep any byte representable: \\ \n \r \0 and
// the characters that mean something in the file (= [ ] # ;). Lines that fit no form are ignored,
// and so are values before the first section; every change rewrites the file atomically.
#include <errno.h>

#include "platform/platformLocal.h"

namespace platform {

namespace {

constexpr size_t MAX_REGISTRY_SIZE = 16u << 20;   // bytes of the store read

struct RegistryValue {
    std::string name, value;
};
struct RegistryKey {
    std::string key;
    std::vector<RegistryValue> values;
};

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        case '=': case '[': case ']': case '#': case ';':
            out += '\\';
            out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            c = text[++i];
            if (c == 'n') c = '\n';
            else if (c == 'r') c = '\r';
            else if (c == '0') c = '\0';
        }
        out += c;
    }
    return out;
}

// Position of the first `wanted` that no backslash escapes, or npos.
size_t findUnescaped(std::string_view text, char wanted) {
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\') {
            i++;
            continue;
        }
        if (text[i] == wanted) return i;
    }
    return std::string_view::npos;
}

RegistryKey* findKey(std::vector<RegistryKey>& keys, std::string_view key) {
    for (RegistryKey& k : keys)
        if (equalsNoCase(k.key, key)) return &k;
    return nullptr;
}

RegistryValue* findValue(RegistryKey& key, std::string_view name) {
    for (RegistryValue& v : key.values)
        if (equalsNoCase(v.name, name)) return &v;
    return nullptr;
}

void parseRegistry(std::string_view text, std::vector<RegistryKey>& keys) {
    RegistryKey* current = nullptr;
    size_t pos = 0;
    std::string_view line;
    while (nextLine(text, pos, line)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = findUnescaped(line, ']');
            if (close != line.size() - 1) {     // not a section header: ignore it and what follows
                current = nullptr;
                continue;
            }
            std::string key = unescape(line.substr(1, close - 1));
            current = findKey(keys, key);
            if (!current) {
                keys.push_back({key, {}});
                current = &keys.back();
            }
            continue;
        }
        size_t equals = findUnescaped(line, '=');
        if (!current || equals == std::string_view::npos) continue;
        std::string name = unescape(line.substr(0, equals));
        std::string value = unescape(line.substr(equals + 1));
        if (RegistryValue* existing = findValue(*current, name)) existing->value = value;   // the last one counts
        else current->values.push_back({name, value});
    }
}

std::string formatRegistry(const std::vector<RegistryKey>& keys) {
    std::string out = "# ZETHRA registry store\n";
    for (const RegistryKey& k : keys) {
        out += '[' + escape(k.key) + "]\n";
        for (const RegistryValue& v : k.values) out += escape(v.name) + '=' + escape(v.value) + '\n';
    }
    return out;
}

// Reads the store; a missing file is an empty store. -errno when it exists but cannot be read,
// so a change never overwrites a store it could not read.
int loadRegistry(std::vector<RegistryKey>& keys) {
    keys.clear();
    Buffer data;
    size_t size = 0;
    int rc = readWholeFile(registryPath(), data, size, MAX_REGISTRY_SIZE);
    if (rc == -ENOENT) return 0;
    if (rc < 0) return rc;
    parseRegistry(std::string_view(reinterpret_cast<const char*>(data.get()), size), keys);
    return 0;
}

int saveRegistry(const std::vector<RegistryKey>& keys) {
    std::string config = configFolder();
    makeDirectory(config);                      // a fresh account may have no configuration folder yet
    int rc = makeDirectory(joinPath(config, "zethra"));
    if (rc < 0) return rc;
    std::string text = formatRegistry(keys);
    return writeFileAtomic(registryPath(), text.data(), text.size());
}

}  // namespace

std::string registryPath() { return joinPath(joinPath(configFolder(), "zethra"), "registry"); }

int registryRead(const std::string& key, const std::string& valueName, std::string& out) {
    std::vector<RegistryKey> keys;
    int rc = loadRegistry(keys);
    if (rc < 0) return rc;
    RegistryKey* k = findKey(keys, key);
    RegistryValue* v = k ? findValue(*k, valueName) : nullptr;
    if (!v) return -ENOENT;
    out = v->value;
    return 0;
}

int registryWrite(const std::string& key, const std::string& valueName, const std::string& value) {
    std::vector<RegistryKey> keys;
    int rc = loadRegistry(keys);
    if (rc < 0) return rc;
    RegistryKey* k = findKey(keys, key);
    if (!k) {
        keys.push_back({key, {}});
        k = &keys.back();
    }
    if (RegistryValue* v = findValue(*k, valueName)) v->value = value;
    else k->values.push_back({valueName, value});
    return saveRegistry(keys);
}

int registryDelete(const std::string& key, const std::string& valueName) {
    std::vector<RegistryKey> keys;
    int rc = loadRegistry(keys);
    if (rc < 0) return rc;
    RegistryKey* k = findKey(keys, key);
    if (!k) return -ENOENT;
    for (size_t i = 0; i < k->values.size(); i++) {
        if (equalsNoCase(k->values[i].name, valueName)) {
            k->values.erase(k->values.begin() + static_cast<std::ptrdiff_t>(i));
            return saveRegistry(keys);
        }
    }
    return -ENOENT;
}

int registryDeleteKey(const std::string& key) {
    std::vector<RegistryKey> keys;
    int rc = loadRegistry(keys);
    if (rc < 0) return rc;
    for (size_t i = 0; i < keys.size(); i++) {
        if (equalsNoCase(keys[i].key, key)) {
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
            return saveRegistry(keys);
        }
    }
    return -ENOENT;
}

}  // namespace platform
