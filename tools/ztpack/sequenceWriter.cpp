// `ztpack sequence`: an image sequence file from a folder of frames (PNG, JPEG or BMP files taken in
// name order). Each frame's colour becomes a 3-component JPEG; when --alpha is given or any frame
// has alpha, every frame also gets a 1-component JPEG alpha plane. Both parts are scrambled with
// the sequence key the engine reads from zethra.ini.
//
// libjpeg's error handler must not return to the library. It jumps back to the one frame below
// that set the jump point; that frame and the library frames in between hold nothing with a
// destructor, which is what makes the jump safe in C++.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "gfx/cgBuffer.h"
#include "gfx/codecs.h"
#include "gfx/sequenceFormat.h"
#include "platform/platform.h"
#include "tools/ztpack/ztpack.h"

namespace ztpack {

namespace {

constexpr size_t MAX_FRAME_FILE_SIZE = size_t{1} << 30;   // bytes of one frame file read at most

// Little-endian 32-bit read for BMP header fields.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
// Overwrites four existing bytes of out, low byte first; at + 4 must not exceed out.size().
void putLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

enum FrameKind { FRAME_OTHER, FRAME_PNG, FRAME_JPEG, FRAME_BMP };

// Decided by extension alone, case-insensitively: F01.PNG is PNG, f.jpeg is JPEG, f.tga is
// FRAME_OTHER.
FrameKind frameKindOf(const std::string& name) {
    const std::string lower = lowerAscii(name);
    if (endsWith(lower, ".png")) return FRAME_PNG;
    if (endsWith(lower, ".jpg") || endsWith(lower, ".jpeg")) return FRAME_JPEG;
    if (endsWith(lower, ".bmp")) return FRAME_BMP;
    return FRAME_OTHER;
}

// Checks every fourth byte from index 3, the alpha bytes of BGRA pixels.
bool anyAlphaBelowOpaque(const FrameImage& f) {
    for (size_t i = 3; i < f.bgra.size(); i += 4)
        if (f.bgra[i] != 255) return true;
    return false;
}

// ---- readers

int readPngFrame(const uint8_t* data, size_t size, FrameImage& out, std::string& err) {
    // alphaFlag starts at 1 and hasAlpha is set only when the preload leaves it 0; ZTPNG_END runs
    // on every path after the preload.
    int width = 0, height = 0, alphaFlag = 1;
    int rc = gfx::ZTPNG_PRELOAD("frame", data, size, &width, &height, &alphaFlag);
    if (rc != gfx::PNG_OK) {
        gfx::ZTPNG_END();
        err = rc == gfx::PNG_TOO_LARGE ? "the PNG image is too large" : "not a readable PNG file";
        return -1;
    }
    if (width > gfx::CG_MAX_WIDTH || height > gfx::CG_MAX_HEIGHT) {
        gfx::ZTPNG_END();
        err = "the image is larger than 8192 x 8192";
        return -1;
    }
    out.width = width;
    out.height = height;
    // The buffer is width × height × 4 bytes, filled by ZTPNG_LOAD at a row stride of width × 4.
    out.bgra.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    rc = gfx::ZTPNG_LOAD(alphaFlag, out.bgra.data(), height, width * 4);
    gfx::ZTPNG_END();
    if (rc != gfx::PNG_OK) {
        err = "damaged PNG pixel data";
        return -1;
    }
    // A PNG with an alpha channel whose pixels are all 255 counts as having no alpha.
    out.hasAlpha = alphaFlag == 0 && anyAlphaBelowOpaque(out);
    return 0;
}

int readJpegFrame(const uint8_t* data, size_t size, FrameImage& out, std::string& err) {
    gfx::JpegPlane plane;
    // Any return code not listed is reported as unreadable.
    switch (gfx::decodeJpegPlane(data, size, 0, plane)) {
    case gfx::PLANE_OK: break;
    case gfx::PLANE_WRONG_COMPONENTS: err = "a CMYK or YCCK JPEG file (colour or greyscale needed)"; return -1;
    case gfx::PLANE_TOO_LARGE: err = "the image is larger than 8192 x 8192"; return -1;
    case gfx::PLANE_NO_MEMORY: err = "out of memory"; return -1;
    default: err = "not a readable JPEG file"; return -1;
    }
    out.width = plane.width;
    out.height = plane.height;
    out.hasAlpha = false;
    if (plane.components == 3) {
        // A three-component plane becomes the frame's pixel bytes unchanged.
        out.bgra = std::move(plane.bytes);
        return 0;
    }
    // Greyscale bytes expand to pixels with equal B, G, R and alpha 255: grey 128 gives 128 128
    // 128 255.
    out.bgra.resize(plane.bytes.size() * 4);
    for (size_t i = 0; i < plane.bytes.size(); i++) {
        out.bgra[4 * i] = out.bgra[4 * i + 1] = out.bgra[4 * i + 2] = plane.bytes[i];
        out.bgra[4 * i + 3] = 255;
    }
    return 0;
}

// Uncompressed 24- and 32-bit BMP files, bottom-up or top-down. In a 32-bit file whose fourth
// bytes are all 0 the fourth byte is padding, not alpha.
int readBmpFrame(const uint8_t* data, size_t size, FrameImage& out, std::string& err) {
    if (size < 54 || data[0] != 'B' || data[1] != 'M') {
        err = "not a BMP file";
        return -1;
    }
    // Header offsets: pixel data 10, info header size 14, width 18, height 22, bit count 28,
    // compression 30.
    const uint32_t pixelOffset = le32(data + 10), infoSize = le32(data + 14);
    const int32_t width = static_cast<int32_t>(le32(data + 18)), rawHeight = static_cast<int32_t>(le32(data + 22));
    const uint16_t bits = static_cast<uint16_t>(data[28] | data[29] << 8);
    const uint32_t compression = le32(data + 30);
    if (infoSize < 40 || (bits != 24 && bits != 32) || compression != 0) {
        err = "BMP frames must be uncompressed 24- or 32-bit images";
        return -1;
    }
    // A negative height marks a top-down file; its magnitude is taken in 64 bits.
    const int64_t height = rawHeight < 0 ? -int64_t{rawHeight} : rawHeight;
    if (width <= 0 || height <= 0 || width > gfx::CG_MAX_WIDTH || height > gfx::CG_MAX_HEIGHT) {
        err = "BMP width or height outside 1..8192";
        return -1;
    }
    const uint64_t pixelBytes = bits / 8;
    // Rows are padded to 4 bytes: a 24-bit row of width 3 holds 9 pixel bytes in 12.
    const uint64_t rowBytes = (uint64_t(width) * pixelBytes + 3) / 4 * 4;
    // 64-bit arithmetic, so the end of the last row cannot wrap before it is compared with size.
    if (uint64_t{pixelOffset} + rowBytes * uint64_t(height) > size) {
        err = "the BMP pixel data runs past the end of the file";
        return -1;
    }
    out.width = width;
    out.height = static_cast<int32_t>(height);
    // Alpha starts at 255, which 24-bit files keep.
    out.bgra.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
    bool alphaUsed = false;
    for (int64_t y = 0; y < height; y++) {
        // Bottom-up files store the last row first, so output row y reads file row height - 1 - y.
        const int64_t fileRow = rawHeight < 0 ? y : height - 1 - y;
        const uint8_t* src = data + pixelOffset + static_cast<uint64_t>(fileRow) * rowBytes;
        uint8_t* dst = out.bgra.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int32_t x = 0; x < width; x++) {
            // File pixels are already B, G, R, so three bytes copy straight across.
            std::memcpy(dst + 4 * x, src + pixelBytes * static_cast<uint64_t>(x), 3);
            if (bits == 32) {
                dst[4 * x + 3] = src[4 * x + 3];
                alphaUsed = alphaUsed || src[4 * x + 3] != 0;
            }
        }
    }
    // When every fourth byte was 0 the frame is reset to opaque and reads as having no alpha.
    if (bits == 32 && !alphaUsed)
        for (size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 255;
    out.hasAlpha = anyAlphaBelowOpaque(out);
    return 0;
}

// ---- JPEG encoding

// Everything the encoding frame shares with the error handler; plain data only.
struct EncodeJob {
    jpeg_error_mgr errors;                  // first member: libjpeg hands this pointer to the handlers
    std::jmp_buf jump;
    jpeg_compress_struct info;
    unsigned char* buffer;                  // jpeg_mem_dest's output (malloc'd by the library)
    unsigned long length;
};

// Returns to runEncode's setjmp; info->err is the address of job.errors, which lets the cast
// recover the job.
[[noreturn]] void encodeErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<EncodeJob*>(info->err)->jump, 1); }
// Drops libjpeg's warning and trace messages.
void encodeOutputMessage(j_common_ptr) {}

