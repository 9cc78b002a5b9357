// The file search and loadResource: source order, readers, reported errors and injected faults.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "fs/fs.h"
#include "support/testSupport.h"

namespace {

// Restores the real operating-system calls when a fault test ends.
struct SysGuard {
    // Running in a destructor, the reset happens even when an ASSERT leaves the test early.
    ~SysGuard() { platform::resetSysCalls(); }
};

std::string contents(const fs::ResourceLookup& lookup) {
    // The marker separates a missing buffer from an empty one, which would give "".
    if (!lookup.data) return "<null>";
    return std::string(reinterpret_cast<const char*>(lookup.data.get()), static_cast<size_t>(lookup.size));
}

void addCompilerFile(core::Engine* e, const std::string& name, const std::string& bytes) {
    // Entries are indexed in push order, so the second file added has index 1.
    e->fs.compilerFiles.push_back({name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

// A loose file comes before a compiler file of the same name, except for the compiled files under
// ztbin\: those the compiler handed over are newer than a ztbin folder an earlier compile left.
TEST(FileSources, LooseFileBeforeCompilerFileExceptCompiledFiles) {
    testsupport::EngineScope scope;
    addCompilerFile(scope.engine, "ztbin\\other.zbn", "decoy");
    addCompilerFile(scope.engine, "ZTBIN\\ZTC.ZBN", "compiler");
    addCompilerFile(scope.engine, "data\\table.csv", "compiler table");
    fs::ResourceLookup lookup;
    ASSERT_EQ(fs::loadResource(lookup, "ztbin\\ztc.zbn"), 0);
    EXPECT_EQ(lookup.source, fs::COMPILER_FILE);
    // Index 1 shows the match ignores case and passes over the decoy at index 0.
    EXPECT_EQ(lookup.compilerFile, 1);
    EXPECT_EQ(contents(lookup), "compiler");

    scope.dir.write("ztbin/ztc.zbn", "loose");
    scope.dir.write("data/table.csv", "loose table");
    // This folder shares the ztbin prefix but is not the ztbin folder, so the loose file wins.
    scope.dir.write("ztbinx/ztc.zbn", "not below ztbin");
    const struct {
        const char* name;
        int8_t source;
        const char* contents;
    } cases[] = {
        {"ztbin\\ztc.zbn", fs::COMPILER_FILE, "compiler"},
        {"ZtBin\\ztc.zbn", fs::COMPILER_FILE, "compiler"},
        {"data\\table.csv", fs::LOOSE_FILE, "loose table"},
        {"ztbinx\\ztc.zbn", fs::LOOSE_FILE, "not below ztbin"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(fs::loadResource(lookup, c.name), 0) << c.name;
        EXPECT_EQ(lookup.source, c.source) << c.name;
        EXPECT_EQ(contents(lookup), c.contents) << c.name;
    }
}

TEST(FileSources, FolderWithTheNameFallsThroughToCompilerFile) {
    testsupport::EngineScope scope;
    // A directory at the loose path does not count as a loose file, so the search falls through to
    // the compiler file.
    scope.dir.mkdir("ztbin/ztv.zbn");
    addCompilerFile(scope.engine, "ztbin\\ztv.zbn", "vars");
    fs::ResourceLookup lookup;
    ASSERT_EQ(fs::loadResource(lookup, "ZTBIN\\ZTV.ZBN"), 0);
    EXPECT_EQ(lookup.source, fs::COMPILER_FILE);
    EXPECT_EQ(contents(lookup), "vars");
}

TEST(FileSources, MissingFileReports104060) {
    testsupport::EngineScope scope;
    fs::ResourceLookup lookup;
    // findResource returns 0 for not found and reports nothing. loadResource returns -1, reports
    // 104060, requests a stop and leaves no source or buffer.
    EXPECT_EQ(fs::findResource(lookup, "ztbin\\zte.zbn"), 0);
    EXPECT_EQ(scope->errors.lastReportNumber, 0);           // the search alone reports nothing
    EXPECT_EQ(fs::loadResource(lookup, "ztbin\\zte.zbn"), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 104060);
    EXPECT_EQ(scope->host.stopRequested.load(), 1);
    EXPECT_EQ(lookup.source, fs::SOURCE_NONE);
    EXPECT_FALSE(lookup.data);
}

TEST(FileSources, ContentsAreReadWhole) {
    testsupport::EngineScope scope;
    std::string bytes(300000, '\0');
    std::mt19937 rng(7);
    // The random bytes include zeros, so the comparison checks that the whole size was read, not
    // text up to a NUL.
    for (char& c : bytes) c = static_cast<char>(rng());
    scope.dir.write("data/blob.bin", bytes);
    scope.dir.write("empty.txt", "");
    fs::ResourceLookup lookup;
    ASSERT_EQ(fs::loadResource(lookup, "data\\blob.bin"), 0);
    EXPECT_EQ(lookup.size, 300000);
    EXPECT_TRUE(contents(lookup) == bytes);

    ASSERT_EQ(fs::loadResource(lookup, "empty.txt"), 0);
    EXPECT_EQ(lookup.size, 0);
    EXPECT_TRUE(lookup.data);                                 // an empty file still has a buffer
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
}

TEST(FileSources, EmptyCompilerFileLoads) {
    testsupport::EngineScope scope;
    // An empty compiler file, like an empty loose file, loads with size 0 and a non-null buffer.
    addCompilerFile(scope.engine, "ztbin\\ztl.zbn", "");
    fs::ResourceLookup lookup;
    ASSERT_EQ(fs::loadResource(lookup, "ztbin\\ztl.zbn"), 0);
    EXPECT_EQ(lookup.size, 0);
    EXPECT_TRUE(lookup.data);
}

TEST(FileSources, FileOfTwoGibibytesReports104030) {
    testsupport::EngineScope scope;
    scope.dir.write("huge.bin", "");
    std::error_code ec;
    // The file is exactly 2^31 = 2,147,483,648 bytes; the test stops if the filesystem cannot make
    // it.
    std::filesystem::resize_file(scope.dir.file("huge.bin"), uint64_t(1) << 31, ec);   // sparse
    ASSERT_FALSE(ec) << "cannot make the 2 GiB sparse file: " << ec.message();
    fs::ResourceLookup lookup;
    EXPECT_EQ(fs::loadResource(lookup, "huge.bin"), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 104030);
    EXPECT_FALSE(lookup.data);
}

TEST(FileSources, LocateSetsTypeOnRequest) {
    testsupport::EngineScope scope;
    scope.dir.write("bg/sky.PNG", "x");
    addCompilerFile(scope.engine, "cg\\a.webp", "y");
    fs::ResourceLookup lookup;
    // fileType is only filled when the third argument is true, and is reset to 0 when nothing is
    // found. Here the name on disk is in upper case while the request is in lower case.
    EXPECT_EQ(fs::locateResource(lookup, "bg\\sky.png", false), fs::LOOSE_FILE);
    EXPECT_EQ(lookup.fileType, 0);
    EXPECT_EQ(fs::locateResource(lookup, "bg\\sky.png", true), fs::LOOSE_FILE);
    EXPECT_EQ(lookup.fileType, fs::TYPE_PNG);
    EXPECT_EQ(fs::locateResource(lookup, "cg\\a.webp", true), fs::COMPILER_FILE);
    EXPECT_EQ(lookup.fileType, fs::TYPE_WEBP);
    EXPECT_EQ(fs::locateResource(lookup, "bg\\none.png", true), 0);
    EXPECT_EQ(lookup.fileType, 0);
}

TEST(FileSources, ReadWithoutASourceFails) {
    testsupport::EngineScope scope;
    fs::ResourceLookup lookup;
    // A fresh lookup has no source, so reading returns -3 and reports 104060. A compiler-file
    // index with no entry behind it returns -3 with 104010 instead.
    EXPECT_EQ(fs::readResource(lookup, "x"), -3);
    EXPECT_EQ(scope->errors.lastReportNumber, 104060);
    lookup.source = fs::COMPILER_FILE;
    lookup.compilerFile = 3;                                  // no such entry
    EXPECT_EQ(fs::readResource(lookup, "x"), -3);
    EXPECT_EQ(scope->errors.lastReportNumber, 104010);
}

TEST(FileSources, MemoryAwareSearchOrder) {
    testsupport::EngineScope scope;
    scope.dir.write("x.txt", "loose");
    scope.dir.write("seq/a.png", "first");
    addCompilerFile(scope.engine, "x.txt", "compiler");
    // The entry is named without an extension yet is found under SEQ\A.PNG. Rewriting the file
    // afterwards shows the cache keeps the bytes it read when the entry was added.
    ASSERT_EQ(fs::memoryCacheAdd(0, "seq/a", fs::IMAGE_KIND), 0);
    scope.dir.write("seq/a.png", "second");

    fs::ResourceLookup lookup;
    ASSERT_EQ(fs::loadResourceWithMemory(lookup, "SEQ\\A.PNG"), 0);
    EXPECT_EQ(lookup.source, fs::MEMORY_FILE);
    EXPECT_EQ(lookup.fileType, fs::TYPE_PNG);
    EXPECT_EQ(contents(lookup), "first");
    ASSERT_EQ(fs::loadResource(lookup, "seq\\a.png"), 0);     // the standard search skips the cache
    EXPECT_EQ(contents(lookup), "second");

    // compiler files come before loose files in the memory-aware search only
    ASSERT_EQ(fs::loadResourceWithMemory(lookup, "x.txt"), 0);
    EXPECT_EQ(contents(lookup), "compiler");
    ASSERT_EQ(fs::loadResource(lookup, "x.txt"), 0);
    EXPECT_EQ(contents(lookup), "loose");
}

TEST(FileSources, MemoryAwareSearchFindsLooseFilesInEveryMode) {
    // The four low bits of mode set the four flags, covering all 16 combinations; for example,
    // mode 5 sets packagedMode and looseOverridePackaged only.
    for (int mode = 0; mode < 16; ++mode) {
        testsupport::EngineScope scope;
        scope->fs.packagedMode = mode & 1;
        scope->fs.appendedPackMode = (mode >> 1) & 1;
        scope->fs.looseOverridePackaged = (mode >> 2) & 1;
        scope->fs.looseOverrideUnpacked = (mode >> 3) & 1;
        // The folder's case differs from the request, so the lookup must ignore case in every
        // mode.
        scope.dir.write("Movie/op.ogv", "m");
        fs::ResourceLookup lookup;
        EXPECT_EQ(fs::findResourceWithMemory(lookup, "movie\\op.ogv"), fs::LOOSE_FILE) << "mode " << mode;
        EXPECT_EQ(fs::findResourceWithMemory(lookup, "movie\\ed.ogv"), 0) << "mode " << mode;
        EXPECT_EQ(fs::loadResourceWithMemory(lookup, "movie\\ed.ogv"), -1);
        EXPECT_EQ(scope->errors.lastReportNumber, 104060);
    }
}

// ---- faults injected at the operating-system boundary

int failingOpen(const char*, int, unsigned) {
    // The call fails the way a real open does: it returns -1 with errno set.
    errno = EACCES;
    return -1;
}
long failingRead(int, void*, size_t) {
    errno = EIO;
    return -1;
}
long endAtOnce(int, void*, size_t) { return 0; }

// The real read, kept while a test replaces it.
using ReadCall = long (*)(int, void*, size_t);
// These are zero at program start thanks to constinit. realRead must be set before trickle or
// endAfterTen is installed, or they would call through a null pointer.
constinit ReadCall realRead = nullptr;
constinit size_t deliveredBytes = 0;
// Each request is capped at 3 bytes, so a 16-byte file arrives in six reads of 3, 3, 3, 3, 3 and 1
// bytes.
long trickle(int fd, void* buffer, size_t size) { return realRead(fd, buffer, size < 3 ? size : 3); }
// Passes at most 10 bytes in total, then reports end of file, so the 16-byte file ends early and
// the read fails. The inject lambda resets deliveredBytes before each use.
long endAfterTen(int fd, void* buffer, size_t size) {
    if (deliveredBytes >= 10) return 0;
    long n = realRead(fd, buffer, size < 10 - deliveredBytes ? size : 10 - deliveredBytes);
    if (n > 0) deliveredBytes += static_cast<size_t>(n);
    return n;
}
void* failingMalloc(size_t) { return nullptr; }

TEST(FileSourceFaults, OpenAndReadFailuresReport104010) {
    const struct {
        const char* what;
        void (*inject)();
        int expected;
    } cases[] = {
        {"open fails", [] { platform::sys.open = failingOpen; }, 104010},
        {"read fails", [] { platform::sys.read = failingRead; }, 104010},
        {"read ends at once", [] { platform::sys.read = endAtOnce; }, 104010},
        {"read ends after 10 bytes", [] { realRead = platform::sys.read; deliveredBytes = 0; platform::sys.read = endAfterTen; }, 104010},
        {"allocation fails", [] { platform::sys.malloc = failingMalloc; }, 104030},
    };
    // Each case gets a fresh engine and file. The search runs with the real calls, so only the
    // read meets the fault.
    for (const auto& c : cases) {
        testsupport::EngineScope scope;
        scope.dir.write("ztbin/ztt.zbn", "0123456789abcdef");
        fs::ResourceLookup lookup;
        ASSERT_EQ(fs::findResource(lookup, "ztbin\\ztt.zbn"), fs::LOOSE_FILE);
        {
            // The guard's block closes before the checks below, so the recovery load at the end
            // uses the real calls.
            SysGuard guard;
            c.inject();
            EXPECT_EQ(fs::readResource(lookup, "ztbin\\ztt.zbn"), -3) << c.what;
        }
        EXPECT_EQ(scope->errors.lastReportNumber, c.expected) << c.what;
        // A failed read leaves no buffer and a size of 0.
        EXPECT_FALSE(lookup.data) << c.what;
        EXPECT_EQ(lookup.size, 0) << c.what;
        EXPECT_EQ(fs::loadResource(lookup, "ztbin\\ztt.zbn"), 0) << c.what;   // recovers with the real calls
    }
}

TEST(FileSourceFaults, ShortReadsAreContinued) {
    testsupport::EngineScope scope;
    scope.dir.write("ztbin/ztt.zbn", "0123456789abcdef");
    fs::ResourceLookup lookup;
    SysGuard guard;
    // The current read is saved before it is replaced; otherwise trickle would call itself.
    realRead = platform::sys.read;
    platform::sys.read = trickle;                             // at most 3 bytes per call
    ASSERT_EQ(fs::loadResource(lookup, "ztbin\\ztt.zbn"), 0);
    EXPECT_EQ(contents(lookup), "0123456789abcdef");
}

}  // namespace
