// glyphsheet, the bitmap font page tool: draws the two-byte Big5 code space, converted to
// Simplified Chinese, with one font into PNG pages (one page per lead byte, one cell per trail
// byte). This library holds the settings, the code grid, the renderer and the font lookup; the
// command line (main.cpp) and the Qt window (window.cpp) are its two front ends.
// Routines return 0 on success and -1 after they wrote the message into `error`.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glyph {

constexpr int LEAD_FIRST = 0xA1;         // first lead byte: page 1
constexpr int LEAD_LAST = 0xF9;          // last lead byte: page 89
constexpr int PAGE_COUNT = LEAD_LAST - LEAD_FIRST + 1;  // 89 pages
constexpr int TRAIL_COUNT = 157;         // trail bytes 0x40..0x7E, then 0xA1..0xFE
constexpr int CELLS_REQUIRED = 158;      // a page needs more cells than this (cells 0..158)
constexpr int PREVIEW_LINES = 12;        // mapping examples per page and per run
constexpr int MAX_PAGE_SIDE = 16384;     // pixels, width and height
constexpr int MAX_FONT_SIZE = 1024;      // pixels
constexpr int MAX_OFFSET = 16384;        // pixels either way
constexpr int MAX_WORKERS = PAGE_COUNT;  // more threads than pages would idle
constexpr int MAX_STROKE = 8;            // pixels, as the window's number box

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// Everything one page set is rendered with. The options fill the first group; applyPreset fills
// the second.
struct Settings {
    std::string preset = "c20";      // "c20" or "c10"
    std::string fontPath;            // font file
    int faceIndex = 0;               // face of a collection
    std::string targetDir;           // the game's font folder; empty: defaultTargetDir()
    std::string outputDirOption;     // "--output-dir"; empty: the preset's folder
    std::string prefixOption;        // "--prefix"; empty: the preset's prefix
    int workers = 1;                 // worker threads, 1..MAX_WORKERS
    bool bold = false;
    int strokeWidth = 1;             // outline width in pixels, 0..MAX_STROKE
    Rgba strokeColor{75, 75, 75, 224};
    Rgba glyphColor{255, 255, 255, 255};
    int fontSize = 20;               // pixels
    int pageWidth = 720, pageHeight = 400;
    int cellWidth = 30, cellHeight = 30;
    int columns = 16, rows = 10;
    int offsetX = 6, offsetY = 9;    // top-left corner of cell 0
    std::string encoding = "big5";   // character set of the codes, as iconv names it
    std::string openccConfig = "t2s";

    // set by applyPreset
    std::string outputDir;           // folder the pages go to
    std::string filePrefix;          // page file name before the page number
};

using ReportFn = std::function<void(const std::string&)>;

// ---- settings and options (options.cpp)
// min(8, processor count), at least 1.
int defaultWorkers();
// The folder `cgsys_c/font` below the folder of this program.
std::string defaultTargetDir();
// Sets the preset's size, cell and origin (c10) and the output folder and prefix; "--output-dir"
// and "--prefix" win over the preset's folder and prefix. Unknown preset: error.
int applyPreset(Settings& s, std::string& error);
// Checks every number against its bounds (also the page capacity); a message naming the first
// that is out of bounds.
int checkSettings(const Settings& s, std::string& error);
// "#RRGGBB" or "#RRGGBBAA", the '#' optional, surrounding blanks ignored; six digits get alpha 255.
int parseColor(const std::string& text, Rgba& out, std::string& error);
// The window's outline width entry: an integer, not negative.
int parseStrokeWidth(const std::string& text, int& out, std::string& error);
// Reads the command-line options (without the program name) into `s`; workers default to
// defaultWorkers(). Unknown options, missing values and numbers out of bounds are errors.
int parseCommandLine(const std::vector<std::string>& args, Settings& s, std::string& error);
// Command-line mode: options, preset, font choice, then renderPages.
int runCommandLine(const std::vector<std::string>& args, const ReportFn& report, std::string& error);