// The only frame with a jump point. rows: width × components bytes each, `stride` apart.
bool runEncode(EncodeJob& job, const uint8_t* pixels, int width, int height, int components, size_t stride, int quality) {
    // Handlers are installed before the jump point and before any library call that can fail.
    job.info.err = jpeg_std_error(&job.errors);
    job.errors.error_exit = encodeErrorExit;
    job.errors.output_message = encodeOutputMessage;
    // Nonzero only after encodeErrorExit; the object is destroyed and false returned, leaving any
    // partial buffer for encodeJpeg to free.
    if (setjmp(job.jump)) {
        jpeg_destroy_compress(&job.info);
        return false;
    }
    jpeg_create_compress(&job.info);
    jpeg_mem_dest(&job.info, &job.buffer, &job.length);
    job.info.image_width = static_cast<JDIMENSION>(width);
    job.info.image_height = static_cast<JDIMENSION>(height);
    // Colour rows are BGRA pixels, given as four components in JCS_EXT_BGRX so the fourth byte is
    // ignored; alpha planes are one grey byte per pixel.
    job.info.input_components = components == 1 ? 1 : 4;
    job.info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&job.info);
    jpeg_set_quality(&job.info, quality, TRUE);
    jpeg_start_compress(&job.info, TRUE);
    // One scanline per call, located at next_scanline × stride bytes from pixels.
    while (job.info.next_scanline < job.info.image_height) {
        JSAMPROW rows[1] = {const_cast<uint8_t*>(pixels + static_cast<size_t>(job.info.next_scanline) * stride)};
        jpeg_write_scanlines(&job.info, rows, 1);
    }
    jpeg_finish_compress(&job.info);
    jpeg_destroy_compress(&job.info);
    return true;
}

}  // namespace

