// DATA_SAVE, DATA_LOAD and DATA_BLOCKS_CLEAR in whole scripts run headless: the file layout after
// replacing and appending records, the name rules, memory slots and their archive, group blocks
// that resume the task in the next frame, CG blocks restored pixel for pixel, and a save whose
// write fails half way leaving the old file as it was.
#include <gtest/gtest.h>
#include <linux/limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "gfx/cgBuffer.h"
#include "gfx/layers.h"
#include "persist/saveLocal.h"
#include "persist/saveTestSupport.h"
#include "support/scriptHarness.h"

namespace {

using savetest::Bytes;
using savetest::getU32;
using savetest::RecordSpan;
using testsupport::ScriptRun;

// Copies the bytes of save/<name> under the run's directory into a vector, so header and table
// fields can be read at fixed offsets with getU32.
Bytes fileBytes(const ScriptRun& run, const std::string& name) {
    const std::string text = testsupport::readFile(run.dir.file("save/" + name));
    return Bytes(text.begin(), text.end());
}

// Fails unless the script ran and reached EXIT. An ASSERT inside a helper only returns from the
// helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void runToExit(ScriptRun& run, const std::string& source, const testsupport::ScriptRunOptions& options = {}) {
    ASSERT_TRUE(run.run(source, options)) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
}

TEST(SaveCommands, RecordsReplacedInPlaceThenAppended) {
    ScriptRun run;
    // Blocks 1 and 3 are written first. Blocks 2 and 3 are then prepared and written again, so
    // block 3 is replaced where it already sits and block 2 is added after it.
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "global int a = 11\nglobal int b = 22\nglobal int c = 33\nglobal int x = 0\nglobal int y = 0\nglobal int z = 0\n"
        "SYSTEM_START:\n"
        "    DATA_SAVE block=1 variable=a\n"
        "    DATA_SAVE block=3 variable=c\n"
        "    DATA_SAVE file=\"s\"\n"
        "    DATA_SAVE block=2 variable=b\n"
        "    DATA_SAVE block=3 variable=a\n"
        "    DATA_SAVE file=\"s\"\n"
        "    DATA_LOAD file=\"s\" block=1 variable=x\n"
        "    DATA_LOAD file=\"s\" block=2 variable=y\n"
        "    DATA_LOAD file=\"s\" block=3 variable=z\n"
        "    EXIT\n"));
    const Bytes f = fileBytes(run, "s.sd");
    // The records start after a 16-byte header and a table of 1024 four-byte offsets: 16 + 4 ×
    // 1024 = 4112, so a file with any record is at least this long.
    ASSERT_GE(f.size(), 4112u);
    // The first four bytes are the magic text, and the u32 at offset 4 is the version field.
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "ZTSD");
    EXPECT_EQ(getU32(f, 4), 480u);
    EXPECT_EQ(getU32(f, 8), 3u);                  // record count
    // The u32 at offset 12 is the table's entry count, which matches the 1024 blocks the table can
    // name.
    EXPECT_EQ(getU32(f, 12), 1024u);
    // walkRecords lists the records in the order they lie in the file, so the indexes below check
    // position and not just presence.
    const std::vector<RecordSpan> records = savetest::walkRecords(f);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].block, 1u);
    EXPECT_EQ(records[1].block, 3u);              // replaced where it was
    EXPECT_EQ(records[2].block, 2u);              // the new one after
    // The last record ends exactly at the end of the file, so the rewrite left no stale bytes
    // after it.
    EXPECT_EQ(records[2].offset + records[2].length, f.size());
    // The table entry for block b sits at 16 + 4 × (b − 1); for block 3 that is byte 24, and it
    // must hold that record's offset.
    for (const RecordSpan& r : records) EXPECT_EQ(getU32(f, 16 + 4 * (r.block - 1)), r.offset) << r.block;
    // Unused blocks keep a zero offset. ASSERT stops at the first wrong entry rather than printing
    // up to 1021 failures.
    for (uint32_t b = 4; b <= 1024; b++) ASSERT_EQ(getU32(f, 16 + 4 * (b - 1)), 0u) << b;
    EXPECT_EQ(run.intVariable("x"), 11);
    EXPECT_EQ(run.intVariable("y"), 22);
    EXPECT_EQ(run.intVariable("z"), 11);          // block 3 now holds a
}

