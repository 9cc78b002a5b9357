// The debug log: debuglog.txt in the game folder. Each run starts its part with a header block
// holding the local time; lines are appended as they come, each followed by "\n". After 10 MB in
// one run every write also appends a warning line, and the warning box is shown once.
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "devtools/devtools.h"
#include "platform/platform.h"

namespace devtools {

namespace {

constexpr const char* HEADER_RULE = "//----------------------------------------------------------------------------";
constexpr const char* WARNING_UTF8 =
    "log が 10MB を超えました。\n\nこのまま続けていくと動作が遅くなっていく可能性があります。\n\n"
    "\t\t\t\t\t\t\t\t\t%s を削除していただくか、\n別の場所に待避させてください。";

std::string logPath() { return core::engine().host.gameFolder + DEBUG_LOG_NAME; }

// Appends the bytes and counts them; 0 or -1.
int appendCounted(const std::string& path, std::string_view bytes) {
    if (platform::appendFile(path, bytes.data(), bytes.size()) < 0) return -1;
    core::engine().dev.logBytesWritten += static_cast<int64_t>(bytes.size());
    return 0;
}

std::string headerBlock(const platform::LocalTime& t) {
    char stamp[96];
    // "■" in code page 932 is 0x81 0xA1.
    std::snprintf(stamp, sizeof stamp, "//\x81\xA1%02d/%02d/%02d time=%02d:%02d:%02d", t.year % 100, t.month, t.day,
                  t.hour, t.minute, t.second);
    return std::string(HEADER_RULE) + "\n" + stamp + "\n" + HEADER_RULE + "\n";
}

}  // namespace

std::string debugLogWarningText() {
    std::string format = platform::fromUtf8(WARNING_UTF8, core::MESSAGE_CODE_PAGE);
    const core::ErrorArg args[] = {core::ErrorArg(DEBUG_LOG_NAME)};
    return core::formatMessage(format, args, 1, core::MESSAGE_BUFFER_SIZE);
}

int appendDebugLog(std::string_view line, bool deleteFirst) {
    core::Engine& e = core::engine();
    DevState& dev = e.dev;
    std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
    const std::string path = logPath();
    if (!dev.logStarted) {
        if (deleteFirst) platform::removeFile(path);
        if (appendCounted(path, headerBlock(platform::localTime(e.platform.clock))) < 0) return -1;
        dev.logStarted = true;
    }
    if (DEBUG_LOG_BUDGET - dev.logBytesWritten <= 0) {
        std::string warning = debugLogWarningText();
        if (appendCounted(path, warning + "\n") < 0) return -1;
        if (!dev.logWarningShown) {
            dev.logWarningShown = true;
            // The text is shown as data: a "%" in it stays as it is.
            core::showSystemMessage("", "%s", warning);
        }
    }
    std::string data(line);
    data.push_back('\n');
    return appendCounted(path, data);
}

void logReport(std::string_view utf8Line) {
    if (!utf8Line.empty() && utf8Line.back() == '\n') utf8Line.remove_suffix(1);
    appendDebugLog(platform::fromUtf8(utf8Line, core::engine().host.gameCodePage), false);
}

int deleteDebugLog() {
    core::Engine& e = core::engine();
    std::lock_guard<std::recursive_mutex> lock(e.host.engineLock);
    int rc = platform::removeFile(logPath());
    return rc == 0 || rc == -ENOENT ? 0 : -1;
}

}  // namespace devtools
