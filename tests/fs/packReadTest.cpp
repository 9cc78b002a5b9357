// Reading pack entries: integrity hash and repair from the recovery record, inflate results,
// bounds of offsets and records, injected faults, the cost of a lookup, and damaged packs
// (every prefix, byte flips) that must end in a report, never a crash.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include "fs/compression.h"
#include "fs/packTestSupport.h"

namespace {

using packtest::File;
using packtest::load;
using packtest::makePack;

struct SysGuard {
    ~SysGuard() { platform::resetSysCalls(); }
};

// A game folder with one pack, mounted.
struct Mounted {
    testsupport::EngineScope scope;
    explicit Mounted(const std::vector<uint8_t>& pack) {
        scope.dir.write("data.zpf", pack);
        EXPECT_EQ(fs::mountPacks(), 0) << scope->errors.lastReportText;
        scope->errors.lastReportNumber = 0;
        scope->host.stopRequested = 0;
    }
    std::string read(const std::string& name) { return load(scope.engine, name); }
};

const std::string STORED = packtest::compressible(5000, 'k');   // five blocks, the last one short
const std::string TEXT = packtest::compressible(40000);

TEST(PackRead, OneDamagedStoredByteIsRepairedFromTheRecoveryRecord) {
    for (size_t at : {size_t(0), size_t(1023), size_t(1024), size_t(4999)}) {
        std::vector<uint8_t> pack = makePack({{"s.bin", STORED, 0}}, true);
        pack[packtest::entryAt(pack, 0).dataOffset + at] ^= 0x5A;
        Mounted m(pack);
        EXPECT_EQ(m.read("s.bin"), STORED) << "damage at " << at;
        EXPECT_EQ(m.scope->errors.lastReportNumber, 0);
    }
    // the same damage without a record
    std::vector<uint8_t> pack = makePack({{"s.bin", STORED, 0}}, false);
    pack[packtest::entryAt(pack, 0).dataOffset + 1500] ^= 0x5A;
    Mounted m(pack);
    EXPECT_EQ(m.read("s.bin"), "<error 104100>");
    EXPECT_NE(m.scope->errors.lastReportText.find(".\\data.zpf"), std::string::npos);
    EXPECT_NE(m.scope->errors.lastReportText.find("s.bin"), std::string::npos);
    EXPECT_EQ(m.scope->host.stopRequested.load(), 1);
}

TEST(PackRead, DamageInTwoBlocksAtTheSamePlaceIsBeyondRepair) {
    std::vector<uint8_t> pack = makePack({{"s.bin", STORED, 0}}, true);
    uint64_t data = packtest::entryAt(pack, 0).dataOffset;
    pack[data + 10] ^= 1;
    pack[data + 1024 + 10] ^= 1;
    Mounted m(pack);
    EXPECT_EQ(m.read("s.bin"), "<error 104100>");
}

TEST(PackRead, DamagedCompressedStreamIsRepairedBeforeTheSecondInflate) {
    std::vector<uint8_t> pack = makePack({{"t.txt", TEXT, 1}}, true);
    packtest::EntryAt e = packtest::entryAt(pack, 0);
    ASSERT_LT(e.storedSize, TEXT.size());
    pack[e.dataOffset + e.storedSize / 2] ^= 0xFF;
    Mounted m(pack);
    EXPECT_EQ(m.read("t.txt"), TEXT);
    std::vector<uint8_t> bare = makePack({{"t.txt", TEXT, 1}}, false);
    bare[e.dataOffset + 2] ^= 0xFF;           // the deflate block header: inflate fails
    Mounted n(bare);
    EXPECT_EQ(n.read("t.txt"), "<error 104100>");
}

// The hash of a compressed entry is only examined when inflating fails.
TEST(PackRead, CompressedEntryWithAWrongHashThatInflatesLoads) {
    std::vector<uint8_t> pack = makePack({{"t.txt", TEXT, 1}});
    pack[packtest::entryAt(pack, 0).tail + 17] ^= 0xFF;
    Mounted m(pack);
    EXPECT_EQ(m.read("t.txt"), TEXT);
    EXPECT_EQ(m.scope->errors.lastReportNumber, 0);
}

// Entry fields that lie, each taking the path the reader must take; nothing is allocated for
// sizes the pack cannot hold.
TEST(PackRead, LyingEntryFieldsGiveTheirErrors) {
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& pack, const packtest::EntryAt& e);
        const char* expected;
    };
    const Case cases[] = {
        {"unpacked size larger than the stream gives", [](auto& p, auto& e) { fs::writeLe32(&p[e.tail + 1], e.unpackedSize + 1); }, "<error 104100>"},
        {"unpacked size smaller than the stream gives", [](auto& p, auto& e) { fs::writeLe32(&p[e.tail + 1], e.unpackedSize - 1); }, "<error 900040>"},
        {"unpacked size far beyond any inflate", [](auto& p, auto& e) { fs::writeLe32(&p[e.tail + 1], 0x7FFFFFF0u); }, "<error 104100>"},
        {"stored size past the end", [](auto& p, auto& e) { fs::writeLe32(&p[e.tail + 5], 0xFFFFFFF0u); }, "<error 104100>"},
        {"data offset past the end", [](auto& p, auto& e) { fs::writeLe64(&p[e.tail + 9], uint64_t(1) << 40); }, "<error 104100>"},
        {"data offset wraps", [](auto& p, auto& e) { fs::writeLe64(&p[e.tail + 9], ~uint64_t(0) - 3); }, "<error 104100>"},
        {"unknown compression", [](auto& p, auto& e) { p[e.tail] = 7; }, "<error 901040>"},
        {"the pack cut inside the data", [](auto& p, auto& e) { p.resize(e.dataOffset + 5); }, "<error 104100>"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pack = makePack({{"t.txt", TEXT, 1}});
        c.damage(pack, packtest::entryAt(pack, 0));
        Mounted m(pack);
        EXPECT_EQ(m.read("t.txt"), c.expected) << c.what;
    }
}

