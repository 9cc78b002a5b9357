// Preparing save blocks: raw variable records (whole and element form) compressed with Snappy,
// variable groups, CG records compressed with zlib at level 9, and the memory slot archive
// (block 1024) compressed with zlib at level 1.
#include <cstring>
#include <new>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/compression.h"
#include "gfx/cgBuffer.h"
#include "persist/saveLocal.h"
#include "script/commands.h"
#include "script/variables.h"

namespace persist {

namespace {

constexpr const char* NO_MEMORY_TEXT = "メモリ不足です.";
constexpr const char* COMPRESS_ERROR_TEXT = "圧縮エラー.";
constexpr int DATA_SAVE = 86;
constexpr int CG_ZLIB_LEVEL = 0, ARCHIVE_ZLIB_LEVEL = 1;
// A raw record larger than this could never be loaded back (values above MAX_VALUE_SIZE are refused).
constexpr uint64_t MAX_RAW_RECORD = MAX_VALUE_SIZE + 4 * (3 + MAX_RECORD_DIMENSIONS);

// Converts the UTF-8 text to the engine's message code page before showing it. It always returns
// -1, so a failing builder can return it as its own result.
int messageBox(const char* utf8) {
    const std::string text = platform::fromUtf8(utf8, core::MESSAGE_CODE_PAGE);
    core::showSystemMessage(nullptr, "%s", text.c_str());
    return -1;
}

// Resizes without letting an allocation failure escape; false after the memory box.
bool resizeBytes(ByteBuffer& v, size_t size) {
    // Both exceptions end the same way: the memory box is shown and false is returned. The buffer
    // is left as it was before the call.
    try {
        v.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        messageBox(NO_MEMORY_TEXT);
        return false;
    } catch (const std::length_error&) {
        messageBox(NO_MEMORY_TEXT);
        return false;
    }
}

void putU32(ByteBuffer& v, size_t at, uint32_t value) { writeU32(v.data() + at, value); }

// Fills the block header at offset at. Byte 0 holds the kind and byte 1 is always 1. Bytes 2 and 3
// hold varNo, low byte first. Then come the stored payload size and the uncompressed size as
// 32-bit words.
void putBlockHeader(ByteBuffer& v, size_t at, uint8_t kind, uint16_t varNo, uint32_t payloadSize,
                    uint32_t rawSize) {
    v[at] = kind;
    v[at + 1] = 1;
    v[at + 2] = uint8_t(varNo);
    v[at + 3] = uint8_t(varNo >> 8);
    putU32(v, at + 4, payloadSize);
    putU32(v, at + 8, rawSize);
}

// The raw record's size for a whole variable or one element; 0 when the variable cannot be saved.
uint64_t rawRecordSize(int number, const script::VariableRecord* r, bool whole, int64_t element) {
    // The 12 counts the record's three leading words: the type, the dimension count (0 for one
    // value), and the payload length. For a string element holding "abc" the size is 12 + 4 + 3 =
    // 19. For an integer or real element it is 12 + 8 = 20.
    uint64_t size = 12;
    if (!r) return size + (script::systemVariableType(number) == script::VAR_STRING
                               ? 4 + std::strlen(script::getString(number, element)) : 8);
    if (!whole) {
        if (r->varType != script::VAR_STRING) return size + 8;
        const char* t = r->strElements[element].get();
        return size + 4 + (t ? std::strlen(t) : 0);
    }
    // A whole variable adds one 32-bit word per dimension. For two dimensions and 6 integers the
    // size is 12 + 8 + 48 = 68.
    size += 4ull * r->dimCount;
    if (r->varType != script::VAR_STRING) return size + r->elementCount * 8;
    for (uint64_t i = 0; i < r->elementCount; i++) {
        const char* t = r->strElements[i].get();
        size += 4 + (t ? std::strlen(t) : 0);
    }
    return size;
}

// Builds the raw record of variable `number` into the scratch buffer; its size in rawSize.
int buildRawVariable(int number, bool whole, int64_t element, uint32_t& rawSize) {
    SaveState& s = saveState();
    const script::VariableRecord* r = nullptr;
    uint32_t type;
    // Variables numbered below FIRST_USER_VARIABLE are system variables. They are always written
    // in element form, even when the whole variable was asked for.
    if (number < script::FIRST_USER_VARIABLE) {
        type = script::systemVariableType(number);
        whole = false;                      // system variables are single values
    } else {
        r = script::userVariable(number);
        if (!r) return core::reportScriptError(101140, 1);
        type = r->varType;
        // The error reports the allowed range as 0 to elementCount - 1.
        if (!whole && (element < 0 || static_cast<uint64_t>(element) >= r->elementCount))
            return core::reportScriptError(101000, 1, script::commandName(DATA_SAVE), script::argumentName(DATA_SAVE, 3), element, 0,
                                           static_cast<int64_t>(r->elementCount) - 1);
    }
    // a system text is brought up to date once, before its size and its value are taken
    std::string systemText;
    // The system text is read once here. The size on the next line and the bytes written later
    // then come from the same string.
    if (!r && type == script::VAR_STRING) systemText = script::getString(number, element);
    const uint64_t size = r ? rawRecordSize(number, r, whole, element) : 12 + (type == script::VAR_STRING ? 4 + systemText.size() : 8);
    if (size > MAX_RAW_RECORD) return core::reportScriptError(108070, 1);
    // The scratch buffer only grows, to at least SCRATCH_MIN_SIZE. A larger buffer from an earlier
    // record is reused as it is.
    const size_t want = size > SCRATCH_MIN_SIZE ? size : SCRATCH_MIN_SIZE;
    if (s.scratch.size() < want && !resizeBytes(s.scratch, want)) return -1;
    uint8_t* p = s.scratch.data();
    size_t at = 0;
    // Each writer advances at. When the record is finished, at equals the size computed above.
    auto u32 = [&](uint32_t v) { writeU32(p + at, v); at += 4; };
    auto bytes = [&](const void* src, size_t n) { if (n) std::memcpy(p + at, src, n); at += n; };
    auto text = [&](const char* t) {
        const size_t n = t ? std::strlen(t) : 0;
        u32(static_cast<uint32_t>(n));
        bytes(t, n);
    };
    u32(type);
    if (!whole) {
        u32(0);
        if (type == script::VAR_STRING) {
            // For a string, size - 12 is the payload: the 4-byte length word plus the text.
            u32(static_cast<uint32_t>(size - 12));   // the length word and the text
            if (r) text(r->strElements[element].get());
            else text(systemText.c_str());
        } else {
            u32(8);
            if (!r && type == script::VAR_INT) {
                const int64_t v = script::readSystemInt(number, element);
                bytes(&v, 8);
            } else if (!r) {
                const double v = script::readSystemReal(number, element);
                bytes(&v, 8);
            } else if (type == script::VAR_INT) {
                bytes(&r->intElements[element], 8);
            } else {
                bytes(&r->realElements[element], 8);
            }
        }
    } else {
        u32(r->dimCount);
        for (int d = 0; d < r->dimCount; d++) u32(r->dims[d]);
        // At this point at = 8 + 4 × dimCount. So size - at - 4 is the payload alone: in the
        // 68-byte example, 68 - 16 - 4 = 48.
        u32(static_cast<uint32_t>(size - at - 4));
        if (type == script::VAR_INT) bytes(r->intElements.get(), r->elementCount * 8);
        else if (type == script::VAR_REAL) bytes(r->realElements.get(), r->elementCount * 8);
        else
            for (uint64_t i = 0; i < r->elementCount; i++) text(r->strElements[i].get());
    }
    // The written length, which the Snappy block stores as its raw size.
    rawSize = static_cast<uint32_t>(at);
    return 0;
}

// Appends a kind-0 block of the scratch record (rawSize bytes) to out: header, Snappy payload.
int appendSnappyBlock(ByteBuffer& out, uint16_t varNo, uint32_t rawSize) {
    SaveState& s = saveState();
    const size_t at = out.size();
    // sized from the record actually built
    const uint32_t room = fs::ZTSnp_CompressedLength(rawSize);
    if (!resizeBytes(out, at + BLOCK_HEADER_SIZE + room)) return -1;
    uint32_t packed = room;
    // On failure, out is cut back to its old length. Blocks appended earlier, as in a group, stay
    // intact.
    if (fs::ZTSnp_Compress(s.scratch.data(), rawSize, out.data() + at + BLOCK_HEADER_SIZE, &packed) != 0 || packed > room) {
        out.resize(at);
        return messageBox(COMPRESS_ERROR_TEXT);
    }
    // The header is written last, because the packed size is only known after compression.
    out.resize(at + BLOCK_HEADER_SIZE + packed);
    putBlockHeader(out, at, BLOCK_VARIABLE, varNo, packed, rawSize);
    return 0;
}

}  // namespace

void appendU32(ByteBuffer& out, uint32_t v) {
    const size_t at = out.size();
    out.resize(at + 4);
    writeU32(out.data() + at, v);
}

// The raw record is built before out is cleared. A failed build therefore leaves out unchanged.
// The number is narrowed to 16 bits for the header.
int buildVariableBlock(int number, bool whole, int64_t element, ByteBuffer& out) {
    uint32_t rawSize = 0;
    if (buildRawVariable(number, whole, element, rawSize) < 0) return -1;
    out.clear();
    return appendSnappyBlock(out, static_cast<uint16_t>(number), rawSize);
}

int buildGroupBlock(int scope, int type, ByteBuffer& out) {
    const script::VariableState& vs = core::engine().variables;
    out.clear();
    // Space for the group header is reserved at offset 0 and filled once every member block is
    // appended.
    if (!resizeBytes(out, BLOCK_HEADER_SIZE)) return -1;
    uint64_t rawTotal = 0;
    // Only variables whose type and storage class both match are included, each as its own kind-0
    // block. A failure returns with out partly filled; prepareBlock then clears it.
    for (size_t n = script::FIRST_USER_VARIABLE; n < vs.records.size(); n++) {
        const script::VariableRecord& r = vs.records[n];
        if (r.varType != type || r.storageClass != scope) continue;
        uint32_t rawSize = 0;
        if (buildRawVariable(static_cast<int>(n), true, 0, rawSize) < 0) return -1;
        if (appendSnappyBlock(out, static_cast<uint16_t>(n), rawSize) < 0) return -1;
        // The group's raw size counts each member's raw record plus its block header.
        rawTotal += rawSize + BLOCK_HEADER_SIZE;
    }
    // Both totals must fit the 32-bit header fields.
    if (out.size() - BLOCK_HEADER_SIZE > UINT32_MAX || rawTotal > UINT32_MAX) return core::reportScriptError(108070, 1);
    putBlockHeader(out, 0, BLOCK_GROUP, 0, static_cast<uint32_t>(out.size() - BLOCK_HEADER_SIZE),
                   static_cast<uint32_t>(rawTotal));
    return 0;
}

int buildCgBlock(const gfx::CgObject& cg, ByteBuffer& out) {
    SaveState& s = saveState();
    // Negative dimensions count as 0. With no pixel data the image part is empty.
    const int32_t w = cg.width > 0 ? cg.width : 0, h = cg.height > 0 ? cg.height : 0;
    const uint32_t* pixels = cg.basePixels.data();
    const uint64_t pixelBytes = pixels ? uint64_t(w) * 4 * uint64_t(h) : 0;
    const uint64_t rawSize = 8 + CG_DESCRIPTOR_SIZE + pixelBytes;
    // Refused when the pixel buffer holds fewer bytes than width × 4 × height. For example, 640 ×
    // 480 needs 1,228,800 bytes.
    if (pixelBytes > cg.basePixels.wordCount * 4 || rawSize > UINT32_MAX) return core::reportScriptError(108110, 1);
    const size_t want = rawSize > SCRATCH_MIN_SIZE ? rawSize : SCRATCH_MIN_SIZE;
    if (s.scratch.size() < want && !resizeBytes(s.scratch, want)) return -1;
    uint8_t* p = s.scratch.data();
    // Clears the two size words and the descriptor, so fields not written below read as 0.
    std::memset(p, 0, 8 + CG_DESCRIPTOR_SIZE);
    writeU32(p, CG_DESCRIPTOR_SIZE);
    writeU32(p + 4, static_cast<uint32_t>(pixelBytes));
    // the descriptor: the sizes a load reads, then the image fields of the record for reference
    uint8_t* d = p + 8;
    // The width and height are stored as 0 when no pixels follow, so a load reads no image.
    writeU32(d + CG_WIDTH_OFFSET, static_cast<uint32_t>(pixelBytes ? w : 0));
    writeU32(d + CG_HEIGHT_OFFSET, static_cast<uint32_t>(pixelBytes ? h : 0));
    writeU32(d + 144, static_cast<uint32_t>(cg.loadedWidth));
    writeU32(d + 148, static_cast<uint32_t>(cg.loadedHeight));
    d[152] = cg.hasAlpha;
    if (pixelBytes) std::memcpy(d + CG_DESCRIPTOR_SIZE, pixels, pixelBytes);
    // The compressed payload is given the zlib worst-case bound, then trimmed to the packed size.
    const uint32_t room = fs::zlbCompressBound(static_cast<uint32_t>(rawSize));
    out.clear();
    if (!resizeBytes(out, BLOCK_HEADER_SIZE + size_t(room))) return -1;
    uint32_t packed = room;
    if (fs::zlbCompress(out.data() + BLOCK_HEADER_SIZE, &packed, p, static_cast<uint32_t>(rawSize), CG_ZLIB_LEVEL) != 0) {
        out.clear();
        return messageBox(COMPRESS_ERROR_TEXT);
    }
    out.resize(BLOCK_HEADER_SIZE + packed);
    putBlockHeader(out, 0, BLOCK_CG, 0, packed, static_cast<uint32_t>(rawSize));
    return 0;
}

int buildSlotArchive(ByteBuffer& out) {
    SaveState& s = saveState();
    // Each slot takes an 8-byte entry plus room for its compressed bytes. An empty slot takes only
    // the entry. The raw total counts each slot's used size plus 8.
    uint64_t room = BLOCK_HEADER_SIZE, rawTotal = 0;
    for (int k = 0; k < ARCHIVED_SLOTS; k++) {
        room += 8 + (s.slots[k].usedSize ? fs::zlbCompressBound(s.slots[k].usedSize) : 0);
        rawTotal += uint64_t(s.slots[k].usedSize) + 8;
    }
    if (room > UINT32_MAX || rawTotal > UINT32_MAX) return core::reportScriptError(108070, 1);
    // The archive is built in a local buffer and swapped into out only at the end. Any failure
    // leaves out untouched.
    ByteBuffer built;
    if (!resizeBytes(built, room)) return -1;
    size_t at = BLOCK_HEADER_SIZE;
    for (int k = 0; k < ARCHIVED_SLOTS; k++) {
        const MemorySlot& slot = s.slots[k];
        uint32_t packed = 0;
        if (slot.usedSize) {
            packed = fs::zlbCompressBound(slot.usedSize);
            if (fs::zlbCompress(built.data() + at + 8, &packed, slot.bytes.data(), slot.usedSize, ARCHIVE_ZLIB_LEVEL) != 0)
                return messageBox(COMPRESS_ERROR_TEXT);   // nothing is prepared
        }
        // Each entry holds the used size, then the packed size, then the packed bytes. A slot with
        // 1000 used bytes packed to 300 takes 308 bytes and adds 1008 to the raw total.
        writeU32(built.data() + at, slot.usedSize);
        writeU32(built.data() + at + 4, packed);
        at += 8 + packed;
    }
    built.resize(at);
    // The archive is marked as a variable-kind block with number 0. Its payload is everything
    // after the header.
    putBlockHeader(built, 0, BLOCK_VARIABLE, 0, static_cast<uint32_t>(at - BLOCK_HEADER_SIZE), static_cast<uint32_t>(rawTotal));
    out.swap(built);
    return 0;
}

}  // namespace persist
