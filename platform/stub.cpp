// Placeholder until the platform layer lands. The file routines the file sources need are minimal
// POSIX versions that go through the call table, so fault injection works in tests.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {
int sysOpen(const char* path, int flags, unsigned mode) { return ::open(path, flags, mode); }
long sysRead(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
long sysWrite(int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); }
int sysClose(int fd) { return ::close(fd); }
int sysFsync(int fd) { return ::fsync(fd); }
int sysRename(const char* from, const char* to) { return ::rename(from, to); }
int sysUnlink(const char* path) { return ::unlink(path); }
void* sysMalloc(size_t size) { return std::malloc(size); }
constexpr SysCalls REAL_CALLS = {sysOpen, sysRead, sysWrite, sysClose, sysFsync, sysRename, sysUnlink, sysMalloc};
}  // namespace

constinit SysCalls sys = REAL_CALLS;
void resetSysCalls() { sys = REAL_CALLS; }
void FreeDeleter::operator()(void* p) const { std::free(p); }
Buffer allocBuffer(size_t size) { return Buffer(static_cast<uint8_t*>(sys.malloc(size ? size : 1))); }
PathKind pathKind(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return PathKind::NONE;
    if (S_ISDIR(st.st_mode)) return PathKind::DIRECTORY;
    return S_ISREG(st.st_mode) ? PathKind::FILE : PathKind::NONE;
}
File::File(File&& o) noexcept : fd(o.fd) { o.fd = -1; }
File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        if (fd >= 0) sys.close(fd);
        fd = o.fd;
        o.fd = -1;
    }
    return *this;
}
File::~File() {
    if (fd >= 0) sys.close(fd);
}
int openRead(const std::string& path, File& out) {
    int fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return errno > 0 ? -errno : -EIO;
    out = File();
    out.fd = fd;
    return 0;
}
int64_t fileLength(File& file) {
    struct stat st;
    if (::fstat(file.fd, &st) != 0) return -errno;
    return st.st_size;
}
long readFull(File& file, void* dest, size_t size) {
    size_t done = 0;
    while (done < size) {
        long n = sys.read(file.fd, static_cast<uint8_t*>(dest) + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno > 0 ? -errno : -EIO;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}
int readWholeFile(const std::string&, Buffer&, size_t&, size_t) { return -2; }
int writeFileAtomic(const std::string&, const void*, size_t) { return -1; }
int listDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (!dir) return -errno;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return 0;
}
int makeDirectory(const std::string&) { return -1; }
int removeFile(const std::string&) { return -1; }
int setCurrentDirectory(const std::string&) { return -1; }
std::string currentDirectory() { return "."; }
int probeWritableFolder(const std::string&) { return 0; }
std::string toUtf8(std::string_view t, int) { return std::string(t); }
std::string fromUtf8(std::string_view t, int) { return std::string(t); }
void writeStdout(std::string_view) {}
void writeStderr(std::string_view) {}
uint32_t nowMs(Clock& c) { return c.virtualNow; }
void sleepMs(Clock& c, uint32_t ms) { c.virtualNow += ms; }
uint32_t processorCount() { return 1; }
int openBackend(Context& ctx, const char*) { ctx.headless = true; return 0; }
void closeBackend(Context&) {}
const char* backendName(const Context&) { return "stub"; }
int createWindow(Context&, int, const WindowDesc&) { return 0; }
void destroyWindow(Context&, int) {}
bool windowExists(Context&, int) { return false; }
void showWindow(Context&, int, ShowCommand) {}
void setWindowTitle(Context&, int, const std::string&) {}
void windowClientSize(Context&, int, int& w, int& h) { w = h = 0; }
int presentFrame(Context&, int, const uint8_t*, int, int, int) { return 0; }
bool lastPresentedFrame(Context&, int, std::vector<uint8_t>&, int&, int&) { return false; }
int pumpEvents(Context&, const EventSink&) { return 0; }
ScreenInfo screenInfo(Context&) { return {1920, 1080, 32, 60}; }
int messageBox(Context&, const std::string&, const std::string&, Buttons) { return ANSWER_OK; }
int errorDialog(Context&, const std::string&, const std::string&, bool) { return ANSWER_EXIT; }
int acquireInstanceLock(const std::string&, bool, InstanceLock&) { return 0; }
void releaseInstanceLock(InstanceLock&) {}
int sendRemoteRequest(const std::string&, int) { return -1; }
int pollRemoteRequest(InstanceLock&) { return 0; }
std::string runtimeFolder() { return "/tmp"; }
std::string executablePath() { return ""; }
int spawnProcess(const std::string&, const std::vector<std::string>&) { return -1; }
int openWithDesktop(const std::string&) { return -1; }
int createSharedMemory(const std::string&, size_t, SharedMemory&) { return -1; }
int openSharedMemory(const std::string&, SharedMemory&) { return -1; }
void closeSharedMemory(SharedMemory&, bool) {}
std::string homeFolder() { return "/tmp"; }
std::string appDataFolder() { return "/tmp"; }
std::string documentsFolder() { return "/tmp"; }
std::string configFolder() { return "/tmp"; }
std::string environmentValue(const char*) { return ""; }
int registryRead(const std::string&, const std::string&, std::string&) { return -2; }
int registryWrite(const std::string&, const std::string&, const std::string&) { return -1; }
int registryDelete(const std::string&, const std::string&) { return -1; }
}  // namespace platform
