// JPEG decoder: libjpeg-turbo reading from memory. Colour images come out as B, G, R with A = 255,
// greyscale images as B = G = R. CMYK and YCCK files are refused. A file that ends early (the
// library would fill the missing rows with grey) is refused too.
// Nothing outside the JPEG decoders jumps (gfx/jpegErrors.h).
#include <cstring>

#include <jerror.h>

#include "core/errors.h"
#include "gfx/imageDecoders.h"
#include "gfx/jpegErrors.h"

namespace gfx {

namespace {

enum JpegOutcome { JPEG_DONE = 0, JPEG_FAILED, JPEG_TOO_LARGE, JPEG_NO_MEMORY };

// Runs the library over the file; the only frame with a jump point.
JpegOutcome runJpeg(JpegDecodeJob& job, ImageBytes file, CgObject& object, const char* fileName) {
    installJpegErrorHandlers(job);
    if (setjmp(job.jump)) {
        jpeg_destroy_decompress(&job.info);
        return JPEG_FAILED;
    }
    jpeg_create_decompress(&job.info);
    jpeg_mem_src(&job.info, file.data, static_cast<unsigned long>(file.size));
    jpeg_read_header(&job.info, TRUE);
    bool grey = job.info.jpeg_color_space == JCS_GRAYSCALE && job.info.num_components == 1;
    bool colour = (job.info.jpeg_color_space == JCS_YCbCr || job.info.jpeg_color_space == JCS_RGB) && job.info.num_components == 3;
    if (!grey && !colour) {                 // CMYK, YCCK and anything else
        jpeg_destroy_decompress(&job.info);
        return JPEG_FAILED;
    }
    if (job.info.image_width > static_cast<JDIMENSION>(CG_MAX_WIDTH) || job.info.image_height > static_cast<JDIMENSION>(CG_MAX_HEIGHT)) {
        jpeg_destroy_decompress(&job.info);
        return JPEG_TOO_LARGE;
    }
    job.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    int width = static_cast<int>(job.info.image_width), height = static_cast<int>(job.info.image_height);
    if (allocateImage(object, width, height, fileName) < 0) {
        jpeg_destroy_decompress(&job.info);
        return JPEG_NO_MEMORY;
    }
    jpeg_start_decompress(&job.info);
    uint8_t* base = reinterpret_cast<uint8_t*>(object.basePixels.data());
    while (job.info.output_scanline < job.info.output_height) {
        uint8_t* row = base + static_cast<size_t>(job.info.output_scanline) * static_cast<size_t>(width) * 4;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&job.info, rows, 1) != 1) break;
        if (grey) {
            // widen in place from the end: byte x becomes the pixel at 4x
            for (int x = width - 1; x >= 0; x--) {
                uint8_t v = row[x];
                row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = v;
                row[x * 4 + 3] = 255;
            }
        }
    }
    bool complete = job.info.output_scanline == job.info.output_height;
    if (complete) jpeg_finish_decompress(&job.info);
    jpeg_destroy_decompress(&job.info);
    return complete && !job.dataMissing ? JPEG_DONE : JPEG_FAILED;
}

[[noreturn]] void errorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegDecodeJob*>(info->err)->jump, 1); }

// Warnings say the data is damaged; those meaning "data missing" make the decoding fail.
void emitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) reinterpret_cast<JpegDecodeJob*>(info->err)->dataMissing = true;
}

void outputMessage(j_common_ptr) {}

}  // namespace

void installJpegErrorHandlers(JpegDecodeJob& job) {
    job.info.err = jpeg_std_error(&job.errors);
    job.errors.error_exit = errorExit;
    job.errors.emit_message = emitMessage;
    job.errors.output_message = outputMessage;
}

int decodeJpeg(CgObject& object, ImageBytes file, const char* fileName) {
    JpegDecodeJob job;
    std::memset(static_cast<void*>(&job), 0, sizeof job);
    if (file.size == 0) return core::reportError(ERROR_JPEG, 1, fileName);
    switch (runJpeg(job, file, object, fileName)) {
    case JPEG_DONE: return 0;
    case JPEG_TOO_LARGE: return core::reportError(ERROR_IMAGE_SIZE, 1, fileName);
    case JPEG_NO_MEMORY: return -1;         // reported by the allocation
    default: return core::reportError(ERROR_JPEG, 1, fileName);
    }
}

}  // namespace gfx
