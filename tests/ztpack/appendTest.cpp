// ztpack append: the built-size slot of the real program, patching a copy, replacing an earlier
// pack, and programs without a slot.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "fs/fs.h"
#include "support/testSupport.h"
#include "tools/ztpack/ztpack.h"

namespace {

// The whole file read into bytes; readFile's string keeps any zero bytes.
std::vector<uint8_t> bytesOf(const std::string& path) {
    std::string s = testsupport::readFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A pack of one file, a.txt holding "a"; a build failure is reported through EXPECT and an empty
// pack returned.
std::vector<uint8_t> smallPack() {
    std::vector<ztpack::InputFile> files = {{"a.txt", {'a'}, -1, -1}};
    std::vector<uint8_t> pack;
    std::string err;
    EXPECT_EQ(ztpack::buildPack(files, ztpack::CreateOptions(), pack, err), 0) << err;
    return pack;
}

TEST(ZtpackAppend, PatchesTheSlotOfACopyAndAppendsTheBlock) {
    testsupport::TempDir dir;
    std::vector<uint8_t> program = bytesOf(ZETHRA_BINARY);
    size_t slot = 0;
    std::string err;
    // slot is the offset of the built-size marker; the 4 bytes at slot + 16 hold the program's
    // size once data is appended.
    ASSERT_EQ(ztpack::findBuiltSizeSlot(program.data(), program.size(), slot, err), 0) << err;
    EXPECT_EQ(fs::readLe32(&program[slot + 16]), fs::NO_APPENDED_DATA) << "the program as built";

    std::vector<uint8_t> pack = smallPack();
    dir.write("p.zpf", pack);
    dir.write("preview.bmp", "BM-preview");
    ASSERT_EQ(ztpack::appendPack(ZETHRA_BINARY, dir.file("p.zpf"), dir.file("game"), dir.file("preview.bmp"), err), 0) << err;
    std::vector<uint8_t> game = bytesOf(dir.file("game"));
    // The output is the program, a 16-byte block header, the 10-byte preview "BM-preview", then
    // the pack.
    ASSERT_EQ(game.size(), program.size() + 16 + 10 + pack.size());
    EXPECT_EQ(fs::readLe32(&game[slot + 16]), program.size());
    // everything but the slot is the program unchanged
    EXPECT_EQ(std::memcmp(game.data(), program.data(), slot + 16), 0);
    EXPECT_EQ(std::memcmp(game.data() + slot + 20, program.data() + slot + 20, program.size() - slot - 20), 0);
    const uint8_t* block = &game[program.size()];
    EXPECT_EQ(std::memcmp(block, "ZTER", 4), 0);
    // 26 is where the pack starts inside the block: 16 header bytes plus the 10 preview bytes,
    // whose size sits at offset 8.
    EXPECT_EQ(fs::readLe32(block + 4), 26u);
    EXPECT_EQ(fs::readLe32(block + 8), 10u);
    EXPECT_EQ(std::memcmp(block + 26, pack.data(), pack.size()), 0);
    struct stat st{};
    ASSERT_EQ(stat(dir.file("game").c_str(), &st), 0);
    // The output must be executable by its owner.
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // the engine's own detection agrees
    testsupport::EngineScope scope;
    EXPECT_EQ(fs::detectAppendedPackIn(dir.file("game"), fs::readLe32(&game[slot + 16])), 1);
    // The engine places the pack at program size + 26, just past the block header and preview.
    EXPECT_EQ(scope->fs.packs.appendedBase, program.size() + 26);
}

TEST(ZtpackAppend, ProgramsWithoutASlotAreRefused) {
    testsupport::TempDir dir;
    dir.write("p.zpf", smallPack());
    dir.write("not-a-program", std::string(5000, 'x'));
    // Each copy is the 16-byte marker followed by 8 zero bytes, so the file holds the marker
    // twice.
    std::string twice(fs::BUILT_SIZE_MARKER, 16);
    twice += std::string(8, '\0') + twice + std::string(8, '\0');
    dir.write("two-markers", twice);
    std::string err;
    EXPECT_EQ(ztpack::appendPack(dir.file("not-a-program"), dir.file("p.zpf"), dir.file("o1"), "", err), -1);
    EXPECT_NE(err.find("no built-size slot"), std::string::npos) << err;
    err.clear();
    EXPECT_EQ(ztpack::appendPack(dir.file("two-markers"), dir.file("p.zpf"), dir.file("o2"), "", err), -1);
    EXPECT_NE(err.find("more than once"), std::string::npos) << err;
    // a raw image with one marker (no section table) is patched
    std::string one = std::string(100, 'x') + std::string(fs::BUILT_SIZE_MARKER, 16) + std::string("\x04\0\0\0\0\0\0\0", 8);
    dir.write("raw", one);
    err.clear();
    ASSERT_EQ(ztpack::appendPack(dir.file("raw"), dir.file("p.zpf"), dir.file("o3"), "", err), 0) << err;
    EXPECT_EQ(fs::readLe32(reinterpret_cast<const uint8_t*>(testsupport::readFile(dir.file("o3")).data()) + 116), one.size());
    // a preview that is not a BMP file
    dir.write("pic.png", "PNG");
    err.clear();
    EXPECT_EQ(ztpack::appendPack(dir.file("raw"), dir.file("p.zpf"), dir.file("o4"), dir.file("pic.png"), err), -1);
    EXPECT_NE(err.find("not a BMP"), std::string::npos) << err;
}

}  // namespace
