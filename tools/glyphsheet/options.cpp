// Settings of a page set: defaults, presets, the command-line options and their bounds.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "tools/glyphsheet/glyphsheet.h"

namespace glyph {

namespace {

// Stores the message and returns -1, so a caller can end with `return fail(error, ...)`.
int fail(std::string& error, std::string message) {
    error = std::move(message);
    return -1;
}

// Drops spaces, tabs, CR and LF from both ends; text that is all blanks becomes empty.
std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\n' || s[a] == '\r')) a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\n' || s[b - 1] == '\r')) b--;
    return std::string(s.substr(a, b - a));
}

// Value 0..15 of a hex digit in either case, -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A decimal integer, the whole text (an optional sign, no blanks inside); false when it is not one
// or does not fit an int.
bool parseInt(const std::string& text, int& out) {
    std::string t = trimmed(text);
    if (t.empty()) return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // A lone "+" or "-" is not a number.
    if (i == t.size()) return false;
    // Only digits may follow the sign, so "12 3" or "1e3" fail here, before strtol could stop
    // early at the odd character.
    for (size_t k = i; k < t.size(); k++)
        if (t[k] < '0' || t[k] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    // Where long is wider than int, "3000000000" parses as a long without ERANGE and is refused by
    // the INT_MAX test instead.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = int(v);
    return true;
}

// One numeric option: its name, where it goes and its bounds.
struct NumberOption {
    const char* name;
    int Settings::*field;
    int min, max;
};

// One table serves both parseCommandLine, which bounds each value as it is read, and
// checkSettings, which bounds the values again after applyPreset.
constexpr NumberOption NUMBER_OPTIONS[] = {
    {"--workers", &Settings::workers, 1, MAX_WORKERS},
    {"--stroke-width", &Settings::strokeWidth, 0, MAX_STROKE},
    {"--font-size", &Settings::fontSize, 1, MAX_FONT_SIZE},
    {"--page-width", &Settings::pageWidth, 1, MAX_PAGE_SIDE},
    {"--page-height", &Settings::pageHeight, 1, MAX_PAGE_SIDE},
    {"--cell-width", &Settings::cellWidth, 1, MAX_PAGE_SIDE},
    {"--cell-height", &Settings::cellHeight, 1, MAX_PAGE_SIDE},
    {"--columns", &Settings::columns, 1, MAX_PAGE_SIDE},
    {"--rows", &Settings::rows, 1, MAX_PAGE_SIDE},
    {"--offset-x", &Settings::offsetX, -MAX_OFFSET, MAX_OFFSET},
    {"--offset-y", &Settings::offsetY, -MAX_OFFSET, MAX_OFFSET},
};

// Quotes the text as the user gave it, so a non-number appears unchanged in the message.
std::string boundsMessage(const NumberOption& o, const std::string& text) {
    return std::string("参数 ") + o.name + " 的值无效: " + text + "（应为 " + std::to_string(o.min) + " 到 " +
           std::to_string(o.max) + " 之间的整数）";
}

// Follows /proc/self/exe to the running program; if that link cannot be read, the current
// directory is used instead, and an empty string if that fails too.
std::string programDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

}  // namespace

int defaultWorkers() {
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0, which becomes 1; 16 processors give 8.
    return std::max(1, int(std::min(8u, n)));
}

std::string defaultTargetDir() { return programDir() + "/cgsys_c/font"; }

// "c20" keeps the size, cell and origin already in `s`, whereas "c10" overwrites fontSize, both
// cell sides and both offsets, including any the command line set.
int applyPreset(Settings& s, std::string& error) {
    std::string folder;
    if (s.preset == "c20") {
        folder = "font_c20";
        s.filePrefix = "fnt_s20_n";
    } else if (s.preset == "c10") {
        folder = "font_c10";
        s.filePrefix = "fnt_s10_n";
        s.fontSize = 10;
        s.cellWidth = s.cellHeight = 26;
        s.offsetX = 8;
        s.offsetY = 10;
    } else {
        return fail(error, "未知的预设: " + s.preset + "（应为 c20 或 c10）");
    }
    // Example: with no --target-dir, no --output-dir and preset c10, the pages go to <program
    // folder>/cgsys_c/font/font_c10 as fnt_s10_n<page>.png.
    std::string target = s.targetDir.empty() ? defaultTargetDir() : s.targetDir;
    s.outputDir = s.outputDirOption.empty() ? target + "/" + folder : s.outputDirOption;
    if (!s.prefixOption.empty()) s.filePrefix = s.prefixOption;
    return 0;
}

int checkSettings(const Settings& s, std::string& error) {
    for (const NumberOption& o : NUMBER_OPTIONS) {
        int v = s.*o.field;
        // The message shows the stored number, since no option text exists at this point.
        if (v < o.min || v > o.max) return fail(error, boundsMessage(o, std::to_string(v)));
    }
    long capacity = long(s.columns) * s.rows;
    // Every page has to hold cells 0..158. The defaults give 16 × 10 = 160 and pass; 16 × 9 = 144
    // fails.
    if (capacity <= CELLS_REQUIRED)
        return fail(error, "每页槽位不足: capacity=" + std::to_string(capacity) + ", required>" +
                               std::to_string(CELLS_REQUIRED));
    // A '/' in the prefix would put page files outside outputDir.
    if (s.filePrefix.find('/') != std::string::npos)
        return fail(error, "文件名前缀不能含有 '/': " + s.filePrefix);
    return 0;
}

