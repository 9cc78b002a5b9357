// The pack tool: building from a folder (names, types, the stored rule), list, extract, verify,
// append, the command line, and the index reader on damaged packs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>

#include "fs/compression.h"
#include "fs/fs.h"
#include "support/testSupport.h"
#include "tools/ztpack/ztpack.h"

namespace {

// Repeats a short script-like snippet and cuts the result to exactly size bytes, so text(900) is
// 900 bytes. Its repetition makes zlib shrink it well, which is why such files are expected to be
// compressed.
std::string text(size_t size) {
    std::string s;
    while (s.size() < size) s += "WAIT 30\nTEXT_PRINT \"hello\"\n";
    s.resize(size);
    return s;
}

// Each byte is the top eight bits of a linear congruential step, so the same seed always gives the
// same bytes and every run packs identical data. The output does not shrink under zlib, which the
// tests rely on when they expect it stored.
std::string noise(size_t size, uint32_t seed) {
    std::string s(size, '\0');
    for (char& c : s) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

struct Tool {
    int status = 0;
    std::string out, err;
};
// Drives the tool in-process through runCommandLine and captures its status and both output
// streams, so tests can check messages without starting a process.
Tool run(std::vector<std::string> args) {
    Tool t;
    t.status = ztpack::runCommandLine(args, t.out, t.err);
    return t;
}

// Parses a pack file's index with default PackSettings. A parse failure records a non-fatal test
// failure showing the message and still returns whatever the index holds.
ztpack::PackIndex indexOf(const std::string& path) {
    std::string bytes = testsupport::readFile(path);
    ztpack::PackIndex index;
    std::string err;
    EXPECT_EQ(ztpack::readPackIndex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), fs::PackSettings(),
                                    index, err),
              0)
        << err;
    return index;
}

// A source folder like a game's: mixed case, sub-folders, a Japanese name, already compressed files.
struct Source {
    testsupport::TempDir dir;
    // Keys use '/' and mixed case as on disk. Tests expect them stored in lower case with
    // backslashes, for example "BG/Sky.PNG" as "bg\\sky.png".
    std::map<std::string, std::string> files = {
        {"ztbin/ZTC.zbn", text(3000)},        {"BG/Sky.PNG", noise(2000, 1)},   {"se/click.ogg", text(4000)},
        {"story/第一章.txt", text(900)},      {"tiny.txt", "short"},            {"random.dat", noise(5000, 2)},
        {"empty.bin", ""},
    };
    // Writes every entry of files into dir, so the folder on disk matches the map the tests
    // compare against.
    Source() {
        for (const auto& [name, data] : files) dir.write(name, data);
    }
};

