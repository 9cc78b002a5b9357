// Mounting packs: the folder scan, registration limits, update packs, the duplicate test, colliding
// hashes, malformed headers and indexes.
#include <gtest/gtest.h>

#include <zlib.h>

#include <unordered_map>

#include "fs/packTestSupport.h"
#include "support/gameFiles.h"

namespace {

using packtest::File;
using packtest::load;
using packtest::makePack;

// Clears the last report number first, so a check after mounting sees only what this mount
// reported.
int mount(testsupport::EngineScope& scope) {
    scope->errors.lastReportNumber = 0;
    return fs::mountPacks();
}

TEST(PackMount, ReadsStoredCompressedAndEmptyEntriesWithTheirTypes) {
    testsupport::EngineScope scope;
    std::string big = packtest::compressible(50000);
    // The script entry is the large compressible text with the extra field set, covering the
    // compressed form beside stored bytes and a zero-length entry.
    scope.dir.write("data.zpf", makePack({{"bg\\sky.png", "PNGDATA"}, {"ztbin\\script.zbn", big, 1},
                                          {"empty.txt", ""}, {"se\\click.ogg", "OggS"}}));
    ASSERT_EQ(mount(scope), 0);
    EXPECT_EQ(load(scope.engine, "ztbin\\script.zbn"), big);
    EXPECT_EQ(load(scope.engine, "bg\\sky.png"), "PNGDATA");
    EXPECT_EQ(load(scope.engine, "empty.txt"), "");
    // the stored name is confirmed case-insensitively; the hash is of the name as asked
    EXPECT_EQ(load(scope.engine, "nope.txt"), "<error 104060>");
    fs::ResourceLookup lookup;
    ASSERT_EQ(fs::locateResource(lookup, "se\\click.ogg", true), fs::PACK_ENTRY);
    EXPECT_EQ(lookup.fileType, fs::TYPE_OGG);
    ASSERT_EQ(fs::locateResource(lookup, "bg\\sky.png", true), fs::PACK_ENTRY);
    EXPECT_EQ(lookup.fileType, fs::TYPE_PNG);
    EXPECT_EQ(scope->fs.packagedMode, 0) << "no runtime configuration in the packs";
}

// ---- a pack written byte by byte from the file layout, without the pack format code that the
// engine's reader shares with the tool, so that a misreading common to both shows

// MurmurHash2, seed 0, written out here on purpose.
uint32_t murmur2(const std::string& bytes) {
    // m is the MurmurHash2 multiplier; with seed 0 the hash starts as the byte count.
    const uint32_t m = 0x5bd1e995;
    size_t n = bytes.size();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    uint32_t h = uint32_t(n);
    for (; n >= 4; n -= 4, p += 4) {
        // Bytes are assembled little-endian one at a time, so the result does not depend on the
        // host's byte order or alignment.
        uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h = (h * m) ^ k;
    }
    // The 1 to 3 bytes left after the 4-byte blocks fold in from the highest: "abcde" leaves n =
    // 1, so only p[0] is mixed in, then multiplied.
    if (n == 3) h ^= uint32_t(p[2]) << 16;
    if (n >= 2) h ^= uint32_t(p[1]) << 8;
    if (n >= 1) h = (h ^ p[0]) * m;
    h ^= h >> 13;
    h *= m;
    return h ^ (h >> 15);
}

// One entry of the hand-made pack; brace initialisers fill the fields in order, so {name,
// contents, 6} sets only the type byte and {name, big, 0, true} compresses.
struct HandEntry {
    std::string name, contents;
    uint8_t fileType = 0;
    bool compressed = false;
    bool recovery = false;                  // a real recovery record instead of the empty one
    // SIZE_MAX is never below the stored size, so the default leaves the bytes untouched.
    size_t damageAt = SIZE_MAX;             // a stored byte changed after the hash was taken
};

// Writes a 32-byte header, the index, then the data. An index entry holds the name hash, a coded
// length byte, the scrambled name, type, compressed flag, original and stored sizes, an 8-byte
// absolute offset and the stored bytes' hash; a data record is the stored bytes plus a 4-byte zero
// or a recovery record.
std::string handMadePack(const std::vector<HandEntry>& entries) {
    // the default length substitution: the identity with these pairs exchanged; name key 179
    const int pairs[][2] = {{1, 254}, {9, 33}, {12, 200}, {18, 77}, {25, 140}, {40, 91}, {57, 230}, {100, 163}};
    // Returns the partner of v in the pairs, or v itself: length 12 gives 200, stored as 255 - 200
    // = 55; length 10 is in no pair and is stored as 245.
    auto swapped = [&](int v) {
        for (const auto& pr : pairs) {
            if (v == pr[0]) return pr[1];
            if (v == pr[1]) return pr[0];
        }
        return v;
    };
    testsupport::Bytes index, data;
    std::vector<size_t> offsetFields;
    for (const HandEntry& e : entries) {
        std::string stored = e.contents;
        if (e.compressed) {
            // compressBound is zlib's worst-case output size; the string is cut to the real size
            // once compress2 at level 6 reports it.
            uLongf size = compressBound(uLong(e.contents.size()));
            stored.resize(size);
            EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stored.data()), &size,
                                reinterpret_cast<const Bytef*>(e.contents.data()), uLong(e.contents.size()), 6), Z_OK);
            stored.resize(size);
        }
        // The data hash covers the stored bytes, compressed ones where compression is on, and is
        // taken before any damage, so the reader's check fails on a damaged byte.
        uint32_t dataHash = murmur2(stored);
        std::string scrambled;
        // Each name byte is XORed with the key 179 and then inverted.
        for (char c : e.name) scrambled.push_back(char(~(uint8_t(c) ^ 179)));
        index.u32(murmur2(e.name)).u8(uint32_t(255 - swapped(int(e.name.size())))).raw(scrambled);
        index.u8(e.fileType).u8(e.compressed ? 1 : 0).u32(uint32_t(e.contents.size())).u32(uint32_t(stored.size()));
        // The offset field's position is kept because the data area's start depends on the final
        // index size.
        offsetFields.push_back(index.b.size());
        index.u64(data.b.size()).u32(dataHash);   // relative to the data area for now
        std::string onDisk = stored;
        if (e.damageAt < onDisk.size()) onDisk[e.damageAt] = char(onDisk[e.damageAt] ^ 0x5A);
        data.raw(onDisk);
        if (!e.recovery) {
            data.u32(0);
            continue;
        }
        // The recovery record is the block size 1024, the block count, the low 16 bits of each
        // block's CRC-32 and an XOR parity of all blocks. The 1500-byte entry has 2 blocks; byte
        // 1100 lies in the second, which the parity and the first block restore.
        const size_t blocks = (stored.size() + 1023) / 1024;
        data.u32(1024).u32(uint32_t(blocks));
        std::string parity(1024, '\0');
        for (size_t b = 0; b < blocks; b++) {
            std::string block = stored.substr(b * 1024, 1024);
            // This crc32 is zlib's, seeded with 0, not the engine's fs::crc32.
            data.u16(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(block.data()), uInt(block.size()))) & 0xFFFF);
            for (size_t i = 0; i < block.size(); i++) parity[i] = char(parity[i] ^ block[i]);
        }
        data.raw(parity);
    }
    const uint64_t dataStart = 32 + index.b.size();
    for (size_t at : offsetFields) {
        uint64_t v = 0;
        // Each 8-byte offset is read little-endian, moved by the data start and written back in
        // the same order.
        for (int k = 7; k >= 0; k--) v = v << 8 | uint8_t(index.b[at + size_t(k)]);
        v += dataStart;
        for (int k = 0; k < 8; k++) index.b[at + size_t(k)] = char(v >> (8 * k));
    }
    testsupport::Bytes pack;
    // Header: "ZPF\0", version 234, entry count, index size and 16 zero bytes, 32 bytes in all.
    pack.raw(std::string("ZPF\0", 4)).u32(234).u32(uint32_t(entries.size())).u32(uint32_t(index.b.size())).zeros(16);
    return pack.raw(index.b).raw(data.b).b;
}

