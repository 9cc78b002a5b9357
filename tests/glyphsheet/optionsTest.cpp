// Code grid, presets and command-line options of glyphsheet.
#include <gtest/gtest.h>

#include "glyphsheet/glyphTestSupport.h"

using namespace glyph;

namespace {

// ---- code grid

TEST(GlyphGrid, LeadBytesGivePages) {
    // Pages follow page = lead - 0xA1 + 1, so 0xF8 gives 0x57 + 1 = 88. 0xA0, just below the first
    // page, and 0xFA, just past the last page (0xF9, page 89), both give -1.
    struct Case {
        int lead, page;
    } cases[] = {{0xA0, -1}, {0xA1, 1}, {0xA2, 2}, {0xF8, 88}, {0xF9, 89}, {0xFA, -1}};
    for (const Case& c : cases) EXPECT_EQ(pageOfLead(c.lead), c.page) << std::hex << c.lead;
}

// Trail bytes 0x40..0x7E fill cells 0..62, and 0xA1..0xFE start at cell 65, so cells 63 and 64 are
// never used. For example, 0xFE gives 65 + (0xFE - 0xA1) = 158. The neighbours 0x3F, 0x7F, 0xA0
// and 0xFF lie outside both ranges and give -1.
TEST(GlyphGrid, TrailBytesGiveCellsAndSkip63And64) {
    struct Case {
        int trail, cell, column, row;
    } cases[] = {{0x3F, -1, 0, 0},  {0x40, 0, 0, 0},   {0x7E, 62, 14, 3}, {0x7F, -1, 0, 0},
                 {0xA0, -1, 0, 0},  {0xA1, 65, 1, 4},  {0xFE, 158, 14, 9}, {0xFF, -1, 0, 0}};
    // Default settings put 16 cells in a row, 30 pixels apart, offset by (6, 9). Cell 158 is 9 *
    // 16 + 14, so it sits at column 14, row 9, at pixel (426, 279).
    Settings s;
    for (const Case& c : cases) {
        EXPECT_EQ(cellOfTrail(c.trail), c.cell) << std::hex << c.trail;
        // An invalid trail byte has no place to check.
        if (c.cell < 0) continue;
        CellPlace p = cellPlace(s, c.cell);
        EXPECT_EQ(p.column, c.column) << std::hex << c.trail;
        EXPECT_EQ(p.row, c.row) << std::hex << c.trail;
        EXPECT_EQ(p.x, c.column * 30 + 6);
        EXPECT_EQ(p.y, c.row * 30 + 9);
    }
    // every trail byte in list order has its own cell, and none is 63 or 64
    std::vector<bool> seen(159, false);
    for (int i = 0; i < TRAIL_COUNT; i++) {
        int cell = cellOfTrail(trailAt(i));
        ASSERT_GE(cell, 0);
        EXPECT_FALSE(cell == 63 || cell == 64);
        EXPECT_FALSE(seen[cell]);
        seen[cell] = true;
    }
    // The last entry is 0xFE, the byte that reaches the highest cell, 158.
    EXPECT_EQ(trailAt(TRAIL_COUNT - 1), 0xFE);
}

// The highest cell is 158, so a page needs at least 159 slots. 16 x 9 = 144 and 158 x 1 fail; 159
// x 1 and 16 x 10 = 160 pass.
TEST(GlyphGrid, PageCapacityMustExceed158Cells) {
    struct Case {
        int columns, rows;
        bool ok;
    } cases[] = {{16, 9, false}, {158, 1, false}, {159, 1, true}, {16, 10, true}};
    for (const Case& c : cases) {
        Settings s;
        s.columns = c.columns;
        s.rows = c.rows;
        std::string error;
        // checkSettings returns 0 on success and otherwise fills error.
        EXPECT_EQ(checkSettings(s, error) == 0, c.ok) << c.columns << "x" << c.rows;
        if (!c.ok) {
            // The message carries the computed capacity, for example 144 for 16 x 9.
            EXPECT_EQ(error, "每页槽位不足: capacity=" + std::to_string(c.columns * c.rows) + ", required>158");
        }
    }
}

// ---- presets and output names

TEST(GlyphPreset, OutputFolderPrefixAndSizes) {
    // The default preset is c20. A preset's font size, cell size and offsets win over the same
    // options on the command line: c10 keeps 10, 26 and (8, 10) despite --font-size 30,
    // --cell-width 40 and --offset-x 1. --output-dir and --prefix replace the folder
    // target/font_cNN and the prefix fnt_sNN_n. Options also accept the --name=value form.
    struct Case {
        std::vector<std::string> args;
        std::string outputDir, prefix;
        int fontSize, cell, offsetX, offsetY;
    } cases[] = {
        {{"--target-dir", "/t"}, "/t/font_c20", "fnt_s20_n", 20, 30, 6, 9},
        {{"--target-dir", "/t", "--font-size", "30"}, "/t/font_c20", "fnt_s20_n", 30, 30, 6, 9},
        {{"--preset", "c10", "--target-dir", "/t", "--font-size", "30", "--cell-width", "40", "--offset-x", "1"},
         "/t/font_c10", "fnt_s10_n", 10, 26, 8, 10},
        {{"--target-dir", "/t", "--output-dir", "/o", "--prefix", "pg_"}, "/o", "pg_", 20, 30, 6, 9},
        {{"--preset", "c10", "--output-dir=/o", "--prefix=p", "--font-size=30"}, "/o", "p", 10, 26, 8, 10},
    };
    for (const Case& c : cases) {
        Settings s;
        std::string error;
        // applyPreset runs after parsing, which is how it overrides the parsed size values.
        ASSERT_EQ(parseCommandLine(c.args, s, error), 0) << error;
        ASSERT_EQ(applyPreset(s, error), 0) << error;
        EXPECT_EQ(s.outputDir, c.outputDir);
        EXPECT_EQ(s.filePrefix, c.prefix);
        EXPECT_EQ(s.fontSize, c.fontSize);
        EXPECT_EQ(s.cellWidth, c.cell);
        EXPECT_EQ(s.cellHeight, c.cell);
        EXPECT_EQ(s.offsetX, c.offsetX);
        EXPECT_EQ(s.offsetY, c.offsetY);
        // A page file is outputDir, a slash, the prefix, the page number and .png, for example
        // /t/font_c20/fnt_s20_n89.png.
        EXPECT_EQ(pagePath(s, 89), c.outputDir + "/" + c.prefix + "89.png");
    }
    // An unknown preset name fails, and the error names it.
    Settings s;
    s.preset = "c30";
    std::string error;
    EXPECT_LT(applyPreset(s, error), 0);
    EXPECT_NE(error.find("c30"), std::string::npos);
}

TEST(GlyphPreset, DefaultTargetIsBelowTheProgram) {
    // Only the trailing part of the default target path is fixed.
    EXPECT_TRUE(defaultTargetDir().ends_with("/cgsys_c/font"));
}

// ---- numbers and colours

TEST(GlyphOptions, NumbersAreCheckedOnBothSidesOfEachBound) {
    // Each bound is tried on both sides. Workers run 1..89, equal to the page count. Stroke width
    // runs 0..8 and page size 1..16384. Cell sizes, columns and rows must be at least 1 and at
    // most 16384. Font size runs 1..1024 and offsets -16384..16384. Text, trailing junk, empty
    // values and numbers too large for an int are refused. 4294967297 is 2^32 + 1, which would
    // read as 1 if cut to 32 bits.
    struct Case {
        const char* option;
        const char* value;
        bool ok;
    } cases[] = {
        {"--workers", "0", false},       {"--workers", "1", true},         {"--workers", "89", true},
        {"--workers", "90", false},      {"--workers", "100000", false},   {"--stroke-width", "-1", false},
        {"--stroke-width", "0", true},   {"--stroke-width", "8", true},    {"--stroke-width", "9", false},
        {"--page-width", "0", false},    {"--page-width", "16384", true},  {"--page-width", "16385", false},
        {"--page-height", "0", false},   {"--page-height", "16384", true}, {"--page-height", "16385", false},
        {"--cell-width", "0", false},    {"--cell-width", "1", true},      {"--cell-height", "16385", false},
        {"--columns", "0", false},       {"--rows", "-3", false},          {"--columns", "16385", false},
        {"--font-size", "0", false},     {"--font-size", "1024", true},    {"--font-size", "1025", false},
        {"--offset-x", "-16384", true},  {"--offset-x", "-16385", false},  {"--offset-y", "16385", false},
        {"--workers", "abc", false},     {"--workers", "4x", false},       {"--workers", "", false},
        {"--page-width", "4294967297", false}, {"--columns", "99999999999999999999", false},
    };
    for (const Case& c : cases) {
        Settings s;
        std::string error;
        // Each case passes one option and its value as two separate arguments.
        int rc = parseCommandLine({c.option, c.value}, s, error);
        EXPECT_EQ(rc == 0, c.ok) << c.option << " " << c.value << ": " << error;
        if (!c.ok) {
            // Every refusal names the option it rejected.
            EXPECT_NE(error.find(c.option), std::string::npos) << error;
        }
    }
}

// Each of these fails with exactly the message shown: an unknown option, a value-taking option at
// the end with no value, a flag given a value with '=', and a malformed colour.
TEST(GlyphOptions, BadCommandLinesAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--colour", "1"}, "未知参数: --colour"},
        {{"--workers"}, "参数 --workers 缺少值"},
        {{"--bold=1"}, "参数 --bold 不带值"},
        {{"--stroke-color", "#12"}, "描边颜色格式错误，请使用 #RRGGBB 或 #RRGGBBAA"},
    };
    for (const Case& c : cases) {
        Settings s;
        std::string error;
        EXPECT_LT(parseCommandLine(c.args, s, error), 0);
        EXPECT_EQ(error, c.message);
    }
    Settings s;
    std::string error;
    // A bare flag sets its field to true and leaves the other fields, workers included, at their
    // defaults.
    ASSERT_EQ(parseCommandLine({"--bold"}, s, error), 0);
    EXPECT_TRUE(s.bold);
    EXPECT_EQ(s.workers, defaultWorkers());
}

