// CG_LAYER, CG_DELETE and CG_INFO through scripts: defaults, operators and clamps, the stored GPU
// values, names kept at their full length, every error of the commands, deleting plain layers and
// layer sets, and the child queries at and beyond the ends of the child list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objectTree.h"
#include "gfx/layers.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;

// Checks CG_LAYER, CG_DELETE and CG_INFO by running small scripts through ScriptRun, then reading
// the script's global variables or the records left in the CG tree. Most tests build one script,
// require that it reaches EXIT, and compare each queried value with a number traced from the
// commands above it. The error test instead expects the script to stop before EXIT with a given
// error number. The record helper looks a path up under the CG tree root and returns the node's
// payload, and later tests use it to inspect fields that CG_INFO does not report. The last test
// calls gfx::attachWindowRoot directly on nodes the script made.
gfx::CgObject* record(const ScriptRun& run, const char* path, bool set = false) {
    // The set flag picks a group lookup instead of a leaf lookup, because a plain layer and a
    // layer set can carry the same name, as bg and bg/ do in the deletion test.
    return gfx::cgPayload(core::findObject(run.engine->trees.roots[core::CG_TREE], path,
                                           set ? core::FIND_GROUP : core::FIND_LEAF));
}

// Each case is one script line that must stop the game with its error number.
TEST(LayerCommands, ErrorsOfTheLayerCommands) {
    // A case's line may hold a newline and an indent, so one case can create a layer set before
    // the command that must fail.
    struct Case {
        const char* line;
        int error;
    };
    // Both 101280 cases give a layer set something only a plain layer takes: a file, or another
    // layer's shared record.
    const Case cases[] = {
        {"CG_LAYER name=\"ghost\" x=1", 101230},                     // missing layer, no file
        {"CG_LAYER name=\"a\" file=\"none\"", 100240},                // no priority known
        {"CG_LAYER name=\"a\" number=1 shareWith=\"nobody\"", 101250},
        {"CG_LAYER name=\"s/\" file=\"none\" priority=1", 101280},    // a file for a layer set
        {"CG_LAYER name=\"s/\" shareWith=\"W0\" priority=1", 101280},
        {"CG_LAYER name=\"a\" priority=1 file=\"\" width=4", 100243},  // re-framing needs both sizes
        {"CG_LAYER name=\"p/\" width=4 height=4 priority=1\n    CG_INFO name=\"p/\" result=v imageColor pointX=1",
         101295},
        {"CG_LAYER name=\"p/\" width=4 height=4 priority=1\n    CG_INFO name=\"p/\" result=v windowColor=4", 101000},
        {"CG_LAYER name=\"p/\" width=4 height=4 priority=1\n    CG_INFO name=\"p/\" result=v windowColor=-1", 101000},
    };
    // Each case gets a fresh ScriptRun, so no layer made by one case is seen by the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptRun run;
        // The line is indented under SYSTEM_START and followed by EXIT, and v is declared because
        // several cases name it as a result. run() must still succeed when the script stops on an
        // error; the stop itself is checked below.
        ASSERT_TRUE(run.run(std::string("global int v = 0\nSYSTEM_START:\n    ") + c.line + "\n    EXIT\n")) << run.report();
        // EXIT not being reached shows the error stopped the script at that line.
        EXPECT_FALSE(run.exitReached);
        EXPECT_TRUE(run.hasError(c.error)) << run.report();
    }
}

// Window numbers 0 and 3 are the ends of the accepted range.
TEST(LayerCommands, WindowNumbersZeroToThree) {
    ScriptRun run;
    // Both queries read the pixel at (0, 0) through a window number, so only the window number
    // differs between them.
    ASSERT_TRUE(run.run("global int v[2] = 0\nSYSTEM_START:\n"
                        "    CG_LAYER name=\"p/\" width=4 height=4 priority=1\n"
                        "    CG_INFO name=\"p/\" result=v[0] windowColor=0 pointX=0 pointY=0\n"
                        "    CG_INFO name=\"p/\" result=v[1] windowColor=3 pointX=0 pointY=0\n"
                        "    EXIT\n"))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("v", 0), 0);      // p is at (0, 0): its pixel is 0
    // -1 is the value CG_INFO gives for a point outside any layer.
    EXPECT_EQ(run.intVariable("v", 1), -1);     // window 3 does not exist: outside
}

