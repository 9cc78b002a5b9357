// Instance guards: the runtime folder, lock refusal within one process, the request socket, a
// stale socket left by an ended copy, and peers of another user.
#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/platformTestSupport.h"
#include "support/testSupport.h"

namespace {

// Each test points XDG_RUNTIME_DIR at a fresh temp folder and uses a lock name that includes this
// process's pid, so concurrent test runs use different names.
class InstanceTest : public platformtest::SysCallsFixture {
protected:
    testsupport::TempDir runtime;               // mkdtemp makes it 0700
    platformtest::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path.c_str()};
    // The name contains ':' and '/', which never reach the file names, because the lock paths
    // carry a hash of the name.
    std::string name = "zethra-test-" + std::to_string(getpid()) + ":/game/zethra";
};

// Binds a socket at path and closes it without removing the file, as a crashed copy leaves it.
void leaveStaleSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strncpy stops one byte short of sun_path, so the zero-initialised last byte stays a
    // terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing without unlinking leaves the socket file in place. Connecting to it is refused
    // because nothing listens.
    close(fd);
}

TEST_F(InstanceTest, RuntimeFolderIsThePrivateXdgFolder) {
    // With a 0700 XDG folder, runtimeFolder returns that folder as it is.
    EXPECT_EQ(platform::runtimeFolder(), runtime.path);
    ASSERT_EQ(chmod(runtime.path.c_str(), 0755), 0);   // others may enter: not used
    // Once others may enter the XDG folder, runtimeFolder falls back to a per-uid folder under
    // /tmp. The checks require a real directory, not a link, owned by the user with mode 0700.
    std::string fallback = platform::runtimeFolder();
    EXPECT_EQ(fallback, "/tmp/zethra-" + std::to_string(getuid()));
    struct stat st{};
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST_F(InstanceTest, OwnFallbackFolderIsTightened) {
    ASSERT_EQ(chmod(runtime.path.c_str(), 0755), 0);
    std::string fallback = "/tmp/zethra-" + std::to_string(getuid());
    ASSERT_EQ(platform::runtimeFolder(), fallback);
    // Loosening the fallback folder's mode is undone by the next call, which sets it back to 0700.
    ASSERT_EQ(chmod(fallback.c_str(), 0775), 0);
    EXPECT_EQ(platform::runtimeFolder(), fallback);
    struct stat st{};
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(InstanceTest, FullBacklogDoesNotHangTheSender) {
    platform::InstanceLock lock;
    // Passing true asks for the request socket as well as the lock.
    ASSERT_EQ(platform::acquireInstanceLock(name, true, lock), 0);
    int rc = 0;
    // Nobody polls while the requests are sent, so the backlog fills up. The loop stops at the
    // first failure, after at most 64 sends.
    for (int i = 0; i < 64 && rc == 0; i++) rc = platform::sendRemoteRequest(name, platform::REMOTE_ACTIVATE);
    EXPECT_EQ(rc, -EAGAIN);                     // the copy does not accept: refused at once, not hung
    // A request queued before the backlog filled is still served.
    EXPECT_EQ(platform::pollRemoteRequest(lock), platform::REMOTE_ACTIVATE);
    platform::releaseInstanceLock(lock);
}

TEST_F(InstanceTest, LockNamesHashTheName) {
    platform::InstanceLock lock;
    ASSERT_EQ(platform::acquireInstanceLock("", false, lock), 0);
    EXPECT_EQ(lock.lockPath, runtime.path + "/zethra-cbf29ce484222325.lock");   // FNV-1a of nothing
    platform::releaseInstanceLock(lock);
    // The lock file and the socket share one hashed stem and differ only in their suffix.
    ASSERT_EQ(platform::acquireInstanceLock("a", true, lock), 0);
    EXPECT_EQ(lock.lockPath, runtime.path + "/zethra-af63dc4c8601ec8c.lock");
    EXPECT_EQ(lock.socketPath, runtime.path + "/zethra-af63dc4c8601ec8c.sock");
    platform::releaseInstanceLock(lock);
}

TEST_F(InstanceTest, SecondAcquireIsRefusedUntilRelease) {
    platform::InstanceLock first, second, other;
    ASSERT_EQ(platform::acquireInstanceLock(name, false, first), 0);
    struct stat st{};
    ASSERT_EQ(stat(first.lockPath.c_str(), &st), 0);
    // The lock file is created with mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second acquire of a held name returns 1, not an error, and leaves the new lock's
    // descriptor at -1. A different name is locked independently.
    EXPECT_EQ(platform::acquireInstanceLock(name, false, second), 1);
    EXPECT_EQ(second.lockFd, -1);
    EXPECT_EQ(platform::acquireInstanceLock(name + "2", false, other), 0);
    // Release resets lockFd to -1, after which the same name can be taken again.
    platform::releaseInstanceLock(first);
    EXPECT_EQ(first.lockFd, -1);
    EXPECT_EQ(platform::acquireInstanceLock(name, false, second), 0);
    platform::releaseInstanceLock(second);
    platform::releaseInstanceLock(other);
}

TEST_F(InstanceTest, RequestsRoundTrip) {
    platform::InstanceLock lock;
    ASSERT_EQ(platform::acquireInstanceLock(name, true, lock), 0);
    struct stat st{};
    ASSERT_EQ(lstat(lock.socketPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(platform::pollRemoteRequest(lock), 0);   // nothing pending: returns at once
    EXPECT_EQ(platform::sendRemoteRequest(name, platform::REMOTE_CLOSE), 0);
    EXPECT_EQ(platform::sendRemoteRequest(name, platform::REMOTE_ACTIVATE), 0);
    // Requests come back one per poll, in the order they were sent.
    EXPECT_EQ(platform::pollRemoteRequest(lock), platform::REMOTE_CLOSE);
    EXPECT_EQ(platform::pollRemoteRequest(lock), platform::REMOTE_ACTIVATE);
    EXPECT_EQ(platform::pollRemoteRequest(lock), 0);
    // Sending 0 is refused with -EINVAL; 0 is also what a poll returns when nothing is pending.
    EXPECT_EQ(platform::sendRemoteRequest(name, 0), -EINVAL);
    EXPECT_EQ(platform::sendRemoteRequest(name, 77), 0);   // sent, but not a request: dropped
    EXPECT_EQ(platform::pollRemoteRequest(lock), 0);
    std::string socketPath = lock.socketPath, lockPath = lock.lockPath;
    platform::releaseInstanceLock(lock);
    EXPECT_NE(lstat(socketPath.c_str(), &st), 0);     // the socket file goes
    EXPECT_EQ(lstat(lockPath.c_str(), &st), 0);       // the lock file may stay
    EXPECT_LT(platform::sendRemoteRequest(name, platform::REMOTE_CLOSE), 0);   // nobody listens
}

TEST_F(InstanceTest, SilentPeerDoesNotBlockLaterRequests) {
    platform::InstanceLock lock;
    ASSERT_EQ(platform::acquireInstanceLock(name, true, lock), 0);
    int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, lock.socketPath.c_str(), sizeof address.sun_path - 1);
    // This peer connects and then writes nothing.
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(platform::sendRemoteRequest(name, platform::REMOTE_ACTIVATE), 0);
    EXPECT_EQ(platform::pollRemoteRequest(lock), platform::REMOTE_ACTIVATE);   // the silent one is dropped
    close(silent);
    platform::releaseInstanceLock(lock);
}

TEST_F(InstanceTest, StaleSocketIsReplaced) {
    platform::InstanceLock probe;
    // A lock taken without the socket is used here only to learn the socket path.
    ASSERT_EQ(platform::acquireInstanceLock(name, false, probe), 0);
    std::string socketPath = probe.socketPath;
    platform::releaseInstanceLock(probe);
    leaveStaleSocket(socketPath);
    // Connecting to the leftover socket file fails, so the sender returns an error.
    EXPECT_LT(platform::sendRemoteRequest(name, platform::REMOTE_CLOSE), 0);   // nobody behind it

    platform::InstanceLock lock;
    // Acquiring with the socket replaces the stale file, and requests then reach the new owner.
    ASSERT_EQ(platform::acquireInstanceLock(name, true, lock), 0);
    EXPECT_EQ(platform::sendRemoteRequest(name, platform::REMOTE_CLOSE), 0);
    EXPECT_EQ(platform::pollRemoteRequest(lock), platform::REMOTE_CLOSE);
    platform::releaseInstanceLock(lock);
}

TEST_F(InstanceTest, RefusedSecondCopyLeavesTheSocketAlone) {
    platform::InstanceLock first, second;
    ASSERT_EQ(platform::acquireInstanceLock(name, true, first), 0);
    EXPECT_EQ(platform::acquireInstanceLock(name, true, second), 1);   // must not unlink the live socket
    // The first copy's socket still receives requests.
    EXPECT_EQ(platform::sendRemoteRequest(name, platform::REMOTE_ACTIVATE), 0);
    EXPECT_EQ(platform::pollRemoteRequest(first), platform::REMOTE_ACTIVATE);
    platform::releaseInstanceLock(first);
}

TEST_F(InstanceTest, PeersOfAnotherUserAreNotHeard) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    platform::InstanceLock lock;
    ASSERT_EQ(platform::acquireInstanceLock(name, true, lock), 0);
    // Let the other user reach the socket; only the peer check stands in its way now.
    ASSERT_EQ(chmod(runtime.path.c_str(), 0777), 0);
    ASSERT_EQ(chmod(lock.socketPath.c_str(), 0777), 0);
    // The child changes to uid and gid 65534 and writes one close byte. Exit codes 10, 11 and 12
    // show which step failed.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // setgid comes before setuid because once the uid is dropped the process can no longer
        // change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, lock.socketPath.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(11);
        unsigned char byte = platform::REMOTE_CLOSE;
        if (write(fd, &byte, 1) != 1) _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The child's write succeeded, yet the poll reports nothing, so the byte from another user's
    // peer was dropped.
    EXPECT_EQ(platform::pollRemoteRequest(lock), 0);
    // The runtime folder is set back to 0700 before the lock is released.
    ASSERT_EQ(chmod(runtime.path.c_str(), 0700), 0);
    platform::releaseInstanceLock(lock);
}

}  // namespace
