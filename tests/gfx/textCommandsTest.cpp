// FONT_SET, FONT_INFO and TEXT through compiled scripts: operators and clamps with both sides of
// every bound, slot 0 mirrored into the text record and other slots not, face indexes (101010,
// 101240) and names, the slot number, the measuring selectors, and the text buffer limit (102000).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/text.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

std::string program(const std::string& body) {
    return "global int v[16] = 0\nglobal str name = \"\"\nSYSTEM_START:\n" + body + "    EXIT\n";
}

// Each line sets slot 0 and reads the value back from the record: clamps from both sides.
TEST(TextCommands, FontSetClampsAndOperators) {
    struct Case {
        const char* set;
        const char* info;
        int64_t expected;
    };
    const Case cases[] = {
        {"size=256", "size", 256},
        {"size=257", "size", 256},
        {"size=300", "size", 256},
        {"size=0", "size", 0},
        {"size=-1", "size", 0},
        {"size=20\n    FONT_SET size+=5", "size", 25},
        {"size=20\n    FONT_SET size/=0", "size", 20},      // division by 0 keeps the value
        {"glyphHeight=257", "glyphHeight", 256},
        {"glyphHeight=256", "glyphHeight", 256},
        {"color=0xFFFFFF", "color", 0xFFFFFF},
        {"color=0x1000000", "color", 0xFFFFFF},
        {"color=5\n    FONT_SET color-=6", "color", 0},     // made negative: 0
        {"gradientColor=0x1000000", "gradientColor", 0xFFFFFF},
        {"gradientColor=-1", "gradientColor", -1},           // "same as the colour"
        {"gradientColor=-2", "gradientColor", 0},
        {"gradient=8", "gradient", 8},
        {"gradient=9", "gradient", 8},
        {"orientation=8", "orientation", 8},
        {"orientation=9", "orientation", 8},
        {"blendOver=1", "blendOver", 1},
        {"blendOver=2", "blendOver", 1},
        {"bold=2", "bold", 1},
        {"bold=-1", "bold", 0},
        {"antialias=300", "antialias", 300 & 0xFF},          // stored unchanged as a byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        ScriptRun run;
        ASSERT_TRUE(run.run(program(std::string("    FONT_SET ") + c.set + "\n    FONT_INFO result=v[0] " + c.info + "\n")))
            << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        EXPECT_EQ(run.intVariable("v", 0), c.expected);
    }
}

// A change to slot 0 reaches the record (and FONT_INFO); a change to another slot does not, and
// the current slot is 0 again afterwards.
TEST(TextCommands, OnlySlotZeroIsMirrored) {
    ScriptRun run;
    ASSERT_TRUE(run.run(program("    FONT_SET slot=3 size=40 color=0x123456 bold=1\n"
                                "    FONT_INFO result=v[0] size\n"
                                "    FONT_INFO result=v[1] color\n"
                                "    FONT_SET slot=0 size=33\n"
                                "    FONT_INFO result=v[2] size\n")))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("v", 0), 20);
    EXPECT_EQ(run.intVariable("v", 1), 0xFFFFFF);
    EXPECT_EQ(run.intVariable("v", 2), 33);
    EXPECT_EQ(gfx::fontSlot(3).size, 40);
    EXPECT_EQ(gfx::fontSlot(3).colour, 0x123456);
    EXPECT_EQ(gfx::fontSlot(3).bold, 1);
    EXPECT_EQ(gfx::fontSlot(0).size, 33);
    EXPECT_EQ(run.engine->runtime.text.size, 33);
    EXPECT_EQ(gfx::currentFontSlot(), 0);
}

