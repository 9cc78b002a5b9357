// POSIX shared memory named per user ("/zethra-<uid>-<name>"), created exclusively with mode 0600.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/platformLocal.h"

namespace platform {

namespace {

// The object's name, or empty when name cannot be one.
std::string sharedName(const std::string& name) {
    // The name must be a single component after the leading slash, so an empty name, a slash or an
    // embedded NUL is rejected by returning the empty string.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return {};
    std::string full = "/zethra-" + std::to_string(getuid()) + "-" + name;
    // The whole name counts here, leading slash included: uid 1000 and name "x" give
    // "/zethra-1000-x", 14 bytes.
    if (full.size() > NAME_MAX) return {};
    return full;
}

// errno is read before close and shm_unlink can change it, and a zero errno becomes -EIO so a
// failure never returns 0. An empty unlinkName leaves the object in place, which is how
// openSharedMemory keeps an object it did not create.
int failAndClose(int fd, const std::string& unlinkName) {
    int rc = errno ? -errno : -EIO;
    if (fd >= 0) close(fd);
    if (!unlinkName.empty()) shm_unlink(unlinkName.c_str());
    return rc;
}

}  // namespace

int createSharedMemory(const std::string& name, size_t size, SharedMemory& out) {
    std::string full = sharedName(name);
    if (full.empty()) return -EINVAL;
    // A zero size has nothing to map, and the upper bound keeps the size within off_t for
    // ftruncate.
    if (size == 0 || size > static_cast<size_t>(INT64_MAX)) return -EINVAL;
    int fd = shm_open(full.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno ? -errno : -EIO;
    fchmod(fd, 0600);                           // the umask may have taken bits; none must be added
    // From here on, a failure unlinks the object just created, so a later call with the same name
    // can create it again.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) return failAndClose(fd, full);
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) return failAndClose(fd, full);
    out.fd = fd;
    out.address = address;
    out.size = size;
    out.name = full;
    return 0;
}

int openSharedMemory(const std::string& name, SharedMemory& out) {
    std::string full = sharedName(name);
    if (full.empty()) return -EINVAL;
    int fd = shm_open(full.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return errno ? -errno : -EIO;
    struct stat st{};
    if (fstat(fd, &st) != 0) return failAndClose(fd, {});
    if (st.st_uid != getuid() || (st.st_mode & 077) != 0) {   // only our own, private objects
        close(fd);
        return -EACCES;
    }
    // A size of zero or less cannot be mapped; that is the case for an object whose creator has
    // not yet sized it.
    if (st.st_size <= 0) {
        close(fd);
        return -EINVAL;
    }
    size_t size = static_cast<size_t>(st.st_size);
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) return failAndClose(fd, {});
    out.fd = fd;
    out.address = address;
    out.size = size;
    out.name = full;
    return 0;
}

// Each step checks its field and the fields are reset afterwards, so a second call finds nothing
// left to release. An unlinked name cannot be opened again, but existing mappings stay usable.
void closeSharedMemory(SharedMemory& shm, bool unlinkName) {
    if (shm.address) munmap(shm.address, shm.size);
    if (shm.fd >= 0) close(shm.fd);
    if (unlinkName && !shm.name.empty()) shm_unlink(shm.name.c_str());
    shm.fd = -1;
    shm.address = nullptr;
    shm.size = 0;
    shm.name.clear();
}

}  // namespace platform
