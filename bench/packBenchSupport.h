// What the pack benchmarks share: a temporary game folder, an engine made current for it, packs
// written by the ztpack library, and counters on the file calls.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine.h"
#include "fs/fs.h"
#include "tools/ztpack/ztpack.h"

namespace packbench {

struct Game {
    std::string folder;                     // ends with '/'
    core::Engine* engine = nullptr;
    Game() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zethra-bench-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) std::abort();
        folder = std::string(buf.data()) + "/";
        engine = core::createEngine();
        core::makeCurrent(engine);
        engine->platform.clock.virtualMode = true;
        platform::openBackend(engine->platform, "headless");
        engine->fs.gameFolder = folder;
        engine->host.gameFolder = folder;
    }
    ~Game() {
        core::destroyEngine(engine);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    bool writePack(const std::string& name, const std::vector<ztpack::InputFile>& files, int level = 6) {
        ztpack::CreateOptions options;
        options.level = level;
        std::vector<uint8_t> pack;
        std::string err;
        if (ztpack::buildPack(files, options, pack, err) < 0) {
            std::fprintf(stderr, "%s", err.c_str());
            return false;
        }
        return platform::writeFileAtomic(folder + name, pack.data(), pack.size()) == 0;
    }
};

// Resident memory high-water mark of the process, in KiB (0 when unknown).
inline long peakMemoryKiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

// Counts of the file calls made through the platform's call table.
inline long gOpens = 0, gReads = 0;
inline int countingOpen(const char* path, int flags, unsigned mode) {
    gOpens++;
    return ::open(path, flags, mode);
}
inline long countingRead(int fd, void* buffer, size_t size) {
    gReads++;
    return ::read(fd, buffer, size);
}

}  // namespace packbench
