// "ztcom zt": the compiler's side of the compiler link (layout in devtools/compilerLink.h). The
// engine made block 1 with the game folder in it; compile that folder in memory, say how large
// block 2 must be, wait until the engine has made it, fill it and end. Nothing is written to disk.
#include <cstring>

#include "devtools/compilerLink.h"
#include "platform/platform.h"
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

namespace {

using devtools::linkField;
using devtools::setLinkField;

constexpr uint32_t ENGINE_WAIT_MS = 60000;  // the engine makes block 2 at once; longer means it is gone
constexpr const char* SETTINGS_FILE = "zethra.ini";

// The entries handed over: the compiled files under "ztbin\" and the game settings with the
// identifier the scripts are scrambled with; after a failed compile only the messages.
int compileForLink(const std::string& folder, CompiledFiles& entries, std::string& errors) {
    Settings settings;
    std::vector<SourceText> sources;
    Project project;
    CompiledFiles files;
    std::string gameId;
    if (readSourceFolder(folder, settings, sources, errors) < 0 || compileSources(sources, settings, project, errors) < 0 ||
        buildProjectFiles(project, Options(), files, gameId, errors) < 0)
        return -1;
    for (auto& [name, bytes] : files) entries.push_back({"ztbin\\" + name, std::move(bytes)});
    std::string old;
    platform::Buffer data;
    size_t size = 0;
    if (platform::readWholeFile(joinPath(folder, SETTINGS_FILE), data, size, 1 << 16) == 0)
        old.assign(reinterpret_cast<const char*>(data.get()), size);
    const std::string settingsText = updateGameSettings(old, gameId);
    entries.push_back({SETTINGS_FILE, std::vector<uint8_t>(settingsText.begin(), settingsText.end())});
    return 0;
}

}  // namespace

int runCompilerLink(std::string& err) {
    const std::string linkId = platform::environmentValue(devtools::LINK_ENVIRONMENT);
    platform::SharedMemory block1, block2;
    if (linkId.empty() || platform::openSharedMemory(devtools::linkBlockName(linkId), block1) < 0) {
        err += "ztcom: zt is the link with the engine, which starts it in development mode\n";
        return 2;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(block1.address);
    const size_t room = block1.size > devtools::LINK_FOLDER ? block1.size - devtools::LINK_FOLDER : 0;
    const void* end = room ? std::memchr(bytes + devtools::LINK_FOLDER, 0, room) : nullptr;
    if (block1.size < devtools::LINK_BLOCK_SIZE || linkField(block1, devtools::LINK_MAGIC) != devtools::COMPILER_LINK_MAGIC ||
        !end) {
        platform::closeSharedMemory(block1, false);
        err += "ztcom: the engine's link block is not one this compiler knows\n";
        return 1;
    }
    const std::string folder(reinterpret_cast<const char*>(bytes + devtools::LINK_FOLDER),
                             static_cast<const char*>(end));

    CompiledFiles entries;
    std::string errors;
    const bool compiled = compileForLink(folder, entries, errors) == 0;
    if (compiled) err += errors;            // warnings
    if (!compiled) {
        entries.clear();
        entries.push_back({devtools::COMPILER_ERRORS_ENTRY, std::vector<uint8_t>(errors.begin(), errors.end())});
    }
    uint64_t size = 0;
    for (const auto& [name, data] : entries) size += 8 + name.size() + data.size();
    if (size > devtools::MAX_LINK_FILES_SIZE) {
        platform::closeSharedMemory(block1, false);
        err += "ztcom: the compiled game is larger than the link can carry\n";
        return 1;
    }
    setLinkField(block1, devtools::LINK_RESULT, compiled ? 1 : 0);
    setLinkField(block1, devtools::LINK_FILE_COUNT, static_cast<uint32_t>(entries.size()));
    setLinkField(block1, devtools::LINK_FILES_SIZE, static_cast<uint32_t>(size));
    setLinkField(block1, devtools::LINK_FINISHED, 1);

    uint32_t waited = 0;
    while (linkField(block1, devtools::LINK_FILES_READY) != 1 && waited < ENGINE_WAIT_MS) {
        platform::pauseMs(devtools::LINK_POLL_MS);
        waited += devtools::LINK_POLL_MS;
    }
    const bool ready = linkField(block1, devtools::LINK_FILES_READY) == 1;
    platform::closeSharedMemory(block1, false);
    if (!ready || platform::openSharedMemory(devtools::linkFilesBlockName(linkId), block2) < 0 || block2.size < size) {
        if (block2.address) platform::closeSharedMemory(block2, false);
        err += "ztcom: the engine did not take the compiled files\n";
        return 1;
    }
    uint8_t* out = static_cast<uint8_t*>(block2.address);
    for (const auto& [name, data] : entries) {
        const uint32_t nameLength = static_cast<uint32_t>(name.size()), dataSize = static_cast<uint32_t>(data.size());
        std::memcpy(out, &nameLength, 4);
        std::memcpy(out + 4, name.data(), name.size());
        out += 4 + name.size();
        std::memcpy(out, &dataSize, 4);
        if (dataSize) std::memcpy(out + 4, data.data(), data.size());
        out += 4 + data.size();
    }
    platform::closeSharedMemory(block2, false);
    return compiled ? 0 : 1;
}

}  // namespace ztcom
