// CSV_READ, CSV_COUNT, TEXT_LINES_READ, FILE_OPERATION and FILE_QUERY in whole games compiled from
// text scripts and run headless: fields and lines into string arrays, CG objects saved in every
// format and opened by ImageMagick, cache groups, file-system and pack queries, copies, deletes,
// folders, and opening files and programs without a shell.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/objectTree.h"
#include "files/filesTestSupport.h"
#include "fs/fs.h"
#include "fs/packTestSupport.h"
#include "gfx/layers.h"
#include "platform/platform.h"
#include "support/scriptHarness.h"

namespace {

using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

std::string fixture(const char* name) {
    return testsupport::readFile(std::string(ZETHRA_SOURCE_DIR) + "/tests/gfx/fixtures/" + name);
}

void runToExit(ScriptRun& run, const std::string& source, const ScriptRunOptions& options = {}) {
    ASSERT_TRUE(run.run(source, options)) << run.report();
    ASSERT_TRUE(run.exitReached) << run.report();
    ASSERT_TRUE(run.errorNumbers.empty()) << run.report();
}

// ---- reading text files

TEST(FileCommands, CsvFieldsIntoAStringArray) {
    // The file mixes CRLF line ends, a quoted field holding a comma, blanks before a field, a
    // blank line and a last line with no line end.
    ScriptRunOptions options;
    options.files = {{"data/table.csv", "a,b\r\n  \"x,y\" ,'q'\r\n\r\nlast"}};
    ScriptRun run;
    // The script names the file "DATA/Table.csv", so the lookup has to ignore case for the run to
    // reach EXIT without an error.
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "global str f[8] = \"old\"\nglobal int n = -1\nglobal real r = -1\nglobal str s = \"\"\n"
        "SYSTEM_START:\n"
        "    CSV_READ file=\"DATA/Table.csv\" array=f[]\n"
        "    CSV_COUNT file=\"data/table.csv\" apply=1 result=n\n"
        "    CSV_COUNT file=\"data/table.csv\" apply=1 result=r\n"
        "    CSV_COUNT file=\"data/table.csv\" result=s\n"      // without argument 1: nothing
        "    EXIT\n", options));
    // CSV_READ writes six entries: a, b, the quoted field with its quotes and trailing blank kept,
    // 'q', an empty entry for the blank line, and last. Elements 6 and 7 keep "old", while
    // CSV_COUNT reports 5 because the blank line adds no field.
    const char* want[] = {"a", "b", "\"x,y\" ", "'q'", "", "last", "old", "old"};
    for (int k = 0; k < 8; k++) EXPECT_EQ(run.textVariable("f", k), want[k]) << k;
    EXPECT_EQ(run.intVariable("n"), 5);                  // the blank line counts no field
    // The same count stored in a real variable reads back as 5.0.
    EXPECT_EQ(run.realVariable("r"), 5.0);
    // With no apply argument the result is left at its initial empty string.
    EXPECT_EQ(run.textVariable("s"), "");
}

// Five fields go into a three-element array: the first three fill it and the rest are dropped with
// no error number, since runToExit checks for none.
TEST(FileCommands, CsvFieldsPastTheArrayAreDropped) {
    ScriptRunOptions options;
    options.files = {{"t.csv", "1,2,3,4,5"}};
    ScriptRun run;
    ASSERT_NO_FATAL_FAILURE(runToExit(run, "global str f[3] = \"\"\nSYSTEM_START:\n    CSV_READ file=\"t.csv\" array=f[]\n"
                                           "    EXIT\n", options));
    EXPECT_EQ(run.textVariable("f", 2), "3");
}

// Each case pairs a file's text and an array size with the expected elements. Every line read gets
// "\r" appended, at most two elements after the last line are emptied, and any further elements
// keep "old".
TEST(FileCommands, TextLinesWithCrAndTwoEmptiedElements) {
    const struct {
        std::string file;
        int size;
        std::vector<std::string> want;
    } cases[] = {
        {"line1\nline2\n", 5, {"line1\r", "line2\r", "", "", "old"}},
        {"line1\r\nline2", 3, {"line1\r", "line2\r", ""}},   // only one element after the lines exists
        {"1\n2\n3\n4", 3, {"1\r", "2\r", "3\r"}},             // the array is full: reading stops
        {"1\n2\n3\n4", 1, {"1\r"}},
        {"", 3, {"", "", "old"}},
    };
    // A fresh ScriptRun per case keeps one case's array from leaking into the next.
    for (const auto& c : cases) {
        ScriptRunOptions options;
        options.files = {{"lines.txt", c.file}};
        ScriptRun run;
        // The array size is spliced into the script's declaration, so each case runs with its own
        // length.
        ASSERT_NO_FATAL_FAILURE(runToExit(run, "global str t[" + std::to_string(c.size) +
                                                   "] = \"old\"\nSYSTEM_START:\n"
                                                   "    TEXT_LINES_READ file=\"lines.txt\" array=t[]\n    EXIT\n",
                                          options));
        // Only the first size elements are checked, which is exactly the length of each case's
        // want list.
        for (int k = 0; k < c.size; k++) EXPECT_EQ(run.textVariable("t", k), c.want[size_t(k)]) << c.file << " " << k;
    }
}

