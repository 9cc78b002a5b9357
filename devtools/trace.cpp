// The development trace: formatted lines from device set-up and the environment report. They go to
// the debug log when the game's zethra.ini has "developmentTrace = 1", and are dropped otherwise.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/engine.h"
#include "core/errors.h"
#include "devtools/devtools.h"
#include "platform/platform.h"

namespace devtools {

namespace {

constexpr size_t TRACE_LINE_SIZE = 4096;    // bytes of one formatted line with its NUL
constexpr uint64_t MEBIBYTE = 1024 * 1024;

}  // namespace

// Returns without writing when there is no engine, the trace is off or the format is null;
// otherwise the line is formatted into a stack buffer and handed to appendDebugLog.
void developmentTrace(const char* format, ...) {
    if (!core::hasEngine() || !core::engine().dev.traceEnabled || !format) return;
    char line[TRACE_LINE_SIZE];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length the text would need, so n can exceed the buffer; a
    // negative n means formatting failed and nothing is logged.
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    // Clamps the view to the written bytes: a 5000-byte result gives n = 5000 but only 4095 bytes
    // plus the NUL exist.
    std::string_view text(line, std::min(static_cast<size_t>(n), sizeof line - 1));
    appendDebugLog(core::cutAtCharacter(text, sizeof line - 1), true);
}

void traceEnvironmentReport() {
    // Checked before describeSystem and the screen queries run, so none of them run while the
    // trace is off.
    if (!core::hasEngine() || !core::engine().dev.traceEnabled) return;
    core::Engine& e = core::engine();
    const platform::SystemDescription d = platform::describeSystem();
    developmentTrace("environment: %s %s (%s)", d.osName.c_str(), d.osRelease.c_str(), d.machine.c_str());
    developmentTrace("environment: processors %u", d.processors);
    // Integer division truncates, so 1.5 MiB is reported as 1.
    developmentTrace("environment: memory total %llu MiB, available %llu MiB",
                     static_cast<unsigned long long>(d.memoryTotal / MEBIBYTE),
                     static_cast<unsigned long long>(d.memoryAvailable / MEBIBYTE));
    developmentTrace("environment: administrator %d", platform::runsAsAdministrator() ? 1 : 0);
    const platform::ScreenInfo s = platform::screenInfo(e.platform);
    developmentTrace("environment: backend %s, screen %dx%d, %d bits, %d Hz", platform::backendName(e.platform),
                     s.width, s.height, s.bitsPerPixel, s.refreshRate);
    // Lists the modes from display 0, skipping any of 8 bits per pixel or fewer.
    for (const platform::DisplayMode& m : platform::displayModes(e.platform, 0))
        if (m.bitsPerPixel > 8)
            developmentTrace("environment: display mode %dx%d, %d bits, %d Hz", m.width, m.height, m.bitsPerPixel,
                             m.refreshRate);
    developmentTrace("environment: sound output %s", e.platform.audio ? "open" : "Disable");
}

}  // namespace devtools