TEST(Ztpack, CreateNamesTypesAndTheStoredRule) {
    Source src;
    testsupport::TempDir out;
    Tool t = run({"create", out.file("data.zpf"), src.dir.path});
    ASSERT_EQ(t.status, 0) << t.err;
    ztpack::PackIndex index = indexOf(out.file("data.zpf"));
    // Without --pack-version the header version is expected to be 234.
    EXPECT_EQ(index.version, 234);
    std::map<std::string, ztpack::EntryInfo> byName;
    // Entries are keyed by stored name, so the size check also proves that all seven stored names
    // are distinct.
    for (const auto& e : index.entries) byName[e.name] = e;
    ASSERT_EQ(byName.size(), src.files.size());
    // The stored name is in code page 936 bytes rather than UTF-8, so the expected name must be
    // converted the same way before it is compared or hashed.
    const std::string japanese = platform::fromUtf8("story\\第一章.txt", 936);   // the default game code page
    struct Expect {
        std::string name;
        uint8_t type, compression;
    };
    // Each expected row gives the stored name, the file type and the compression. tiny.txt holds
    // only the five bytes "short", and empty.bin holds none.
    for (const Expect& x : {Expect{"ztbin\\ztc.zbn", fs::TYPE_OTHER, fs::PACK_ZLIB},
                            Expect{"bg\\sky.png", fs::TYPE_PNG, fs::PACK_STORED},    // by its ending
                            Expect{"se\\click.ogg", fs::TYPE_OGG, fs::PACK_STORED},  // by its ending
                            Expect{japanese, fs::TYPE_OTHER, fs::PACK_ZLIB},
                            Expect{"tiny.txt", fs::TYPE_OTHER, fs::PACK_STORED},      // too small
                            Expect{"random.dat", fs::TYPE_OTHER, fs::PACK_STORED},    // zlib does not shrink it
                            Expect{"empty.bin", fs::TYPE_OTHER, fs::PACK_STORED}}) {
        ASSERT_TRUE(byName.count(x.name)) << x.name;
        const ztpack::EntryInfo& e = byName[x.name];
        EXPECT_EQ(e.fileType, x.type) << x.name;
        EXPECT_EQ(e.compression, x.compression) << x.name;
        // The name hash is murmurHash2 over the stored name bytes, so the Japanese entry is hashed
        // in its code page form, not in UTF-8.
        EXPECT_EQ(e.nameHash, fs::murmurHash2(x.name.data(), x.name.size())) << x.name;
        EXPECT_FALSE(e.hasRecovery);
    }
    // level 0 stores everything; --recovery adds records; --store replaces the endings
    t = run({"create", out.file("plain.zpf"), src.dir.path, "--level", "0", "--recovery", "--pack-version", "240"});
    ASSERT_EQ(t.status, 0) << t.err;
    index = indexOf(out.file("plain.zpf"));
    // The --pack-version value must come back unchanged in the header.
    EXPECT_EQ(index.version, 240);
    for (const auto& e : index.entries) {
        EXPECT_EQ(e.compression, fs::PACK_STORED) << e.name;
        EXPECT_TRUE(e.hasRecovery) << e.name;
    }
    // a pack written into the folder it packs is not packed again by the next run
    ASSERT_EQ(run({"create", src.dir.file("self.zpf"), src.dir.path}).status, 0);
    ASSERT_EQ(run({"create", src.dir.file("self.zpf"), src.dir.path}).status, 0);
    EXPECT_EQ(indexOf(src.dir.file("self.zpf")).entries.size(), src.files.size());
    // Removing it returns the folder to its seven source files before the --store run below.
    std::remove(src.dir.file("self.zpf").c_str());
    // --store zbn replaces the default endings. .zbn becomes stored, and .ogg, no longer listed,
    // is compressed because its text content shrinks.
    t = run({"create", out.file("s.zpf"), src.dir.path, "--store", "zbn"});
    ASSERT_EQ(t.status, 0) << t.err;
    for (const auto& e : indexOf(out.file("s.zpf")).entries)
        if (e.name == "se\\click.ogg" || e.name == "ztbin\\ztc.zbn") {
            EXPECT_EQ(e.compression, e.name == "ztbin\\ztc.zbn" ? fs::PACK_STORED : fs::PACK_ZLIB) << e.name;
        }
}