TEST(SaveCommands, NewBlocksAreAppendedToAnExistingFile) {
    ScriptRun run;
    // The first line prepares and writes block 7 in one step. Blocks 1024 and 2 are then prepared
    // in that order and written together.
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "global int a = 1\nglobal real r = 2.5\nglobal str t[2] = \"text\"\n"
        "SYSTEM_START:\n"
        "    DATA_SAVE block=7 variable=a file=\"s\"\n"
        "    DATA_SAVE block=1024 variable=r\n"
        "    DATA_SAVE block=2 variable=t[]\n"
        "    DATA_SAVE file=\"s\"\n"
        "    EXIT\n"));
    const Bytes f = fileBytes(run, "s.sd");
    const std::vector<RecordSpan> records = savetest::walkRecords(f);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(getU32(f, 8), 3u);
    const uint32_t order[] = {7, 2, 1024};        // the old record, then the new ones in block order
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(records[i].block, order[i]);
        EXPECT_EQ(getU32(f, 16 + 4 * (records[i].block - 1)), records[i].offset);
    }
    // The appended records still end the file with nothing after them.
    EXPECT_EQ(records[2].offset + records[2].length, f.size());
}

TEST(SaveCommands, SameBlockTwiceBeforeWritingAndClearing) {
    ScriptRun twice;
    // The same block is prepared twice with no write in between.
    ASSERT_TRUE(twice.run("global int a = 1\nSYSTEM_START:\n    DATA_SAVE block=5 variable=a\n"
                          "    DATA_SAVE block=5 variable=a\n    EXIT\n")) << twice.report();
    // The second preparation is refused with 102170 and the script stops, so EXIT is never
    // reached.
    EXPECT_TRUE(twice.hasError(102170)) << twice.report();
    EXPECT_FALSE(twice.exitReached);

    ScriptRun cleared;                            // DATA_BLOCKS_CLEAR drops it: prepared again, nothing written
    ASSERT_NO_FATAL_FAILURE(runToExit(cleared, "global int a = 1\nSYSTEM_START:\n    DATA_SAVE block=5 variable=a\n"
                                               "    DATA_BLOCKS_CLEAR\n    DATA_SAVE block=6 variable=a\n"
                                               "    DATA_SAVE block=5 variable=a\n    DATA_SAVE file=\"c\"\n    EXIT\n"));
    const std::vector<RecordSpan> records = savetest::walkRecords(fileBytes(cleared, "c.sd"));
    // Only two records exist: the first preparation of block 5 was dropped by the clear, so
    // preparing it again is not a duplicate.
    ASSERT_EQ(records.size(), 2u);
    // Block 5 comes first although block 6 was prepared earlier, because new records are written
    // in block order.
    EXPECT_EQ(records[0].block, 5u);
    EXPECT_EQ(records[1].block, 6u);
}

