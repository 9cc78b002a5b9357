// The pack appended to the executable: the built-size slot (its own ELF section, patched by
// ztpack append) and the detection of the "ZTER" block that follows the program image.
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/packLocal.h"

namespace fs {

// The program's built size. NO_APPENDED_DATA as built; ztpack writes the image length into the
// copy it appends a pack to. volatile: the value is read from the file image, never folded in.
__attribute__((section(".zethra_size"), used)) constinit volatile BuiltSizeSlot builtSizeSlot = {
    {'Z', 'E', 'T', 'H', 'R', 'A', '-', 'S', 'I', 'Z', 'E', '-', 'S', 'L', 'O', 'T'}, NO_APPENDED_DATA, 0};

namespace {

// Opens the program and reads the appended block's header at builtSize: true when it is there.
bool readAppendedHeader(const std::string& exePath, uint32_t builtSize, PackFile& file,
                        uint8_t (&head)[APPENDED_HEADER_SIZE]) {
    if (builtSize == 0 || builtSize == NO_APPENDED_DATA) return false;
    PackInfo whole;
    whole.osPath = exePath;
    if (openPack(whole, file) < 0) return false;
    return file.length > builtSize && readPackAt(file, builtSize, head, sizeof head) == static_cast<long>(sizeof head) &&
           std::memcmp(head, APPENDED_MAGIC, 4) == 0;
}

}  // namespace

bool programCarriesPackIn(const std::string& exePath, uint32_t builtSize) {
    PackFile file;
    uint8_t head[APPENDED_HEADER_SIZE];
    return readAppendedHeader(exePath, builtSize, file, head);
}

bool programCarriesPack(const std::string& exePath) { return programCarriesPackIn(exePath, builtSizeSlot.builtSize); }

int detectAppendedPackIn(const std::string& exePath, uint32_t builtSize) {
    core::Engine& e = core::engine();
    PackState& packs = e.fs.packs;
    packs.executablePath = exePath;
    if (builtSize == 0) {
        core::showSystemMessage(nullptr, "FS");
        return -1;
    }
    PackFile file;
    uint8_t head[APPENDED_HEADER_SIZE];
    if (!readAppendedHeader(exePath, builtSize, file, head)) return 0;
    uint32_t packOffset = readLe32(head + 4);
    uint32_t previewSize = readLe32(head + 8);
    if (previewSize != 0) {
        packs.screenSaverBuild = 1;
        uint64_t previewAt = uint64_t(builtSize) + APPENDED_HEADER_SIZE;
        if (previewSize <= MAX_PREVIEW_SIZE && previewAt + previewSize <= file.length) {
            packs.previewBitmap.resize(previewSize);
            if (readPackAt(file, previewAt, packs.previewBitmap.data(), previewSize) != static_cast<long>(previewSize))
                packs.previewBitmap.clear();
        }
    }
    packs.appendedBase = uint64_t(builtSize) + packOffset;
    e.fs.appendedPackMode = 1;
    e.fs.packagedMode = 1;
    return 1;
}

int detectAppendedPack() {
    core::Engine& e = core::engine();
    std::string exePath = e.fs.packs.executablePath.empty() ? platform::executablePath() : e.fs.packs.executablePath;
    uint32_t builtSize = builtSizeSlot.builtSize;
    return detectAppendedPackIn(exePath, builtSize);
}

}  // namespace fs
