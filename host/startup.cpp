// Bringing the engine up, in a fixed order. Steps whose subsystems come later are marked; each
// subsystem fills its own step.
#include <algorithm>
#include <cstring>

#include "buildSettings.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "devtools/compilerLink.h"
#include "devtools/devtools.h"
#include "fs/fs.h"
#include "gfx/imageLoad.h"
#include "gfx/pixelTables.h"
#include "gfx/windows.h"
#include "gfx/workers.h"
#include "host/hostLocal.h"
#include "persist/saves.h"
#include "persist/userConfig.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"
#include "script/variables.h"

namespace host {

namespace {

bool equalsIgnoreCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Handles "/ztcfg" and "/info": 1 when the engine must not run, 0 otherwise.
int handleToolArguments(Engine& e) {
    if (e.host.options.gameArgs.empty()) return 0;
    const std::string& first = e.host.options.gameArgs[0];
    if (equalsIgnoreCase(first, "/ztcfg")) {
        const std::string tool = e.host.gameFolder + "エンジン設定.exe";
        if (platform::spawnProcess(tool, {"/ztcfg"}) < 0)
            platform::messageBox(e.platform, "ZETHRA", "The settings tool cannot be started: " + tool,
                                 platform::Buttons::OK);
        return 1;
    }
    if (equalsIgnoreCase(first, "/info")) {
        e.errors.dialogTitle = "License Information";
        core::reportError(100000, 0);
        return 1;
    }
    return 0;
}

// Window 0's logical size and display size (its layer set is made with the object trees).
int setUpMainWindowSize(Engine& e) {
    HostState& h = e.host;
    int width = h.gameWidth, height = h.gameHeight;
    if (h.screenSaverBuild) {
        width = h.screen.width;
        height = h.screen.height;
    }
    h.displayWidth = width;
    h.displayHeight = height;
    if (h.screen.width > 0 && h.screen.height > 0 && (h.screen.width < width || h.screen.height < height)) {
        h.displayWidth = h.screen.width / 2;
        h.displayHeight = h.screen.height / 2;
    }
    if (width > MAX_FRAME_WIDTH || width <= 0 || height <= 0) {
        core::showSystemMessage(nullptr, "ＣＧサイズが大きすぎます。X=%d, Y=%d", width, height);
        return core::reportError(100010, 1);
    }
    WindowRecord& w0 = h.windows[0];
    w0.width = width;
    w0.height = height;
    w0.caption = h.gameTitle;
    w0.open = true;
    return 0;
}

// The layer set W0 with window 0's size becomes window 0's root.
int createMainRoot(Engine& e) {
    WindowRecord& w0 = e.host.windows[0];
    gfx::CgObject* root = gfx::createCgObject("W0", w0.width, w0.height, 1);
    if (!root) return -1;
    root->isWindowRoot = 1;
    w0.rootCg = core::findObject(e.trees.roots[core::CG_TREE], "W0", core::FIND_GROUP);
    return 0;
}

void stampStartTime(Engine& e) {
    platform::LocalTime t = platform::localTime(e.platform.clock);
    const int fields[8] = {t.year, t.month, t.weekday, t.day, t.hour, t.minute, t.second, t.millisecond};
    for (int i = 0; i < 8; i++) e.host.startTimeStamp[i] = static_cast<uint32_t>(fields[i]);
}

}  // namespace

int startEngine() {
    Engine& e = engine();
    HostState& h = e.host;

    // 1. user configuration and save folder; the folders outside the game that resource names may
    // reach with a leading separator (the save folder is kept in engine form, '\' separated)
    persist::readUserConfiguration();
    persist::chooseSaveFolder();
    fs::setOutsideFolders({h.gameFolder, e.config.saveFolder, e.config.appDataFolder, e.config.documentsFolder});

    // 2. block memory routines: the pixel code selects its own forms (pixel operations)

    // 3. system facts and worker count
    h.osVersionCode = OS_VERSION_CODE;
    uint32_t processors = platform::processorCount();
    h.renderWorkerCount = static_cast<uint8_t>(
        std::min<uint32_t>(e.config.maxWorkers, std::max<uint32_t>(processors, e.config.minWorkers)));
    h.screen = platform::screenInfo(e.platform);
    if (h.screen.refreshRate < 60) h.screen.refreshRate = -1;

    // 4. systems too old to run: never on this platform
    if (h.osVersionCode >= 1 && h.osVersionCode <= 19) {
        platform::messageBox(e.platform, "エラー", "Windows95/NT3.5/NT4 では起動できません。", platform::Buttons::OK);
        return 1;
    }

    // 5. scrambling keys: the pack name table is built by the pack source when it mounts; the
    // script key follows the mount, since a packed game carries its identifier inside (step 8)

    // 6. tool arguments
    if (handleToolArguments(e)) return 1;

    // 7. compression and codec libraries are linked into the program: nothing to bind

    // 8. pack archives (104150 is reported without the stop flag: the start still fails); then the
    // settings file a packed game carries, and the script key from the game identifier
    if (fs::mountPacks() < 0) {
        h.exitCode = 1;
        return 1;
    }
    if (loadPackedGameSettings(e) < 0) {
        h.exitCode = 1;
        return 1;
    }
    if (h.gameId.empty()) h.gameId = ZETHRA_GAME_ID;
    h.scriptKey = scriptKeyOf(h.gameId);

    // 9. the game-folder guard
    if (!h.appendedPackMode) {
        int rc = platform::acquireInstanceLock(h.folderInstanceName, false, h.folderLock);
        if (rc != 0) {
            if (rc > 0)
                platform::sendRemoteRequest(h.instanceName,
                                            h.closeRunningCopy ? platform::REMOTE_CLOSE : platform::REMOTE_ACTIVATE);
            return 1;
        }
    }

    // 10. compiler link: an unpackaged folder with the compiler compiles now; the compiler hands over
    // the game settings with the identifier it scrambled the scripts with
    if (devtools::compilerLink() != 0) {
        if (h.exitCode == 0) h.exitCode = 1;
        return 1;
    }
    if (loadLinkedGameSettings(e) < 0) {
        h.exitCode = 1;
        return 1;
    }

    // 11. lookup tables, once per process (evaluator, text: not yet); the random generator seeded
    // with the millisecond clock and the text record emptied
    e.gfx.tables = gfx::buildPixelTables();
    {
        // a replayed run takes the recorded seed; a recorded run writes the one it used
        uint32_t seed = platform::nowMs(e.platform.clock);
        h.recordClockBase = seed;
        uint32_t scripted = 0;
        if (platform::scriptedSeed(e.platform, scripted)) seed = scripted;
        script::initRuntimeState(seed);
        if (e.platform.recordFile) platform::recordLine(e.platform, "seed " + std::to_string(seed));
    }
    h.tablesBuilt = true;

    // 12. writable game folder
    h.gameFolderReadOnly = platform::probeWritableFolder(h.gameFolder) == 1 ? 0 : 1;
    e.errors.logHook = devtools::logReport;   // reports from here on also go to the debug log

    // 13. the built-size slot is part of the program (pack source)

    // 14. window records
    for (int i = 0; i < MAX_WINDOWS; i++) h.windows[i].index = static_cast<uint32_t>(i);

    // 15. runtime configuration ztbin\ztcfg.zbn: game size, title, switches (before the size is used)
    if (script::loadRuntimeConfiguration() < 0) return 1;
    if (e.scripts.config.developmentMode) e.errors.editHook = devtools::openScriptInEditor;
    {
        const int64_t asked = h.options.passLimitMs;
        const bool watched = e.scripts.config.developmentMode || h.options.headless || e.platform.headless;
        e.tasks.passLimitMs = asked >= 0 ? static_cast<uint64_t>(asked) : watched ? script::DEFAULT_PASS_LIMIT_MS : 0;
    }

    // 16. window size and software frame buffer
    if (setUpMainWindowSize(e) < 0) return 1;

    // 17. window 0
    if (createMainWindow() < 0) return 1;
    devtools::developmentTrace("device: window 0 %dx%d, game %dx%d, backend %s", h.displayWidth, h.displayHeight,
                               h.gameWidth, h.gameHeight, platform::backendName(e.platform));

    // 18. timer resolution: not needed; display modes (windows; not yet)

    // 19. menu strip (windows; not yet) and the object trees
    if (core::createTrees(e.trees) < 0) return 1;
    if (createMainRoot(e) < 0) return 1;

    // 20. sound engine: no output means a game without sound (said in the debug log), unless the
    // game requires sound
    e.sound.soundEnabled = e.scripts.config.soundEnabled;
    if (sound::startSound(e, h.options.audioOut) != 0) {
        platform::messageBox(e.platform, "サウンド初期化エラー", "利用可能なサウンドドライバが存在しませんでした。起動にはサウンド機能が正常に動作している必要があります。",
                             platform::Buttons::OK);
        closeWindow(0);
        return 1;
    }

    devtools::developmentTrace("device: sound output %s", e.platform.audio ? "open" : "none");

    // 21. joysticks and the start-up time stamp
    input::detectJoysticks();
    stampStartTime(e);

    // 22.-24. GPU renderer, touch input: not on this platform; WebP is linked. The environment
    // report goes to the development trace.
    devtools::traceEnvironmentReport();

    // 25. runtime files
    if (core::loadMessageTexts() < 0) {
        closeWindow(0);
        return 1;
    }
    if (script::loadCommandDefinitions() < 0 || script::loadProjectHeader() < 0 || script::loadScriptList() < 0) {
        closeWindow(0);
        return 1;
    }
    if (script::loadVariableDefinitions() < 0) {   // ztbin\ztv.zbn: the variables of scope 1 and 3
        closeWindow(0);
        return 1;
    }
    script::loadVariableNames();                 // ztbin\ztnames.txt when the compiler left it
    if (script::loadLabels() < 0 || script::startSystemTask() < 0) {
        closeWindow(0);
        return 1;
    }

    // 26. pixel workers (the sound thread: not yet); a thread that cannot be created leaves fewer
    // workers, never a game that does not start
    gfx::startWorkers(e.gfx.workers, e.config.maxWorkers);
    h.renderWorkerCount = static_cast<uint8_t>(e.gfx.workers.workerCount);

    // 28. the frame thread: started by the main loop after its first event pump

    // 29. display switch settle time (windows; not yet)
    // 30. game timers; the memory save slots start empty
    gfx::startGameTimers(platform::nowMs(e.platform.clock));
    if (persist::clearSaveData() < 0) return -1;
    // 31. GPU renderer: not on this platform
    return 0;
}

}  // namespace host