TEST(SaveCommands, FileNameRules) {
    // 32 bytes is the longest accepted name, and one more byte is refused.
    const std::string name32(32, 'n'), name33(33, 'n');
    const struct {
        std::string given;
        std::string file;                         // the file made in save/, empty when refused
        // The error number the run must report, or 0 when the name is accepted.
        int error;
    } cases[] = {
        {"a", "a.sd", 0},
        {"Slot01", "slot01.sd", 0},               // lowercased
        {"b.sd", "b.sd", 0},
        {"C.SD", "c.sd", 0},                      // the suffix in any case is kept
        {"d.Sd", "d.sd", 0},
        {"e.sdx", "e.sdx.sd", 0},
        {name32, name32 + ".sd", 0},              // 32 bytes: allowed
        {name33, "", 102160},                     // 33 bytes: refused
        {"dir/a", "", 102150},
        {"dir\\\\a", "", 102150},
        {"../a", "", 102150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // Each case gets a fresh run and folder, so files from an earlier case cannot satisfy a
        // later one.
        ScriptRun run;
        ASSERT_TRUE(run.run("global int a = 4\nSYSTEM_START:\n    DATA_SAVE block=1 variable=a file=\"" + c.given +
                            "\"\n    EXIT\n"))
            << run.report();
        if (c.error) {
            EXPECT_TRUE(run.hasError(c.error)) << run.report();
            std::vector<std::string> names;
            platform::listDirectory(run.dir.file("save"), names);
            // A refused name leaves the save folder empty, with neither the file nor any temporary
            // file.
            EXPECT_TRUE(names.empty());
        } else {
            EXPECT_TRUE(run.exitReached) << run.report();
            // An accepted name yields exactly one record under the lowercased name, with ".sd"
            // added unless the name already ends in it.
            EXPECT_EQ(savetest::walkRecords(fileBytes(run, c.file)).size(), 1u);
        }
    }
}

TEST(SaveCommands, GroupBlockRestoresTheSelectedVariablesAndResumesNextFrame) {
    ScriptRun run;
    // int variables of classes 1 and 2 are requested, but only class 2 is kept. Every group
    // variable is then zeroed or changed so that only a real restore can bring back the saved
    // values.
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "global int g1 = 5 class 2\nglobal int g2[3] = 7 class 2\nglobal int other = 1 class 1\n"
        "global real gr = 1.5 class 2\nglobal int before = 0\nglobal int after = 0\n"
        "SYSTEM_START:\n"
        "    DATA_SAVE block=1 intScope1 intScope2 file=\"g\"\n"   // the highest scope: 2
        "    g1 = 0\n    g2[] = 0\n    g2[2] = 9\n    other = 0\n    gr = 0.0\n"
        "    before = $frameCounter\n"
        "    DATA_LOAD file=\"g\" block=1\n"
        "    after = $frameCounter\n"
        "    EXIT\n"));
    EXPECT_EQ(run.intVariable("g1"), 5);
    // The whole g2 array comes back, including element 2, which was set to 9 after the save.
    for (int i = 0; i < 3; i++) EXPECT_EQ(run.intVariable("g2", i), 7) << i;
    EXPECT_EQ(run.intVariable("other"), 0);       // scope 1 was not in the group
    EXPECT_EQ(run.realVariable("gr"), 0.0);       // nor were reals
    // Loading a group block yields the task, so the line after DATA_LOAD runs one frame later and
    // after equals before + 1.
    EXPECT_EQ(run.intVariable("after"), run.intVariable("before") + 1);

    ScriptRun types;                              // the highest type: strings of scope 1
    ASSERT_NO_FATAL_FAILURE(runToExit(types,
        "global int i = 5\nglobal str s = \"kept\"\n"
        "SYSTEM_START:\n    DATA_SAVE block=1 intScope1 strScope1 file=\"g\"\n"
        "    i = 0\n    s = \"\"\n    DATA_LOAD file=\"g\" block=1\n    EXIT\n"));
    // With both int and str flags given, only the texts were saved, so i keeps the 0 it was set to
    // after the save.
    EXPECT_EQ(types.intVariable("i"), 0);
    EXPECT_EQ(types.textVariable("s"), "kept");
}