// A missing plain layer without a file is ignored when runtime parameter 1 is 0.
TEST(LayerCommands, MissingLayerIgnoredWhenAsked) {
    ScriptRun run;
    // With this parameter at 0, the line that raised 101230 in the error test runs without
    // stopping the game.
    ASSERT_TRUE(run.run("SYSTEM_START:\n    SYSTEM_PARAM_SET default1=0\n    CG_LAYER name=\"ghost\" x=1\n    EXIT\n"))
        << run.report();
    EXPECT_TRUE(run.exitReached) << run.report();
    // The ignored command also creates nothing.
    EXPECT_EQ(record(run, "W0/ghost"), nullptr);
}

// Defaults, operators, clamps and the stored values of every argument group.
TEST(LayerCommands, PropertiesAndTheirDefaults) {
    ScriptRun run;
    // bg with number=3 makes the record bg.3 with priority 3. Later lines mix plain assignment
    // with the +=, -= and *= operators, so each stored value below comes from a default or an
    // earlier line plus that operator, then a clamp.
    ASSERT_TRUE(run.run("global int v[16] = 0\nglobal str mask = \"\"\nglobal str partner = \"\"\n"
                        "SYSTEM_START:\n"
                        "    CG_LAYER name=\"bg\" number=3 file=\"\"\n"           // priority from the number
                        "    CG_LAYER name=\"bg.3\" opacity=200\n"
                        "    CG_LAYER name=\"bg.3\" opacity+=100\n"              // clamped to 256
                        "    CG_LAYER name=\"bg.3\" x=10 y=-7\n"
                        "    CG_LAYER name=\"bg.3\" xHundredths=1050 yHundredths+=-50\n"
                        "    CG_LAYER name=\"bg.3\" tone=0xFFFFFF saturation=100\n"
                        "    CG_LAYER name=\"bg.3\" tone+=0x2000000\n"                // clamped
                        "    CG_LAYER name=\"bg.3\" saturation-=200\n"                // clamped to 0
                        "    CG_LAYER name=\"bg.3\" mask=\"m\" maskNumber=2 maskProgress=200 maskSoftness=64\n"
                        "    CG_LAYER name=\"bg.3\" maskProgress+=100 blendMode=18 visible=0\n"
                        "    CG_LAYER name=\"bg.3\" scaleX=5000 scaleY*=3 rotationCenterX=4 rotationCenterY=5\n"
                        "    CG_LAYER name=\"bg.3\" rotation1=12.5 rotation2=3\n"
                        "    CG_LAYER name=\"bg.3\" rotation2+=1.5\n"
                        "    CG_LAYER name=\"bg.3\" userValue1=11 userValue2=12 userValue3=13 userValue4=14 userValue5=15\n"
                        "    CG_LAYER name=\"bg.3\" gpuSaturation=200 gpuTone=0x123456 storedByte=258\n"
                        "    CG_LAYER name=\"bg.3\" crossFadePartner=\"other\" crossFadeRatio=77 reuseBuffer=1\n"
                        "    CG_LAYER name=\"bg.3\" gpuTarget=1 gpuSaturation+=100\n"
                        "    CG_INFO name=\"bg.3\" result=v[0] priority\n"
                        "    CG_INFO name=\"bg.3\" result=v[1] opacity\n"
                        "    CG_INFO name=\"bg.3\" result=v[2] x\n"
                        "    CG_INFO name=\"bg.3\" result=v[3] y\n"
                        "    CG_INFO name=\"bg.3\" result=v[4] maskProgress\n"
                        "    CG_INFO name=\"bg.3\" result=v[5] maskSoftness\n"
                        "    CG_INFO name=\"bg.3\" result=v[6] blendMode\n"
                        "    CG_INFO name=\"bg.3\" result=v[7] visible\n"
                        "    CG_INFO name=\"bg.3\" result=v[8] scaleY\n"
                        "    CG_INFO name=\"bg.3\" result=v[9] userValue1\n"
                        "    CG_INFO name=\"bg.3\" result=v[10] userValue5\n"
                        "    CG_INFO name=\"bg.3\" result=v[11] exists\n"
                        "    CG_INFO name=\"bg.3\" result=v[12] width\n"
                        "    CG_INFO name=\"bg.3\" result=v[13] contentKind\n"
                        "    CG_INFO name=\"bg.3\" result=v[14]\n"             // no selector
                        "    CG_INFO name=\"bg.3\" result=mask mask\n"
                        "    EXIT\n"))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    // Traced: opacity 200 + 100 = 300 clamps to 256, and maskProgress does the same. scaleY *= 3
    // gives 30000, so its starting value is 10000. visible=0 reads 0. file="" leaves width 1.
    // contentKind and a query with no selector both read 0.
    const int64_t expected[15] = {3, 256, 10, -7, 256, 64, 18, 0, 30000, 11, 15, 1, 1, 0, 0};
    for (int k = 0; k < 15; k++) EXPECT_EQ(run.intVariable("v", k), expected[k]) << "v[" << k << "]";
    // A mask name is read back with its number appended after a dot: mask m with maskNumber 2
    // gives m.2.
    EXPECT_EQ(run.textVariable("mask"), "m.2");
    const gfx::CgObject* r = record(run, "W0/bg.3");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->xHundredths, 1050);
    EXPECT_EQ(r->yHundredths, -750);          // y = -7 gave -700, then += -50
    // 0xFFFFFF + 0x2000000 = 0x20FFFFFF, which the clamp cuts to 0x1000000.
    EXPECT_EQ(r->tone, 0x1000000u);
    // 100 - 200 = -100 is clamped to 0, not stored negative.
    EXPECT_EQ(r->saturation, 0u);
    EXPECT_EQ(r->rotationAngle1, 12.5f);
    // rotation2=3 then += 1.5 gives 4.5; real operands are kept without rounding.
    EXPECT_EQ(r->rotationAngle2, 4.5f);
    EXPECT_EQ(r->rotationCenterX, 4);
    EXPECT_EQ(r->userValue2, 12);
    EXPECT_EQ(r->userValue3, 13);
    EXPECT_EQ(r->userValue4, 14);
    // 200 + 100 = 300 clamps to 256, the same upper bound as opacity.
    EXPECT_EQ(r->gpuSaturation, 256u);
    EXPECT_EQ(r->gpuTone, 0x123456u);
    // 258 is stored as 2, its low byte (258 - 256).
    EXPECT_EQ(r->storedByte, 2);
    EXPECT_EQ(r->crossFadePartnerName, "other");
    EXPECT_EQ(r->crossFadeRatio, 77);
    EXPECT_EQ(r->reuseBuffer, 1);
    // gpuTarget=1 makes the engine point at this layer's node as its GPU target.
    EXPECT_EQ(run.engine->gfx.gpuTargetLayer, core::findObject(run.engine->trees.roots[core::CG_TREE], "W0/bg.3",
                                                               core::FIND_LEAF));
}

