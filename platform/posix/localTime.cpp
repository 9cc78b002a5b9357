// The local time of day, real or virtual.
#include <sys/time.h>

#include <ctime>

#include "platform/platform.h"

namespace platform {

namespace {
// The virtual clock counts milliseconds from this second.
constexpr std::time_t VIRTUAL_EPOCH = 978307200;   // 2001-01-01 00:00:00 UTC
}

LocalTime localTime(const Clock& clock) {
    std::time_t seconds;
    int millisecond;
    std::tm parts{};
    if (clock.virtualMode) {
        // For example, virtualNow 90061500 gives 90061 seconds past this epoch and millisecond
        // 500, which is 01:01:01.500 on 2001-01-02.
        seconds = VIRTUAL_EPOCH + clock.virtualNow / 1000;
        millisecond = static_cast<int>(clock.virtualNow % 1000);
        // Virtual time is broken down as UTC, so the time zone never changes it.
        gmtime_r(&seconds, &parts);
    } else {
        timeval now{};
        gettimeofday(&now, nullptr);
        seconds = now.tv_sec;
        millisecond = static_cast<int>(now.tv_usec / 1000);
        localtime_r(&seconds, &parts);
    }
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_wday, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec,  millisecond};
}

}  // namespace platform