TEST(PackMount, AHandMadePackIsReadByTheEngine) {
    testsupport::EngineScope scope;
    std::string big = packtest::compressible(3000);
    std::string repairable;
    for (int i = 0; i < 1500; i++) repairable.push_back(char('A' + i % 23));
    // name lengths 10, 12 and 9: 12 and 9 go through exchanged pairs of the length table
    const std::vector<HandEntry> entries = {
        {"bg\\sky.txt", "plain stored bytes"},
        {"se\\click.ogg", "OggS and more", 6},
        {"ztbin\\a.zbn", big, 0, true},
        {"a\\b12.txt", repairable, 0, false, true, 1100},
    };
    scope.dir.write("hand.zpf", handMadePack(entries));
    ASSERT_EQ(mount(scope), 0) << scope->errors.lastReportText;
    ASSERT_EQ(scope->fs.packs.packs.size(), 1u);
    for (const HandEntry& e : entries) EXPECT_EQ(load(scope.engine, e.name), e.contents) << e.name;
    EXPECT_EQ(load(scope.engine, "bg\\sky.tx"), "<error 104060>");
    fs::ResourceLookup lookup;
    ASSERT_EQ(fs::locateResource(lookup, "se\\click.ogg", true), fs::PACK_ENTRY);
    EXPECT_EQ(lookup.fileType, 6);
    // the same damage without a recovery record is beyond repair
    testsupport::EngineScope other;
    other.dir.write("hand.zpf", handMadePack({{"a\\b12.txt", repairable, 0, false, false, 1100}}));
    ASSERT_EQ(mount(other), 0);
    EXPECT_EQ(load(other.engine, "a\\b12.txt"), "<error 104100>");
}