TEST(SaveCommands, ElementAndWholeRecordsRoundTrip) {
    ScriptRun run;
    // Whole arrays, single elements, a real and a system text are saved to slot 3 and each is
    // loaded back into a separate variable.
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "global int grid[2, 3] = 0\nglobal str names[3] = \"\"\nglobal real r = 0.25\nglobal int copy[2, 3] = 0\n"
        "global str back[3] = \"\"\nglobal int one = 0\nglobal real rr = 0.0\nglobal str word = \"\"\n"
        "global str folder = \"\"\n"
        "SYSTEM_START:\n"
        "    grid[1, 2] = 42\n    grid[0, 1] = -7\n    names[0] = \"あい\"\n    names[2] = \"z\"\n"
        "    DATA_SAVE block=1 variable=grid[]\n    DATA_SAVE block=2 variable=names[]\n"
        "    DATA_SAVE block=3 variable=grid[1, 2]\n    DATA_SAVE block=4 variable=r\n"
        "    DATA_SAVE block=5 variable=names[2]\n    DATA_SAVE block=6 variable=$saveFolder\n    DATA_SAVE slot=3\n"
        "    DATA_LOAD slot=3 block=1 variable=copy[]\n    DATA_LOAD slot=3 block=2 variable=back[]\n"
        "    DATA_LOAD slot=3 block=3 variable=one\n    DATA_LOAD slot=3 block=4 variable=rr\n"
        "    DATA_LOAD slot=3 block=5 variable=word\n    DATA_LOAD slot=3 block=6 variable=folder\n"
        "    EXIT\n"));
    // grid and copy share the 2 × 3 shape. Index 5 is grid[1, 2] in row-major order (1 × 3 + 2 =
    // 5), which holds 42.
    for (int i = 0; i < 6; i++) EXPECT_EQ(run.intVariable("copy", i), run.intVariable("grid", i)) << i;
    EXPECT_EQ(run.intVariable("copy", 5), 42);
    // The multibyte text round trips byte for byte.
    EXPECT_EQ(run.textVariable("back", 0), run.textVariable("names", 0));
    // names[1] was never set, so it loads as an empty text.
    EXPECT_EQ(run.textVariable("back", 1), "");
    EXPECT_EQ(run.textVariable("back", 2), "z");
    // A record of one element loads into a plain variable.
    EXPECT_EQ(run.intVariable("one"), 42);
    EXPECT_EQ(run.realVariable("rr"), 0.25);
    EXPECT_EQ(run.textVariable("word"), "z");                 // a text element
    EXPECT_EQ(run.textVariable("folder"), "save\\");         // a system text, brought up to date
}

TEST(SaveCommands, SlotArchiveKeepsEmptySlotsEmpty) {
    ScriptRun run;
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "global int a = 3\nglobal int b = 0\n"
        "SYSTEM_START:\n"
        "    DATA_SAVE block=1 variable=a slot=0\n"
        "    DATA_SAVE block=1 variable=a slot=499\n"
        "    DATA_SAVE block=1 variable=a slot=500\n"   // not archived
        "    DATA_SAVE slot=99999\n"
        "    DATA_SAVE file=\"arc\"\n"
        "    a = 8\n    DATA_SAVE block=1 variable=a slot=0\n    DATA_SAVE block=1 variable=a slot=5\n"
        "    DATA_SAVE block=1 variable=a slot=500\n"
        "    DATA_LOAD file=\"arc\" block=1024\n"
        "    DATA_LOAD slot=0 block=1 variable=b\n"
        "    EXIT\n"));
    EXPECT_EQ(run.intVariable("b"), 3);           // slot 0 back as archived
    // slot 5 was empty when archived: empty again; slot 500 kept its newer contents
    ScriptRun probe;
    // A second run checks slot 5 alone: it is filled only after the archive was made, then the
    // archive load empties it again.
    ASSERT_TRUE(probe.run("global int a = 3\nglobal int b = 0\nSYSTEM_START:\n"
                          "    DATA_SAVE block=1 variable=a slot=0\n    DATA_SAVE slot=99999\n"
                          "    DATA_SAVE file=\"arc\"\n    DATA_SAVE block=1 variable=a slot=5\n"
                          "    DATA_LOAD file=\"arc\" block=1024\n    DATA_LOAD slot=5 block=1 variable=b\n    EXIT\n"))
        << probe.report();
    EXPECT_TRUE(probe.hasError(102110)) << probe.report();   // nothing in slot 5
}

