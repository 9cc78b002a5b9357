// Files: whole-file reads with their limits, reads that come in pieces or fail, atomic replacement
// under injected failures, folders and the writable-folder probe.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/platformTestSupport.h"
#include "support/testSupport.h"

namespace {

using platform::sys;

// State of the injected calls; reset by the fixture.
constinit int callCount = 0;
// Set by mallocRecords so a test can see the exact size handed to the allocator. SetUp resets it
// to 0.
constinit size_t lastMallocSize = 0;
// Caps each successful read of readInPieces. It is 3 by default;
// ReadFullStopsAtTheEndAndReportsTheCount lowers it to 1 so that each of the six bytes needs its
// own read.
constinit size_t pieceSize = 3;

// Even-numbered calls (0, 2, 4, …) fail with EINTR and the odd ones read at most pieceSize bytes.
// A caller has to retry the interruption and keep going after each short read. With the default
// piece of 3, the 1000-byte file takes 334 successful reads, and an equal number of interrupted
// ones come between them.
long readInPieces(int fd, void* buffer, size_t size) {
    // Every other call is interrupted; the others return at most pieceSize bytes.
    if (callCount++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return ::read(fd, buffer, size < pieceSize ? size : pieceSize);
}
// Every call fails with EIO, which is not a retryable error. readWholeFile has to pass it on as
// -EIO and leave size at 0.
long readFails(int, void*, size_t) {
    errno = EIO;
    return -1;
}
// The first call gives 2 bytes and every later call gives 0 (end of file), though fstat reported
// 1000 bytes. readWholeFile treats this early end as -EIO instead of returning a short buffer.
long readEndsEarly(int fd, void* buffer, size_t size) {
    if (callCount++ > 0) return 0;              // the file "shrank" after the first piece
    return ::read(fd, buffer, size < 2 ? size : 2);
}
// An allocation failure. readWholeFile turns it into -ENOMEM, and allocBuffer into an empty
// Buffer.
void* mallocFails(size_t) { return nullptr; }
// Passes the call to the real allocator and records the requested size.
void* mallocRecords(size_t size) {
    lastMallocSize = size;
    return std::malloc(size);
}
long writeFails(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}
// The first call writes one byte, so the temporary file already holds data when the ENOSPC comes.
// This shows that a partly written temp file is also removed.
long writeShortThenFails(int fd, const void* buffer, size_t size) {
    if (callCount++ == 0) return ::write(fd, buffer, size < 1 ? size : 1);
    errno = ENOSPC;
    return -1;
}
// Never fails, but takes at most 2 bytes per call. The 14 bytes of "second version" therefore need
// 7 calls, and writeFileAtomic has to continue after each one.
long writeInPieces(int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size < 2 ? size : 2); }
int fsyncFails(int) {
    errno = EIO;
    return -1;
}
int renameFails(const char*, const char*) {
    errno = EACCES;
    return -1;
}
int openFails(const char*, int, unsigned) {
    errno = EACCES;
    return -1;
}
// Really closes the descriptor so nothing stays open, then reports EIO. writeFileAtomic must count
// a failed close as a failed write and keep the old file.
int closeFails(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}
// Counts every close so FileClosesOnceWhenMoved can prove that a moved File never closes its
// descriptor twice.
int closeCounts(int fd) {
    callCount++;
    return ::close(fd);
}

// The syncs and the rename in the order they were made; fsync names what the descriptor is.
constinit std::string* syncLog = nullptr;
// Uses fstat to tell a folder descriptor from a file descriptor, logs which one was synced, then
// really syncs it. Nothing is logged while syncLog is null.
int fsyncRecords(int fd) {
    struct stat st{};
    if (syncLog) *syncLog += ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "fsync folder;" : "fsync file;";
    return ::fsync(fd);
}
// Logs the rename at its place among the syncs, then really renames.
int renameRecords(const char* from, const char* to) {
    if (syncLog) *syncLog += "rename;";
    return ::rename(from, to);
}

// Gives each test its own temporary folder through the TempDir member.
class FilesTest : public platformtest::SysCallsFixture {
protected:
    testsupport::TempDir dir;
    // The injected calls keep their state in file-level globals that outlive a single test, so
    // each test starts from call 0, no recorded size and pieces of 3.
    void SetUp() override {
        callCount = 0;
        lastMallocSize = 0;
        pieceSize = 3;
    }
    // Lists the test folder and fails the test, without stopping it, if listing fails. The
    // atomic-write tests use it to show that no temporary file is left behind.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        EXPECT_EQ(platform::listDirectory(dir.path, out), 0);
        return out;
    }
};

