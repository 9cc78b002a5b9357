// The operating-system call table that tests override, heap buffers, the standard streams and the
// small helpers the other POSIX files share.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/platformLocal.h"

namespace platform {

namespace {

// These wrappers give the system calls the SysCalls signatures; tests replace entries of sys, and
// resetSysCalls puts these back.
int realOpen(const char* path, int flags, unsigned mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }
long realRead(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
long realWrite(int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); }
int realClose(int fd) { return ::close(fd); }
int realFsync(int fd) { return ::fsync(fd); }
int realRename(const char* from, const char* to) { return ::rename(from, to); }
int realUnlink(const char* path) { return ::unlink(path); }
void* realMalloc(size_t size) { return std::malloc(size); }

// The thread library reports a thread it cannot create by throwing; the error stops here.
int realStartThread(std::thread& out, std::function<void()> body) {
    try {
        out = std::thread(std::move(body));
        return 0;
    } catch (const std::system_error& error) {
        // A system_error with a positive code returns that code negated, any other code gives
        // -EAGAIN, and any other exception gives -ENOMEM, so no exception leaves the function.
        return error.code().value() > 0 ? -error.code().value() : -EAGAIN;
    } catch (...) {
        return -ENOMEM;
    }
}

// Entries follow the order of the SysCalls members, and constexpr lets sys be constinit, filled
// before any static constructor can call through it.
constexpr SysCalls REAL_CALLS = {realOpen,   realRead,   realWrite,  realClose,      realFsync,
                                 realRename, realUnlink, realMalloc, realStartThread};

}  // namespace

constinit SysCalls sys = REAL_CALLS;

void resetSysCalls() { sys = REAL_CALLS; }

void FreeDeleter::operator()(void* p) const { std::free(p); }

// A zero size is raised to 1 because malloc(0) may return null. The Buffer is null when the
// allocation fails, and FreeDeleter releases it with free to match malloc.
Buffer allocBuffer(size_t size) { return Buffer(static_cast<uint8_t*>(sys.malloc(size ? size : 1))); }

int writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // After a short write, p and size move past the bytes taken and the loop sends the rest;
        // after EINTR the same range is tried again.
        long n = sys.write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno ? -errno : -EIO;
        }
        if (n == 0) return -EIO;                // a write that makes no progress would loop forever
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

void writeStdout(std::string_view utf8) { writeAll(STDOUT_FILENO, utf8.data(), utf8.size()); }

void writeStderr(std::string_view utf8) { writeAll(STDERR_FILENO, utf8.data(), utf8.size()); }

// Returns -1 so a caller can report and fail in one statement, as sdlFailure does.
int reportFailure(std::string_view text) {
    std::string line = "zethra: ";
    line += text;
    line += '\n';
    writeStderr(line);
    return -1;
}

// Exactly one slash joins the parts: "/home/a/" and "/zethra" give "/home/a/zethra", and an empty
// folder gives "/" followed by the name.
std::string joinPath(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    out += name;
    return out;
}

// 64-bit FNV-1a: each byte is xored in and then multiplied by the prime, so empty input returns
// the starting value.
uint64_t fnv1a64(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Only ASCII A to Z are folded; bytes of 0x80 and up must match exactly, so names that differ in
// non-ASCII case stay different.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace platform
