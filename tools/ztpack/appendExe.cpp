// Appending a pack to a copy of the zethra program: find the built-size slot (the .zethra_size
// ELF section, else its unique marker), write the image length into it, then the "ZTER" block,
// the optional screen-saver preview and the pack.
#include <cstring>

#include "fs/fs.h"
#include "platform/platform.h"
#include "tools/ztpack/ztpack.h"

namespace ztpack {

namespace {

// Upper bound handed to platform::readWholeFile for each input read here: the program, the pack
// and the preview.
constexpr size_t MAX_PROGRAM_FILE = size_t(1) << 40;

// Adds one "ztpack: " line to err and returns -1, so callers can write `return fail(...)` and let
// messages pile up in err.
int fail(std::string& err, const std::string& text) {
    err += "ztpack: " + text + "\n";
    return -1;
}

// Reads two bytes little-endian: bytes 0x40 0x00 give 64.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The file offset of the named section of a 64-bit little-endian ELF image; false when absent.
bool elfSection(const uint8_t* image, size_t size, const char* wanted, uint64_t& offset, uint64_t& length) {
    // Accepts only a 64-bit (EI_CLASS 2), little-endian (EI_DATA 1) ELF image at least as long as
    // the 64-byte ELF64 header; anything else falls back to the marker scan in findBuiltSizeSlot.
    if (size < 64 || std::memcmp(image, "\x7f" "ELF", 4) != 0 || image[4] != 2 || image[5] != 1) return false;
    // e_shoff, e_shentsize, e_shnum and e_shstrndx sit at their ELF64 header offsets.
    uint64_t shoff = fs::readLe64(image + 0x28);
    uint16_t shentsize = le16(image + 0x3A), shnum = le16(image + 0x3C), shstrndx = le16(image + 0x3E);
    // The whole section header table must lie inside the image; the product is taken in 64 bits,
    // and entries under 64 bytes are refused because fields up to byte 40 of each entry are read.
    if (shentsize < 64 || shoff > size || uint64_t(shnum) * shentsize > size - shoff || shstrndx >= shnum) return false;
    const uint8_t* strings = image + shoff + uint64_t(shstrndx) * shentsize;
    // sh_offset and sh_size of the section-name string table, which must also lie inside the
    // image.
    uint64_t strOffset = fs::readLe64(strings + 24), strSize = fs::readLe64(strings + 32);
    if (strOffset > size || strSize > size - strOffset) return false;
    const size_t wantedLength = std::strlen(wanted);
    for (uint16_t k = 0; k < shnum; k++) {
        const uint8_t* sh = image + shoff + uint64_t(k) * shentsize;
        uint32_t nameAt = fs::readLe32(sh);
        // Skips names too close to the table's end to hold `wanted` plus its NUL; comparing that
        // NUL too means a longer name that merely begins with `wanted` does not match.
        if (nameAt >= strSize || strSize - nameAt < wantedLength + 1) continue;
        if (std::memcmp(image + strOffset + nameAt, wanted, wantedLength + 1) != 0) continue;
        offset = fs::readLe64(sh + 24);
        length = fs::readLe64(sh + 32);
        // The first section with the name decides: if its extent runs past the image the answer is
        // false, and later sections are not tried.
        return offset <= size && length <= size - offset;
    }
    return false;
}

// Copies the whole file into `out`; rc is a negative errno, so -rc goes to strerror.
int readAll(const std::string& path, const char* what, std::vector<uint8_t>& out, std::string& err) {
    platform::Buffer data;
    size_t size = 0;
    int rc = platform::readWholeFile(path, data, size, MAX_PROGRAM_FILE);
    if (rc < 0) return fail(err, std::string("cannot read the ") + what + " " + path + ": " + std::strerror(-rc));
    out.assign(data.get(), data.get() + size);
    return 0;
}

}  // namespace

int findBuiltSizeSlot(const uint8_t* image, size_t size, size_t& offset, std::string& err) {
    uint64_t at = 0, length = 0;
    // The section must be at least a whole slot long and begin with the 16-byte marker; a section
    // that fails this is an error, with no fallback to the scan.
    if (elfSection(image, size, fs::BUILT_SIZE_SECTION, at, length)) {
        if (length < sizeof(fs::BuiltSizeSlot) || std::memcmp(image + at, fs::BUILT_SIZE_MARKER, 16) != 0)
            return fail(err, "the program's .zethra_size section does not hold the built-size slot");
        offset = static_cast<size_t>(at);
        return 0;
    }
    // no section table: the marker must occur exactly once
    size_t found = SIZE_MAX;
    // Tries every offset where a whole slot still fits; the first-byte test is a cheap filter
    // before the 16-byte comparison.
    for (size_t i = 0; i + sizeof(fs::BuiltSizeSlot) <= size; i++) {
        if (image[i] != 'Z' || std::memcmp(image + i, fs::BUILT_SIZE_MARKER, 16) != 0) continue;
        // Two copies would leave it unclear which slot the program reads, so the image is refused.
        if (found != SIZE_MAX) return fail(err, "the program holds the built-size marker more than once");
        found = i;
    }
    if (found == SIZE_MAX) return fail(err, "not a zethra program: no built-size slot");
    offset = found;
    return 0;
}

int appendPack(const std::string& exePath, const std::string& packPath, const std::string& outPath,
               const std::string& previewPath, std::string& err) {
    std::vector<uint8_t> image, pack, preview;
    if (readAll(exePath, "program", image, err) < 0 || readAll(packPath, "pack", pack, err) < 0) return -1;
    if (!previewPath.empty() && readAll(previewPath, "preview bitmap", preview, err) < 0) return -1;
    if (pack.size() < fs::PACK_HEADER_SIZE || std::memcmp(pack.data(), fs::PACK_MAGIC, 4) != 0)
        return fail(err, packPath + " is not a pack");
    // The version is the signed 32-bit value at byte 4 of the pack header.
    if (static_cast<int32_t>(fs::readLe32(pack.data() + 4)) < fs::MIN_PACK_VERSION)
        return fail(err, packPath + " has a pack version below 234");
    // A preview must at least start with the BMP signature "BM"; no preview means an empty vector,
    // which passes both checks.
    if (!preview.empty() && (preview.size() < 2 || preview[0] != 'B' || preview[1] != 'M'))
        return fail(err, previewPath + " is not a BMP file");
    if (preview.size() > fs::MAX_PREVIEW_SIZE) return fail(err, previewPath + " is larger than 64 MiB");
    size_t slot = 0;
    if (findBuiltSizeSlot(image.data(), image.size(), slot, err) < 0) return -1;
    // a program that carries a pack already: keep only its own image
    uint32_t recorded = fs::readLe32(image.data() + slot + 16);
    if (recorded != fs::NO_APPENDED_DATA && recorded > slot + sizeof(fs::BuiltSizeSlot) && recorded < image.size() &&
        image.size() - recorded >= 4 && std::memcmp(image.data() + recorded, fs::APPENDED_MAGIC, 4) == 0)
        image.resize(recorded);
    // Keeps image, appended header and preview together within 32 bits, since both builtSize and
    // the header's length field below are 32-bit.
    if (image.size() > UINT32_MAX - fs::APPENDED_HEADER_SIZE - preview.size())
        return fail(err, "the program is too large for the built-size slot");
    const uint32_t builtSize = static_cast<uint32_t>(image.size());
    // builtSize must differ from the NO_APPENDED_DATA value and from 0, which could not be told
    // apart from an unset slot.
    if (builtSize == fs::NO_APPENDED_DATA || builtSize == 0) return fail(err, "the program image is too small");
    // The slot receives the length of the image alone, which is where the appended block begins in
    // the output.
    fs::writeLe32(image.data() + slot + 16, builtSize);

    // Block layout: magic at 0, header plus preview length at 4 (with a 500-byte preview:
    // APPENDED_HEADER_SIZE + 500), preview length at 8, the rest zero; the preview bytes and then
    // the pack follow.
    uint8_t block[fs::APPENDED_HEADER_SIZE] = {};
    std::memcpy(block, fs::APPENDED_MAGIC, 4);
    fs::writeLe32(block + 4, static_cast<uint32_t>(fs::APPENDED_HEADER_SIZE + preview.size()));
    fs::writeLe32(block + 8, static_cast<uint32_t>(preview.size()));
    image.insert(image.end(), block, block + sizeof block);
    image.insert(image.end(), preview.begin(), preview.end());
    image.insert(image.end(), pack.begin(), pack.end());
    // The output is written whole and only then marked executable; a failure at either step
    // returns -1 with its message.
    int rc = platform::writeFileAtomic(outPath, image.data(), image.size());
    if (rc < 0) return fail(err, "cannot write " + outPath + ": " + std::strerror(-rc));
    if (platform::makeExecutable(outPath) < 0) return fail(err, "cannot make " + outPath + " executable");
    return 0;
}

}  // namespace ztpack
