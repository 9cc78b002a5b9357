// GIF decoder: the first image of the file drawn on the logical screen (clipped to it, the rest of
// the canvas cleared), with the LZW decoder of our own. Later images are parsed and recorded in
// the object's frame table (up to GIF_MAX_FRAMES) but not drawn.
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "gfx/imageDecoders.h"

namespace gfx {

namespace {

constexpr int LZW_MAX_BITS = 12;
constexpr int LZW_TABLE_SIZE = 1 << LZW_MAX_BITS;
constexpr int LZW_MAX_MIN_CODE_SIZE = 8;    // larger code sizes would give indices past the colour table

// Bounded reading of the file.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool has(size_t n) const { return n <= size - pos; }
    uint8_t u8() { return data[pos++]; }
    uint16_t u16() {
        uint16_t v = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return v;
    }
};

// Reads a colour table of 2^(bits+1) entries into a 256-entry table padded with opaque black.
bool readColourTable(Reader& r, int bits, uint32_t (&table)[256]) {
    size_t count = size_t(1) << (bits + 1);
    if (!r.has(count * 3)) return false;
    for (uint32_t& c : table) c = 0xFF000000u;
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = r.data + r.pos + i * 3;
        table[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    r.pos += count * 3;
    return true;
}

// Skips data sub-blocks up to and including the terminator; false when the file ends first.
bool skipSubBlocks(Reader& r) {
    for (;;) {
        if (!r.has(1)) return false;
        uint8_t n = r.u8();
        if (n == 0) return true;
        if (!r.has(n)) return false;
        r.pos += n;
    }
}

// Appends the bytes of data sub-blocks to `out`; false when the file ends first.
bool collectSubBlocks(Reader& r, std::vector<uint8_t>& out) {
    for (;;) {
        if (!r.has(1)) return false;
        uint8_t n = r.u8();
        if (n == 0) return true;
        if (!r.has(n)) return false;
        out.insert(out.end(), r.data + r.pos, r.data + r.pos + n);
        r.pos += n;
    }
}

// Where decoded indices go: the frame's pixels in file order (interlaced: by passes), each drawn
// at its place on the canvas when it lies inside it.
struct FrameWriter {
    uint32_t* canvas;
    int canvasWidth, canvasHeight;
    int left, top, width, height;
    bool interlaced;
    const uint32_t* colours;
    int x = 0, row = 0, pass = 0;
    uint64_t written = 0, total = 0;

    static constexpr int PASS_START[4] = {0, 4, 2, 1};
    static constexpr int PASS_STEP[4] = {8, 8, 4, 2};

    void put(uint8_t index) {
        int cx = left + x, cy = top + row;
        if (cx < canvasWidth && cy < canvasHeight)
            canvas[static_cast<uint64_t>(cy) * static_cast<uint64_t>(canvasWidth) + static_cast<uint64_t>(cx)] = colours[index];
        written++;
        if (++x < width) return;
        x = 0;
        if (!interlaced) {
            row++;
            return;
        }
        row += PASS_STEP[pass];
        while (row >= height && pass < 3) {
            pass++;
            row = PASS_START[pass];
        }
    }
    bool done() const { return written >= total; }
};

// Decodes GIF LZW data (codes of up to 12 bits, least significant bit first) into the writer.
// False for a code that is neither in the table nor the next one to be made, for a stream that
// ends before the frame is complete, or for a bad minimum code size.
bool decodeLzw(const std::vector<uint8_t>& data, int minCodeSize, FrameWriter& out) {
    if (minCodeSize < 1 || minCodeSize > LZW_MAX_MIN_CODE_SIZE) return false;
    uint16_t prefix[LZW_TABLE_SIZE];
    uint8_t suffix[LZW_TABLE_SIZE];
    uint8_t firstOf[LZW_TABLE_SIZE];
    uint16_t lengthOf[LZW_TABLE_SIZE];
    uint8_t stack[LZW_TABLE_SIZE];
    const int clear = 1 << minCodeSize, endCode = clear + 1;
    for (int c = 0; c < clear; c++) {
        prefix[c] = 0;
        suffix[c] = firstOf[c] = static_cast<uint8_t>(c);
        lengthOf[c] = 1;
    }
    int codeBits = minCodeSize + 1, next = clear + 2, previous = -1;
    uint64_t bitPos = 0;
    const uint64_t bitCount = static_cast<uint64_t>(data.size()) * 8;
    while (!out.done()) {
        if (bitPos + codeBits > bitCount) return false;   // the data ended before the frame did
        int code = 0;
        for (int b = 0; b < codeBits; b++, bitPos++) code |= ((data[bitPos >> 3] >> (bitPos & 7)) & 1) << b;
        if (code == clear) {
            codeBits = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == endCode) return out.done();
        if (previous < 0) {
            if (code >= clear) return false;
            out.put(static_cast<uint8_t>(code));
            previous = code;
            continue;
        }
        uint8_t first;
        if (code < next) {
            first = firstOf[code];
        } else if (code == next && next < LZW_TABLE_SIZE) {
            first = firstOf[previous];      // the previous string followed by its own first byte
        } else {
            return false;
        }
        if (next < LZW_TABLE_SIZE) {
            prefix[next] = static_cast<uint16_t>(previous);
            suffix[next] = first;
            firstOf[next] = firstOf[previous];
            lengthOf[next] = static_cast<uint16_t>(lengthOf[previous] + 1);
            next++;
            if (next == (1 << codeBits) && codeBits < LZW_MAX_BITS) codeBits++;
        }
        int emitCode = code;                // in the table now in either case
        int length = lengthOf[emitCode];
        int c = emitCode;
        for (int i = length - 1; i >= 0; i--) {
            stack[i] = suffix[c];
            c = prefix[c];
        }
        for (int i = 0; i < length && !out.done(); i++) out.put(stack[i]);
        previous = code;
    }
    return true;
}

}  // namespace

int decodeGif(CgObject& object, ImageBytes file, const char* fileName) {
    Reader r{file.data, file.size};
    if (!r.has(13) || std::memcmp(file.data, "GIF8", 4) != 0 || (file.data[4] != '7' && file.data[4] != '9') || file.data[5] != 'a')
        return core::reportError(ERROR_GIF, 1, fileName);
    r.pos = 6;
    int canvasWidth = r.u16(), canvasHeight = r.u16();
    uint8_t screenFlags = r.u8();
    r.pos += 2;                             // background index, aspect ratio
    if (canvasWidth == 0 || canvasHeight == 0 || canvasWidth > CG_MAX_WIDTH || canvasHeight > CG_MAX_HEIGHT)
        return core::reportError(ERROR_IMAGE_SIZE, 1, fileName);
    uint32_t globalColours[256];
    for (uint32_t& c : globalColours) c = 0xFF000000u;
    if ((screenFlags & 0x80) && !readColourTable(r, screenFlags & 7, globalColours)) return core::reportError(ERROR_GIF, 1, fileName);

    if (allocateImage(object, canvasWidth, canvasHeight, fileName) < 0) return -1;
    uint32_t* canvas = object.basePixels.data();
    std::memset(canvas, 0, static_cast<size_t>(canvasWidth) * static_cast<size_t>(canvasHeight) * 4);

    GifFrame pending;                       // control block values for the next image
    bool lastControlTransparent = false;
    bool firstDrawn = false;
    std::vector<uint8_t> lzwData;
    for (;;) {
        if (!r.has(1)) return core::reportError(ERROR_GIF, 1, fileName);
        uint8_t introducer = r.u8();
        if (introducer == 0x3B) break;
        if (introducer == 0x21) {
            if (!r.has(1)) return core::reportError(ERROR_GIF, 1, fileName);
            uint8_t label = r.u8();
            if (label == 0xF9) {
                if (!r.has(1)) return core::reportError(ERROR_GIF, 1, fileName);
                uint8_t n = r.data[r.pos];
                if (n < 4 || !r.has(size_t(n) + 1)) return core::reportError(ERROR_GIF, 1, fileName);
                const uint8_t* p = r.data + r.pos + 1;
                pending.disposal = static_cast<uint8_t>((p[0] >> 2) & 7);
                pending.delay = static_cast<uint16_t>(p[1] | p[2] << 8);
                pending.transparentIndex = (p[0] & 1) ? p[3] : -1;
                lastControlTransparent = (p[0] & 1) != 0;
            }
            // comment, plain text, application (loop count) and unknown extensions: their data is skipped
            if (!skipSubBlocks(r)) return core::reportError(ERROR_GIF, 1, fileName);
            continue;
        }
        if (introducer != 0x2C || !r.has(9)) return core::reportError(ERROR_GIF, 1, fileName);
        GifFrame frame = pending;
        frame.left = r.u16();
        frame.top = r.u16();
        frame.width = r.u16();
        frame.height = r.u16();
        uint8_t flags = r.u8();
        uint32_t localColours[256];
        const uint32_t* colours = globalColours;
        if (flags & 0x80) {
            if (!readColourTable(r, flags & 7, localColours)) return core::reportError(ERROR_GIF, 1, fileName);
            colours = localColours;
        }
        if (!r.has(1)) return core::reportError(ERROR_GIF, 1, fileName);
        int minCodeSize = r.u8();
        if (!firstDrawn) {
            lzwData.clear();
            if (!collectSubBlocks(r, lzwData)) return core::reportError(ERROR_GIF, 1, fileName);
            uint32_t frameColours[256];
            std::memcpy(frameColours, colours, sizeof frameColours);
            if (frame.transparentIndex >= 0) frameColours[frame.transparentIndex] &= 0x00FFFFFFu;
            FrameWriter writer{canvas, canvasWidth, canvasHeight, frame.left, frame.top, frame.width, frame.height,
                               (flags & 0x40) != 0, frameColours};
            writer.total = static_cast<uint64_t>(frame.width) * frame.height;
            if (!decodeLzw(lzwData, minCodeSize, writer)) return core::reportError(ERROR_GIF, 1, fileName);
            firstDrawn = true;
        } else if (!skipSubBlocks(r)) {
            return core::reportError(ERROR_GIF, 1, fileName);
        }
        if (object.gifFrames.size() < GIF_MAX_FRAMES) object.gifFrames.push_back(frame);
        pending = GifFrame();
    }
    if (!firstDrawn) return core::reportError(ERROR_GIF, 1, fileName);
    object.hasAlpha = lastControlTransparent ? 1 : 0;
    return 0;
}

}  // namespace gfx
