// The pack source of the file search: finding an entry through the sorted hash index (one open,
// one seek and one short read per candidate) and reading it whole, inflating it and checking its
// integrity, with one damaged block repaired from the entry's recovery record.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/compression.h"
#include "fs/packLocal.h"

namespace fs {

namespace {

// Size of the buffer read for each hash candidate: one length byte, at most MAX_PACK_NAME name
// bytes, and one file-type byte. A read can never return more than this, so a decoded length that
// passes the check below never exceeds MAX_PACK_NAME.
constexpr size_t NAME_RECORD_MAX = 1 + MAX_PACK_NAME + 1;   // length byte, name, file type

// Reports message 104100 with the pack's file name and the entry name. It returns -2, which
// readPackEntry hands straight back as its result for every damaged-entry case.
int reportDamaged(int packNumber, std::string_view name) {
    core::reportError(104100, 1, packFileName(packNumber), name);
    return -2;
}

// Inflates stored into dest (exactly unpacked bytes). A stream that ends early counts as bad data.
int inflateEntry(uint8_t* dest, uint32_t unpacked, const uint8_t* stored, uint32_t storedSize) {
    uint32_t room = unpacked;
    int rc = zlbUncompress(dest, &room, stored, storedSize);
    // zlib can succeed while producing fewer bytes than announced. This is turned into a data
    // error so that readPackEntry tries the recovery record instead of returning short contents.
    if (rc == ZLB_OK && room != unpacked) return ZLB_DATA_ERROR;
    return rc;
}

}  // namespace

// The pack's data starts at pack.base inside the file, and all later positions are relative to it.
// For example, a 1000-byte file with base 600 gives a length of 400. A file shorter than its base
// fails with -EINVAL. Other failures return the platform's negative code.
int openPack(const PackInfo& pack, PackFile& out) {
    int rc = platform::openRead(pack.osPath, out.file);
    if (rc < 0) return rc;
    int64_t fileLength = platform::fileLength(out.file);
    if (fileLength < 0) return static_cast<int>(fileLength);
    if (static_cast<uint64_t>(fileLength) < pack.base) return -EINVAL;
    out.base = pack.base;
    out.length = static_cast<uint64_t>(fileLength) - pack.base;
    return 0;
}

// Reads are clamped to the pack's end. With length 400, position 390 and size 20, it reads 10
// bytes at file offset base+390. A position at or past the end reads nothing and returns 0, which
// callers treat as a short read.
long readPackAt(PackFile& pack, uint64_t position, void* dest, size_t size) {
    if (position >= pack.length) return 0;
    size = static_cast<size_t>(std::min<uint64_t>(size, pack.length - position));
    if (size == 0) return 0;
    return platform::readAt(pack.file, pack.base + position, dest, size);
}

std::string packFileName(int packNumber) {
    const PackState& packs = core::engine().fs.packs;
    // An out-of-range number, such as -1 from a lookup that was never filled, gives an empty name.
    if (packNumber < 0 || static_cast<size_t>(packNumber) >= packs.packs.size()) return std::string();
    const PackInfo& pack = packs.packs[static_cast<size_t>(packNumber)];
    // the appended pack is named after the program that carries it
    return pack.path == APPENDED_PACK_NAME ? pack.osPath : pack.path;
}

// Returns 0 if the bytes already hash to expectedHash. Otherwise it reads the recovery record at
// recordPosition: an 8-byte head holding the parity length and the block count, then 2 bytes per
// block, then one parity block. repairFromRecovery fixes the bytes in place. Any unreadable or
// mismatched record gives -1.
int verifyAndRepair(PackFile& pack, uint64_t recordPosition, uint8_t* bytes, size_t length, uint32_t expectedHash,
                    std::string_view name) {
    (void)name;   // the trace hook ("[name] damage found, repairing") writes nothing in this engine
    if (murmurHash2(bytes, length) == expectedHash) return 0;
    uint8_t head[8];
    if (readPackAt(pack, recordPosition, head, 8) != 8) return -1;
    uint32_t parityLength = readLe32(head);
    uint64_t blockCount = readLe32(head + 4);
    // a record is usable only with the one block size and the block count of these bytes, whole inside the pack
    if (parityLength != RECOVERY_BLOCK_SIZE || blockCount != recoveryBlockCount(length)) return -1;
    // For example, 5 blocks give 10 + RECOVERY_BLOCK_SIZE bytes after the head.
    uint64_t tail = 2 * blockCount + RECOVERY_BLOCK_SIZE;
    // The check subtracts from the pack length rather than adding to the position, so a huge
    // offset cannot wrap around and pass.
    if (recordPosition + 8 > pack.length || tail > pack.length - recordPosition - 8) return -1;
    platform::Buffer record = platform::allocBuffer(static_cast<size_t>(tail));
    if (!record) return -1;
    if (readPackAt(pack, recordPosition + 8, record.get(), static_cast<size_t>(tail)) != static_cast<long>(tail))
        return -1;
    return repairFromRecovery(bytes, length, record.get(), blockCount, record.get() + 2 * blockCount, expectedHash);
}

// The index is three parallel arrays (entryHash sorted, entryPack, entryRecordOffset) sharing one
// position. Every entry with an equal hash is tried in turn, because different names can collide.
// The pack is reopened only when a candidate's pack number changes. The result is PACK_ENTRY on a
// match, SOURCE_NONE when nothing matches, or -2 if a pack cannot be used.
int findPackEntry(ResourceLookup& lookup, std::string_view name) {
    FsState& fs = core::engine().fs;
    const PackState& packs = fs.packs;
    if (packs.entryHash.empty()) return SOURCE_NONE;
    uint32_t hash = murmurHash2(name.data(), name.size());
    auto first = std::lower_bound(packs.entryHash.begin(), packs.entryHash.end(), hash);
    PackFile file;
    int openNumber = -1;
    for (auto it = first; it != packs.entryHash.end() && *it == hash; ++it) {
        size_t index = static_cast<size_t>(it - packs.entryHash.begin());
        int number = static_cast<int>(packs.entryPack[index]);
        // This is set before the range check, so a caller can name the failing pack in its report.
        lookup.packNumber = number;
        if (number < 0 || static_cast<size_t>(number) >= packs.packs.size()) return -2;
        if (number != openNumber) {
            file = PackFile();
            if (openPack(packs.packs[static_cast<size_t>(number)], file) < 0) return -2;
            openNumber = number;
        }
        uint8_t record[NAME_RECORD_MAX];
        uint64_t at = packs.entryRecordOffset[index];
        long got = readPackAt(file, at, record, sizeof record);
        if (got < 2) continue;
        size_t length = decodeNameLength(packs.scramble, record[0]);
        // A name of length 5 needs 7 bytes (length byte, name, type byte). The check against
        // name.size() also rejects a wrong-length candidate before any decoding.
        if (static_cast<size_t>(got) < length + 2 || length != name.size()) continue;
        char decoded[MAX_PACK_NAME];
        for (size_t i = 0; i < length; i++) decoded[i] = static_cast<char>(decodeNameByte(packs.scramble, record[1 + i]));
        if (!sameNameIgnoringCase(std::string_view(decoded, length), name)) continue;
        lookup.fileType = record[1 + length];
        // readPackEntry reads the entry tail from just past the type byte.
        lookup.packEntryPosition = at + 1 + length + 1;
        lookup.packEntry = static_cast<int32_t>(index);
        return PACK_ENTRY;
    }
    return SOURCE_NONE;
}

// Works from packNumber and packEntryPosition as findPackEntry left them. The little-endian tail
// holds the compression byte, the unpacked size, the stored size, a 64-bit data offset and the
// data hash. An unusable pack, an unknown format or a failed allocation gives -3. Damage gives -2.
int readPackEntry(ResourceLookup& lookup, std::string_view name) {
    const PackState& packs = core::engine().fs.packs;
    const int number = lookup.packNumber;
    if (number < 0 || static_cast<size_t>(number) >= packs.packs.size()) {
        core::reportError(901040, 1, packFileName(number));
        return -3;
    }
    PackFile file;
    if (openPack(packs.packs[static_cast<size_t>(number)], file) < 0) {
        core::reportError(901040, 1, packFileName(number));
        return -3;
    }
    uint8_t tail[ENTRY_TAIL_SIZE];
    if (readPackAt(file, lookup.packEntryPosition, tail, sizeof tail) != static_cast<long>(sizeof tail))
        return reportDamaged(number, name);
    uint8_t compression = tail[0];
    uint32_t unpackedSize = readLe32(tail + 1);
    uint32_t storedSize = readLe32(tail + 5);
    uint64_t dataOffset = readLe64(tail + 9);
    uint32_t dataHash = readLe32(tail + 17);
    if (compression != PACK_STORED && compression != PACK_ZLIB) {
        core::reportError(901040, 1, packFileName(number));
        return -3;
    }
    // the stored bytes must lie inside the pack, and a compressed entry cannot claim more than
    // deflate can produce, before anything is allocated
    uint64_t storedLength = compression == PACK_STORED ? unpackedSize : storedSize;
    // The offset is checked first, so the subtraction after it cannot underflow. The ratio bound
    // is computed in 64 bits.
    if (dataOffset > file.length || storedLength > file.length - dataOffset ||
        unpackedSize > static_cast<uint64_t>(MAX_FILE_SIZE) ||
        (compression == PACK_ZLIB && unpackedSize > uint64_t(storedSize) * MAX_INFLATE_RATIO + 64))
        return reportDamaged(number, name);
    // The recovery record sits directly after the entry's bytes on disk.
    const uint64_t recordPosition = dataOffset + storedLength;

    platform::Buffer contents = platform::allocBuffer(unpackedSize);
    if (!contents) {
        core::reportError(104030, 1, name);
        return -3;
    }
    if (compression == PACK_STORED) {
        if (readPackAt(file, dataOffset, contents.get(), unpackedSize) != static_cast<long>(unpackedSize))
            return reportDamaged(number, name);
        if (verifyAndRepair(file, recordPosition, contents.get(), unpackedSize, dataHash, name) < 0)
            return reportDamaged(number, name);
    } else {
        platform::Buffer stored = platform::allocBuffer(storedSize);
        if (!stored) {
            core::reportError(104030, 1, name);
            return -3;
        }
        if (readPackAt(file, dataOffset, stored.get(), storedSize) != static_cast<long>(storedSize))
            return reportDamaged(number, name);
        // the hash of compressed bytes is only examined when inflating fails
        int rc = inflateEntry(contents.get(), unpackedSize, stored.get(), storedSize);
        // Only a data error leads to repair. The compressed bytes are patched in place and
        // inflated once more.
        if (rc == ZLB_DATA_ERROR) {
            if (verifyAndRepair(file, recordPosition, stored.get(), storedSize, dataHash, name) < 0)
                return reportDamaged(number, name);
            rc = inflateEntry(contents.get(), unpackedSize, stored.get(), storedSize);
            if (rc == ZLB_DATA_ERROR) return reportDamaged(number, name);
        }
        // An output-room error is reported separately from other zlib failures.
        if (rc == ZLB_BUF_ERROR) {
            core::reportError(900040, 1, name);
            return -2;
        }
        if (rc != ZLB_OK) {
            core::reportError(106010, 1, name);
            return -2;
        }
    }
    // The buffer's ownership passes to the lookup.
    lookup.data = std::move(contents);
    lookup.size = static_cast<int32_t>(unpackedSize);
    return 0;
}

}  // namespace fs
