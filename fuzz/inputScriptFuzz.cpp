// Fuzz target: the input script and recording reader. A script that parses must read back the
// same after it is written out again (as a recording writes its events).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platformLocal.h"

namespace {

std::string written(const std::vector<platform::InputEvent>& events) {
    std::string out;
    for (const platform::InputEvent& e : events)
        out += std::to_string(e.frame) + " " + platform::formatInputEvent(e) + "\n";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::InputEvent> events, again;
    std::string error;
    if (platform::parseInputScript(text, "fuzz", events, error) < 0) return 0;
    std::string once = written(events);
    if (platform::parseInputScript(once, "again", again, error) < 0 || written(again) != once) __builtin_trap();
    return 0;
}
