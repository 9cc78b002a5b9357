// Mounting: the folder scan for packs (the game folder and its "pac" folder), registration of each
// pack, the combined index read from every pack with the duplicate test (update packs replace
// entries of earlier packs), and the index sorted by hash.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/packLocal.h"

namespace fs {

namespace {

constexpr char CONFIG_NAME[] = "ztbin\\ztcfg.zbn";   // found in a pack: packaged mode

bool endsWithZpf(std::string_view fileName) { return fileName.size() >= 4 && hasExtension(fileName, ".zpf"); }

// 1..9 for update1.zpf .. update9.zpf (any case), else 0.
int updateNumberOf(std::string_view fileName) {
    if (fileName.size() != 11 || !sameNameIgnoringCase(fileName.substr(0, 6), "update") ||
        !sameNameIgnoringCase(fileName.substr(7), ".zpf"))
        return 0;
    char d = fileName[6];
    return d >= '1' && d <= '9' ? d - '0' : 0;
}

// Whether a registered path's file name without its extension is update1 .. update9.
bool isUpdatePack(const std::string& path) {
    size_t slash = path.rfind('\\');
    return updateNumberOf(slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1)) > 0;
}

struct ScanFolder {
    std::string path;                       // engine form: "." or ".\pac"
    std::string osPath;                     // ends with '/'
    int depth;
};

int scanFolders(PackState& packs, const std::string& gameFolder) {
    std::vector<ScanFolder> folders;
    folders.push_back({".", gameFolder, 1});
    for (size_t k = 0; k < folders.size(); k++) {
        const ScanFolder folder = folders[k];
        std::vector<std::string> names;
        if (platform::listDirectory(folder.osPath, names) < 0) continue;
        for (const std::string& name : names) {
            std::string osPath = folder.osPath + name;
            platform::PathKind kind = platform::pathKind(osPath);
            if (kind == platform::PathKind::DIRECTORY) {
                if (folder.depth > PACK_SCAN_DEPTH || !sameNameIgnoringCase(name, PACK_FOLDER)) continue;
                if (folders.size() >= static_cast<size_t>(MAX_SCAN_FOLDERS)) return core::reportError(104110, 1);
                if (folder.depth >= MAX_SCAN_LEVELS) return core::reportError(104111, 1);
                folders.push_back({folder.path + "\\" + name, osPath + "/", folder.depth + 1});
                continue;
            }
            if (kind != platform::PathKind::FILE || !endsWithZpf(name)) continue;
            std::string path = folder.path + "\\" + name;
            lowercasePath(path);
            if (int update = updateNumberOf(name)) {
                // a later find (pac after the game folder) replaces the earlier
                packs.updatePaths[update] = path;
                packs.updateOsPaths[update] = osPath;
                continue;
            }
            if (registerPack(path, osPath, 0) < 0) return -1;
        }
    }
    for (int u = 1; u <= 9; u++) {
        if (!packs.updatePaths[u].empty() && registerPack(packs.updatePaths[u], packs.updateOsPaths[u], 0) < 0) return -1;
    }
    return 0;
}

// The index of one pack read into the entry arrays from position first; 0 or -1 (reported).
int readPackIndex(PackState& packs, uint32_t number, uint64_t first, bool& sawConfig) {
    const PackInfo& info = packs.packs[number];
    PackFile file;
    if (openPack(info, file) < 0) return core::reportError(901040, 1, packFileName(static_cast<int>(number)));
    uint8_t header[PACK_HEADER_SIZE];
    if (readPackAt(file, 0, header, sizeof header) != static_cast<long>(sizeof header) ||
        std::memcmp(header, PACK_MAGIC, 4) != 0 || readLe32(header + 8) != info.entryCount ||
        readLe32(header + 12) != info.indexSize)
        return core::reportError(104120, 1, packFileName(static_cast<int>(number)));
    // only the bytes the recorded entries can use are read, and only when the pack holds them
    uint64_t want = std::min<uint64_t>(info.indexSize, uint64_t(info.entryCount) * MAX_ENTRY_SIZE);
    if (want > file.length - PACK_HEADER_SIZE) return core::reportError(104120, 1, packFileName(static_cast<int>(number)));
    std::vector<uint8_t> index;
    try {
        index.resize(static_cast<size_t>(want));
    } catch (const std::bad_alloc&) {
        return core::reportError(100010, 1);
    }
    if (want > 0 && readPackAt(file, PACK_HEADER_SIZE, index.data(), index.size()) != static_cast<long>(want))
        return core::reportError(104120, 1, packFileName(static_cast<int>(number)));
    size_t pos = 0;
    for (uint32_t k = 0; k < info.entryCount; k++) {
        if (index.size() - pos < ENTRY_FIXED_SIZE) return core::reportError(104120, 1, packFileName(static_cast<int>(number)));
        size_t length = decodeNameLength(packs.scramble, index[pos + 4]);
        if (index.size() - pos < ENTRY_FIXED_SIZE + length)
            return core::reportError(104120, 1, packFileName(static_cast<int>(number)));
        uint64_t recordOffset = PACK_HEADER_SIZE + pos + 4;
        if (recordOffset > UINT32_MAX) return core::reportError(104120, 1, packFileName(static_cast<int>(number)));
        size_t j = static_cast<size_t>(first + k);
        packs.entryHash[j] = readLe32(&index[pos]);
        packs.entryPack[j] = number;
        packs.entryRecordOffset[j] = static_cast<uint32_t>(recordOffset);
        if (!sawConfig && length == sizeof CONFIG_NAME - 1) {
            char decoded[sizeof CONFIG_NAME];
            for (size_t i = 0; i < length; i++) decoded[i] = static_cast<char>(decodeNameByte(packs.scramble, index[pos + 5 + i]));
            sawConfig = sameNameIgnoringCase(std::string_view(decoded, length), CONFIG_NAME);
        }
        pos += ENTRY_FIXED_SIZE + length;
    }
    return 0;
}

// The stored (scrambled) name bytes of entry j, read from its pack; false when unreadable.
bool readStoredName(const PackState& packs, size_t j, std::unordered_map<uint32_t, PackFile>& open, std::string& out) {
    uint32_t number = packs.entryPack[j];
    auto it = open.find(number);
    if (it == open.end()) {
        PackFile file;
        if (openPack(packs.packs[number], file) < 0) return false;
        it = open.emplace(number, std::move(file)).first;
    }
    uint8_t record[1 + MAX_PACK_NAME];
    long got = readPackAt(it->second, packs.entryRecordOffset[j], record, sizeof record);
    if (got < 1) return false;
    size_t length = decodeNameLength(packs.scramble, record[0]);
    if (static_cast<size_t>(got) < 1 + length) return false;
    out.assign(reinterpret_cast<const char*>(record + 1), length);
    return true;
}

// ASCII letters folded, every other byte compared as it is (the bytes are still scrambled).
bool sameStoredName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string decodedName(const PackState& packs, const std::string& stored) {
    std::string name(stored);
    for (char& c : name) c = static_cast<char>(decodeNameByte(packs.scramble, static_cast<uint8_t>(c)));
    return name;
}

// The duplicate test. Entries sharing a hash are compared in index order, each with every earlier
// one still carrying that hash: equal stored names retire the earlier entry when the later one
// lies in an update pack, and are error 104150 otherwise (the earliest such entry is reported).
int testDuplicates(PackState& packs) {
    const size_t total = packs.entryHash.size();
    std::vector<uint32_t> order(total);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return packs.entryHash[a] != packs.entryHash[b] ? packs.entryHash[a] < packs.entryHash[b] : a < b;
    });
    std::unordered_map<uint32_t, PackFile> open;
    std::unordered_map<uint32_t, std::string> names;
    size_t failing = SIZE_MAX;
    std::string failingName;
    for (size_t g = 0; g < total;) {
        size_t end = g + 1;
        while (end < total && packs.entryHash[order[end]] == packs.entryHash[order[g]]) end++;
        const uint32_t hash = packs.entryHash[order[g]];
        for (size_t a = g + 1; a < end && order[a] < failing; a++) {
            size_t j = order[a];
            for (size_t b = g; b < a; b++) {
                size_t t = order[b];
                if (packs.entryHash[t] != hash) continue;   // retired already
                for (size_t e : {t, j}) {
                    if (names.count(static_cast<uint32_t>(e))) continue;
                    std::string stored;
                    if (!readStoredName(packs, e, open, stored))
                        return core::reportError(901040, 0, packFileName(static_cast<int>(packs.entryPack[e])));
                    names.emplace(static_cast<uint32_t>(e), std::move(stored));
                }
                if (!sameStoredName(names[static_cast<uint32_t>(t)], names[static_cast<uint32_t>(j)])) continue;
                if (isUpdatePack(packs.packs[packs.entryPack[j]].path)) {
                    packs.entryHash[t] = hash == 0 ? 1 : 0;
                } else {
                    failing = j;
                    failingName = decodedName(packs, names[static_cast<uint32_t>(j)]);
                    break;
                }
            }
        }
        g = end;
    }
    if (failing != SIZE_MAX) return core::reportError(104150, 0, failingName);
    return 0;
}