// The "> held text" line leaves nine characters in the text record. TEXT_LINES_READ with
// resetText=1 empties it to length 0, and with resetText=0 the record stays at 9.
TEST(FileCommands, TextLinesResetTheTextRecord) {
    for (int reset : {0, 1}) {
        ScriptRunOptions options;
        options.files = {{"l.txt", "x\n"}};
        ScriptRun run;
        ASSERT_NO_FATAL_FAILURE(runToExit(run, "global str t[2] = \"\"\nSYSTEM_START:\n    > held text\n"
                                               "    TEXT_LINES_READ file=\"l.txt\" array=t[] resetText=" +
                                                   std::to_string(reset) + "\n    EXIT\n",
                                          options));
        EXPECT_EQ(run.engine->runtime.text.textLength, reset ? 0u : 9u) << reset;
    }
}

// Each case expects the script to stop before EXIT with at least one error number. An int array
// gives 101140 for either command, while a missing file gives an error whose number is not
// checked; error 0 here means any number.
TEST(FileCommands, ReadErrors) {
    const struct {
        std::string script;
        int error;
    } cases[] = {
        {"global int v[3] = 0\nSYSTEM_START:\n    CSV_READ file=\"t.csv\" array=v[]\n    EXIT\n", 101140},
        {"global int v[3] = 0\nSYSTEM_START:\n    TEXT_LINES_READ file=\"t.csv\" array=v[]\n    EXIT\n", 101140},
        {"global str v[3] = \"\"\nSYSTEM_START:\n    CSV_READ file=\"missing.csv\" array=v[]\n    EXIT\n", 0},
        {"global str v[3] = \"\"\nSYSTEM_START:\n    TEXT_LINES_READ file=\"missing.txt\" array=v[]\n    EXIT\n", 0},
    };
    for (const auto& c : cases) {
        ScriptRunOptions options;
        // t.csv exists in every case, so the first two fail only on the array's type.
        options.files = {{"t.csv", "a,b"}};
        ScriptRun run;
        ASSERT_TRUE(run.run(c.script, options)) << run.report();
        EXPECT_FALSE(run.exitReached) << c.script;
        ASSERT_FALSE(run.errorNumbers.empty()) << c.script;
        if (c.error) {
            EXPECT_EQ(run.errorNumbers[0], c.error) << run.report();
        }
    }
}

// ---- saving CG objects

struct SavedImage {
    // BGRA pixels of the CG reordered, so they compare directly with ImageMagick's RGBA output.
    std::vector<uint8_t> cgRgba;                   // the CG's pixels as R, G, B, A
    int width = 0, height = 0;
};

// Loads a fixture (the 32-bit one with alpha unless named) as CG "pic" and runs the FILE_OPERATION line; the CG's pixels after.
SavedImage saveRun(ScriptRun& run, const std::string& operation, bool opaque, const char* image = "bmp-32-alpha.bmp") {
    // The fixture is stored as pic.bmp, and the script loads it as file="pic" with no extension.
    SavedImage out;
    ScriptRunOptions options;
    options.files = {{"pic.bmp", fixture(image)}};
    // EXPECT rather than ASSERT, because this helper returns a value; after a failed run it still
    // looks for the CG and reports it missing.
    EXPECT_TRUE(run.run("SYSTEM_START:\n    CG_LAYER name=\"pic\" file=\"pic\" priority=1\n    " + operation + "\n    EXIT\n",
                        options)) << run.report();
    // The CG is found as the leaf "W0/pic" in the CG tree after the run, and is null when the
    // layer was never made.
    const gfx::CgObject* cg =
        gfx::cgPayload(core::findObject(run.engine->trees.roots[core::CG_TREE], "W0/pic", core::FIND_LEAF));
    if (!cg) {
        ADD_FAILURE() << "no CG";
        return out;
    }
    out.width = cg->width;
    out.height = cg->height;
    // With opaque set, alpha is forced to 255 to match formats that store no alpha.
    out.cgRgba = filestest::toRgba(reinterpret_cast<const uint8_t*>(cg->pixels), size_t(cg->width) * cg->height, opaque);
    return out;
}

