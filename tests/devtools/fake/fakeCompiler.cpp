// A stand-in for the compiler of development mode, for the link's tests: it answers the engine's
// link as told by the file fake-mode.txt in the game folder, and notes what it saw in
// fake-report.txt there.
//   early      ends before saying it has finished
//   size0      finishes with no entries and a block-2 size of 0; reports the size of block 2
//   overrun    hands over one entry whose name length runs past block 2
//   count      says two entries but hands over one
//   data       hands over one entry whose data size runs past block 2
#include <cstring>
#include <string>

#include "devtools/compilerLink.h"
#include "platform/platform.h"

namespace {

using devtools::linkField;
using devtools::setLinkField;

std::string readText(const std::string& path) {
    platform::Buffer data;
    size_t size = 0;
    if (platform::readWholeFile(path, data, size, 4096) < 0) return {};
    std::string text(reinterpret_cast<const char*>(data.get()), size);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

int main() {
    const std::string linkId = platform::environmentValue(devtools::LINK_ENVIRONMENT);
    platform::SharedMemory block1, block2;
    if (platform::openSharedMemory(devtools::linkBlockName(linkId), block1) < 0) return 2;
    const std::string folder(static_cast<const char*>(block1.address) + devtools::LINK_FOLDER);
    const std::string mode = readText(folder + "fake-mode.txt");
    if (mode == "early") return 3;
    uint32_t count = 0, size = 0;
    if (mode == "overrun") {
        count = 1;
        size = 16;
    } else if (mode == "count") {
        count = 2;
        size = 8 + 1 + 1;                   // exactly one entry
    } else if (mode == "data") {
        count = 1;
        size = 8 + 1 + 1;
    }
    setLinkField(block1, devtools::LINK_RESULT, 1);
    setLinkField(block1, devtools::LINK_FILE_COUNT, count);
    setLinkField(block1, devtools::LINK_FILES_SIZE, size);
    setLinkField(block1, devtools::LINK_FINISHED, 1);
    while (linkField(block1, devtools::LINK_FILES_READY) != 1) platform::pauseMs(devtools::LINK_POLL_MS);
    if (platform::openSharedMemory(devtools::linkFilesBlockName(linkId), block2) < 0) return 4;
    uint8_t* out = static_cast<uint8_t*>(block2.address);
    if (mode == "overrun") {
        const uint32_t tooLong = 100;       // the block has 16 bytes
        std::memcpy(out, &tooLong, 4);
    } else if (mode == "count" || mode == "data") {
        const uint32_t one = 1, dataSize = mode == "data" ? 2 : 1;
        std::memcpy(out, &one, 4);          // name "a", then one byte of data
        out[4] = 'a';
        std::memcpy(out + 5, &dataSize, 4);
        out[9] = 'x';
    }
    const std::string report = "block2 " + std::to_string(block2.size) + "\n";
    platform::writeFileAtomic(folder + "fake-report.txt", reinterpret_cast<const uint8_t*>(report.data()), report.size());
    platform::closeSharedMemory(block2, false);
    platform::closeSharedMemory(block1, false);
    return 0;
}
