// What the variable files share: the text routines of VAR_OPERATE and VAR_INFO. Texts are game
// code page bytes: a byte 0x81..0xFE and the byte after it are one character; a lone lead byte at
// the end counts as one character.
#pragma once

#include <cstddef>
#include <cstdint>

namespace script {

enum TextConversion : uint8_t {
    TEXT_UPPER_ASCII = 6,                   // a-z to A-Z; double-byte characters untouched
    TEXT_UPPER_MULTIBYTE = 7,               // also the double-byte Latin, Greek and Cyrillic letters of the code page
    TEXT_LOWER_ASCII = 8,                   // A-Z to a-z as for paths
    TEXT_LOWER_MULTIBYTE = 9,
    TEXT_FULL_WIDTH = 10,                   // ASCII 0x20..0x7E to their full-width forms in the code page
    TEXT_HALF_WIDTH = 11,                   // those full-width forms back to ASCII
};

size_t characterCount(const char* text, size_t length);
// Byte offset of character k (0-based) of the text; the length when the text has k characters or fewer.
size_t characterOffset(const char* text, size_t length, size_t k);
// Converts `length` bytes of `in` into `out` (capacity bytes with the NUL; at least 1) by one of the
// conversions above, by the rules of the game code page (932, else 936); the result is cut on a
// character boundary to fit. Returns the result length. `in` and `out` must not overlap.
size_t convertText(int conversion, int codePage, const char* in, size_t length, char* out, size_t capacity);

}  // namespace script