// Resets out, then picks the reader by extension; a failure appends one line naming the file to
// err.
int readFrameImage(const std::string& name, const uint8_t* data, size_t size, FrameImage& out, std::string& err) {
    out = FrameImage();
    std::string why;
    int rc = -1;
    switch (frameKindOf(name)) {
    case FRAME_PNG: rc = readPngFrame(data, size, out, why); break;
    case FRAME_JPEG: rc = readJpegFrame(data, size, out, why); break;
    case FRAME_BMP: rc = readBmpFrame(data, size, out, why); break;
    default: why = "not a .png, .jpg, .jpeg or .bmp file"; break;
    }
    if (rc < 0) err += "ztpack: " + name + ": " + why + "\n";
    return rc;
}

// components 3 means BGRA rows of four bytes per pixel, 1 a grey plane; out holds the JPEG on
// success.
int encodeJpeg(const uint8_t* pixels, int width, int height, int components, int quality, std::vector<uint8_t>& out) {
    out.clear();
    if (!pixels || width <= 0 || height <= 0 || (components != 1 && components != 3)) return -1;
    EncodeJob job;
    // Zeroing leaves buffer null and length 0, so jpeg_mem_dest allocates the output itself.
    std::memset(static_cast<void*>(&job), 0, sizeof job);
    const size_t stride = static_cast<size_t>(width) * (components == 1 ? 1 : 4);
    // Quality 0 becomes 1, 150 becomes 100.
    const bool ok = runEncode(job, pixels, width, height, components, stride, std::clamp(quality, 1, 100));
    if (ok && job.buffer) out.assign(job.buffer, job.buffer + job.length);
    // The library's buffer is released on success and failure alike; freeing null does nothing.
    std::free(job.buffer);
    return ok && !out.empty() ? 0 : -1;
}

