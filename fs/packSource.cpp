// The pack source of the file search. Until packs are mounted it knows no entries.
#include "fs/fs.h"
#include "script/errors.h"

namespace fs {

int findPackEntry(ResourceLookup&, std::string_view) { return SOURCE_NONE; }

int readPackEntry(ResourceLookup& lookup, std::string_view) {
    script::reportError(901040, 1, packFileName(lookup.packNumber));
    return -3;
}

std::string packFileName(int) { return std::string(); }

}  // namespace fs
