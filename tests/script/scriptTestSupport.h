// Helpers for the script tests: a message file with the texts of the errors the trees report.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/testSupport.h"

namespace scripttest {

using Entries = std::vector<std::pair<uint32_t, std::string>>;

inline void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A message file image: 8 bytes, the count, 4 bytes, then number + text + NUL per entry.
inline std::string messageFile(const Entries& entries, int64_t count = -1) {
    std::string out = "ZTE\x01\x02\x03\x04\x05";
    putU32(out, static_cast<uint32_t>(count < 0 ? static_cast<int64_t>(entries.size()) : count));
    out += "\xAA\xBB\xCC\xDD";
    for (const auto& [number, text] : entries) {
        putU32(out, number);
        out += text;
        out += '\0';
    }
    return out;
}

// Loads texts for the tree errors, so a report shows its argument: "100242 [path]" and so on.
inline void loadTreeMessages(testsupport::EngineScope& scope) {
    scope.dir.write("ztbin/zte.zbn", messageFile({{100242, "100242 [%s]"}, {100230, "100230 [%s]"}, {900020, "900020"}}));
    core::loadMessageTexts();
}

}  // namespace scripttest
