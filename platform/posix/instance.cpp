// Instance guards: a lock file per name in the user's runtime folder, held with flock, and a local
// stream socket beside it through which a second instance sends the running one a request byte.
// Only peers of the same user are heard.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platformLocal.h"

namespace platform {

namespace {

constexpr int REQUEST_TIMEOUT_MS = 100;     // how long a connected peer may take to send its byte
constexpr int LISTEN_BACKLOG = 8;           // pending connections kept

// A folder we may keep private objects in: a real folder of ours that nobody else can enter.
bool isPrivateFolder(const std::string& path, bool followLinks) {
    struct stat st{};
    int rc = followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    return rc == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string objectPath(const std::string& folder, const std::string& name, const char* suffix) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a64(name)));
    return joinPath(folder, std::string("zethra-") + hash + suffix);
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int startListening(InstanceLock& lock) {
    sockaddr_un address;
    if (!fillAddress(lock.socketPath, address))
        return reportFailure("instance socket path too long: " + lock.socketPath);
    // We hold the lock, so a socket file left here belongs to a copy that has ended.
    unlink(lock.socketPath.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return reportFailure(std::string("cannot create the instance socket: ") + std::strerror(errno));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(lock.socketPath.c_str(), 0600) != 0 || listen(fd, LISTEN_BACKLOG) != 0) {
        std::string why = std::strerror(errno);
        close(fd);
        unlink(lock.socketPath.c_str());
        return reportFailure("cannot listen on " + lock.socketPath + ": " + why);
    }
    lock.listenFd = fd;
    return 0;
}

// Reads the request byte of an accepted peer; 0 when it sends none in time.
int readRequest(int fd) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int rc = poll(&p, 1, REQUEST_TIMEOUT_MS);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return 0;
        break;
    }
    unsigned char byte = 0;
    for (;;) {
        ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return 0;
        break;
    }
    return byte == REMOTE_ACTIVATE || byte == REMOTE_CLOSE ? byte : 0;
}

bool peerIsOurUser(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred &&
           cred.uid == getuid();
}

}  // namespace

std::string runtimeFolder() {
    std::string xdg = environmentValue("XDG_RUNTIME_DIR");
    if (!xdg.empty() && xdg[0] == '/' && isPrivateFolder(xdg, true)) {
        while (xdg.size() > 1 && xdg.back() == '/') xdg.pop_back();
        return xdg;
    }
    std::string own = "/tmp/zethra-" + std::to_string(getuid());
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        reportFailure("cannot create the runtime folder " + own + ": " + std::strerror(errno));
        return {};
    }
    // Someone else may have made it first (or put a link there): use it only when it is ours and
    // private. Our own real folder with loose permissions is tightened (nobody else can swap it
    // in the sticky /tmp).
    struct stat st{};
    if (lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) != 0)
        chmod(own.c_str(), 0700);
    if (!isPrivateFolder(own, false)) {
        reportFailure("the runtime folder " + own + " is not a private folder of this user; refusing to use it");
        return {};
    }
    return own;
}

int acquireInstanceLock(const std::string& name, bool listen, InstanceLock& out) {
    std::string folder = runtimeFolder();
    if (folder.empty()) return -1;
    InstanceLock lock;
    lock.lockPath = objectPath(folder, name, ".lock");
    lock.socketPath = objectPath(folder, name, ".sock");
    lock.lockFd = sys.open(lock.lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock.lockFd < 0)
        return reportFailure("cannot open the instance lock " + lock.lockPath + ": " + std::strerror(errno));
    for (;;) {
        if (flock(lock.lockFd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        int err = errno;
        sys.close(lock.lockFd);
        if (err == EWOULDBLOCK) return 1;
        return reportFailure("cannot lock " + lock.lockPath + ": " + std::strerror(err));
    }
    if (listen) {
        int rc = startListening(lock);
        if (rc < 0) {
            sys.close(lock.lockFd);
            return rc;
        }
    }
    releaseInstanceLock(out);
    out = std::move(lock);
    return 0;
}

void releaseInstanceLock(InstanceLock& lock) {
    if (lock.listenFd >= 0) {
        close(lock.listenFd);
        unlink(lock.socketPath.c_str());
    }
    if (lock.lockFd >= 0) sys.close(lock.lockFd);   // ends the flock; the file may stay
    lock.lockFd = -1;
    lock.listenFd = -1;
    lock.lockPath.clear();
    lock.socketPath.clear();
}

int sendRemoteRequest(const std::string& name, int request) {
    if (request < 1 || request > 255) return -EINVAL;
    std::string folder = runtimeFolder();
    if (folder.empty()) return -1;
    sockaddr_un address;
    if (!fillAddress(objectPath(folder, name, ".sock"), address)) return -ENAMETOOLONG;
    // Non-blocking: a running copy that has stopped accepting must not hang this one.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -errno;
    int rc = 0;
    for (;;) {
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        if (errno == EINTR) continue;
        rc = -errno;
        break;
    }
    if (rc == 0 && !peerIsOurUser(fd)) rc = -EACCES;
    unsigned char byte = static_cast<unsigned char>(request);
    while (rc == 0) {
        ssize_t n = send(fd, &byte, 1, MSG_NOSIGNAL);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        rc = n < 0 ? -errno : -EIO;
    }
    close(fd);
    return rc;
}

int pollRemoteRequest(InstanceLock& lock) {
    if (lock.listenFd < 0) return 0;
    for (int tries = 0; tries < 2 * LISTEN_BACKLOG; tries++) {
        int fd = accept4(lock.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return 0;                           // nothing pending (or a failure we cannot act on)
        }
        int request = peerIsOurUser(fd) ? readRequest(fd) : 0;
        close(fd);
        if (request) return request;            // others' and empty connections are dropped
    }
    return 0;
}

}  // namespace platform
