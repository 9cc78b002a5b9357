// The engine's side of the compiler link (the layout is in compilerLink.h): make block 1, start the
// compiler, give it block 2 when it has finished, wait for it to end, then take the files it
// handed over into the compiler file table. Everything read from the blocks is bounded by them.
#include "devtools/compilerLink.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "platform/platform.h"

namespace devtools {

namespace {

constexpr const char* NOT_STARTED = "ZETHRAコンパイラを起動できませんでした。";
constexpr const char* NO_COMMUNICATION = "ZETHRAコンパイラとデータ通信が出来ませんでした。";
constexpr const char* COMPILED_CONFIG = "ztbin/ztcfg.zbn";   // a folder compiled to disk has it

// Shows one of the link's messages (no caption) and returns `result`.
int failWith(const char* text, int result) {
    platform::messageBox(core::engine().platform, "", text, platform::Buttons::OK);
    return result;
}

// Waits until the compiler has ended.
void waitForExit(int pid) {
    while (platform::childExitStatus(pid) < 0) platform::pauseMs(LINK_POLL_MS);
}

// Block 2's entries into `files`; false when an entry runs past the block or the count.
bool readEntries(const uint8_t* bytes, size_t size, uint32_t count, std::vector<fs::CompilerFile>& files) {
    size_t pos = 0;
    auto take32 = [&](uint32_t& value) {
        if (size - pos < 4) return false;
        std::memcpy(&value, bytes + pos, 4);
        pos += 4;
        return true;
    };
    for (uint32_t i = 0; i < count; i++) {
        uint32_t nameLength = 0, dataSize = 0;
        if (!take32(nameLength) || size - pos < nameLength) return false;
        fs::CompilerFile file;
        file.name.assign(reinterpret_cast<const char*>(bytes + pos), nameLength);
        pos += nameLength;
        if (!take32(dataSize) || size - pos < dataSize) return false;
        file.data.assign(bytes + pos, bytes + pos + dataSize);
        pos += dataSize;
        files.push_back(std::move(file));
    }
    return true;
}

const fs::CompilerFile* findEntry(const std::vector<fs::CompilerFile>& files, const char* name) {
    for (const fs::CompilerFile& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace

std::string linkBlockName(const std::string& linkId) { return "ZETHRACompilerFileMapObject-" + linkId; }
std::string linkFilesBlockName(const std::string& linkId) { return "ZETHRACompilerFileMapObject2-" + linkId; }

int compilerLink() {
    core::Engine& e = core::engine();
    if (e.fs.packagedMode) return 0;
    const std::string& folder = e.host.gameFolder;
    const std::string compiler = folder + COMPILER_PATH;
    if (platform::pathKind(compiler) != platform::PathKind::FILE) {
        // a folder compiled to disk (ztcom SRC) runs from its files, as a packed game does
        if (platform::pathKind(folder + COMPILED_CONFIG) == platform::PathKind::FILE) return 0;
        e.errors.dialogTitle = "License Information";
        core::reportError(100000, 1);
        return 1;
    }

    const std::string linkId = std::to_string(platform::processId());
    platform::SharedMemory block1, block2;
    // the folder and its NUL must fit the block
    if (folder.size() + 1 > LINK_BLOCK_SIZE - LINK_FOLDER ||
        platform::createSharedMemory(linkBlockName(linkId), LINK_BLOCK_SIZE, block1) < 0)
        return failWith(NO_COMMUNICATION, -1);
    setLinkField(block1, LINK_MAGIC, COMPILER_LINK_MAGIC);
    std::memcpy(static_cast<uint8_t*>(block1.address) + LINK_FOLDER, folder.c_str(), folder.size() + 1);

    int pid = -1;
    if (platform::startChild(compiler, {"zt"}, {std::string(LINK_ENVIRONMENT) + "=" + linkId}, pid) < 0) {
        platform::closeSharedMemory(block1, true);
        return failWith(NOT_STARTED, 1);
    }
    // the compiler works; it has finished when offset 0 reads 1, or gave up when it ended before
    while (linkField(block1, LINK_FINISHED) != 1) {
        if (platform::childExitStatus(pid) >= 0) {
            platform::closeSharedMemory(block1, true);
            return 1;
        }
        platform::pauseMs(LINK_POLL_MS);
    }
    const uint32_t count = linkField(block1, LINK_FILE_COUNT);
    uint32_t size = linkField(block1, LINK_FILES_SIZE);
    if (size == 0) size = MIN_LINK_FILES_SIZE;
    if (size > MAX_LINK_FILES_SIZE || platform::createSharedMemory(linkFilesBlockName(linkId), size, block2) < 0) {
        waitForExit(pid);
        platform::closeSharedMemory(block1, true);
        return failWith(NO_COMMUNICATION, -1);
    }
    setLinkField(block1, LINK_FILES_READY, 1);
    waitForExit(pid);

    std::vector<fs::CompilerFile> files;
    const bool fits = readEntries(static_cast<const uint8_t*>(block2.address), block2.size, count, files);
    const uint32_t result = linkField(block1, LINK_RESULT);
    platform::closeSharedMemory(block2, true);
    platform::closeSharedMemory(block1, true);
    if (!fits) return failWith(NO_COMMUNICATION, -1);
    if (result != 1) {
        // the compiler hands its messages over instead of printing them where no one may look
        if (const fs::CompilerFile* errors = findEntry(files, COMPILER_ERRORS_ENTRY))
            platform::messageBox(e.platform, "ztcom", std::string(errors->data.begin(), errors->data.end()),
                                 platform::Buttons::OK);
        return 1;
    }
    e.fs.compilerFiles = std::move(files);
    return 0;
}

}  // namespace devtools
