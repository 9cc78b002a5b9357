// Saving a CG object as an image file (FILE_OPERATION arguments 10 to 15): BMP, PNG, JPEG and
// WebP. Each writer builds the whole file in memory and writes it atomically (temporary file,
// flush, rename), so a failed write leaves the old file as it was and shows the writer's message.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "core/engine.h"
#include "core/errors.h"
#include "files/files.h"
#include "files/filesLocal.h"
#include "fs/fs.h"
#include "gfx/codecs.h"
#include "gfx/layers.h"
#include "platform/platform.h"

namespace files {

namespace {

constexpr uint32_t BMP_HEADER_SIZE = 54;    // file header 14 + information header 40
constexpr const char* FILE_CREATE_ERROR = "File Create Error.";
constexpr const char* PNG_CREATE_ERROR = "[SavePNG] File Create Error.\r\n\r\n%s";
constexpr const char* WEBP_CREATE_ERROR = "[SaveWEBP] File Create Error.\r\n\r\n%s";
constexpr const char* ENCODE_ERROR_UTF8 = "エンコードエラー.";

void putU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) out[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

// libjpeg's error exit must not return: it jumps back to the frame of encodeJpeg, which holds
// nothing with a destructor between its jump point and the library calls.
struct JpegEncodeJob {
    jpeg_error_mgr errors;                  // first member: the library hands this pointer to the handlers
    std::jmp_buf jump;
    jpeg_compress_struct info;
    unsigned char* output;                  // the library's memory destination (malloc'd)
    unsigned long outputSize;
    uint8_t* row;                           // one RGB scan line (malloc'd)
    bool finished;                          // the file was completed (kept in memory across the jump)
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegEncodeJob*>(info->err)->jump, 1);
}
void jpegSilent(j_common_ptr) {}            // no messages on stderr

// Writes the file; 0, or the writer's message shown and -1 (a refused path takes the same way).
int writeImageFile(const std::string& enginePath, const std::vector<uint8_t>& bytes, const char* format) {
    const std::string os = writablePath(enginePath);
    if (!os.empty() && platform::writeFileAtomic(os, bytes.data(), bytes.size()) == 0) {
        fs::forgetFolderListings();
        return 0;
    }
    core::showSystemMessage(nullptr, format, enginePath);
    return -1;
}

}  // namespace

int pngLevel(bool given, int64_t value) { return given ? static_cast<int>(std::clamp<int64_t>(value, 0, 9)) : DEFAULT_PNG_LEVEL; }

int jpegQuality(bool given, int64_t value) {
    return given ? static_cast<int>(std::clamp<int64_t>(value, 1, 100)) : DEFAULT_LOSSY_QUALITY;
}

int webpQuality(bool given, int64_t value) {
    return given ? static_cast<int>(std::clamp<int64_t>(value, 0, 101)) : DEFAULT_LOSSY_QUALITY;
}

int webpEncoderQuality(int quality) { return quality >= 101 ? -1 : quality; }

size_t webpBufferSize(int width, int height) {
    const uint64_t bytes = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) * 4;
    const uint64_t scaled = bytes + bytes / 5;   // × 1.2 rounded towards zero
    return static_cast<size_t>(std::max<uint64_t>(scaled, MIN_WEBP_BUFFER));
}

int encodeBmp(const uint8_t* bgra, int width, int height, std::vector<uint8_t>& out) {
    out.clear();
    if (!bgra || width <= 0 || height <= 0) return -1;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t(3);
    const uint64_t fileSize = BMP_HEADER_SIZE + rowBytes * static_cast<uint64_t>(height);
    if (fileSize > 0xFFFFFFFFu) return -1;
    out.assign(static_cast<size_t>(fileSize), 0);
    out[0] = 'B';
    out[1] = 'M';
    putU32(out, 2, static_cast<uint32_t>(fileSize));
    putU32(out, 10, BMP_HEADER_SIZE);
    putU32(out, 14, 40);
    putU32(out, 18, static_cast<uint32_t>(width));
    putU32(out, 22, static_cast<uint32_t>(height));
    putU16(out, 26, 1);
    putU16(out, 28, 24);
    for (int y = 0; y < height; y++) {      // bottom-up
        const uint8_t* src = bgra + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
        uint8_t* dst = out.data() + BMP_HEADER_SIZE + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < width; x++) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return 0;
}