// Recovery records are used only when whole and well-formed.
TEST(PackRead, MalformedRecoveryRecordsAreNotUsed) {
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& pack, size_t record);
    };
    const Case cases[] = {
        {"parity length 1000", [](auto& p, size_t r) { fs::writeLe32(&p[r], 1000); }},
        {"parity length 2048", [](auto& p, size_t r) { fs::writeLe32(&p[r], 2048); }},
        {"block count one too many", [](auto& p, size_t r) { fs::writeLe32(&p[r + 4], 6); }},
        {"block count huge", [](auto& p, size_t r) { fs::writeLe32(&p[r + 4], 0xFFFFFFFFu); }},
        {"record cut by the end of the pack", [](auto& p, size_t r) { p.resize(r + 100); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pack = makePack({{"s.bin", STORED, 0}}, true);
        packtest::EntryAt e = packtest::entryAt(pack, 0);
        pack[e.dataOffset + 3] ^= 1;
        c.damage(pack, static_cast<size_t>(e.dataOffset + e.unpackedSize));
        Mounted m(pack);
        EXPECT_EQ(m.read("s.bin"), "<error 104100>") << c.what;
    }
}

int failingOpen(const char*, int, unsigned) {
    errno = EACCES;
    return -1;
}
void* failingMalloc(size_t) { return nullptr; }

TEST(PackRead, InjectedFaults) {
    SysGuard guard;
    Mounted m(makePack({{"t.txt", TEXT, 1}}));
    fs::ResourceLookup lookup;
    ASSERT_EQ(fs::findResource(lookup, "t.txt"), fs::PACK_ENTRY);
    platform::sys.open = failingOpen;
    EXPECT_EQ(fs::readResource(lookup, "t.txt"), -3);
    EXPECT_EQ(m.scope->errors.lastReportNumber, 901040);
    EXPECT_EQ(fs::findResource(lookup, "t.txt"), -2);
    EXPECT_EQ(m.read("t.txt"), "<error 901040>");
    platform::resetSysCalls();
    ASSERT_EQ(fs::findResource(lookup, "t.txt"), fs::PACK_ENTRY);
    platform::sys.malloc = failingMalloc;
    EXPECT_EQ(fs::readResource(lookup, "t.txt"), -3);
    EXPECT_EQ(m.scope->errors.lastReportNumber, 104030);
    EXPECT_EQ(lookup.data, nullptr);
}

int gOpens = 0, gReads = 0;
int countingOpen(const char* path, int flags, unsigned mode) {
    gOpens++;
    return ::open(path, flags, mode);
}
long countingRead(int fd, void* buffer, size_t size) {
    gReads++;
    return ::read(fd, buffer, size);
}

// A lookup of a present name costs one open and one short read; an absent name costs nothing.
TEST(PackRead, LookupCostsOneOpenAndOneRead) {
    SysGuard guard;
    std::vector<File> files;
    for (int i = 0; i < 500; i++) files.push_back({"bg\\image" + std::to_string(i) + ".png", "x"});
    Mounted m(makePack(files));
    platform::sys.open = countingOpen;
    platform::sys.read = countingRead;
    fs::ResourceLookup lookup;
    for (int i : {0, 250, 499}) {
        gOpens = gReads = 0;
        ASSERT_EQ(fs::findPackEntry(lookup, "bg\\image" + std::to_string(i) + ".png"), fs::PACK_ENTRY);
        EXPECT_EQ(gOpens, 1);
        EXPECT_EQ(gReads, 1);
    }
    gOpens = gReads = 0;
    EXPECT_EQ(fs::findPackEntry(lookup, "bg\\absent.png"), 0);
    EXPECT_EQ(gOpens + gReads, 0);
}

// Every prefix of a pack and every byte flipped in turn: mounting and reading end in a report or
// in the original contents (hashes, the zlib check sum and the recovery record see to that),
// never a crash or a read outside the file (the sanitizer build checks the latter).
TEST(PackRead, DamagedPacksGiveAReportOrTheOriginalContents) {
    const std::vector<File> files = {{"a.txt", packtest::compressible(300), 1}, {"b\\c.bin", "stored bytes", 0},
                                     {"ztbin\\ztcfg.zbn", ""}};
    std::vector<uint8_t> good = makePack(files, true);
    testsupport::EngineScope scope;
    auto tryAll = [&](const std::vector<uint8_t>& pack) {
        scope.dir.write("data.zpf", pack);
        scope->fs.packagedMode = 0;
        scope->errors.lastReportNumber = 0;
        if (fs::mountPacks() != 0) {
            EXPECT_NE(scope->errors.lastReportNumber, 0);
            return;
        }
        for (const char* name : {"a.txt", "b\\c.bin", "ztbin\\ztcfg.zbn", "missing"}) {
            scope->errors.lastReportNumber = 0;
            fs::ResourceLookup lookup;
            int rc = fs::loadResource(lookup, name);
            if (rc != 0) {
                EXPECT_NE(scope->errors.lastReportNumber, 0) << name;
                continue;
            }
            const std::string contents(reinterpret_cast<const char*>(lookup.data.get()), size_t(lookup.size));
            const auto original = std::find_if(files.begin(), files.end(), [&](const File& f) { return f.name == name; });
            ASSERT_NE(original, files.end()) << name << " was found in a damaged pack";
            EXPECT_EQ(contents, original->data) << name;
        }
    };
    // header and index byte by byte, the data and records in strides
    const size_t indexEnd = fs::PACK_HEADER_SIZE + fs::readLe32(&good[12]);
    for (size_t n = 0; n < good.size(); n += (n < indexEnd ? 1 : 29)) tryAll(std::vector<uint8_t>(good.begin(), good.begin() + n));
    for (size_t at = 0; at < good.size(); at += (at < indexEnd ? 1 : 17)) {
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0xFF)}) {
            std::vector<uint8_t> bad = good;
            bad[at] ^= flip;
            tryAll(bad);
        }
    }
}

}  // namespace
