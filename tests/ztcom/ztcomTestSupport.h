// Helpers of the compiler tests: compiling source text in memory, expression code built by hand,
// reading little-endian fields and the shape of compiled instructions.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/ztcom/ztcom.h"

namespace ztcomtest {

using Bytes = std::vector<uint8_t>;

// rc is what compileSources returns, 0 on success as the tests assert; errors holds its messages.
struct Compiled {
    int rc = 0;
    ztcom::Project project;
    std::string errors;
};

// Compiles one script (main.zs) or several (name, text) pairs in order.
inline Compiled compileFiles(const std::vector<std::pair<std::string, std::string>>& files,
                             const ztcom::Settings& settings = {}) {
    std::vector<ztcom::SourceText> sources;
    // The file name is passed as both of the first two SourceText fields.
    for (const auto& [name, text] : files) sources.push_back({name, name, text});
    Compiled c;
    c.rc = ztcom::compileSources(sources, settings, c.project, c.errors);
    return c;
}
inline Compiled compile(const std::string& text) { return compileFiles({{"main.zs", text}}); }

// ---- expression code by hand
inline Bytes op(char code, const Bytes& operand = {}) {
    Bytes b;
    b.reserve(3 + operand.size());
    b.push_back(static_cast<uint8_t>(code));
    b.push_back(static_cast<uint8_t>(operand.size()));
    b.push_back(static_cast<uint8_t>(operand.size() >> 8));
    for (uint8_t x : operand) b.push_back(x);
    return b;
}
// Low n bytes of v, least significant first, e.g. le(static_cast<uint64_t>(-5), 8) is FB followed
// by seven FF bytes.
inline Bytes le(uint64_t v, int n) {
    Bytes b;
    for (int k = 0; k < n; k++) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return b;
}
inline Bytes B(int64_t v) { return op('B', le(static_cast<uint64_t>(v), 1)); }
inline Bytes W(int64_t v) { return op('W', le(static_cast<uint64_t>(v), 2)); }
inline Bytes I(int64_t v) { return op('I', le(static_cast<uint64_t>(v), 4)); }
inline Bytes L(int64_t v) { return op('L', le(static_cast<uint64_t>(v), 8)); }
// memcpy copies the double's IEEE bit pattern into an integer so le can split it into bytes.
inline Bytes F(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return op('F', le(bits, 8));
}
// "M" with quote byte q around the already escaped text.
inline Bytes M(const std::string& escaped, char q = '"') {
    Bytes operand{static_cast<uint8_t>(q)};
    operand.insert(operand.end(), escaped.begin(), escaped.end());
    operand.push_back(static_cast<uint8_t>(q));
    return op('M', operand);
}
// The operand is a prefix byte then the number as a little-endian u16, so each variable item is 6
// bytes.
inline Bytes var(char code, int number, uint8_t prefix = 0) {
    return op(code, {prefix, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)});
}
inline Bytes H(int number, uint8_t prefix = 0) { return var('H', number, prefix); }
inline Bytes V(int number, uint8_t prefix = 0) { return var('V', number, prefix); }
inline Bytes whole(int number, uint8_t prefix = 0) { return var('v', number, prefix); }
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- reading compiled files
inline uint32_t u16At(const Bytes& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
// The top byte is cast to uint32_t before shifting by 24 so a value of 0x80 or more does not shift
// into the sign bit of int.
inline uint32_t u32At(const Bytes& b, size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}
// Converts UTF-8 to code-page-932 bytes, the form the message and command files hold.
inline std::string cp932(const char* utf8) { return platform::fromUtf8(utf8, 932); }
// In the default game code page (936).
inline std::string gameText(const char* utf8) { return platform::fromUtf8(utf8, ztcom::DEFAULT_CODE_PAGE); }

// The instructions of a script as "44[3,7] 53 45 ..." (jump targets in brackets).
inline std::string shape(const ztcom::Script& s) {
    std::string out;
    for (const ztcom::Instruction& in : s.instructions) {
        // Only jump-target descriptors show up, so instructions with other arguments print as
        // their command number alone.
        if (!out.empty()) out += ' ';
        out += std::to_string(in.command);
        std::string targets;
        for (const ztcom::Descriptor& d : in.args) {
            if (d.kind != ztcom::DESC_JUMP_TARGET) continue;
            if (!targets.empty()) targets += ',';
            targets += std::to_string(d.target);
        }
        if (!targets.empty()) out += "[" + targets + "]";
    }
    return out;
}

}  // namespace ztcomtest