// Names of masks and cross-fade partners are kept whole, up to the longest text a script gives.
TEST(LayerCommands, LongNamesAreKeptWhole) {
    ScriptRun run;
    // The loop builds a 4000-character name. The partner is an expression, name plus xyz, so it is
    // 4003 characters long.
    ASSERT_TRUE(run.run("global str name = \"\"\nglobal str back = \"\"\nglobal int i = 0\nSYSTEM_START:\n"
                        "    loop 4000\n        name += \"m\"\n    endloop\n"
                        "    CG_LAYER name=\"a\" priority=1 file=\"\" mask=name crossFadePartner=name + \"xyz\"\n"
                        "    CG_INFO name=\"a\" result=back mask\n"
                        "    EXIT\n"))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    // The mask comes back whole and without a dot suffix, since no maskNumber was given.
    EXPECT_EQ(run.textVariable("back"), std::string(4000, 'm'));
    const gfx::CgObject* r = record(run, "W0/a");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->crossFadePartnerName, std::string(4000, 'm') + "xyz");
}

// Layer sets: a negative size is stored as 0 (a group), a size given later makes a buffer; the
// child queries count from the front, and a position outside the children gives "" or 0.
TEST(LayerCommands, LayerSetsAndTheirChildren) {
    ScriptRun run;
    // g/ is made with width -5, which is stored as 0. Its children get priorities 1, 2 and 3, and
    // positions count from the highest priority, so c is 1, b is 2 and a is 3. findChild returns
    // the position of the first match from the front, or from the given position, and 0 when
    // nothing matches or no criteria are given.
    ASSERT_TRUE(run.run("global int v[12] = 0\nglobal str s[3] = \"\"\nSYSTEM_START:\n"
                        "    CG_LAYER name=\"g/\" width=-5 height=3 priority=2\n"
                        "    CG_INFO name=\"g/\" result=v[0] width\n"
                        "    CG_LAYER name=\"g/a\" priority=1 file=\"\" userValue1=7\n"
                        "    CG_LAYER name=\"g/b\" priority=2 file=\"\" userValue1=7 userValue2=1\n"
                        "    CG_LAYER name=\"g/c/\" priority=3 width=2 height=2\n"
                        "    CG_INFO name=\"g/\" result=v[1] childCount\n"
                        "    CG_INFO name=\"g/\" result=s[0] childName position=1\n"     // the front-most: c
                        "    CG_INFO name=\"g/\" result=s[1] childName position=3\n"     // the back-most: a
                        "    CG_INFO name=\"g/\" result=s[2] childName position=4\n"     // beyond: ""
                        "    CG_INFO name=\"g/\" result=v[2] childIsSet position=1\n"
                        "    CG_INFO name=\"g/\" result=v[3] childIsSet position=0\n"
                        "    CG_INFO name=\"g/\" result=v[4] findChild userValue1=7\n"     // b at 2
                        "    CG_INFO name=\"g/\" result=v[5] findChild userValue1=7 position=3\n"   // a at 3
                        "    CG_INFO name=\"g/\" result=v[6] findChild userValue1=7 userValue2=0\n"  // a
                        "    CG_INFO name=\"g/\" result=v[7] findChild userValue1=8\n"
                        "    CG_INFO name=\"g/\" result=v[8] findChild\n"
                        "    CG_LAYER name=\"g/\" width=6 height=4\n"
                        "    CG_INFO name=\"g/\" result=v[9] width\n"
                        "    CG_INFO name=\"g/\" result=v[10] height\n"
                        "    CG_INFO name=\"g/\" result=v[11] userValue1\n"       // 26 alone reads the value
                        "    EXIT\n"))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    // Traced: width 0; three children; c is a set, position 0 is outside. userValue1=7 first
    // matches b at 2. Starting at 3 finds a. Adding userValue2=0 skips b, whose userValue2 is 1,
    // and finds a at 3. The later width 6 and height 4 are stored, and g/'s own userValue1 stays
    // 0.
    const int64_t expected[12] = {0, 3, 1, 0, 2, 3, 3, 0, 0, 6, 4, 0};
    for (int k = 0; k < 12; k++) EXPECT_EQ(run.intVariable("v", k), expected[k]) << "v[" << k << "]";
    EXPECT_EQ(run.textVariable("s", 0), "c");
    EXPECT_EQ(run.textVariable("s", 1), "a");
    EXPECT_EQ(run.textVariable("s", 2), "");
}

