// The program: command line, instance guards, start, main loop, shut-down and restart.
#include "core/errors.h"
#include "fs/fs.h"
#include "gfx/codecs.h"
#include "gfx/workers.h"
#include "host/hostLocal.h"

namespace host {

namespace {

constexpr uint32_t CLOSE_REQUEST_WAIT_MS = 1000;   // a second start waits this long after asking to close
constexpr uint32_t STARTUP_WAIT_MS = 10000;        // longest wait for another copy's start-up
constexpr uint32_t STARTUP_POLL_MS = 10;

// Paths given on the command line are relative to the folder the program was started in; the
// engine later works in the game folder.
void makeOptionPathsAbsolute(StartOptions& o) {
    const std::string start = platform::currentDirectory();
    auto absolute = [&](std::string& path) {
        if (!path.empty() && path[0] != '/' && !start.empty()) path = start + "/" + path;
    };
    for (auto& dump : o.frameDumps) absolute(dump.second);
    absolute(o.inputFile);
    absolute(o.recordFile);
    absolute(o.audioOut);
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool holdsGame(const std::string& folder) {
    if (platform::pathKind(folder + "ztbin") == platform::PathKind::DIRECTORY) return true;
    std::vector<std::string> names;
    if (platform::listDirectory(folder, names) < 0) return false;
    for (const std::string& n : names)
        if (n.size() > 4 && (n.compare(n.size() - 4, 4, ".zpf") == 0 || n.compare(n.size() - 4, 4, ".ZPF") == 0))
            return true;
    return false;
}

// The game folder: --game DIR; else beside the executable when a game is there (a program that
// carries an appended pack holds its game itself); else the current folder.
int chooseGameFolder(Engine& e) {
    HostState& h = e.host;
    std::string folder;
    if (!h.options.gameFolder.empty()) {
        folder = platform::canonicalPath(h.options.gameFolder);
        if (folder.empty() || platform::pathKind(folder) != platform::PathKind::DIRECTORY) {
            platform::writeStderr("zethra: the game folder " + h.options.gameFolder + " does not exist\n");
            return -1;
        }
    } else {
        std::string beside = h.modulePath.substr(0, h.modulePath.rfind('/') + 1);
        bool gameBeside = !beside.empty() && (holdsGame(beside) || fs::programCarriesPack(h.modulePath));
        folder = gameBeside ? beside : platform::currentDirectory();
    }
    h.gameFolder = withSlash(folder);
    e.fs.gameFolder = h.gameFolder;
    return 0;
}

// Process start: 0 go on to start the engine, 1 end the process with h.exitCode.
int startProcess(Engine& e) {
    HostState& h = e.host;
    e.platform.clock.virtualMode = h.options.virtualClock;
    e.platform.answers = h.options.answers;
    e.platform.inputFile = h.options.inputFile;
    if (platform::openBackend(e.platform, h.options.headless ? "headless" : nullptr) < 0) {
        platform::writeStderr("zethra: no display backend could be opened\n");
        h.exitCode = 1;
        return 1;
    }
    if (!h.options.recordFile.empty() && platform::openRecording(e.platform, h.options.recordFile) < 0) {
        h.exitCode = 1;                     // the reason was printed
        return 1;
    }

    // 1. the start-up guard: copies starting at the same moment take turns, so the instance checks
    // below cannot race. Another game starting at the same time waits instead of ending.
    int rc = platform::acquireInstanceLock("zethra1", false, h.startupLock);
    platform::Clock realClock;
    for (uint32_t waited = 0; rc > 0 && waited < STARTUP_WAIT_MS; waited += STARTUP_POLL_MS) {
        platform::sleepMs(realClock, STARTUP_POLL_MS);
        rc = platform::acquireInstanceLock("zethra1", false, h.startupLock);
    }
    if (rc > 0) {
        platform::writeStderr("zethra: another copy is still starting; try again\n");
        h.exitCode = 1;
        return 1;
    }
    if (rc < 0) {
        platform::writeStderr("zethra: the instance lock cannot be created in " + platform::runtimeFolder() + "\n");
        h.exitCode = 1;
        return 1;
    }

    // 2. paths
    h.modulePath = platform::executablePath();
    if (chooseGameFolder(e) < 0) {
        h.exitCode = 1;
        return 1;
    }
    // one game per executable and game folder: the same program may run several games at once
    h.instanceName = instanceNameOf(h.modulePath) + "|" + instanceNameOf(h.gameFolder);
    h.folderInstanceName = instanceNameOf(h.gameFolder);
    e.config.appDataFolder = platform::appDataFolder();
    e.config.documentsFolder = platform::documentsFolder();
    if (loadGameSettings(e) < 0) {
        h.exitCode = 1;
        return 1;
    }

    // 3. the instance guard: a running copy comes forward, or closes when the game asks so
    rc = platform::acquireInstanceLock(h.instanceName, true, h.instanceLock);
    if (rc != 0) {
        if (rc > 0) {
            if (h.closeRunningCopy) {
                platform::sendRemoteRequest(h.instanceName, platform::REMOTE_CLOSE);
                platform::sleepMs(e.platform.clock, CLOSE_REQUEST_WAIT_MS);
            } else {
                platform::sendRemoteRequest(h.instanceName, platform::REMOTE_ACTIVATE);
            }
        } else {
            platform::writeStderr("zethra: the instance lock cannot be created\n");
            h.exitCode = 1;
        }
        platform::releaseInstanceLock(h.startupLock);
        return 1;
    }

    // 4. end of the start-up window; work in the game folder
    platform::releaseInstanceLock(h.startupLock);
    platform::setCurrentDirectory(h.gameFolder);

    // 5. data appended to the executable: the pack source reads the block after the program image
    if (fs::detectAppendedPack() < 0) {
        h.exitCode = 1;
        return 1;
    }
    h.appendedPackMode = e.fs.appendedPackMode;
    h.screenSaverBuild = e.fs.packs.screenSaverBuild;
    h.previewBitmap = std::move(e.fs.packs.previewBitmap);

    // 6. screen-saver builds
    if (screenSaverStart(e) != 0) return 1;
    return 0;
}

}  // namespace

int dumpFrame(const std::string& path, const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return -1;
    std::vector<uint8_t> png;
    if (gfx::pngWriteFile(png, reinterpret_cast<const uint8_t*>(pixels), width, height, width * 4, 0, 6) != 0)
        return -1;
    return platform::writeFileAtomic(path, png.data(), png.size()) < 0 ? -1 : 0;
}

int shutdownEngine() {
    Engine& e = engine();
    HostState& h = e.host;
    // 1. threads end first (sound, pixel workers: with their subsystems)
    stopFrameThread();
    sound::stopSound(e);
    gfx::stopWorkers(e.gfx.workers);
    // players, devices, menus, fonts: with their subsystems
    for (int i = MAX_WINDOWS - 1; i >= 0; i--)
        if (platform::windowExists(e.platform, i)) platform::destroyWindow(e.platform, i);
    // 2. the instance guards
    platform::releaseInstanceLock(h.folderLock);
    platform::releaseInstanceLock(h.instanceLock);
    platform::releaseInstanceLock(h.startupLock);
    // 3. restart: the same program with the same arguments
    if (h.restartOnExit && !h.modulePath.empty()) {
        if (platform::spawnProcess(h.modulePath, h.options.originalArgs) < 0)
            platform::writeStderr("zethra: the program could not be started again\n");
    }
    // 4. frame dumps asked for frames the run never finished
    for (const auto& [frame, path] : h.options.frameDumps)
        platform::writeStderr("zethra: the run ended before " +
                              (frame == core::DUMP_AT_END ? std::string("its main loop") : "frame " + std::to_string(frame)) +
                              " was drawn; " +
                              path + " was not written\n");
    h.options.frameDumps.clear();
    platform::closeRecording(e.platform);
    // 5. an error that stopped the program makes a failed run
    if (e.errors.stopDialogShown) h.exitCode = 3;
    return h.exitCode;
}

int runProgram(int argc, char** argv) {
    StartOptions options;
    std::string error;
    if (parseCommandLine(argc, argv, options, error) < 0) {
        platform::writeStderr("zethra: " + error + (error.empty() || error.back() != '\n' ? "\n" : ""));
        return 2;
    }
    Engine* e = createEngine();
    makeCurrent(e);
    makeOptionPathsAbsolute(options);
    e->host.options = std::move(options);
    if (startProcess(*e) == 0 && startEngine() == 0) runMainLoop();
    int code = shutdownEngine();
    destroyEngine(e);
    return code;
}

}  // namespace host
