// Whole page sets: the 89 pages and their names, the report lines, the worker pool, atomic page
// files and the command line's output folder and prefix.
#include <gtest/gtest.h>

#include "glyphsheet/glyphTestSupport.h"

using namespace glyph;

namespace {

// The fixture font on small pages (cells of 2 x 2 pixels), so a whole set is quick.
Settings smallPages(const std::string& dir) {
    // Uses the fixture font at size 2, in 2 x 2 cells on 40 x 30 pages, with no offset.
    Settings s = glyphtest::fixtureSettings(dir);
    s.fontSize = 2;
    s.cellWidth = s.cellHeight = 2;
    s.pageWidth = 40;
    s.pageHeight = 30;
    s.offsetX = s.offsetY = 0;
    return s;
}

// Names are sorted so the result compares equal to a sorted expected list, whatever order the
// directory yields them in.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(GlyphPageSet, WritesEightyNinePagesAndReportsThemInOrder) {
    glyphtest::TempDir dir;
    Settings s = smallPages(dir.path);
    s.workers = 3;
    std::vector<std::string> lines;
    std::string error;
    // Report lines arrive through the callback; renderPages returns 0 on success.
    ASSERT_EQ(renderPages(s, [&](const std::string& l) { lines.push_back(l); }, error), 0) << error;

    std::vector<std::string> expected;
    for (int page = 1; page <= 89; page++) expected.push_back("fnt_s20_n" + std::to_string(page) + ".png");
    // Sorting puts n10 before n2, matching the order filesIn returns.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(s.outputDir), expected);  // no page 90, no temporary file
    glyph::Page last = glyphtest::readPng(s.outputDir + "/fnt_s20_n89.png");
    EXPECT_EQ(last.width, 40);
    EXPECT_EQ(last.height, 30);

    // Expected lines are two header lines, one line per page, three mapping lines and twelve
    // preview lines.
    ASSERT_EQ(lines.size(), size_t(2 + 89 + 3 + 12));
    EXPECT_EQ(lines[0], "使用字体: " + glyphtest::fixtureFont());
    EXPECT_EQ(lines[1], "并行线程: 3");
    EXPECT_EQ(lines[2], "输出 " + s.outputDir + "/fnt_s20_n1.png lead=0xA1 page=1 valid=157");
    // Page lines sit at index 2 + page - 1, so they arrive in page order even with three workers.
    EXPECT_EQ(lines[2 + 3], "输出 " + s.outputDir + "/fnt_s20_n4.png lead=0xA4 page=4 valid=157");
    // Only the start of page 89's line is checked, since its valid count is left open.
    EXPECT_TRUE(lines[2 + 88].starts_with("输出 " + s.outputDir + "/fnt_s20_n89.png lead=0xF9 page=89 valid="));
    EXPECT_EQ(lines[91], "页号映射: page = lead_byte - 0xA1 + 1");
    EXPECT_EQ(lines[92], "槽位映射: slot = Big5 第二字节在 [0x40-0x7E, 0xA1-0xFE] 中的顺序位置，但第 64/65 格留空");
    EXPECT_EQ(lines[93], "前几个映射示例:");
    // The preview lists the first twelve cells of page 1, each with its byte pair, character and
    // (column, row).
    EXPECT_EQ(lines[94], "01: A140 \u3000 -> \u3000 @ (0,0)");
    EXPECT_EQ(lines[105], "01: A14B … -> … @ (11,0)");
}

// The worker count must not change pixels, so pages from one and two workers are compared channel
// for channel.
TEST(GlyphPageSet, OneAndTwoWorkersWriteTheSamePages) {
    glyphtest::TempDir one, two;
    Settings a = glyphtest::fixtureSettings(one.path), b = glyphtest::fixtureSettings(two.path);
    a.workers = 1;
    b.workers = 2;
    std::string error;
    ASSERT_EQ(renderPages(a, [](const std::string&) {}, error), 0) << error;
    ASSERT_EQ(renderPages(b, [](const std::string&) {}, error), 0) << error;
    for (int page : {1, 4, 50, 89}) {
        std::string name = "/fnt_s20_n" + std::to_string(page) + ".png";
        EXPECT_EQ(glyphtest::readPng(a.outputDir + name).rgba, glyphtest::readPng(b.outputDir + name).rgba) << page;
    }
}