TEST(PackMount, RuntimeConfigurationInAPackMeansPackagedMode) {
    testsupport::EngineScope scope;
    scope.dir.write("pac/game.zpf", makePack({{"ztbin\\ztcfg.zbn", "cfg"}}));
    ASSERT_EQ(mount(scope), 0);
    // An entry named ztbin\\ztcfg.zbn in a pack, here one in the pac folder, sets packagedMode.
    EXPECT_EQ(scope->fs.packagedMode, 1);
    // loose files still come first in the standard search
    scope.dir.write("ztbin/ztcfg.zbn", "loose");
    EXPECT_EQ(load(scope.engine, "ztbin\\ztcfg.zbn"), "loose");
}

TEST(PackMount, UpdatePacksReplaceEarlierEntriesInOrder) {
    testsupport::EngineScope scope;
    scope.dir.write("main.zpf", makePack({{"a.txt", "main a"}, {"b.txt", "main b"}, {"c.txt", "main c"}}));
    scope.dir.write("update2.zpf", makePack({{"a.txt", "update2 a"}, {"b.txt", "update2 b"}}));
    scope.dir.write("pac/UPDATE5.ZPF", makePack({{"a.txt", "update5 a"}}));
    // an update pack in pac replaces the game folder's one of the same number
    scope.dir.write("update7.zpf", makePack({{"c.txt", "hidden"}}));
    scope.dir.write("pac/update7.zpf", makePack({{"d.txt", "update7 d"}}));
    // the first and the last number
    scope.dir.write("update1.zpf", makePack({{"b.txt", "update1 b"}, {"e.txt", "update1 e"}}));
    scope.dir.write("update9.zpf", makePack({{"d.txt", "update9 d"}, {"f.txt", "update9 f"}}));
    // Main packs come first, then update packs by number, and a later pack's entry replaces an
    // earlier one: "b.txt" goes main, update1, update2; "c.txt" keeps main because pac's update7
    // displaced the game folder's.
    ASSERT_EQ(mount(scope), 0) << scope->errors.lastReportText;
    EXPECT_EQ(load(scope.engine, "a.txt"), "update5 a");
    EXPECT_EQ(load(scope.engine, "b.txt"), "update2 b");
    EXPECT_EQ(load(scope.engine, "c.txt"), "main c");
    EXPECT_EQ(load(scope.engine, "d.txt"), "update9 d");
    EXPECT_EQ(load(scope.engine, "e.txt"), "update1 e");
    EXPECT_EQ(load(scope.engine, "f.txt"), "update9 f");
    ASSERT_EQ(scope->fs.packs.packs.size(), 6u);
    // Stored paths are relative, with backslashes and lower-cased, as UPDATE5.ZPF shows; index 0
    // is main.zpf.
    EXPECT_EQ(scope->fs.packs.packs[1].path, ".\\update1.zpf");
    EXPECT_EQ(scope->fs.packs.packs[2].path, ".\\update2.zpf");
    EXPECT_EQ(scope->fs.packs.packs[3].path, ".\\pac\\update5.zpf");
    EXPECT_EQ(scope->fs.packs.packs[4].path, ".\\pac\\update7.zpf");
    EXPECT_EQ(scope->fs.packs.packs[5].path, ".\\update9.zpf");
}