// Sorts the three arrays together by hash (unsigned, ascending), equal hashes in index order.
void sortIndex(PackState& packs) {
    const size_t total = packs.entryHash.size();
    std::vector<uint32_t> order(total);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return packs.entryHash[a] != packs.entryHash[b] ? packs.entryHash[a] < packs.entryHash[b] : a < b;
    });
    std::vector<uint32_t> column(total);
    for (std::vector<uint32_t>* v : {&packs.entryHash, &packs.entryPack, &packs.entryRecordOffset}) {
        for (size_t k = 0; k < total; k++) column[k] = (*v)[order[k]];
        v->swap(column);
    }
}

}  // namespace

int registerPack(const std::string& path, const std::string& osPath, uint64_t base) {
    PackState& packs = core::engine().fs.packs;
    if (packs.packs.size() >= static_cast<size_t>(MAX_PACKS)) return core::reportError(104130, 1, MAX_PACKS);
    PackInfo info;
    info.path = path;
    info.osPath = osPath;
    info.base = base;
    PackFile file;
    const std::string shown = path == APPENDED_PACK_NAME ? osPath : path;
    if (openPack(info, file) < 0) {
        core::reportError(901040, 1, shown);
        return -2;
    }
    uint8_t header[PACK_HEADER_SIZE];
    long got = readPackAt(file, 0, header, sizeof header);
    bool isPack = got >= 4 && std::memcmp(header, PACK_MAGIC, 4) == 0;
    // a .zpf without the magic is not a pack: skipped silently; the appended pack must be one
    if (!isPack) return path == APPENDED_PACK_NAME ? core::reportError(104120, 1, shown) : 0;
    if (got != static_cast<long>(sizeof header)) return core::reportError(104120, 1, shown);
    int32_t version = static_cast<int32_t>(readLe32(header + 4));
    if (version < MIN_PACK_VERSION) return core::reportError(104120, 1, shown);
    info.entryCount = readLe32(header + 8);
    info.indexSize = readLe32(header + 12);
    if (info.entryCount > MAX_PACK_ENTRIES || packs.entryTotal + info.entryCount > MAX_PACK_ENTRIES)
        return core::reportError(104140, 1, static_cast<int>(MAX_PACK_ENTRIES));
    // every entry takes at least ENTRY_FIXED_SIZE bytes of an index that lies inside the pack
    if (uint64_t(info.entryCount) * ENTRY_FIXED_SIZE > info.indexSize || info.indexSize > file.length - PACK_HEADER_SIZE)
        return core::reportError(104120, 1, shown);
    packs.entryTotal += info.entryCount;
    packs.packs.push_back(std::move(info));
    return 0;
}