TEST(SaveCommands, SlotAndBlockBounds) {
    // Slots 0 to 500 and blocks 1 to 1024 are accepted. Slot 99999 is accepted only by DATA_SAVE
    // without a block, and DATA_LOAD refuses it.
    const struct {
        const char* line;
        int error;                                // 0: accepted
    } cases[] = {
        {"DATA_SAVE block=1 variable=a slot=0", 0},
        {"DATA_SAVE block=1 variable=a slot=500", 0},
        {"DATA_SAVE block=1 variable=a slot=-1", 101000},
        {"DATA_SAVE block=1 variable=a slot=501", 101000},
        {"DATA_SAVE slot=99999", 0},
        {"DATA_SAVE slot=99998", 101000},
        {"DATA_LOAD block=1 variable=a slot=-1", 101000},
        {"DATA_LOAD block=1 variable=a slot=501", 101000},
        {"DATA_LOAD block=1 variable=a slot=99999", 101000},
        {"DATA_SAVE block=1 variable=a", 0},
        {"DATA_SAVE block=1024 variable=a", 0},
        {"DATA_SAVE block=0 variable=a", 101000},
        {"DATA_SAVE block=1025 variable=a", 101000},
        {"DATA_LOAD block=0 variable=a slot=0", 101000},
        {"DATA_LOAD block=1025 variable=a slot=0", 101000},
        {"DATA_LOAD block=1 variable=a file=\"none\"", 102100},   // no such file
        {"DATA_LOAD block=1 variable=a slot=4", 102110},         // an empty slot holds no block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh run per line, so an error from one case cannot leak into the next.
        ScriptRun run;
        ASSERT_TRUE(run.run(std::string("global int a = 1\nSYSTEM_START:\n    ") + c.line + "\n    EXIT\n")) << run.report();
        // A refused line must report its own number; an accepted line must reach EXIT.
        if (c.error) EXPECT_TRUE(run.hasError(c.error)) << run.report();
        else EXPECT_TRUE(run.exitReached) << run.report();
    }
}

TEST(SaveCommands, LongStringInAnArrayIsRefusedOnLoad) {
    // a text over 4,096 bytes cannot come from a variable; the file is made by hand
    const Bytes raw = savetest::rawStrings({3}, {"a", std::string(5000, 'x'), "c"});
    // The raw data is packed with snappyBlock under variable number 1000 and stored as block 1 of
    // a file image.
    const Bytes file = savetest::saveImage({{1, savetest::snappyBlock(1000, raw)}});
    ScriptRun run;
    testsupport::ScriptRunOptions options;
    // options.files places the image at save/long.sd before the script starts.
    options.files = {{"save/long.sd", std::string(file.begin(), file.end())}};
    ASSERT_TRUE(run.run("global str t[3] = \"old\"\nSYSTEM_START:\n    DATA_LOAD file=\"long\" block=1 variable=t[]\n"
                        "    EXIT\n", options))
        << run.report();
    // The refusal names the file on stderr together with the message text searched for on the next
    // line.
    EXPECT_NE(run.stderrText.find("long.sd"), std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find("不正セーブファイル"), std::string::npos) << run.stderrText;
    // All three elements keep "old", so nothing is stored, not even the valid first element.
    for (int i = 0; i < 3; i++) EXPECT_EQ(run.textVariable("t", i), "old") << i;

    // 4,096 bytes still load (stored as the variable's 4,095)
    const Bytes fits = savetest::saveImage({{1, savetest::snappyBlock(1000, savetest::rawStrings({3}, {"a", std::string(4096, 'x'), "c"}))}});
    ScriptRun ok;
    options.files = {{"save/long.sd", std::string(fits.begin(), fits.end())}};
    ASSERT_TRUE(ok.run("global str t[3] = \"old\"\nSYSTEM_START:\n    DATA_LOAD file=\"long\" block=1 variable=t[]\n"
                       "    EXIT\n", options))
        << ok.report();
    EXPECT_TRUE(ok.exitReached) << ok.report();
    EXPECT_EQ(ok.textVariable("t", 2), "c");
    // A 4096-byte text fits the file's limit but is cut to 4095 bytes when stored in the variable.
    EXPECT_EQ(ok.textVariable("t", 1).size(), 4095u);
}