// A leading '#' is optional, and surrounding spaces are trimmed. Six hex digits give alpha 255;
// eight give their own alpha (0x4B = 75, 0xE0 = 224). Any other length, empty text included, fails
// with the format message. The right length with a non-hex digit fails with the hex-digit message.
TEST(GlyphOptions, ColoursParse) {
    struct Case {
        const char* text;
        bool ok;
        Rgba color;
        const char* message;
    } cases[] = {
        {"4B4B4B", true, {75, 75, 75, 255}, ""},
        {"#4B4B4BE0", true, {75, 75, 75, 224}, ""},
        {"  #ff0080  ", true, {255, 0, 128, 255}, ""},
        {"#12345", false, {}, "描边颜色格式错误，请使用 #RRGGBB 或 #RRGGBBAA"},
        {"#1234567", false, {}, "描边颜色格式错误，请使用 #RRGGBB 或 #RRGGBBAA"},
        {"", false, {}, "描边颜色格式错误，请使用 #RRGGBB 或 #RRGGBBAA"},
        {"#GG0000", false, {}, "描边颜色格式错误，请使用十六进制颜色值"},
        {"#12345G", false, {}, "描边颜色格式错误，请使用十六进制颜色值"},
    };
    for (const Case& c : cases) {
        // The output starts non-zero, so a success must set all four channels.
        Rgba out{1, 2, 3, 4};
        std::string error;
        EXPECT_EQ(parseColor(c.text, out, error) == 0, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.color) << c.text;
        } else {
            EXPECT_EQ(error, c.message) << c.text;
        }
    }
    Settings s;
    std::string error;
    // The command-line option uses the same parser, so no '#' is needed there either.
    ASSERT_EQ(parseCommandLine({"--stroke-color", "4B4B4B"}, s, error), 0);
    EXPECT_EQ(s.strokeColor, (Rgba{75, 75, 75, 255}));
}

