// Shared test helpers: temporary folders and an engine made current with the headless backend
// and the virtual clock, its game folder a fresh temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TempDir {
    std::string path;                       // ends without '/'
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(std::string_view relative) const;   // path + "/" + relative
    void write(std::string_view relative, std::string_view bytes) const;  // creates folders on the way
    void write(std::string_view relative, const std::vector<uint8_t>& bytes) const;
    void mkdir(std::string_view relative) const;
};

std::string readFile(const std::string& path);  // empty when absent

// Runs the program `args[0]` with `args` and waits for it: standard output is dropped, standard
// error goes to `errPath`, and XDG_RUNTIME_DIR is `runtimeDir` (its instance locks stay private).
// Returns the exit status, or -1 when it could not start or did not exit normally.
int runProgramAndWait(std::vector<std::string> args, const std::string& runtimeDir, const std::string& errPath);

// The smallest compiled game the engine starts: ztbin/ with an empty message file, command
// definitions without commands, a project header, an empty script list, no labels and an
// 800 x 600 runtime configuration. Nothing runs; the window stays black.
void writeMinimalGame(const TempDir& dir);

// An engine for one test: created, current, headless, virtual clock, game folder = dir.
struct EngineScope {
    TempDir dir;
    core::Engine* engine = nullptr;
    EngineScope();
    ~EngineScope();
    core::Engine* operator->() const { return engine; }
};

}  // namespace testsupport