// The files the engine writes while a game runs stay out of packs; files that only look alike stay in.
TEST(Ztpack, CreateLeavesOutTheEngineRuntimeFiles) {
    testsupport::TempDir src;
    testsupport::TempDir out;
    struct Case {
        const char* path;
        bool packed;
    };
    // Each path is written with the path itself as its content. packed says whether the file must
    // appear in the pack.
    const Case cases[] = {
        {"ztbin/ztc.zbn", true},
        {"zethra.ini", true},                  // carries the game identifier for a folder with packs only
        {"DebugLog.txt", false},               // the debug log, in any letter case
        {"logs/debuglog.txt", true},           // only the one at the top is the engine's
        {"debuglog.txt.bak", true},
        {"save/s01.sd", false},                // the save folder and all it holds
        {"Save/slots/notes.txt", false},
        {"saves/readme.txt", true},            // another folder whose name starts alike
        {"save.txt", true},
        {"backup/old.SD", false},              // a save file anywhere
        {"data/sdk.bin", true},
    };
    // Using the path as content makes every file non-empty, so no file can be dropped for being
    // empty.
    for (const Case& c : cases) src.write(c.path, c.path);
    Tool t = run({"create", out.file("game.zpf"), src.path});
    ASSERT_EQ(t.status, 0) << t.err;
    std::map<std::string, bool> names;
    for (const auto& e : indexOf(out.file("game.zpf")).entries) names[e.name] = true;
    for (const Case& c : cases) {
        std::string name = c.path;
        // Builds the stored form of the name, in lower case with backslashes, which both the index
        // and isEngineRuntimeFile are checked against.
        for (char& ch : name) ch = ch == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(names.count(name) == 1, c.packed) << c.path;
        EXPECT_EQ(!ztpack::isEngineRuntimeFile(name), c.packed) << c.path;
        // Every left-out file must be named in the output after a space, and no packed file may be
        // named there.
        EXPECT_EQ(t.out.find(" " + name) != std::string::npos, !c.packed) << c.path << " in the line: " << t.out;
    }
    // rfind with position 0 tests that the output starts with the report line.
    EXPECT_EQ(t.out.rfind("ztpack: left out the engine's runtime files: ", 0), 0u) << t.out;
    // a folder of nothing but runtime files has nothing to pack
    testsupport::TempDir onlyLog;
    onlyLog.write("debuglog.txt", "log");
    t = run({"create", out.file("empty.zpf"), onlyLog.path});
    // Once the debug log is left out, nothing remains to pack, and that is a failure with status 1
    // rather than an empty pack.
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("holds no files"), std::string::npos) << t.err;
    // and a folder without any says nothing about them
    testsupport::TempDir clean;
    clean.write("a.txt", "a");
    t = run({"create", out.file("clean.zpf"), clean.path});
    ASSERT_EQ(t.status, 0) << t.err;
    // The report line appears only when at least one file was left out.
    EXPECT_EQ(t.out.find("left out"), std::string::npos) << t.out;
}