// The width must be a whole integer once spaces are trimmed. Non-integers, values below 0 and
// values above 8 each get their own message.
TEST(GlyphOptions, StrokeWidthEntry) {
    struct Case {
        const char* text;
        int value;
        const char* message;
    } cases[] = {{"x", -1, "描边宽度必须是整数: x"}, {"1.5", -1, "描边宽度必须是整数: 1.5"},
                 {"-1", -1, "描边宽度不能小于 0"},    {"0", 0, ""}, {" 8 ", 8, ""}, {"9", -1, "描边宽度不能大于 8"}};
    for (const Case& c : cases) {
        // The output starts at -7, so a success must overwrite it.
        int out = -7;
        std::string error;
        int rc = parseStrokeWidth(c.text, out, error);
        EXPECT_EQ(rc == 0, c.value >= 0) << c.text;
        if (c.value >= 0) {
            EXPECT_EQ(out, c.value);
        } else {
            EXPECT_EQ(error, c.message);
        }
    }
}

TEST(GlyphOptions, MissingFontFileIsAnError) {
    glyphtest::TempDir dir;
    std::string error;
    std::string missing = dir.file("none.otf");
    // The run is refused before anything is written, so no font_c20 folder appears in the target
    // dir.
    EXPECT_LT(runCommandLine({"--font", missing, "--target-dir", dir.path}, [](const std::string&) {}, error), 0);
    EXPECT_EQ(error, "字体文件不存在: " + missing);
    EXPECT_FALSE(std::filesystem::exists(dir.file("font_c20")));
}

}  // namespace