int encodeJpeg(const uint8_t* bgra, int width, int height, int quality, std::vector<uint8_t>& out) {
    out.clear();
    if (!bgra || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return -1;
    JpegEncodeJob* job = static_cast<JpegEncodeJob*>(std::calloc(1, sizeof(JpegEncodeJob)));
    if (!job) return -1;
    job->row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
    if (job->row) {
        job->info.err = jpeg_std_error(&job->errors);
        job->errors.error_exit = jpegErrorExit;
        job->errors.output_message = jpegSilent;
        if (setjmp(job->jump) == 0) {
            jpeg_create_compress(&job->info);
            jpeg_mem_dest(&job->info, &job->output, &job->outputSize);
            job->info.image_width = static_cast<JDIMENSION>(width);
            job->info.image_height = static_cast<JDIMENSION>(height);
            job->info.input_components = 3;
            job->info.in_color_space = JCS_RGB;
            jpeg_set_defaults(&job->info);
            jpeg_set_quality(&job->info, quality, TRUE);   // baseline limits on the tables
            jpeg_start_compress(&job->info, TRUE);
            while (job->info.next_scanline < job->info.image_height) {
                const uint8_t* src = bgra + static_cast<size_t>(job->info.next_scanline) * static_cast<size_t>(width) * 4;
                for (int x = 0; x < width; x++) {
                    job->row[x * 3] = src[x * 4 + 2];
                    job->row[x * 3 + 1] = src[x * 4 + 1];
                    job->row[x * 3 + 2] = src[x * 4];
                }
                JSAMPROW rows[1] = {job->row};
                jpeg_write_scanlines(&job->info, rows, 1);
            }
            jpeg_finish_compress(&job->info);
            job->finished = true;
        }
        jpeg_destroy_compress(&job->info);
    }
    const int rc = job->finished && job->output ? 0 : -1;
    if (rc == 0) out.assign(job->output, job->output + job->outputSize);
    std::free(job->output);
    std::free(job->row);
    std::free(job);
    return rc;
}

int encodeWebp(const uint8_t* bgra, int width, int height, int encoderQuality, size_t bufferSize,
               std::vector<uint8_t>& out) {
    out.clear();
    uint8_t* encoded = nullptr;            // the library's own allocation
    const size_t length = gfx::webpEncode(bgra, &encoded, width, height, WEBP_METHOD, encoderQuality);
    int rc = -1;
    if (length > bufferSize) rc = 1;
    else if (length > 0 && encoded) {
        out.assign(encoded, encoded + length);
        rc = 0;
    }
    gfx::webpFree(encoded);
    return rc;
}

int saveCgImage(const gfx::CgObject& cg, ImageFormat format, const std::string& enginePath, bool qualityGiven,
                int64_t quality) {
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(cg.pixels ? cg.pixels : cg.basePixels.data());
    const int width = pixels ? cg.width : 0, height = pixels ? cg.height : 0;
    std::vector<uint8_t> bytes;
    switch (format) {
    case FORMAT_BMP:
        if (encodeBmp(pixels, width, height, bytes) < 0) {
            core::showSystemMessage(nullptr, FILE_CREATE_ERROR);
            return -1;
        }
        return writeImageFile(enginePath, bytes, FILE_CREATE_ERROR);
    case FORMAT_PNG: {
        if (!pixels || gfx::pngWriteFile(bytes, pixels, width, height, width * 4, cg.hasAlpha ? 1 : 0,
                                         pngLevel(qualityGiven, quality)) != gfx::PNG_OK) {
            core::showSystemMessage(nullptr, PNG_CREATE_ERROR, enginePath);
            return -1;
        }
        if (writeImageFile(enginePath, bytes, PNG_CREATE_ERROR) < 0) return -1;
        return core::engine().host.stopRequested ? -1 : 0;   // a stop raised meanwhile ends the command
    }
    case FORMAT_JPEG:
        // a failure inside the encoder ends the command without a message
        if (encodeJpeg(pixels, width, height, jpegQuality(qualityGiven, quality), bytes) < 0) return -1;
        return writeImageFile(enginePath, bytes, FILE_CREATE_ERROR);
    case FORMAT_WEBP: {
        const int rc = encodeWebp(pixels, width, height, webpEncoderQuality(webpQuality(qualityGiven, quality)),
                                  webpBufferSize(width, height), bytes);
        if (rc != 0) {                      // nothing written; the command goes on
            const std::string text = platform::fromUtf8(ENCODE_ERROR_UTF8, core::MESSAGE_CODE_PAGE);
            core::showSystemMessage(nullptr, "%s", text.c_str());
            return 0;
        }
        return writeImageFile(enginePath, bytes, WEBP_CREATE_ERROR);
    }
    }
    return 0;
}

}  // namespace files
