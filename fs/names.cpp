// Name helpers: lower-casing of double-byte names, extension tests, file type codes and the
// case-insensitive name comparison of the compiler table, the memory cache and the pack index.
#include <array>
#include <cstdint>

#include "fs/fsLocal.h"

namespace fs {

namespace {

struct TypeEnding {
    std::string_view ending;
    uint8_t type;
};

// Endings tested in this order; the first that matches gives the code.
constexpr std::array<TypeEnding, 10> TYPE_ENDINGS = {{
    {".bmp", TYPE_BMP}, {".png", TYPE_PNG}, {".jpg", TYPE_JPG}, {".gif", TYPE_GIF}, {".wav", TYPE_WAV},
    {".ogg", TYPE_OGG}, {".psd", TYPE_PSD}, {".zcg", TYPE_ZCG}, {".psb", TYPE_PSB}, {".webp", TYPE_WEBP},
}};

constexpr char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void lowercasePath(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (isLeadByte(static_cast<uint8_t>(text[i]))) ++i;
        else text[i] = foldAscii(text[i]);
    }
}

void replaceSeparator(std::string& text, char from, char to) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (isLeadByte(static_cast<uint8_t>(text[i]))) ++i;
        else if (text[i] == from) text[i] = to;
    }
}

bool isCharacterBoundary(std::string_view text, size_t pos) {
    size_t i = 0;
    while (i < pos) i += isLeadByte(static_cast<uint8_t>(text[i])) ? 2 : 1;
    return i == pos;
}

bool hasExtension(std::string_view name, std::string_view ext) {
    if (name.size() < ext.size()) return false;
    size_t start = name.size() - ext.size();
    for (size_t i = 0; i < ext.size(); ++i) {
        if (foldAscii(name[start + i]) != foldAscii(ext[i])) return false;
    }
    // ".png" must not begin on the second byte of a double-byte character
    return isCharacterBoundary(name, start);
}

int fileTypeFromExtension(std::string_view name) {
    for (const TypeEnding& t : TYPE_ENDINGS) {
        if (hasExtension(name, t.ending)) return t.type;
    }
    return TYPE_OTHER;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (isLeadByte(static_cast<uint8_t>(a[i]))) {
            // a double-byte character compares as bytes, both halves
            if (a[i] != b[i]) return false;
            if (++i < a.size() && a[i] != b[i]) return false;
        } else if (foldAscii(a[i]) != foldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace fs
