// The command line, the game settings file and the screen-saver preview bitmap.
#include <gtest/gtest.h>

#include "host/hostLocal.h"
#include "support/testSupport.h"

namespace {

// Prepends the program name as argv[0]. argv points into the strings of the by-value copy args,
// which lives until the call returns.
int parse(std::vector<std::string> args, core::StartOptions& out, std::string& error) {
    args.insert(args.begin(), "zethra");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return host::parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

}  // namespace

TEST(CommandLine, Options) {
    core::StartOptions o;
    std::string error;
    // --dump-frame takes frame=file, with end naming the last frame. Arguments the host does not
    // know, like /info, pass through to the game.
    ASSERT_EQ(parse({"--game", "g", "--headless", "--virtual-clock", "--frames", "120", "--dump-frame", "60=a.png",
                     "--dump-frame", "0=b.png", "--dump-frame", "end=c.png", "--input", "in.txt", "--record", "rec.txt", "--answer", "yes", "--answer", "no", "/info"},
                    o, error),
              0)
        << error;
    EXPECT_EQ(o.gameFolder, "g");
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.virtualClock);
    EXPECT_EQ(o.frameLimit, 120);
    ASSERT_EQ(o.frameDumps.size(), 3u);
    // Dumps keep command-line order: 0=b.png stays second rather than being sorted.
    EXPECT_EQ(o.frameDumps[0].first, 60u);
    EXPECT_EQ(o.frameDumps[0].second, "a.png");
    // The frame name end maps to core::DUMP_AT_END.
    EXPECT_EQ(o.frameDumps[2].first, core::DUMP_AT_END);
    EXPECT_EQ(o.frameDumps[2].second, "c.png");
    EXPECT_EQ(o.inputFile, "in.txt");
    EXPECT_EQ(o.recordFile, "rec.txt");
    EXPECT_EQ(o.answers, (std::vector<std::string>{"yes", "no"}));
    EXPECT_EQ(o.gameArgs, (std::vector<std::string>{"/info"}));
    // 21 is the number of arguments given here, not counting the prepended program name.
    EXPECT_EQ(o.originalArgs.size(), 21u);
}