// A missing object gives 0, 0.0 or "" by the variable's type.
TEST(LayerCommands, InfoOnAMissingObject) {
    ScriptRun run;
    // The variables start non-zero so that the reset to 0, 0.0 or "" is visible.
    ASSERT_TRUE(run.run("global int n = 5\nglobal real r = 2.5\nglobal str s = \"x\"\nSYSTEM_START:\n"
                        "    CG_INFO name=\"ghost\" result=n exists\n"
                        "    CG_INFO name=\"ghost\" result=r x\n"
                        "    CG_INFO name=\"ghost\" result=s mask\n"
                        "    EXIT\n"))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("n"), 0);
    EXPECT_EQ(run.realVariable("r"), 0.0);
    EXPECT_EQ(run.textVariable("s"), "");
}

// Deleting bg/ removes the set and all it holds; deleting a plain name removes that node only; a
// missing name is no error.
TEST(LayerCommands, DeletingLayersAndSets) {
    ScriptRun run;
    // A set bg/ with nested children and a plain layer bg exist side by side, so CG_DELETE has to
    // tell them apart by the trailing slash.
    ASSERT_TRUE(run.run("global int v[4] = 0\nSYSTEM_START:\n"
                        "    CG_LAYER name=\"bg/\" width=4 height=4 priority=1\n"
                        "    CG_LAYER name=\"bg/a\" priority=1 file=\"\"\n"
                        "    CG_LAYER name=\"bg/b/\" priority=2 width=2 height=2\n"
                        "    CG_LAYER name=\"bg/b/c\" priority=1 file=\"\"\n"
                        "    CG_LAYER name=\"bg\" priority=5 file=\"\"\n"        // a plain layer of the same name
                        "    CG_DELETE name=\"bg\"\n"
                        "    CG_INFO name=\"bg\" result=v[0] exists\n"
                        "    CG_INFO name=\"bg/\" result=v[1] exists\n"
                        "    CG_DELETE name=\"bg/\"\n"
                        "    CG_INFO name=\"bg/\" result=v[2] exists\n"
                        "    CG_DELETE name=\"nothing\"\n"
                        "    v[3] = 1\n"
                        "    EXIT\n"))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    // The plain bg is gone while the set of the same name is still there.
    EXPECT_EQ(run.intVariable("v", 0), 0);
    EXPECT_EQ(run.intVariable("v", 1), 1);
    EXPECT_EQ(run.intVariable("v", 2), 0);
    // v[3] = 1 runs only if deleting a missing name did not stop the script.
    EXPECT_EQ(run.intVariable("v", 3), 1);
    // The grandchild bg/b/c went with its set.
    EXPECT_EQ(record(run, "W0/bg/b/c"), nullptr);
}

