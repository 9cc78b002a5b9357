// The command line of zethra: the Linux options and the game's own arguments.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/host.h"

namespace host {

namespace {

// Parses a non-negative decimal number that fits in int64; false on anything else.
bool parseCount(const char* text, int64_t& out) {
    // A null or empty text is rejected, so an option given as "" never parses as a count of 0.
    if (!text || !*text) return false;
    int64_t v = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        // The check comes before the multiply, so the arithmetic cannot overflow. Example: with v
        // = 922337203685477580, the digit 7 passes, since (INT64_MAX − 7) / 10 equals v, and
        // yields INT64_MAX; the digit 8 fails.
        if (v > (INT64_MAX - (*p - '0')) / 10) return false;
        v = v * 10 + (*p - '0');
    }
    // On failure `out` is left as it was.
    out = v;
    return true;
}

}  // namespace

const char* const USAGE =
    "usage: zethra [--game DIR] [--headless] [--virtual-clock] [--frames N] [--pass-limit MS]\n"
    "              [--dump-frame N=FILE.png|end=FILE.png]... [--input FILE] [--record FILE]\n"
    "              [--audio-out FILE.wav] [--answer TEXT]... [/info | /ztcfg | /p HANDLE | /a | /c | /s]\n";

int parseCommandLine(int argc, char** argv, StartOptions& out, std::string& error) {
    // Resetting first means no field from an earlier call survives. originalArgs keeps every
    // argument, options included, before any parsing.
    out = StartOptions();
    for (int i = 1; i < argc; i++) out.originalArgs.emplace_back(argv[i]);
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // Takes the next argument as this option's value and advances i past it, so the loop does
        // not read it again. When the option is the last argument, it sets the error and returns
        // null.
        auto value = [&](const char* option) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(option) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (!std::strcmp(a, "--game")) {
            const char* v = value(a);
            if (!v) return -1;
            out.gameFolder = v;
        } else if (!std::strcmp(a, "--headless")) {
            out.headless = true;
        } else if (!std::strcmp(a, "--virtual-clock")) {
            out.virtualClock = true;
        } else if (!std::strcmp(a, "--frames")) {
            const char* v = value(a);
            if (!v) return -1;
            if (!parseCount(v, out.frameLimit)) {
                error = std::string("--frames needs a count, not \"") + v + "\"";
                return -1;
            }
        } else if (!std::strcmp(a, "--pass-limit")) {
            const char* v = value(a);
            if (!v) return -1;
            if (!parseCount(v, out.passLimitMs)) {
                error = std::string("--pass-limit needs milliseconds (0: no limit), not \"") + v + "\"";
                return -1;
            }
        } else if (!std::strcmp(a, "--dump-frame")) {
            const char* v = value(a);
            if (!v) return -1;
            const char* eq = std::strchr(v, '=');
            int64_t frame = 0;
            // Only the exact prefix "end" means the dump at the end; any other prefix must be a
            // count. For example, "12=a.png" gives frame 12 and path "a.png".
            const bool atEnd = eq && std::string_view(v, static_cast<size_t>(eq - v)) == "end";
            // !eq[1] rejects an empty file name, as in "12=". An empty prefix, as in "=a.png",
            // fails parseCount.
            if (!eq || (!atEnd && !parseCount(std::string(v, eq).c_str(), frame)) || !eq[1]) {
                error = std::string("--dump-frame needs N=FILE.png or end=FILE.png, not \"") + v + "\"";
                return -1;
            }
            out.frameDumps.emplace_back(atEnd ? core::DUMP_AT_END : static_cast<uint64_t>(frame), std::string(eq + 1));
        } else if (!std::strcmp(a, "--input")) {
            const char* v = value(a);
            if (!v) return -1;
            out.inputFile = v;
        } else if (!std::strcmp(a, "--record")) {
            const char* v = value(a);
            if (!v) return -1;
            out.recordFile = v;
        } else if (!std::strcmp(a, "--audio-out")) {
            const char* v = value(a);
            if (!v) return -1;
            out.audioOut = v;
        } else if (!std::strcmp(a, "--answer")) {
            const char* v = value(a);
            if (!v) return -1;
            out.answers.emplace_back(v);
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            // Help is returned like a failure, with the usage text as the message.
            error = USAGE;
            return -1;
        } else if (a[0] == '-' && a[1] == '-') {
            error = std::string("unknown option ") + a + "\n" + USAGE;
            return -1;
        } else {
            out.gameArgs.emplace_back(a);
        }
    }
    return 0;
}

}  // namespace host