TEST(Ztpack, ListExtractRoundTrip) {
    Source src;
    testsupport::TempDir out;
    // --recovery is given so that the list shows "yes" in the recovery column.
    ASSERT_EQ(run({"create", out.file("data.zpf"), src.dir.path, "--recovery"}).status, 0);
    Tool t = run({"list", out.file("data.zpf")});
    ASSERT_EQ(t.status, 0) << t.err;
    // Seven is the number of files in Source.
    EXPECT_NE(t.out.find("7 entries"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("story\\第一章.txt"), std::string::npos) << t.out;
    // Matches the exact column layout: compression, type, recovery, condition, then the name. Any
    // change in spacing breaks this check.
    EXPECT_NE(t.out.find("zlib  other  yes       ok    ztbin\\ztc.zbn"), std::string::npos) << t.out;

    t = run({"extract", out.file("data.zpf"), out.file("all")});
    ASSERT_EQ(t.status, 0) << t.err;
    for (const auto& [name, data] : src.files) {
        std::string lower = name;
        // Only ASCII letters are lowered, so the Japanese name keeps its UTF-8 bytes. Extract must
        // therefore write names back in UTF-8 with '/' separators.
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        EXPECT_EQ(testsupport::readFile(out.file("all/" + lower)), data) << name;
    }
    // The name asked for differs in case and separator from the stored "bg\\sky.png", yet it must
    // still match.
    t = run({"extract", out.file("data.zpf"), out.file("one"), "BG/SKY.png"});
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(testsupport::readFile(out.file("one/bg/sky.png")), src.files["BG/Sky.PNG"]);
    // Only the named entry is extracted. An empty read stands for a file that was not written.
    EXPECT_EQ(testsupport::readFile(out.file("one/tiny.txt")), "");
    // Naming an entry the pack lacks fails with status 1.
    EXPECT_EQ(run({"extract", out.file("data.zpf"), out.file("x"), "absent.txt"}).status, 1);
}

TEST(Ztpack, VerifyTellsRepairableFromBeyondRepair) {
    testsupport::TempDir out;
    // Two inputs: a.bin, 5000 bytes with compress set to 0, and b.txt, 20000 bytes of text with
    // compress left at its default. Both get recovery records.
    std::vector<ztpack::InputFile> files(2);
    files[0].name = "a.bin";
    files[0].data.assign(5000, 'a');
    files[0].compress = 0;
    files[1].name = "b.txt";
    std::string t = text(20000);
    files[1].data.assign(t.begin(), t.end());
    ztpack::CreateOptions options;
    options.recovery = true;
    std::vector<uint8_t> pack;
    std::string err;
    ASSERT_EQ(ztpack::buildPack(files, options, pack, err), 0) << err;
    out.write("ok.zpf", pack);
    Tool v = run({"verify", out.file("ok.zpf")});
    EXPECT_EQ(v.status, 0) << v.out;

    ztpack::PackIndex index;
    ASSERT_EQ(ztpack::readPackIndex(pack.data(), pack.size(), fs::PackSettings(), index, err), 0);
    std::vector<uint8_t> one = pack;
    // Flips one bit near the start of a.bin's data, inside its first 1024 bytes. A single damaged
    // block is one the recovery records can restore.
    one[index.entries[0].dataOffset + 7] ^= 1;   // one block: repairable
    out.write("one.zpf", one);
    v = run({"verify", out.file("one.zpf")});
    EXPECT_EQ(v.status, 1);
    EXPECT_NE(v.out.find("a.bin: damaged, repairable"), std::string::npos) << v.out;
    Tool x = run({"extract", out.file("one.zpf"), out.file("fixed")});
    EXPECT_EQ(x.status, 0) << x.err;
    // Extracting repairs the block, so the original 5000 'a' bytes come back and the status is 0.
    EXPECT_EQ(testsupport::readFile(out.file("fixed/a.bin")), std::string(5000, 'a'));

    std::vector<uint8_t> two = one;
    // 1024 bytes further lands in the next block at the same position. With two blocks damaged,
    // a.bin can no longer be restored.
    two[index.entries[0].dataOffset + 1024 + 7] ^= 1;   // the same place in another block
    out.write("two.zpf", two);
    v = run({"verify", out.file("two.zpf")});
    EXPECT_EQ(v.status, 1);
    EXPECT_NE(v.out.find("a.bin: damaged beyond repair"), std::string::npos) << v.out;
    EXPECT_EQ(run({"extract", out.file("two.zpf"), out.file("broken")}).status, 1);

    // a compressed entry whose hash is wrong but whose stream inflates: reported, and it loads
    std::vector<uint8_t> hash = pack;
    const ztpack::EntryInfo& b = index.entries[1];
    // Entry 0's record takes 27 bytes plus its name, and b's data hash lies 23 bytes plus b's name
    // into b's record. With two 5-byte names this gives PACK_HEADER_SIZE + 32 + 28. The assert
    // below confirms the arithmetic.
    size_t hashAt = fs::PACK_HEADER_SIZE + 27 + index.entries[0].name.size() + 23 + b.name.size();
    ASSERT_EQ(fs::readLe32(&hash[hashAt]), b.dataHash);
    // Only the stored hash changes. b's compressed bytes stay intact, so the stream still
    // inflates.
    hash[hashAt] ^= 1;
    out.write("hash.zpf", hash);
    v = run({"verify", out.file("hash.zpf")});
    EXPECT_EQ(v.status, 1);
    EXPECT_NE(v.out.find("b.txt: hash differs, stream inflates"), std::string::npos) << v.out;
}

TEST(Ztpack, CommandLineErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    testsupport::TempDir dir;
    dir.write("src/a.txt", "a");
    // Status 2 marks usage errors and status 1 marks failures while running. Each case names a
    // substring stderr must contain. In the append case, src/a.txt stands where a pack is
    // expected.
    const Case cases[] = {
        {{}, 2, "no command"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"create", dir.file("x.zpf")}, 2, "create takes"},
        {{"create", dir.file("x.zpf"), dir.file("src"), "--level", "10"}, 2, "--level takes 0..9"},
        {{"create", dir.file("x.zpf"), dir.file("src"), "--pack-version", "233"}, 2, "234 or above"},
        {{"create", dir.file("x.zpf"), dir.file("src"), "--length-swaps", "1-2 2-3"}, 2, "--length-swaps"},
        {{"create", dir.file("x.zpf"), dir.file("nope")}, 1, "is not a folder"},
        {{"list", dir.file("src/a.txt")}, 1, "not a pack"},
        {{"verify", dir.file("absent.zpf")}, 1, "cannot read"},
        {{"append", ZETHRA_BINARY, dir.file("src/a.txt"), dir.file("out")}, 1, "is not a pack"},
        {{"list"}, 2, "list takes PACK"},
        {{"--bogus"}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        Tool t = run(c.args);
        EXPECT_EQ(t.status, c.status) << c.says;
        EXPECT_NE(t.err.find(c.says), std::string::npos) << t.err;
    }
    // the program itself: exit status and messages on stderr
    std::string command = std::string(ZTPACK_BINARY) + " list " + dir.file("src/a.txt") + " 2>" + dir.file("err");
    int rc = std::system(command.c_str());
    // WEXITSTATUS pulls the exit code out of the wait status that std::system returns on POSIX.
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_NE(testsupport::readFile(dir.file("err")).find("ztpack: not a pack"), std::string::npos);
}

TEST(Ztpack, NamesAreCheckedWhenBuilding) {
    struct Case {
        std::vector<std::string> names;
        const char* says;
    };
    const Case cases[] = {
        {{"a.txt", "A.TXT"}, "appears twice"},
        {{""}, "must be 1..255 bytes"},
        {{std::string(256, 'n')}, "must be 1..255 bytes"},
    };
    for (const Case& c : cases) {
        std::vector<ztpack::InputFile> files;
        // Each file is one byte 'x' with both trailing fields at -1. The name alone must cause the
        // -1 result.
        for (const std::string& n : c.names) files.push_back({n, {'x'}, -1, -1});
        std::vector<uint8_t> pack;
        std::string err;
        EXPECT_EQ(ztpack::buildPack(files, ztpack::CreateOptions(), pack, err), -1);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    // 255 bytes, the upper end of the allowed range, must be accepted.
    std::vector<ztpack::InputFile> longest = {{std::string(255, 'n'), {'x'}, -1, -1}};
    std::vector<uint8_t> pack;
    std::string err;
    EXPECT_EQ(ztpack::buildPack(longest, ztpack::CreateOptions(), pack, err), 0) << err;
}

// Entry names come from the pack: extract writes only below its folder.
TEST(Ztpack, ExtractRefusesUnsafeNames) {
    testsupport::TempDir dir;
    // Parent steps, a leading backslash, an empty component, a '/' separator and "." all count as
    // unsafe.
    for (const char* bad : {"..\\escape.txt", "a\\..\\..\\escape.txt", "\\abs.txt", "a\\\\b.txt", "dir/x.txt", "."}) {
        std::vector<ztpack::InputFile> files = {{bad, {'x'}, 0, -1}, {"fine.txt", {'y'}, 0, -1}};
        std::vector<uint8_t> pack;
        std::string err;
        // buildPack accepts these names, so the refusal tested here comes from extract alone.
        ASSERT_EQ(ztpack::buildPack(files, ztpack::CreateOptions(), pack, err), 0) << err;
        dir.write("p.zpf", pack);
        // Extracting into out/inner means an escape would land in out or in dir, and both places
        // are checked below.
        Tool t = run({"extract", dir.file("p.zpf"), dir.file("out/inner")});
        EXPECT_EQ(t.status, 1) << bad;
        EXPECT_NE(t.err.find("unsafe entry name"), std::string::npos) << bad;
        // The refusal does not stop the safe entry from being written.
        EXPECT_EQ(testsupport::readFile(dir.file("out/inner/fine.txt")), "y");
        EXPECT_EQ(testsupport::readFile(dir.file("out/escape.txt")), "");
        EXPECT_EQ(testsupport::readFile(dir.file("escape.txt")), "");
    }
}

// The index reader on every prefix and on flipped bytes: a result or a message, never a crash.
TEST(Ztpack, DamagedPacksAreReadSafely) {
    // a.txt gets 3000 bytes of text with compress 1, and b\\c.bin gets two bytes with compress 0,
    // so both a compressed and a stored entry are exercised.
    std::vector<ztpack::InputFile> files = {{"a.txt", {}, 1, -1}, {"b\\c.bin", {'s', 't'}, 0, -1}};
    std::string t = text(3000);
    files[0].data.assign(t.begin(), t.end());
    ztpack::CreateOptions options;
    options.recovery = true;
    std::vector<uint8_t> good;
    std::string err;
    ASSERT_EQ(ztpack::buildPack(files, options, good, err), 0) << err;
    // Either the index read fails and leaves a message, or every entry that reads successfully
    // yields exactly unpackedSize bytes. A crash would end the test binary.
    auto readAll = [](const std::vector<uint8_t>& pack) {
        ztpack::PackIndex index;
        std::string e;
        if (ztpack::readPackIndex(pack.data(), pack.size(), fs::PackSettings(), index, e) < 0) {
            EXPECT_FALSE(e.empty());
            return;
        }
        for (const ztpack::EntryInfo& entry : index.entries) {
            std::vector<uint8_t> out;
            ztpack::EntryCondition condition;
            if (ztpack::readEntry(pack.data(), pack.size(), entry, out, condition, e) == 0) {
                EXPECT_EQ(out.size(), entry.unpackedSize);
            }
        }
    };
    // Every prefix is tried, from the empty one up to the whole pack (n runs to good.size
    // inclusive).
    for (size_t n = 0; n <= good.size(); n++) readAll(std::vector<uint8_t>(good.begin(), good.begin() + n));
    for (size_t at = 0; at < good.size(); at++) {
        // Each byte is tried with its low bit, its high bit and all eight bits flipped: three
        // damaged packs per byte.
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            std::vector<uint8_t> bad = good;
            bad[at] ^= flip;
            readAll(bad);
        }
    }
}

// Records each reported done count and checks that it never exceeds total.
void countProgress(void* user, const char*, uint64_t done, uint64_t total) {
    auto* calls = static_cast<std::vector<uint64_t>*>(user);
    calls->push_back(done);
    EXPECT_LE(done, total);
}

TEST(Ztpack, ReportsProgressOnLongRuns) {
    std::vector<ztpack::InputFile> files;
    // A thousand one-byte files make the run long enough to report progress.
    for (int i = 0; i < 1000; i++) files.push_back({std::to_string(i) + ".f", {'x'}, -1, -1});
    std::vector<uint64_t> calls;
    ztpack::CreateOptions options;
    options.progress = countProgress;
    options.progressUser = &calls;
    std::vector<uint8_t> pack;
    std::string err;
    ASSERT_EQ(ztpack::buildPack(files, options, pack, err), 0) << err;
    ASSERT_FALSE(calls.empty());
    // The last call must report all 1000 files done.
    EXPECT_EQ(calls.back(), 1000u);
}

}  // namespace
