// What the engine may ask about the system it runs on: free space of a file system, whether it runs
// as root, and the short description the development trace reports.
#include <errno.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/platformLocal.h"

namespace platform {

int64_t freeDiskSpace(const std::string& path) {
    struct statvfs info;
    if (statvfs(path.empty() ? "." : path.c_str(), &info) != 0) return -errno;
    const unsigned __int128 bytes = static_cast<unsigned __int128>(info.f_bavail) * info.f_frsize;
    return bytes > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

bool runsAsAdministrator() { return geteuid() == 0; }

SystemDescription describeSystem() {
    SystemDescription d;
    struct utsname names;
    if (uname(&names) == 0) {
        d.osName = names.sysname;
        d.osRelease = names.release;
        d.machine = names.machine;
    }
    d.processors = processorCount();
    struct sysinfo memory;
    if (sysinfo(&memory) == 0) {
        d.memoryTotal = static_cast<uint64_t>(memory.totalram) * memory.mem_unit;
        d.memoryAvailable = static_cast<uint64_t>(memory.freeram + memory.bufferram) * memory.mem_unit;
    }
    return d;
}

}  // namespace platform
