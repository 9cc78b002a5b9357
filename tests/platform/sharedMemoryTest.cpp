// Shared memory: exclusive creation with mode 0600 under a per-user name, opening from a second
// mapping, removal, and names that cannot be used.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// The process id keeps names from concurrent test runs apart. With pid 4242, "link" gives
// "test-link-4242".
std::string uniqueName(const char* what) { return std::string("test-") + what + "-" + std::to_string(getpid()); }

TEST(SharedMemory, CreateOpenAndExclusive) {
    std::string name = uniqueName("link");
    platform::SharedMemory created, opened, again;
    ASSERT_EQ(platform::createSharedMemory(name, 4096, created), 0);
    // The public name gains a leading slash, a fixed prefix and the user id. For uid 1000 this
    // gives "/zethra-1000-test-link-4242".
    EXPECT_EQ(created.name, "/zethra-" + std::to_string(getuid()) + "-" + name);
    EXPECT_EQ(created.size, 4096u);
    struct stat st{};
    ASSERT_EQ(fstat(created.fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(static_cast<unsigned char*>(created.address)[4095], 0);   // zero-filled
    // Nine bytes include the terminating NUL, so the string comparisons through the other mapping
    // can stop.
    std::memcpy(created.address, "compiled", 9);

    // Creation is exclusive: a second create under a live name fails with -EEXIST instead of
    // attaching.
    EXPECT_EQ(platform::createSharedMemory(name, 4096, again), -EEXIST);
    ASSERT_EQ(platform::openSharedMemory(name, opened), 0);
    EXPECT_EQ(opened.size, 4096u);
    EXPECT_STREQ(static_cast<const char*>(opened.address), "compiled");
    std::memcpy(opened.address, "answer", 7);
    EXPECT_STREQ(static_cast<const char*>(created.address), "answer");   // one object, two mappings

    // Closing with false unmaps and resets the handle but keeps the object. Closing with true also
    // removes the name, so the final open gets -ENOENT.
    platform::closeSharedMemory(opened, false);
    EXPECT_EQ(opened.address, nullptr);
    EXPECT_EQ(opened.fd, -1);
    platform::closeSharedMemory(created, true);
    EXPECT_EQ(platform::openSharedMemory(name, opened), -ENOENT);
}

// An empty name, a slash, a 300-character name and a zero size are all rejected with -EINVAL, and
// failed calls leave the handle unmapped.
TEST(SharedMemory, BadNamesAndSizes) {
    platform::SharedMemory shm;
    EXPECT_EQ(platform::createSharedMemory("", 16, shm), -EINVAL);
    EXPECT_EQ(platform::createSharedMemory("a/b", 16, shm), -EINVAL);
    EXPECT_EQ(platform::createSharedMemory(std::string(300, 'n'), 16, shm), -EINVAL);
    EXPECT_EQ(platform::createSharedMemory(uniqueName("empty"), 0, shm), -EINVAL);
    EXPECT_EQ(platform::openSharedMemory("../x", shm), -EINVAL);
    EXPECT_EQ(shm.address, nullptr);
}

}  // namespace
