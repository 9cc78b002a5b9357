// Helpers of the glyphsheet tests: temporary folders, the fixture font and page files read back.
#pragma once

#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/glyphsheet/glyphsheet.h"

namespace glyphtest {

// tests/glyphsheet/data/fixture.ttf (made by makeFixtureFont.py there): a square for U+4E00,
// U+56FD, U+3002 and U+FF0C, a triangle for U+FF5E, the missing-glyph box again for "A", blanks
// for U+0020 and U+3000; 1000 units per em, ascent 800, descent 200.
inline std::string fixtureFont() { return std::string(GLYPH_TEST_DATA) + "/fixture.ttf"; }

// A fresh folder, removed with its contents.
struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "glyphsheet-test-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& relative) const { return path + "/" + relative; }
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG file as RGBA; an empty page when it cannot be read.
inline glyph::Page readPng(const std::string& path) {
    glyph::Page page;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return page;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return page;
    page.width = int(image.width);
    page.height = int(image.height);
    page.rgba = std::move(rgba);
    return page;
}

// The settings of the fixture font with the c20 preset, pages going to `dir`.
inline glyph::Settings fixtureSettings(const std::string& dir) {
    glyph::Settings s;
    s.fontPath = fixtureFont();
    s.targetDir = dir;
    s.workers = 1;
    std::string error;
    glyph::applyPreset(s, error);
    return s;
}

// Bounding box of the pixels with alpha inside a rectangle; x0 > x1 when there are none.
struct Box {
    int x0, y0, x1, y1;
    bool operator==(const Box&) const = default;
};
inline Box inkBox(const glyph::Page& page, int left, int top, int width, int height) {
    Box b{left + width, top + height, left - 1, top - 1};
    for (int y = top; y < top + height; y++)
        for (int x = left; x < left + width; x++)
            if (page.at(x, y).a != 0) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

}  // namespace glyphtest
