// The memory file cache: eviction at 512, byte totals, group order and the types kept per slot.
#include <gtest/gtest.h>

#include <cstdio>

#include "fs/fs.h"
#include "support/testSupport.h"

namespace {

// Gives names such as "c/f007" for i = 7, with '/' and no ending; the cache stores them as
// "c\\f007.png", turning the separator and adding the ending of the file on disk.
std::string slotName(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "c/f%03d", i);
    return buf;
}

TEST(MemoryCache, The513thFileDropsTheOldest) {
    testsupport::EngineScope scope;
    const int total = fs::MEMORY_CACHE_SLOTS + 1;
    // Sizes cycle from 1 to 7 bytes so the total shows which file left: file 0 has 1 byte and file
    // 512 has 2 (512 % 7 = 1), so the eviction raises the total by 1.
    auto sizeOf = [](int i) { return i % 7 + 1; };
    for (int i = 0; i < total; ++i) scope.dir.write(slotName(i) + ".png", std::string(static_cast<size_t>(sizeOf(i)), 'a'));
    // A reference into group 2, so each check below reads the state after the latest add.
    const fs::MemoryCacheGroup& group = scope->fs.memoryCache[2];
    int64_t expectedTotal = 0;
    for (int i = 0; i < fs::MEMORY_CACHE_SLOTS; ++i) {
        ASSERT_EQ(fs::memoryCacheAdd(2, slotName(i), fs::IMAGE_KIND), 0);
        expectedTotal += sizeOf(i);
    }
    EXPECT_EQ(group.count, 512);
    EXPECT_EQ(group.totalSize, expectedTotal);
    EXPECT_EQ(group.entries[0].name, "c\\f000.png");

    // The group is full, so the oldest entry leaves, the rest move down one slot and the new file
    // takes slot 511.
    ASSERT_EQ(fs::memoryCacheAdd(2, slotName(512), fs::IMAGE_KIND), 0);
    expectedTotal += sizeOf(512) - sizeOf(0);
    EXPECT_EQ(group.count, 512);
    EXPECT_EQ(group.totalSize, expectedTotal);
    EXPECT_EQ(group.entries[0].name, "c\\f001.png");
    EXPECT_EQ(group.entries[511].name, "c\\f512.png");
    EXPECT_EQ(group.entries[511].size, sizeOf(512));

    fs::ResourceLookup lookup;
    // The evicted file is still on disk and is found loose; the upper-case name still finds the
    // cached one in group 2.
    EXPECT_EQ(fs::findResourceWithMemory(lookup, "c\\f000.png"), fs::LOOSE_FILE);   // dropped from the cache
    EXPECT_EQ(fs::findResourceWithMemory(lookup, "C\\F512.PNG"), fs::MEMORY_FILE);
    EXPECT_EQ(lookup.memoryGroup, 2);
    EXPECT_EQ(lookup.memorySlot, 511);
    EXPECT_EQ(lookup.fileType, fs::TYPE_PNG);
}

TEST(MemoryCache, GroupsAreSearchedInOrder) {
    testsupport::EngineScope scope;
    scope.dir.write("a.png", "one");
    // Group 3 gets "one" first and group 1 gets "two" later; the load answers from group 1, so
    // group 1 is searched before group 3 whatever the order of adding.
    ASSERT_EQ(fs::memoryCacheAdd(3, "a", fs::IMAGE_KIND), 0);
    scope.dir.write("a.png", "two");
    ASSERT_EQ(fs::memoryCacheAdd(1, "a", fs::IMAGE_KIND), 0);
    fs::ResourceLookup lookup;
    ASSERT_EQ(fs::loadResourceWithMemory(lookup, "a.png"), 0);
    EXPECT_EQ(lookup.memoryGroup, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(lookup.data.get()), 3), "two");
    lookup.data[0] = 'X';                                   // the loader owns a copy
    ASSERT_EQ(fs::loadResourceWithMemory(lookup, "a.png"), 0);
    EXPECT_EQ(lookup.data[0], 't');
}

TEST(MemoryCache, SoundsKeepTheirType) {
    testsupport::EngineScope scope;
    scope.dir.write("Se/Door.OGG", "ogg");
    ASSERT_EQ(fs::memoryCacheAdd(0, "se/door", fs::SOUND_KIND), 0);
    // The name is stored lower-cased with a backslash and the ending of the file found, and the
    // type follows that ending; totalSize counts the 3 content bytes.
    EXPECT_EQ(scope->fs.memoryCache[0].entries[0].name, "se\\door.ogg");
    EXPECT_EQ(scope->fs.memoryCache[0].entries[0].fileType, fs::TYPE_OGG);
    EXPECT_EQ(scope->fs.memoryCache[0].totalSize, 3);
}

TEST(MemoryCache, AbsentFilesChangeNothing) {
    testsupport::EngineScope scope;
    EXPECT_EQ(fs::memoryCacheAdd(0, "missing", fs::IMAGE_KIND), 0);
    EXPECT_EQ(scope->fs.memoryCache[0].count, 0);
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
}

TEST(MemoryCache, BadGroupIsReported) {
    testsupport::EngineScope scope;
    scope.dir.write("a.png", "x");
    // Groups 0 to 3 are accepted elsewhere in these tests; each value here gets -1 and report
    // 107010.
    for (int group : {-1, 4, 1000}) {
        scope->errors.lastReportNumber = 0;
        EXPECT_EQ(fs::memoryCacheAdd(group, "a", fs::IMAGE_KIND), -1) << group;
        EXPECT_EQ(scope->errors.lastReportNumber, 107010) << group;
    }
}

TEST(MemoryCache, NamesTooLongToKeepAreNotCached) {
    testsupport::EngineScope scope;
    std::string folder(200, 'd');
    // 200 + 1 + 70 + 4 bytes give 275 and are not kept, while the 260-byte name below (200 + 1 +
    // 55 + 4) is.
    std::string name = folder + "/" + std::string(70, 'n');   // 275 bytes with ".png"
    scope.dir.write(name + ".png", "x");
    EXPECT_EQ(fs::memoryCacheAdd(0, name, fs::IMAGE_KIND), 0);
    EXPECT_EQ(scope->fs.memoryCache[0].count, 0);
    std::string exactly = folder + "/" + std::string(55, 'n');   // 260 bytes with ".png"
    scope.dir.write(exactly + ".png", "x");
    EXPECT_EQ(fs::memoryCacheAdd(0, exactly, fs::IMAGE_KIND), 0);
    ASSERT_EQ(scope->fs.memoryCache[0].count, 1);
    EXPECT_EQ(scope->fs.memoryCache[0].entries[0].name.size(), 260u);
}

TEST(MemoryCache, ReleaseEmptiesEverything) {
    testsupport::EngineScope scope;
    scope.dir.write("a.png", "x");
    ASSERT_EQ(fs::memoryCacheAdd(0, "a", fs::IMAGE_KIND), 0);
    fs::releaseFileSources(scope->fs);
    EXPECT_EQ(scope->fs.memoryCache[0].count, 0);
    EXPECT_EQ(scope->fs.memoryCache[0].totalSize, 0);
    EXPECT_FALSE(scope->fs.memoryCache[0].entries[0].data);
}

}  // namespace