TEST(PackMount, SameNameInTwoMainPacksIsError104150) {
    testsupport::EngineScope scope;
    scope.dir.write("a.zpf", makePack({{"x.txt", "1"}, {"ztbin\\dup.zbn", "a"}}));
    scope.dir.write("b.zpf", makePack({{"ztbin\\dup.zbn", "b"}}));
    EXPECT_EQ(mount(scope), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 104150);
    EXPECT_NE(scope->errors.lastReportText.find("ztbin\\dup.zbn"), std::string::npos) << scope->errors.lastReportText;
    EXPECT_EQ(scope->host.stopRequested.load(), 0) << "104150 is reported without the stop flag";
}

TEST(PackMount, OnlyTheGameFolderAndItsPacFolderAreScanned) {
    testsupport::EngineScope scope;
    // "Pac" and ".ZPF" match case-insensitively; packs deeper than pac, in other folders, or
    // folders ending in .zpf are not registered, leaving 2.
    scope.dir.write("Pac/in-pac.zpf", makePack({{"pac.txt", "pac"}}));
    scope.dir.write("pac/pac/deeper.zpf", makePack({{"deeper.txt", "no"}}));
    scope.dir.write("other/elsewhere.zpf", makePack({{"other.txt", "no"}}));
    scope.dir.write("top.ZPF", makePack({{"top.txt", "top"}}));
    scope.dir.mkdir("folder.zpf");
    ASSERT_EQ(mount(scope), 0);
    EXPECT_EQ(load(scope.engine, "pac.txt"), "pac");
    EXPECT_EQ(load(scope.engine, "top.txt"), "top");
    EXPECT_EQ(load(scope.engine, "deeper.txt"), "<error 104060>");
    EXPECT_EQ(load(scope.engine, "other.txt"), "<error 104060>");
    EXPECT_EQ(scope->fs.packs.packs.size(), 2u);
}

TEST(PackMount, AFileWithoutThePackMagicIsSkippedSilently) {
    testsupport::EngineScope scope;
    scope.dir.write("data.zpf", "this is not a pack at all, just text");
    scope.dir.write("z.zpf", "");
    scope.dir.write("real.zpf", makePack({{"r.txt", "real"}}));
    ASSERT_EQ(mount(scope), 0);
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
    EXPECT_EQ(scope->fs.packs.packs.size(), 1u);
    EXPECT_EQ(load(scope.engine, "r.txt"), "real");
}

TEST(PackMount, VersionsBelow234AreRefused) {
    struct Case {
        int32_t version;
        int expected;
    };
    for (Case c : {Case{233, -1}, Case{234, 0}, Case{235, 0}, Case{-5, -1}, Case{0, -1}}) {
        testsupport::EngineScope scope;
        std::vector<uint8_t> pack = makePack({{"v.txt", "v"}});
        // The version is the 4-byte field after the magic, compared as signed, so -5 and 0 are
        // refused as well.
        fs::writeLe32(&pack[4], static_cast<uint32_t>(c.version));
        scope.dir.write("v.zpf", pack);
        EXPECT_EQ(mount(scope), c.expected) << c.version;
        if (c.expected < 0) {
            EXPECT_EQ(scope->errors.lastReportNumber, 104120) << c.version;
            EXPECT_NE(scope->errors.lastReportText.find(".\\v.zpf"), std::string::npos);
        }
    }
}

