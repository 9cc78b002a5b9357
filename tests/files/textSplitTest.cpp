// The text splitters of CSV_READ, CSV_COUNT and TEXT_LINES_READ, the parameter splitter of the
// program start, the quality rules of the image writers and the wildcard and MIME name matches.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "files/files.h"
#include "platform/platform.h"
#include "support/testSupport.h"

namespace {

using Lines = std::vector<std::string>;

TEST(CsvText, FieldsAndCounts) {
    const struct {
        std::string bytes;
        Lines fields;
        int64_t count;
    } cases[] = {
        {"a,b\nc\n", {"a", "b", "c", ""}, 3},            // the added line end makes a last, empty line
        {"a,b\r\nc\r\n", {"a", "b", "c", ""}, 3},
        {"a\rb\r\rc", {"a", "b", "", "c"}, 3},           // CR alone ends a line; an empty line reads one empty field
        {"\"x,y\"", {"\"x,y\""}, 1},                      // quotes stay, the comma inside does not separate
        {"'x,y',z", {"'x,y'", "z"}, 2},
        {"\"it's\",b", {"\"it's\",b"}, 1},               // the single quote opened inside stays open to the end
        {"\"open\nx,y", {"\"open", "x", "y"}, 3},         // a quote ends at the line end
        {"  a ,\tb\t", {"a ", "b\t"}, 2},                 // leading blanks skipped, trailing kept
        {" \t \nz", {"", "z"}, 1},                        // a blank line: one empty field, counted none
        {",", {"", ""}, 2},
        {"", {""}, 0},
        {"a,,\n", {"a", "", "", ""}, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::csvFields(c.bytes), c.fields) << '"' << c.bytes << '"';
        EXPECT_EQ(files::csvFieldCount(c.bytes), c.count) << '"' << c.bytes << '"';
    }
}

TEST(CsvText, FieldLimitKeepsCharactersWhole) {
    const std::string dbc = "\x82\xa0";                  // one two-byte character
    const struct {
        std::string field;
        size_t kept;
    } cases[] = {
        {std::string(4094, 'a'), 4094},
        {std::string(4095, 'a'), 4095},                  // the limit itself
        {std::string(4096, 'a'), 4095},                   // one over: cut
        {std::string(4093, 'a') + dbc, 4095},             // the character fits exactly
        {std::string(4094, 'a') + dbc, 4094},             // it would straddle the limit: dropped whole
    };
    for (const auto& c : cases) {
        const Lines fields = files::csvFields(c.field + ",next");
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[0], c.field.substr(0, c.kept)) << c.field.size();
        EXPECT_EQ(fields[1], "next");                     // the rest of the line still splits
    }
    // a trail byte never counts as a separator: 0x82 0x2C is a lead byte, then a comma
    EXPECT_EQ(files::csvFields("\x82,\x82\x40"), (Lines{"\x82", "\x82\x40"}));
}

TEST(TextLines, LineEndsAndRoom) {
    const struct {
        std::string bytes;
        uint64_t room;
        Lines lines;
    } cases[] = {
        {"line1\nline2\n", 10, {"line1\r", "line2\r"}},  // the last line end adds no line
        {"line1\r\nline2", 10, {"line1\r", "line2\r"}},
        {"a\r\rb\n\nc", 10, {"a\r", "\r", "b\r", "\r", "c\r"}},
        {"", 10, {}},
        {"\n", 10, {"\r"}},
        {"1\n2\n3\n", 2, {"1\r", "2\r"}},                 // the array is full
        {"1\n2\n3\n", 3, {"1\r", "2\r", "3\r"}},
    };
    for (const auto& c : cases) EXPECT_EQ(files::textLines(c.bytes, c.room), c.lines) << '"' << c.bytes << '"';
}

TEST(TextLines, LineLimit) {
    const std::string dbc = "\x82\xa0";
    const struct {
        std::string line;
        size_t kept;
    } cases[] = {
        {std::string(4093, 'x'), 4093},
        {std::string(4094, 'x'), 4094},
        {std::string(4095, 'x'), 4094},
        {std::string(4092, 'x') + dbc, 4094},
        {std::string(4093, 'x') + dbc, 4093},
    };
    for (const auto& c : cases) {
        const Lines lines = files::textLines(c.line + "\nnext", 10);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.line.substr(0, c.kept) + "\r") << c.line.size();
        EXPECT_EQ(lines[1], "next\r");
    }
}

