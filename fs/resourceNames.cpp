// Script file names to engine names, and the extension candidates of image and sound names.
#include <array>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "fs/fsLocal.h"

namespace fs {

namespace {

// Endings that make a name count as already complete.
constexpr std::array<std::string_view, 6> IMAGE_ENDINGS = {".bmp", ".png", ".jpg", ".gif", ".psb", ".webp"};
constexpr std::array<std::string_view, 2> SOUND_ENDINGS = {".wav", ".ogg"};
// Extensions by configuration code; code 0 and codes past the table are skipped.
constexpr std::array<std::string_view, 7> IMAGE_CODE_EXTENSIONS = {"", ".png", ".bmp", ".jpg", ".gif", ".psb", ".webp"};
constexpr std::array<std::string_view, 3> SOUND_CODE_EXTENSIONS = {"", ".ogg", ".wav"};

template <size_t N> bool hasAnyEnding(std::string_view name, const std::array<std::string_view, N>& endings) {
    for (std::string_view e : endings) {
        if (hasExtension(name, e)) return true;
    }
    return false;
}

// The candidates to try for `base`, in order.
std::vector<std::string> candidatesFor(const std::string& base, int kind) {
    const FsState& state = core::engine().fs;
    std::vector<std::string> out;
    if (kind == IMAGE_KIND && !hasAnyEnding(base, IMAGE_ENDINGS)) {
        for (uint8_t code : state.imageExtensionOrder) {
            if (code > 0 && code < IMAGE_CODE_EXTENSIONS.size()) out.push_back(base + std::string(IMAGE_CODE_EXTENSIONS[code]));
        }
    } else if (kind == SOUND_KIND && !hasAnyEnding(base, SOUND_ENDINGS)) {
        for (uint8_t code : state.soundExtensionOrder) {
            if (code > 0 && code < SOUND_CODE_EXTENSIONS.size()) out.push_back(base + std::string(SOUND_CODE_EXTENSIONS[code]));
        }
    } else {
        out.push_back(base);
    }
    return out;
}

}  // namespace

int normalizeResourceName(std::string& out, std::string_view name) {
    std::string work(name);
    replaceSeparator(work, '\\', '/');
    size_t lead = 0;
    while (lead < work.size() && work[lead] == '/') ++lead;
    std::string resolved;
    if (core::resolveObjectPath(resolved, std::string_view(work).substr(lead), "", true) < 0) return -1;
    // a leading separator names a game file, unless the resolved name lies in an outside folder
    if (lead > 0 && inOutsideFolder("/" + resolved)) resolved.insert(resolved.begin(), '/');
    lowercasePath(resolved);
    replaceSeparator(resolved, '/', '\\');
    out = std::move(resolved);
    return 0;
}

int resolveResourceName(ResourceLookup& lookup, std::string& outName, std::string_view name, int kind) {
    std::lock_guard<std::recursive_mutex> hold(core::engine().fs.sourceLock);
    std::string base;
    if (normalizeResourceName(base, name) < 0) return -1;
    outName = base;
    for (const std::string& candidate : candidatesFor(base, kind)) {
        outName = candidate;
        int rc = locateResource(lookup, candidate, true);
        if (rc > 0) return 0;
        if (rc < 0) return core::reportError(901040, 1, packFileName(lookup.packNumber));
    }
    return 1;
}

}  // namespace fs