// Shared records: the sharing layer shows the other's image and outlives it.
TEST(LayerCommands, SharingARecord) {
    ScriptRun run;
    // b takes a's record through shareWith, so b reports the userValue3 set on a.
    ASSERT_TRUE(run.run("global int v[3] = 0\nSYSTEM_START:\n"
                        "    CG_LAYER name=\"a\" priority=1 file=\"\" userValue3=9\n"
                        "    CG_LAYER name=\"b\" priority=2 shareWith=\"a\"\n"
                        "    CG_INFO name=\"b\" result=v[0] userValue3\n"
                        "    CG_DELETE name=\"a\"\n"
                        "    CG_INFO name=\"b\" result=v[1] userValue3\n"
                        "    CG_INFO name=\"a\" result=v[2] exists\n"
                        "    EXIT\n"))
        << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    EXPECT_EQ(run.intVariable("v", 0), 9);
    // b keeps the record's values after a is deleted.
    EXPECT_EQ(run.intVariable("v", 1), 9);
    EXPECT_EQ(run.intVariable("v", 2), 0);
    const gfx::CgObject* b = record(run, "W0/b");
    ASSERT_NE(b, nullptr);
    // After a is deleted, the count on b's record reads 1.
    EXPECT_EQ(b->shareCount, 1u);
}

// Attaching a set whose width or height is 0 (or was given negative) fails; 1 x 1 works.
TEST(LayerCommands, AttachingAGroupToAWindowFails) {
    ScriptRun run;
    // width -1 stores g/ with width 0. The one-frame wait lets the run pass a frame before the
    // direct attach calls below.
    ASSERT_TRUE(run.run("SYSTEM_START:\n"
                        "    CG_LAYER name=\"one/\" width=1 height=1 priority=1\n"
                        "    CG_LAYER name=\"g/\" width=-1 height=5 priority=1\n"
                        "    WAIT frames=1\n    EXIT\n", testsupport::withFrames(3)))
        << run.report();
    // The nodes are looked up as groups under their names without the trailing slash.
    core::ObjectNode* one = core::findObject(run.engine->trees.roots[core::CG_TREE], "W0/one", core::FIND_GROUP);
    core::ObjectNode* g = core::findObject(run.engine->trees.roots[core::CG_TREE], "W0/g", core::FIND_GROUP);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(g, nullptr);
    // The flag is cleared first, so the checks below see only what attachWindowRoot does.
    run.engine->host.stopRequested = false;
    EXPECT_EQ(gfx::attachWindowRoot(1, one), 0);
    EXPECT_EQ(run.engine->host.windows[1].rootCg, one);
    EXPECT_FALSE(run.engine->host.stopRequested);
    // Attaching the zero-width set returns -1, leaves window 1 with no root at all, even though
    // one was attached before, and requests a stop.
    EXPECT_EQ(gfx::attachWindowRoot(1, g), -1);
    EXPECT_EQ(run.engine->host.windows[1].rootCg, nullptr);
    // The failed attach also clears one's window-root flag, set by the successful attach.
    EXPECT_EQ(gfx::cgPayload(one)->isWindowRoot, 0);
    EXPECT_TRUE(run.engine->host.stopRequested);
}

}  // namespace