// Two names whose hashes collide, found by search: both are found by their own names.
TEST(PackMount, CollidingHashesAreBothFoundByName) {
    std::unordered_map<uint32_t, std::string> seen;
    std::string first, second;
    // Names are tried in turn until a hash repeats; with 32-bit hashes a repeat must come within
    // 2^32 + 1 names.
    for (int i = 0; first.empty(); i++) {
        std::string name = "bg\\c" + std::to_string(i) + ".png";
        uint32_t h = fs::murmurHash2(name.data(), name.size());
        auto [it, added] = seen.emplace(h, name);
        if (!added) {
            first = it->second;
            second = name;
        }
    }
    testsupport::EngineScope scope;
    // Different names sharing a hash in two main packs are not a duplicate, so the mount succeeds.
    scope.dir.write("one.zpf", makePack({{first, "first"}}));
    scope.dir.write("two.zpf", makePack({{second, "second"}, {"other.txt", "x"}}));
    ASSERT_EQ(mount(scope), 0) << first << " " << second << ": " << scope->errors.lastReportText;
    EXPECT_EQ(load(scope.engine, first), "first");
    EXPECT_EQ(load(scope.engine, second), "second");
    // in one update pack too
    testsupport::EngineScope scope2;
    scope2.dir.write("update1.zpf", makePack({{second, "2"}, {first, "1"}}));
    ASSERT_EQ(mount(scope2), 0);
    EXPECT_EQ(load(scope2.engine, first), "1");
    EXPECT_EQ(load(scope2.engine, second), "2");
}

TEST(PackMount, LimitsOnPacksAndEntries) {
    {
        testsupport::EngineScope scope;
        // 101 packs pass the limit of 100 that the report names, giving 104130.
        for (int i = 0; i < 101; i++) {
            std::string number = std::to_string(1000 + i);
            scope.dir.write(number + ".zpf", makePack({{number, "x"}}));
        }
        EXPECT_EQ(mount(scope), -1);
        EXPECT_EQ(scope->errors.lastReportNumber, 104130);
        EXPECT_NE(scope->errors.lastReportText.find("100"), std::string::npos);
    }
    {
        // counts are checked before they are added: one huge count, and a sum over the limit
        testsupport::EngineScope scope;
        std::vector<uint8_t> pack = makePack({{"a", "x"}});
        // The entry count at offset 8 is set to 0xFFFFFFFF and refused with 104140.
        fs::writeLe32(&pack[8], 0xFFFFFFFFu);
        scope.dir.write("huge.zpf", pack);
        EXPECT_EQ(mount(scope), -1);
        EXPECT_EQ(scope->errors.lastReportNumber, 104140);
    }
    {
        testsupport::EngineScope scope;
        std::vector<uint8_t> pack = makePack({{"a", "x"}});
        // Each pack claims 150000 entries of 27 zero index bytes and is sized to hold them;
        // together they reach 300000 and give 104140.
        fs::writeLe32(&pack[8], 150000);
        fs::writeLe32(&pack[12], 150000 * 27);
        pack.resize(32 + 150000 * 27, 0);
        scope.dir.write("a.zpf", pack);
        scope.dir.write("b.zpf", pack);
        EXPECT_EQ(mount(scope), -1);
        EXPECT_EQ(scope->errors.lastReportNumber, 104140);
    }
}

