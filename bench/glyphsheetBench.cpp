// glyphsheet benchmark: the full 89-page c20 page set with the default font (decoding, conversion,
// usable-glyph tests, outline, page assembly, PNG files) on 1 and on 2 workers, against FreeType
// alone rendering the same characters at the same size into memory (FT_Load_Char with
// FT_LOAD_RENDER and the tool's load flags, no conversion, outline or page).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchSupport.h"
#include "tools/glyphsheet/glyphsheet.h"

namespace {

constexpr int ROUNDS = 3;

// The characters the page set draws (blanks included), in page order: what the peer renders.
std::vector<char32_t> drawnCharacters(const glyph::Settings& s) {
    std::vector<char32_t> out;
    glyph::RenderContext context;
    std::string error;
    if (context.prepare(s, error) < 0) return out;
    for (int lead = glyph::LEAD_FIRST; lead <= glyph::LEAD_LAST; lead++)
        for (int i = 0; i < glyph::TRAIL_COUNT; i++) {
            glyph::CellChars ch = context.cellChars(lead, glyph::trailAt(i));
            if (ch.defined) out.push_back(ch.drawn);
        }
    return out;
}

}  // namespace

int main() {
    glyph::FontRef font;
    std::string error;
    if (glyph::defaultFont(font, error) < 0) {
        std::printf("glyphsheet: %s (tools/setup installs fonts-noto-cjk)\n", error.c_str());
        return 1;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "glyphsheet-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::printf("glyphsheet: no temporary folder\n");
        return 1;
    }
    const std::string dir = pattern;

    glyph::Settings s;
    s.fontPath = font.path;
    s.faceIndex = font.faceIndex;
    s.targetDir = dir;
    if (glyph::applyPreset(s, error) < 0) {
        std::printf("glyphsheet: %s\n", error.c_str());
        return 1;
    }
    long validCells = 0;
    int pagesReported = 0;
    bool failed = false;
    auto run = [&](int workers) {
        s.workers = workers;
        validCells = 0;
        pagesReported = 0;
        std::string err;
        int rc = glyph::renderPages(s, [&](const std::string& line) {
            if (!line.starts_with("输出 ")) return;
            pagesReported++;
            validCells += std::stol(line.substr(line.rfind("valid=") + 6));
        }, err);
        if (rc < 0) {
            std::printf("glyphsheet: %s\n", err.c_str());
            failed = true;
        }
    };
    // processor time of the runs as well: on a shared machine the wall clock of 2 workers also
    // measures the other programs, the processor time shows whether the work itself grew
    double cpu = 0;
    auto timed = [&](int workers) {
        std::clock_t c0 = std::clock();
        run(workers);
        cpu = std::min(cpu, double(std::clock() - c0) / CLOCKS_PER_SEC);
    };
    cpu = 1e9;
    double one = bench::bestSeconds(ROUNDS, [&] { timed(1); });
    double oneCpu = cpu;
    cpu = 1e9;
    double two = bench::bestSeconds(ROUNDS, [&] { timed(2); });
    double twoCpu = cpu;
    if (failed) return 1;

    // the peer: FreeType alone on the characters drawn
    std::vector<char32_t> chars = drawnCharacters(s);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, font.path.c_str(), font.faceIndex, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(s.fontSize)) != 0) {
        std::printf("glyphsheet: FreeType could not open %s\n", font.path.c_str());
        return 1;
    }
    long peerInk = 0;
    double peer = bench::bestSeconds(ROUNDS, [&] {
        peerInk = 0;
        for (char32_t c : chars)
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
                peerInk += face->glyph->bitmap.rows * face->glyph->bitmap.width > 0;
    });
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // cross-check: the run drew every character the peer rendered, on all 89 pages
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(s.outputDir))
        files += e.path().extension() == ".png";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::printf("glyphsheet check: %d pages reported, %d files, %ld cells drawn, peer %zu characters (%ld with ink)\n",
                pagesReported, files, validCells, chars.size(), peerInk);
    if (pagesReported != glyph::PAGE_COUNT || files != glyph::PAGE_COUNT || validCells != long(chars.size())) {
        std::printf("glyphsheet: the cross-check failed\n");
        return 1;
    }
    std::string load = "?";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, f)) load = std::string(buf, std::strcspn(buf, " "));
        std::fclose(f);
    }
    std::printf("glyphsheet 1 worker: %.3f s (processor %.3f s; c20, 89 pages, %s face %d)\n", one, oneCpu,
                font.path.c_str(), font.faceIndex);
    std::printf("glyphsheet 2 workers: %.3f s (processor %.3f s; load average %s on %u processors)\n", two, twoCpu,
                load.c_str(), std::thread::hardware_concurrency());
    std::printf("glyphsheet freetype: %.3f s (FT_Load_Char with FT_LOAD_RENDER, %zu characters, %d px)\n", peer,
                chars.size(), s.fontSize);
    std::printf("glyphsheet speed-up: %.2f (goal >= 1.7)\n", one / two);
    std::printf("glyphsheet ratio: %.2f (goal <= 2)\n", one / peer);
    return 0;
}