TEST(FileCommands, CgSavedInEveryFormat) {
    const struct {
        std::string operation;
        std::string file;
        std::string format;
        bool exact;                                    // pixels compared exactly (else within a tolerance)
        // Set for BMP and JPEG, whose files decode with full alpha.
        bool opaque;                                   // alpha is not written
    } cases[] = {
        {"FILE_OPERATION pathA=\"shot\" cg=\"pic\"", "shot.png", "PNG", true, false},   // PNG without a switch
        {"FILE_OPERATION pathA=\"Shots/A\" cg=\"pic\" bmp=1", "shots/a.bmp", "BMP3", true, true},
        {"FILE_OPERATION pathA=\"b.bmp\" cg=\"pic\" bmp=1", "b.bmp", "BMP3", true, true},   // no second extension
        {"FILE_OPERATION pathA=\"c\" cg=\"pic\" bmp=1 png=1", "c.png", "PNG", true, false},   // the later switch wins
        {"FILE_OPERATION pathA=\"d\" cg=\"pic\" jpeg=1", "d.jpg", "JPEG", false, true},   // the opaque fixture
        {"FILE_OPERATION pathA=\"e\" cg=\"pic\" webp=1 quality=150", "e.webp", "WEBP", true, false},   // lossless
        {"FILE_OPERATION pathA=\"f\" cg=\"pic\" jpeg=1 webp=1 quality=101", "f.webp", "WEBP", true, false},
    };
    for (const auto& c : cases) {
        ScriptRun run;
        testsupport::TempDir unused;
        // A case whose file sits in a subfolder gets a createFolder line before the save. For
        // example "shots/a.bmp" gives the folder "shots", while the script itself names "Shots/A".
        const std::string folder = c.file.find('/') != std::string::npos ? c.file.substr(0, c.file.find('/')) : "";
        // Exact cases use the 32-bit fixture with alpha, and the one lossy JPEG case uses the
        // 24-bit fixture.
        const SavedImage cg = saveRun(run, (folder.empty() ? "" : "FILE_OPERATION folder=\"" + folder +
                                                                       "\" createFolder=1\n    ") + c.operation,
                                      c.opaque, c.exact ? "bmp-32-alpha.bmp" : "bmp-24.bmp");
        EXPECT_TRUE(run.exitReached) << c.operation << run.report();
        const std::string path = run.dir.file(c.file);
        // identify must report the expected format and the CG's own width and height, e.g. "PNG 16
        // 12".
        ASSERT_EQ(filestest::identify(path), c.format + " " + std::to_string(cg.width) + " " + std::to_string(cg.height))
            << c.operation;
        const std::vector<uint8_t> got = filestest::rgbaPixels(path);
        // Equal byte counts are required before any pixel comparison, so a size mismatch stops the
        // case.
        ASSERT_EQ(got.size(), cg.cgRgba.size()) << c.operation;
        if (c.exact) {
            EXPECT_EQ(got, cg.cgRgba) << c.operation;
        } else {
            // a small image with sharp edges: close on average (swapped channels are far off)
            double total = 0;
            // Sums the absolute difference of every channel byte; the mean per byte must then stay
            // at or below 16.
            for (size_t i = 0; i < got.size(); i++) total += std::abs(int(got[i]) - int(cg.cgRgba[i]));
            EXPECT_LE(total / double(got.size()), 16.0) << c.operation;   // 4:2:0 chroma on 16x12 pixels
        }
    }
}

// ImageMagick's estimate shows the default quality is 90, and that 0 and 500 are clamped to 1 and
// 100.
TEST(FileCommands, JpegQualities) {
    const struct {
        std::string operation;
        std::string file;
        std::string quality;                           // ImageMagick's estimate
    } cases[] = {
        {"FILE_OPERATION pathA=\"pic\" cg=\"pic\" jpeg=1", "pic.jpg", "90"},
        {"FILE_OPERATION pathA=\"pic\" cg=\"pic\" jpeg=1 quality=0", "pic.jpg", "1"},
        {"FILE_OPERATION pathA=\"pic\" cg=\"pic\" jpeg=1 quality=500", "pic.jpg", "100"},
    };
    for (const auto& c : cases) {
        ScriptRun run;
        // Only the written file matters here, so the returned pixels are ignored.
        saveRun(run, c.operation, true);
        EXPECT_TRUE(run.exitReached) << run.report();
        EXPECT_EQ(filestest::capture("/usr/bin/identify -format '%Q' '" + run.dir.file(c.file) + "'"), c.quality)
            << c.operation;
    }
}

