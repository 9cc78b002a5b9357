// Files: opening and reading whole, atomic replacement, folders and the writable-folder probe.
// Every open, read, write, fsync, rename, unlink and allocation goes through sys.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/platformLocal.h"

namespace platform {

namespace {

// Shared by every caller of uniqueBits; fetch_add gives each call its own count, so two names made
// in the same nanosecond still differ.
constinit std::atomic<uint64_t> uniqueCounter{0};
constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Turns errno into the negative return convention; when errno is zero the negated fallback is
// returned, so a failure never reads as 0.
int errnoOr(int fallback) { return errno ? -errno : -fallback; }

// Eight random bytes for a temporary name; the counter and the clock keep names apart even when
// the random source is unavailable.
uint64_t uniqueBits() {
    uint64_t bits = 0;
    // With GRND_NONBLOCK, getrandom fails or returns short instead of waiting; the bits then come
    // from the monotonic clock and the process id.
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        bits = static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30) ^
               (static_cast<uint64_t>(getpid()) << 48);
    }
    // The counter is multiplied by a fixed odd constant before the XOR, so consecutive counts
    // differ in many bits of the word, not only the lowest.
    return bits ^ (uniqueCounter.fetch_add(1) * 0x9e3779b97f4a7c15ull);
}

// Examples: "a/b.txt" gives "a", "/b.txt" gives "/", "b.txt" gives ".". The temporary file goes
// here so the later rename stays on one file system.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// errno is restored so a caller's errnoOr still reports the failure that came before the close.
void closeQuietly(int fd) {
    int saved = errno;
    if (fd >= 0) sys.close(fd);
    errno = saved;
}

}  // namespace

// The source is left at -1 so exactly one File closes the descriptor.
File::File(File&& other) noexcept : fd(other.fd) { other.fd = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // Self-move is skipped; otherwise the descriptor would be closed and then kept.
        if (fd >= 0) sys.close(fd);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

File::~File() {
    if (fd >= 0) sys.close(fd);
}

// Any stat failure maps to NONE; symbolic links are followed, and anything not a directory,
// devices included, counts as FILE.
PathKind pathKind(const std::string& path) {
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::NONE;
    if (S_ISDIR(st.st_mode)) return PathKind::DIRECTORY;
    return PathKind::FILE;
}

int openRead(const std::string& path, File& out) {
    // O_NONBLOCK keeps a FIFO from hanging the open; it changes nothing for regular files.
    int fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) return errnoOr(EIO);
    // Assigning an empty File first closes any descriptor out already held.
    out = File();
    out.fd = fd;
    return 0;
}

int64_t fileLength(File& file) {
    struct stat st{};
    if (file.fd < 0) return -EBADF;
    if (::fstat(file.fd, &st) != 0) return errnoOr(EIO);
    return static_cast<int64_t>(st.st_size);
}

