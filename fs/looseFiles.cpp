// Loose files: engine names are found below the game folder case-insensitively per path component
// (exact name first, then a cached listing of the folder) and read whole.
//
// Listing cache: a listing is trusted for the frame in which it was read; a miss in a listing read
// in an earlier frame rescans that folder once. forgetFolderListings() drops every listing.
#include <algorithm>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fsLocal.h"

namespace fs {

namespace {

// Reads `folder` (an operating-system path ending with '/') into its listing. Names on disk are
// compared with ASCII letters folded and half-width katakana widened only, since the file
// system's encoding is not the game code page.
// When two names fold alike, the smaller one (in byte order) answers, whatever order readdir gives.
FolderListing& scanFolder(const std::string& folder) {
    FolderListing& listing = core::engine().fs.folderListings[folder];
    listing.byLowerName.clear();
    listing.scannedFrame = core::engine().platform.frameNumber;
    std::vector<std::string> names;
    if (platform::listDirectory(folder, names) < 0) return listing;   // an absent folder lists nothing
    for (std::string& name : names) {
        std::string key = diskNameKey(name);
        auto it = listing.byLowerName.find(key);
        if (it == listing.byLowerName.end()) listing.byLowerName.emplace(std::move(key), std::move(name));
        else if (name < it->second) it->second = std::move(name);
    }
    return listing;
}

// Finds the component `part` of kind `want` inside `folder`; its name on disk goes to `found`.
bool findComponent(const std::string& folder, std::string_view part, platform::PathKind want, std::string& found) {
    std::string exact = folder + std::string(part);
    if (platform::pathKind(exact) == want) {
        found = part;
        return true;
    }
    FsState& state = core::engine().fs;
    auto it = state.folderListings.find(folder);
    bool scannedNow = it == state.folderListings.end();
    FolderListing* listing = scannedNow ? &scanFolder(folder) : &it->second;
    std::string key = diskNameKey(part);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto hit = listing->byLowerName.find(key);
        if (hit != listing->byLowerName.end() && hit->second != part &&
            platform::pathKind(folder + hit->second) == want) {
            found = hit->second;
            return true;
        }
        if (scannedNow || listing->scannedFrame == core::engine().platform.frameNumber) break;
        listing = &scanFolder(folder);       // the folder may have changed since it was read
        scannedNow = true;
    }
    return false;
}

// Walks `path` ('/' separated, no leading '/') below `base` one component at a time.
std::string walkPath(std::string_view path, const std::string& base) {
    std::string whole = base + std::string(path);
    if (platform::pathKind(whole) == platform::PathKind::FILE) return whole;
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty()) return {};
    std::string current = base;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string found;
        if (!findComponent(current, parts[i], last ? platform::PathKind::FILE : platform::PathKind::DIRECTORY, found))
            return {};
        current += found;
        if (!last) current += '/';
    }
    return current;
}

// Whether `folder` (ends with '/') begins `path`, ASCII letters folded.
bool beginsWithFolder(std::string_view path, const std::string& folder) {
    if (path.size() <= folder.size()) return false;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < folder.size(); ++i)
        if (fold(path[i]) != fold(folder[i])) return false;
    return true;
}

int failRead(int number, std::string_view name) {
    core::reportError(number, 1, name);
    return -3;
}

}  // namespace

std::string diskNameKey(std::string_view text) {
    std::string out = fullWidthKatakana(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void setOutsideFolders(const std::vector<std::string>& folders) {
    std::vector<std::string>& out = core::engine().fs.outsideFolders;
    out.clear();
    for (std::string folder : folders) {
        std::replace(folder.begin(), folder.end(), '\\', '/');
        if (folder.empty() || folder[0] != '/') continue;
        if (folder.back() != '/') folder += '/';
        if (folder != "/") out.push_back(std::move(folder));
    }
}

bool inOutsideFolder(std::string_view path) {
    std::string name(path);
    replaceSeparator(name, '\\', '/');
    if (name.empty() || name[0] != '/') return false;
    // Scripts get the folders in the game code page, some (the save folder) as the bytes on disk: both
    // forms of the name are compared with the operating-system path.
    bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    std::string converted = ascii ? std::string() : platform::toUtf8(name, core::engine().host.gameCodePage);
    for (const std::string& folder : core::engine().fs.outsideFolders)
        if (beginsWithFolder(name, folder) || (!converted.empty() && beginsWithFolder(converted, folder))) return true;
    return false;
}

std::string_view lookupName(std::string_view name) {
    size_t skip = 0;
    while (skip < name.size() && (name[skip] == '\\' || name[skip] == '/')) ++skip;
    if (skip == 0 || inOutsideFolder(name)) return name;
    return name.substr(skip);
}

std::string looseFilePath(std::string_view name) {
    std::string_view looked = lookupName(name);
    std::string path(looked);
    replaceSeparator(path, '\\', '/');
    if (path.empty() || path.back() == '/') return {};   // a folder is not a file
    std::string base;
    size_t skip = 0;
    if (path[0] == '/') {                   // in an outside folder
        base = "/";
        while (skip < path.size() && path[skip] == '/') ++skip;
    } else {
        base = core::engine().fs.gameFolder;
        if (!base.empty() && base.back() != '/') base += '/';
    }
    std::string_view relative = std::string_view(path).substr(skip);
    if (relative.empty()) return {};
    bool ascii = std::all_of(relative.begin(), relative.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (ascii) return walkPath(relative, base);
    // Names on disk are UTF-8, engine names are in the game code page; a game copied without
    // converting its names keeps the code-page bytes, which are tried as they are.
    std::string converted = platform::toUtf8(relative, core::engine().host.gameCodePage);
    std::string found = walkPath(converted, base);
    if (!found.empty() || converted == relative) return found;
    return walkPath(relative, base);
}

void forgetFolderListings() {
    std::lock_guard<std::recursive_mutex> hold(core::engine().fs.sourceLock);
    core::engine().fs.folderListings.clear();
}

int findLooseFile(ResourceLookup& lookup, std::string_view name) {
    std::string path = looseFilePath(name);
    if (path.empty()) return SOURCE_NONE;
    lookup.loosePath = std::move(path);
    lookup.source = LOOSE_FILE;
    return LOOSE_FILE;
}

int readLooseFile(ResourceLookup& lookup, std::string_view name) {
    std::string path = lookup.loosePath.empty() ? looseFilePath(name) : lookup.loosePath;
    platform::File file;
    if (path.empty() || platform::openRead(path, file) < 0) return failRead(104010, name);
    int64_t length = platform::fileLength(file);
    if (length < 0) return failRead(104010, name);
    if (length > MAX_FILE_SIZE) return failRead(104030, name);
    platform::Buffer data = platform::allocBuffer(static_cast<size_t>(length));
    if (!data) return failRead(104030, name);
    long got = platform::readFull(file, data.get(), static_cast<size_t>(length));
    if (got != length) return failRead(104010, name);
    lookup.data = std::move(data);
    lookup.size = static_cast<int32_t>(length);
    return 0;
}

}  // namespace fs