// A save naming a CG that does not exist gives error 101250.
TEST(FileCommands, MissingCgAndFailedWrites) {
    ScriptRun missing;
    ASSERT_TRUE(missing.run("SYSTEM_START:\n    FILE_OPERATION pathA=\"x\" cg=\"nothing\"\n    EXIT\n")) << missing.report();
    EXPECT_TRUE(missing.hasError(101250)) << missing.report();

    // a folder stands where the file would go: the write fails, the writer's message is shown
    const struct {
        std::string switches;
        std::string file;
        std::string message;
    } cases[] = {
        {"bmp=1", "x.bmp", "File Create Error."},
        {"", "x.png", "[SavePNG] File Create Error."},
        {"jpeg=1", "x.jpg", "File Create Error."},
        {"webp=1", "x.webp", "[SaveWEBP] File Create Error."},
    };
    for (const auto& c : cases) {
        ScriptRun run;
        ScriptRunOptions options;
        // The file "x.bmp/keep" (and likewise for each extension) makes the save target a folder,
        // so the writer cannot create its file.
        options.files = {{"pic.bmp", fixture("bmp-24.bmp")}, {c.file + "/keep", "kept"}};
        ASSERT_TRUE(run.run("global int after = 0\nSYSTEM_START:\n    CG_LAYER name=\"pic\" file=\"pic\" priority=1\n"
                            "    FILE_OPERATION pathA=\"x\" cg=\"pic\" " + c.switches + "\n    after = 1\n    EXIT\n",
                            options)) << run.report();
        // PNG and WebP messages carry their writer's tag, while BMP and JPEG print the bare
        // message.
        EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << c.switches << run.stderrText;
        // The failed write leaves the folder that stands in its place untouched.
        EXPECT_EQ(testsupport::readFile(run.dir.file(c.file + "/keep")), "kept");
        EXPECT_TRUE(run.exitReached) << run.report();    // the command failed; the script goes on next frame
    }
}

// ---- memory cache groups

TEST(FileCommands, CacheGroups) {
    const struct {
        std::string arg;
        // preloadImage=N and preloadSound=N fill group N-1. A value of 0 fills none, and values
        // outside 0..4 give error 101000.
        int group;                                     // 0..3 filled, -1 none, -2 error 101000
    } cases[] = {
        {"preloadImage=0", -1}, {"preloadImage=1", 0}, {"preloadImage=4", 3}, {"preloadImage=5", -2},
        {"preloadImage=-1", -2}, {"preloadSound=2", 1}, {"preloadSound=5", -2},
    };
    for (const auto& c : cases) {
        ScriptRunOptions options;
        // se.wav holds only the bytes "RIFF", yet preloadSound=2 still puts one entry in group 1.
        options.files = {{"bg.bmp", fixture("bmp-24.bmp")}, {"se.wav", "RIFF"}};
        const std::string name = c.arg.find("Sound") != std::string::npos ? "se" : "bg";
        ScriptRun run;
        ASSERT_TRUE(run.run("SYSTEM_START:\n    FILE_OPERATION pathA=\"" + name + "\" " + c.arg + "\n    EXIT\n", options))
            << run.report();
        if (c.group == -2) {
            EXPECT_TRUE(run.hasError(101000)) << c.arg << run.report();
            // Only checks that the error output contains a "1" somewhere.
            EXPECT_NE(run.stderrText.find("1"), std::string::npos);
            continue;
        }
        EXPECT_TRUE(run.exitReached) << c.arg << run.report();
        // Every group is checked, so a count of 1 is expected in the named group alone and 0 in
        // all others.
        for (int g = 0; g < fs::MEMORY_CACHE_GROUPS; g++)
            EXPECT_EQ(run.engine->fs.memoryCache[g].count, g == c.group ? 1 : 0) << c.arg << " group " << g;
    }
}

// ---- queries