// ---- code grid (render.cpp)
// Page number of a lead byte (1..89), -1 outside LEAD_FIRST..LEAD_LAST.
int pageOfLead(int lead);
// Cell number of a trail byte (0..62 and 65..158), -1 when it is no trail byte.
int cellOfTrail(int trail);
// The trail byte at position i (0..TRAIL_COUNT-1) of the trail list.
int trailAt(int i);
struct CellPlace {
    int column, row, x, y;           // x, y: top-left pixel of the cell
};
CellPlace cellPlace(const Settings& s, int cell);
// Output path of a page: outputDir + "/" + filePrefix + page + ".png".
std::string pagePath(const Settings& s, int page);
bool isLowerLeftPunctuation(char32_t c);
// The row of similar symbols tried for c, in order; empty when c has none.
std::vector<char32_t> similarSymbols(char32_t c);
std::string utf8(char32_t c);

// ---- rendering (render.cpp)
struct Page {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;       // width * height * 4, rows top down, straight alpha
    Rgba at(int x, int y) const;
};

struct PageResult {
    int page = 0, lead = 0;
    int valid = 0;                   // cells drawn
    std::string path;
    std::vector<std::string> preview;  // lines of the first PREVIEW_LINES drawn cells
};

// What a code becomes: the decoded character, its converted form and what is drawn.
struct CellChars {
    bool defined = false;            // false: the character set has no character for the code
    char32_t decoded = 0, converted = 0, drawn = 0;
};

// One thread's fonts and converters: font, size, OpenCC configuration and character set. Not
// shared between threads.
class RenderContext {
public:
    RenderContext();
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;
    // Opens (or keeps, when the key is unchanged) the font, converter and decoder of `s`.
    int prepare(const Settings& s, std::string& error);
    // The code (lead, trail) decoded, converted and resolved to the character drawn.
    CellChars cellChars(int lead, int trail);
    // Whether the font has a glyph for c that is not its missing-glyph box (cached).
    bool usable(char32_t c);
    // c when usable, else its first usable similar symbol, else c.
    char32_t resolve(char32_t c);
    // c converted with the OpenCC configuration (the first character of the result).
    char32_t convert(char32_t c);
    // Draws one page into `page`; fills `result` (not its path).
    int renderPage(const Settings& s, int lead, Page& page, PageResult& result, std::string& error);
    int fontSize() const;            // pixel size the font is open at; 0 before prepare
    bool hasMissingSignature() const;

private:
    struct State;
    std::unique_ptr<State> st;
};

// Writes `page` as PNG with alpha to `path` through a temporary file in the same folder that is
// flushed and renamed over `path`: a failed write leaves the old file (or none).
int writePngAtomic(const Page& page, const std::string& path, std::string& error);
// The same with buffers and compressor kept between pages (one per thread).
class PageWriter {
public:
    PageWriter();
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;
    int write(const Page& page, const std::string& path, std::string& error);
    struct Buffers;

private:
    std::unique_ptr<Buffers> buffers;
};
// Test seam: when >= 0, writing a page fails once this many bytes of the temporary file are out.
extern std::atomic<long> pageWriteFailAfter;

// Renders the page set of `s` (preset applied) on s.workers threads, writing the report lines.
// `stop`, when given and set, ends the run after the pages in progress (an error).
int renderPages(const Settings& s, const ReportFn& report, std::string& error,
                const std::atomic<bool>* stop = nullptr);
// Window mode: both presets into `base.targetDir` with `base`'s font, workers, bold and outline.
int replaceAllFonts(const Settings& base, const ReportFn& report, std::string& error,
                    const std::atomic<bool>* stop = nullptr);

// ---- fonts on this system (fonts.cpp)
struct FontRef {
    std::string path;
    int faceIndex = 0;
};
// The font fontconfig matches for "Noto Sans SC:medium" (or Debian's "Noto Sans CJK SC"); error
// with the install hint when neither family is installed.
int defaultFont(FontRef& out, std::string& error);
struct SystemFont {
    std::string name;
    FontRef font;
};
// Font name -> file of every installed .otf/.ttc/.ttf font: the fontconfig full name and the
// name-table names 1, 4 and 16 of each face; the first file claiming a name keeps it. Ordered by
// name ignoring case.
std::vector<SystemFont> systemFontMap();
// The names shown in the window's list: all of them, or (unless `all`) those with a CJK ideograph
// U+4E00..U+9FFF, or all when none has one.
std::vector<std::string> fontListNames(const std::vector<SystemFont>& map, bool all);
// Font names of one face from its name table (ids 1, 4, 16, every platform and language).
std::vector<std::string> nameTableNames(const std::string& path, int faceIndex);

}  // namespace glyph