long readFull(File& file, void* dest, size_t size) {
    if (file.fd < 0) return -EBADF;
    char* p = static_cast<char*>(dest);
    size_t done = 0;
    while (done < size) {
        // read may return fewer bytes than asked; the loop stops short only at end of file, e.g.
        // asking 10 bytes of a 6-byte file gives 6.
        long n = sys.read(file.fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errnoOr(EIO);
        }
        if (n == 0) break;                      // end of file
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

long readAt(File& file, uint64_t offset, void* dest, size_t size) {
    if (file.fd < 0) return -EBADF;
    // off_t is signed, so a larger offset would turn negative in the cast.
    if (offset > static_cast<uint64_t>(INT64_MAX)) return -EINVAL;
    // This moves the file's shared position, so reads on the same File must not overlap.
    if (::lseek(file.fd, static_cast<off_t>(offset), SEEK_SET) < 0) return errnoOr(EIO);
    return readFull(file, dest, size);
}

int makeExecutable(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return errnoOr(EIO);
    mode_t mode = st.st_mode & 07777;
    // Example: mode 0640 has read bits 0440; shifted right by two they give 0110, so the result is
    // 0750.
    mode |= (mode & 0444) >> 2;             // r -> x for owner, group and others
    if (::chmod(path.c_str(), mode) != 0) return errnoOr(EIO);
    return 0;
}

int readWholeFile(const std::string& path, Buffer& out, size_t& outSize, size_t maxSize) {
    // outSize is zeroed first and out is replaced only on success, so a failure leaves no partial
    // result.
    outSize = 0;
    File file;
    int rc = openRead(path, file);
    if (rc < 0) return rc;
    struct stat st{};
    if (::fstat(file.fd, &st) != 0) return errnoOr(EIO);
    if (S_ISDIR(st.st_mode)) return -EISDIR;
    // FIFOs and devices are refused because st_size does not give their length.
    if (!S_ISREG(st.st_mode)) return -EINVAL;
    if (st.st_size < 0) return -EIO;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    // The limit is checked before allocating, so an oversized file costs no memory.
    if (size > maxSize) return -EFBIG;
    Buffer buffer = allocBuffer(static_cast<size_t>(size));
    if (!buffer) return -ENOMEM;
    long got = readFull(file, buffer.get(), static_cast<size_t>(size));
    if (got < 0) return static_cast<int>(got);
    if (static_cast<uint64_t>(got) != size) return -EIO;   // the file shrank under us
    out = std::move(buffer);
    outSize = static_cast<size_t>(size);
    return 0;
}

int createUniqueFile(const std::string& folder, std::string_view prefix, unsigned mode, std::string& outPath) {
    for (int attempt = 0; attempt < 100; attempt++) {
        uint64_t bits = uniqueBits();
        std::string name(prefix);
        // Twelve hex digits take the low 48 bits, lowest nibble first.
        for (int i = 0; i < 12; i++) name += HEX_DIGITS[(bits >> (i * 4)) & 15];
        std::string path = joinPath(folder, name);
        // O_EXCL fails on an existing name, so no two callers share a temporary file; O_NOFOLLOW
        // refuses a symbolic link at that name.
        int fd = sys.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            outPath = path;
            return fd;
        }
        // Only a name collision is retried; after 100 of them the result is -EEXIST.
        if (errno != EEXIST) return errnoOr(EIO);
    }
    return -EEXIST;
}

int writeFileAtomic(const std::string& path, const void* data, size_t size) {
    if (path.empty() || path.back() == '/') return -EISDIR;
    if (size > 0 && !data) return -EINVAL;
    std::string folder = folderOf(path);
    std::string tempPath;
    int fd = createUniqueFile(folder, ".zethra-", 0644, tempPath);   // the umask applies
    if (fd < 0) return fd;

    // A replaced file keeps its permissions (a save folder may be private).
    struct stat old{};
    // A failed fchmod is ignored; the file then keeps its umask-derived mode.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

    int rc = writeAll(fd, data, size);
    // The data reaches the disk before rename makes the name point at it, so readers see the old
    // or the new content, never a partial file.
    if (rc == 0 && sys.fsync(fd) != 0) rc = errnoOr(EIO);
    // The close always runs, but its error counts only when nothing failed earlier, so the first
    // error is returned.
    if (sys.close(fd) != 0 && rc == 0) rc = errnoOr(EIO);
    if (rc == 0 && sys.rename(tempPath.c_str(), path.c_str()) != 0) rc = errnoOr(EIO);
    if (rc < 0) {
        // On any failure the temporary is removed and the target is left untouched.
        sys.unlink(tempPath.c_str());
        return rc;
    }
    // Make the rename itself durable; a folder that cannot be synced does not undo the write.
    int dirFd = sys.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dirFd >= 0) {
        sys.fsync(dirFd);
        sys.close(dirFd);
    }
    return 0;
}

int appendFile(const std::string& path, const void* data, size_t size) {
    if (path.empty() || path.back() == '/') return -EISDIR;
    if (size > 0 && !data) return -EINVAL;
    int fd = sys.open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errnoOr(EIO);
    int rc = writeAll(fd, data, size);
    if (sys.close(fd) != 0 && rc == 0) rc = errnoOr(EIO);
    return rc;
}

int listDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    int fd = sys.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return errnoOr(EIO);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int rc = errnoOr(EIO);
        closeQuietly(fd);
        return rc;
    }
    for (;;) {
        // readdir returns null both at the end and on error; clearing errno before each call is
        // the only way to tell them apart.
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    int rc = errno ? -errno : 0;
    ::closedir(dir);
    if (rc < 0) {
        names.clear();
        return rc;
    }
    // Sorted so the order does not depend on the file system.
    std::sort(names.begin(), names.end());
    return 0;
}

int makeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    if (errno != EEXIST) return errnoOr(EIO);
    // An existing directory counts as success; a file at the path gives -EEXIST.
    return pathKind(path) == PathKind::DIRECTORY ? 0 : -EEXIST;
}

int removeFile(const std::string& path) { return sys.unlink(path.c_str()) == 0 ? 0 : errnoOr(EIO); }

int setCurrentDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : errnoOr(EIO); }

std::string currentDirectory() {
    std::vector<char> buffer(256);
    // The buffer doubles from 256 bytes up to 1 MiB while getcwd reports ERANGE; another error or
    // a longer path gives an empty string.
    while (buffer.size() <= (1u << 20)) {
        if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

int probeWritableFolder(const std::string& folder) {
    std::string path;
    // Returns 1 only when a file could be created there, and removes it at once; every failure
    // reports 0 without a code.
    int fd = createUniqueFile(folder.empty() ? std::string(".") : folder, ".zethra-probe-", 0600, path);
    if (fd < 0) return 0;
    sys.close(fd);
    sys.unlink(path.c_str());
    return 1;
}

}  // namespace platform