TEST(FileCommands, QueriesOfFilesResourcesAndPacks) {
    // The pack stores "se\hit.ogg" with a backslash, and the loose files have an upper-case folder
    // and a space in the name.
    ScriptRunOptions options;
    options.files = {{"data.zpf", packtest::asText(packtest::makePack({{"bg.png", fixture("png-16bit.png")},
                                                                       {"se\\hit.ogg", "OggS"}}))},
                     {"Docs/Read Me.TXT", "twelve bytes"},
                     {"save/save01.sd", "x"}};
    ScriptRun run;
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "global int q[12] = -1\nglobal real rq = -1\n"
        "SYSTEM_START:\n"
        "    FILE_QUERY image=\"bg\" exists=1 result=q[0]\n"          // bg.png in the pack
        "    FILE_QUERY image=\"nothing\" exists=1 result=q[1]\n"
        "    FILE_QUERY sound=\"se/hit\" exists=1 result=q[2]\n"
        "    FILE_QUERY resource=\"bg\" exists=1 result=q[3]\n"      // exact names only
        "    FILE_QUERY path=\"save/save??.sd\" exists=1 result=q[4]\n"
        "    FILE_QUERY path=\"save/*.txt\" exists=1 result=q[5]\n"
        "    FILE_QUERY path=\"docs/read me.txt\" exists=1 result=q[6]\n"
        "    FILE_QUERY resource=\"docs/read me.txt\" size=1 result=q[7]\n"
        "    FILE_QUERY resource=\"docs\" size=1 result=q[8]\n"      // a folder
        "    FILE_QUERY path=\"docs/read me.txt\" size=1 result=q[9]\n"   // size only for resources
        "    FILE_QUERY path=\"bg\" resource=\"x\" image=\"bg\" exists=1 result=q[10]\n"   // the last given names it
        "    FILE_QUERY path=\"docs/read me.txt\" program=1 result=q[11]\n"
        "    FILE_QUERY image=\"bg\" exists=1 result=rq\n"
        "    EXIT\n", options));
    const int64_t want[] = {1, 0, 1, 0, 1, 0, 1, 12, 0, 0, 1, 0};
    for (int k = 0; k < 12; k++) EXPECT_EQ(run.intVariable("q", k), want[k]) << k;
    EXPECT_EQ(run.realVariable("rq"), 1.0);

    ScriptRun text;
    // A string result for an exists query gives error 101140.
    ASSERT_TRUE(text.run("global str s = \"\"\nSYSTEM_START:\n    FILE_QUERY path=\"x\" exists=1 result=s\n    EXIT\n"));
    EXPECT_TRUE(text.hasError(101140)) << text.report();
}

// Builds a private XDG data and config tree. globs2 maps *.zettest to a MIME type, the desktop
// file gives its Exec line, and mimeapps.list makes that desktop file the default for the type.
TEST(FileCommands, AssociatedProgramFromTheDesktopDefaults) {
    testsupport::TempDir data, config;
    data.write("mime/globs2", "50:text/x-zethra-test:*.zettest\n");
    data.write("applications/zettest-viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/opt/viewer/bin/view %f\n");
    config.write("mimeapps.list", "[Default Applications]\ntext/x-zethra-test=zettest-viewer.desktop\n");
    // The four variables are saved for restoring. Both *_DIRS point at /nonexistent so the
    // system's own MIME and desktop files take no part.
    const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
    std::string old[4];
    for (int k = 0; k < 4; k++) old[k] = platform::environmentValue(names[k]);
    setenv("XDG_DATA_HOME", data.path.c_str(), 1);
    setenv("XDG_DATA_DIRS", "/nonexistent", 1);
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);
    ScriptRunOptions options;
    options.files = {{"notes.zettest", "x"}};
    ScriptRun run;
    // Not wrapped in ASSERT_NO_FATAL_FAILURE: a failed assertion only leaves runToExit, so the
    // environment is still restored below.
    runToExit(run, "global str p[3] = \"old\"\nglobal int n = -1\nSYSTEM_START:\n"
                   "    FILE_QUERY resource=\"notes.zettest\" program=1 result=p[0]\n"
                   "    FILE_QUERY path=\"notes.zettest\" program=1 result=p[1]\n"
                   "    FILE_QUERY resource=\"other.unknown\" program=1 result=p[2]\n"
                   "    FILE_QUERY resource=\"notes.zettest\" program=1 result=n\n"
                   "    EXIT\n", options);
    for (int k = 0; k < 4; k++) {
        // An empty saved value is taken as unset and removed.
        if (old[k].empty()) unsetenv(names[k]);
        else setenv(names[k], old[k].c_str(), 1);
    }
    // The program is the Exec line's path without the %f field code.
    EXPECT_EQ(run.textVariable("p", 0), "/opt/viewer/bin/view");
    EXPECT_EQ(run.textVariable("p", 1), "");             // file-system names have no program
    // An extension with no MIME entry gives an empty program name.
    EXPECT_EQ(run.textVariable("p", 2), "");
    // An int result for a program query reads 0.
    EXPECT_EQ(run.intVariable("n"), 0);
}