// A file that already holds a page must keep its old content when writing the new page fails.
TEST(GlyphPageSet, FailedWriteKeepsTheOldPageWhole) {
    glyphtest::TempDir dir;
    Settings s = smallPages(dir.path);
    std::filesystem::create_directories(s.outputDir);
    glyphtest::writeFile(s.outputDir + "/fnt_s20_n1.png", "old page");
    // pageWriteFailAfter is a global switch: 10 makes page writes fail. It is set back to -1 right
    // after the run so later tests write normally.
    pageWriteFailAfter = 10;
    std::string error;
    int rc = renderPages(s, [](const std::string&) {}, error);
    pageWriteFailAfter = -1;
    EXPECT_LT(rc, 0);
    EXPECT_TRUE(error.starts_with("无法写入文件: " + s.outputDir + "/fnt_s20_n1.png")) << error;
    EXPECT_EQ(glyphtest::readFile(s.outputDir + "/fnt_s20_n1.png"), "old page");
    // Only the old page remains; no temporary file and no other page is left in the folder.
    EXPECT_EQ(filesIn(s.outputDir), std::vector<std::string>{"fnt_s20_n1.png"});
}

TEST(GlyphPageSet, ErrorsStopTheRun) {
    glyphtest::TempDir dir;
    std::string error;
    {
        // a font that cannot be read: no page at all
        Settings s = smallPages(dir.path);
        glyphtest::writeFile(dir.file("bad.ttf"), "xx");
        s.fontPath = dir.file("bad.ttf");
        EXPECT_LT(renderPages(s, [](const std::string&) {}, error), 0);
        EXPECT_EQ(error, "无法读取字体文件: " + dir.file("bad.ttf"));
        EXPECT_TRUE(filesIn(s.outputDir).empty());
    }
    {
        // an output folder that is a file
        Settings s = smallPages(dir.path);
        // bad.ttf was created as a plain file by the block above, so a folder below it cannot be
        // made. The blocks must stay in this order.
        s.outputDir = dir.file("bad.ttf/pages");
        EXPECT_LT(renderPages(s, [](const std::string&) {}, error), 0);
        EXPECT_EQ(error, "无法创建输出目录: " + s.outputDir);
    }
    {
        // asked to stop: the run ends early with an error
        Settings s = smallPages(dir.path);
        // The stop flag is already set when the run starts, so the run ends with the stop message.
        std::atomic<bool> stop{true};
        EXPECT_LT(renderPages(s, [](const std::string&) {}, error, &stop), 0);
        EXPECT_EQ(error, "已停止");
    }
}

TEST(GlyphCommandLine, OutputDirAndPrefixTakeEffect) {
    glyphtest::TempDir dir;
    std::string error;
    std::vector<std::string> lines;
    // A capacity of 20 x 8 = 160 passes the more-than-158 rule. --output-dir redirects the pages,
    // so the target dir game is never created.
    int rc = runCommandLine({"--font", glyphtest::fixtureFont(), "--target-dir", dir.file("game"), "--output-dir",
                             dir.file("mine"), "--prefix", "pg_", "--preset", "c10", "--workers", "2", "--page-width",
                             "80", "--page-height", "80", "--columns", "20", "--rows", "8"},
                            [&](const std::string& l) { lines.push_back(l); }, error);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_TRUE(std::filesystem::exists(dir.file("mine/pg_1.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("mine/pg_89.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("game")));  // the game's pages are left alone
    EXPECT_EQ(glyphtest::readPng(dir.file("mine/pg_1.png")).width, 80);
    ASSERT_GE(lines.size(), 2u);
    // The second report line gives the worker count taken from --workers.
    EXPECT_EQ(lines[1], "并行线程: 2");
}

// replaceAllFonts writes the c20 set and then the c10 set below targetDir; c10 pages come out 720
// pixels wide.
TEST(GlyphCommandLine, ReplaceAllFontsWritesBothSets) {
    glyphtest::TempDir dir;
    Settings base;
    base.fontPath = glyphtest::fixtureFont();
    base.targetDir = dir.path;
    base.workers = 2;
    std::vector<std::string> lines;
    std::string error;
    ASSERT_EQ(replaceAllFonts(base, [&](const std::string& l) { lines.push_back(l); }, error), 0) << error;
    EXPECT_TRUE(std::filesystem::exists(dir.file("font_c20/fnt_s20_n89.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("font_c10/fnt_s10_n89.png")));
    EXPECT_EQ(glyphtest::readPng(dir.file("font_c10/fnt_s10_n1.png")).width, 720);
    ASSERT_FALSE(lines.empty());
    // The first line names the target, c20 starts before c10, and the last line reports
    // completion.
    EXPECT_EQ(lines.front(), "开始替换字体，目标目录: " + dir.path);
    EXPECT_EQ(lines[1], "开始生成 c20 位图字体");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "开始生成 c10 位图字体"), lines.end());
    EXPECT_EQ(lines.back(), "字体替换完成");
}

}  // namespace