int mountPacks() {
    FsState& fs = core::engine().fs;
    PackState& packs = fs.packs;
    packs.packs.clear();
    for (int u = 0; u < 10; u++) packs.updatePaths[u].clear(), packs.updateOsPaths[u].clear();
    packs.entryTotal = 0;
    packs.entryHash.clear();
    packs.entryPack.clear();
    packs.entryRecordOffset.clear();
    if (buildPackScramble(packs.settings, packs.scramble) < 0) {
        buildPackScramble(PackSettings(), packs.scramble);
        return core::reportError(104120, 1, "packLengthSwaps");
    }

    if (fs.appendedPackMode) {
        if (registerPack(APPENDED_PACK_NAME, packs.executablePath, packs.appendedBase) < 0) return -1;
    } else if (scanFolders(packs, fs.gameFolder) < 0) {
        return -1;
    }

    try {
        packs.entryHash.assign(static_cast<size_t>(packs.entryTotal), 0);
        packs.entryPack.assign(static_cast<size_t>(packs.entryTotal), 0);
        packs.entryRecordOffset.assign(static_cast<size_t>(packs.entryTotal), 0);
    } catch (const std::bad_alloc&) {
        return core::reportError(100010, 1);
    }
    uint64_t first = 0;
    bool sawConfig = false;
    for (uint32_t number = 0; number < packs.packs.size(); number++) {
        if (readPackIndex(packs, number, first, sawConfig) < 0) return -1;
        first += packs.packs[number].entryCount;
    }
    if (sawConfig) fs.packagedMode = 1;
    if (testDuplicates(packs) < 0) return -1;
    sortIndex(packs);
    return 0;
}

}  // namespace fs
