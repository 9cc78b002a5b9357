// The image sequence file: key setting, scrambling, the header and table checks, and the JPEG plane
// decoder shared by the engine and ztpack.
//
// libjpeg's error handler must not return to the library. It jumps back to the one frame below
// that set the jump point; that frame and the library frames in between hold nothing with a
// destructor, which is what makes the jump safe in C++.
#include "gfx/sequenceFormat.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include "gfx/cgBuffer.h"
#include "gfx/jpegErrors.h"

namespace gfx {

namespace {

// Builds the word from the bytes one at a time, low byte first, so the result depends neither on
// the host's byte order nor on the alignment of p.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Gives the value of one hex digit of either case, so 'b' and 'B' both give 11, and -1 for any
// other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only A..Z are lowered before comparing, so every other byte must match exactly, and strings of
// different lengths fail at once.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// ---- JPEG planes


bool sizePlane(JpegPlane& out, size_t bytes) {
    // A failed allocation comes back as false, so runPlane can destroy the decompressor and return
    // PLANE_NO_MEMORY rather than let an exception leave it still created.
    try {
        out.bytes.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Runs the library over the data; the only frame with a jump point.
int runPlane(JpegDecodeJob& job, const uint8_t* data, size_t size, int components, JpegPlane& out) {
    installJpegErrorHandlers(job);
    // setjmp returns nonzero when the error handler jumps back here, so any library failure after
    // this point ends as PLANE_DAMAGED with the decompressor destroyed.
    if (setjmp(job.jump)) {
        jpeg_destroy_decompress(&job.info);
        return PLANE_DAMAGED;
    }
    jpeg_create_decompress(&job.info);
    jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.info, TRUE);
    const bool grey = job.info.jpeg_color_space == JCS_GRAYSCALE && job.info.num_components == 1;
    const bool colour =
        (job.info.jpeg_color_space == JCS_YCbCr || job.info.jpeg_color_space == JCS_RGB) && job.info.num_components == 3;
    // With components 0 only the colour-space test applies, while 3 demands the colour case and 1
    // the greyscale one; a four-component JPEG fails every test.
    if ((!grey && !colour) || (components == 3 && !colour) || (components == 1 && !grey)) {
        jpeg_destroy_decompress(&job.info);
        return PLANE_WRONG_COMPONENTS;
    }
    // The size is checked before any allocation, so width × height × 4 stays bounded by the
    // maximums.
    if (job.info.image_width > static_cast<JDIMENSION>(CG_MAX_WIDTH) ||
        job.info.image_height > static_cast<JDIMENSION>(CG_MAX_HEIGHT)) {
        jpeg_destroy_decompress(&job.info);
        return PLANE_TOO_LARGE;
    }
    // The output layout matches pixelBytes below: 1 byte per pixel for greyscale, 4 for colour.
    job.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;   // libjpeg-turbo fills A with 255
    const size_t width = job.info.image_width, height = job.info.image_height;
    const size_t pixelBytes = grey ? 1 : 4;
    if (!sizePlane(out, width * height * pixelBytes)) {
        jpeg_destroy_decompress(&job.info);
        return PLANE_NO_MEMORY;
    }
    jpeg_start_decompress(&job.info);
    while (job.info.output_scanline < job.info.output_height) {
        // Each scanline is written straight into its packed row; row 2 of a 100-pixel-wide colour
        // plane starts at byte 800.
        JSAMPROW rows[1] = {out.bytes.data() + static_cast<size_t>(job.info.output_scanline) * width * pixelBytes};
        if (jpeg_read_scanlines(&job.info, rows, 1) != 1) break;
    }
    // A short read leaves output_scanline below the height, and finish is called only after every
    // row has been read.
    const bool complete = job.info.output_scanline == job.info.output_height;
    if (complete) jpeg_finish_decompress(&job.info);
    jpeg_destroy_decompress(&job.info);
    // A complete read still counts as damaged when job.dataMissing is set.
    if (!complete || job.dataMissing) return PLANE_DAMAGED;
    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    out.components = grey ? 1 : 3;
    return PLANE_OK;
}

}  // namespace

// Spaces and tabs around the text are ignored, and the digits go into a local key first, so a bad
// digit leaves key untouched; the pair "3f" becomes byte 0x3F.
int parseSequenceKey(std::string_view text, SequenceKey& key) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.size() != 2 * SEQUENCE_KEY_SIZE) return -1;
    SequenceKey parsed{};
    for (size_t i = 0; i < SEQUENCE_KEY_SIZE; i++) {
        int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return -1;
        parsed[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    key = parsed;
    return 0;
}

int setSequenceSetting(SequenceSettings& settings, std::string_view key, std::string_view value) {
    // Any other setting name returns 0 so the caller can offer it elsewhere.
    if (!equalsIgnoreCase(key, "sequenceKey")) return 0;
    return parseSequenceKey(value, settings.key) < 0 ? -1 : 1;
}

void scrambleSequencePart(uint8_t* bytes, uint64_t size, const SequenceSettings& settings) {
    // p counts from the start of this part, so byte 17 uses key[1], and applying the same call
    // twice restores the data.
    for (uint64_t p = 0; p < size; p++) bytes[p] ^= settings.key[p % SEQUENCE_KEY_SIZE];
}

int checkSequenceFile(const uint8_t* data, uint64_t size, SequenceHeader& header) {
    if (!data || size < SEQUENCE_HEADER_SIZE) return -1;
    SequenceHeader h;
    h.frameCount = le32(data + 8);
    h.alphaFlag = le32(data + 12);
    for (int k = 0; k < 3; k++) h.values[k] = le32(data + 16 + 4 * k);
    // The header is followed by three tables of 4·N bytes each, so N = 10 gives tableEnd 32 + 120
    // = 152; the 64-bit product cannot wrap.
    const uint64_t tableEnd = SEQUENCE_HEADER_SIZE + uint64_t{3} * SEQUENCE_TABLE_ENTRY_SIZE * h.frameCount;
    if (tableEnd > size) return -1;
    for (uint32_t i = 0; i < h.frameCount; i++) {
        // Reading entry i stays in bounds because tableEnd ≤ size was checked above.
        const SequenceFrame f = sequenceFrameAt(data, h.frameCount, i);
        // each term is below 2^32, so the sum cannot wrap in 64 bits
        if (f.offset < tableEnd || f.offset + f.colourSize + f.alphaSize > size) return -1;
    }
    // header is written only when every check has passed.
    header = h;
    return 0;
}

SequenceFrame sequenceFrameAt(const uint8_t* data, uint32_t frameCount, uint32_t index) {
    // The colour and alpha sizes of entry i lie one and two table lengths after its offset.
    const uint8_t* entry = data + SEQUENCE_HEADER_SIZE + uint64_t{SEQUENCE_TABLE_ENTRY_SIZE} * index;
    const uint64_t table = uint64_t{SEQUENCE_TABLE_ENTRY_SIZE} * frameCount;
    SequenceFrame f;
    f.offset = le32(entry);
    f.colourSize = le32(entry + table);
    f.alphaSize = le32(entry + 2 * table);
    return f;
}

int decodeJpegPlane(const uint8_t* data, size_t size, int components, JpegPlane& out) {
    // out is reset first, so the early return also leaves an empty plane.
    out = JpegPlane();
    if (!data || size == 0) return PLANE_DAMAGED;
    JpegDecodeJob job;
    std::memset(static_cast<void*>(&job), 0, sizeof job);
    const int rc = runPlane(job, data, size, components, out);
    // A partly filled plane is dropped on any failure.
    if (rc != PLANE_OK) out = JpegPlane();
    return rc;
}

}  // namespace gfx
