// Loading one block of a save image (a file or a memory slot): the record is found through the
// table and checked against the bytes present, then decompressed and restored into a variable,
// a CG object, the members of a variable group or the memory slots. Every length, count and size
// is checked before it is used; a check that fails changes nothing in the target.
#include <cstring>
#include <new>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/compression.h"
#include "gfx/cgBuffer.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "persist/saveLocal.h"
#include "script/commands.h"
#include "script/variables.h"

namespace persist {

namespace {

// Passed to script::commandName and script::argumentName so the load reports name the command and
// its arguments.
constexpr int DATA_LOAD = 54;
constexpr const char* LOAD_NO_MEMORY_TEXT = "[Load]メモリ不足エラーです。";
constexpr const char* INVALID_FILE_TEXT =
    "※不正セーブファイルの可能性※\r\n\r\n[%s]\r\n\r\nこのままこのセーブファイルを読み込むと、予期せぬ動作をおこなう恐れがあります。\r\n"
    "読み込みを強制的に中断します。";

// Converts the text to the message code page and shows it. It returns -1 so callers can return its
// result directly.
int messageBox(const char* utf8) {
    const std::string text = platform::fromUtf8(utf8, core::MESSAGE_CODE_PAGE);
    core::showSystemMessage(nullptr, "%s", text.c_str());
    return -1;
}

int damaged() { return core::reportScriptError(900000, 1); }

const char* typeName(uint32_t type) {
    // Any code other than 1 or 2 is named "str"; callers pass only validated type codes.
    return type == TYPE_INT ? "int" : type == TYPE_REAL ? "real" : "str";
}

// A bounded reader over a raw record.
struct Cursor {
    const uint8_t* p;
    size_t left;
    // Fails without moving when fewer than 4 bytes are left, so a short record cannot be read past
    // its end.
    bool u32(uint32_t& v) {
        if (left < 4) return false;
        v = readU32(p);
        p += 4, left -= 4;
        return true;
    }
};

// ---- variables

// Restores a raw variable record into the target (whole variable or one element). Every check
// comes before the first store.
int restoreVariable(const uint8_t* raw, size_t rawSize, int32_t varNo, bool whole, int64_t element,
                    const std::string& path) {
    // The variable is looked up before the record is parsed; a null result is 101140.
    script::VariableRecord* r = script::userVariableForWrite(varNo);
    if (!r) return core::reportScriptError(101140, 1);
    Cursor c{raw, rawSize};
    uint32_t type = 0, dimCount = 0;
    if (!c.u32(type) || type < TYPE_INT || type > TYPE_STRING) return damaged();
    if (type != r->varType) return core::reportScriptError(102120, 1, script::commandName(DATA_LOAD), typeName(r->varType));
    // dimCount is bounded before it indexes the fixed dims array.
    if (!c.u32(dimCount) || dimCount > MAX_RECORD_DIMENSIONS) return damaged();
    uint32_t dims[MAX_RECORD_DIMENSIONS] = {};
    for (uint32_t d = 0; d < dimCount; d++)
        if (!c.u32(dims[d])) return damaged();
    uint32_t valueSize = 0;
    if (!c.u32(valueSize)) return damaged();
    // An oversized value area is 108070, checked before 900000 for bytes that are not present.
    if (valueSize > MAX_VALUE_SIZE) return core::reportScriptError(108070, 1);
    if (valueSize > c.left) return damaged();
    if (whole) {
        // A whole-variable load needs the record's dimension count and every size to match the
        // variable's.
        if (dimCount != r->dimCount) return core::reportScriptError(108080, 1);
        for (uint32_t d = 0; d < dimCount; d++)
            if (dims[d] != r->dims[d]) return core::reportScriptError(108090, 1);
        element = 0;
    } else if (dimCount != 0) {
        return core::reportScriptError(108080, 1);
    }
    const uint64_t count = whole ? r->elementCount : 1;
    // An element index outside the variable returns success after every check and stores nothing.
    if (!whole && (element < 0 || static_cast<uint64_t>(element) >= r->elementCount)) return 0;   // outside: ignored
    if (type != TYPE_STRING) {
        // Int and real elements both take 8 bytes. Example: a 10-element variable needs a
        // valueSize of 80.
        if (valueSize != count * 8) return damaged();   // the values must fill exactly the room
        if (type == TYPE_INT) std::memcpy(&r->intElements[element], c.p, valueSize);
        else std::memcpy(&r->realElements[element], c.p, valueSize);
        return 0;
    }
    // texts: every length checked first, then stored
    Cursor t{c.p, valueSize};
    for (uint64_t i = 0; i < count; i++) {
        uint32_t length = 0;
        if (!t.u32(length)) return damaged();
        if (length > MAX_SAVED_STRING) {
            const std::string format = platform::fromUtf8(INVALID_FILE_TEXT, core::MESSAGE_CODE_PAGE);
            core::showSystemMessage(nullptr, format.c_str(), path);
            return -1;
        }
        if (length > t.left) return damaged();
        t.p += length, t.left -= length;
    }
    if (t.left != 0) return damaged();
    Cursor v{c.p, valueSize};
    for (uint64_t i = 0; i < count; i++) {
        uint32_t length = 0;
        // It cannot fail here, because the first pass read the same lengths within the same
        // bounds.
        v.u32(length);
        if (script::setString(varNo, element + static_cast<int64_t>(i), reinterpret_cast<const char*>(v.p), length) < 0)
            return -1;
        v.p += length, v.left -= length;
    }
    return 0;
}

// Decompresses a kind-0 payload into raw (raw size checked against the block header and the bytes present).
int snappyRecord(const uint8_t* payload, uint32_t payloadSize, uint32_t rawSize, ByteBuffer& raw) {
    uint32_t declared = 0;
    // The length in the Snappy header must equal the block's raw size. A raw size above 22 times
    // the payload plus 16 is rejected before allocation. Example: a 100-byte payload allows at
    // most 2216 raw bytes.
    if (fs::ZTSnp_UncompressedLength(payload, payloadSize, &declared) != 0 || declared != rawSize ||
        uint64_t(rawSize) > uint64_t(payloadSize) * SNAPPY_MAX_RATIO + 16)
        return messageBox("Snp Uncompress Error.");
    // At least one byte is allocated, so data() is usable even for an empty record.
    if (!resizeBuffer(raw, rawSize ? rawSize : 1)) return messageBox(LOAD_NO_MEMORY_TEXT);
    uint32_t room = rawSize;
    // room carries the capacity in and the produced length out, and that length must equal
    // rawSize.
    if (fs::ZTSnp_Uncompress(payload, payloadSize, raw.data(), &room) != 0 || room != rawSize)
        return messageBox("Snp Uncompress Error.");
    return 0;
}

// A group block: each member a kind-0 block restored into the variable of its number.
int restoreGroup(const uint8_t* payload, uint32_t payloadSize, uint32_t groupRaw, const std::string& path) {
    // One buffer is reused for every member; snappyRecord resizes it each time.
    ByteBuffer raw;
    size_t at = 0;
    while (at < payloadSize) {
        if (payloadSize - at < BLOCK_HEADER_SIZE) return damaged();
        const uint8_t* h = payload + at;
        const uint32_t memberSize = readU32(h + 4), memberRaw = readU32(h + 8);
        // Each member header is kind, the constant 1, a 16-bit little-endian variable number, the
        // payload size and the raw size.
        const int32_t varNo = h[2] | h[3] << 8;
        if (h[0] != BLOCK_VARIABLE || h[1] != 1) return damaged();
        if (memberSize > payloadSize - at - BLOCK_HEADER_SIZE) return damaged();
        // the member fits the group's buffer and names a defined variable
        if (uint64_t(memberRaw) + BLOCK_HEADER_SIZE > groupRaw) return damaged();
        // The variable number must name a defined variable before anything is decompressed.
        if (!script::userVariable(varNo)) return damaged();
        if (snappyRecord(h + BLOCK_HEADER_SIZE, memberSize, memberRaw, raw) < 0) return -1;
        // Each member is restored as a whole variable.
        if (restoreVariable(raw.data(), memberRaw, varNo, true, 0, path) < 0) return -1;
        at += BLOCK_HEADER_SIZE + memberSize;
    }
    return 0;
}

// ---- CG objects

int restoreCg(const uint8_t* raw, size_t rawSize, const LoadTarget& target) {
    core::Engine& e = core::engine();
    // A cgKind of 1 looks up a group node; any other value looks up a leaf.
    core::ObjectNode* node = core::findObject(e.trees.roots[core::CG_TREE], target.cgPath,
                                              target.cgKind == 1 ? core::FIND_GROUP : core::FIND_LEAF);
    if (!gfx::cgPayload(node)) return core::reportScriptError(101250, 1, script::commandName(DATA_LOAD), target.cgPath);
    // The raw layout is a u32 descriptor size (which must be 1680), a u32 pixel byte count, the
    // descriptor, then the pixels.
    if (rawSize < 8 + CG_DESCRIPTOR_SIZE || readU32(raw) != CG_DESCRIPTOR_SIZE) return core::reportScriptError(108110, 1);
    const uint32_t pixelBytes = readU32(raw + 4);
    const int32_t w = static_cast<int32_t>(readU32(raw + 8 + CG_WIDTH_OFFSET));
    const int32_t h = static_cast<int32_t>(readU32(raw + 8 + CG_HEIGHT_OFFSET));
    if (w < 1 || h < 1 || w > MAX_SAVED_CG_SIDE || h > MAX_SAVED_CG_SIDE) return core::reportScriptError(108110, 1);
    const uint64_t need = uint64_t(w) * 4 * uint64_t(h);
    // Pixels take 4 bytes each. Example: 640×480 needs exactly 1,228,800 bytes, and the rest of
    // the record must hold them. The subtraction is safe after the size check above.
    if (pixelBytes != need || rawSize - 8 - CG_DESCRIPTOR_SIZE < need) return core::reportScriptError(108110, 1);
    // the object is made anew under the same name, kind and order
    const int64_t order = node->order;
    const bool layerSet = node->isGroup != 0;
    // The old node's layer is marked dirty before deletion, and the new node's after the object is
    // made.
    gfx::markLayerDirty(node);
    core::deleteSubtree(node);
    gfx::CgObject* cg = gfx::makeCgObject(target.cgPath, w, h, order, layerSet);
    if (!cg) return -1;
    std::memcpy(cg->basePixels.data(), raw + 8 + CG_DESCRIPTOR_SIZE, need);
    cg->pixels = cg->basePixels.data();
    // The node is looked up again because the old pointer was freed.
    node = core::findObject(e.trees.roots[core::CG_TREE], target.cgPath, layerSet ? core::FIND_GROUP : core::FIND_LEAF);
    if (node) gfx::markLayerDirty(node);
    // loading time does not count as lateness in frame pacing
    e.host.lastFrameTime = platform::nowMs(e.platform.clock);
    return 0;
}

// ---- memory slots (block 1024)

int restoreSlots(const uint8_t* payload, uint32_t payloadSize, uint32_t rawSize) {
    // the whole archive is checked and inflated before any slot changes
    struct Entry {
        // used is a slot's image size, packed is its compressed byte count, and data points into
        // the payload.
        uint32_t used, packed;
        const uint8_t* data;
    };
    Entry entries[ARCHIVED_SLOTS];
    size_t at = 0;
    uint64_t rawTotal = 0;
    for (int k = 0; k < ARCHIVED_SLOTS; k++) {
        // The entries must follow one another inside the payload. at never exceeds payloadSize, so
        // the subtraction cannot wrap.
        if (payloadSize - at < 8) return messageBox("Load Error.");
        Entry& en = entries[k];
        en.used = readU32(payload + at);
        en.packed = readU32(payload + at + 4);
        en.data = payload + at + 8;
        if (en.packed > payloadSize - at - 8) return messageBox("Load Error.");
        // The raw size is bounded by the deflate ratio before any allocation.
        if (uint64_t(en.used) > uint64_t(en.packed) * ZLIB_MAX_RATIO + 64) return messageBox("Load Error.");
        // An empty slot must carry no compressed bytes.
        if (en.used == 0 && en.packed != 0) return messageBox("Load Error.");
        // The raw total counts 8 bytes per entry plus its image. Example: 500 empty slots give
        // 4000, which must equal rawSize.
        rawTotal += uint64_t(en.used) + 8;
        at += 8 + en.packed;
    }
    // The entries must fill the payload exactly and agree with the block's raw size.
    if (at != payloadSize || rawTotal != rawSize) return messageBox("Load Error.");
    // All slots are inflated into local buffers, so the slots stay untouched until every entry has
    // succeeded.
    ByteBuffer restored[ARCHIVED_SLOTS];
    for (int k = 0; k < ARCHIVED_SLOTS; k++) {
        const Entry& en = entries[k];
        if (!en.used) continue;
        if (!resizeBuffer(restored[k], en.used)) return messageBox(LOAD_NO_MEMORY_TEXT);
        uint32_t room = en.used;
        if (fs::zlbUncompress(restored[k].data(), &room, en.data, en.packed) != 0 || room != en.used)
            return messageBox("Load Error.");
    }
    SaveState& s = saveState();
    for (int k = 0; k < ARCHIVED_SLOTS; k++) {
        // The swap hands each old slot buffer to restored[k], which frees it on return. An empty
        // entry leaves the slot with an empty buffer. Slot 500 is outside the archive and
        // unchanged.
        s.slots[k].bytes.swap(restored[k]);
        s.slots[k].usedSize = entries[k].used;
        s.slots[k].readPosition = 0;
    }
    return 0;
}

// ---- records

int loadFrom(const ImageSource& src, int block, const LoadTarget& target, const std::string& path) {
    uint8_t header[FILE_HEADER_SIZE];
    if (src.size < 4 || !src.read(0, header, 4) || std::memcmp(header, SAVE_MAGIC, 4) != 0)
        return core::reportScriptError(108030, 1);
    if (src.size < 8 || !src.read(4, header + 4, 4) || readU32(header + 4) != SAVE_VERSION)
        return core::reportScriptError(108040, 1);
    // Block numbers are table indexes 1..BLOCK_COUNT.
    if (block < 1 || block > BLOCK_COUNT) return damaged();
    uint8_t entry[4];
    if (!src.read(FILE_HEADER_SIZE + 4 * uint64_t(block - 1), entry, 4)) return damaged();
    const uint32_t offset = readU32(entry);
    // A zero table entry means the block was never saved, reported as 102110 naming argument 2.
    if (offset == 0)
        return core::reportScriptError(102110, 1, script::commandName(DATA_LOAD), script::argumentName(DATA_LOAD, 2));
    uint8_t record[RECORD_HEADER_SIZE];
    // An offset inside the header or table is damage.
    if (offset < RECORDS_OFFSET || !src.read(offset, record, RECORD_HEADER_SIZE)) return damaged();
    if (readU32(record) != static_cast<uint32_t>(block)) return damaged();   // the table points at another record
    const uint8_t* h = record + 4;
    const uint8_t kind = h[0];
    const uint32_t payloadSize = readU32(h + 4), rawSize = readU32(h + 8);
    if (h[1] != 1 || kind > BLOCK_GROUP) return damaged();
    // The record header read succeeded, so offset + 16 <= size and the subtraction cannot wrap.
    if (payloadSize > src.size - offset - RECORD_HEADER_SIZE) return damaged();
    ByteBuffer payload;
    if (!resizeBuffer(payload, payloadSize ? payloadSize : 1)) return messageBox(LOAD_NO_MEMORY_TEXT);
    if (!src.read(offset + RECORD_HEADER_SIZE, payload.data(), payloadSize)) return damaged();

    // Block 1024 is restored into the memory slots by its number alone, whatever its kind or the
    // target.
    if (block == ARCHIVE_BLOCK) return restoreSlots(payload.data(), payloadSize, rawSize);
    if (kind == BLOCK_GROUP) {
        if (restoreGroup(payload.data(), payloadSize, rawSize, path) < 0) return -1;
        return 1;                           // the task goes on in the next frame
    }
    ByteBuffer raw;
    if (kind == BLOCK_CG) {
        // A CG raw size is bounded by the deflate ratio and by the largest allowed CG before
        // allocation.
        if (uint64_t(rawSize) > uint64_t(payloadSize) * ZLIB_MAX_RATIO + 64 ||
            rawSize > 8 + CG_DESCRIPTOR_SIZE + uint64_t(MAX_SAVED_CG_SIDE) * MAX_SAVED_CG_SIDE * 4)
            return messageBox("Uncompress Error.");
        if (!resizeBuffer(raw, rawSize ? rawSize : 1)) return messageBox(LOAD_NO_MEMORY_TEXT);
        uint32_t room = rawSize;
        if (fs::zlbUncompress(raw.data(), &room, payload.data(), payloadSize) != 0 || room != rawSize)
            return messageBox("Uncompress Error.");
    } else if (snappyRecord(payload.data(), payloadSize, rawSize, raw) < 0) {
        return -1;
    }
    // A CG target rejects a variable block with 108100, and a variable target rejects a CG block
    // with 108050.
    if (target.cg) {
        if (kind == BLOCK_VARIABLE) return core::reportScriptError(108100, 1);
        return restoreCg(raw.data(), rawSize, target);
    }
    if (kind == BLOCK_CG) return core::reportScriptError(108050, 1);
    // A negative varNo still decompresses and checks the record.
    if (target.varNo < 0) return 0;         // no target given: checked, nothing stored
    return restoreVariable(raw.data(), rawSize, target.varNo, target.whole, target.element, path);
}

}  // namespace

bool ImageSource::read(uint64_t offset, void* dest, size_t n) const {
    // Written as n > size - offset after checking offset <= size, so the range test cannot
    // overflow.
    if (offset > size || n > size - offset) return false;
    // A zero-length read succeeds even with neither bytes nor a file.
    if (n == 0) return true;
    if (bytes) {
        std::memcpy(dest, bytes + offset, n);
        return true;
    }
    // A file read counts only if it returns exactly n bytes.
    return file && platform::readAt(*file, offset, dest, n) == static_cast<long>(n);
}

int loadBlock(const uint8_t* image, size_t size, int block, const LoadTarget& target, const std::string& path) {
    ImageSource src;
    src.bytes = image;
    // A null image has size 0, so loadFrom reports 108030.
    src.size = image ? size : 0;
    return loadFrom(src, block, target, path);
}

int loadBlockFromFile(const std::string& osPath, const std::string& enginePath, int block, const LoadTarget& target) {
    platform::File file;
    // Failing to open, or a path that is not a regular file, is reported as 102100 naming argument
    // 0 and the engine path.
    if (platform::openRead(osPath, file) < 0 || platform::pathKind(osPath) != platform::PathKind::FILE)
        return core::reportScriptError(102100, 1, script::commandName(DATA_LOAD), script::argumentName(DATA_LOAD, 0),
                                       enginePath);
    const int64_t length = platform::fileLength(file);
    if (length < 0) return core::reportScriptError(102100, 1, script::commandName(DATA_LOAD),
                                                   script::argumentName(DATA_LOAD, 0), enginePath);
    ImageSource src;
    src.file = &file;
    src.size = static_cast<uint64_t>(length);
    // The engine path names the file in the invalid-save-file box.
    return loadFrom(src, block, target, enginePath);
}

}  // namespace persist