int parseColor(const std::string& text, Rgba& out, std::string& error) {
    std::string t = trimmed(text);
    // Only one leading '#' is removed, so "##FFFFFF" is eight characters and fails at the hex
    // check.
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    // Six digits get "FF" appended, making alpha 255. Example: "#4B4B4BE0" gives {75, 75, 75,
    // 224}.
    if (t.size() == 6) t += "FF";
    if (t.size() != 8) return fail(error, "描边颜色格式错误，请使用 #RRGGBB 或 #RRGGBBAA");
    uint8_t v[4];
    for (int i = 0; i < 4; i++) {
        int hi = hexDigit(t[2 * i]), lo = hexDigit(t[2 * i + 1]);
        if (hi < 0 || lo < 0) return fail(error, "描边颜色格式错误，请使用十六进制颜色值");
        v[i] = uint8_t(hi * 16 + lo);
    }
    out = Rgba{v[0], v[1], v[2], v[3]};
    return 0;
}

int parseStrokeWidth(const std::string& text, int& out, std::string& error) {
    int v = 0;
    if (!parseInt(text, v)) return fail(error, "描边宽度必须是整数: " + trimmed(text));
    if (v < 0) return fail(error, "描边宽度不能小于 0");
    if (v > MAX_STROKE) return fail(error, "描边宽度不能大于 " + std::to_string(MAX_STROKE));
    out = v;
    return 0;
}

int parseCommandLine(const std::vector<std::string>& args, Settings& s, std::string& error) {
    // Set before the loop, so that a later --workers replaces it.
    s.workers = defaultWorkers();
    for (size_t i = 0; i < args.size(); i++) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // "--name=value" is split only for arguments that start with "--". Anything else uses the
        // next argument as its value, verbatim, even when that argument starts with "--".
        if (size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        if (name == "--bold") {
            // "--bold=1" is refused, because --bold is a flag that takes no value.
            if (inlineValue) return fail(error, "参数 --bold 不带值");
            s.bold = true;
            continue;
        }
        static constexpr const char* TEXT_OPTIONS[] = {"--preset", "--font", "--target-dir", "--stroke-color",
                                                       "--output-dir", "--prefix", "--encoding", "--opencc-config"};
        bool known = std::any_of(std::begin(TEXT_OPTIONS), std::end(TEXT_OPTIONS), [&](const char* o) { return name == o; }) ||
                     std::any_of(std::begin(NUMBER_OPTIONS), std::end(NUMBER_OPTIONS),
                                 [&](const NumberOption& o) { return name == o.name; });
        // The whole argument is quoted, so "--foo=1" is reported as it was typed.
        if (!known) return fail(error, "未知参数: " + args[i]);
        if (!inlineValue) {
            if (i + 1 >= args.size()) return fail(error, "参数 " + name + " 缺少值");
            value = args[++i];
        }
        const NumberOption* number = nullptr;
        for (const NumberOption& o : NUMBER_OPTIONS)
            if (name == o.name) number = &o;
        if (number) {
            int v = 0;
            if (!parseInt(value, v) || v < number->min || v > number->max) return fail(error, boundsMessage(*number, value));
            s.*number->field = v;
        } else if (name == "--preset") {
            s.preset = value;
        } else if (name == "--font") {
            s.fontPath = value;
            // A new font file starts again at face 0.
            s.faceIndex = 0;
        } else if (name == "--target-dir") {
            s.targetDir = value;
        } else if (name == "--stroke-color") {
            // parseColor has already written the message.
            if (parseColor(value, s.strokeColor, error) < 0) return -1;
        } else if (name == "--output-dir") {
            s.outputDirOption = value;
        } else if (name == "--prefix") {
            s.prefixOption = value;
        } else if (name == "--encoding") {
            s.encoding = value;
        } else if (name == "--opencc-config") {
            s.openccConfig = value;
        }
    }
    return 0;
}

// The steps run in order: parse, preset, bounds check, then font. A repeated option keeps its last
// value.
int runCommandLine(const std::vector<std::string>& args, const ReportFn& report, std::string& error) {
    Settings s;
    if (parseCommandLine(args, s, error) < 0) return -1;
    if (applyPreset(s, error) < 0) return -1;
    if (checkSettings(s, error) < 0) return -1;
    if (!s.fontPath.empty()) {
        std::error_code ec;
        // An explicit --font must name an existing regular file; without --font the system default
        // font and its face are used.
        if (!std::filesystem::is_regular_file(s.fontPath, ec)) return fail(error, "字体文件不存在: " + s.fontPath);
    } else {
        FontRef font;
        if (defaultFont(font, error) < 0) return -1;
        s.fontPath = font.path;
        s.faceIndex = font.faceIndex;
    }
    // No stop flag is passed, so a command-line run always renders every page.
    return renderPages(s, report, error);
}

}  // namespace glyph
