// Shared set-up of the fuzz targets: one engine per fuzzing process (headless, virtual clock,
// game folder = an empty temporary folder so no loose file shadows the served ones) and the
// compiler-file source used to hand each input to a reader as a named file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "host/host.h"

namespace fuzzing {

// A fresh folder under the system's temporary folder, kept for the run; ends with '/'.
inline std::string makeTempFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    return std::string(buf.data()) + "/";
}

// Creates the engine in `slot` on the first call (current, headless, virtual clock, empty game
// folder); later calls only make it current again.
inline core::Engine& engineOnce(core::Engine*& slot) {
    if (!slot) {
        slot = core::createEngine();
        core::makeCurrent(slot);
        slot->platform.clock.virtualMode = true;
        platform::openBackend(slot->platform, "headless");
        std::string folder = makeTempFolder("zethra-fuzz");
        slot->fs.gameFolder = folder;
        slot->host.gameFolder = folder;
        core::initErrorState(slot->errors);
    }
    core::makeCurrent(slot);
    return *slot;
}

// Clears what the last input left behind: the stop flag and the report state (the message
// table is kept; initErrorState ran once when the engine was made).
inline void resetRun(core::Engine& e) {
    core::ErrorState& st = e.errors;
    st.lastErrorFile = nullptr;
    st.lastErrorLine = 1;
    st.stopDialogShown = false;
    st.warningDialogShown = false;
    st.lastReportText.clear();
    st.lastReportNumber = 0;
    e.host.stopRequested = 0;
}

// Serves `size` bytes as the file `name` (an engine name such as "ztbin\\zte.zbn"); a file of
// the same name is replaced, others are kept.
inline void serve(core::Engine& e, const std::string& name, const uint8_t* data, size_t size) {
    for (fs::CompilerFile& f : e.fs.compilerFiles) {
        if (f.name == name) {
            f.data.assign(data, data + size);
            return;
        }
    }
    e.fs.compilerFiles.push_back({name, std::vector<uint8_t>(data, data + size)});
}
inline void serve(core::Engine& e, const std::string& name, const std::string& bytes) {
    serve(e, name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace fuzzing