TEST(PackMount, MalformedIndexesReport104120) {
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    // In the fourth case p[36] is the first entry's length byte after its 4-byte hash; 0 decodes
    // to 255 under the default table (255 is in no pair), longer than the index.
    const Case cases[] = {
        {"more entries than the index holds", [](std::vector<uint8_t>& p) { fs::writeLe32(&p[8], 3); }},
        {"index larger than the file", [](std::vector<uint8_t>& p) { fs::writeLe32(&p[12], 0x7FFFFFF0u); }},
        {"index too short for its entries", [](std::vector<uint8_t>& p) { fs::writeLe32(&p[12], 30); }},
        {"a name running past the index", [](std::vector<uint8_t>& p) { p[32 + 4] = 0; }},
        {"header cut short", [](std::vector<uint8_t>& p) { p.resize(20); }},
    };
    for (const Case& c : cases) {
        testsupport::EngineScope scope;
        std::vector<uint8_t> pack = makePack({{"one.txt", "1"}, {"two.txt", "2"}});
        c.damage(pack);
        scope.dir.write("bad.zpf", pack);
        EXPECT_EQ(mount(scope), -1) << c.what;
        EXPECT_EQ(scope->errors.lastReportNumber, 104120) << c.what;
    }
}

// A pack that grows between registration and mounting is refused, never read past the arrays
// sized at registration.
std::string gGrowPath;
std::vector<uint8_t> gGrown;
int gOpens = 0;
// Stands in for the system open call: the second open of the pack path first renames a three-entry
// pack over it, so registration read one entry and mounting meets three.
int growingOpen(const char* path, int flags, unsigned mode) {
    if (gGrowPath == path && ++gOpens == 2) {
        testsupport::TempDir scratch;
        scratch.write("x", gGrown);
        std::rename(scratch.file("x").c_str(), path);
    }
    // Restoring the real calls before opening keeps this function from calling itself; it
    // reinstalls itself afterwards for the next open.
    platform::resetSysCalls();
    int fd = platform::sys.open(path, flags, mode);
    platform::sys.open = growingOpen;
    return fd;
}

TEST(PackMount, CountsComeFromRegistration) {
    testsupport::EngineScope scope;
    scope.dir.write("a.zpf", makePack({{"one.txt", "1"}}));
    gGrown = makePack({{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
    gGrowPath = scope.dir.file("a.zpf");
    gOpens = 0;
    platform::sys.open = growingOpen;
    int rc = mount(scope);
    platform::resetSysCalls();
    // Two opens: one when the pack is registered and one when it is mounted.
    EXPECT_EQ(gOpens, 2);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 104120);
}

TEST(PackMount, ScrambleSettingsAreSharedWithTheTool) {
    fs::PackSettings custom;
    // setPackSetting returns 1 for an accepted value, -1 for an invalid one and 0 for a key it
    // does not handle.
    ASSERT_EQ(fs::setPackSetting(custom, "packNameKey", "7"), 1);
    ASSERT_EQ(fs::setPackSetting(custom, "packLengthSwaps", "5-6, 7-200"), 1);
    EXPECT_EQ(fs::setPackSetting(custom, "packLengthSwaps", "5-6 6-7"), -1) << "6 in two pairs";
    // 256 is past the byte range the name key uses for its XOR.
    EXPECT_EQ(fs::setPackSetting(custom, "packNameKey", "256"), -1);
    EXPECT_EQ(fs::setPackSetting(custom, "gameId", "x"), 0);
    EXPECT_EQ(custom.nameKey, 7);
    EXPECT_EQ(custom.lengthSwapCount, 2);

    testsupport::EngineScope scope;
    scope.dir.write("c.zpf", makePack({{"abcde", "custom"}}, false, custom));
    // "abcde" has 5 bytes, swapped to 6 and stored as 249 under the custom pairs; the defaults
    // read 255 - 249 = 6, find no pair and expect a 6-byte name.
    ASSERT_EQ(mount(scope), -1) << "the defaults read another name length";
    // With the engine's settings set to the same values the pack mounts and the name reads back.
    scope->fs.packs.settings = custom;
    ASSERT_EQ(mount(scope), 0);
    EXPECT_EQ(load(scope.engine, "abcde"), "custom");
}

}  // namespace
