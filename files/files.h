// The file commands: CSV_READ (7), CSV_COUNT (8), FILE_OPERATION (20), FILE_QUERY (21) and
// TEXT_LINES_READ (98). Text files come through the file sources (packs included); file operations
// act on the file system, writes only where the write-path rule allows. The text splitters, the
// parameter splitter and the image encoders are routines of their own so tests reach them directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
struct CgObject;
}

namespace files {

constexpr size_t MAX_CSV_FIELD = 4095;      // bytes of one CSV field; longer fields are cut
constexpr size_t MAX_TEXT_LINE = 4094;      // bytes of one line of TEXT_LINES_READ, before its CR
constexpr int DEFAULT_PNG_LEVEL = 5;        // PNG compression level without argument 9
constexpr int DEFAULT_LOSSY_QUALITY = 90;   // JPEG and WebP quality without argument 9
constexpr int WEBP_METHOD = 6;              // encoder effort handed to the WebP encoder
constexpr size_t MIN_WEBP_BUFFER = size_t(1) << 20;   // the WebP output buffer is at least 1 MiB

void registerFileCommands(std::array<int (*)(), 121>& handlers);

// ---- text splitting (bytes of the game code page; double-byte characters stay whole)
// The fields of comma-separated bytes in file order, as CSV_READ stores them: a line end (CR LF,
// CR or LF, one more is added after the bytes) ends both quote states; a line without a separating
// comma gives one field, empty when it holds only spaces and tabs. Fields are cut to MAX_CSV_FIELD.
std::vector<std::string> csvFields(std::string_view bytes);
// The field count of CSV_COUNT: the same fields, but a line that is empty (or only spaces and
// tabs) counts none.
int64_t csvFieldCount(std::string_view bytes);
// The lines of TEXT_LINES_READ, each cut to MAX_TEXT_LINE bytes and ending in CR; a line end after
// the last line adds no empty line. At most maxLines lines.
std::vector<std::string> textLines(std::string_view bytes, uint64_t maxLines);

// ---- program parameters (argument 8 of FILE_OPERATION)
// Splits the parameter text into arguments: spaces and tabs separate, a double quote starts or ends
// a quoted run in which they do not (the quotes are removed, "" gives an empty argument), nothing
// else is special: no variables, no globbing, no escapes.
std::vector<std::string> splitParameters(std::string_view text);

// ---- image settings from argument 9 (given = the argument was given)
int pngLevel(bool given, int64_t value);     // default 5, clamped to 0..9
int jpegQuality(bool given, int64_t value);  // default 90, 0 or below -> 1, above 100 -> 100
int webpQuality(bool given, int64_t value);  // default 90, clamped to 0..101
int webpEncoderQuality(int quality);         // what the encoder receives: 101 -> -1 (lossless)
size_t webpBufferSize(int width, int height);   // max(width × height × 4 × 1.2, 1 MiB), in 64 bits

// ---- image encoders: the whole file in memory from BGRA pixels (rows top to bottom, width × 4
// bytes each). 0, or -1 (nothing reported; the callers show their own messages).
int encodeBmp(const uint8_t* bgra, int width, int height, std::vector<uint8_t>& out);   // 24-bit, bottom-up
int encodeJpeg(const uint8_t* bgra, int width, int height, int quality, std::vector<uint8_t>& out);
// The WebP file of the pixels, at most bufferSize bytes: 0 and out filled, 1 when the encoded
// image is larger than bufferSize (nothing kept), -1 when the encoder failed.
int encodeWebp(const uint8_t* bgra, int width, int height, int encoderQuality, size_t bufferSize,
               std::vector<uint8_t>& out);

}  // namespace files
