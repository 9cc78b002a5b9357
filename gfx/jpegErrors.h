// libjpeg's error handling for the JPEG decoders of this folder. The library's error handler must
// not return to it: it jumps back to the one frame that set the job's jump point; that frame and
// the library frames in between hold nothing with a destructor, which is what makes the jump safe
// in C++. Warnings that mean "data missing" mark the job; nothing is printed.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace gfx {

// Everything a decoding frame shares with the error handlers; plain data only.
struct JpegDecodeJob {
    jpeg_error_mgr errors;                  // first member: libjpeg hands this pointer to the handlers
    std::jmp_buf jump;
    bool dataMissing;                       // the library met the end of the data before the image's end
    jpeg_decompress_struct info;
};

// Points job.info at the job's handlers; the caller sets the jump point next, then creates the
// decompressor.
void installJpegErrorHandlers(JpegDecodeJob& job);

}  // namespace gfx