// Each line must fail with -1 and a message. The cases are: a missing value; a non-number; a
// negative frame count; a frame count too large; a dump spec without =, with an empty frame, with
// an empty file, or with a frame name that only starts with end; and an unknown option.
TEST(CommandLine, Errors) {
    const std::vector<std::vector<std::string>> bad = {
        {"--game"}, {"--frames", "x"}, {"--frames", "-1"}, {"--frames", "99999999999999999999"},
        {"--dump-frame", "5"}, {"--dump-frame", "=a.png"}, {"--dump-frame", "5="}, {"--dump-frame", "ends=a.png"},
        {"--dump-frame", "end="}, {"--bogus"}, {"--record"},
    };
    for (const auto& args : bad) {
        core::StartOptions o;
        std::string error;
        EXPECT_EQ(parse(args, o, error), -1) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// Empty text leaves the defaults: gameId empty, closeRunningCopy 0, runWhileInactive 1. Comment
// lines, blank lines and CRLF endings are handled, spaces around = are trimmed, and unknown keys
// are ignored. A line without =, closeRunningCopy 2, an empty gameId or a non-ASCII gameId fails
// with an error mentioning the line, and the fields keep their defaults.
TEST(GameSettings, KeysAndErrors) {
    struct Case {
        const char* text;
        int rc;
        const char* gameId;
        int closeRunningCopy;
        int runWhileInactive;
    };
    const Case cases[] = {
        {"", 0, "", 0, 1},
        {"# comment\n\ngameId = MYGAME\r\ncloseRunningCopy=1\nrunWhileInactive = 0\n", 0, "MYGAME", 1, 0},
        {"futureKey = anything\n", 0, "", 0, 1},
        {"gameId\n", -1, "", 0, 1},
        {"closeRunningCopy = 2\n", -1, "", 0, 1},
        {"gameId = \n", -1, "", 0, 1},
        {"gameId = caf\xc3\xa9\n", -1, "", 0, 1},
    };
    for (const Case& t : cases) {
        // Each case gets a fresh engine, so values from one case cannot carry over.
        testsupport::EngineScope scope;
        std::string error;
        EXPECT_EQ(host::parseGameSettings(*scope.engine, t.text, error, true), t.rc) << t.text;
        EXPECT_EQ(scope->host.gameId, t.gameId) << t.text;
        EXPECT_EQ(scope->host.closeRunningCopy, t.closeRunningCopy) << t.text;
        EXPECT_EQ(scope->host.runWhileInactive, t.runWhileInactive) << t.text;
        if (t.rc < 0) {
            EXPECT_NE(error.find("line"), std::string::npos);
        }
    }
}

TEST(GameSettings, InstanceNames) {
    // Both slash kinds become ':', and an existing ':' is kept, so "C:\\" yields "C::".
    EXPECT_EQ(host::instanceNameOf("/opt/games/a/zethra"), ":opt:games:a:zethra");
    EXPECT_EQ(host::instanceNameOf("C:\\x/y"), "C::x:y");
}

namespace {

// A 24-bit bitmap file of w x h pixels; pixel (x, y) = (x, y, x + y).
std::vector<uint8_t> bitmap(int w, int h, bool topDown = false) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, padded to 16; 7 pixels
    // take 21, padded to 24.
    int stride = (w * 3 + 3) & ~3;
    // The 54 bytes are the 14-byte file header plus the 40-byte info header, written little-endian
    // by put32.
    std::vector<uint8_t> b(54 + size_t(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    // A negative height marks rows stored top to bottom.
    put32(22, uint32_t(topDown ? -h : h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Bottom-up files store the last image row first.
            size_t row = size_t(topDown ? y : h - 1 - y);
            uint8_t* p = &b[54 + row * stride + size_t(x) * 3];
            // Bytes are stored blue, green, red, so the (x, y, x + y) of the comment above is in
            // that order.
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x + y);
        }
    return b;
}

}  // namespace

TEST(PreviewBitmap, DecodesBothRowOrders) {
    for (bool topDown : {false, true}) {
        std::vector<uint8_t> file = bitmap(5, 3, topDown);
        host::PreviewImage image;
        ASSERT_EQ(host::decodePreviewBitmap(file.data(), file.size(), image), 0);
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        // Decoded pixels are 4 bytes each in rows of width w, so (4, 2) is at (2 * 5 + 4) * 4 =
        // 56, whatever the file's row order.
        const uint8_t* p = &image.bgra[(2 * 5 + 4) * 4];   // x 4, y 2
        EXPECT_EQ(p[0], 4);
        EXPECT_EQ(p[1], 2);
        EXPECT_EQ(p[2], 6);
        // The decoder fills in alpha as 255.
        EXPECT_EQ(p[3], 255);
    }
}

TEST(PreviewBitmap, MalformedFilesPaintNothing) {
    std::vector<uint8_t> good = bitmap(7, 4);
    // Every cut-short file is refused, from zero bytes up to one byte short.
    for (size_t n = 0; n < good.size(); n++) {
        host::PreviewImage image;
        EXPECT_EQ(host::decodePreviewBitmap(good.data(), n, image), -1) << "prefix " << n;
    }
    struct Flip {
        size_t at;
        uint8_t value;
    };
    // Each flip changes one header field. They cover the signature, bits per pixel set to 32, and
    // compression. Also the data offset past the 150-byte file, width 0, a width's top byte making
    // it huge, a height's top byte making it negative and huge, and an info header size of 12.
    const Flip flips[] = {{0, 'X'}, {28, 32}, {30, 1}, {10, 0xFF}, {18, 0}, {21, 0x7F}, {25, 0x80}, {14, 12}};
    for (const Flip& f : flips) {
        std::vector<uint8_t> bad = good;
        bad[f.at] = f.value;
        host::PreviewImage image;
        EXPECT_EQ(host::decodePreviewBitmap(bad.data(), bad.size(), image), -1) << "byte " << f.at;
    }
}

// In a screen-saver build, the game ends at once with no argument, /c or /C alone, /a, or /p or -P
// with a number. /s, /c followed by more, or any other argument runs the game.
TEST(ScreenSaver, StartModes) {
    struct Case {
        std::vector<std::string> args;
        int expected;   // 1 = end at once, 0 = run the game
    };
    const Case cases[] = {
        {{}, 1}, {{"/c"}, 1}, {{"/C"}, 1}, {{"/a"}, 1}, {{"/p", "123"}, 1}, {{"-P", "5"}, 1},
        {{"/s"}, 0}, {{"/c", "x"}, 0}, {{"other"}, 0},
    };
    for (const Case& t : cases) {
        testsupport::EngineScope scope;
        scope->host.screenSaverBuild = 1;
        scope->host.options.gameArgs = t.args;
        EXPECT_EQ(host::screenSaverStart(*scope.engine), t.expected) << (t.args.empty() ? "" : t.args[0]);
    }
    testsupport::EngineScope plain;
    // Without screenSaverBuild, the empty argument list runs the game.
    EXPECT_EQ(host::screenSaverStart(*plain.engine), 0);
}
