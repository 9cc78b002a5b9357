// The memory file cache: four groups of up to 512 files each, filled by the file command and
// searched by the memory-aware search. A full group drops its oldest file first.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fsLocal.h"

namespace fs {

int findMemoryFile(ResourceLookup& lookup, std::string_view name) {
    const FsState& state = core::engine().fs;
    for (int g = 0; g < MEMORY_CACHE_GROUPS; ++g) {
        const MemoryCacheGroup& group = state.memoryCache[g];
        for (int s = 0; s < group.count; ++s) {
            if (!sameNameIgnoringCase(group.entries[s].name, name)) continue;
            lookup.memoryGroup = g;
            lookup.memorySlot = s;
            lookup.fileType = group.entries[s].fileType;
            lookup.source = MEMORY_FILE;
            return MEMORY_FILE;
        }
    }
    return SOURCE_NONE;
}

int readMemoryFile(ResourceLookup& lookup, std::string_view name) {
    const FsState& state = core::engine().fs;
    if (lookup.memoryGroup < 0 || lookup.memoryGroup >= MEMORY_CACHE_GROUPS ||
        lookup.memorySlot < 0 || lookup.memorySlot >= state.memoryCache[lookup.memoryGroup].count) {
        core::reportError(104010, 1, name);   // the slot was dropped since the search
        return -3;
    }
    const MemoryCacheEntry& entry = state.memoryCache[lookup.memoryGroup].entries[lookup.memorySlot];
    platform::Buffer data = platform::allocBuffer(static_cast<size_t>(entry.size));
    if (!data) {
        core::reportError(104030, 1, name);
        return -3;
    }
    if (entry.size > 0) std::memcpy(data.get(), entry.data.get(), static_cast<size_t>(entry.size));
    lookup.data = std::move(data);
    lookup.size = entry.size;
    return 0;
}

int memoryCacheAdd(int group, std::string_view name, int kind) {
    std::lock_guard<std::recursive_mutex> hold(core::engine().fs.sourceLock);
    if (group < 0 || group >= MEMORY_CACHE_GROUPS) return core::reportError(107010, 1);
    ResourceLookup lookup;
    std::string found;
    int rc = resolveResourceName(lookup, found, name, kind);
    if (rc < 0) return -1;
    if (rc == 1) return 0;
    // A name too long to keep is not cached; the search keeps finding it in its own source.
    if (found.size() > static_cast<size_t>(MAX_RESOURCE_NAME)) return 0;
    if (readResource(lookup, found) != 0) return -1;

    MemoryCacheGroup& g = core::engine().fs.memoryCache[group];
    if (g.count == MEMORY_CACHE_SLOTS) {
        g.totalSize -= g.entries[0].size;
        std::move(g.entries + 1, g.entries + g.count, g.entries);
        --g.count;
    }
    MemoryCacheEntry& entry = g.entries[g.count];
    entry.name = std::move(found);
    entry.data = std::move(lookup.data);
    entry.size = lookup.size;
    entry.fileType = lookup.fileType;
    ++g.count;
    g.totalSize += entry.size;
    return 0;
}

}  // namespace fs
