// Reading packs in the tool: the index with every count, offset and length checked against the
// pack's size, entries read as the engine reads them (inflate, hash, repair), and the list,
// extract and verify commands.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "fs/compression.h"
#include "fs/fs.h"
#include "platform/platform.h"
#include "tools/ztpack/ztpack.h"

namespace ztpack {

namespace {

// Read limit passed to readWholeFile by loadPack: packs of 2^40 bytes or more are refused rather
// than loaded.
constexpr size_t MAX_PACK_FILE = size_t(1) << 40;

// Appends one prefixed line to err and returns -1, so callers can return fail(...) directly;
// extractPack relies on messages accumulating across entries.
int fail(std::string& err, const std::string& text) {
    err += "ztpack: " + text + "\n";
    return -1;
}

// A negative rc from the platform read is a negated errno, which strerror turns into text.
int loadPack(const std::string& path, std::vector<uint8_t>& bytes, std::string& err) {
    platform::Buffer data;
    size_t size = 0;
    int rc = platform::readWholeFile(path, data, size, MAX_PACK_FILE);
    if (rc < 0) return fail(err, "cannot read " + path + ": " + std::strerror(-rc));
    bytes.assign(data.get(), data.get() + size);
    return 0;
}

// Whether a well-formed recovery record for `length` stored bytes lies at position.
bool recoveryAt(const uint8_t* pack, size_t size, uint64_t position, uint64_t length) {
    // The record header is two little-endian words, block size and block count, both matching what
    // the stored length implies, and the whole record must end inside the pack; position is
    // compared with size first so the subtraction cannot wrap.
    if (position > size || size - position < 8) return false;
    if (fs::readLe32(pack + position) != fs::RECOVERY_BLOCK_SIZE) return false;
    if (fs::readLe32(pack + position + 4) != fs::recoveryBlockCount(length)) return false;
    return fs::recoveryRecordSize(length) <= size - position;
}

constexpr const char* TYPE_NAMES[] = {"other", "bmp", "png", "jpg", "gif", "wav", "ogg", "psd", "zcg", "psb", "webp"};

const char* typeName(uint8_t type) { return type < sizeof TYPE_NAMES / sizeof TYPE_NAMES[0] ? TYPE_NAMES[type] : "?"; }

// An entry name that is safe to write below a folder: relative, no empty, "." or ".." segments.
bool safeName(const std::string& name) {
    // Separators are backslashes, so a forward slash or a NUL byte is rejected outright.
    if (name.empty() || name.find('\0') != std::string::npos || name.find('/') != std::string::npos) return false;
    size_t start = 0;
    // The loop runs while start <= size so the part after the last backslash is checked too: a
    // name ending in a backslash yields an empty final segment and is refused.
    while (start <= name.size()) {
        size_t end = name.find('\\', start);
        if (end == std::string::npos) end = name.size();
        std::string segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string conditionText(EntryCondition c) {
    switch (c) {
    case ENTRY_INTACT: return "ok";
    case ENTRY_LOADS: return "hash differs, stream inflates";
    case ENTRY_REPAIRABLE: return "damaged, repairable";
    default: return "damaged beyond repair";
    }
}

}  // namespace

// Parses the header and walks the index into out, bounding every read by indexSize and size; entry
// data is only located, not read, and on error out may hold the entries parsed so far.
int readPackIndex(const uint8_t* pack, size_t size, const fs::PackSettings& settings, PackIndex& out, std::string& err) {
    out = PackIndex();
    fs::PackScramble scramble;
    // Built before any byte is read, so bad settings fail the same way for every pack.
    if (fs::buildPackScramble(settings, scramble) < 0) return fail(err, "the length swaps are not a permutation");
    if (size < fs::PACK_HEADER_SIZE || std::memcmp(pack, fs::PACK_MAGIC, 4) != 0) return fail(err, "not a pack (no ZPF header)");
    // Header words after the magic: version at 4, entry count at 8, index size at 12,
    // little-endian.
    out.version = static_cast<int32_t>(fs::readLe32(pack + 4));
    uint32_t count = fs::readLe32(pack + 8);
    uint32_t indexSize = fs::readLe32(pack + 12);
    if (out.version < fs::MIN_PACK_VERSION) return fail(err, "pack version " + std::to_string(out.version) + " is below 234");
    if (count > fs::MAX_PACK_ENTRIES) return fail(err, "the pack claims " + std::to_string(count) + " entries");
    // size is at least the header size here, so the subtraction cannot wrap, and the count product
    // is 64-bit; the index must fit in the pack and hold every fixed part.
    if (indexSize > size - fs::PACK_HEADER_SIZE || uint64_t(count) * fs::ENTRY_FIXED_SIZE > indexSize)
        return fail(err, "the index size does not fit the pack");
    const uint8_t* index = pack + fs::PACK_HEADER_SIZE;
    size_t pos = 0;
    out.entries.reserve(count);
    for (uint32_t k = 0; k < count; k++) {
        // Each entry is a name hash, a scrambled length byte, the scrambled name and a tail; both
        // checks keep the whole entry inside indexSize before it is read.
        if (indexSize - pos < fs::ENTRY_FIXED_SIZE) return fail(err, "the index ends inside entry " + std::to_string(k));
        EntryInfo e;
        e.nameHash = fs::readLe32(index + pos);
        size_t length = fs::decodeNameLength(scramble, index[pos + 4]);
        if (indexSize - pos < fs::ENTRY_FIXED_SIZE + length) return fail(err, "the index ends inside entry " + std::to_string(k));
        e.name.resize(length);
        for (size_t i = 0; i < length; i++) e.name[i] = static_cast<char>(fs::decodeNameByte(scramble, index[pos + 5 + i]));
        // Tail: type, compression, unpacked size at +2, stored size at +6, 64-bit offset at +10,
        // data hash at +18.
        const uint8_t* t = index + pos + 5 + length;
        e.fileType = t[0];
        e.compression = t[1];
        e.unpackedSize = fs::readLe32(t + 2);
        e.storedSize = fs::readLe32(t + 6);
        e.dataOffset = fs::readLe64(t + 10);
        e.dataHash = fs::readLe32(t + 18);
        // Bytes occupied in the pack: a zlib entry with unpacked 1000 and stored 400 takes 400, a
        // stored entry its unpacked size whatever storedSize says.
        e.storedLength = e.compression == fs::PACK_ZLIB ? e.storedSize : e.unpackedSize;
        // The recovery record, if any, begins right after the stored bytes; the bounds test comes
        // first so that sum stays inside size.
        e.hasRecovery = e.dataOffset <= size && e.storedLength <= size - e.dataOffset &&
                        recoveryAt(pack, size, e.dataOffset + e.storedLength, e.storedLength);
        out.entries.push_back(std::move(e));
        pos += fs::ENTRY_FIXED_SIZE + length;
    }
    return 0;
}

// Reads one entry as the engine does: copy the stored bytes, check the hash, repair from the
// recovery record when needed and inflate zlib data, with condition saying which path succeeded.
int readEntry(const uint8_t* pack, size_t size, const EntryInfo& e, std::vector<uint8_t>& out, EntryCondition& condition,
              std::string& err) {
    out.clear();
    // Every early return leaves the condition damaged and out empty.
    condition = ENTRY_DAMAGED;
    if (e.compression != fs::PACK_STORED && e.compression != fs::PACK_ZLIB)
        return fail(err, e.name + ": unknown compression " + std::to_string(e.compression));
    if (e.dataOffset > size || e.storedLength > size - e.dataOffset) return fail(err, e.name + ": data lies outside the pack");
    // Rejects sizes before out is resized: a zlib entry of 100 stored bytes may claim at most 100
    // × MAX_INFLATE_RATIO + 64 unpacked bytes.
    if (e.unpackedSize > uint64_t(fs::MAX_FILE_SIZE) ||
        (e.compression == fs::PACK_ZLIB && e.unpackedSize > uint64_t(e.storedSize) * fs::MAX_INFLATE_RATIO + 64))
        return fail(err, e.name + ": impossible unpacked size " + std::to_string(e.unpackedSize));
    // A private copy, because repair rewrites the bytes in place and the pack is const.
    std::vector<uint8_t> stored(pack + e.dataOffset, pack + e.dataOffset + e.storedLength);
    const uint64_t record = e.dataOffset + e.storedLength;
    // 0 when the hash already matches, -1 without a recovery record, else repairFromRecovery's
    // result; check values start after the record's 8-byte header, the second array 2 × blocks
    // bytes later.
    auto repair = [&]() -> int {
        if (fs::murmurHash2(stored.data(), stored.size()) == e.dataHash) return 0;
        if (!e.hasRecovery) return -1;
        const uint8_t* checks = pack + record + 8;
        uint64_t blocks = fs::recoveryBlockCount(stored.size());
        return fs::repairFromRecovery(stored.data(), stored.size(), checks, blocks, checks + 2 * blocks, e.dataHash);
    };
    if (e.compression == fs::PACK_STORED) {
        int r = repair();
        if (r < 0) return fail(err, e.name + ": damaged beyond repair");
        // A repair result of 0 counts as intact, any other non-negative result as repaired.
        condition = r == 0 ? ENTRY_INTACT : ENTRY_REPAIRABLE;
        out = std::move(stored);
        return 0;
    }
    // Taken before any repair: a stream that inflates on the first try despite a wrong hash is
    // reported as ENTRY_LOADS and left unrepaired.
    bool hashOk = fs::murmurHash2(stored.data(), stored.size()) == e.dataHash;
    out.resize(e.unpackedSize);
    // The second inflate runs only after repair() returned non-negative, and its success makes the
    // entry ENTRY_REPAIRABLE.
    for (int attempt = 0; attempt < 2; attempt++) {
        uint32_t room = e.unpackedSize;
        int rc = fs::zlbUncompress(out.data(), &room, stored.data(), static_cast<uint32_t>(stored.size()));
        // Inflation counts only when it fills exactly unpackedSize bytes; a shorter result is
        // damage.
        if (rc == 0 && room == e.unpackedSize) {
            condition = attempt == 1 ? ENTRY_REPAIRABLE : hashOk ? ENTRY_INTACT : ENTRY_LOADS;
            return 0;
        }
        if (attempt == 1 || repair() < 0) break;
    }
    out.clear();
    return fail(err, e.name + ": damaged beyond repair");
}

// Returns the code page recorded in the first entry named ztbin\ztcfg.zbn in any case; a bad
// index, an unreadable entry, no such entry or a record of 0 all give the default, and error text
// is discarded.
int packCodePage(const uint8_t* pack, size_t size, const fs::PackSettings& settings) {
    PackIndex index;
    std::string ignored;
    if (readPackIndex(pack, size, settings, index, ignored) < 0) return fs::DEFAULT_GAME_CODE_PAGE;
    for (const EntryInfo& e : index.entries) {
        if (!fs::sameNameIgnoringCase(e.name, "ztbin\\ztcfg.zbn")) continue;
        std::vector<uint8_t> data;
        EntryCondition condition;
        if (readEntry(pack, size, e, data, condition, ignored) < 0) break;
        int recorded = fs::recordedGameCodePage(data.data(), data.size());
        return recorded ? recorded : fs::DEFAULT_GAME_CODE_PAGE;
    }
    return fs::DEFAULT_GAME_CODE_PAGE;
}

int listPack(const std::string& packPath, const fs::PackSettings& settings, std::string& out, std::string& err,
             int codePage) {
    std::vector<uint8_t> pack;
    PackIndex index;
    if (loadPack(packPath, pack, err) < 0 || readPackIndex(pack.data(), pack.size(), settings, index, err) < 0) return -1;
    // A code page of 0 means the one recorded in the pack; names are converted from it to UTF-8
    // for output.
    if (codePage == 0) codePage = packCodePage(pack.data(), pack.size(), settings);
    char line[160];
    std::snprintf(line, sizeof line, "pack version %d, %zu entries\n", index.version, index.entries.size());
    out += line;
    out += "    unpacked       stored  comp  type  recovery  hash  name\n";
    for (const EntryInfo& e : index.entries) {
        bool inside = e.dataOffset <= pack.size() && e.storedLength <= pack.size() - e.dataOffset;
        // Hashes the raw stored bytes only, without repair or inflation; "out" marks data lying
        // outside the pack.
        const char* hash = !inside ? "out" :
                           fs::murmurHash2(pack.data() + e.dataOffset, e.storedLength) == e.dataHash ? "ok" : "BAD";
        std::snprintf(line, sizeof line, "%12" PRIu32 " %12" PRIu64 "  %-4s  %-4s  %-8s  %-4s  ", e.unpackedSize,
                      e.storedLength, e.compression == fs::PACK_ZLIB ? "zlib" : e.compression == 0 ? "none" : "?",
                      typeName(e.fileType), e.hasRecovery ? "yes" : "no", hash);
        out += line;
        out += platform::toUtf8(e.name, codePage) + "\n";
    }
    return 0;
}

int extractPack(const std::string& packPath, const std::string& outFolder, const std::string& name,
                const fs::PackSettings& settings, std::string& out, std::string& err, int codePage) {
    std::vector<uint8_t> pack;
    PackIndex index;
    if (loadPack(packPath, pack, err) < 0 || readPackIndex(pack.data(), pack.size(), settings, index, err) < 0) return -1;
    if (codePage == 0) codePage = packCodePage(pack.data(), pack.size(), settings);
    // The requested name comes as UTF-8 with forward slashes and is converted to the pack's code
    // page and backslashes so it compares with stored names.
    std::string wanted = platform::fromUtf8(name, codePage);
    for (char& c : wanted)
        if (c == '/') c = '\\';
    int failures = 0, written = 0;
    for (const EntryInfo& e : index.entries) {
        // An empty name selects every entry.
        if (!name.empty() && !fs::sameNameIgnoringCase(e.name, wanted)) continue;
        if (!safeName(e.name)) {
            fail(err, "refusing the unsafe entry name '" + platform::toUtf8(e.name, codePage) + "'");
            failures++;
            continue;
        }
        std::vector<uint8_t> data;
        EntryCondition condition;
        if (readEntry(pack.data(), pack.size(), e, data, condition, err) < 0) {
            failures++;
            continue;
        }
        std::string relative = platform::toUtf8(e.name, codePage);
        for (char& c : relative)
            if (c == '\\') c = '/';
        std::string path = outFolder;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // the folder and every folder on the way to the file
        std::string full = path + "/" + relative;
        bool ok = true;
        // Starting at index 1 skips a leading slash, so an absolute folder yields no empty prefix;
        // each prefix ending at a later slash goes to makeDirectory, and the first failure stops
        // the loop and the write.
        for (size_t slash = full.find('/', 1); ok && slash != std::string::npos; slash = full.find('/', slash + 1))
            ok = platform::makeDirectory(full.substr(0, slash)) >= 0;
        int rc = ok ? platform::writeFileAtomic(full, data.data(), data.size()) : -1;
        if (rc < 0) {
            fail(err, "cannot write " + path + "/" + relative);
            failures++;
            continue;
        }
        // Only repaired entries are noted; ENTRY_LOADS entries are written without remark.
        if (condition == ENTRY_REPAIRABLE) out += relative + ": repaired from the recovery record\n";
        written++;
    }
    // An unmatched name is an error only when nothing else failed; any failure returns -1 even if
    // other files were written.
    if (!name.empty() && written == 0 && failures == 0) return fail(err, "no entry named " + name);
    out += std::to_string(written) + " file(s) extracted\n";
    return failures ? -1 : 0;
}

int verifyPack(const std::string& packPath, const fs::PackSettings& settings, std::string& out, std::string& err,
               int codePage) {
    std::vector<uint8_t> pack;
    PackIndex index;
    if (loadPack(packPath, pack, err) < 0 || readPackIndex(pack.data(), pack.size(), settings, index, err) < 0) return -1;
    if (codePage == 0) codePage = packCodePage(pack.data(), pack.size(), settings);
    int counts[4] = {};
    for (const EntryInfo& e : index.entries) {
        std::vector<uint8_t> data;
        EntryCondition condition;
        std::string why;
        // The per-entry reason is discarded; conditionText supplies the report line.
        if (readEntry(pack.data(), pack.size(), e, data, condition, why) < 0) condition = ENTRY_DAMAGED;
        counts[condition]++;
        if (condition != ENTRY_INTACT)
            out += platform::toUtf8(e.name, codePage) + ": " + conditionText(condition) + "\n";
    }
    out += std::to_string(index.entries.size()) + " entries: " + std::to_string(counts[ENTRY_INTACT]) + " intact, " +
           std::to_string(counts[ENTRY_LOADS]) + " with a wrong hash that still load, " +
           std::to_string(counts[ENTRY_REPAIRABLE]) + " repairable, " + std::to_string(counts[ENTRY_DAMAGED]) +
           " beyond repair\n";
    // 1 when any entry is not intact, 0 when all are; -1 comes only from an unreadable pack or
    // index.
    return counts[ENTRY_LOADS] + counts[ENTRY_REPAIRABLE] + counts[ENTRY_DAMAGED] > 0 ? 1 : 0;
}

}  // namespace ztpack