// ---- copies, deletes, folders

TEST(FileCommands, FoldersCopiesAndDeletes) {
    ScriptRunOptions options;
    options.files = {{"src.txt", "source"}, {"old/dst.txt", "old"}, {"gone.txt", "x"}, {"empty/.keep", ""}};
    ScriptRun run;
    // Runs folder creation, copies and deletes in order; the copy into made/deep/er works because
    // the folders were created first.
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "SYSTEM_START:\n"
        "    FILE_OPERATION folder=\"made/deep/er\" createFolder=1\n"
        "    FILE_OPERATION folder=\"made\\\\deep\\\\\" createFolder=1\n"          // existing levels pass
        "    FILE_OPERATION pathA=\"SRC.TXT\" pathB=\"old/dst.txt\" copy=1\n"
        "    FILE_OPERATION pathA=\"src.txt\" pathB=\"made/deep/er/copy.txt\" copy=1\n"
        "    FILE_OPERATION pathA=\"missing.txt\" pathB=\"never.txt\" copy=1\n"   // silent
        "    FILE_OPERATION pathA=\"gone.txt\" delete=1\n"
        "    FILE_OPERATION pathA=\"missing.txt\" delete=1\n"                   // silent
        "    FILE_OPERATION folder=\"made/deep/er\" delete=1\n"                 // not empty: stays
        "    EXIT\n", options));
    // The folder survives its delete because copy.txt is inside it.
    EXPECT_EQ(platform::pathKind(run.dir.file("made/deep/er")), platform::PathKind::DIRECTORY);
    // The copy overwrites the existing file, and "SRC.TXT" finds src.txt regardless of case.
    EXPECT_EQ(testsupport::readFile(run.dir.file("old/dst.txt")), "source");
    EXPECT_EQ(testsupport::readFile(run.dir.file("made/deep/er/copy.txt")), "source");
    // The failed copy from a missing source creates no target file.
    EXPECT_EQ(platform::pathKind(run.dir.file("never.txt")), platform::PathKind::NONE);
    EXPECT_EQ(platform::pathKind(run.dir.file("gone.txt")), platform::PathKind::NONE);

    ScriptRun second;
    ScriptRunOptions emptyFolder;
    emptyFolder.files = {{"keep.txt", "k"}};
    // pathA and folder are given together with delete=1, and both the file and the emptied folder
    // are expected to go.
    ASSERT_NO_FATAL_FAILURE(runToExit(second,
        "SYSTEM_START:\n    FILE_OPERATION folder=\"e1\" createFolder=1\n"
        "    FILE_OPERATION pathA=\"keep.txt\" folder=\"e1\" delete=1\n    EXIT\n", emptyFolder));
    EXPECT_EQ(platform::pathKind(second.dir.file("e1")), platform::PathKind::NONE);   // an empty folder goes
    EXPECT_EQ(platform::pathKind(second.dir.file("keep.txt")), platform::PathKind::NONE);
}

// ---- where scripts may write