// The limit is 100, but the allocator must be asked for exactly the 11 bytes the file holds.
TEST_F(FilesTest, ReadWholeFileAllocatesExactlyTheSize) {
    dir.write("a.bin", std::string_view("hello world", 11));
    sys.malloc = mallocRecords;
    platform::Buffer data;
    // Starts at 99 so the test can see readWholeFile overwrite it.
    size_t size = 99;
    ASSERT_EQ(platform::readWholeFile(dir.file("a.bin"), data, size, 100), 0);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(lastMallocSize, 11u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), size), "hello world");
}

// A 0-byte file with a limit of 0 succeeds with size 0 and a non-null buffer. Compare
// allocBuffer(0), which asks for 1 byte.
TEST_F(FilesTest, ReadWholeFileOfAnEmptyFileGivesAValidBuffer) {
    dir.write("empty", std::string_view());
    platform::Buffer data;
    size_t size = 99;
    ASSERT_EQ(platform::readWholeFile(dir.file("empty"), data, size, 0), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(data.get(), nullptr);
}

// A size equal to the limit passes (10 with limit 10), and one byte over fails (limit 9 gives
// -EFBIG). A missing path gives -ENOENT and a folder gives -EISDIR. Every failure also sets size
// to 0.
TEST_F(FilesTest, ReadWholeFileLimitsAndErrors) {
    dir.write("ten", std::string(10, 'x'));
    dir.mkdir("folder");
    struct Case {
        const char* name;
        size_t maxSize;
        int expected;
    } cases[] = {
        {"ten", 10, 0},
        {"ten", 9, -EFBIG},
        {"missing", 100, -ENOENT},
        {"folder", 100, -EISDIR},
    };
    for (const Case& c : cases) {
        platform::Buffer data;
        // Starts at 77 so a failure that forgot to reset size would show.
        size_t size = 77;
        EXPECT_EQ(platform::readWholeFile(dir.file(c.name), data, size, c.maxSize), c.expected)
            << c.name << " max " << c.maxSize;
        if (c.expected < 0) {
            EXPECT_EQ(size, 0u) << c.name;
        }
    }
    platform::Buffer data;
    size_t size = 0;
    // /dev/null is a character device, not a regular file, so it is rejected before any read.
    EXPECT_EQ(platform::readWholeFile("/dev/null", data, size, 100), -EINVAL);   // not a regular file
}

TEST_F(FilesTest, ReadWholeFileFaults) {
    dir.write("f", std::string(1000, 'q'));
    struct Case {
        const char* what;
        long (*read)(int, void*, size_t);
        void* (*malloc)(size_t);
        int expected;
    } cases[] = {
        {"interrupted short reads", readInPieces, nullptr, 0},
        {"failing read", readFails, nullptr, -EIO},
        {"file shorter than it said", readEndsEarly, nullptr, -EIO},
        {"failing allocation", nullptr, mallocFails, -ENOMEM},
    };
    for (const Case& c : cases) {
        // Resets the call table for each case so an injection from the previous case does not
        // carry over.
        platform::resetSysCalls();
        callCount = 0;
        // A null field in the case keeps the real call.
        if (c.read) sys.read = c.read;
        if (c.malloc) sys.malloc = c.malloc;
        platform::Buffer data;
        size_t size = 5;
        // The 1 MiB limit (1u << 20 = 1048576) is far above 1000 bytes, so only the injected fault
        // decides the result.
        int rc = platform::readWholeFile(dir.file("f"), data, size, 1u << 20);
        EXPECT_EQ(rc, c.expected) << c.what;
        if (rc == 0) {
            ASSERT_EQ(size, 1000u) << c.what;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), size), std::string(1000, 'q')) << c.what;
        } else {
            EXPECT_EQ(size, 0u) << c.what;
        }
    }
}