// ---- a write that fails half way

constinit int failFd = -1;
// The errno the second write to the save file's temporary descriptor reports; each case sets it.
constinit int failErrno = ENOSPC;
// The write function in place before the hook; halfThenFull calls it for the bytes that do land.
long (*realWrite)(int, const void*, size_t) = nullptr;

// Writes into a temporary file of the save folder land half, then the disk is full.
long halfThenFull(int fd, const void* buffer, size_t size) {
    // The descriptor's path is read through /proc/self/fd, so only temporary files in the save
    // folder, whose paths contain "/save/.zethra-", are affected. Descriptors 0 to 2 pass through.
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (fd > 2 && n > 0 && std::string(target, n).find("/save/.zethra-") != std::string::npos) {
        // After this descriptor's first write, any later write to it fails with failErrno and
        // writes nothing.
        if (failFd == fd) {
            errno = failErrno;
            return -1;
        }
        // The first write to a matching descriptor writes only half its bytes; for example, 40,000
        // requested bytes land as 20,000. The descriptor is remembered so the next write fails.
        failFd = fd;
        return realWrite(fd, buffer, size / 2);
    }
    // Every other descriptor writes normally.
    return realWrite(fd, buffer, size);
}

TEST(SaveCommands, FailedWriteKeepsTheOldFileAndThePreparedBlocks) {
    const struct {
        int err;
        const char* text;                       // the message file's text for 0..36, else the system's own
    } cases[] = {
        {ENOSPC, "No space left on device"},
        {EDQUOT, "Disk quota exceeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptRun run;
        // The first run writes s.sd normally with the hook not yet installed, so there is an old
        // file to compare against.
        ASSERT_NO_FATAL_FAILURE(runToExit(run, "global int a = 1\nglobal int big[5000] = 3\n"
                                               "SYSTEM_START:\n    DATA_SAVE block=1 variable=a file=\"s\"\n    EXIT\n"));
        const Bytes before = fileBytes(run, "s.sd");
        ASSERT_FALSE(before.empty());
        realWrite = platform::sys.write;
        // From here the engine's writes go through halfThenFull until resetSysCalls restores the
        // real calls.
        platform::sys.write = halfThenFull;
        // failFd is reset so that, in each case, the first matching write of the new run is the
        // half one.
        failFd = -1;
        failErrno = c.err;
        // The same run object and folder are reused, so the save merges into the existing s.sd.
        ASSERT_TRUE(run.run("global int a = 1\nglobal int big[5000] = 3\nSYSTEM_START:\n"
                            "    a = 2\n    DATA_SAVE block=1 variable=big[] file=\"s\"\n    EXIT\n"))
            << run.report();
        platform::resetSysCalls();
        // The failed write is reported as 102140.
        EXPECT_TRUE(run.hasError(102140)) << run.report();
        // stderr carries the system's text for the injected errno.
        EXPECT_NE(run.stderrText.find(c.text), std::string::npos) << run.stderrText;
        // The old file is byte for byte as it was before the failed save.
        EXPECT_EQ(fileBytes(run, "s.sd"), before);
        std::vector<std::string> names;
        platform::listDirectory(run.dir.file("save"), names);
        EXPECT_EQ(names, std::vector<std::string>{"s.sd"});   // no temporary file left
        ASSERT_TRUE(run.engine->saves);
        EXPECT_FALSE(run.engine->saves->prepared[1].empty());   // still prepared for another try
    }
}

// ---- CG blocks

TEST(SaveCommands, CgSavedAndRestoredPixelForPixel) {
    const std::string image = testsupport::readFile(std::string(ZETHRA_SOURCE_DIR) + "/tests/gfx/fixtures/bmp-32-alpha.bmp");
    ASSERT_FALSE(image.empty());
    testsupport::ScriptRunOptions options;
    const std::string other = testsupport::readFile(std::string(ZETHRA_SOURCE_DIR) + "/tests/gfx/fixtures/bmp-24.bmp");
    // The images are placed in the game folder, and CG_LAYER file="pic" and file="other" load
    // them.
    options.files = {{"pic.bmp", image}, {"other.bmp", other}};
    ScriptRun run;
    // dst is first made from a different image, and DATA_LOAD then replaces it with pic's pixels.
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "global int v = 0\n"
        "SYSTEM_START:\n"
        "    CG_LAYER name=\"pic\" file=\"pic\" priority=1\n"
        "    CG_LAYER name=\"dst\" number=2 priority=7 file=\"other\"\n"
        "    DATA_SAVE block=1 cg=\"pic\" file=\"c\"\n"
        "    DATA_LOAD block=1 cg=\"dst\" cgNumber=2 file=\"c\"\n"
        "    EXIT\n", options));
    core::ObjectNode* root = run.engine->trees.roots[core::CG_TREE];
    core::ObjectNode* picNode = core::findObject(root, "W0/pic", core::FIND_LEAF);
    // The layer given number=2 is found as the leaf "dst.2" under W0.
    core::ObjectNode* dstNode = core::findObject(root, "W0/dst.2", core::FIND_LEAF);
    const gfx::CgObject* pic = gfx::cgPayload(picNode);
    const gfx::CgObject* dst = gfx::cgPayload(dstNode);
    ASSERT_TRUE(pic && dst);
    EXPECT_EQ(dstNode->order, 7);                 // made anew in the same place
    ASSERT_GT(pic->width, 0);
    EXPECT_EQ(dst->width, pic->width);
    EXPECT_EQ(dst->height, pic->height);
    // The count is computed in 64 bits so width × height cannot overflow.
    const uint64_t count = uint64_t(pic->width) * uint64_t(pic->height);
    // The buffer must hold the pixels, one spare row and one spare pixel; a 4 × 3 image needs at
    // least 12 + 4 + 1 = 17 words.
    ASSERT_GE(dst->basePixels.wordCount, count + uint64_t(pic->width) + 1);   // with the spare row and pixel
    // Each pixel is 4 bytes, so count × 4 bytes are compared.
    EXPECT_EQ(std::memcmp(dst->basePixels.data(), pic->basePixels.data(), count * 4), 0);
    // The drawing pointer is the start of the newly made base buffer.
    EXPECT_EQ(dst->pixels, dst->basePixels.data());

    ScriptRun wrong;                              // a CG block into a variable and a variable into a CG object
    ASSERT_TRUE(wrong.run("global int v = 0\nSYSTEM_START:\n    CG_LAYER name=\"pic\" file=\"pic\" priority=1\n"
                          "    DATA_SAVE block=1 cg=\"pic\"\n    DATA_SAVE block=2 variable=v file=\"c\"\n"
                          "    DATA_LOAD block=1 variable=v file=\"c\"\n    EXIT\n", options))
        << wrong.report();
    // Loading a CG record into a variable is refused with 108050.
    EXPECT_TRUE(wrong.hasError(108050)) << wrong.report();
    ScriptRun wrong2;
    ASSERT_TRUE(wrong2.run("global int v = 0\nSYSTEM_START:\n    CG_LAYER name=\"pic\" file=\"pic\" priority=1\n"
                           "    DATA_SAVE block=2 variable=v file=\"c\"\n"
                           "    DATA_LOAD block=2 cg=\"pic\" file=\"c\"\n    EXIT\n", options))
        << wrong2.report();
    // Loading a variable record into a CG object is refused with 108100.
    EXPECT_TRUE(wrong2.hasError(108100)) << wrong2.report();
    ScriptRun missing;
    ASSERT_TRUE(missing.run("SYSTEM_START:\n    DATA_LOAD block=2 cg=\"nothing\" file=\"c\"\n    EXIT\n")) << missing.report();
    // A CG name with no layer is refused with 101250.
    EXPECT_TRUE(missing.hasError(101250)) << missing.report();
}

}  // namespace