TEST(ProgramParameters, SplitWithoutAnyExpansion) {
    const struct {
        std::string text;
        Lines args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  a   b  ", {"a", "b"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},                         // quotes group inside a word and are removed
        {"\"\" x", {"", "x"}},                            // an empty quoted argument stays
        {"$HOME `id` *.txt;rm x|y>z", {"$HOME", "`id`", "*.txt;rm", "x|y>z"}},
        {"\"unclosed arg", {"unclosed arg"}},
    };
    for (const auto& c : cases) EXPECT_EQ(files::splitParameters(c.text), c.args) << c.text;
}

TEST(ImageSettings, QualityRules) {
    const struct {
        bool given;
        int64_t value;
        int png, jpeg, webp, webpEncoder;
    } cases[] = {
        {false, 0, 5, 90, 90, 90},
        {true, -1, 0, 1, 0, 0},
        {true, 0, 0, 1, 0, 0},
        {true, 1, 1, 1, 1, 1},
        {true, 9, 9, 9, 9, 9},
        {true, 10, 9, 10, 10, 10},
        {true, 100, 9, 100, 100, 100},
        {true, 101, 9, 100, 101, -1},                     // 101 reaches the encoder as -1 (lossless)
        {true, 150, 9, 100, 101, -1},
        {true, INT64_MIN, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::pngLevel(c.given, c.value), c.png) << c.value;
        EXPECT_EQ(files::jpegQuality(c.given, c.value), c.jpeg) << c.value;
        const int webp = files::webpQuality(c.given, c.value);
        EXPECT_EQ(webp, c.webp) << c.value;
        EXPECT_EQ(files::webpEncoderQuality(webp), c.webpEncoder) << c.value;
    }
}

TEST(ImageSettings, WebpBufferSize) {
    const size_t MiB = size_t(1) << 20;
    EXPECT_EQ(files::webpBufferSize(1, 1), MiB);
    EXPECT_EQ(files::webpBufferSize(0, 0), MiB);
    EXPECT_EQ(files::webpBufferSize(512, 426), MiB);      // 1,046,937.6 bytes: still the minimum
    EXPECT_EQ(files::webpBufferSize(512, 427), 1049395u); // 1,049,395.2 rounded down
    EXPECT_EQ(files::webpBufferSize(10000, 10000), 480000000u);
    EXPECT_EQ(files::webpBufferSize(32768, 32768), size_t(5153960755));   // computed in 64 bits
}

TEST(FileNames, WildcardMatch) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.txt", "a.txt", true},   {"*.txt", "A.TXT", true},  {"*.txt", "a.txt.bak", false},
        {"save??.sd", "save01.sd", true}, {"save??.sd", "save1.sd", false}, {"*", "", true},
        {"a*b*c", "aXXbYYc", true}, {"a*b*c", "aXXbYY", false}, {"", "", true}, {"", "x", false},
        {"[ab]", "a", false},       {"[ab]", "[AB]", true},    {"**x", "yx", true},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileNames, MimeTypeFromGlobTables) {
    testsupport::TempDir home, system;
    home.write("mime/globs2", "# weight:type:glob\n50:text/x-user:*.note\n");
    system.write("mime/globs2",
                 "50:image/png:*.png\n"
                 "50:text/plain:*.txt\n"
                 "60:text/x-readme:readme.txt\n"          // heavier than *.txt
                 "50:text/x-makefile:Makefile:cs\n"       // case-sensitive
                 "50:application/gzip:*.gz\n"
                 "50:application/x-long:*.tar.gz\n"       // same weight: the longer glob wins, read first or last
                 "50:application/x-long-z:*.tar.z\n"
                 "50:application/x-z:*.z\n"
                 "broken line\n"
                 "x:bad/weight:*.bad\n"
                 "50:text/x-last:*.last");                // no line end at the end
    const std::string oldHome = platform::environmentValue("XDG_DATA_HOME");
    const std::string oldDirs = platform::environmentValue("XDG_DATA_DIRS");
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    setenv("XDG_DATA_DIRS", system.path.c_str(), 1);
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"pic.png", "image/png"},  {"dir/PIC.PNG", "image/png"}, {"a.txt", "text/plain"},
        {"README.txt", "text/x-readme"}, {"Makefile", "text/x-makefile"}, {"makefile", ""},
        {"x.tar.gz", "application/x-long"}, {"x.gz", "application/gzip"}, {"x.tar.z", "application/x-long-z"}, {"x.note", "text/x-user"},
        {"x.bad", ""}, {"noext", ""}, {"", ""}, {"x.last", "text/x-last"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::mimeTypeForName(c.name), c.type) << c.name;
    if (oldHome.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", oldHome.c_str(), 1);
    if (oldDirs.empty()) unsetenv("XDG_DATA_DIRS");
    else setenv("XDG_DATA_DIRS", oldDirs.c_str(), 1);
}

}  // namespace