// A folder outside the game, save, application-data and documents folders, with a lower-case
// absolute path a script can name; removed with everything in it.
struct OutsideFolder {
    // Under the system temp folder and named with the process id, so concurrent test processes do
    // not share it.
    std::string path = (std::filesystem::temp_directory_path() / ("zethra-files-victim-" + std::to_string(getpid()))).string();
    OutsideFolder() { std::filesystem::create_directories(path); }
    // Removes the folder and everything in it when the test ends, even if it fails.
    ~OutsideFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

TEST(FileCommands, WritesOutsideTheAllowedFoldersAreRefused) {
    OutsideFolder outside;
    // The script lower-cases names, so a temp path with upper-case letters could never be named by
    // it; the test stops there.
    ASSERT_EQ(outside.path, [&] {                      // the script lower-cases the names it is given
        std::string lower = outside.path;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }());
    // Writes the files directly. The ASSERT inside the lambda only leaves the lambda.
    auto put = [&](const std::string& name, const std::string& text) {
        FILE* f = std::fopen(outside.file(name).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    put("victim", "victim");
    put("copied", "old copy");
    put("v.png", "old image");
    ScriptRun run;
    // A symbolic link inside the game folder that resolves to the outside folder.
    ASSERT_EQ(symlink(outside.path.c_str(), run.dir.file("link").c_str()), 0);   // a link out of the game folder
    // the path from the game folder up to the outside folder
    const std::string up = "../" + std::filesystem::path(outside.path).lexically_relative(
                                       std::filesystem::path(run.dir.path).parent_path()).string();
    ScriptRunOptions options;
    options.files = {{"pic.bmp", fixture("bmp-24.bmp")}, {"src.txt", "new"}, {"save/save01.sd", "x"}};
    // Each outside delete, copy and folder creation is tried through the relative climb, the
    // absolute path or the link. The last two lines write into the save folder.
    ASSERT_TRUE(run.run(
        "global int after = 0\n"
        "SYSTEM_START:\n"
        "    CG_LAYER name=\"pic\" file=\"pic\" priority=1\n"
        "    FILE_OPERATION pathA=\"" + up + "/victim\" delete=1\n"
        "    FILE_OPERATION pathA=\"" + outside.path + "/victim\" delete=1\n"
        "    FILE_OPERATION pathA=\"link/victim\" delete=1\n"
        "    FILE_OPERATION pathA=\"src.txt\" pathB=\"link/copied\" copy=1\n"
        "    FILE_OPERATION pathA=\"src.txt\" pathB=\"" + up + "/copied\" copy=1\n"
        "    FILE_OPERATION folder=\"link/made\" createFolder=1\n"
        "    FILE_OPERATION folder=\"" + up + "/made2/deeper\" createFolder=1\n"
        "    FILE_OPERATION pathA=\"" + outside.path + "/v\" cg=\"pic\"\n"
        "    FILE_OPERATION pathA=\"save/thumb\" cg=\"pic\"\n"     // the save folder is allowed
        "    FILE_OPERATION pathA=\"src.txt\" pathB=\"save/copy.txt\" copy=1\n"
        "    after = 1\n"
        "    EXIT\n", options)) << run.report();
    // The refused operations do not stop the script before EXIT.
    EXPECT_TRUE(run.exitReached) << run.report();
    // All three outside files keep their earlier contents.
    EXPECT_EQ(testsupport::readFile(outside.file("victim")), "victim");
    EXPECT_EQ(testsupport::readFile(outside.file("copied")), "old copy");
    EXPECT_EQ(testsupport::readFile(outside.file("v.png")), "old image");
    EXPECT_EQ(platform::pathKind(outside.file("made")), platform::PathKind::NONE);
    EXPECT_EQ(platform::pathKind(outside.file("made2")), platform::PathKind::NONE);
    // The refused PNG save shows up as the PNG writer's create error.
    EXPECT_NE(run.stderrText.find("[SavePNG] File Create Error."), std::string::npos) << run.stderrText;
    // The save folder accepts the write; the 24-bit fixture is 16 by 12 pixels.
    EXPECT_EQ(filestest::identify(run.dir.file("save/thumb.png")), "PNG 16 12");
    EXPECT_EQ(testsupport::readFile(run.dir.file("save/copy.txt")), "new");
}

// ---- opening without a shell

// A folder holding an executable script `name` that appends each of its arguments, one per line
// followed by "|", to the file `record`.
void writeRecorder(const testsupport::TempDir& dir, const std::string& name, const std::string& record) {
    // The record path is single-quoted inside the shell script, and each argument goes through
    // printf's %s, so it is written as plain text.
    dir.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|\\n' \"$a\" >> '" + record + "'; done\n");
    // 0755 makes the script executable so it can be started directly.
    chmod(dir.file(name).c_str(), 0755);
}

// A recorder named xdg-open, placed first on PATH, stands where the desktop opener is found and
// records each argument it gets.
TEST(FileCommands, OpenPassesOneNameToTheDesktopOpener) {
    testsupport::TempDir bin;
    writeRecorder(bin, "xdg-open", bin.file("opened"));
    const std::string oldPath = platform::environmentValue("PATH");
    setenv("PATH", (bin.path + ":" + oldPath).c_str(), 1);
    ScriptRunOptions options;
    // A file name with a blank and a semicolon checks that the name reaches the opener as one
    // argument.
    options.files = {{"a b;touch x", "doc"}, {"Readme.TXT", "doc"}};
    ScriptRun run;
    runToExit(run, "SYSTEM_START:\n"
                   "    FILE_OPERATION pathA=\"a b;touch x\" openWait=1 parameters=\"--dont pass\"\n"
                   "    FILE_OPERATION pathA=\"readme.txt\" openWait=1\n"
                   "    FILE_OPERATION pathA=\"https://Example.org/Path?q=1\" openWait=1\n"
                   "    EXIT\n", options);
    // PATH is restored before the checks, so a failed expectation cannot leave it changed.
    setenv("PATH", oldPath.c_str(), 1);
    // Each open passes exactly one argument: the game-folder path in the file's real case
    // (Readme.TXT for "readme.txt"), or the URL unchanged. The parameters are not passed to the
    // opener.
    EXPECT_EQ(testsupport::readFile(bin.file("opened")),
              run.dir.file("a b;touch x") + "|\n" + run.dir.file("Readme.TXT") + "|\nhttps://Example.org/Path?q=1|\n");
    // "touch x" never ran, since no x appeared in the game folder or the current folder.
    EXPECT_EQ(platform::pathKind(run.dir.file("x")), platform::PathKind::NONE);
    EXPECT_EQ(platform::pathKind("x"), platform::PathKind::NONE);
}

TEST(FileCommands, ProgramsStartDirectlyWithSplitParameters) {
    ScriptRun run;
    testsupport::TempDir out;
    // The game folder exists once the ScriptRun is made, so the tool can be written before the
    // run. The script names it tool/run.sh in lower case.
    writeRecorder(run.dir, "tool/Run.sh", out.file("args"));   // the game folder exists before the run
    // The parameters split on blanks with runs of blanks collapsed. Quotes group "two three",
    // $HOME and backquotes are passed unexpanded, and "" yields one empty argument.
    ASSERT_NO_FATAL_FAILURE(runToExit(run,
        "SYSTEM_START:\n"
        "    FILE_OPERATION pathA=\"tool/run.sh\" openWait=1 "
        "parameters=\"one  \\\"two three\\\" $HOME;id `x` \\\"\\\"\"\n"
        "    EXIT\n"));
    // the wait ended with the program: its record is complete
    EXPECT_EQ(testsupport::readFile(out.file("args")), "one|\ntwo three|\n$HOME;id|\n`x`|\n|\n");
}

}  // namespace

namespace {

// ---- the program itself

TEST(FileCommandsProgram, GameReadsACsvAndSavesItsCgAsPng) {
    // Compiles a project from source with the project compiler, then runs the real game binary
    // against the output folder.
    testsupport::TempDir source, game, scratch;
    source.write("project.ini", "title = Files\nwidth = 160\nheight = 120\n");
    source.write("main.zs",
                 "global str f[4] = \"\"\n"
                 "global int n = 0\n"
                 "SYSTEM_START:\n"
                 "    CSV_READ file=\"table.csv\" array=f[]\n"
                 "    CSV_COUNT file=\"table.csv\" apply=1 result=n\n"
                 "    CG_LAYER name=\"pic\" file=f[1] priority=1\n"      // the image named by the table
                 "    FILE_OPERATION pathA=f[2] cg=\"pic\" png=1\n"
                 "    EXIT\n");
    std::string err;
    // compileProject returns 0 on success, and err holds its message otherwise.
    ASSERT_EQ(ztcom::compileProject(source.path, game.path, ztcom::Options(), err), 0) << err;
    // Written after compiling, into the game folder. Field 1 is "pic" once the tab and blank
    // before it are skipped, and field 2 names the save path "shots/out".
    game.write("table.csv", "x,\t pic,shots/out\r\n");   // blanks before a field are skipped
    game.write("pic.bmp", fixture("bmp-24.bmp"));
    // The save writes into an existing shots folder.
    game.mkdir("shots");
    // Headless, on a virtual clock, for 60 frames, with scratch as the working folder and stderr
    // sent to err.txt, which is printed if the exit status is not 0.
    const int status = testsupport::runProgramAndWait(
        {ZETHRA_BINARY, "--game", game.path, "--headless", "--virtual-clock", "--frames", "60"}, scratch.path,
        scratch.file("err.txt"));
    EXPECT_EQ(status, 0) << testsupport::readFile(scratch.file("err.txt"));
    EXPECT_EQ(filestest::identify(game.file("shots/out.png")), "PNG 16 12");
    // The saved PNG must decode to exactly the 24-bit fixture's pixels as ImageMagick reads them.
    const std::vector<uint8_t> want = filestest::rgbaPixels(std::string(ZETHRA_SOURCE_DIR) + "/tests/gfx/fixtures/bmp-24.bmp");
    EXPECT_EQ(filestest::rgbaPixels(game.file("shots/out.png")), want);
}

}  // namespace