// Errors: face index below 1 and above the count, FONT_INFO's index the same way, a slot number
// outside 0..7.
TEST(TextCommands, FaceIndexAndSlotErrors) {
    const int count = [] {
        ScriptRun run;
        EXPECT_TRUE(run.run(program("    FONT_INFO result=v[0] fontCount=1\n"))) << run.report();
        return static_cast<int>(run.intVariable("v", 0));
    }();
    ASSERT_GT(count, 0);
    const std::string above = std::to_string(count + 1), last = std::to_string(count);
    struct Case {
        std::string line;
        int error;   // 0: runs to EXIT
    };
    const Case cases[] = {
        {"FONT_SET face=0", 101010},
        {"FONT_SET face=1", 0},
        {"FONT_SET face=" + last, 0},
        {"FONT_SET face=" + above, 101240},
        {"FONT_INFO result=name face=0 faceName=1", 101010},
        {"FONT_INFO result=name face=" + last + " faceName=1", 0},
        {"FONT_INFO result=name face=" + above + " faceName=1", 101240},
        {"FONT_INFO result=v[0] face=" + above + " notJapanese=1", 101240},
        {"FONT_SET slot=7 size=3", 0},
        {"FONT_SET slot=8 size=3", 101000},
        {"FONT_SET slot=-1 size=3", 101000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptRun run;
        ASSERT_TRUE(run.run(program("    " + c.line + "\n"))) << run.report();
        EXPECT_EQ(run.exitReached, c.error == 0) << run.report();
        if (c.error) {
            EXPECT_TRUE(run.hasError(c.error)) << run.report();
        }
    }
}

// FONT_SET face=k selects the face whose name FONT_INFO gives for k; a name selects its face and
// an unknown name changes nothing.
TEST(TextCommands, FaceIndexesAndNamesAgree) {
    ScriptRun run;
    ASSERT_TRUE(run.run(program("    FONT_INFO result=v[0] fontCount=1\n"
                                "    FONT_SET face=v[0]\n"
                                "    FONT_INFO result=name faceName=1\n"             // the current slot's face
                                "    FONT_SET faceName=\"DejaVu Sans Mono\"\n"
                                "    FONT_SET faceName=\"No Such Face\"\n"
                                "    FONT_INFO result=v[1] notJapanese=1\n"
                                "    v[2] = 5\n"
                                "    FONT_INFO result=v[2] zero=1 fontCount=0\n")))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    const int count = static_cast<int>(run.intVariable("v", 0));
    EXPECT_EQ(run.textVariable("name"), run.engine->gfx.text.fonts[count - 1].name);
    EXPECT_EQ(run.engine->gfx.text.fonts[gfx::fontSlot(0).faceIndex].name, "DejaVu Sans Mono");
    EXPECT_EQ(run.intVariable("v", 1), 1);
    EXPECT_EQ(run.intVariable("v", 2), 0);
}

// FONT_INFO's measuring selectors use slot 0's face with the record's settings.
TEST(TextCommands, MeasuringSelectors) {
    ScriptRun run;
    ASSERT_TRUE(run.run(program("    FONT_SET faceName=\"DejaVu Sans Mono\" size=30 glyphHeight=26\n"
                                "    FONT_INFO result=v[0] textWidth=1 text=\"A\"\n"
                                "    FONT_INFO result=v[1] textHeight=1 text=\"A\"\n"
                                "    FONT_INFO result=v[2] textWidth=1 text=\"永\"\n"
                                "    FONT_INFO result=v[3] textWidth=1 text=\"\"\n")))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("v", 0), 15);
    EXPECT_EQ(run.intVariable("v", 1), 26);
    EXPECT_EQ(run.intVariable("v", 2), 30);
    EXPECT_EQ(run.intVariable("v", 3), 0);
}

// TEXT appends the line with one kind byte per character; the buffer may not reach 8191 bytes.
TEST(TextCommands, TextLinesAndTheBufferLimit) {
    {
        ScriptRun run;
        ASSERT_TRUE(run.run("SYSTEM_START:\n    > ab永\n    > c\n    EXIT\n")) << run.report();
        ASSERT_TRUE(run.exitReached) << run.report();
        const script::TextRecord& r = run.engine->runtime.text;
        EXPECT_EQ(std::string(r.kinds, r.kindLength), "1121");
        EXPECT_EQ(std::string(r.text, r.textLength), "ab\xD3\xC0" "c");
        EXPECT_EQ(r.text[5], '\0');
    }
    struct Case {
        int last;    // bytes of the third line after two of 4000
        bool error;
    };
    const Case cases[] = {{190, false}, {191, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        const std::string block(4000, 'x');
        ScriptRun run;
        ASSERT_TRUE(run.run("SYSTEM_START:\n    > " + block + "\n    > " + block + "\n    > " + std::string(c.last, 'y') +
                            "\n    EXIT\n"))
            << run.report();
        EXPECT_EQ(run.hasError(102000), c.error) << run.report();
        EXPECT_EQ(run.exitReached, !c.error);
        EXPECT_EQ(run.engine->runtime.text.textLength, c.error ? 8000u : 8190u);
    }
}

}  // namespace