// Writes the header and three tables, then each frame's scrambled colour JPEG and alpha JPEG in
// frame order, filling the tables as it goes.
int buildSequence(const std::vector<FrameImage>& frames, const SequenceOptions& options, std::vector<uint8_t>& out,
                  std::string& err) {
    out.clear();
    const uint64_t count = frames.size();
    if (count == 0) {
        err += "ztpack: a sequence needs at least one frame\n";
        return -1;
    }
    // Decided for the whole file before encoding: one frame with alpha gives every frame an alpha
    // plane, opaque frames an all-255 one.
    bool withAlpha = options.alpha;
    for (const FrameImage& f : frames) withAlpha = withAlpha || f.hasAlpha;
    // The header is followed by three tables of count entries each: offsets, colour sizes, alpha
    // sizes.
    const uint64_t tableEnd = gfx::SEQUENCE_HEADER_SIZE + 3 * gfx::SEQUENCE_TABLE_ENTRY_SIZE * count;
    if (tableEnd > UINT32_MAX) {
        err += "ztpack: too many frames for one sequence file\n";
        return -1;
    }
    out.assign(static_cast<size_t>(tableEnd), 0);
    std::memcpy(out.data(), gfx::SEQUENCE_SIGNATURE, sizeof gfx::SEQUENCE_SIGNATURE);
    // Frame count at 8, alpha flag at 12, the three settings values from 16.
    putLe32(out, 8, static_cast<uint32_t>(count));
    putLe32(out, 12, withAlpha ? 1 : 0);
    for (int k = 0; k < 3; k++) putLe32(out, 16 + 4 * static_cast<size_t>(k), options.values[k]);
    std::vector<uint8_t> colour, alpha, plane;
    for (uint64_t i = 0; i < count; i++) {
        const FrameImage& f = frames[i];
        if (f.width <= 0 || f.height <= 0 || f.bgra.size() != static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4 ||
            encodeJpeg(f.bgra.data(), f.width, f.height, 3, options.quality, colour) < 0) {
            err += "ztpack: frame " + std::to_string(i + 1) + " cannot be encoded\n";
            return -1;
        }
        // Cleared so frames without alpha planes record an alpha size of 0.
        alpha.clear();
        if (withAlpha) {
            plane.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
            for (size_t p = 0; p < plane.size(); p++) plane[p] = f.bgra[4 * p + 3];
            if (encodeJpeg(plane.data(), f.width, f.height, 1, options.quality, alpha) < 0) {
                err += "ztpack: the alpha plane of frame " + std::to_string(i + 1) + " cannot be encoded\n";
                return -1;
            }
        }
        // Absolute offsets; the first frame starts right after the tables.
        const uint64_t offset = out.size();
        // Checked before scrambling or inserting, so a failure leaves no partial frame appended.
        if (offset + colour.size() + alpha.size() > UINT32_MAX) {
            err += "ztpack: the sequence would pass 4 GiB at frame " + std::to_string(i + 1) + "\n";
            return -1;
        }
        // Each part is scrambled in place on its own; the vector lengths, not changed here, give
        // the recorded sizes.
        gfx::scrambleSequencePart(colour.data(), colour.size(), options.settings);
        gfx::scrambleSequencePart(alpha.data(), alpha.size(), options.settings);
        // With count 2 and entry size E, frame 1's offset is at header + E, its colour size at
        // header + 3E, its alpha size at header + 5E.
        const size_t entry = gfx::SEQUENCE_HEADER_SIZE + gfx::SEQUENCE_TABLE_ENTRY_SIZE * static_cast<size_t>(i);
        const size_t table = gfx::SEQUENCE_TABLE_ENTRY_SIZE * static_cast<size_t>(count);
        putLe32(out, entry, static_cast<uint32_t>(offset));
        putLe32(out, entry + table, static_cast<uint32_t>(colour.size()));
        putLe32(out, entry + 2 * table, static_cast<uint32_t>(alpha.size()));
        out.insert(out.end(), colour.begin(), colour.end());
        out.insert(out.end(), alpha.begin(), alpha.end());
        if (options.progress) options.progress(options.progressUser, SEQUENCE_STAGE, i + 1, count);
    }
    return 0;
}

int writeSequence(const std::string& outPath, const std::string& folder, const SequenceOptions& options,
                  std::string& out, std::string& err) {
    std::vector<std::string> names;
    if (platform::pathKind(folder) != platform::PathKind::DIRECTORY || platform::listDirectory(folder, names) < 0) {
        err += "ztpack: " + folder + " is not a readable folder\n";
        return -1;
    }
    // Byte order of names, so f10.png comes before f2.png.
    std::sort(names.begin(), names.end());
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<FrameImage> frames;
    for (const std::string& name : names) {
        const std::string path = base + name;
        // Non-files are skipped silently and unsupported names noted on out, but any unreadable or
        // undecodable frame aborts the run.
        if (platform::pathKind(path) != platform::PathKind::FILE) continue;
        if (frameKindOf(name) == FRAME_OTHER) {
            out += "ztpack: skipped " + name + " (not a .png, .jpg, .jpeg or .bmp file)\n";
            continue;
        }
        platform::Buffer data;
        size_t size = 0;
        if (platform::readWholeFile(path, data, size, MAX_FRAME_FILE_SIZE) < 0) {
            err += "ztpack: " + path + ": cannot be read\n";
            return -1;
        }
        FrameImage frame;
        // Every frame is decoded into memory before encoding begins.
        if (readFrameImage(name, data.get(), size, frame, err) < 0) return -1;
        frames.push_back(std::move(frame));
    }
    if (frames.empty()) {
        err += "ztpack: " + folder + " holds no .png, .jpg, .jpeg or .bmp frames\n";
        return -1;
    }
    std::vector<uint8_t> file;
    if (buildSequence(frames, options, file, err) < 0) return -1;
    if (platform::writeFileAtomic(outPath, file.data(), file.size()) < 0) {
        err += "ztpack: " + outPath + " cannot be written\n";
        return -1;
    }
    // Recomputed as buildSequence does, for the summary line only.
    bool withAlpha = options.alpha;
    for (const FrameImage& f : frames) withAlpha = withAlpha || f.hasAlpha;
    out += "ztpack: wrote " + outPath + " (" + std::to_string(frames.size()) + " frames, " +
           (withAlpha ? "with" : "without") + " alpha planes, " + std::to_string(file.size()) + " bytes)\n";
    return 0;
}

}  // namespace ztpack
