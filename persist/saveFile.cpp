// Save file and memory slot images: a new file, an existing file with the prepared blocks appended
// or replacing their records, a slot's image; the save file names and the atomic write.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "persist/saveLocal.h"
#include "script/commands.h"

namespace persist {

namespace {

// Passed to script::commandName when reportSaveFailure builds its 102140 report.
constexpr int DATA_SAVE = 86;
constexpr size_t MAX_NAME_SIZE = 32;        // bytes of a save file name as given
// Format shown by mergeImage for an old record whose block number is outside 1..BLOCK_COUNT; %d
// receives that number.
constexpr const char* BAD_BLOCK_TEXT = "( DNO = %d ) 不正なDNO番号を検出しました。";

// Makes a RECORDS_OFFSET-byte image (4112) with a zeroed table. The record count at offset 8 stays
// 0, so the caller writes it once the records are in.
void startImage(ByteBuffer& out) {
    out.assign(RECORDS_OFFSET, 0);
    std::memcpy(out.data(), SAVE_MAGIC, 4);
    writeU32(out.data() + 4, SAVE_VERSION);
    writeU32(out.data() + 12, BLOCK_COUNT);
}

// The table entry of `block`, at 16 + 4 * (block - 1), gets the image size before the append,
// which is where this record starts. Example: block 3 appended to a 4112-byte image stores 4112 at
// byte 24. The offset is 32 bits, so callers bound the total by UINT32_MAX first.
void appendRecord(ByteBuffer& out, int block, const ByteBuffer& bytes) {
    writeU32(out.data() + FILE_HEADER_SIZE + 4 * (block - 1), static_cast<uint32_t>(out.size()));
    appendU32(out, static_cast<uint32_t>(block));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Each record costs 4 bytes for its block number plus the prepared bytes, which already hold the
// 12-byte block header.
uint64_t preparedRecordBytes(const SaveState& s, int first, int last) {
    uint64_t total = 0;
    for (int b = first; b <= last; b++)
        if (!s.prepared[b].empty()) total += 4 + s.prepared[b].size();
    return total;
}

int reportNoMemory() { return core::reportScriptError(100010, 1); }

// The C library's text for errno values the message file does not cover.
std::string errnoDescription(int err) {
    // Codes 0..ERRNO_TEXT_COUNT-1 use the message file's text; any other code uses strerror.
    if (err >= 0 && err < script::ERRNO_TEXT_COUNT) return script::errnoText(err);
    return std::strerror(err);
}

}  // namespace

int buildNewFileImage(const SaveState& s, ByteBuffer& out) {
    // The size is summed in 64 bits before any allocation, so an image whose offsets would not fit
    // 32 bits is reported as 108070.
    const uint64_t size = RECORDS_OFFSET + preparedRecordBytes(s, 1, BLOCK_COUNT);
    if (size > UINT32_MAX) return core::reportScriptError(108070, 1);
    // startImage and reserve can throw bad_alloc, which becomes the 100010 report.
    try {
        startImage(out);
        out.reserve(size);
        uint32_t count = 0;
        for (int b = 1; b <= BLOCK_COUNT; b++) {
            if (s.prepared[b].empty()) continue;
            appendRecord(out, b, s.prepared[b]);
            count++;
        }
        // Only non-empty blocks are recorded, so the count is known only after the loop.
        writeU32(out.data() + 8, count);
    } catch (const std::exception&) {
        return reportNoMemory();
    }
    return 0;
}

int mergeFileImage(const SaveState& s, const uint8_t* old, size_t oldSize, ByteBuffer& out) {
    ImageSource src;
    src.bytes = old;
    // A null image gets size 0, so mergeImage's first read fails and reports 108030.
    src.size = old ? oldSize : 0;
    return mergeImage(s, src, out);
}

int mergeImage(const SaveState& s, const ImageSource& old, ByteBuffer& out) {
    const uint64_t oldSize = old.size;
    uint8_t header[FILE_HEADER_SIZE];
    if (!old.read(0, header, 4) || std::memcmp(header, SAVE_MAGIC, 4) != 0) return core::reportScriptError(108030, 1);
    if (!old.read(4, header + 4, 4) || readU32(header + 4) != SAVE_VERSION) return core::reportScriptError(108040, 1);
    uint8_t table[BLOCK_COUNT * 4];
    if (!old.read(8, header + 8, 8) || !old.read(FILE_HEADER_SIZE, table, sizeof table)) return core::reportScriptError(900000, 1);
    bool overlap = false;
    // Any prepared block that already has a nonzero table entry forces the rebuild path; otherwise
    // the old file is copied and extended.
    for (int b = 1; b <= BLOCK_COUNT && !overlap; b++)
        overlap = !s.prepared[b].empty() && readU32(table + 4 * (b - 1)) != 0;
    // An upper bound for both paths, since the rebuild drops each replaced old record.
    const uint64_t size = oldSize + preparedRecordBytes(s, 1, BLOCK_COUNT);
    if (size > UINT32_MAX) return core::reportScriptError(108070, 1);
    // The old count stays valid on the rebuild path: a kept record stays counted, and a replaced
    // record is swapped one for one.
    uint32_t count = readU32(header + 8);
    try {
        out.reserve(size);
        if (!overlap) {
            // every prepared block is new: appended after the old records
            out.resize(oldSize);
            // The append path keeps the old header, table and records byte for byte; appendRecord
            // then fills the table entries of the new blocks.
            if (!old.read(0, out.data(), oldSize)) return core::reportScriptError(900000, 1);
            for (int b = 1; b <= BLOCK_COUNT; b++) {
                if (s.prepared[b].empty()) continue;
                appendRecord(out, b, s.prepared[b]);
                count++;
            }
        } else {
            // recreated: the old records in file order, a prepared block in place of its record
            out.assign(header, header + FILE_HEADER_SIZE);
            out.resize(RECORDS_OFFSET, 0);
            // written lets a prepared block replace only the first old record of its number; the
            // last loop appends prepared blocks the old file never had.
            bool written[BLOCK_COUNT + 1] = {};
            uint64_t at = RECORDS_OFFSET;
            while (at < oldSize) {
                uint8_t record[RECORD_HEADER_SIZE];
                if (!old.read(at, record, RECORD_HEADER_SIZE)) return core::reportScriptError(900000, 1);
                const uint32_t block = readU32(record);
                // The u32 at record offset 8 is the block header's payload size, so a record spans
                // 16 header bytes plus its payload.
                const uint64_t length = RECORD_HEADER_SIZE + uint64_t(readU32(record + 8));
                // at < oldSize here, so the subtraction cannot wrap; a record running past the end
                // is damage.
                if (length > oldSize - at) return core::reportScriptError(900000, 1);
                if (block < 1 || block > BLOCK_COUNT) {
                    const std::string format = platform::fromUtf8(BAD_BLOCK_TEXT, core::MESSAGE_CODE_PAGE);
                    core::showSystemMessage(nullptr, format.c_str(), static_cast<int64_t>(block));
                    return -1;
                }
                if (!s.prepared[block].empty() && !written[block]) {
                    appendRecord(out, static_cast<int>(block), s.prepared[block]);
                    written[block] = true;
                } else {
                    const size_t to = out.size();
                    writeU32(out.data() + FILE_HEADER_SIZE + 4 * (block - 1), static_cast<uint32_t>(to));
                    out.resize(to + length);
                    if (!old.read(at, out.data() + to, length)) return core::reportScriptError(900000, 1);
                }
                at += length;
            }
            for (int b = 1; b <= BLOCK_COUNT; b++) {
                if (s.prepared[b].empty() || written[b]) continue;
                appendRecord(out, b, s.prepared[b]);
                count++;
            }
        }
    } catch (const std::exception&) {
        return reportNoMemory();
    }
    // Both paths end by writing the record count and the table size into the header.
    writeU32(out.data() + 8, count);
    writeU32(out.data() + 12, BLOCK_COUNT);
    return 0;
}

int writeSlotImage(const SaveState& s, MemorySlot& slot) {
    // The slot image is at least MIN_SLOT_SIZE bytes even when few blocks are prepared.
    uint64_t size = RECORDS_OFFSET + preparedRecordBytes(s, 1, BLOCK_COUNT - 1);
    if (size < MIN_SLOT_SIZE) size = MIN_SLOT_SIZE;
    if (size > UINT32_MAX) return core::reportScriptError(108070, 1);
    // The buffer only grows. Bytes past the new usedSize keep whatever an earlier image left
    // there.
    if (slot.bytes.size() < size && !resizeBuffer(slot.bytes, size)) {
        const std::string text = platform::fromUtf8("メモリ不足です.", core::MESSAGE_CODE_PAGE);
        core::showSystemMessage(nullptr, "%s", text.c_str());
        return -1;
    }
    uint8_t* p = slot.bytes.data();
    // Only the header and table are cleared; the records overwrite the rest.
    std::memset(p, 0, RECORDS_OFFSET);
    std::memcpy(p, SAVE_MAGIC, 4);
    writeU32(p + 4, SAVE_VERSION);
    writeU32(p + 12, BLOCK_COUNT);
    size_t at = RECORDS_OFFSET;
    uint32_t count = 0;
    for (int b = 1; b <= LAST_SLOT_BLOCK; b++) {
        const ByteBuffer& bytes = s.prepared[b];
        if (bytes.empty()) continue;
        writeU32(p + FILE_HEADER_SIZE + 4 * (b - 1), static_cast<uint32_t>(at));
        writeU32(p + at, static_cast<uint32_t>(b));
        std::memcpy(p + at + 4, bytes.data(), bytes.size());
        at += 4 + bytes.size();
        count++;
    }
    writeU32(p + 8, count);
    // usedSize marks where the image ends inside the larger buffer, and reading starts again from
    // 0.
    slot.usedSize = static_cast<uint32_t>(at);
    slot.readPosition = 0;
    return 0;
}

int saveFilePath(std::string_view given, std::string& enginePath, std::string& osPath) {
    core::Engine& e = core::engine();
    // The name is cut at its first NUL.
    std::string name(given.substr(0, given.find('\0')));
    fs::lowercasePath(name);
    for (char& c : name)
        if (c == '/') c = '\\';
    // The length is checked before ".sd" is added, so a stored name can be up to 35 bytes.
    if (name.size() > MAX_NAME_SIZE) return core::reportScriptError(102160, 1);
    // After the slash conversion any folder separator is a '\', so only a bare file name passes.
    // Example: "Data/a" becomes "data\a" and gets 102150.
    if (name.find('\\') != std::string::npos) return core::reportScriptError(102150, 1);
    if (!fs::hasExtension(name, ".sd")) name += ".sd";
    const std::string& folder = e.config.saveFolder;
    enginePath = folder + name;
    std::string osFolder = folder;
    for (char& c : osFolder)
        if (c == '\\') c = '/';
    // The folder is converted to '/' separators; one that does not start with '/' is taken
    // relative to the game folder.
    if (osFolder.empty() || osFolder[0] != '/') osFolder = e.host.gameFolder + osFolder;   // relative: in the game folder
    // Only the name is converted to UTF-8; enginePath keeps the game's own text.
    osPath = osFolder + core::gameTextToUtf8(name);
    return 0;
}

int writeSaveFile(const std::string& osPath, const std::string& enginePath, const ByteBuffer& image) {
    core::Engine& e = core::engine();
    const std::string& folder = e.config.saveFolder;
    // The folder is made only when it is configured relative (not starting with '\') and the
    // target file does not yet exist.
    if (!folder.empty() && folder[0] != '\\' && platform::pathKind(osPath) == platform::PathKind::NONE) {
        // the relative save folder is made when a new file goes into it (its last level only)
        std::string level = osPath.substr(0, osPath.rfind('/'));
        platform::makeDirectory(level);
    }
    const int rc = platform::writeFileAtomic(osPath, image.data(), image.size());
    // writeFileAtomic returns a negated error number, which is negated back for the report.
    if (rc < 0) return reportSaveFailure(enginePath, -rc);
    return 0;
}

int reportSaveFailure(const std::string& enginePath, int err) {
    return core::reportScriptError(102140, 1, script::commandName(DATA_SAVE), enginePath, err, errnoDescription(err));
}

}  // namespace persist