// readFull loops until the buffer is full or the file ends and returns the byte count: 6 here,
// short of the 16 asked. A second call at the end gives 0, a default File gives -EBADF, and
// openRead on a missing path gives -ENOENT.
TEST_F(FilesTest, ReadFullStopsAtTheEndAndReportsTheCount) {
    dir.write("f", std::string_view("abcdef"));
    platform::File file;
    ASSERT_EQ(platform::openRead(dir.file("f"), file), 0);
    EXPECT_EQ(platform::fileLength(file), 6);
    sys.read = readInPieces;
    pieceSize = 1;
    // Zero-filled so the six bytes read form a terminated string for EXPECT_STREQ.
    char buffer[16] = {};
    EXPECT_EQ(platform::readFull(file, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(platform::readFull(file, buffer, sizeof buffer), 0);
    platform::File closed;
    EXPECT_EQ(platform::readFull(closed, buffer, 1), -EBADF);
    EXPECT_EQ(platform::openRead(dir.file("missing"), closed), -ENOENT);
}

// Move construction leaves the source at fd -1. Move assignment closes the target's own descriptor
// first, which is close count 1. At the end of the scope only c holds a descriptor, which gives 2
// closes for 2 opens.
TEST_F(FilesTest, FileClosesOnceWhenMoved) {
    dir.write("f", std::string_view("x"));
    sys.close = closeCounts;
    {
        platform::File a;
        ASSERT_EQ(platform::openRead(dir.file("f"), a), 0);
        platform::File b(std::move(a));
        EXPECT_EQ(a.fd, -1);
        platform::File c;
        ASSERT_EQ(platform::openRead(dir.file("f"), c), 0);
        c = std::move(b);                       // c's own descriptor is closed here
        EXPECT_EQ(callCount, 1);
    }
    EXPECT_EQ(callCount, 2);
}

// readWholeFile rejects a FIFO as not regular, before it would read. openRead on a FIFO with no
// writer succeeds and readFull reports 0, its end. pathKind reports the FIFO as FILE.
TEST_F(FilesTest, AFifoWithoutAWriterNeitherHangsTheOpenNorTheRead) {
    // run on this thread: an open or a read that blocked would hang the test until its timeout
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    platform::Buffer data;
    size_t size = 7;
    EXPECT_EQ(platform::readWholeFile(fifo, data, size, 100), -EINVAL);   // not a regular file
    EXPECT_EQ(size, 0u);
    platform::File file;
    ASSERT_EQ(platform::openRead(fifo, file), 0);
    char buffer[16];
    EXPECT_EQ(platform::readFull(file, buffer, sizeof buffer), 0);         // no writer: at its end
    EXPECT_EQ(platform::pathKind(fifo), platform::PathKind::FILE);
}

// Covers creating a file, replacing it, continuing after short writes, and writing zero bytes from
// a null pointer, which gives an empty file. Afterwards only the target name is in the folder.
TEST_F(FilesTest, WriteFileAtomicCreatesAndReplaces) {
    std::string path = dir.file("save.dat");
    ASSERT_EQ(platform::writeFileAtomic(path, "first", 5), 0);
    EXPECT_EQ(testsupport::readFile(path), "first");
    sys.write = writeInPieces;                  // short writes are continued
    ASSERT_EQ(platform::writeFileAtomic(path, "second version", 14), 0);
    EXPECT_EQ(testsupport::readFile(path), "second version");
    ASSERT_EQ(platform::writeFileAtomic(path, nullptr, 0), 0);
    EXPECT_EQ(testsupport::readFile(path), "");
    EXPECT_EQ(names(), std::vector<std::string>{"save.dat"});
}

TEST_F(FilesTest, WriteFileAtomicSyncsTheFileThenRenamesThenSyncsTheFolder) {
    // the data is durable before the new name points at it; the new name is durable after
    std::string log;
    // Points the hooks at the local log. The pointer is cleared again before log goes out of
    // scope, so no later sync writes into a destroyed string.
    syncLog = &log;
    sys.fsync = fsyncRecords;
    sys.rename = renameRecords;
    EXPECT_EQ(platform::writeFileAtomic(dir.file("save.dat"), "data", 4), 0);
    syncLog = nullptr;
    EXPECT_EQ(log, "fsync file;rename;fsync folder;");
    EXPECT_EQ(testsupport::readFile(dir.file("save.dat")), "data");
}

// Each case first writes "old contents" with the real calls, then injects one fault. The failed
// write must return the fault's negated errno, leave the old contents in place and leave no
// temporary file.
TEST_F(FilesTest, WriteFileAtomicFailuresKeepTheOldFileAndLeaveNoTempFile) {
    struct Case {
        const char* what;
        void (*inject)();
        int expected;
    } cases[] = {
        {"failing write", [] { sys.write = writeFails; }, -ENOSPC},
        {"short write then failure", [] { sys.write = writeShortThenFails; }, -ENOSPC},
        {"failing fsync", [] { sys.fsync = fsyncFails; }, -EIO},
        {"failing close", [] { sys.close = closeFails; }, -EIO},
        {"failing rename", [] { sys.rename = renameFails; }, -EACCES},
        {"failing open", [] { sys.open = openFails; }, -EACCES},
    };
    std::string path = dir.file("save.dat");
    for (const Case& c : cases) {
        platform::resetSysCalls();
        // Sets up the baseline again for each case, because a case might otherwise have changed
        // the file.
        ASSERT_EQ(platform::writeFileAtomic(path, "old contents", 12), 0);
        // Set to 0 so that writeShortThenFails makes its one-byte write on the first write of this
        // attempt.
        callCount = 0;
        c.inject();
        EXPECT_EQ(platform::writeFileAtomic(path, "new contents that never land", 28), c.expected) << c.what;
        // The real calls come back before the checks so that readFile and names() are not affected
        // by the injected fault.
        platform::resetSysCalls();
        EXPECT_EQ(testsupport::readFile(path), "old contents") << c.what;
        EXPECT_EQ(names(), std::vector<std::string>{"save.dat"}) << c.what;
    }
}

// Under umask 022 a new file gets 0644, which is 0666 with the group and other write bits masked
// off. A file that replaces an existing one keeps the old file's 0600. A missing parent folder
// gives -ENOENT and a path ending in a slash gives -EISDIR.
TEST_F(FilesTest, WriteFileAtomicModes) {
    // umask applies to the whole process, so the old mask is saved here and put back after the
    // mode checks.
    mode_t oldMask = umask(022);
    std::string fresh = dir.file("fresh");
    ASSERT_EQ(platform::writeFileAtomic(fresh, "x", 1), 0);
    struct stat st{};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    std::string privateFile = dir.file("private");
    dir.write("private", std::string_view("a"));
    ASSERT_EQ(chmod(privateFile.c_str(), 0600), 0);
    ASSERT_EQ(platform::writeFileAtomic(privateFile, "b", 1), 0);   // a replaced file keeps its mode
    ASSERT_EQ(stat(privateFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    umask(oldMask);
    EXPECT_EQ(platform::writeFileAtomic(dir.file("no/such/folder/f"), "x", 1), -ENOENT);
    EXPECT_EQ(platform::writeFileAtomic(dir.path + "/", "x", 1), -EISDIR);
}

// Names are sorted by byte: "." (0x2E) before "A" (0x41) before "b" (0x62) before "sub". Hidden
// files are listed, but "." and ".." are not. On an error the output vector is emptied, so the
// "stale" entry goes.
TEST_F(FilesTest, ListDirectoryIsSortedWithoutDots) {
    dir.write("b", std::string_view("1"));
    dir.write("A", std::string_view("1"));
    dir.write(".hidden", std::string_view("1"));
    dir.mkdir("sub");
    EXPECT_EQ(names(), (std::vector<std::string>{".hidden", "A", "b", "sub"}));
    std::vector<std::string> out = {"stale"};
    EXPECT_EQ(platform::listDirectory(dir.file("missing"), out), -ENOENT);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(platform::listDirectory(dir.file("b"), out), -ENOTDIR);
}

// makeDirectory is idempotent on a folder that already exists. It gives -EEXIST when a file has
// the name and -ENOENT when the parent is missing, so it does not create parents. An empty path is
// NONE, and removing a file twice gives -ENOENT the second time.
TEST_F(FilesTest, FoldersAndPathKinds) {
    dir.write("file", std::string_view("1"));
    EXPECT_EQ(platform::makeDirectory(dir.file("new")), 0);
    EXPECT_EQ(platform::makeDirectory(dir.file("new")), 0);
    EXPECT_EQ(platform::makeDirectory(dir.file("file")), -EEXIST);
    EXPECT_EQ(platform::makeDirectory(dir.file("a/b")), -ENOENT);
    EXPECT_EQ(platform::pathKind(dir.file("new")), platform::PathKind::DIRECTORY);
    EXPECT_EQ(platform::pathKind(dir.file("file")), platform::PathKind::FILE);
    EXPECT_EQ(platform::pathKind(dir.file("none")), platform::PathKind::NONE);
    EXPECT_EQ(platform::pathKind(""), platform::PathKind::NONE);
    EXPECT_EQ(platform::removeFile(dir.file("file")), 0);
    EXPECT_EQ(platform::removeFile(dir.file("file")), -ENOENT);
}

// The comparison uses realpath, because the temporary path may go through symbolic links and the
// current directory reports the resolved path. The starting directory is put back at the end
// because it is shared by the whole process.
TEST_F(FilesTest, CurrentDirectoryRoundTrip) {
    std::string before = platform::currentDirectory();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(platform::setCurrentDirectory(dir.path), 0);
    char* real = realpath(dir.path.c_str(), nullptr);
    EXPECT_EQ(platform::currentDirectory(), real);
    std::free(real);
    EXPECT_EQ(platform::setCurrentDirectory(dir.file("missing")), -ENOENT);
    ASSERT_EQ(platform::setCurrentDirectory(before), 0);
}

// Files already there, even ones named like a probe's file, are left with their contents. The
// probe gives 1 for a writable folder, and 0 for a missing path, for a regular file and when open
// fails.
TEST_F(FilesTest, ProbeWritableFolderLeavesEveryFileAlone) {
    dir.write(".zethra-probe", std::string_view("mine"));
    dir.write("probe.tmp", std::string_view("mine too"));
    EXPECT_EQ(platform::probeWritableFolder(dir.path), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{".zethra-probe", "probe.tmp"}));
    EXPECT_EQ(testsupport::readFile(dir.file(".zethra-probe")), "mine");
    EXPECT_EQ(platform::probeWritableFolder(dir.file("missing")), 0);
    EXPECT_EQ(platform::probeWritableFolder(dir.file("probe.tmp")), 0);
    sys.open = openFails;
    EXPECT_EQ(platform::probeWritableFolder(dir.path), 0);
}

// A zero-byte buffer asks the allocator for 1 byte, so the pointer is never null. An allocation
// failure gives a null Buffer rather than an error code.
TEST_F(FilesTest, AllocBufferGoesThroughTheCallTable) {
    sys.malloc = mallocRecords;
    platform::Buffer zero = platform::allocBuffer(0);
    EXPECT_NE(zero.get(), nullptr);
    EXPECT_EQ(lastMallocSize, 1u);
    sys.malloc = mallocFails;
    EXPECT_EQ(platform::allocBuffer(64).get(), nullptr);
}

}  // namespace
