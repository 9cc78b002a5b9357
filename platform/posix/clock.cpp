// The wrapping millisecond clock with its virtual mode, and the processor count.
#include <errno.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "platform/platformLocal.h"

namespace platform {

uint32_t nowMs(Clock& clock) {
    if (clock.virtualMode) return clock.virtualNow;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);           // wraps like the 32-bit clock the engine was written for
}

uint64_t realMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void sleepMs(Clock& clock, uint32_t ms) {
    if (clock.virtualMode) {
        clock.virtualNow += ms;                 // wraps as the real clock does
        return;
    }
    timespec want{};
    want.tv_sec = static_cast<time_t>(ms / 1000u);
    want.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
    timespec left{};
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

uint32_t processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<uint32_t>(n);
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<uint32_t>(n) : 1u;
}

}  // namespace platform
