// The file search over the four sources (loose files, compiler files, pack entries, the memory
// cache), the reader dispatch, loadResource, the compiler-file reader and the release of the tables.
// Every source is asked for the game name: leading separators are dropped unless the name lies in
// an outside folder (lookupName).
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fsLocal.h"

namespace fs {

namespace {

void clearLookup(ResourceLookup& lookup) {
    lookup.source = SOURCE_NONE;
    lookup.fileType = 0;
    lookup.loosePath.clear();
}

int askPacks(ResourceLookup& lookup, std::string_view name) {
    int rc = findPackEntry(lookup, name);
    if (rc == PACK_ENTRY) lookup.source = PACK_ENTRY;
    return rc;
}

// Loose files go before pack entries in the memory-aware search only when the switch of the
// current mode asks for it, and never for a pack appended to the executable.
bool looseBeforePacks(const FsState& state) {
    if (state.appendedPackMode) return false;
    return (state.packagedMode ? state.looseOverridePackaged : state.looseOverrideUnpacked) != 0;
}

int reportSearchFailure(int rc, const ResourceLookup& lookup, std::string_view name) {
    if (rc == 0) return core::reportError(104060, 1, name);
    return core::reportError(901040, 1, packFileName(lookup.packNumber));
}

// A name below ztbin\ (the compiled files), in either separator and any letter case.
bool isCompiledFileName(std::string_view name) {
    constexpr std::string_view FOLDER = "ztbin";
    if (name.size() <= FOLDER.size() || (name[FOLDER.size()] != '\\' && name[FOLDER.size()] != '/')) return false;
    for (size_t i = 0; i < FOLDER.size(); i++)
        if ((name[i] | 0x20) != FOLDER[i]) return false;
    return true;
}

}  // namespace

void releaseFileSources(FsState& state) {
    state.compilerFiles.clear();
    for (MemoryCacheGroup& group : state.memoryCache) {
        for (MemoryCacheEntry& entry : group.entries) entry = MemoryCacheEntry();
        group.count = 0;
        group.totalSize = 0;
    }
    state.folderListings.clear();
}

int findCompilerFile(ResourceLookup& lookup, std::string_view name) {
    const std::vector<CompilerFile>& files = core::engine().fs.compilerFiles;
    for (size_t i = 0; i < files.size(); ++i) {
        if (sameNameIgnoringCase(files[i].name, name)) {
            lookup.compilerFile = static_cast<int32_t>(i);
            lookup.source = COMPILER_FILE;
            return COMPILER_FILE;
        }
    }
    return SOURCE_NONE;
}

int findResource(ResourceLookup& lookup, std::string_view name) {
    std::lock_guard<std::recursive_mutex> hold(core::engine().fs.sourceLock);
    clearLookup(lookup);
    name = lookupName(name);
    // in development mode the compiled files the compiler just handed over are newer than any
    // ztbin folder left on disk by an earlier compile
    if (isCompiledFileName(name) && findCompilerFile(lookup, name)) return COMPILER_FILE;
    if (findLooseFile(lookup, name)) return LOOSE_FILE;
    if (findCompilerFile(lookup, name)) return COMPILER_FILE;
    return askPacks(lookup, name);
}

int findResourceWithMemory(ResourceLookup& lookup, std::string_view name) {
    std::lock_guard<std::recursive_mutex> hold(core::engine().fs.sourceLock);
    clearLookup(lookup);
    name = lookupName(name);
    if (findMemoryFile(lookup, name)) return MEMORY_FILE;
    if (findCompilerFile(lookup, name)) return COMPILER_FILE;
    if (looseBeforePacks(core::engine().fs)) {
        if (findLooseFile(lookup, name)) return LOOSE_FILE;
        return askPacks(lookup, name);
    }
    int rc = askPacks(lookup, name);
    if (rc != 0) return rc;
    return findLooseFile(lookup, name);
}

int locateResource(ResourceLookup& lookup, std::string_view name, bool wantType) {
    int rc = findResource(lookup, name);
    // pack entries carry their own type; loose and compiler files take it from the name
    if (wantType && (rc == LOOSE_FILE || rc == COMPILER_FILE)) lookup.fileType = static_cast<uint8_t>(fileTypeFromExtension(name));
    return rc;
}

int readResource(ResourceLookup& lookup, std::string_view name) {
    std::lock_guard<std::recursive_mutex> hold(core::engine().fs.sourceLock);
    lookup.data.reset();
    lookup.size = 0;
    switch (lookup.source) {
    case LOOSE_FILE: return readLooseFile(lookup, name);
    case PACK_ENTRY: return readPackEntry(lookup, name);
    case COMPILER_FILE: return readCompilerFile(lookup, name);
    case MEMORY_FILE: return readMemoryFile(lookup, name);
    default: core::reportError(104060, 1, name); return -3;
    }
}

int loadResource(ResourceLookup& lookup, std::string_view name) {
    std::lock_guard<std::recursive_mutex> hold(core::engine().fs.sourceLock);
    int rc = findResource(lookup, name);
    if (rc <= 0) return reportSearchFailure(rc, lookup, name);
    return readResource(lookup, name) == 0 ? 0 : -1;
}

int loadResourceWithMemory(ResourceLookup& lookup, std::string_view name) {
    std::lock_guard<std::recursive_mutex> hold(core::engine().fs.sourceLock);
    int rc = findResourceWithMemory(lookup, name);
    if (rc <= 0) return reportSearchFailure(rc, lookup, name);
    return readResource(lookup, name) == 0 ? 0 : -1;
}

int readCompilerFile(ResourceLookup& lookup, std::string_view name) {
    const std::vector<CompilerFile>& files = core::engine().fs.compilerFiles;
    if (lookup.compilerFile < 0 || static_cast<size_t>(lookup.compilerFile) >= files.size()) {
        core::reportError(104010, 1, name);
        return -3;
    }
    const CompilerFile& file = files[static_cast<size_t>(lookup.compilerFile)];
    if (file.data.size() > static_cast<size_t>(MAX_FILE_SIZE)) {
        core::reportError(104030, 1, name);
        return -3;
    }
    platform::Buffer data = platform::allocBuffer(file.data.size());
    if (!data) {
        core::reportError(104030, 1, name);
        return -3;
    }
    if (!file.data.empty()) std::memcpy(data.get(), file.data.data(), file.data.size());
    lookup.data = std::move(data);
    lookup.size = static_cast<int32_t>(file.data.size());
    return 0;
}

}  // namespace fs
